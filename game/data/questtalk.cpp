// Tasks and talks, and the first meeting with a kind of match-3 item.

#include <algorithm>
#include <limits>
#include <string>

#include "engine/base/rtticlone.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questhost.h"

namespace tev {

void Quest::add_task(StrCache task)
{
    Profile* profile = Profile::current();
    if (!profile || profile->has_task(task))
        return;
    profile->m_tasks.push_back(task);
    m_task_added(task);
}

void Quest::remove_task(StrCache task)
{
    Profile* profile = Profile::current();
    if (!profile)
        return;
    const auto it = std::find(profile->m_tasks.begin(), profile->m_tasks.end(), task);
    if (it == profile->m_tasks.end())
        return;
    profile->m_tasks.erase(it);
    m_task_removed(task);
}

StrCache Quest::talk(StrCache id) { return host().talk(id, true); }

void Quest::talk_numbered(StrCache prefix, int n) { host().talk(StrCache(prefix.str() + std::to_string(n)), true); }

void Quest::introduce_token(StrCache token, const SharedPtr<Sprite>& source)
{
    Profile* profile = Profile::current();
    if (!profile || profile->m_known_tokens.count(token) != 0)
        return;
    // Looked up before the kind counts as known, so that an unknown one leaves nothing behind.
    const CargoData& record = GameData::cargo(token);
    profile->m_known_tokens.insert(token);
    host().set_talk_param("token_name", record.m_name);
    host().set_talk_param("token_desc", record.m_desc);
    if (record.m_sprite) {
        // The copy shows the item as it lies on the field, whatever the dialog's own state.
        SharedPtr<Sprite> picture(rtti::clone<Sprite>(record.m_sprite.get()));
        picture->set_inherit_bits(IF_STATE, 0);
        picture->set_state_word(3);
        host().set_talk_sprite(picture);
    }
    host().talk(StrCache("common_new_token"), true);
    host().talk(StrCache("common_new_token2"), true);
    const long long gold = 100LL * record.m_count;
    if (record.m_type == ct_gold && gold > 0)
        m_gold_given(static_cast<int>(std::min<long long>(gold, std::numeric_limits<int>::max())), source);
    m_token_introduced(token);
}

} // namespace tev
