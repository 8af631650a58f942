/*
 * A cargo pays out at the moment it is destroyed and then starts its exit. destroy() works out the
 * amount, shows it and hands it to the field, then throws the token with a random velocity and
 * starts the leave delay. update() carries the exit on: while the delay runs the cell stays taken
 * and the field busy, then the cell is freed and the token flies on until it is far below the
 * board.
 */
#include "game/field/cargo.h"

#include <algorithm>
#include <string>

#include "engine/base/crtrand.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinkindvalues.h"
#include "engine/skin/skinreader.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/field/cell.h"
#include "game/field/field.h"

namespace tev {

void Cargo::write(BStream& s) const
{
    write_version(s, 0);
    Token::write(s);
    AutoStream& out = s;
    out << i32(m_leave_delay);
}

void Cargo::read(BStream& s)
{
    read_version(s, 0);
    Token::read(s);
    AutoStream& in = s;
    i32 delay = -1;
    in >> delay;
    m_leave_delay = delay;
}

void Cargo::load(const SkinPath& path)
{
    Token::load(path);
    SkinPath p(skin_path());
    static const StrCache k_type("type");
    static const StrCache k_count("count");
    struct Kind {
        CargoType type;
        int count;
    };
    // The first load of a skin path reads both keys and keeps them here; later loads of that path
    // take the stored pair and return early. A key added to load() must therefore join Kind as
    // well.
    static SkinKindValues<Kind> kinds;
    if (const Kind* kind = kinds.find(p)) {
        m_type = kind->type;
        m_count = kind->count;
        return;
    }
    read_skin_child(p, k_type, m_type);
    read_skin_child(p, k_count, m_count);
    kinds.keep(p, {k_type, k_count}, {m_type, m_count});
}

bool Cargo::can_destroy() const
{
    const Cell* cell = cell_here();
    if (cell && cell->m_gloom)
        return false;
    return !m_dying && !m_removed;
}

// Attacks grow by addition, the rest by multiplication: with m_count 2, a group of 5 yields 2 + 2
// = 4 as an attack and 2 * 3 = 6 otherwise. Groups of 3 or fewer yield m_count itself.
int Cargo::amount(int group) const
{
    if (m_type == ct_attack)
        return m_count + std::max(group - 3, 0);
    return m_count * std::max(group - 2, 1);
}

void Cargo::destroy(int group)
{
    if (m_field)
        m_field->m_sounds.keys[0].insert(m_type);
    if (m_type != ct_none) {
        int a = amount(group);
        if (m_field && m_field->m_bonus_time > 0) {
            if (const Profile* profile = Profile::current())
                a += profile->powerup_level_info(pu_clock).m_param3;
        }
        const SharedPtr<Cell> cell = field_cell();
        // Doubling comes after the clock bonus, so the bonus doubles too: 4 with a bonus of 2
        // makes 12 on a plate.
        if (cell && cell->m_plate > 0)
            a *= 2;
        const bool opponent = m_field && m_field->m_state == gs_opponent;
        Color colour(1.0f, 1.0f, 1.0f, 1.0f);
        if (m_type == ct_powerup)
            colour = Color(1.0f, 0.0f, 1.0f, 1.0f);
        else if (m_type == ct_attack && opponent)
            colour = Color(1.0f, 0.0f, 0.0f, 1.0f);
        const std::string text = (m_type == ct_attack ? "-" : "+") + std::to_string(a);
        if (m_field) {
            m_field->floating_text(position(), text, colour);
            m_field->give_cargo(m_type, a, position(), opponent ? 1 : 0);
        }
    }

    const int r1 = crt_rand();
    const int r2 = crt_rand();
    // y grows downward, so the throw goes up, at 200 to just under 300 pixels a second.
    m_velocity = {static_cast<float>(r2) * 400.0f / 32768.0f - 200.0f,
                  static_cast<float>(r1) * -100.0f / 32768.0f - 200.0f};
    if (m_sprite) {
        const u32 code = m_velocity.x > 0.0f ? 12u : 4u;
        m_sprite->set_state_word((m_sprite->state() & ~0x0Eu) | code | 0x41u);
    }
    m_moving = false;
    m_leave_delay = 200;
}

void Cargo::update(int dt)
{
    Token::update(dt);
    if (!m_dying)
        return;
    // At 16 ms per update, a delay of 200 frees the cell on the 13th.
    if (m_leave_delay != -1) {
        m_leave_delay -= dt;
        if (m_leave_delay <= 0) {
            leave_cell();
            m_leave_delay = -1;
        } else if (m_field) {
            m_field->m_busy[0] = true;
        }
    }
    m_position += m_velocity * (static_cast<float>(dt) * 0.001f);
    m_velocity.y += static_cast<float>(dt) * 0.5f;
    if (m_field && m_position.y > static_cast<float>(m_field->m_size.y) * 52.0f + 768.0f)
        m_removed = true;
}

} // namespace tev
