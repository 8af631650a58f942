/*
 * Turns key codes from the editor frame into changes of the edited field, and previews at half
 * opacity what a click would place. An item tool builds one prototype from the skin in its
 * constructor; a left click clones it, positions the clone and hands it to the field, while
 * drawing uses the prototype's own sprite. Brush origin, mouse point and field are read through
 * m_frame at each call, so nothing is applied or drawn before the frame is set. Changing the
 * decoration kind makes a whole new tool, installed later by a posted task.
 */
#include "game/editor/itemtools.h"

#include <numbers>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/base/signal.h"
#include "engine/skin/createfromskin.h"
#include "game/data/gamehost.h"
#include "game/editor/editorframe.h"
#include "game/field/bigtoken.h"
#include "game/field/field.h"

namespace tev {

namespace {

// The prototype of "items.<kind>" as a T; null, logged, when the node gives no object or one of
// another class.
template <class T>
SharedPtr<T> make_prototype(StrCache kind, const char* what)
{
    SharedPtr<Item> item(rtti::create_from_skin<Item>(SkinPath("items") + kind));
    SharedPtr<T> prototype = dynamic_pointer_cast<T>(item);
    if (!prototype)
        log_error("\"items." + kind.str() + "\" gives no " + what + ": the tool does nothing.", __FILE__, __LINE__);
    return prototype;
}

// Sets the sprite's position and rotation, invalidating only on a change, then its scale and alpha,
// and draws it.
void draw_preview(Artist& artist, Sprite& sprite, const Vector2<float>& at, float angle, const Vector2<float>& scale)
{
    if (sprite.position() != at)
        sprite.set_position(at);
    if (sprite.rotation() != angle)
        sprite.set_rotation(angle);
    sprite.set_scale(scale);
    sprite.set_alpha(0.5f);
    sprite.draw(artist);
}

} // namespace

void show_invalid_mode()
{
    if (GameHost* game = GameHost::instance())
        game->talk(StrCache("editor_invalid_mode"), true);
}

// TokenTool --------------------------------------------------------------------------------------

TokenTool::TokenTool(StrCache kind, int prize) : m_token(make_prototype<Token>(kind, "token")), m_prize(prize)
{
    // The prize is set once, on the prototype; apply sets none on the copies it places.
    if (m_token)
        m_token->set_prize(prize);
}

TokenTool::~TokenTool() = default;

void TokenTool::apply(Key key)
{
    if (!m_token || !m_frame || !m_frame->m_field)
        return;
    Field& field = *m_frame->m_field;
    const Vector2<int> at = m_frame->m_brush_origin;
    if (key == key_mouse_left) {
        SharedPtr<Token> copy(rtti::clone<Token>(m_token.get()));
        if (!copy)
            return;
        copy->set_cell(at);
        const Vector2<int> dims = copy->dims();
        // Every covered cell is tested before add_item, so a refusal leaves the field untouched. A
        // 2x2 token at (3, 4) tests (3, 4), (4, 4), (3, 5) and (4, 5). The test also keeps a
        // dragged brush from stacking tokens on a cell it has already filled.
        for (int j = 0; j < dims.y; ++j)
            for (int i = 0; i < dims.x; ++i) {
                const SharedPtr<Cell> cell = field.cell({copy->m_cell.x + i, copy->m_cell.y + j});
                if (!cell || cell->m_token)
                    return;
            }
        field.add_item(copy.get());
    } else if (key == key_mouse_right) {
        // A big token stands in each existing cell it covers, so pointing at any of them takes it
        // off.
        const SharedPtr<Cell> cell = field.cell(at);
        if (cell && cell->m_token)
            field.remove_item(cell->m_token.get());
    }
}

void TokenTool::draw(Artist& artist)
{
    if (!m_token || !m_frame || !m_token->m_sprite)
        return;
    Vector2<float> at = Field::cell_to_pixel(m_frame->m_brush_origin);
    if (dynamic_cast<BigToken*>(m_token.get())) {
        const Vector2<int> dims = m_token->dims();
        // cell_to_pixel gives the centre of the top-left cell; each further cell moves the
        // rectangle's centre by half a cell, so 3x2 shifts by (52, 26).
        at += Vector2<float>(float(dims.x - 1) * 26.0f, float(dims.y - 1) * 26.0f);
    }
    Sprite& sprite = *m_token->m_sprite;
    if (sprite.position() != at)
        sprite.set_position(at);
    sprite.set_alpha(0.5f);
    sprite.draw(artist);
}

// DecorTool --------------------------------------------------------------------------------------

DecorTool::DecorTool(StrCache kind) : m_decor(make_prototype<Decor>(kind, "decoration")) {}

DecorTool::~DecorTool() = default;

StrCache DecorTool::kind() const
{
    // The empty test also guards back(), which needs at least one name in the path.
    if (!m_decor || m_decor->skin_path().empty())
        return StrCache();
    return m_decor->skin_path().back();
}

void DecorTool::apply(Key key)
{
    if (!m_decor || !m_frame)
        return;
    constexpr float quarter = std::numbers::pi_v<float> / 4.0f;
    switch (static_cast<int>(key)) {
    case key_mouse_left: {
        if (!m_frame->m_field)
            return;
        SharedPtr<Decor> copy(rtti::clone<Decor>(m_decor.get()));
        if (!copy)
            return;
        copy->m_position = m_frame->m_mouse_point;
        copy->m_angle = m_angle;
        copy->m_scale = m_scale;
        m_frame->m_field->add_item(copy.get());
        break;
    }
    case 37: // left and right arrows
    // Either arrow of a pair flips the sign, so a second press undoes the first.
    case 39: m_scale.x = -m_scale.x; break;
    case 38: // up and down arrows
    case 40: m_scale.y = -m_scale.y; break;
    case 219: // [
        m_angle -= quarter;
        break;
    case 221: // ]
        // The angle is not wrapped; eight presses add a full turn.
        m_angle += quarter;
        break;
    case 187: // = and +
        switch_kind(1);
        break;
    case 189: // -
        switch_kind(-1);
        break;
    default: break;
    }
}

void DecorTool::switch_kind(int step)
{
    EditorFrame* frame = m_frame;
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe)
        return;
    // The new tool starts with the default angle and scale, not this one's. m_frame was checked by
    // apply, the caller; the task captures the frame and the new handle but not this tool, which
    // may be gone by then.
    SharedPtr<Tool> next(new DecorTool(frame->next_decor(kind(), step)));
    // This tool stays current until its own apply has returned: the frame switches at its next
    // scheduler step, and drops the switch if it goes first.
    mainframe->add_task([frame, next] { frame->set_tool(next); }, owner_id(frame), 0, Mainframe::run_once);
}

void DecorTool::draw(Artist& artist)
{
    if (!m_decor || !m_frame || !m_decor->m_sprite)
        return;
    draw_preview(artist, *m_decor->m_sprite, m_frame->m_mouse_point, m_angle, m_scale);
}

// StartTool --------------------------------------------------------------------------------------

void StartTool::apply(Key key)
{
    (void)key;
    if (!m_frame || !m_frame->m_field)
        return;
    Field& field = *m_frame->m_field;
    // Tested before the cell, so in other rules a click off the board brings the talk too.
    if (field.m_rules != gr_trail) {
        show_invalid_mode();
        return;
    }
    // A missing cell leaves the earlier start in place.
    if (field.cell(m_frame->m_mouse_cell))
        field.m_start = m_frame->m_mouse_cell;
}

} // namespace tev
