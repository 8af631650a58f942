#pragma once

// The level editor's screen: a frame that owns one Field loaded from the map of the level being
// edited and draws it with editing aids (the board's bounds, clean marks, prize numbers, the trail's
// start cell, the current tool's preview or the picked item) and a line of map statistics. The
// field is never started or updated here: it is only drawn and edited, through at most one current
// tool (tool.h).
//
// Positions: field pixel = the frame's local pixel + the field's view point; the brush is a
// rectangle of cells centred on the mouse, and the tools read the brush, the mouse cell and the
// mouse point from the frame.
//
// Ownership: the frame owns the field, the current tool (shared with the menu options that offer
// it), the interface sprite, the menu and both text sprites. The picked item is held weakly: an
// item taken off the field, or a field replaced by load_level, leaves it expired.
//
// While attached the frame counts as a screen that allows talks, so the editor's messages show.
//
// Failures: load_level passes on the field's loading errors (an unknown mission); a level whose
// map does not exist yet loads as a board without cells. Skin reads pass on the skin's errors.

#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/frame.h"
#include "engine/ui/menu.h"
#include "game/editor/tool.h"
#include "game/field/decor.h"
#include "game/field/field.h"

namespace tev {

class EditorFrame : public Frame {
public:
    // The frame's node in the skin.
    static constexpr const char* skin_path = "frames.editor_frame";

    explicit EditorFrame(ControlIniter* initer);
    ~EditorFrame() override;

    // ---- Control and Frame -----------------------------------------------------------------
    // The frame's sprite; with a field the field, the aids and the statistics line.
    void draw(Artist& artist) override;
    // The field's overlay layer, after the children.
    void draw_over(Artist& artist) override;
    // Frame's keys and "music", then "info", "prize" and the optional "interface".
    void read_skin() override;
    // Raise and lower the game's count of screens that allow talks.
    void on_attach() override;
    void on_detach() override;
    // Builds the generated menus: rooms with their missions, plate, ice and item brushes; and
    // puts the frame on the UI's key listeners.
    void on_attached() override;
    // Keys and buttons: tools, brush size, the selection's keys, save, test, reload and exit.
    bool on_button(Key key, KeyState state) override;
    // Pans with the middle button, paints with a continuous tool, drags or turns the picked
    // decoration.
    void on_mouse_move(const Vector2<int>& position) override;

    // ---- level -----------------------------------------------------------------------------
    // Empties the "prizes" brushes, then replaces the field with a fresh load of m_level (none
    // for level 0), its border built quietly, and offers a token brush for each mission prize.
    void load_level();
    void select_level(int level);

    // ---- cursor, view and tools --------------------------------------------------------------
    Vector2<float> to_field(const Vector2<int>& local) const;
    // The mouse point, brush origin and mouse cell from the UI's mouse.
    void update_cursor();
    // Null returns to picking mode.
    void set_tool(const SharedPtr<Tool>& tool);
    // Moves the view by delta field pixels, then updates the cursor; nothing without a field.
    void scroll_view(const Vector2<float>& delta);
    // The decoration kind step places after kind in m_decors, wrapping round; an unlisted kind
    // gives itself.
    StrCache next_decor(StrCache kind, int step) const;
    // The line drawn under the board: map name, size and the board's counts.
    std::string statistics() const;
    // The road's length from the start cell, walking at most one step per cell of the board.
    int road_length() const;

    // ---- menus and commands ------------------------------------------------------------------
    // A menu option with the sprite that makes the tool current; nothing for a null sprite.
    void add_brush(Menu* menu, const SharedPtr<Sprite>& sprite, const SharedPtr<Tool>& tool);
    // The menu's commands arrive here after the click that chose them.
    void on_command(StrCache id);
    // Saves the map; a failure is shown in the message "dialogs.editor_save_failed" and answered
    // false.
    bool save_map();
    // Saves the map and plays it in a game frame under a throw-away profile, then shows the
    // time and difficulty of a level that ended.
    void test_level();
    // Points the view so that the board's middle sits at the screen's working centre.
    void center_view();
    // A copy of the decoration 16 pixels right of and below it, picked.
    void duplicate(const Decor& decor);

    // The profile test plays run under: a name no player can give.
    static constexpr const char* test_profile = "_editor_test";

    // ---- members, in their designed order ------------------------------------------------------
    int m_level = 0;
    SharedPtr<Field> m_field;
    WeakPtr<Item> m_selected;
    Vector2<int> m_last_mouse{0, 0};
    SharedPtr<Tool> m_tool;
    Vector2<int> m_brush_size{1, 1};
    Vector2<int> m_brush_origin{0, 0};
    Vector2<int> m_mouse_cell{0, 0};
    Vector2<float> m_mouse_point{0.0f, 0.0f};
    SharedPtr<Sprite> m_interface;
    Menu m_menu;
    TextSprite m_info;
    TextSprite m_prize_label;
    std::vector<StrCache> m_decors;

private:
    // The talk-screen count was raised by this frame's attach.
    bool m_talks_raised = false;
};

} // namespace tev
