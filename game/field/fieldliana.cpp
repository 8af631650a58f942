// The field's timed rules of each frame of play: liana overgrowing its neighbours, the countdowns
// of the excluded kind and of the bonus time, and the fighters' shield pictures.
#include <algorithm>
#include <vector>

#include "engine/anim/sckspline.h"
#include "engine/base/crtrand.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritetimer.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/field/field.h"

namespace tev {

namespace {

constexpr int k_slide_ms = 250;

// A cell the liana may take, with the directions in which it lies from liana beside it.
struct Candidate {
    // Each cell stands in the candidate list once, however many liana cells touch it, so extra
    // liana neighbours don't raise its chance of being chosen.
    Vector2<int> cell;
    // Indices for direction(), each pointing from a liana cell to this one; never empty, since an
    // entry is made only when there is a direction to add.
    std::vector<int> directions;
};

// Scales the wait between growths: 100 leaves it as the level sets it, 50 halves it.
int liana_growth_percent()
{
    const Profile* profile = Profile::current();
    if (!profile || !GameData::instance())
        return 100;
    return profile->game_kind_data().m_liana_growth;
}

// The ice sprite slides in from the liana cell it grew from.
void slide_in(Sprite& ice, int direction_index)
{
    const Vector2<float> home = ice.position();
    const Vector2<int> d = direction(direction_index);
    // Steps back against the growth direction: for d = (1, 0) the slide starts one cell to the
    // left of home, on the liana cell.
    const Vector2<float> from(home.x - float(d.x) * Field::cell_size, home.y - float(d.y) * Field::cell_size);
    SharedPtr<SCKSpline> slide(new SCKSpline);
    slide->set_property_id(SP_POSITION);
    slide->add_key(0.0f, VectorD<float>(from), -1.0f);
    slide->add_key(1.0f, VectorD<float>(home), -1.0f);
    slide->set_transient(true);
    auto* timer = new SpriteTimer;
    timer->set_period(k_slide_ms);
    slide->set_timer(timer);
    ice.add_controller(slide);
}

} // namespace

void Field::grow_liana()
{
    int cells = 0;
    int liana = 0;
    std::vector<Candidate> candidates;
    for_each_cell_in(active_rect(), [&](const Vector2<int>& at) {
        ++cells;
        if (cell(at)->m_ice != 3)
            return;
        ++liana;
        for (int d = 0; d < 4; ++d) {
            const Vector2<int> n = at + direction(d);
            const SharedPtr<Cell> c = cell(n);
            // Holes, cells with any ice and cells without a token can't be taken, nor can those
            // whose token has m_gen -1.
            if (!c || c->m_ice != 0 || !c->m_token || c->m_token->m_gen == -1)
                continue;
            auto found = std::find_if(candidates.begin(), candidates.end(),
                                      [&](const Candidate& k) { return k.cell == n; });
            if (found == candidates.end())
                found = candidates.insert(candidates.end(), Candidate{n, {}});
            found->directions.push_back(d);
        }
    });
    // Integer division rounds down: a share of 30 on 64 cells gives 19, and growth stops once 19
    // cells are liana.
    const int limit = m_growing_share * cells / 100;
    if (liana >= limit || candidates.empty())
        return;
    const Candidate& chosen = candidates[static_cast<std::size_t>(rand_below(static_cast<int>(candidates.size())))];
    const SharedPtr<Cell> c = cell(chosen.cell);
    // Must come before m_ice_sprite is read below, so that the slide moves the sprite of the new
    // state.
    c->set_ice(3);
    ++m_growths;
    static const StrCache k_grow("liana_grow");
    GameHost::play_sound(k_grow);
    const int d = chosen.directions[static_cast<std::size_t>(rand_below(static_cast<int>(chosen.directions.size())))];
    if (c->m_ice_sprite)
        slide_in(*c->m_ice_sprite, d);
    m_busy[0] = true;
}

void Field::update_liana(int dt)
{
    // A growth that falls due outside gs_play stays due until play resumes. Attempts that take no
    // cell don't count toward the limit, where -1 means unlimited.
    if (m_next_growth != -1 && m_next_growth <= m_time && m_state == gs_play &&
        (m_growing_limit == -1 || m_growths < m_growing_limit)) {
        grow_liana();
        m_next_growth = -1;
    }
    if (m_next_growth == -1) {
        // Multiplied in 64 bits so that percent times milliseconds can't overflow. A base of 4000
        // gives half 2000 and a wait of 2000 to 5999.
        const int base = static_cast<int>(static_cast<i64>(liana_growth_percent()) * m_growing_time / 100);
        const int half = base / 2;
        m_next_growth = m_time + half + rand_below(2 * half);
    }
    // The kind is cleared once, in the frame the countdown runs out; with the time already at 0 it
    // is left alone.
    if (m_excluded_time > 0) {
        m_excluded_time -= dt;
        if (m_excluded_time <= 0) {
            m_excluded_time = 0;
            m_excluded_kind = StrCache();
        }
    }
    if (m_bonus_time != 0)
        m_bonus_time = std::max(m_bonus_time - dt, 0);
    update_shields();
}

} // namespace tev
