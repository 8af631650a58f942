/*
 * Collects the tokens that must be brought somewhere. A Block tests for the bottom when it snaps
 * to a cell or finishes appearing; its destroy then only starts the shake and queues a wait, and
 * the "fall" event later runs drop, which really removes it. The appearing effect works the same
 * way, ending in the "appeared" event. A Box has no such stages: each update measures its distance
 * to the road's head.
 */
#include "game/field/block.h"

#include <cmath>

#include "engine/anim/movecontroller.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/sprites/spritetimer.h"
#include "game/data/gamehost.h"
#include "game/field/cell.h"
#include "game/field/field.h"
#include "game/field/head.h"

namespace tev {

namespace {

// The picture a collected block shakes and drops.
const StrCache& image_name()
{
    static const StrCache name("image");
    return name;
}

// The head's position while the field has a live head.
bool head_position(const Field& field, Vector2<float>& out)
{
    // The handle from lock() keeps the head alive while it is read; out stays untouched when there
    // is none.
    const SharedPtr<Head> head = field.m_head.lock();
    if (!head)
        return false;
    out = head->position();
    return true;
}

} // namespace

// ---- Block ----------------------------------------------------------------------------------

void Block::write(BStream& s) const
{
    write_version(s, 0);
    BigToken::write(s);
}

void Block::read(BStream& s)
{
    read_version(s, 0);
    BigToken::read(s);
}

void Block::on_attached()
{
    BigToken::on_attached();
    if (m_field)
        ++m_field->m_blocks;
}

void Block::on_detached()
{
    // Must stay paired with the increment in on_attached, or m_blocks no longer matches the board.
    if (m_field)
        --m_field->m_blocks;
    BigToken::on_detached();
}

void Block::update(int dt)
{
    BigToken::update(dt);
    if (m_appearing && m_prize_mark && m_field)
        SpriteBase::tick(*m_prize_mark, m_field->m_time);
}

bool Block::rests_on_bottom() const
{
    if (!m_field)
        return false;
    for (int j = 0; j < m_dims.y; ++j) {
        for (int i = 0; i < m_dims.x; ++i) {
            const SharedPtr<Cell> next = m_field->cell(m_cell + Vector2<int>(i, j) + m_field->m_gravity);
            // One such cell is enough, while an ordinary token below stops a fall without counting
            // as bottom. Unlike can_fall, this does not exempt the block's own cells, so a block
            // more than one cell deep along gravity must not itself block sliding.
            if (!next || (next->m_token && next->m_token->blocks_slide()))
                return true;
        }
    }
    return false;
}

void Block::snap_to_cell()
{
    BigToken::snap_to_cell();
    collect_if_resting();
}

void Block::collect_if_resting()
{
    // A block still moving is left alone; snap_to_cell asks again when it arrives.
    if (!m_moving && rests_on_bottom())
        kill(1);
}

void Block::destroy(int group)
{
    if (m_prize != -1) {
        static const StrCache k_take("take_thing");
        GameHost::play_sound(k_take);
    }
    Sprite* image = m_sprite ? m_sprite->find(image_name(), false) : nullptr;
    // With no picture to shake there is no "fall" to wait for, so the block goes at once.
    if (!image) {
        BigToken::destroy(group);
        return;
    }
    static const StrCache k_stone_fall("stone_fall");
    GameHost::play_sound(k_stone_fall);
    // Earlier controllers go first, so that only the merged shake moves the picture.
    image->clear_controllers();
    static const SkinPath k_shake("effects.stone_shake");
    image->merge(SharedPtr<Sprite>(create_sprite<Sprite>(k_shake)));
    static const StrCache k_fall("fall");
    // The big token's destroy is not called here: the block stays until "fall" reaches
    // on_logic_event.
    m_waits.push_back(k_fall);
    // The explosion goes with the sprite now, so the later destroy leaves no second one.
    if (m_explosion) {
        m_sprite->add_child(m_explosion, m_sprite->first_child());
        m_explosion = nullptr;
    }
}

void Block::appear()
{
    m_appearing = true;
    static const StrCache k_appeared("appeared");
    m_waits.push_back(k_appeared);
    Sprite* target = m_prize_mark ? m_prize_mark->first_child() : nullptr;
    // Without a picture in the mark the block's own sprite shows the effect, so that the talk and
    // the busy flag still come when it ends.
    if (!target)
        target = m_sprite.get();
    // With no sprite nothing could send the event, so it is made here. It goes through
    // on_logic_event, not straight to appeared(), so that the token's handling sees it after the
    // wait queued above.
    if (!target) {
        SpriteLogic::Event event;
        event.name = k_appeared;
        on_logic_event(event);
        return;
    }
    static const SkinPath k_effect("effects.prize_appear");
    target->merge(SharedPtr<Sprite>(create_sprite<Sprite>(k_effect)));
}

void Block::appeared()
{
    // Cleared first, since can_fall refuses while it is set.
    m_appearing = false;
    if (m_field)
        m_field->m_busy[0] = true;
    // A block that appears already resting on the bottom never arrives anywhere; it would stay
    // on the board for good.
    collect_if_resting();
    static const StrCache k_talk("m3_first_prize");
    if (GameHost* game = GameHost::instance())
        game->talk(k_talk, false);
}

void Block::drop()
{
    if (m_sprite) {
        // The field gets a separate copy as an effect, so the picture can go on dropping after the
        // block itself is destroyed below.
        SharedPtr<Sprite> copy(rtti::clone(m_sprite.get()));
        copy->set_position(sprite_position());
        copy->clear_controllers();
        auto* timer = new SpriteTimer;
        timer->set_period(5000);
        copy->set_timer(timer);
        copy->restart();
        if (Sprite* image = copy->find(image_name(), false)) {
            // The clone may still carry the shake; without this it would shake while it drops.
            image->clear_controllers();
            SharedPtr<MoveController> move(new MoveController);
            move->set_acceleration({0.0f, 500.0f});
            image->add_controller(move);
        }
        if (m_field)
            m_field->add_effect(0, copy);
    }
    // The base version by name: Block's own destroy would start the shake again.
    BigToken::destroy(1);
}

void Block::on_logic_event(const SpriteLogic::Event& event)
{
    BigToken::on_logic_event(event);
    static const StrCache k_sound("sound");
    static const StrCache k_appeared("appeared");
    static const StrCache k_fall("fall");
    if (event.name == k_sound) {
        static const StrCache k_prize_appear("prize_appear");
        GameHost::play_sound(k_prize_appear);
    } else if (event.name == k_appeared) {
        appeared();
    } else if (event.name == k_fall && !m_removed) {
        drop();
    }
}

// ---- Box ------------------------------------------------------------------------------------

void Box::write(BStream& s) const
{
    write_version(s, 0);
    Token::write(s);
}

void Box::read(BStream& s)
{
    read_version(s, 0);
    Token::read(s);
}

bool Box::is_fixed() const
{
    const SharedPtr<Cell> cell = field_cell();
    return cell && cell->clean <= 0;
}

void Box::update(int dt)
{
    Token::update(dt);
    Vector2<float> head;
    if (m_dying || m_removed || !m_field || !head_position(*m_field, head))
        return;
    const Vector2<float> d = head - position();
    // The limit itself counts: a head offset by (36, 48) is exactly 60 away and collects the box.
    if (std::sqrt(d.x * d.x + d.y * d.y) <= reach)
        kill(1);
}

} // namespace tev
