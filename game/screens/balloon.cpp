/*
 * Builds the talk balloon from its skin, lays out its reply buttons and turns presses into talk
 * steps. Reading the skin fills the part pointers, which point into the balloon's sprite. Buttons
 * pass from m_buttons to m_retired when cleared, and are released at the next clearing.
 */
#include "game/screens/balloon.h"

#include <algorithm>
#include <exception>

#include "engine/base/exception.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/canvassprite.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/button.h"
#include "game/screens/talkdlg.h"

namespace tev {

namespace {

// The part of that name and kind in the sprite; null, and the gap logged, when there is none.
template <class T>
T* find_part(Sprite* sprite, const SkinPath& node, const char* name, const char* kind)
{
    Sprite* found = sprite ? sprite->find(StrCache(name), false) : nullptr;
    // The cast gives null for a missing sprite as well as a wrong kind; found only selects the
    // message's ending.
    T* part = dynamic_cast<T*>(found);
    if (!part) {
        log_error(std::string("Talk balloon ") + node.str() + " needs a " + kind + " \"" + name +
                      (found ? "\" of that kind." : "\" in its sprite."),
                  __FILE__, __LINE__);
    }
    return part;
}

} // namespace

Balloon::Balloon(ControlIniter* initer) : Control(initer) {}

Balloon::~Balloon()
{
    // Detaches the buttons before the vectors holding them are destroyed.
    clear_buttons();
    detach_from_parent();
}

void Balloon::read_skin()
{
    Control::read_skin();
    Sprite* s = m_sprite.get();
    m_parts.canvas = find_part<CanvasSprite>(s, m_path, "canvas", "CanvasSprite");
    m_parts.text = find_part<TextSprite>(s, m_path, "text", "TextSprite");
    m_parts.picture_container = find_part<Sprite>(s, m_path, "picture_container", "sprite");
    m_parts.mouse = find_part<Sprite>(s, m_path, "mouse", "sprite");
    if (s && !s->timer())
        log_error("Talk balloon " + m_path.str() + " needs a timer for its appearance.", __FILE__, __LINE__);
}

bool Balloon::on_button(Key key, KeyState state)
{
    if (state == ks_press) {
        // The key is not tested, so any press advances the talk; releases and refused presses fall
        // through to Control.
        if (auto* talk = dynamic_cast<TalkDlg*>(m_parent); talk && talk->can_advance()) {
            talk->next();
            return true;
        }
    }
    return Control::on_button(key, state);
}

void Balloon::add_button(const std::string& caption, std::function<void()> on_click, int index, int count)
{
    static const StrCache k_button("button");
    SharedPtr<Control> button(new Button(nullptr));
    button->set_path(m_path + k_button);
    const int bw = button->sx();
    // Equal gaps go before, between and after the buttons: width 400 with two 100-wide buttons
    // gives 200 / 3 = 66, so they stand at 66 and 232. Buttons too wide for the row get gap 0 and
    // run past the right edge.
    const int gap = std::max(m_sx - count * bw, 0) / (count + 1);
    button->set_x((index + 1) * gap + index * bw);
    button->set_var("caption", caption);
    sign_instant(button->m_click, this, std::move(on_click));
    // m_buttons holds the shared reference; attach is handed only the raw pointer.
    m_buttons.push_back(button);
    attach(button.get());
}

void Balloon::clear_buttons()
{
    // Only the buttons of the change before last go: one of the last ones may be inside its click.
    m_retired.clear();
    while (!m_buttons.empty()) {
        // This copy keeps the button alive between leaving m_buttons and entering m_retired.
        SharedPtr<Control> button = m_buttons.back();
        m_buttons.pop_back();
        if (button->parent() == this)
            detach(button.get());
        m_retired.push_back(button);
    }
}

int Balloon::button_width() const
{
    static const StrCache k_button("button"), k_sx("sx");
    int width = 0;
    // width stays 0 if the read throws before setting it, so callers get a number rather than an
    // exception.
    try {
        read_skin_child(m_path + k_button, k_sx, width);
    } catch (const std::exception&) {
        // The skin has logged the gap; add_button meets it again.
    }
    return width;
}

void Balloon::set_y_snap(YSnap snap)
{
    if (snap == m_y_snap)
        return;
    m_y_snap = snap;
    update_layout(false);
}

} // namespace tev
