// What the board hands out: won cargo and collected mission prizes.
#include "engine/base/rtticlone.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/spritetimer.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/field/field.h"

namespace tev {

void Field::give_cargo(CargoType type, int count, const Vector2<float>& position, int fighter)
{
    if (m_cargo_given.connection_count() == 0) {
        if (Profile* profile = Profile::current())
            profile->add_cargo(type, count);
        return;
    }
    CargoInfo info;
    info.type = type;
    info.count = count;
    info.position = position;
    info.fighter = fighter;
    m_cargo_given.emit(info);
}

void Field::collect_prize(const Vector2<float>& point, int index)
{
    if (Quest::prize_taken(m_level, index))
        return;
    const MissionPrize* record = prize(index);
    if (!record)
        return;
    if (record->m_sprite) {
        SharedPtr<Sprite> leaving(rtti::clone(record->m_sprite.get()));
        leaving->set_position(point);
        leaving->set_timer(nullptr);
        static const SkinPath k_disappear("effects.prize_disappear");
        const SharedPtr<Sprite> effect(create_sprite<Sprite>(k_disappear));
        leaving->merge(effect);
        // Merging hands the effect's timer only to the parts that lack one; the picture takes it
        // too, so that it goes away when the effect has run out.
        if (effect && effect->timer() && !leaving->timer())
            leaving->set_timer(new SpriteTimer(*effect->timer()));
        add_effect(0, leaving);
    }
    // Holds only numbers, never the field: it also runs while the field is being destroyed.
    const int level = m_level;
    run_later_unguarded(0, [level, index] {
        if (GameData::instance())
            GameData::quest().take_prize(level, index);
    });
}

} // namespace tev
