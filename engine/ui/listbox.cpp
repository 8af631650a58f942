/*
 * Keeps a column of item sprites in step in two places: m_items gives their order and the
 * container holds them as children, while layout_from writes their rectangles and the fragment's
 * size. insert and remove correct m_selected so that it stays on the same sprite, then lay out
 * from the changed index down. User input goes through choose, which emits m_selected_changed;
 * select only moves the state bit.
 */
#include "engine/ui/listbox.h"

#include <algorithm>

#include "engine/base/exception.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"

namespace tev {

namespace {

int rounded_width(const Sprite& s) { return round_half_away(s.size().x); }

} // namespace

ListBox::ListBox(ControlIniter* initer) : ClipBox(initer) {}

ListBox::~ListBox() { detach_from_parent(); }

void ListBox::read_skin()
{
    static const StrCache k_stretch("stretch"), k_item("item");
    // Comes before m_container is pointed at the fragment read below, so the old items are taken
    // out of the container they were added to.
    clear_items();
    ClipBox::read_skin();
    SkinPath p(m_path);
    read_skin_child(p, k_stretch, m_stretch);
    // Must be set before the items are read, since insert refuses them without a container.
    m_container = m_fragment.get();
    p.push_back(k_item);
    // An "item" with a value of its own is the template of items made in code, not a list.
    if (Skin::instance()->find_node(p, true))
        return;
    for (SkinChildIterator it(p); it.valid(); it.next()) {
        SharedPtr<Sprite> sprite(create_sprite<Sprite>(it.path()));
        if (sprite)
            append(sprite);
    }
}

void ListBox::clear_items()
{
    // Goes first, while m_selected still indexes m_items, so that a sprite someone else also holds
    // does not keep the selected bit.
    select(-1);
    for (const SharedPtr<Sprite>& item : m_items) {
        if (m_container)
            m_container->remove_child(item.get());
    }
    m_items.clear();
}

// ---- items -----------------------------------------------------------------------------------

int ListBox::insert(const SharedPtr<Sprite>& item, int index)
{
    if (!m_container) {
        log_error("List box without a fragment. Item not inserted.", __FILE__, __LINE__);
        return -1;
    }
    if (!item) {
        log_error("Can't insert null item.", __FILE__, __LINE__);
        return -1;
    }
    if (index < 0 || index > count())
        index = count();
    // The list sets the item's selection bit itself: a state word handed down from the fragment
    // at its next layout would wipe it.
    item->set_inherit_bits(IF_STATE, 0);
    m_items.insert(m_items.begin() + index, item);
    m_container->add_child(item);
    // Inserting at 1 while item 1 is selected moves the selection to 2; with none selected, -1 is
    // below every index and stays.
    if (m_selected >= index)
        ++m_selected;
    layout_from(index);
    return index;
}

void ListBox::remove(int index)
{
    if (!valid(index))
        return;
    // The bit is cleared while the index still names its sprite. A selection further down moves
    // up, so removing 1 turns 3 into 2.
    if (index == m_selected)
        select(-1);
    else if (index < m_selected)
        --m_selected;
    if (m_container)
        m_container->remove_child(m_items[static_cast<std::size_t>(index)].get());
    m_items.erase(m_items.begin() + index);
    layout_from(index);
}

const SharedPtr<Sprite>& ListBox::item(int index) const
{
    static const SharedPtr<Sprite> none;
    return valid(index) ? m_items[static_cast<std::size_t>(index)] : none;
}

int ListBox::item_at(Vector2<int> local) const
{
    const Vector2<int> p = to_content(local);
    if (p.x < 0 || p.y < 0)
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->parent_rect().contains(p))
            return i;
    }
    return -1;
}

void ListBox::layout_from(int k)
{
    k = std::clamp(k, 0, count());
    int y = 0;
    int width = 0;
    // Items above k keep their places and supply the starting y, but their widths still count, as
    // the fragment is as wide as its widest item.
    if (k > 0) {
        const Recti above = m_items[static_cast<std::size_t>(k - 1)]->parent_rect();
        y = above.y + above.height;
        for (int i = 0; i < k; ++i)
            width = std::max(width, rounded_width(*m_items[static_cast<std::size_t>(i)]));
    }
    const int view_width = view_rect().width;
    // Heights of 20, 30 and 20 put the tops at 0, 20 and 50 and leave y at 70, the fragment's
    // height.
    for (int i = k; i < count(); ++i) {
        Sprite& s = *m_items[static_cast<std::size_t>(i)];
        const int h = static_cast<int>(s.size().y);
        const int w = m_stretch ? view_width : static_cast<int>(s.size().x);
        s.set_rect(Recti(0, y, w, h));
        y += h;
        width = std::max(width, rounded_width(s));
    }
    if (m_fragment && content_size() != Vector2<int>(width, y)) {
        m_fragment->set_size(Vector2<int>(width, y));
        update_scrollbars();
    }
}

// ---- selection -------------------------------------------------------------------------------

void ListBox::select(int index)
{
    if (!valid(index))
        index = -1;
    if (index == m_selected)
        return;
    if (valid(m_selected))
        m_items[static_cast<std::size_t>(m_selected)]->set_state_bits(selected_bit, 0);
    m_selected = index;
    if (valid(m_selected))
        m_items[static_cast<std::size_t>(m_selected)]->set_state_bits(selected_bit, selected_bit);
}

void ListBox::ensure_visible(int index)
{
    if (!valid(index))
        return;
    const Recti r = m_items[static_cast<std::size_t>(index)]->parent_rect();
    // With a view 100 high and an item 20 high at 150, a scroll of 0 becomes max(0, 70) = 70, the
    // item's bottom on the view's lower edge; a scroll of 200 becomes 150, its top on the upper
    // edge.
    const int top = std::min(m_scroll.y, r.y);
    set_scroll({m_scroll.x, std::max(top, r.y + r.height - view_rect().height)});
}

void ListBox::choose(int index)
{
    if (!valid(index))
        index = -1;
    if (index == m_selected)
        return;
    select(index);
    ensure_visible(m_selected);
    // Emitted last, so that a handler finds the selection and the scroll position already updated.
    m_selected_changed.emit(index);
}

// ---- input -----------------------------------------------------------------------------------

bool ListBox::on_button(Key key, KeyState state)
{
    const int n = count();
    if (key == key_mouse_left && state == ks_press) {
        // A press below the last item gives -1, which clears the selection and reports it.
        choose(item_at(mouse_pos()));
    } else if (key == key_mouse_left && state == ks_double_click) {
        if (m_selected != -1)
            m_activated.emit(m_selected);
    } else if (key == key_up && state == ks_press && n > 0) {
        // With four items, up from 0 goes to 3 and down from 3 goes to 0; with none selected, both
        // arrows choose 0.
        choose(m_selected == -1 ? 0 : m_selected == 0 ? n - 1 : m_selected - 1);
    } else if (key == key_down && state == ks_press && n > 0) {
        choose(m_selected == -1 || m_selected == n - 1 ? 0 : m_selected + 1);
    }
    return ClipBox::on_button(key, state);
}

void ListBox::on_focus()
{
    if (is_attached())
        add_key_listener();
}

void ListBox::on_unfocus()
{
    if (is_attached())
        remove_key_listener();
}

void ListBox::on_resized()
{
    ClipBox::on_resized();
    // Stretched items take their width from the view, so a resize lays out the whole column.
    layout_from(0);
}

} // namespace tev
