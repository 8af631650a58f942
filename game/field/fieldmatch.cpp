// The per-frame match step and the cell hit through which matches, powerups and strikes destroy.
#include "engine/base/crtrand.h"
#include "engine/base/rtticlone.h"
#include "engine/sound/sound.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/field/field.h"
#include "game/field/matchgrid.h"

namespace tev {

namespace {

void reset_powerup_mode(Field& f)
{
    f.m_powerup_mode = pm_none;
    f.m_powerup_mode_changed.emit(pm_none);
}

// A swap whose tokens came to rest without either being destroyed matched nothing: it goes back.
void resolve_swaps(Field& f)
{
    for (auto it = f.m_swaps.begin(); it != f.m_swaps.end();) {
        const SharedPtr<Token> a = it->a.lock();
        const SharedPtr<Token> b = it->b.lock();
        if (a && b && !a->can_swap() && !b->can_swap()) {
            ++it;
            continue;
        }
        it = f.m_swaps.erase(it);
        // A token that took part in a match is dying and cannot swap: its swap stands.
        if (!a || !b || !a->can_swap() || !b->can_swap())
            continue;
        f.swap(b->m_cell, a->m_cell, false);
        f.play_once(f.m_mismatch_sample, 60);
        // A failed swap does not pass the fight turn.
        if (f.m_rules == gr_fight && f.m_powerup_mode != pm_none && f.m_state < gs_fail)
            reset_powerup_mode(f);
    }
}

// A group of four or more during a fight turn: the mover keeps the turn.
void grant_extra_move(Field& f, const Vector2<float>& centre)
{
    reset_powerup_mode(f);
    f.floating_text(centre, "{#ui.extra_move}", Color(0.0f, 1.0f, 1.0f, 1.0f));
    static const StrCache k_extra_move("extra_move");
    GameHost::play_sound(k_extra_move);
    static const StrCache k_talk("m3_fight_4x");
    GameHost* game = GameHost::instance();
    if (game && f.m_state == gs_play)
        game->talk(k_talk, false);
}

void break_ice(Field& f, Cell& c, const Vector2<float>& centre)
{
    f.m_sounds.keys[2].insert(c.m_ice);
    static const SkinPath k_single("effects.single_chain_destroy");
    static const SkinPath k_double("effects.double_chain_destroy");
    switch (c.m_ice) {
    case 1:
        f.play_effect(k_single, centre, 0);
        c.set_ice(0);
        break;
    case 2:
        f.play_effect(k_double, centre, 0);
        c.set_ice(1);
        break;
    case 3:
        // The liana falls away as it is.
        if (c.m_ice_sprite) {
            SharedPtr<Sprite> torn(rtti::clone(c.m_ice_sprite.get()));
            torn->set_state_bits(1, 1);
            f.add_effect(0, torn);
        }
        c.set_ice(0);
        break;
    default:
        break;
    }
}

void break_plate(Field& f, Cell& c, const Vector2<float>& centre)
{
    const int plate = c.m_plate;
    f.m_sounds.keys[1].insert(plate);
    const GameData* data = GameData::instance();
    if (data && plate >= 0 && plate < static_cast<int>(data->m_plates.size())) {
        const SpriteList& hits = data->m_plates[static_cast<std::size_t>(plate)].m_destroy;
        if (!hits.empty()) {
            const Sprite* proto = hits[static_cast<std::size_t>(rand_below(static_cast<int>(hits.size())))].get();
            if (proto) {
                SharedPtr<Sprite> hit(rtti::clone(proto));
                hit->set_position(centre);
                f.add_effect(0, hit);
            }
        }
    }
    if (plate == 1 || plate == 3)
        c.set_plate(0);
    else if (plate == 2)
        c.set_plate(1);
}

void clear_gloom_at(Field& f, const Vector2<int>& at)
{
    const SharedPtr<Cell> c = f.cell(at);
    if (c && c->m_gloom)
        c->clear_gloom(f);
}

// A plate 3 on one of the eight cells around holds the cell's plate.
bool plate_held(const Field& f, const Vector2<int>& at)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const SharedPtr<Cell> n = (dx || dy) ? f.cell(at + Vector2<int>(dx, dy)) : nullptr;
            if (n && n->m_plate == 3)
                return true;
        }
    return false;
}

} // namespace

namespace {

// The grid of the rectangle's tokens into grid, its storage reused.
void fill_match_grid(const Field& f, const Rect<int>& r, MatchGrid& grid)
{
    grid.width = r.width;
    grid.height = r.height;
    grid.cells.assign(static_cast<std::size_t>(r.width * r.height), MatchCell());
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (const Cell* c = f.cell_at({r.x + x, r.y + y}))
                grid.at({x, y}).token = c->m_token.get();
}

} // namespace

MatchGrid Field::match_grid(const Rect<int>& r) const
{
    MatchGrid grid;
    fill_match_grid(*this, r, grid);
    return grid;
}

void Field::match_step(int dt)
{
    m_elapsed += dt;
    // Every frame searches a grid of the whole board: its storage is kept from frame to frame
    // (taken out while in use, so that a nested step gets its own).
    static thread_local std::vector<MatchCell> spare;
    MatchGrid grid;
    grid.cells = std::move(spare);
    fill_match_grid(*this, active_rect(), grid);
    const bool matched =
        find_matches([this](Token* token, int group) { hit_cell(token->m_cell, 1, group); }, grid);
    spare = std::move(grid.cells);
    if (matched)
        ++m_sounds.m_combo;
    resolve_swaps(*this);

    if (m_busy[1] && !m_busy[0])
        on_settled();
    else if (!m_busy[1] && m_busy[0])
        m_last_move = -1;
    m_busy[1] = m_busy[0];
    m_busy[0] = false;
    update_hint();
}

void Field::hit_cell(const Vector2<int>& at, int hits, int group)
{
    const SharedPtr<Cell> c = cell(at);
    if (hits < 1 || !c)
        return;
    ++m_frame_events;
    // A bad move's debt is paid off by what the following matches were worth.
    if (m_bad_move_debt > 0)
        pay_bad_move_debt(score_cell(at, group, nullptr));
    const Vector2<float> centre = cell_to_pixel(at);
    if (m_rules == gr_fight && group >= 4 && m_powerup_mode == pm_turn)
        grant_extra_move(*this, centre);
    add_shock_wave(centre);

    for (; hits > 0 && c->m_ice > 0; --hits)
        break_ice(*this, *c, centre);
    if (hits < 1)
        return;
    if (c->m_token && c->m_token->can_destroy())
        c->m_token->kill(group);
    clear_gloom_at(*this, at);
    for (int d = 0; d < 4; ++d)
        clear_gloom_at(*this, at + direction(d));
    if (plate_held(*this, at))
        return;
    while (hits-- > 0 && c->m_plate != 0)
        break_plate(*this, *c, centre);
}

void Field::frog_strike(const Vector2<int>& at)
{
    static const SkinPath k_strike("effects.frog_strike");
    play_effect(k_strike, cell_to_pixel(at), 1);
    const Profile* profile = Profile::current();
    const int power = profile ? profile->powerup_level_info(pu_frog).m_param3 : 0;
    hit_cell(at, power, 1);
}

void Field::add_shock_wave(const Vector2<float>& centre)
{
    Wave w;
    w.centre = centre;
    w.amplitude = 10.0f;
    w.radius = 160.0f;
    w.duration = 1;
    w.start = m_time;
    w.reached = 0.0f;
    m_waves.push_back(w);
}

} // namespace tev
