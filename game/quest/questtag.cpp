/*
 * Reads and writes story integers through the current profile, with value() and set() falling back
 * on the same default.
 */
#include "game/quest/questtag.h"

#include "game/data/profile.h"
#include "game/quest/quest.h"

namespace tev {

QuestTag::QuestTag(const std::string& prefix, const std::string& name, int default_value)
    : m_key(prefix + "." + name),
      m_default(default_value)
{}

int QuestTag::value() const
{
    Profile* profile = Profile::current();
    return profile ? profile->tag(m_key, m_default) : m_default;
}

void QuestTag::set(Quest* quest, int value)
{
    Profile* profile = Profile::current();
    // An absent key compares as its default, so setting the default on a fresh tag posts nothing.
    if (!profile || profile->tag(m_key, m_default) == value)
        return;
    // Stored before posting, so a receiver that calls value() gets the new number.
    profile->set_tag(m_key, value);
    SharedPtr<QDTagChange> change(new QDTagChange);
    change->m_tag = this;
    SharedPtr<QuestData> data(change);
    quest->post(qc_tag_change, data);
}

void QuestTag::init(int code)
{
    if (code != qc_reset)
        return;
    if (Profile* profile = Profile::current())
        profile->set_tag(m_key, m_default);
}

} // namespace tev
