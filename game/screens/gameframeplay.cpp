// The game frame while a level runs: the field's cargo flying to where it is credited, the
// informers beside the board, the lock, the time warning and the clock of a timed game.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/render/artist.h"
#include "engine/render/texture.h"
#include "engine/render/vertex.h"
#include "engine/ui/tooltip.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/leveltime.h"
#include "game/data/profile.h"
#include "game/field/prize.h"
#include "game/screens/gameframe.h"

namespace tev {

namespace {

// Half a turn in radians; the dial's 60 ticks of k_tick each add up to one full turn, 2 * k_pi.
constexpr float k_pi = 3.14159265358979f;
constexpr float k_tick = k_pi / 30.0f; // 6 degrees
// The switches on cargo run over int(info.type), so these two can stand as case labels beside the
// named ct_ values.
constexpr CargoType k_time = CargoType(5);
constexpr CargoType k_open = CargoType(6);

Vector2<float> to_float(const Vector2<int>& p) { return {float(p.x), float(p.y)}; }

// The side whose turn it is: the opponent's while the field is in gs_opponent.
int side_on_turn(const Field& field) { return field.m_state == gs_opponent ? 1 : 0; }

// A fighter's mana as a share of its spell's cost, in percent; 0 without a spell or a cost.
int mana_percent(const Field::Fighter& fighter)
{
    // Without game data, or with a spell index outside 0 to spell_count - 1, there is no cost to
    // measure against, so the table is not read.
    const GameData* data = GameData::instance();
    if (!data || fighter.spell < 0 || fighter.spell >= spell_count)
        return 0;
    // The product is taken in 64 bits before the division, so a large mana cannot overflow it. The
    // result is cut to a whole percent and has no upper cap: mana 7 at cost 20 gives 35, mana 5 at
    // cost 30 gives 16, mana 30 at cost 20 gives 150.
    const int cost = data->m_spells[std::size_t(fighter.spell)].m_mana;
    return cost > 0 ? int(std::int64_t(fighter.mana) * 100 / cost) : 0;
}

bool shows_mana(const Field::Fighter& fighter)
{
    // The token is looked up in the player's profile for either fighter, so the opponent's mana
    // stays hidden too until the player knows "shield".
    const Profile* profile = Profile::current();
    return fighter.spell >= 0 && fighter.spell < spell_count && profile &&
        profile->m_known_tokens.count(StrCache("shield")) > 0;
}

// An effect to merge into a look: fleeting, so that what it brings leaves when its timer ends.
SharedPtr<Sprite> make_flash(const SkinPath& path)
{
    // A look that cannot be created ends here as a null pointer, so the exception does not break
    // off update_informers halfway through its loop.
    try {
        SharedPtr<Sprite> sprite(create_sprite<Sprite>(path));
        if (sprite)
            sprite->set_transient(true);
        return sprite;
    } catch (const std::exception&) {
        return SharedPtr<Sprite>();
    }
}

// Gives a at t = 0 and b at t = 1. t is not clamped; draw_clock, its caller, keeps it between 0
// and 1.
Color mix(const Color& a, const Color& b, float t)
{
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

} // namespace

// ---- cargo ----------------------------------------------------------------------------------------

void GameFrame::credit_cargo(Field& field, const Field::CargoInfo& info, int target, const Vector2<float>& at)
{
    // Looked up when the cargo lands, not when it was launched. Without a profile gold and charge
    // are dropped, while the rules that act on the field still work.
    Profile* profile = Profile::current();
    switch (int(info.type)) {
    case ct_gold:
        if (profile)
            profile->add_cargo(ct_gold, info.count);
        break;
    case ct_powerup:
        // The target is -1 when answer_cargo had no profile or found no powerup with room; the
        // charge is then lost.
        if (profile && target >= 0)
            profile->add_powerup_charge(static_cast<Powerup>(target), info.count);
        break;
    case ct_attack:
    case ct_heal:
        // An attack won by neither side arrives from answer_cargo with target -1 and hits nobody.
        if (target == 0 || target == 1) {
            // Healing is a hit with a negative count: a heal of 5 reaches the fighter as -5.
            field.hit_fighter(target, info.type == ct_attack ? info.count : -info.count, at);
            // The pedestal's texts show the fighters' health as of their last refresh.
            if (field.m_pedestal)
                field.m_pedestal->refresh();
        }
        break;
    case ct_mana:
        if (target == 0 || target == 1)
            field.charge_spell(target, info.count);
        break;
    case int(k_time): field.add_time(info.count); break;
    case int(k_open):
        if (info.prize)
            info.prize->open();
        break;
    default: break;
    }
}

void GameFrame::answer_cargo(Field& field, const Field::CargoInfo& info)
{
    // Checked before a target is chosen: an opening without its prize is logged and credits
    // nothing.
    if (info.type == k_open && !info.prize) {
        log_error(std::string("Unreachable point in function ") + __PRETTY_FUNCTION__ + " reached.", "gameframe", 392);
        return;
    }
    // Stays -1 for gold, time and an opening, whose rules in credit_cargo do not look at the
    // target.
    int target = -1;
    switch (int(info.type)) {
    case ct_powerup:
        if (const Profile* profile = Profile::current())
            target = profile->random_unfilled_powerup();
        break;
    case ct_attack:
        // An attack goes to the other side: 1 - 0 is 1 and 1 - 1 is 0.
        if (info.fighter == 0 || info.fighter == 1)
            target = 1 - info.fighter;
        break;
    case ct_heal: target = side_on_turn(field); break;
    case ct_mana: {
        // As a pickup would, it lands after the step that won it.
        Field* f = &field;
        // Copied because info is only a reference to the caller's object, and the deferred call
        // runs after this method has returned.
        const Field::CargoInfo copy = info;
        // The side is fixed now: by the time the deferred call runs the turn may have passed, and
        // the mana would go to the wrong fighter.
        const int side = side_on_turn(field);
        f->run_later(0, [f, copy, side] { credit_cargo(*f, copy, side, copy.position); });
        // The deferred call does the crediting; going on to the common call below would credit the
        // mana at once as well.
        return;
    }
    default: break;
    }
    credit_cargo(field, info, target, info.position);
}

// Both points are frame points, so callers convert field positions first. The credit happens only
// in on_arrival: a flight given none shows the cargo but pays nothing.
void GameFrame::fly(StrCache effect, Vector2<float> from, Vector2<float> to, float speed,
                    std::function<void()> on_arrival)
{
    Pickup pickup;
    pickup.state = 1;
    pickup.effect = effect;
    pickup.from = from;
    pickup.to = to;
    pickup.speed = speed;
    pickup.on_arrival = std::move(on_arrival);
    start_pickup(pickup);
}

Vector2<float> GameFrame::indicator_point(Powerup p)
{
    Vector2<int> at = m_powerups.indicator_center(p);
    // Converts the point in place, from the panel's coordinates to the screen's.
    m_powerups.to_screen(at);
    return to_float(at);
}

Vector2<float> GameFrame::random_edge_point()
{
    // Picks the first or the last fifth of a side with equal chance, then a place within it. On a
    // side of 1000 with crt_rand giving 16384, the result is 100 or 900. As x and y are both
    // picked this way, the point lies near a corner.
    const auto axis = [](float size) {
        if (rand_below(2) == 0)
            return size * 0.2f * float(crt_rand()) / 32768.0f;
        return size * 0.8f + size * 0.2f * float(crt_rand()) / 32768.0f;
    };
    // Each call of axis takes two random numbers, so the order of these two lines decides which
    // numbers each coordinate gets.
    const float x = axis(float(size().x));
    const float y = axis(float(size().y));
    return {x, y};
}

void GameFrame::on_cargo_given(const Field::CargoInfo& info)
{
    // The landing callbacks capture this pointer by value. start_level may replace m_field while a
    // pickup is in the air; reading the member on landing would credit the new level with the old
    // level's cargo.
    const SharedPtr<Field> field = m_field;
    if (!field)
        return;
    // Cargo positions are field pixels, while pickups fly in frame points.
    const Vector2<float> from = to_float(field_to_frame(info.position));
    Profile* profile = Profile::current();
    switch (int(info.type)) {
    case ct_gold:
        // Captures the frame as well as the field, because the main panel plays its own show when
        // the gold arrives.
        fly(StrCache("profit_gold"), from, gold_target, 1.0f, [this, field, info] {
            credit_cargo(*field, info, -1, info.position);
            m_main_panel.play_gold_arrival();
        });
        break;
    case ct_powerup: {
        // Chosen once, at launch, so that the indicator the pickup flies to and the powerup that
        // gets the charge are the same.
        const int p = profile ? profile->random_unfilled_powerup() : -1;
        if (p >= 0) {
            // Any powerup with room starts the count of lost charge anew, so only losses since
            // then add up towards overflow_limit.
            m_overflow = 0;
            fly(StrCache("profit_bonus"), from, indicator_point(static_cast<Powerup>(p)), 1.0f,
                [field, info, p] { credit_cargo(*field, info, p, info.position); });
            break;
        }
        // Nowhere to go: it flies off the edge and is lost.
        fly(StrCache("profit_bonus"), from, random_edge_point(), 1.0f, nullptr);
        // Losses count only once the hammer has a level. With overflow_limit at 25, losses of 10,
        // 10 and 5 make 25 and stay silent; one more makes 26 and brings the talk.
        if (profile && profile->m_powerups[pu_hammer].level > 0) {
            m_overflow += info.count;
            if (m_overflow > overflow_limit) {
                if (GameHost* game = GameHost::instance())
                    game->talk(StrCache("powerup_all_full"), false);
            }
        }
        break;
    }
    case ct_attack: {
        if (info.fighter != 0 && info.fighter != 1) {
            // Won on no side: it hits nothing, somewhere on the screen.
            const float y = float(rand_below(768));
            const float x = float(rand_below(1024));
            fly(StrCache("profit_hit"), from, {x, y}, 1.4f, nullptr);
            break;
        }
        const int side = 1 - info.fighter;
        Sprite* fighter = field->fighter(side).sprite.get();
        // A fighter without a sprite gives no point to aim at; the pickup then heads for its own
        // start, still carrying its credit.
        const Vector2<float> to = fighter ? fighter->random_point() : from;
        // The point of the hit is worked out at launch from the same target the pickup flies to,
        // so the hit appears where the pickup lands. frame_to_field takes whole points, hence the
        // rounding.
        const Vector2<float> at = frame_to_field(Vector2<int>(int(std::lround(to.x)), int(std::lround(to.y))));
        fly(StrCache("profit_hit"), from, to, 1.4f, [field, info, side, at] { credit_cargo(*field, info, side, at); });
        break;
    }
    case ct_heal: {
        // Fixed at launch: the turn may pass to the other side while the pickup is flying, and the
        // heal belongs to the side that won it.
        const int side = side_on_turn(*field);
        Sprite* fighter = field->fighter(side).sprite.get();
        const Vector2<float> to = fighter ? fighter->random_point() : from;
        const Vector2<float> at = frame_to_field(Vector2<int>(int(std::lround(to.x)), int(std::lround(to.y))));
        fly(StrCache("profit_heal"), from, to, 1.0f, [field, info, side, at] { credit_cargo(*field, info, side, at); });
        break;
    }
    case ct_mana: {
        const int side = side_on_turn(*field);
        Sprite* fighter = field->fighter(side).sprite.get();
        const Vector2<float> to = fighter ? fighter->world_position() : from;
        // The side is again the one on turn at launch. No field point is worked out, since the
        // mana rule does not use one.
        fly(StrCache("profit_shield"), from, to, 1.0f, [field, info, side] { credit_cargo(*field, info, side, {}); });
        break;
    }
    // Cargo with an x below -1000 has no place on the board, so its flight starts at the clock
    // powerup's indicator instead of the converted position.
    case int(k_time): {
        // Time from the panel's clock starts at its indicator.
        const Vector2<float> start = info.position.x < -1000.0f ? indicator_point(pu_clock) : from;
        // To the clock's centre, where the skin puts it.
        const Vector2<float> clock = m_clock_front ? m_clock_front->world_position() : Vector2<float>(116.0f, 168.0f);
        fly(StrCache("profit_time"), start, clock, 1.0f,
            [field, info] { credit_cargo(*field, info, -1, info.position); });
        break;
    }
    case int(k_open): {
        if (!info.prize) {
            log_error(std::string("Unreachable point in function ") + __PRETTY_FUNCTION__ + " reached.", "gameframe",
                      392);
            break;
        }
        static const StrCache k_indicator("indicator");
        // Without a sprite or an "indicator" child the destination falls back to the start, so the
        // pickup is still launched and its arrival still opens the prize.
        Sprite* indicator = m_sprite ? m_sprite->find(k_indicator, false) : nullptr;
        // The flight starts from the prize's own position; info.position is not used for an
        // opening.
        const Vector2<float> start = to_float(field_to_frame(info.prize->position()));
        const Vector2<float> to = indicator ? indicator->world_position() : start;
        fly(StrCache("profit_open"), start, to, 1.0f, [field, info] { credit_cargo(*field, info, -1, {}); });
        break;
    }
    default: break;
    }
}

void GameFrame::on_powerup_given(Powerup p, int count, const Vector2<float>& position)
{
    const SharedPtr<Field> field = m_field;
    if (!field)
        return;
    // Only type and count are filled in, because the powerup rule of credit_cargo reads nothing
    // else. The powerup is given by the caller rather than drawn at random, and m_overflow is left
    // alone.
    Field::CargoInfo info;
    info.type = ct_powerup;
    info.count = count;
    // Unlike cargo positions, this position is used as a frame point without conversion.
    fly(StrCache("profit_bonus"), position, indicator_point(p), 1.0f,
        [field, info, p] { credit_cargo(*field, info, int(p), {}); });
}

// ---- informers and the lock -------------------------------------------------------------------

bool GameFrame::informer_active(int index) const
{
    // The range test must come first: informer_value throws for a bad index once a field exists,
    // while this method answers false.
    return index >= 0 && index < informer_count && informer_shown(index, informer_value(index));
}

bool GameFrame::informer_shown(int index, int value) const
{
    if (!m_field)
        return false;
    const Field& field = *m_field;
    const bool fight = field.m_rules == gr_fight;
    switch (index) {
    case 0:
    case 1:
    case 2:
    // The goal counts disappear when nothing is left to clear.
    case 3: return field.m_rules == gr_normal && value > 0;
    // Tests the bonus time itself and not the value, because the value is 1 even when no bonus
    // time is left.
    case 4: return field.m_bonus_time > 0;
    case 5:
    // A fighter's health stays on show during a fight even at 0.
    case 7: return fight;
    case 6: return fight && shows_mana(field.m_fighters[0]);
    case 8: return fight && shows_mana(field.m_fighters[1]);
    default: return false;
    }
}

int GameFrame::informer_value(int index) const
{
    if (!m_field)
        return 0;
    if (index < 0 || index >= informer_count)
        TEV_THROW(Exception, "Informer " + std::to_string(index) + " out of range.");
    // Works out all nine values, including the walk over the board, to return one; a loop over the
    // informers should call informer_values once instead.
    return informer_values()[std::size_t(index)];
}

std::array<int, GameFrame::informer_count> GameFrame::informer_values() const
{
    if (!m_field)
        return {};
    const Field& field = *m_field;
    const Field::GoalCounts n = field.count_goal_cells();
    // The place in this list is the informer's index and must agree with the cases of
    // informer_shown. The bonus time counts started steps of 5000: 4999 gives 1, 5000 gives 2 and
    // 12000 gives 3.
    return {n.plates,
            field.m_blocks,
            n.ice,
            n.gloom,
            field.m_bonus_time / 5000 + 1,
            field.m_fighters[0].current,
            mana_percent(field.m_fighters[0]),
            field.m_fighters[1].current,
            mana_percent(field.m_fighters[1])};
}

void GameFrame::reset_informers()
{
    const std::array<int, informer_count> values = informer_values();
    for (int i = 0; i < informer_count; ++i) {
        Informer& informer = m_informers[std::size_t(i)];
        if (!informer.control)
            continue;
        // Storing the value here makes the next update_informers compare against the new level, so
        // the jump from the old level's numbers plays no flash.
        informer.value = values[std::size_t(i)];
        informer.control->set_var("number", std::to_string(informer.value));
        informer.control->set_hidden(!informer_shown(i, informer.value));
    }
}

void GameFrame::update_informers()
{
    static const SkinPath k_dec("effects.informer_dec"), k_inc("effects.informer_inc");
    const std::array<int, informer_count> values = informer_values();
    for (int i = 0; i < informer_count; ++i) {
        Informer& informer = m_informers[std::size_t(i)];
        if (!informer.control)
            continue;
        const int v = values[std::size_t(i)];
        // Set before the test for a change, because an informer can appear or vanish while its
        // number stays the same: bonus time going from 4000 to 0 keeps the value 1 but must hide
        // it.
        informer.control->set_hidden(!informer_shown(i, v));
        if (v == informer.value)
            continue;
        Sprite* look = informer.control->sprite().get();
        // A fall of any size gives one flash and, while the lock is in force, one flying profit:
        // from 5 to 2 launches a single sprite. The profit is cloned so that the original stays as
        // the pattern for the next fall.
        if (v < informer.value) {
            if (look)
                look->merge(make_flash(k_dec));
            // What is gone towards the lock flies off the informer.
            if (informer.profit && lock_in_force())
                add_effect(SharedPtr<Sprite>(rtti::clone<Sprite>(informer.profit.get())));
        } else if (look) {
            look->merge(make_flash(k_inc));
        }
        informer.value = v;
        informer.control->set_var("number", std::to_string(v));
        // The lock's stage follows the field's completion, so it is refreshed whenever a number
        // has changed; steps that change no number leave it alone.
        update_lock();
    }
}

bool GameFrame::lock_in_force() const
{
    return m_field && m_field->m_rules == gr_normal && !GameData::mission(m_mission).m_prizes.empty() &&
        !m_field->m_halfway_done;
}

void GameFrame::update_lock()
{
    if (!m_sprite)
        return;
    static const StrCache k_lock("lock"), k_stage("stage");
    // These are the conditions of lock_in_force without the halfway test, so the lock stays on the
    // frame, at its last stage, after it has opened.
    if (m_field && m_field->m_rules == gr_normal && !GameData::mission(m_mission).m_prizes.empty()) {
        m_sprite->set_state(k_lock, 1);
        // Stages run from 0 to 5, one for each 10 percent up to 50. Multiplying first keeps the
        // whole-number division exact enough: 9 percent gives 0, 34 gives 3, and 80 would give 8
        // but is capped at 5.
        const int stage = m_field->m_halfway_done ? 5 : std::min(m_field->completion_percent() * 5 / 50, 5);
        m_sprite->set_state(k_stage, stage);
    } else {
        m_sprite->set_state(k_lock, 0);
    }
}

void GameFrame::on_lock_changed(bool open)
{
    (void)open;
    // Must come before the test below, which reads back the "lock" state that this call sets.
    update_lock();
    if (m_sprite && m_sprite->state(StrCache("lock")) == 1)
        GameHost::play_sound(StrCache("unlock"));
}

void GameFrame::on_lock_hover(bool hovered)
{
    if (!hovered || !lock_in_force())
        return;
    if (GameHost* game = GameHost::instance())
        game->tooltip().show(&m_lock, "{#informers.lock}");
}

void GameFrame::on_informer_click(int index)
{
    // A bad index throws std::out_of_range here; a negative one turns into a huge unsigned number
    // and is caught as well.
    const Informer& informer = m_informers.at(std::size_t(index));
    if (informer.talk.empty())
        return;
    if (GameHost* game = GameHost::instance())
        game->talk(informer.talk, false);
}

void GameFrame::on_informer_hover(bool hovered, int index)
{
    const Informer& informer = m_informers.at(std::size_t(index));
    // Asks the field for its present state instead of relying on the hidden flag, which is only as
    // fresh as the last update.
    if (!hovered || !informer_active(index) || !informer.control)
        return;
    if (GameHost* game = GameHost::instance())
        game->tooltip().show(informer.control.get(), informer.tooltip);
}

// ---- the warning and the clock ------------------------------------------------------------------

void GameFrame::set_warning(bool on)
{
    // Switching off stops the sound at once but leaves the sprite showing. Its look plays on until
    // "warning_end" reaches end_warning, which hides it because the flag is now false.
    if (!on) {
        m_warning_sound.stop();
        m_warning_on = false;
        return;
    }
    m_warning_sound.play(true, m_warning_sample.get(), 0.0f, 1.0f, 0);
    if (m_warning_sprite) {
        // Stopped and rewound before the start, so that a warning switched on again while its old
        // look is still playing begins from the beginning.
        m_warning_sprite->stop_if_started();
        m_warning_sprite->reset_timer();
        m_warning_sprite->start();
        if (!m_warning_sprite->is_dead()) {
            m_warning_sprite->set_hidden(false);
            m_warning_sprite->update_visible();
        }
    }
    m_warning_on = true;
}

void GameFrame::end_warning(const SpriteLogic::Event& event)
{
    static const StrCache k_warning_end("warning_end");
    // If the warning has been switched on again before the look ended, the event is ignored and
    // the sprite stays visible.
    if (event.name != k_warning_end || m_warning_on || !m_warning_sprite)
        return;
    if (m_warning_sprite->visibility() == Sprite::visible) {
        m_warning_sprite->set_hidden(true);
        m_warning_sprite->update_visible();
    }
}

bool GameFrame::timed_game() const
{
    const Profile* profile = Profile::current();
    // Without a profile the game counts as timed; with one, any kind other than gk_relaxed does.
    return m_field && m_field->m_rules != gr_fight && (!profile || profile->m_game_kind != gk_relaxed);
}

int GameFrame::remaining_time() const { return m_field ? m_field->time_left(false) : 0; }

int GameFrame::clock_tick_count(int remaining)
{
    if (remaining <= 0)
        return 0;
    const float f = float(remaining) / float(longest_level_limit);
    // Any time left shows at least one tick. The full longest_level_limit gives 60, and half of it
    // gives 1 + int(29.5), which is 30. The upper bound of 60 holds only while remaining does not
    // exceed that limit.
    return 1 + int(59.0f * f);
}

void GameFrame::draw_clock(Artist& artist)
{
    if (m_clock_back)
        m_clock_back->draw(artist);
    const int remaining = remaining_time();
    const float f = float(remaining) / float(longest_level_limit);
    const int n = clock_tick_count(remaining);
    static const StrCache k_arrow("arrow");
    // The arrow is a child of the front sprite and is looked up at each draw. Its position is the
    // centre of the sector, so without an arrow the sector is not drawn either.
    Sprite* arrow = m_clock_front ? m_clock_front->find(k_arrow, false) : nullptr;
    if (arrow) {
        const Vector2<float> centre = arrow->world_position();
        // No sector shows during the first quarter of the dial, nor once the time has run out.
        if (f <= 0.75f && n > 0) {
            // Two blends that meet at a quarter of the dial: f = 0.5 is halfway from the appear to
            // the start colour, f = 0.25 is exactly the start colour, and f = 0.125 is halfway
            // from there to the end colour. Neither share leaves the range 0 to 1.
            const Color colour = f >= 0.25f ? mix(m_appear_alert_color, m_start_alert_color, (0.75f - f) * 2.0f)
                                            : mix(m_start_alert_color, m_end_alert_color, (0.25f - f) * 4.0f);
            artist.reset_state();
            Texture* texture = m_time_alert_texture.get();
            artist.set_texture(texture);
            // Texture coordinates put the picture's middle on the centre, one texel a pixel; the
            // texture maps them, so a picture on an atlas page is sampled in its own rectangle.
            const float iw = texture ? float(texture->image_width()) : 1.0f;
            const float ih = texture ? float(texture->image_height()) : 1.0f;
            // One offset sets both the place on the screen and the point in the picture, so the
            // picture stays still and the shrinking sector only uncovers less of it. With a
            // picture of 130 by 130, the offset (0, -65) reads the point (65, 0).
            const auto vertex = [&](Vector2<float> offset) {
                Vertex v;
                v.x = centre.x + offset.x;
                v.y = centre.y + offset.y;
                v.r = colour.r;
                v.g = colour.g;
                v.b = colour.b;
                v.a = colour.a;
                const Vector2<float> uv =
                    texture ? texture->uv_of_point({offset.x + iw / 2.0f, offset.y + ih / 2.0f}) : Vector2<float>();
                v.u0 = uv.x;
                v.v0 = uv.y;
                return v;
            };
            // With y growing downwards, k = 0 is the top of the dial at (0, -65), and the minus on
            // the sine runs the ticks anticlockwise: k = 15 is the left edge at (-65, 0).
            const auto rim = [](int k) {
                const float a = float(k) * k_tick;
                return Vector2<float>(-std::sin(a) * clock_radius, -std::cos(a) * clock_radius);
            };
            // A fan around the centre: each triangle begins at the rim point where the last one
            // ended, so n = 60 closes the circle.
            for (int k = 1; k <= n; ++k) {
                const Vertex v[3] = {vertex({0.0f, 0.0f}), vertex(rim(k - 1)), vertex(rim(k))};
                artist.draw_triangle(v);
            }
        }
        // Set whether or not a sector was drawn, and before the front sprite is drawn below, since
        // the arrow is part of it. It uses the same tick count as the sector, so both step
        // together: 15 ticks give 270 degrees.
        arrow->set_rotation(2.0f * k_pi - float(n) * k_tick);
    }
    if (m_clock_front) {
        SpriteBase::tick(*m_clock_front, m_game_time);
        m_clock_front->draw(artist);
    }
    // Drawn last, over the clock. It is ticked even with the warning off, so that a look still
    // playing after set_warning(false) can run to its end.
    if (m_warning_sprite) {
        SpriteBase::tick(*m_warning_sprite, m_game_time);
        m_warning_sprite->draw(artist);
    }
}

} // namespace tev
