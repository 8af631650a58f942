// The level's progress: the goals left on the board, the completion, the road ahead, and the
// fighters' spells and the other small setters.
#include <algorithm>
#include <cstdint>

#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "game/field/head.h"

namespace tev {

namespace {

template <class Count>
int count_cells(const Field& field, Count count)
{
    int sum = 0;
    for (int y = 0; y < field.m_size.y; ++y)
        for (int x = 0; x < field.m_size.x; ++x)
            if (const Cell* c = field.cell_at({x, y}))
                sum += count(*c);
    return sum;
}

// 100 - left * 100 / initial for each goal the level began with, averaged; 100 with none.
int goals_percent(const Field& field)
{
    // One pass over the board for the three cell goals: this runs at every step.
    const Field::GoalCounts cells = field.count_goal_cells();
    const std::pair<int, int> goals[] = {
        {cells.plates, field.m_initial_plates},
        {cells.gloom, field.m_initial_gloom},
        {field.m_blocks, field.m_initial_blocks},
        {cells.ice, field.m_initial_liana},
    };
    std::int64_t sum = 0;
    int active = 0;
    for (const auto& [left, initial] : goals) {
        if (initial <= 0)
            continue;
        sum += 100 - std::int64_t(left) * 100 / initial;
        ++active;
    }
    if (active == 0)
        return 100;
    return static_cast<int>(std::clamp<std::int64_t>(sum / active, 0, 100));
}

// The share of the road the head has driven. A head with no road to drive has arrived.
int trail_percent(const Field& field)
{
    const SharedPtr<Head> head = field.m_head.lock();
    if (!head)
        return 0;
    if (head->m_road_length <= 0)
        return 100;
    const std::int64_t share = std::int64_t(head->m_distance) * 100 / head->m_road_length;
    return static_cast<int>(std::clamp<std::int64_t>(share, 0, 100));
}

int plates_of(const Cell& c) { return c.m_plate == 2 ? 2 : (c.m_plate == 1 || c.m_plate == 3 ? 1 : 0); }
int gloom_of(const Cell& c) { return c.m_gloom ? 1 : 0; }
int ice_of(const Cell& c) { return c.m_ice == 3 ? 1 : 0; }

} // namespace

int Field::count_plates() const { return count_cells(*this, plates_of); }

int Field::count_gloom_cells() const { return count_cells(*this, gloom_of); }

int Field::count_ice_cells() const { return count_cells(*this, ice_of); }

Field::GoalCounts Field::count_goal_cells() const
{
    GoalCounts n;
    count_cells(*this, [&n](const Cell& c) {
        n.plates += plates_of(c);
        n.gloom += gloom_of(c);
        n.ice += ice_of(c);
        return 0;
    });
    return n;
}

int Field::completion_percent() const
{
    switch (m_rules) {
    case gr_normal:
        return goals_percent(*this);
    case gr_trail:
        return trail_percent(*this);
    case gr_fight: {
        const Fighter& opponent = m_fighters[1];
        // An opponent without full health has nothing left to lose.
        if (opponent.health <= 0)
            return 100;
        const std::int64_t lost = 100 - std::int64_t(opponent.current) * 100 / opponent.health;
        return static_cast<int>(std::clamp<std::int64_t>(lost, 0, 100));
    }
    }
    return 100;
}

int Field::next_road_direction(const Vector2<int>& at, int previous) const
{
    auto road_towards = [&](int d) {
        const SharedPtr<Cell> c = cell(at + direction(d));
        return c && c->m_road != 0;
    };
    if (previous >= 0 && road_towards(previous))
        return previous;
    for (int d = 0; d < 4; ++d) {
        if (previous >= 0 && d == (previous + 2) % 4)
            continue;
        if (road_towards(d))
            return d;
    }
    return -1;
}

void Field::charge_spell(int fighter_index, int amount)
{
    Fighter& f = fighter(fighter_index);
    if (m_state >= gs_fail || f.spell < 0 || f.spell >= spell_count)
        return;
    f.mana += amount;
    const GameData* data = GameData::instance();
    if (!data)
        return;
    const SpellData& spell = data->m_spells[static_cast<std::size_t>(f.spell)];
    if (f.mana < spell.m_mana)
        return;
    f.mana = 0;
    if (f.spell == st_aura)
        f.charges += spell.m_param1;
}

void Field::pay_bad_move_debt(int n)
{
    if (m_state == gs_play)
        m_bad_move_debt -= n;
}

} // namespace tev
