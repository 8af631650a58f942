// The powerups on the field: arming them from the panel, the instant clock and frog, the armed
// presses of hammer, bomb, nippers and shocker, the preview under the mouse, and added time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <numbers>

#include "engine/anim/movecontroller.h"
#include "engine/base/crtrand.h"
#include "engine/base/log.h"
#include "engine/base/rtticlone.h"
#include "engine/skin/createfromskin.h"
#include "engine/sprites/spritetimer.h"
#include "game/data/gamehost.h"
#include "game/data/gamerecords.h"
#include "game/data/leveltime.h"
#include "game/data/profile.h"
#include "game/field/field.h"
#include "game/field/nippers.h"

namespace tev {

namespace {

constexpr int k_hammer_delay = 450;
constexpr int k_frog_interval = 500;
constexpr int k_pickup_interval = 200;
constexpr int k_pickup_time = 5000;
constexpr CargoType k_time_cargo = static_cast<CargoType>(5);
// Left of -1000: a pickup without a board position, which starts at the panel.
constexpr Vector2<float> k_no_position{-2000.0f, -2000.0f};

void sound(const char* id) { GameHost::play_sound(StrCache(id)); }

void talk(const char* id)
{
    if (GameHost* game = GameHost::instance())
        game->talk(StrCache(id), false);
}

SharedPtr<Token> powerup_token_at(const Field& f, const Vector2<int>& at)
{
    const SharedPtr<Cell> c = f.cell(at);
    return c ? c->m_token : SharedPtr<Token>();
}

// A clone of the level record's effect at the point; nothing for a record without one.
void show_effect(Field& f, const SharedPtr<Sprite>& proto, const Vector2<float>& at)
{
    if (!proto)
        return;
    SharedPtr<Sprite> effect(rtti::clone(proto.get()));
    effect->set_position(at);
    f.add_effect(0, effect);
}

PowerupMode mode_of(Powerup p)
{
    switch (p) {
    case pu_hammer: return pm_hammer;
    case pu_bomb: return pm_bomb;
    case pu_nippers: return pm_nippers;
    case pu_shocker: return pm_shocker;
    default: return pm_none;
    }
}

Powerup powerup_of(PowerupMode mode)
{
    switch (mode) {
    case pm_hammer: return pu_hammer;
    case pm_bomb: return pu_bomb;
    case pm_nippers: return pu_nippers;
    default: return pu_shocker;
    }
}

bool any_ice(Field& f)
{
    bool found = false;
    f.for_each_cell_in(f.active_rect(), [&](const Vector2<int>& at) { found = found || f.cell(at)->m_ice > 0; });
    return found;
}

void tremble(Token& t)
{
    const float a = float(crt_rand()) * 2.0f * std::numbers::pi_v<float> / 32768.0f;
    t.set_kick({5.0f * std::cos(a), 5.0f * std::sin(a)});
}

// The tokens of that kind on cells without gloom in the active rectangle, rows from the top.
std::vector<SharedPtr<Token>> tokens_of_kind(Field& f, int kind)
{
    std::vector<SharedPtr<Token>> found;
    f.for_each_cell_in(f.active_rect(), [&](const Vector2<int>& at) {
        const SharedPtr<Cell> c = f.cell(at);
        if (!c->m_gloom && c->m_token && c->m_token->m_gen == kind)
            found.push_back(c->m_token);
    });
    return found;
}

void use_clock(Field& f, Profile& profile)
{
    sound("use_bonus_time");
    const PowerupLevel& level = profile.powerup_level_info(pu_clock);
    if (profile.m_game_kind == gk_relaxed) {
        f.m_bonus_time += level.m_param2 * 2000;
    } else {
        f.add_time(k_pickup_time);
        // In 64 bits: the seconds of the record are authored data.
        const std::int64_t n = (std::int64_t(level.m_param2) - 5) * 1000;
        const std::int64_t pickups = n > 0 ? (n - 1) / k_pickup_time + 1 : 0;
        for (std::int64_t i = 0; i < pickups; ++i)
            f.run_later(static_cast<int>(std::min<std::int64_t>(i * k_pickup_interval, INT32_MAX)),
                        [&f] {
                            const int fighter = f.m_state == gs_opponent ? 1 : 0;
                            f.give_cargo(k_time_cargo, k_pickup_time, k_no_position, fighter);
                        });
    }
    profile.reset_powerup_charge(pu_clock);
}

void use_frog(Field& f, Profile& profile)
{
    std::vector<Vector2<int>> candidates;
    f.for_each_cell_in(f.active_rect(), [&](const Vector2<int>& at) {
        if (f.score_cell(at, 1, nullptr) > 0)
            candidates.push_back(at);
    });
    int delay = 0;
    const int frogs = profile.powerup_level_info(pu_frog).m_param2;
    for (int i = 0; i < frogs && !candidates.empty(); ++i) {
        const auto j = static_cast<std::size_t>(rand_below(static_cast<int>(candidates.size())));
        const Vector2<int> at = candidates[j];
        f.run_later(delay, [&f, at] { f.launch_frog(at.x, at.y); });
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(j));
        delay += k_frog_interval;
    }
    profile.reset_powerup_charge(pu_frog);
}

void press_hammer(Field& f, Profile& profile, const Vector2<int>& at, const PowerupLevel& level)
{
    const SharedPtr<Token> t = powerup_token_at(f, at);
    if (!t)
        return;
    if (!t->can_destroy()) {
        sound("bonus_unready");
        return;
    }
    show_effect(f, level.m_effect, t->position());
    profile.reset_powerup_charge(pu_hammer);
    f.set_powerup_mode(pm_none);
    f.run_later(k_hammer_delay, [&f, at, hits = level.m_param2] {
        f.hit_cell(at, hits, 1);
        sound("use_bonus_hammer");
    });
}

void press_bomb(Field& f, Profile& profile, const Vector2<int>& at, const PowerupLevel& level)
{
    const SharedPtr<Token> t = powerup_token_at(f, at);
    if (!t || !t->can_destroy())
        return;
    sound("use_bonus_dynamite");
    show_effect(f, level.m_effect, t->position());
    f.add_quake(float(profile.m_powerups[pu_bomb].level - 1) * 0.25f + 2.0f);
    for (const Vector2<int>& d : Field::bomb_shape(level.m_param2))
        f.hit_cell(at + d, 1, 1);
    profile.reset_powerup_charge(pu_bomb);
    f.set_powerup_mode(pm_none);
}

void press_nippers(Field& f, Profile& profile, const Vector2<int>& at)
{
    const SharedPtr<Cell> c = f.cell(at);
    if (c->m_ice == 0 || c->m_gloom) {
        sound("bonus_unready");
        return;
    }
    static const SkinPath k_nippers("items.nippers");
    const SharedPtr<Item> item(rtti::create_from_skin<Item>(k_nippers));
    auto* nippers = dynamic_cast<Nippers*>(item.get());
    if (!nippers) {
        log_error("items.nippers is not a nippers item", "field", __LINE__);
        return;
    }
    f.add_item(nippers);
    nippers->start(at);
    profile.reset_powerup_charge(pu_nippers);
    f.set_powerup_mode(pm_none);
}

// The chain grows from the pressed token to the nearest candidate of any member, one at a time,
// until it holds the share of the kind's tokens. The pressed token is a candidate too: the first
// round takes it, with a beam of no length, and it stays one member, hit once.
void press_shocker(Field& f, Profile& profile, const Vector2<int>& at, const PowerupLevel& level)
{
    const SharedPtr<Token> t = powerup_token_at(f, at);
    if (!t || !t->can_destroy() || t->m_gen == -1)
        return;
    sound("use_bonus_shocker");
    if (level.m_param3 > 0) {
        const SkinPath& path = t->skin_path();
        f.m_excluded_kind = path.size() > 0 ? path.back() : StrCache();
        f.m_excluded_time = level.m_param3;
    }
    std::vector<SharedPtr<Token>> candidates = tokens_of_kind(f, t->m_gen);
    const unsigned n = static_cast<unsigned>(candidates.size());
    unsigned count = static_cast<unsigned>(std::max(level.m_param2, 0)) * n / 100u;
    if (count == 0 && n > 0)
        count = 1;
    std::vector<SharedPtr<Token>> chain{t};
    static const SkinPath k_beam("effects.shocker_beam");
    static const StrCache k_base("base");
    static const StrCache k_target("target");
    // Each candidate keeps its nearest member, the earliest on a tie, updated as members join:
    // the same pair as comparing every candidate with every member, at a cost linear per round.
    // Squared whole distances order the pairs as their roots do.
    struct Near {
        int distance;
        std::size_t member;
    };
    const auto squared = [](const Token& a, const Token& b) {
        const Vector2<int> d = a.m_cell - b.m_cell;
        return d.x * d.x + d.y * d.y;
    };
    std::vector<Near> nearest;
    nearest.reserve(candidates.size());
    for (const SharedPtr<Token>& c : candidates)
        nearest.push_back({squared(*c, *t), 0});
    while (!candidates.empty() && chain.size() < count) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < candidates.size(); ++i)
            if (nearest[i].distance < nearest[best].distance)
                best = i;
        const SharedPtr<Token> joined = candidates[best];
        const SharedPtr<Token> member = chain[nearest[best].member];
        if (SharedPtr<Sprite> beam{create_sprite<Sprite>(k_beam)}) {
            if (Sprite* base = beam->find(k_base, false))
                base->set_position(member->position());
            if (Sprite* target = beam->find(k_target, false))
                target->set_position(joined->position());
            f.add_effect(0, beam);
        }
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
        nearest.erase(nearest.begin() + static_cast<std::ptrdiff_t>(best));
        if (joined == t)
            continue;
        chain.push_back(joined);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const int d = squared(*candidates[i], *joined);
            if (d < nearest[i].distance)
                nearest[i] = {d, chain.size() - 1};
        }
    }
    for (const SharedPtr<Token>& member : chain)
        f.hit_cell(member->m_cell, 1, 1);
    profile.reset_powerup_charge(pu_shocker);
    f.set_powerup_mode(pm_none);
}

// True when every resource of the tree is loaded (or names nothing), so that preparing it loads
// nothing.
bool resources_loaded(Sprite& sprite)
{
    bool loaded = true;
    sprite.enum_resources([&loaded](ResHandleBase& handle) {
        loaded = loaded && (handle.name().empty() || handle.is_loaded());
    });
    return loaded;
}

// The effects a press added, from the first new child of the layer on, are prepared at once, so that
// their first frame has no geometry to build: those whose resources the level holds loaded. The
// others are left to their first frame, which loads what they need.
void prepare_new_effects(Sprite& layer, std::size_t first)
{
    const Sprite::Children& effects = layer.children();
    if (first >= effects.size())
        return;
    for (auto it = std::next(effects.begin(), static_cast<std::ptrdiff_t>(first)); it != effects.end(); ++it) {
        Sprite* effect = it->get();
        if (!effect || !resources_loaded(*effect))
            continue;
        effect->ensure_prepared();
        effect->for_each_child([](Sprite* child) { child->ensure_prepared(); }, true);
    }
}

} // namespace

std::vector<Vector2<int>> Field::bomb_shape(int level)
{
    std::vector<Vector2<int>> cells;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int manhattan = std::abs(dx) + std::abs(dy);
            const int chebyshev = std::max(std::abs(dx), std::abs(dy));
            if ((level == 1 && manhattan > 1) || (level == 2 && chebyshev > 1) || (level == 3 && manhattan > 2))
                continue;
            cells.push_back({dx, dy});
        }
    return cells;
}

bool Field::activate_powerup(Powerup p)
{
    Profile* profile = Profile::current();
    if (m_state >= gs_fail || m_rules == gr_fight || !profile)
        return false;
    if (!profile->powerup_ready(p)) {
        sound("bonus_unready");
        talk("powerup_not_ready");
        return false;
    }
    m_sounds.m_combo = 0;
    switch (p) {
    case pu_hammer:
    case pu_bomb:
    case pu_shocker: set_powerup_mode(m_powerup_mode == mode_of(p) ? pm_none : mode_of(p)); break;
    case pu_nippers:
        if (m_powerup_mode == pm_nippers)
            set_powerup_mode(pm_none);
        else if (any_ice(*this))
            set_powerup_mode(pm_nippers);
        else
            talk("m3_nippers_fail");
        break;
    case pu_clock: use_clock(*this, *profile); break;
    case pu_frog: use_frog(*this, *profile); break;
    default: return false;
    }
    return true;
}

void Field::apply_powerup(const Vector2<int>& at)
{
    Profile* profile = Profile::current();
    if (!profile || !cell(at) || m_powerup_mode < pm_hammer || m_powerup_mode > pm_shocker)
        return;
    const Powerup p = powerup_of(m_powerup_mode);
    const PowerupLevel& level = profile->powerup_level_info(p);
    const std::size_t effects = m_layers[0].children().size();
    const std::size_t texts = m_layers[1].children().size();
    switch (m_powerup_mode) {
    case pm_hammer: press_hammer(*this, *profile, at, level); break;
    case pm_bomb: press_bomb(*this, *profile, at, level); break;
    case pm_nippers: press_nippers(*this, *profile, at); break;
    default: press_shocker(*this, *profile, at, level); break;
    }
    prepare_new_effects(m_layers[0], effects);
    prepare_new_effects(m_layers[1], texts);
}

void Field::launch_frog(int x, int y)
{
    if (m_state >= gs_fail)
        return;
    const Vector2<float> from = m_view_point + Vector2<float>(800.0f, 740.0f);
    const Vector2<float> to = cell_to_pixel({x, y});
    // A target more than 720 pixels above the start has no real root: the frog then flies its
    // highest arc, and the strike still lands when the flight ends.
    const float root = std::max(8000.0f * (to.y - from.y) + 5760000.0f, 0.0f);
    const float s = std::sqrt(root);
    const float t = std::max((s + 2400.0f) * 0.0005f, (2400.0f - s) * 0.0005f);
    const int duration = static_cast<int>(t * 1000.0f);
    const Profile* profile = Profile::current();
    const Sprite* proto = profile ? profile->powerup_level_info(pu_frog).m_effect.get() : nullptr;
    if (proto) {
        SharedPtr<Sprite> frog(rtti::clone(proto));
        frog->set_position(from);
        SharedPtr<MoveController> move(new MoveController);
        move->set_speed({(to.x - from.x) / t, -1200.0f});
        move->set_acceleration({0.0f, 1000.0f});
        frog->add_controller(move);
        auto* timer = new SpriteTimer;
        timer->set_period(std::max(duration, 1));
        frog->set_timer(timer);
        add_effect(1, frog);
    }
    sound("use_bonus_frog");
    run_later(duration, [this, x, y] { frog_strike({x, y}); });
}

void Field::preview_powerup()
{
    const SharedPtr<Token> h = m_hover.lock();
    if (!h)
        return;
    switch (m_powerup_mode) {
    case pm_hammer: tremble(*h); break;
    case pm_bomb: {
        // The shape the press would hit: the bomb level record's.
        const Profile* profile = Profile::current();
        const int shape = profile ? profile->powerup_level_info(pu_bomb).m_param2 : 0;
        for (const Vector2<int>& d : bomb_shape(shape))
            if (const SharedPtr<Token> t = powerup_token_at(*this, h->m_cell + d))
                tremble(*t);
        break;
    }
    case pm_shocker:
        if (h->m_gen != -1)
            for (const SharedPtr<Token>& t : tokens_of_kind(*this, h->m_gen))
                tremble(*t);
        break;
    default: break;
    }
}

void Field::add_time(int ms)
{
    // Never taken away: a level already past the cap (or a negative amount) keeps its time.
    const int left = time_left(false);
    m_extra_time += std::max(std::min(int(longest_level_limit) - left, ms), 0);
}

} // namespace tev
