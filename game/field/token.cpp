/*
 * Keeps a token's cell, its motion and its sprite's state word in step with one another. Moves
 * pass through change_cell, which leaves the old cell and enters the new one at once, while
 * start_move only sets the target and speeds that the picture follows afterwards. So the board's
 * cells already show the result of a move while the token is still seen travelling. Off the field,
 * or once removed, a cell change is just a stored coordinate, and on_attached does the entering
 * and builds the prize mark later.
 */
#include "game/field/token.h"

#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinkindvalues.h"
#include "engine/skin/skinreader.h"
#include "game/data/gamerecords.h"
#include "game/field/cell.h"
#include "game/field/field.h"
#include "game/field/head.h"

namespace tev {

namespace {

// Bits 2-3 of a swap's state word by the direction of its move.
u32 direction_code(const Vector2<int>& d)
{
    if (d.x > 0)
        return 12;
    if (d.y > 0)
        return 8;
    if (d.x < 0)
        return 4;
    return 0;
}

// The first step of a fall starts from rest; a chained step keeps its speed, at full speed at once.
struct FallStart {
    Vector2<float> velocity;
    float acceleration;
};

FallStart fall_start(const Token& t)
{
    // The count is 0 only for the first step, so callers must ask for the start before they raise
    // it.
    if (t.m_fall_count == 0)
        return {{0.0f, 0.0f}, t.m_fall_acceleration};
    return {t.m_velocity, 100000.0f};
}

} // namespace

// A member added to the class must be added here by hand, or copies silently get its default.
// m_mark_logic is left out and stays null, because the copy has signed no connection of its own.
Token::Token(const Token& other)
    : Item(other),
      m_gen(other.m_gen),
      m_fall_speed(other.m_fall_speed),
      m_fall_acceleration(other.m_fall_acceleration),
      m_bounce_speed(other.m_bounce_speed),
      m_bounce_acceleration(other.m_bounce_acceleration),
      m_swap_speed(other.m_swap_speed),
      m_swap_acceleration(other.m_swap_acceleration),
      m_fade_time(other.m_fade_time),
      m_hover_time(other.m_hover_time),
      m_cell(other.m_cell),
      m_prize(other.m_prize),
      m_moving(other.m_moving),
      m_leading(other.m_leading),
      m_landing(other.m_landing),
      m_fall_count(other.m_fall_count),
      m_dying(other.m_dying),
      m_target(other.m_target),
      m_velocity(other.m_velocity),
      m_max_speed(other.m_max_speed),
      m_acceleration(other.m_acceleration),
      m_alpha(other.m_alpha),
      m_alpha_target(other.m_alpha_target),
      m_hovered(other.m_hovered),
      m_selected(other.m_selected),
      m_visibility(other.m_visibility),
      m_kick_offset(other.m_kick_offset),
      m_kick(other.m_kick),
      m_prize_mark(other.m_prize_mark)
{
}

Token::~Token()
{
    // A copy may share the mark and keep its logic alive longer than this token, and the connected
    // callback holds a bare pointer to the token.
    if (m_mark_logic)
        m_mark_logic->event_socket.disconnect_owner(this);
}

void Token::write(BStream& s) const
{
    write_version(s, 2);
    Item::write(s);
    AutoStream& out = s;
    // The order is the record's format and must match read. The two plain ints are widened or cut
    // to i32 so that their size in the record is fixed.
    out << m_cell << i32(m_prize) << m_moving << m_landing << m_target << m_velocity << m_max_speed
        << m_acceleration << m_alpha << m_alpha_target << i32(m_fall_count) << m_dying;
}

void Token::read(BStream& s)
{
    const u8 version = read_version(s, 2);
    Item::read(s);
    AutoStream& in = s;
    in >> m_cell;
    // A version 0 record has no prize field, so the token comes back with -1, carrying none.
    i32 prize = -1;
    if (version >= 1)
        in >> prize;
    m_prize = prize;
    in >> m_moving >> m_landing >> m_target >> m_velocity >> m_max_speed >> m_acceleration >> m_alpha;
    // Records before version 2 lack the target and get 1, full opacity.
    float target = 1.0f;
    if (version >= 2)
        in >> target;
    m_alpha_target = target;
    i32 falls = 0;
    in >> falls >> m_dying;
    m_fall_count = falls;
}

void Token::load(const SkinPath& path)
{
    Item::load(path);
    SkinPath p(skin_path());
    static const StrCache k_gen("gen");
    static const StrCache k_fall_speed("fall_speed");
    static const StrCache k_fall_acceleration("fall_acceleration");
    static const StrCache k_swap_speed("swap_speed");
    static const StrCache k_swap_acceleration("swap_acceleration");
    static const StrCache k_bounce_speed("bounce_speed");
    static const StrCache k_bounce_acceleration("bounce_acceleration");
    static const StrCache k_fade_time("fade_time");
    // A refill makes hundreds of tokens of a few kinds: each kind's keys are read once.
    struct Kind {
        int gen;
        float fall_speed, fall_acceleration, swap_speed, swap_acceleration, bounce_speed, bounce_acceleration;
        int fade_time;
    };
    static SkinKindValues<Kind> kinds;
    // A path met before is answered from the kept values, without reading the eight keys again.
    if (const Kind* kind = kinds.find(p)) {
        m_gen = kind->gen;
        m_fall_speed = kind->fall_speed;
        m_fall_acceleration = kind->fall_acceleration;
        m_swap_speed = kind->swap_speed;
        m_swap_acceleration = kind->swap_acceleration;
        m_bounce_speed = kind->bounce_speed;
        m_bounce_acceleration = kind->bounce_acceleration;
        m_fade_time = kind->fade_time;
        return;
    }
    read_skin_child(p, k_gen, m_gen);
    read_skin_child(p, k_fall_speed, m_fall_speed);
    read_skin_child(p, k_fall_acceleration, m_fall_acceleration);
    read_skin_child(p, k_swap_speed, m_swap_speed);
    read_skin_child(p, k_swap_acceleration, m_swap_acceleration);
    read_skin_child(p, k_bounce_speed, m_bounce_speed);
    read_skin_child(p, k_bounce_acceleration, m_bounce_acceleration);
    read_skin_child(p, k_fade_time, m_fade_time);
    // Reached only after all eight reads. The values fill Kind by position, so their order must
    // follow its fields: two swapped floats would still compile.
    kinds.keep(p,
               {k_gen, k_fall_speed, k_fall_acceleration, k_swap_speed, k_swap_acceleration, k_bounce_speed,
                k_bounce_acceleration, k_fade_time},
               {m_gen, m_fall_speed, m_fall_acceleration, m_swap_speed, m_swap_acceleration, m_bounce_speed,
                m_bounce_acceleration, m_fade_time});
}

// Only the coordinates change: no cell is left or entered here, so the cells' own token pointers
// are not touched.
void Token::shift(const Vector2<int>& cells)
{
    m_cell += cells;
    m_position = Field::cell_to_pixel(m_cell);
}

int Token::layer() const
{
    if (m_prize != -1)
        return 6;
    if (m_dying)
        return 10;
    return m_leading ? 8 : 7;
}

void Token::layers(std::set<int>& out) const
{
    Item::layers(out);
    // The mark is drawn apart from its token, which stays on layer 6, so a carrier must be listed
    // on both layers to get both draw calls.
    if (m_prize != -1)
        out.insert(10);
}

float Token::light() const
{
    // No field, or no light value for the cell, counts as full light.
    const float* f = m_field ? m_field->light_at(m_cell) : nullptr;
    return f ? *f : 1.0f;
}

// Darkness shrinks a token to half size at most: light 1 gives the full scale, 0.5 gives 0.75 of
// it, 0 gives 0.5.
Vector2<float> Token::scale() const { return m_scale * (light() * 0.5f + 0.5f); }

void Token::on_attached()
{
    enter_cell();
    m_position = Field::cell_to_pixel(m_cell);
    // A prize set before the token had a field could not build its mark then, so it is built now.
    build_prize_mark();
}

void Token::on_detached()
{
    const SharedPtr<Cell> cell = field_cell();
    // The cell may hold another token by now; then there is nothing of this one to take out.
    if (cell && cell->m_token.get() == this)
        leave_cell();
}

void Token::on_logic_event(const SpriteLogic::Event& event)
{
    // Events of the prize mark's logic arrive here as well as the token's own, through the
    // connection made in build_prize_mark.
    Item::on_logic_event(event);
    static const StrCache k_end("end");
    static const StrCache k_end_select("end_select");
    if (event.name == k_end) {
        if (!m_dying)
            set_sprite_state(0x3F, 0);
    } else if (event.name == k_end_select) {
        if (!m_selected)
            set_sprite_state(0xF, 0);
    }
}

void Token::draw(Artist& artist, int layer)
{
    if (layer == this->layer())
        Item::draw(artist, layer);
    if (layer != 10 || !m_prize_mark || !shows_prize_mark())
        return;
    Sprite& mark = *m_prize_mark;
    mark.set_alpha(alpha());
    mark.set_position(sprite_position());
    // The mark advances here, on the field's time, just before it is drawn.
    if (m_field)
        SpriteBase::tick(mark, m_field->m_time);
    mark.draw(artist);
}

void Token::set_sprite_state(u32 mask, u32 bits)
{
    if (m_sprite)
        m_sprite->set_state_bits(mask, bits);
}

void Token::mark_moved()
{
    if (m_field)
        m_field->m_busy[0] = true;
}

// ---- the token's questions ------------------------------------------------------------------

SharedPtr<Cell> Token::field_cell() const { return m_field ? m_field->cell(m_cell) : nullptr; }

const Cell* Token::cell_here() const { return m_field ? m_field->cell_at(m_cell) : nullptr; }

bool Token::is_visible() const { return m_field && m_field->active_rect().contains(m_cell); }

bool Token::can_fall() const
{
    if (m_removed || m_moving || m_dying)
        return false;
    const Cell* cell = cell_here();
    // Without a cell there is no ice to hold the token, so the answer is true; can_swap differs,
    // as its last test needs a field.
    return !(cell && cell->m_ice > 0);
}

bool Token::is_fixed() const
{
    const Cell* cell = cell_here();
    return cell && cell->m_ice > 0;
}

bool Token::can_swap() const
{
    // Any fall count other than 0 refuses the swap, so a token between two fall steps cannot be
    // taken even when it is not moving.
    if (m_moving || m_dying || m_fall_count != 0)
        return false;
    const Cell* cell = cell_here();
    if (cell && (cell->m_ice > 0 || cell->m_gloom))
        return false;
    return is_visible();
}

MatchRole Token::match_role() const
{
    const Cell* cell = cell_here();
    const bool free = !m_moving && !m_dying && !(cell && cell->m_gloom);
    // The two flags differ in the fall count and the kind. At 0 a token with a kind may both lead
    // a match and be matched; at 1 neither; below 0 it can only be matched.
    return {m_gen, free && m_gen != -1 && m_fall_count == 0, free && m_fall_count <= 0};
}

// ---- cells and moves ------------------------------------------------------------------------

void Token::enter_cell()
{
    if (m_landing)
        mark_moved();
    if (const SharedPtr<Cell> cell = field_cell())
        cell->set_token(this);
}

void Token::leave_cell()
{
    if (const SharedPtr<Cell> cell = field_cell()) {
        // The release must come first, since the test below asks whether the cell has become
        // empty.
        cell->release_token(this);
        // An emptied road cell may be the one the head waits for.
        if (!cell->m_token && cell->m_road != 0)
            if (const SharedPtr<Head> head = m_field->m_head.lock())
                head->extend_route();
    }
    if (m_landing)
        mark_moved();
}

void Token::snap_to_cell()
{
    m_leading = false;
    m_position = Field::cell_to_pixel(m_cell);
}

void Token::set_cell(const Vector2<int>& cell)
{
    // When the token is not on the board the position is left alone; on_attached sets it from the
    // stored cell.
    if (cell != m_cell && change_cell(cell))
        snap_to_cell();
}

bool Token::change_cell(const Vector2<int>& cell)
{
    // leave_cell finds the old cell through m_cell, so it must run before the coordinate changes,
    // and enter_cell after.
    if (on_board())
        leave_cell();
    m_cell = cell;
    if (!on_board())
        return false;
    enter_cell();
    return true;
}

void Token::move_to(const Vector2<int>& cell, const Vector2<float>& velocity, float max_speed, float acceleration,
                    bool landing)
{
    if (on_board()) {
        const SharedPtr<Cell> target = m_field->cell(cell);
        // Refused before anything changes, so the token keeps its cell and its motion.
        if (target && target->clean != 0) {
            log_error("Clean destination point!", "token", __LINE__);
            return;
        }
    }
    // Set ahead of change_cell, because leave_cell and enter_cell read it to decide whether to
    // mark the field busy.
    m_landing = landing;
    if (cell != m_cell && change_cell(cell))
        start_move(landing, Field::cell_to_pixel(cell), velocity, max_speed, acceleration);
}

void Token::fall_to(const Vector2<int>& cell)
{
    const FallStart f = fall_start(*this);
    move_to(cell, f.velocity, m_fall_speed, f.acceleration, true);
    ++m_fall_count;
}

void Token::restart_fall()
{
    const FallStart f = fall_start(*this);
    // move_to would do nothing here, as the target is the cell the token already has, so the
    // motion is started directly.
    start_move(true, Field::cell_to_pixel(m_cell), f.velocity, m_fall_speed, f.acceleration);
    ++m_fall_count;
}

void Token::swap_to(const Vector2<int>& cell, bool leading)
{
    // Both tokens code the leader's direction. A leader going from (2,3) to (3,3) has d = (1,0),
    // code 12, word 0x2D; its partner going back from (3,3) to (2,3) also gets (1,0), and the word
    // 0x3D. This must precede move_to, which changes m_cell.
    Vector2<int> d = m_cell - cell;
    if (leading) {
        m_leading = true;
        d = cell - m_cell;
    }
    set_sprite_state(0x3F, 1u | (leading ? 0x20u : 0x30u) | direction_code(d));
    move_to(cell, {0.0f, 0.0f}, m_swap_speed, m_swap_acceleration, true);
}

void Token::start_move(bool landing, const Vector2<float>& target, const Vector2<float>& velocity, float max_speed,
                       float acceleration)
{
    m_landing = landing;
    if (landing)
        mark_moved();
    m_moving = true;
    m_target = target;
    m_velocity = velocity;
    m_max_speed = max_speed;
    m_acceleration = acceleration;
    // Only the hover shine (2) is cleared. A selected token (3) keeps its state, and so does one
    // in a swap, whose low bits are 1 and were set just before the move.
    if ((sprite_state() & 3u) == 2u)
        set_sprite_state(3, 0);
    m_hover_time = -1;
}

// ---- flags ----------------------------------------------------------------------------------

void Token::set_hovered(bool hovered)
{
    // A repeated call must not restart the hover time.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hover_time = hovered && m_field ? m_field->m_time : -1;
}

void Token::set_selected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (selected)
        set_sprite_state(3, 3);
    else if ((sprite_state() & 3u) == 3u)
        set_sprite_state(3, 0);
}

void Token::set_kick(const Vector2<float>& v)
{
    // A kick set here replaces the old one and needs a token that can be destroyed; add_kick sums
    // kicks and needs one that can be swapped.
    if (can_destroy())
        m_kick = v;
}

void Token::add_kick(const Vector2<float>& v)
{
    if (can_swap())
        m_kick += v;
}

void Token::kill(int group)
{
    // destroy has no guard of its own, so this test is what keeps a second kill from handing over
    // the prize again.
    if (m_removed || m_dying)
        return;
    m_dying = true;
    destroy(group);
}

void Token::destroy(int group)
{
    (void)group;
    m_removed = true;
    // The prize starts from where the sprite is drawn, kick offset included, not from the cell's
    // centre.
    if (m_prize != -1 && m_field)
        m_field->collect_prize(sprite_position(), m_prize);
}

// ---- the prize mark -------------------------------------------------------------------------

void Token::set_prize(int index)
{
    if (index == m_prize)
        return;
    m_prize = index;
    // The old mark has to go first, because build_prize_mark does nothing while one exists. With
    // an index of -1 the token ends up with no mark.
    drop_prize_mark();
    build_prize_mark();
}

void Token::drop_prize_mark()
{
    // Disconnected before the pointer is dropped, as the logic can live on in a copy that shares
    // the mark.
    if (m_mark_logic)
        m_mark_logic->event_socket.disconnect_owner(this);
    m_mark_logic = nullptr;
    m_prize_mark = nullptr;
}

void Token::build_prize_mark()
{
    if (!m_field || m_prize == -1 || m_prize_mark)
        return;
    const MissionPrize* prize = m_field->prize(m_prize);
    // An index the field has no prize for, or a prize without a sprite, leaves the token without a
    // mark and raises no error.
    if (!prize || !prize->m_sprite)
        return;
    SharedPtr<Sprite> holder(new Sprite);
    // A clone, since its position and state bits are changed below and the mission prize's own
    // sprite must stay as it is.
    SharedPtr<Sprite> picture(rtti::clone(prize->m_sprite.get()));
    picture->set_position(Vector2<float>(0.0f, 0.0f));
    holder->add_child(picture);
    static const SkinPath k_twist("effects.prize_twist");
    holder->merge(SharedPtr<Sprite>(create_sprite<Sprite>(k_twist)));
    // The holder hands its state word down to the children that take it, so the flag goes on
    // both: a picture that does not inherit the word keeps its own.
    picture->set_state_bits(1, 1);
    holder->set_state_bits(1, 1);
    m_prize_mark = holder;
    SpriteLogic* logic = holder->logic_for_edit();
    m_mark_logic = SharedPtr<SpriteLogic>(logic);
    // The token is named as the connection's owner, which is what lets disconnect_owner find it
    // again in drop_prize_mark and the destructor.
    sign_instant(logic->event_socket, this, [this](SpriteLogic::Event event) { on_logic_event(event); });
}

} // namespace tev
