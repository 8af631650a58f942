// The field's own record: a level in progress as the profile keeps it. The field is the object
// being written, so its items refer to it by its own stream id.
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "game/field/field.h"

namespace tev {

void Field::write(BStream& s) const
{
    write_version(s, 0);
    AutoStream& out = s;
    out << i32(m_level);
    write_cells(s);
    out << i32(m_start_gold);
    m_fighters[0].write(out);
    m_fighters[1].write(out);
    out << m_road_end << m_excluded_kind << i32(m_excluded_time) << i32(m_bonus_time) << i32(m_growths)
        << i32(m_next_growth) << i32(m_road_state[0]) << i32(m_road_state[1]) << i32(m_demons_spawned)
        << i32(m_demons_killed) << i32(m_time) << i32(m_elapsed) << i32(m_extra_time) << i32(m_last_move)
        << i32(m_initial_plates) << i32(m_initial_blocks) << i32(m_initial_gloom) << i32(m_initial_liana)
        << m_halfway_done;
}

void Field::read(BStream& s)
{
    read_version(s, 0);
    AutoStream& in = s;
    i32 level = 0;
    in >> level;
    m_level = level;
    load_rules();
    read_cells(s);
    i32 v[17] = {};
    in >> v[0];
    m_start_gold = v[0];
    m_fighters[0].read(in);
    m_fighters[1].read(in);
    in >> m_road_end >> m_excluded_kind;
    for (int i = 1; i < 17; ++i)
        in >> v[i];
    m_excluded_time = v[1];
    m_bonus_time = v[2];
    m_growths = v[3];
    m_next_growth = v[4];
    m_road_state = {v[5], v[6]};
    m_demons_spawned = v[7];
    m_demons_killed = v[8];
    m_time = v[9];
    m_elapsed = v[10];
    m_extra_time = v[11];
    m_last_move = v[12];
    m_initial_plates = v[13];
    m_initial_blocks = v[14];
    m_initial_gloom = v[15];
    m_initial_liana = v[16];
    in >> m_halfway_done;
}

} // namespace tev
