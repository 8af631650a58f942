/*
 * Fills cursor records from the skin, hands a newly selected one to the owner callback, and drives
 * a sprite by a clock kept beside it. Loading alone hands nothing over; select does.
 */
#include "engine/sprites/uicursorset.h"

#include "engine/base/exception.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/soundsprite.h"
#include "engine/sprites/sprite.h"

namespace tev {

void UICursor::load(const SkinPath& path)
{
    static const StrCache k_hardware("hardware");
    static const StrCache k_software("software");
    read_skin_child(path, k_hardware, hardware);
    read_skin_child(path, k_software, software);
}

void UICursorSet::load(const SkinPath& frame)
{
    static const StrCache k_cursor("cursor");
    for (SkinChildIterator it(frame + k_cursor); it.valid(); it.next())
        m_cursors[it.id()].load(it.path());
}

void UICursorSet::select(StrCache id)
{
    // A record loaded again under the current id is not handed over by selecting that id once
    // more.
    if (id == m_current)
        return;
    auto it = m_cursors.find(id);
    if (it == m_cursors.end()) {
        log_error("Cursor not found.", __FILE__, __LINE__);
        return;
    }
    m_current = id;
    if (m_owner)
        m_owner(it->second);
}

void advance_sprite_clock(SpriteClock& record, int elapsed_ms)
{
    record.clock += elapsed_ms;
    if (record.sprite)
        SpriteBase::tick(*record.sprite, record.clock);
}

void advance_room_sprite(SpriteClock& record, int ms)
{
    const SoundSprite::Silence silence;
    advance_sprite_clock(record, 0);
    if (!record.sprite)
        return;
    // The steps are not trimmed: with 120 ms the clock grows by 150 unless the sprite finishes
    // first.
    const int until = record.clock + ms;
    while (record.clock < until && !record.sprite->is_finished())
        advance_sprite_clock(record, 50);
}

} // namespace tev
