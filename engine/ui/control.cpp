/*
 * Maintains a tree of controls and sends attachment, flags, text variables, hit tests and drawing
 * through it. attach and detach change m_children at once, while m_parent and m_ui are set and
 * cleared by the passes that run when the parent is attached. Walks over m_children raise
 * m_iterating; until it falls back to 0, a detached child leaves a null slot and sorting waits.
 * The list runs from back to front: render goes forwards, hit_test backwards. Flags are handed
 * down as inherited bits, whereas cursors and variables are looked up through the parents.
 */
#include "engine/ui/control.h"

#include <algorithm>
#include <utility>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/prefetch.h"
#include "engine/render/artist.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/ui.h"
#include "platform/sdl/window.h"

namespace tev {

namespace {

Control::KeyDownQuery& key_down_query()
{
    static Control::KeyDownQuery query;
    return query;
}

// Raises a control's iteration count for its life; the last one out sorts the list.
class Iteration {
public:
    Iteration(int& count, Control& owner) : m_count(count), m_owner(owner) { ++m_count; }
    // An inner walk ends with the count above 0 and leaves the list as it is, so the indices of
    // the outer walk stay good.
    ~Iteration()
    {
        if (--m_count == 0)
            m_owner.sort_children();
    }
    Iteration(const Iteration&) = delete;
    Iteration& operator=(const Iteration&) = delete;

private:
    int& m_count;
    Control& m_owner;
};

// Calls f on each child in order, under the iteration guard: a child detached meanwhile leaves a
// null slot, and the list is sorted once the outermost walk ends. A template, so that the frame's
// render walk makes no call through std::function per control.
template <class F>
void each_child(Control& owner, int& iterating, const std::vector<Control*>& children, F&& f)
{
    Iteration guard(iterating, owner);
    // Walked by index, as f may attach a child and the push_back may move the storage. The size is
    // read anew, so a child added meanwhile is visited too.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (Control* c = children[i])
            f(c);
}

} // namespace

void Control::set_key_down_query(KeyDownQuery query) { key_down_query() = std::move(query); }

Control::Control(ControlIniter* initer)
{
    if (initer)
        initer->set_control(this);
}

Control::~Control()
{
    if (m_parent) {
        log_error("Control destroyed before detach. On_detach will not called correctly.", __FILE__, __LINE__);
        // The derived parts are gone, so detaching now runs Control's own on_detach, not an
        // override. It is still done so that the parent keeps no pointer to a dead control.
        m_parent->detach(this);
    }
}

// ---- tree ------------------------------------------------------------------------------------

void Control::attach(Control* child)
{
    if (child->m_parent == this) {
        log_error("Control already attached to this parent.", __FILE__, __LINE__);
        return;
    }
    if (child->m_parent)
        child->m_parent->detach(child);
    m_children.push_back(child);
    // Under a parent that is not attached the child is only listed, with m_parent still null; its
    // pass comes when the parent has its own.
    if (is_attached())
        child->attach_pass(this);
}

void Control::attach_pass(Control* parent)
{
    m_parent = parent;
    m_ui = parent->m_ui;
    on_attach();
    // on_attach may have detached this control again; going on would attach the children to a
    // control outside the tree.
    if (!m_parent) {
        log_error("Control detached during attach. Bad idea.", __FILE__, __LINE__);
        return;
    }
    if (m_ui)
        m_ui->on_control_attached(this);
    {
        // Children attached meanwhile had their pass from attach itself.
        Iteration guard(m_iterating, *this);
        const std::size_t n = m_children.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (Control* c = m_children[i])
                c->attach_pass(this);
        }
    }
    on_attached();
}

void Control::detach(Control* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (child == nullptr || it == m_children.end()) {
        log_error("Control not attached to this parent.", __FILE__, __LINE__);
        return;
    }
    // The follower is the next sibling, whose layout is redone below. Taking out child 2 of 5
    // moves the next one to index 2; during a walk the slot stays as null and the next one is at
    // 3.
    std::size_t follower = static_cast<std::size_t>(it - m_children.begin());
    if (m_iterating > 0) {
        *it = nullptr;
        m_children_sorted = false;
        ++follower;
    } else {
        m_children.erase(it);
    }
    // Holds off sorting and erasing while the handlers run, so follower still names the same slot
    // afterwards.
    Iteration guard(m_iterating, *this);
    if (is_attached())
        child->detach_pass();
    if (follower < m_children.size() && m_children[follower])
        m_children[follower]->update_layout(false);
}

void Control::detach_pass()
{
    {
        Iteration guard(m_iterating, *this);
        // Children go first, the reverse of the attach pass, so in their on_detach the parent and
        // UI links still hold.
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (Control* c = m_children[i])
                c->detach_pass();
        }
    }
    on_detach();
    if (m_ui)
        m_ui->on_control_detached(this);
    // Unlinked before the pending deferred calls run (removing them runs them), so that a call
    // meeting an already detached control does nothing to the tree.
    m_ui = nullptr;
    m_parent = nullptr;
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

void Control::detach_from_parent()
{
    if (m_parent)
        m_parent->detach(this);
}

int Control::index_in_parent() const
{
    if (!m_parent)
        return -1;
    // Null slots count while a walk is on, so the index is a place in m_children, not a count of
    // siblings.
    const std::vector<Control*>& list = m_parent->m_children;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

Control* Control::prev_brother() const
{
    const int i = index_in_parent();
    for (int j = i - 1; i >= 0 && j >= 0; --j) {
        if (Control* c = m_parent->m_children[static_cast<std::size_t>(j)])
            return c;
    }
    return nullptr;
}

Control* Control::next_brother() const
{
    const int i = index_in_parent();
    if (i < 0)
        return nullptr;
    const std::vector<Control*>& list = m_parent->m_children;
    for (std::size_t j = static_cast<std::size_t>(i) + 1; j < list.size(); ++j) {
        if (list[j])
            return list[j];
    }
    return nullptr;
}

void Control::for_each_child(const std::function<void(Control*)>& f)
{
    each_child(*this, m_iterating, m_children, f);
}

void Control::for_each_child_reverse(const std::function<void(Control*)>& f)
{
    Iteration guard(m_iterating, *this);
    // From 3 children this visits 2, 1, 0. Unlike the forward walk it does not reach children
    // appended meanwhile.
    for (std::size_t i = m_children.size(); i-- > 0;) {
        if (i < m_children.size()) {
            if (Control* c = m_children[i])
                f(c);
        }
    }
}

void Control::sort_children()
{
    if (m_iterating > 0 || m_children_sorted)
        return;
    m_children_sorted = true;
    // The null slots must go first, since z_less reads both controls.
    std::erase(m_children, nullptr);
    // Stable, so controls of equal depth keep the order they had, and a newly attached one lies on
    // top of its equals.
    std::stable_sort(m_children.begin(), m_children.end(),
                     [this](const Control* a, const Control* b) { return z_less(a, b); });
}

void Control::resort_in_parent()
{
    if (!is_attached() || !m_parent)
        return;
    // If the parent is being walked, sort_children returns at once, and the cleared flag makes the
    // end of the walk sort.
    m_parent->m_children_sorted = false;
    m_parent->sort_children();
}

bool Control::z_less(const Control* a, const Control* b) const
{
    // m_z_snap outranks m_z: snap 0 with z 100 still lies behind snap 1 with z 0.
    if (a->m_z_snap != b->m_z_snap)
        return a->m_z_snap < b->m_z_snap;
    return a->m_z < b->m_z;
}

void Control::on_attach()
{
    resort_in_parent();
    update_layout(true);
    if (m_parent)
        set_flags(m_parent->inherited_flags(), f_inherited);
}

void Control::on_detach() { set_flags(0, f_inherited); }

// ---- flags -----------------------------------------------------------------------------------

void Control::set_flags(unsigned value, unsigned mask)
{
    const unsigned old_flags = m_flags;
    // Bits outside the mask survive and value bits outside it are dropped: flags 5, value 2 and
    // mask 3 give 4 | 2 = 6.
    m_flags = (m_flags & ~mask) | (value & mask);
    if (m_flags != old_flags)
        on_flags_changed(old_flags, m_flags);
}

void Control::set_transparency(Transparency t)
{
    const unsigned bits = f_transparent_self | f_transparent_childs;
    if ((m_flags & bits) == (static_cast<unsigned>(t) & bits))
        return;
    set_flags(static_cast<unsigned>(t), bits);
    // Transparency decides what hit_test returns, so the control under a resting mouse may be
    // another one now.
    if (m_ui)
        m_ui->update_hover();
}

unsigned Control::inherited_flags() const
{
    unsigned bits = 0;
    if (!is_visible(m_flags))
        bits |= f_parent_hidden;
    if (!is_enabled(m_flags))
        bits |= f_parent_disabled;
    // f_parent_transparent passes itself on, so it reaches the whole subtree; f_transparent_self
    // stays with the control.
    if (m_flags & (f_transparent_childs | f_parent_transparent))
        bits |= f_parent_transparent;
    return bits;
}

void Control::on_flags_changed(unsigned old_flags, unsigned new_flags)
{
    if (is_visible(old_flags) != is_visible(new_flags))
        on_visible_changed(is_visible(new_flags));
    if (is_enabled(old_flags) != is_enabled(new_flags))
        on_enabled_changed(is_enabled(new_flags));
    // The spread ends at a child whose bits do not change, as set_flags then calls nothing.
    if (is_attached())
        for_each_child([this](Control* c) { c->set_flags(inherited_flags(), f_inherited); });
}

void Control::on_visible_changed(bool shown)
{
    if (shown) {
        if (m_ui)
            m_ui->check_hover(this);
        return;
    }
    if (m_ui && m_ui->focus() == this)
        m_ui->set_focus(nullptr);
    if (m_ui && m_ui->hovered() == this)
        m_ui->update_hover();
}

void Control::on_enabled_changed(bool now_enabled)
{
    if (!now_enabled && m_ui && m_ui->focus() == this)
        m_ui->set_focus(nullptr);
}

// ---- coordinates, hit testing, input -------------------------------------------------------

void Control::to_local(Vector2<int>& p) const
{
    // With the control at 5 in a parent at 30, screen x 50 becomes 15.
    p.x -= m_pos.x;
    p.y -= m_pos.y;
    if (m_parent)
        m_parent->to_local(p);
}

void Control::to_screen(Vector2<int>& p) const
{
    p.x += m_pos.x;
    p.y += m_pos.y;
    if (m_parent)
        m_parent->to_screen(p);
}

Control* Control::hit_test(const Vector2<int>& p)
{
    if (!is_attached() || !is_visible(m_flags) || (m_flags & f_parent_transparent))
        return nullptr;
    // p is in the parent's coordinates. A point outside this rectangle ends the search, so a
    // child's part that sticks out is not hit.
    if (!Recti(m_pos.x, m_pos.y, m_size.x, m_size.y).contains(p))
        return nullptr;
    if (!(m_flags & f_transparent_childs)) {
        const Vector2<int> local(p.x - m_pos.x, p.y - m_pos.y);
        Control* found = nullptr;
        Iteration guard(m_iterating, *this);
        // Backwards, since the last child is drawn last and so lies on top.
        for (std::size_t i = m_children.size(); i-- > 0 && !found;) {
            if (i < m_children.size() && m_children[i])
                found = m_children[i]->hit_test(local);
        }
        if (found)
            return found;
    }
    return (m_flags & f_transparent_self) ? nullptr : this;
}

void Control::on_mouse_enter() { m_hover.emit(true); }

void Control::on_mouse_leave()
{
    // A press is forgotten when the mouse leaves, so a release after coming back does not click.
    m_pressed = false;
    m_hover.emit(false);
}

bool Control::on_button(Key key, KeyState state)
{
    if (key == key_mouse_left && state == ks_press) {
        if (is_enabled(m_flags)) {
            focus();
            m_pressed = true;
        }
    } else if (key == key_mouse_left && state == ks_release) {
        if (m_pressed) {
            m_pressed = false;
            m_click.emit();
        }
    } else if (key == key_mouse_right && state == ks_press) {
        if (m_right_click)
            m_right_click();
    }
    return false;
}

Vector2<int> Control::mouse_pos() const
{
    if (!m_ui)
        return {0, 0};
    Vector2<int> p = m_ui->mouse_position();
    to_local(p);
    return p;
}

bool Control::is_hovered() const { return m_ui && m_ui->hovered() == this; }
bool Control::is_focused() const { return m_ui && m_ui->focus() == this; }

void Control::focus()
{
    if (m_ui)
        m_ui->set_focus(this);
}

void Control::unfocus()
{
    if (m_ui && m_ui->focus() == this)
        m_ui->set_focus(nullptr);
}

bool Control::has_capture() const { return m_ui && m_ui->capture_top() == this; }

void Control::capture_mouse(int mode)
{
    if (m_ui)
        m_ui->set_capture(this, mode);
}

void Control::release_capture()
{
    if (m_ui)
        m_ui->release_capture(this);
}

void Control::add_key_listener()
{
    if (m_ui)
        m_ui->add_key_listener(this);
}

void Control::remove_key_listener()
{
    if (m_ui)
        m_ui->remove_key_listener(this);
}

bool Control::is_key_up(int vk) const
{
    if (!m_ui)
        return true;
    const KeyDownQuery& query = key_down_query();
    return !(query ? query(vk) : sdl::is_key_down(vk));
}

// ---- appearance ------------------------------------------------------------------------------

void Control::sprite_state(Sprite* sprite, unsigned& mask, unsigned& state)
{
    (void)sprite;
    mask = vf_mask;
    state = 0;
    // Control's own flag only; being disabled through the parent (f_parent_disabled) does not set
    // this bit.
    if (m_flags & f_disabled)
        state |= vf_disabled;
    if (is_hovered())
        state |= vf_pointed;
    if (m_pressed)
        state |= vf_pressed;
    if (is_focused())
        state |= vf_focused;
}

void Control::set_sprite(Sprite* sprite) { set_sprite(SharedPtr<Sprite>(sprite)); }

void Control::set_sprite(const SharedPtr<Sprite>& sprite)
{
    // The provider set by bind_sprite_vars captures this control, and the sprite is shared and may
    // live on elsewhere.
    if (m_sprite && (m_sprite->inherit() & IF_DATA) && m_sprite != sprite)
        m_sprite->set_data_provider({});
    m_sprite = sprite;
    // Bound before the refresh, so that text expanded again finds this control's variables.
    bind_sprite_vars();
    on_vars_changed();
}

void Control::bind_sprite_vars()
{
    if (m_sprite && (m_sprite->inherit() & IF_DATA))
        m_sprite->set_data_provider(
            [this](const std::string& name, std::string& value) { return find_var(name, value); });
}

void Control::set_cursor(const UICursor& cursor)
{
    set_hw_cursor(cursor.hardware);
    if (m_cursor.software != cursor.software) {
        m_cursor.software = cursor.software;
        if (m_ui)
            m_ui->update_cursor();
    }
}

Cursor* loaded_cursor(const ResHandle<Cursor>& cursor, UI* ui)
{
    try {
        return cursor.get();
    } catch (const ResException& e) {
        // A cursor that cannot be loaded is no cursor. The manager's failure names the file, but
        // it is only thrown: the UI tells it.
        if (ui)
            ui->tell_cursor_left_out(cursor.name(), e.what());
        return nullptr;
    }
}

void Control::set_hw_cursor(const ResHandle<Cursor>& cursor)
{
    // Compares loaded cursors, not names, so this may load both files. Two handles that give null
    // count as equal, and the old one is kept.
    if (loaded_cursor(cursor, m_ui) == loaded_cursor(m_cursor.hardware, m_ui))
        return;
    m_cursor.hardware = cursor;
    if (m_ui)
        m_ui->update_cursor();
}

void Control::reset_cursor()
{
    m_cursor.hardware.clear();
    if (m_cursor.software) {
        m_cursor.software.reset();
        if (m_ui)
            m_ui->update_cursor();
    }
}

void Control::reset_hw_cursor() { m_cursor.hardware.clear(); }

// Gives the slot of the nearest control, from this one upwards, that has a software cursor; when
// none has, the empty slot of the topmost.
SharedPtr<Sprite>& Control::find_sw_cursor()
{
    Control* c = this;
    while (!c->m_cursor.software && c->m_parent)
        c = c->m_parent;
    return c->m_cursor.software;
}

ResHandle<Cursor>& Control::find_hw_cursor()
{
    Control* c = this;
    // Judged by name, so that the search loads no cursor.
    while (c->m_cursor.hardware.name().empty() && c->m_parent)
        c = c->m_parent;
    return c->m_cursor.hardware;
}

void Control::own_cursor_set(UICursorSet& set)
{
    // The callback captures this control, so the set must not select after the control is gone.
    set.set_owner([this](UICursor& cursor) { set_cursor(cursor); });
}

// ---- text variables --------------------------------------------------------------------------

bool Control::find_var(const std::string& name, std::string& value) const
{
    auto it = m_vars.find(name);
    if (it != m_vars.end()) {
        value = it->second;
        return true;
    }
    return m_parent && m_parent->find_var(name, value);
}

void Control::set_var(const std::string& key, const std::string& value)
{
    std::string& stored = m_vars[key];
    if (stored == value)
        return;
    stored = value;
    refresh_vars();
}

void Control::refresh_vars()
{
    on_vars_changed();
    // The children look names up through this control, so their sprites may show the variable too.
    for_each_child([](Control* c) { c->refresh_vars(); });
}

void Control::on_vars_changed()
{
    if (m_sprite)
        m_sprite->refresh();
}

// ---- drawing ---------------------------------------------------------------------------------

void Control::render(Artist& artist)
{
    if (!is_visible(m_flags))
        return;
    // The children are asked for now, so that their misses overlap this control's own drawing.
    for (const Control* c : m_children)
        if (c)
            prefetch_object(c);
    for (const Control* c : m_children)
        if (c && c->m_sprite)
            prefetch_object(c->m_sprite.get());
    // Position and colour stay pushed while the children draw, which places them relative to this
    // control. draw_over comes after them, so it lies on top.
    artist.push_transform(m_pos);
    artist.push_color(m_color);
    draw(artist);
    each_child(*this, m_iterating, m_children, [&artist](Control* c) { c->render(artist); });
    draw_over(artist);
    artist.pop_color();
    artist.pop_transform();
}

void Control::draw(Artist& artist)
{
    if (!m_sprite)
        return;
    if (m_sprite->inherit() & IF_STATE) {
        unsigned mask = 0;
        unsigned state = 0;
        sprite_state(m_sprite.get(), mask, state);
        // Set before idle and tick are called, so that both follow the new state.
        m_sprite->set_state_bits(mask, state);
    }
    // Driving an idle sprite does nothing; most of a screen's pictures rest.
    if (!m_sprite->idle())
        SpriteBase::tick(*m_sprite, clock_ms());
    m_sprite->draw(artist);
}

} // namespace tev
