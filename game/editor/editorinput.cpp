// The editor frame's keyboard and mouse editing.
#include "game/editor/editorframe.h"

#include "engine/app/mainframe.h"
#include "engine/skin/createfromskin.h"
#include "engine/ui/framemanager.h"
#include "game/editor/cratetools.h"
#include "game/editor/itemtools.h"

namespace tev {

namespace {

// About pi / 4 radians, that is 45 degrees: eight presses of a bracket key make a full turn.
constexpr float k_quarter_turn = 0.7853982f;
// Radians the right button turns a picked decoration per pixel of vertical movement.
constexpr float k_turn_per_pixel = 0.01f;
constexpr int key_pad_plus = 107;
constexpr int key_pad_minus = 109;
constexpr int key_open_bracket = 219;
constexpr int key_close_bracket = 221;

} // namespace

// With a field, a press is first offered to the editor's own keys. What they leave goes to the
// picked item, and only without one to the current tool, then to Control. So while an item is
// picked, a tool still gets the mouse buttons but no other keys. Releases go to Control when an
// item is picked, and are swallowed when there is just a tool.
bool EditorFrame::on_button(Key key, KeyState state)
{
    if (state == ks_press && m_field) {
        switch (int(key)) {
        case key_mouse_left:
        case key_mouse_right:
            if (m_tool)
                m_tool->apply(key);
            else
                m_selected = WeakPtr<Item>(m_field->item_at(m_mouse_point));
            return true;
        case key_escape: set_tool(nullptr); return true;
        case key_delete:
            if (const SharedPtr<Item> item = m_selected.lock()) {
                // The locked pointer keeps the item alive through its own removal from the field.
                m_field->remove_item(item.get());
                m_selected = WeakPtr<Item>();
            }
            return true;
        case key_1:
        case key_2:
        case key_3: set_tool(SharedPtr<Tool>(new PlateTool(int(key) - key_0))); return true;
        case key_5:
        case key_6:
        // Counted from key_4, so 5 gives IceTool(1) and 7 gives IceTool(3), as 1 to 3 do for
        // plates. Kind 0 of both tools is offered by the menu brushes alone.
        case key_7: set_tool(SharedPtr<Tool>(new IceTool(int(key) - key_4))); return true;
        case key_c: set_tool(SharedPtr<Tool>(new CreateCellTool)); return true;
        case key_r: set_tool(SharedPtr<Tool>(new RoadTool)); return true;
        case key_s: set_tool(SharedPtr<Tool>(new StartTool)); return true;
        case key_w: set_tool(SharedPtr<Tool>(new CleanTool)); return true;
        case key_pad_plus:
            m_brush_size += Vector2<int>(1, 1);
            // The brush origin depends on the size, so it is worked out again without waiting for
            // the mouse to move.
            update_cursor();
            return true;
        case key_pad_minus:
            m_brush_size = {std::max(1, m_brush_size.x - 1), std::max(1, m_brush_size.y - 1)};
            update_cursor();
            return true;
        case key_f2: save_map(); return true;
        case key_f5: Mainframe::instance()->add_task([this] { test_level(); }, 0, 0, Mainframe::run_once); return true;
        case key_f7: load_level(); return true;
        case key_f8:
            if (FrameManager* manager = this->manager())
                manager->pop(this, FrameFade());
            return true;
        default: break;
        }
    }

    if (const SharedPtr<Item> item = m_selected.lock()) {
        if (state != ks_press)
            return Control::on_button(key, state);
        auto* decor = dynamic_cast<Decor*>(item.get());
        switch (int(key)) {
        case key_left:
        case key_right:
            if (decor)
                decor->m_scale = {-decor->scale().x, decor->scale().y};
            return true;
        case key_up:
        case key_down:
            if (decor)
                decor->m_scale = {decor->scale().x, -decor->scale().y};
            return true;
        case key_open_bracket:
            if (decor)
                decor->m_angle -= k_quarter_turn;
            return true;
        case key_close_bracket:
            if (decor)
                decor->m_angle += k_quarter_turn;
            return true;
        case key_d:
            // Duplicating moves the pick to the copy, but item still holds the original, so the
            // reference passed stays valid. The key goes on to Control either way.
            if (decor && !is_key_up(key_control))
                duplicate(*decor);
            return Control::on_button(key, state);
        default: return Control::on_button(key, state);
        }
    }

    if (m_tool) {
        if (state == ks_press && m_field)
            m_tool->apply(key);
        return true;
    }
    return Control::on_button(key, state);
}

void EditorFrame::duplicate(const Decor& decor)
{
    Item* made = rtti::create_from_skin<Item>(decor.skin_path());
    if (!made)
        return;
    if (auto* copy = dynamic_cast<Decor*>(made)) {
        copy->m_position = decor.position() + Vector2<float>(16.0f, 16.0f);
        copy->m_angle = decor.m_angle;
        copy->m_scale = decor.scale();
    }
    m_field->add_item(made);
    // The pick is weak and keeps nothing alive, so the field is given the item first.
    m_selected = WeakPtr<Item>(made);
}

void EditorFrame::on_mouse_move(const Vector2<int>& position)
{
    const Vector2<int> delta = position - m_last_mouse;
    // The delta is negated so that the board follows the mouse: 10 pixels to the right lower the
    // view point by 10, which shifts the board 10 to the right.
    if (!is_key_up(key_mouse_middle))
        scroll_view(Vector2<float>(float(-delta.x), float(-delta.y)));
    update_cursor();
    if (m_tool) {
        // The press itself was applied in on_button; here a continuous tool is applied again on
        // each move while a button is held, the left one winning if both are.
        if (m_tool->is_continuous() && m_field) {
            if (!is_key_up(key_mouse_left))
                m_tool->apply(key_mouse_left);
            else if (!is_key_up(key_mouse_right))
                m_tool->apply(key_mouse_right);
        }
    } else if (const SharedPtr<Item> item = m_selected.lock()) {
        if (auto* decor = dynamic_cast<Decor*>(item.get())) {
            if (!is_key_up(key_mouse_left))
                decor->m_position += Vector2<float>(float(delta.x), float(delta.y));
            else if (!is_key_up(key_mouse_right))
                decor->m_angle += float(delta.y) * k_turn_per_pixel;
        }
    }
    m_last_mouse = position;
}

} // namespace tev
