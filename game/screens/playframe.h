#pragma once

// The base of the screens the game is played on (the match-3 screen, the locations, the map).
// It adds what they share to Frame:
// - the main panel ("panels.main") as a child, whose menu button opens the in-game menu;
// - an effects layer drawn over the controls on the frame's own game clock: flying pickups, hint
//   flights, floating texts and one-shot effects;
// - the game clock, advanced by a 10 ms task of the frame only while the shell is not paused and
//   the frame is its manager's top; each step calls update;
// - pickups: a clone of a scene sprite plays "disappear", flies along a random curve ("fly") to a
//   panel point, plays "appear" there and runs its completion; each stage's effect raises a
//   sprite-logic event when it ends, which moves the pickup on;
// - answers to the quest: hints (deferred), token introductions, gold and story scenes;
// - the named cursors of the frame's skin node.
// Only the top frame answers the quest and runs its clock; covered frames keep their connections
// but stay idle. Covering a frame finishes its pickups at once.
//
// Ownership: the frame holds the panel, the layer, the cursor set and the pickup records by
// value. Its quest connections and its tasks (the tick, deferred calls) are owned by the frame and
// go at its detach; deferred calls still pending then run and find the frame no longer on top.
// Effects added to the layer are fleeting: each is dropped once its own timer has run out, and
// every one at the frame's deactivation.
//
// Failures: an unknown hint code is logged and skipped; a pickup whose source sprite is gone is
// logged and kept, without a sprite, until the frame is next deactivated, which credits it. An
// effect the skin does not have is logged by the sprite maker and shows nothing.

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/base/strcache.h"
#include "engine/skin/skinpath.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritelogic.h"
#include "engine/sprites/uicursorset.h"
#include "engine/ui/frame.h"
#include "game/screens/mainpanel.h"

namespace tev {

class Quest;
enum class SavePoint;
class TStream;

class PlayFrame : public Frame {
public:
    // An item flying from a scene sprite to a panel.
    struct Pickup {
        // 0 new, 1 leaving the source, 2 flying; it ends after stage 2.
        int state = 0;
        // What shows the pickup now: the clone at the source, then the flying sprite.
        WeakPtr<Sprite> sprite;
        // The scene sprite the item comes from.
        WeakPtr<Sprite> source;
        // The effect group under "effects", with "disappear", "fly" and "appear".
        StrCache effect;
        Vector2<float> from;
        Vector2<float> to;
        float speed = 1.0f;
        std::function<void()> on_arrival;
    };

    static constexpr int tick_period = 10;
    // Where a single-point hint flight starts, and the points of the hint codes '?' and 'g'.
    static constexpr Vector2<float> hint_origin{966.0f, 712.0f};
    static constexpr Vector2<int> hint_button_point{964, 712};
    static constexpr Vector2<int> gold_point{242, 118};
    // Where gold flies to.
    static constexpr Vector2<float> gold_target{234.0f, 56.0f};

    explicit PlayFrame(ControlIniter* initer);
    ~PlayFrame() override;

    // ---- operations the play screens replace -----------------------------------------------
    // The cross fade of a push onto this frame, ms.
    virtual int fade_time() const { return 0; }
    virtual void on_token_introduced(StrCache token);
    // One hint token (its first character; the stream stands after it) as a screen point
    // appended to the list: '?' the hint button, 'g' the gold, 'p' "(x, y)"; others are logged.
    virtual void read_hint_point(char code, TStream& text, std::vector<Vector2<int>>& points);
    // A flight along the points: from the hint button to a lone point, else from the first.
    virtual void show_hint(const std::vector<Vector2<int>>& points);
    // The screen centre of the frame's own hint button; none leaves the flights to the design's
    // corner points above.
    virtual std::optional<Vector2<int>> hint_button_centre() { return std::nullopt; }
    // A sprite-logic event of the layer's sprites: a hint's finish, or a pickup's next stage.
    virtual void on_effect_event(const SpriteLogic::Event& event);
    // One step of the frame's logic on the game clock.
    virtual void update() {}
    // The in-game menu: back to the bottom frame, the options, or back to the game.
    virtual void show_menu();
    virtual void notify_options_changed();

    // ---- the clock -------------------------------------------------------------------------
    // The 10 ms task: the step measured always, the clock and update only when running.
    void tick();
    int game_time() const { return m_game_time; }
    int dt() const { return m_dt; }

    // ---- effects ---------------------------------------------------------------------------
    // Appends the sprite to the layer, fleeting; a logic of its own reports to on_effect_event.
    void add_effect(const SharedPtr<Sprite>& sprite);
    // A sprite from the skin path at the position, added to the layer; null when the skin gives
    // none.
    SharedPtr<Sprite> show_effect_at(const SkinPath& path, Vector2<float> position);
    // "effects.floating_text", centred at the position, opaque yellow, with the text.
    SharedPtr<Sprite> show_floating_text(Vector2<float> position, const std::string& text);

    // ---- hints -----------------------------------------------------------------------------
    // The points of a hint text, one read_hint_point per blank-separated token.
    void parse_hint_points(const std::string& text, std::vector<Vector2<int>>& points);

    // ---- pickups ---------------------------------------------------------------------------
    // Runs the first stage and keeps the pickup while it is under way.
    void start_pickup(const Pickup& pickup);
    // Runs the pickup's current stage; false once it has ended.
    bool advance_pickup(Pickup& pickup);

    MainPanel& main_panel() { return m_main_panel; }
    Sprite& layer() { return m_layer; }
    const std::list<Pickup>& pickups() const { return m_pickups; }
    UICursorSet& cursors() { return m_cursors; }

    // ---- Control and Frame -----------------------------------------------------------------
    // The effects layer over the controls, at the game clock.
    void draw_over(Artist& artist) override;
    bool on_button(Key key, KeyState state) override;
    // The quest handlers, the tick, the clock at 0.
    void on_attached() override;
    void on_detach() override;
    // The Frame keys, then the cursors.
    void read_skin() override;
    // The talk cleared, every pickup finished at once, the layer stopped.
    void on_deactivate() override;

    // Emitted after the options dialog was accepted.
    Socket<void()> m_options_changed;

protected:
    // Runs the menu dialog at `path` modally under the shell's hider. "menu" reaches the leaving
    // point, then pops every frame above the bottom one, and "options" runs the options dialog,
    // notifying on "ok"; the result is returned, so a frame can answer its own buttons.
    StrCache run_menu(const SkinPath& path, SavePoint leaving, bool relaxed_allowed);
    // Tells the game service the play has reached the point, which saves there or not.
    static void reach(SavePoint point);

    // The quest's signals.
    void on_hint_shown(const std::string& text);
    void on_gold_given(int amount, const SharedPtr<Sprite>& source);
    void on_show_scene(int scene);
    // The quest's refresh request, at once: one step of the frame's logic, then the screen drawn
    // and presented, so that what a script changed so far shows before it goes on.
    void on_refresh_screen();

    Sprite m_layer;
    std::list<Pickup> m_pickups;
    UICursorSet m_cursors;
    int m_last_time = 0;
    int m_game_time = 0;
    int m_dt = 0;
    MainPanel m_main_panel;

private:
    void disconnect_quest();

    // The quest whose signals the frame follows while attached; null otherwise.
    Quest* m_quest = nullptr;
};

// The play frame on top of the shell's frame stack; null when the top frame is none.
PlayFrame* top_play_frame();

} // namespace tev
