/*
 * Reads and writes the story's integers in the current profile and carries them over to sprites,
 * ambience and music. A store that changes the value posts an event holding the tag's own address,
 * so the tag object must stay in place while receivers handle it. The bindings see each message,
 * let concerns() pick out theirs, and read the value afresh from the profile.
 */
#include "game/data/questtag.h"

#include "engine/sound/sound.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/profile.h"
#include "game/data/quest.h"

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
    if (!profile || profile->tag(m_key, m_default) == value)
        return;
    // Stored before the post, so receivers calling value() already read the new number.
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

bool QuestTag::concerns(int own_code, int code, QuestData* data) const
{
    if (code == own_code)
        return true;
    if (code != qc_tag_change)
        return false;
    // The cast gives null for null data or data of another type, and the message is then ignored.
    const auto* change = dynamic_cast<const QDTagChange*>(data);
    return change && change->m_tag == this;
}

void QuestTag::bind_map_state(Quest* quest, int code, QuestData* data, StrCache state) const
{
    Sprite* scene = quest->m_state.m_map_scene;
    if (scene && concerns(qc_start, code, data))
        scene->set_state(state, value());
}

void QuestTag::bind_location_state(Quest* quest, int code, QuestData* data, StrCache state) const
{
    // The scripts bind only for their own location; the map has no room sprite to set.
    const SpriteClock* location = quest->m_state.m_location;
    if (location && location->sprite && concerns(qc_load_location, code, data))
        location->sprite->set_state(state, value());
}

void QuestTag::play_ambient_when(Quest* quest, int code, QuestData* data, int value, const std::string& file) const
{
    // The message test comes first, so unrelated messages do not read the profile. A change away
    // from the given value leaves the ambience as it is.
    if (concerns(qc_load_location, code, data) && this->value() == value)
        quest->set_ambient(ResHandle<Sample>(file, 1));
}

void QuestTag::play_music_when(Quest* quest, int code, QuestData* data, int value, const std::string& file) const
{
    if (concerns(qc_load_location, code, data) && this->value() == value)
        quest->set_music(ResHandle<Sample>(file, 1), false);
}

} // namespace tev
