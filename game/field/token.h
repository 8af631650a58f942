#pragma once

// The one-cell piece of the match-3 board: a kind by which runs match, its cell, and its own small
// physics for falls (with a landing bounce) and swaps, an alpha that fades outside the field's
// active rectangle, the selection and hover shine told to its sprite through the state word, and
// the mark of a mission prize it carries. The token kinds (cargo, big tokens, locks ...) derive
// from it and answer the fourteen questions the field's rules ask.
//
// A token on the board is owned by the field's item list and shared by the cell(s) it stands in.
// The prize mark is a holder sprite the token owns; a copy shares it.
//
// The record (version 2; versions 0 and 1 are read): the item record, then the cell, the prize
// (from 1), the motion state, the alpha and its target (from 2) and the fall count. A short record
// fails with "unexpected end of buffer.", a later version with "unsupported version.". The kind,
// the motion parameters and the fade time come back from the skin.
//
// The sprite's state word: bits 0-1 are 3 while selected and 2 during the hover shine; bits 0-5
// are 0x21 or 0x31 with a direction code (+x 12, +y 8, -x 4, -y 0) while the token leads or
// follows a swap. The sprite's logic answers with "end" (clears bits 0-5 unless dying) and
// "end_select" (clears bits 0-3 unless still selected).

#include <set>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/typedesc.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritelogic.h"
#include "game/field/item.h"
#include "game/field/matchgrid.h"

namespace tev {

class Cargo;
class Cell;

class Token : public Item {
public:
    Token() = default;
    // Every member; the prize mark is shared, and its events still reach the source only.
    Token(const Token& other);
    ~Token() override;

    // ---- Item operations -------------------------------------------------------------------
    void write(BStream& s) const override;
    void read(BStream& s) override;
    void shift(const Vector2<int>& cells) override;
    // 6 with a prize, else 10 dying, else 8 leading, else 7.
    int layer() const override;
    bool in_several_layers() const override { return m_prize != -1; }
    void layers(std::set<int>& out) const override;
    // Dimmed by the light of the token's cell.
    Vector2<float> scale() const override;
    Vector2<float> sprite_position() const override { return position() + m_kick_offset; }
    float alpha() const override { return m_alpha * light(); }
    void on_attached() override;
    void on_detached() override;
    void on_logic_event(const SpriteLogic::Event& event) override;
    // The item on its own layer; the prize mark on layer 10.
    void draw(Artist& artist, int layer) override;
    void update(int dt) override;
    // "gen", "fall_speed", "fall_acceleration", "swap_speed", "swap_acceleration", "bounce_speed",
    // "bounce_acceleration", "fade_time", after the item's keys; each is required.
    void load(const SkinPath& path) override;

    // ---- the token's own operations, in their designed order -------------------------------
    virtual Vector2<int> dims() const { return {1, 1}; }
    virtual bool can_fall() const;
    virtual bool is_fixed() const;
    virtual bool can_slide() const { return can_fall(); }
    virtual bool can_swap() const;
    // Equal kinds other than -1, neither moving nor dying, this one settled and the other not
    // falling, and no gloom on either cell. Ice does not prevent a match. The same as comparing
    // the two tokens' match roles, which run finding reads once per cell.
    bool matches(const Token& other) const { return match_role().leads_to(other.match_role()); }
    MatchRole match_role() const;
    virtual bool can_destroy() const { return false; }
    virtual bool diverts_fall() const { return false; }
    virtual bool blocks_slide() const { return false; }
    virtual void leave_cell();
    virtual void enter_cell();
    virtual void snap_to_cell();
    // Marks the token removed and hands a carried prize to the field.
    virtual void destroy(int group);
    virtual bool shows_prize_mark() const { return true; }
    // The kinds the board's scoring asks about in its loops over every cell, answered without a
    // cast: a Block, a Cargo (itself, else null).
    virtual bool is_block() const { return false; }
    virtual const Cargo* as_cargo() const { return nullptr; }

    // ---- interface -------------------------------------------------------------------------
    void set_cell(const Vector2<int>& cell);
    // Refused with the logged "Clean destination point!" onto a cell being cleaned.
    void move_to(const Vector2<int>& cell, const Vector2<float>& velocity, float max_speed, float acceleration,
                 bool landing);
    void fall_to(const Vector2<int>& cell);
    // A fall step toward the token's own cell, for tokens that appear upstream of it.
    void restart_fall();
    void swap_to(const Vector2<int>& cell, bool leading);
    void start_move(bool landing, const Vector2<float>& target, const Vector2<float>& velocity, float max_speed,
                    float acceleration);
    void set_prize(int index);
    void set_hovered(bool hovered);
    void set_selected(bool selected);
    void set_alpha(float alpha, float target)
    {
        m_alpha = alpha;
        m_alpha_target = target;
    }
    void set_kick(const Vector2<float>& v);
    void add_kick(const Vector2<float>& v);
    void kill(int group);
    // The cell lies in the field's active rectangle.
    bool is_visible() const;
    SharedPtr<Cell> field_cell() const;
    // The same without taking a hold, for the checks that run for every token each frame.
    const Cell* cell_here() const;

    // ---- members, in their designed order --------------------------------------------------
    int m_gen = -1;
    float m_fall_speed = 0.0f;
    float m_fall_acceleration = 0.0f;
    float m_bounce_speed = 0.0f;
    float m_bounce_acceleration = 0.0f;
    float m_swap_speed = 0.0f;
    float m_swap_acceleration = 0.0f;
    int m_fade_time = 0;
    int m_hover_time = -1;
    Vector2<int> m_cell{-100, -100};
    int m_prize = -1;
    bool m_moving = false;
    bool m_leading = false;
    bool m_landing = true;
    int m_fall_count = 0;
    bool m_dying = false;
    Vector2<float> m_target{0.0f, 0.0f};
    Vector2<float> m_velocity{1.0f, 1.0f};
    float m_max_speed = 0.0f;
    float m_acceleration = 0.0f;
    float m_alpha = 1.0f;
    float m_alpha_target = 1.0f;
    bool m_hovered = false;
    bool m_selected = false;
    int m_visibility = 0;
    Vector2<float> m_kick_offset{0.0f, 0.0f};
    Vector2<float> m_kick{0.0f, 0.0f};
    SharedPtr<Sprite> m_prize_mark;

protected:
    // On a field and not removed: the moves and cell changes act on the board only then.
    bool on_board() const { return m_field && !m_removed; }
    void mark_moved();
    u32 sprite_state() const { return m_sprite ? m_sprite->state() : 0u; }
    void set_sprite_state(u32 mask, u32 bits);

private:
    // Leaves the old cell and, on the board, enters the new one; true when it entered.
    bool change_cell(const Vector2<int>& cell);
    float light() const;
    void move_step(int dt);
    void land();
    void build_prize_mark();
    void drop_prize_mark();

    // The mark's logic whose events reach this token; null when none.
    SharedPtr<SpriteLogic> m_mark_logic;
};

} // namespace tev

TEV_TYPE_NAME(tev::Token, "class tev::Token");
