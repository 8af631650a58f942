#pragma once

// The list box: a clip box whose fragment holds a column of item sprites, top to bottom, each as
// wide as the view ("stretch") or as its own width. It keeps at most one selected item (sprite
// state bit 8), chosen with the left button, or with the up and down arrows (wrapping at the ends)
// while it has the focus; a left double click activates the selection.
//
// Signals carry the item index: m_selected_changed when the user changes the selection (-1 for
// none), m_activated on a double click. What owners call (insert, remove, select) reports nothing.
//
// Ownership: the items are shared sprites, children of the container, which is the fragment the
// skin gives. Without a container nothing can be inserted: insert logs an error and returns -1.

#include <vector>

#include "engine/ui/clipbox.h"

namespace tev {

class ListBox : public ClipBox {
public:
    // The sprite state bit of the selected item.
    static constexpr unsigned selected_bit = 8;

    explicit ListBox(ControlIniter* initer);
    ~ListBox() override;

    // The clip box's keys, then "stretch"; the fragment becomes the container, and the sprites of
    // the children of "item" are appended in the skin's order; an "item" with a value of its own
    // is instead the template of items made in code. A list read again starts empty.
    void read_skin() override;
    // Left press chooses the item under the mouse, left double click activates the selection, the
    // up and down arrows step through the items; then the clip box's handling, whose result it is.
    bool on_button(Key key, KeyState state) override;
    // Focused and attached, the list box listens to the keys.
    void on_focus() override;
    void on_unfocus() override;
    void on_resized() override;

    // Inserts at the index (the end for one outside 0..count), keeping the selection on its item;
    // returns where it went, or -1 when refused (a null sprite or no container), after logging.
    int insert(const SharedPtr<Sprite>& item, int index);
    int append(const SharedPtr<Sprite>& item) { return insert(item, count()); }
    // Nothing for an index out of range; the selection stays on its item or, removed, becomes -1.
    void remove(int index);
    // The item, or an empty handle for an index out of range.
    const SharedPtr<Sprite>& item(int index) const;
    // The item under a local point, or -1.
    int item_at(Vector2<int> local) const;
    int count() const { return static_cast<int>(m_items.size()); }
    int selected() const { return m_selected; }
    bool stretch() const { return m_stretch; }
    Sprite* container() const { return m_container; }

    // Moves the selection (an index out of range means none); silent.
    void select(int index);
    // Scrolls the least that shows the item, its bottom when it is taller than the view.
    void ensure_visible(int index);
    // select, ensure_visible, then m_selected_changed; nothing when the selection stays.
    void choose(int index);
    // Places the items from index k down, and sizes the fragment around them.
    void layout_from(int k);

    Socket<void(int)> m_selected_changed;
    Socket<void(int)> m_activated;

protected:
    bool valid(int index) const { return index >= 0 && index < count(); }
    // Drops every item and the selection, silently.
    void clear_items();

    Sprite* m_container = nullptr;
    std::vector<SharedPtr<Sprite>> m_items;
    bool m_stretch = true;
    int m_selected = -1;
};

} // namespace tev
