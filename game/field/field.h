#pragma once

// The match-3 board of one level: the cell table, the items on it, the level's rules and
// parameters, two effect layers and the level's sounds. The field's rules act on these members
// directly, so they are public and listed in their designed order. Its owner (the game frame or
// the editor) holds it through a SharedPtr; the field owns its cells and items, and an item's
// m_field points back at it while it is on the board.
//
// Geometry: cell (x, y) has its centre at field pixel (x * 52, y * 52); the view point is the field
// pixel at the screen's top-left corner of the 1024 x 768 design screen.
//
// Lookups never fail: outside the table a cell is null, outside the view window a light is null.
// The destructor removes every scheduler task the field owns, so no delayed call reaches a
// destroyed field. The field has no text form ("unable to store this type to stream.").

#include <array>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/res/reshandle.h"
#include "engine/sound/samplevariants.h"
#include "engine/sound/sound.h"
#include "engine/sprites/sprite.h"
#include "game/data/gameenums.h"
#include "game/field/cell.h"
#include "game/field/item.h"
#include "game/field/powerupmode.h"
#include "game/field/token.h"

namespace tev {

class Head;
struct MatchGrid;
class Prize;
struct MissionData;
struct MissionPrize;

// A swap the computer or the hint could make, with its score.
struct PossibleSwap {
    Vector2<int> a;
    Vector2<int> b;
    int score = 0;
};

class Field : public BinaryIO {
public:
    static constexpr float cell_size = 52.0f;
    static constexpr Vector2<float> screen_size{1024.0f, 768.0f};
    static constexpr Vector2<float> screen_centre{512.0f, 384.0f};
    // The part of the game screen a trail board is drawn in as its view scrolls over it: the 17 x 11
    // cells round the screen's centre, where the active window stands once the view rests, less
    // its bottom row, which the clock and the informers take (from 618 down). It lies below the
    // main panel's strip (96 pixels) and right of the powerup column (which ends at 64).
    static constexpr Rect<float> board_place{70.0f, 98.0f, 884.0f, 520.0f};

    // One side of a fight level: 0 the player, 1 the computer opponent.
    struct Fighter {
        int health = 0;
        int current = 0;
        int iq = 0;
        SpellType spell = st_none;
        int mana = 0;
        int charges = 0;
        SharedPtr<Sprite> sprite;

        // Version 0, then current, mana and charges; the version read is not checked.
        void write(AutoStream& s) const;
        void read(AutoStream& s);
    };

    // The cargo signal's argument. Type 5 is time added to the level, 6 an opening prize.
    struct CargoInfo {
        CargoType type = ct_none;
        int count = 0;
        Vector2<float> position;
        // The side it was won on (0 player, 1 opponent), -1 for none.
        int fighter = -1;
        SharedPtr<Prize> prize;
    };

    // Sounds gathered during one frame, played together once per frame.
    struct SoundState {
        std::array<std::set<int>, 3> keys;
        bool gloom_cleared = false;
        int m_combo = 0;
    };

    // One border sprite beside the hole at its cell.
    struct Piece {
        Vector2<int> cell;
        SharedPtr<Sprite> sprite;
    };

    // A swap waiting for its outcome.
    struct Swap {
        WeakPtr<Token> a;
        WeakPtr<Token> b;
    };

    // A ring pushing tokens away from a hit cell.
    struct Wave {
        Vector2<float> centre;
        float amplitude = 0.0f;
        float radius = 0.0f;
        int duration = 0;
        int start = 0;
        float reached = 0.0f;
    };

    // The two effect layers, kept as values. A copy is one clone of each layer's tree, in which the
    // children's parent is the copied layer itself.
    class Layers {
    public:
        Layers() = default;
        Layers(const Layers& other);
        Layers& operator=(const Layers&) = delete;
        Sprite& operator[](int i) { return m_sprites[static_cast<std::size_t>(i)]; }
        const Sprite& operator[](int i) const { return m_sprites[static_cast<std::size_t>(i)]; }

    private:
        std::array<Sprite, 2> m_sprites;
    };

    Field();
    // Member by member; the copy's signals have no connections.
    Field(const Field& other) = default;
    Field& operator=(const Field&) = delete;
    ~Field() override;

    // The field record (version 0): the level, the cell list record, the counters. The rules come
    // back from the current skin (load_rules) before the cells are read.
    void write(BStream& s) const override;
    void read(BStream& s) override;

    // ---- geometry and lookup ---------------------------------------------------------------
    static Vector2<float> cell_to_pixel(const Vector2<int>& cell);
    // Each axis divided by 52, rounded half away from zero.
    static Vector2<int> pixel_to_cell(const Vector2<float>& pixel);
    // Null outside the table and for a hole.
    SharedPtr<Cell> cell(const Vector2<int>& at) const;
    // The same without taking a hold: for the loops over the whole board that run every frame.
    Cell* cell_at(const Vector2<int>& at) const
    {
        if (at.x < 0 || at.y < 0 || at.x >= m_grid.x || at.y >= m_grid.y)
            return nullptr;
        const std::size_t index = static_cast<std::size_t>(at.y) * static_cast<std::size_t>(m_grid.x) +
                                  static_cast<std::size_t>(at.x);
        return index < m_cells.size() ? m_cells[index].get() : nullptr;
    }
    // The 22 x 17 window around the cell under the screen centre.
    Rect<int> view_rect() const;
    // The whole board; in trail rules the 17 x 11 cells around road_view_cell.
    Rect<int> active_rect() const;
    // Two cells ahead of the head; without a head the board's centre.
    Vector2<int> road_view_cell() const;
    // The brightness of a cell of the view window; null outside it.
    float* light_at(const Vector2<int>& at);
    // Inside one of the outline rectangles; nothing fills them, so always false.
    bool is_inside(const Vector2<float>& point) const;
    // The game data's mission of m_level ("No mission found: <id>").
    MissionData& mission() const;
    // The mission's prize of that index; null outside the list.
    const MissionPrize* prize(int index) const;
    Fighter& fighter(int index) { return m_fighters[static_cast<std::size_t>(index)]; }
    int& time() { return m_time; }

    // ---- items -----------------------------------------------------------------------------
    // Appends the item (sharing its own count block), puts it on this field, on_attached, index.
    void add_item(Item* item);
    // Lists the item under each of its layers.
    void index_item(Item* item);
    // Moves every item listed under a layer it no longer draws in to its current layers.
    void reindex_items();
    // Drops the removed items, in list order, keeping the others' order.
    void purge_items();
    void update_items(int dt);
    void for_each_item(const std::function<void(Item*)>& f);
    // Removes the field's tasks, finishes every item's waits, removes the tasks they added, purges.
    void settle_items();
    // The first item containing the point, or null.
    Item* item_at(const Vector2<float>& point) const;

    // ---- delayed work ----------------------------------------------------------------------
    // A run-once task under the field's id that also runs when the field's tasks are removed, so
    // settle_items finishes it at once. It does nothing once the field is being destroyed.
    void run_later(int delay_ms, std::function<void()> work);
    // The same without the guard, for work that holds only values and must run even when the
    // field goes away first; it must not touch the field.
    void run_later_unguarded(int delay_ms, std::function<void()> work);

    // ---- time limit ------------------------------------------------------------------------
    // The level time, times the profile's time factor unless raw, at most ten minutes
    // (level_limit), plus the extra time; computed in 64 bits.
    int time_limit(bool raw) const;
    int time_left(bool raw) const;
    // 30 s or less left in a timed level (normal kind, not a fight) that is still played.
    bool is_time_short() const;

    // ---- effects, view and background ------------------------------------------------------
    // Layer 0 runs on the field clock and is drawn with the board, layer 1 by draw_overlay.
    void add_effect(int layer, const SharedPtr<Sprite>& sprite);
    // Takes an effect out of layer 0 early; anything else is left alone.
    void remove_effect(Sprite* sprite);
    // A changed view point also scrolls the background.
    void set_view_point(const Vector2<float>& point);
    void set_background_scroll(const Vector2<float>& scroll);

    // ---- drawing ---------------------------------------------------------------------------
    // The background, then the board's passes under the shake and the view point, then in fight
    // levels the pedestal and the fighters.
    void draw(Artist& artist);
    void draw_overlay(Artist& artist);
    void draw_layer(Artist& artist, int layer);
    void draw_cells(Artist& artist, int pass, const Rect<int>& r);
    // Only the pieces on the screen plus a 64-pixel margin, each ticked to the field clock first.
    void draw_pieces(Artist& artist, const std::vector<Piece>& pieces);
    void reset_cell_positions();

    // ---- progress --------------------------------------------------------------------------
    int count_plates() const;
    int count_gloom_cells() const;
    int count_ice_cells() const;
    // The three counts above from one walk of the board.
    struct GoalCounts {
        int plates = 0;
        int gloom = 0;
        int ice = 0;
    };
    GoalCounts count_goal_cells() const;
    // 0..100: the goals met in normal rules, the road travelled in trail rules (0 without a
    // head, 100 for a head with no road ahead), the opponent's lost health in fight rules (100
    // when it has no full health).
    int completion_percent() const;
    // Onwards along the road from the cell: the previous direction when it goes on, else the
    // first road neighbour that does not turn back; -1 for none.
    int next_road_direction(const Vector2<int>& at, int previous) const;
    // No token moves, swaps, falls or dies, in its cell or tumbling loose off the board.
    bool tokens_still() const;
    // The tokens still, nothing moved in the last step (so no cell waits for its token) and no run
    // stands on the active rectangle: what a talk over the board waits for, so that it freezes no
    // move half made.
    bool at_rest() const;
    // Whether a talk may open over the board now: at rest in either side's turn; once lost, when
    // the last tokens have stopped (nothing refills a decided board). Never while it arrives, nor
    // once won, as it leaves the screen.
    bool talk_may_open() const;
    // The player waits: the computer moves, or a turn is being handed over.
    bool player_waits() const { return m_state == gs_opponent || m_powerup_mode == pm_turn; }
    // A talk asked for over the board before it may open: started by the update once it may, unless
    // what it answers has passed by then (the wait for the computer's move once the turn is the
    // player's again); the same talk asked twice meanwhile is started once, and one still waiting
    // when the level is decided is dropped.
    void talk_at_rest(StrCache talk);

    // ---- fight mode and the other setters --------------------------------------------------
    void charge_spell(int fighter, int amount);
    void set_cursor(const Vector2<int>& cell) { m_cursor = cell; }
    void set_gravity(const Vector2<int>& gravity) { m_gravity = gravity; }
    void add_elapsed(int ms) { m_elapsed += ms; }
    void reset_last_move() { m_last_move = -1; }
    void pay_bad_move_debt(int n);
    void set_outline(const std::vector<Rect<float>>& outline) { m_outline = outline; }
    // The screen rectangle the board's cells and items are clipped to; empty, the whole screen.
    void set_place(const Rect<float>& place) { m_place = place; }

    // ---- play loop and the level's states ---------------------------------------------------
    // One frame: steps of 0 or less are ignored, longer ones cut to 40 ms. The clock, the motions,
    // the sweep and the effect layers run while paused; the play rules only before the outcome.
    void update(int dt, bool paused);
    // Enters a state; the current one changes nothing and emits nothing. Outside normal rules the
    // fly-in enters the border at once, while the signal still carries the fly-in.
    void set_state(GameState state);
    // The fly-in and the fall-out.
    void update_motion(int dt);
    // The light sweeping in and out with the border, and the step to the next state.
    void update_sweep();
    // The half-way report once, then the outcome, which the items may change.
    void check_progress();
    // The state the level should be in now.
    GameState outcome() const;
    // Before the outcome: every untaken prize of the mission taken with talks muted, then won.
    void force_win();
    // Both piece lists around the board anew; unless quiet, each piece appears with an effect.
    void build_border(bool quiet);
    // One piece of a random prototype of that border record; none when the game data has no
    // record of that kind or its list is empty.
    void add_border_piece(int kind, std::vector<Piece>& pieces, const Vector2<float>& position,
                          const Vector2<int>& at, bool quiet);

    void set_gloom_cleared() { m_sounds.gloom_cleared = true; }

    // ---- cargo, prizes and the effects tokens show -----------------------------------------
    // To the profile when nothing is connected to m_cargo_given, else the signal.
    void give_cargo(CargoType type, int count, const Vector2<float>& position, int fighter);
    // The path's sprite at the field pixel, fleeting, on effect layer 0 or 1.
    void play_effect(const SkinPath& path, const Vector2<float>& position, int layer);
    // "effects.floating_text" centred at the position with the text and colour; nothing for "".
    void floating_text(const Vector2<float>& position, const std::string& text, const Color& colour);
    // Shows the prize leaving the board and has the quest take it at the next scheduler step (or
    // when the field's tasks go first); nothing for a prize taken or unknown.
    void collect_prize(const Vector2<float>& point, int index);

    // ---- level maps, the field record and the level's rules ---------------------------------
    // The stream id a level map gives its field, bound on both sides around every map read and
    // write, so the items' field references are -100 and never a new object.
    static constexpr int map_field_id = -100;
    void bind_map_id(AutoStream& s) const;
    // The cell list record, always written as version 1.
    void write_cells(BStream& s) const;
    // Replaces the board by the record (versions 0 and 1) and checks it before it is used: a board
    // that breaks its rules (a head that is no listed Head among them) fails with a stream error
    // naming what is wrong. A record that fails to
    // read leaves the board as it was; one that fails the checks leaves no cells, items or index.
    // Every cell of a board read stands at its home.
    void read_cells(BStream& s);
    // m_level, the rules, then the map through the resource manager; no map leaves the board as
    // it is (a fresh field stays without cells).
    void load_level(int level);
    // Publishes the map under m_map_name; false, logged, when there is no write buffer or the
    // writing fails, and the old map stays.
    bool save_level();
    // The mission's keys (GameData::mission of m_level) and m_map_name; the board is not touched.
    // "demons_limit" above 0 needs "demons_on_screen" of 1 or more.
    void load_rules();
    // The pedestal's text variables: "health0" and "health1", the fighters' current health.
    bool text_param(const std::string& name, std::string& value) const;

    // ---- the editor's cell operations ----------------------------------------------------------
    // Only inside the table and on a hole.
    void create_cell(const Vector2<int>& at);
    // Takes the cell's token off the board, empties the entry and reshapes the roads around.
    void remove_cell(const Vector2<int>& at);
    // The road mask from the road neighbours; a dead end or a lone road cell gets 16, the start not.
    void update_road_shape(const Vector2<int>& at);
    // Each position of the rectangle that holds a cell, rows from the top, left to right.
    void for_each_cell_in(const Rect<int>& r, const std::function<void(const Vector2<int>&)>& f);
    // Makes the rectangle the whole board, growing or cutting it; tokens on cells cut off, and big
    // tokens losing a covered cell, leave the board. A negative width or height gives 0 x 0.
    void crop(const Rect<int>& r);
    // on_detached, out of the layer index, off the field, out of the list; nothing for an item
    // of another field.
    void remove_item(Item* item);

    // ---- matches and hits ------------------------------------------------------------------
    // The frame's step while the state is below 4: the runs of the active rectangle hit their
    // cells, the combo, the pending swaps resolved, settling noticed.
    void match_step(int dt);
    // The tokens of the rectangle's cells; null outside the board, for holes and empty cells.
    MatchGrid match_grid(const Rect<int>& r) const;
    // Each hit breaks one ice level; a cell without ice loses its token and clears the gloom
    // around it, and the hits left go into its plate unless a plate 3 stands beside it.
    void hit_cell(const Vector2<int>& at, int hits, int group);
    void frog_strike(const Vector2<int>& at);
    void add_shock_wave(const Vector2<float>& centre);

    // ---- gravity and refill ----------------------------------------------------------------
    // One pass over the view window toward the gravity; new tokens come from outside it or from
    // holes and fade in while falling.
    void apply_gravity();
    // A token resting on an item that diverts falls beside the position; null for none.
    Token* side_slide_source(const Vector2<int>& p) const;
    bool can_slide_diagonally(const Token& token) const;
    // Tokens can slide past the position: an empty cell, a fixed token, or a hole with an open side.
    bool passes(const Vector2<int>& q) const;
    // A token of a kind drawn by weight from the generation list; null when no kind can be drawn.
    // A spare token of the kind is taken when there is one.
    SharedPtr<Token> create_token();
    // A new token of the kind made from the skin; null when the kind makes no token.
    SharedPtr<Token> make_token(const StrCache& kind);
    // Makes up to the budget of spare tokens for the kinds of the generation list.
    void stock_spare_tokens(int budget);
    void attach_new_token(const SharedPtr<Token>& token);
    // Fills the rectangle's empty cells that the predicate takes, row by row, without runs.
    void fill(const Rect<int>& r, const std::function<bool(int, int)>& predicate);

    // ---- swaps and player input -------------------------------------------------------------
    // Exchanges the tokens of two cells; nothing unless both hold one. A player's swap is kept in
    // m_swaps until both tokens rest, plays its sound, drops the possible swaps and the hint, and
    // in fight rules starts the turn. The cells are taken by value: callers pass tokens' cells.
    void swap(Vector2<int> a, Vector2<int> b, bool by_player);
    void select_token(const SharedPtr<Token>& token);
    // Nothing once the level is over; leaving pm_none drops the selection.
    void set_powerup_mode(PowerupMode mode);
    void set_hover_token(const SharedPtr<Token>& token);
    // The game frame's mouse input, in field pixels. on_press is true only when it has just
    // selected a token. A release or drag swaps only while the level is played (border in, play).
    bool on_press(const Vector2<float>& position, int key);
    void on_click(const Vector2<float>& position);
    void on_drag(int key, const Vector2<float>& position);
    // The level's one-shot sounds: group 0, centre pan, full volume, playing on after the call.
    static void play_once(const ResHandle<Sample>& sample, int priority);

    // ---- level start and resume -----------------------------------------------------------
    // A loaded level made ready to play: gold noted, prizes cleared, the items told, the fighters
    // scaled, the kinds completed, the board filled, the goals counted; then the fly-in.
    void start_new();
    // A restored field: the border again, then gs_border_in.
    void resume();
    // Appends up to count kinds of the profile's known kinds of that cargo type, weight 100,
    // preferring larger cargo counts and colours not yet generated.
    void add_kinds(CargoType type, int count);

    // ---- move scoring and the computer opponent ---------------------------------------------
    // The worth of destroying the cell's token (the given one, else its own) by the rules.
    int score_cell(const Vector2<int>& at, int group, const Token* token) const;
    // Whether exchanging the grid's tokens at a and b makes a run; with a sum, the run's cell
    // scores are added to it. origin is the grid's top-left cell on the field.
    bool test_swap(MatchGrid& grid, const Vector2<int>& origin, const Vector2<int>& a,
                   const Vector2<int>& b, int* sum) const;
    // Every swap of the grid that makes a run, scored, in row order.
    bool find_possible_swaps(MatchGrid& grid, const Vector2<int>& origin,
                             const std::function<void(const PossibleSwap&)>& found) const;
    // m_possible anew from the active rectangle, best first, in field cells.
    void build_possible_swaps();
    // A move from m_possible by the skill (percent); the list must not be empty.
    std::pair<Vector2<int>, Vector2<int>> random_possible_swap(int skill) const;
    // The computer's move, due 1000 ms after a settling in the opponent's turn; one is pending at most.
    void computer_swap();

    // ---- stalemate, hints and quake -----------------------------------------------------------
    // The board came to rest: the bad move judged, the moves listed, a strike when there are none,
    // else the fight turn and the hint timer.
    void on_settled();
    // The talks asked for with talk_at_rest, once one may open.
    void start_due_talks();
    // Raises the quake, at most to 3.0.
    void add_quake(float amount);
    // The side whose turn just ended loses one shield charge.
    void spend_aura_charge();
    // The idle hint while the board is played, every 6000 ms of stillness.
    void update_hint();

    // ---- fight, liana and the timed rules ---------------------------------------------------
    // A hit (amount above 0) or a heal of fighter who; nothing once the level is over. A hit on a fighter
    // with shield charges goes back at the attacker (to no side when both are shielded) and
    // changes neither its health nor its charges. Health stops at 0; a heal has no upper bound.
    void hit_fighter(int who, int amount, const Vector2<float>& position);
    // Each frame of play, between the match step and gravity: a due liana growth in the player's
    // turn, its next time, the excluded kind's and the bonus time's countdowns, the shields.
    void update_liana(int dt);
    // One growth attempt over the active rectangle, below the level's liana share.
    void grow_liana();
    // Each fighter's "shield" picture follows its charges: "disappear" when idle without any,
    // "appear" when off with some.
    void update_shields();

    // ---- trail ---------------------------------------------------------------------------------
    void set_head(Head* head);
    // Steps along the road from the cell, onwards from the direction (-1: any), until it ends, with
    // the cell reached in end. At most one step per cell of the table: -1 for a road that runs in
    // a circle.
    int road_steps(const Vector2<int>& from, int direction, Vector2<int>* end) const;
    // Level start in trail rules: the road's end, then the car on the start cell and the head one
    // road cell ahead, both facing along the road. A road that does not end, or has no cell for
    // the head, fails with an Exception.
    void place_train();
    // The view two cells ahead of the head, the background scrolled with it, the blink due in 3 s.
    void view_ahead_of_head();
    // The blink running along the road ahead of an idle head, and the shine sweeping over the
    // board every minute.
    void update_road(int dt);
    // The view creeps toward two cells ahead of the head, at most 100 pixels per second.
    void follow_head(int dt);

    // ---- powerups, camera quake, shock waves and event sounds ----
    // The cell offsets a bomb of that shape hits, rows from the top: 1 a diamond of radius 1 (5
    // cells), 2 a 3 x 3 square (9), 3 a diamond of radius 2 (13), any other a 5 x 5 square (25).
    static std::vector<Vector2<int>> bomb_shape(int level);
    // The panel's pick of a powerup. Refused (false) after the level's end, in fight rules, and
    // for a powerup that is not ready (a sound and a talk). Hammer, bomb, nippers and shocker arm
    // or disarm their mode; the clock and the frog act at once and spend their charge.
    bool activate_powerup(Powerup p);
    // The armed mode applied to a pressed cell of the active rectangle; a wrong target spends
    // nothing and leaves the mode armed.
    void apply_powerup(const Vector2<int>& at);
    // One frog flying from the screen's lower right to the cell; its strike lands when it arrives.
    void launch_frog(int x, int y);
    // The tokens the armed powerup would hit tremble under the mouse.
    void preview_powerup();
    // More time for the level, never more than ten minutes (longest_level_limit) left.
    void add_time(int ms);
    // The quake decays and shakes the board; the view follows the head.
    void update_camera(int dt);
    // Each shock wave pushes every token once as its ring passes.
    void update_waves();
    // Plays what the frame's rules noted down, once each, and empties the notes.
    void play_event_sounds();

    // ---- members, in their designed order --------------------------------------------------
    Socket<void(GameState)> m_state_changed;
    Socket<void(PowerupMode)> m_powerup_mode_changed;
    Socket<void(bool)> m_halfway;
    Socket<void(const CargoInfo&)> m_cargo_given;
    Socket<void(Powerup, int, const Vector2<float>&)> m_powerup_won;
    GameRules m_rules = gr_normal;
    Vector2<int> m_grid{0, 0};
    std::vector<SharedPtr<Cell>> m_cells;
    Vector2<int> m_size{0, 0};
    std::list<SharedPtr<Item>> m_items;
    // RemovedFlag::marks() at the last walk of purge_items; all ones when the list was replaced.
    u64 m_purged_marks = ~u64(0);
    int m_kind_count = 5;
    int m_time_limit = 240000;
    Vector2<int> m_start{0, 0};
    Vector2<int> m_gravity{0, 1};
    WeakPtr<Head> m_head;
    int m_level = 0;
    std::array<Fighter, 2> m_fighters;
    int m_start_gold = 0;
    int m_blocks = 0;
    int m_initial_plates = 0;
    int m_initial_blocks = 0;
    int m_initial_liana = 0;
    int m_initial_gloom = 0;
    bool m_halfway_done = false;
    int m_demons_limit = 0;
    int m_demons_on_screen = 1;
    int m_demons_spawned = 0;
    int m_demons_killed = 0;
    int m_next_growth = -1;
    int m_growths = 0;
    StrCache m_excluded_kind;
    int m_excluded_time = 0;
    int m_bonus_time = 0;
    int m_time = 0;
    int m_last_move = -1;
    int m_elapsed = 0;
    int m_extra_time = 0;
    std::string m_map_name;
    Vector2<int> m_window{22, 17};
    std::vector<float> m_light;
    std::vector<std::pair<StrCache, int>> m_generation;
    std::vector<Rect<float>> m_outline;
    Rect<float> m_place;
    int m_bad_move = -1;
    StrCache m_bad_talk;
    // The talks waiting for the board at rest, in the order asked.
    std::vector<StrCache> m_due_talks;
    int m_bad_move_debt = 0;
    int m_bad_moves = 0;
    GameState m_state = gs_play;
    PowerupMode m_powerup_mode = pm_none;
    std::array<bool, 2> m_busy{false, false};
    int m_growing_time = 10000;
    int m_growing_share = 20;
    int m_growing_limit = -1;
    bool m_head_light = true;
    Vector2<float> m_background_scroll{-1.0f, -1.0f};
    SharedPtr<Sprite> m_background;
    SharedPtr<Sprite> m_pedestal;
    SharedPtr<Sprite> m_hint;
    Layers m_layers;
    SoundState m_sounds;
    std::array<std::vector<Piece>, 2> m_border;
    WeakPtr<Token> m_selected;
    WeakPtr<Token> m_hover;
    Vector2<int> m_cursor{-1, -1};
    std::list<Swap> m_swaps;
    std::vector<PossibleSwap> m_possible;
    std::map<int, std::vector<Item*>> m_by_layer;
    Vector2<float> m_view_point{-512.0f, -384.0f};
    Vector2<int> m_road_end{0, 0};
    std::array<int, 2> m_road_state{0, -1};
    bool m_falling = false;
    int m_state_time = 0;
    float m_quake = 0.0f;
    Vector2<int> m_shake{0, 0};
    int m_shake_left = 0;
    Vector2<int> m_shake_target{0, 0};
    std::vector<Wave> m_waves;
    std::array<int, 4> m_road_timers{-1, -1, -1, -1};
    std::array<SampleVariants, 4> m_explode_token_samples;
    SampleVariants m_explode_tones;
    SampleVariants m_explode_samples;
    ResHandle<Sample> m_plate_sample{""};
    ResHandle<Sample> m_chain_sample{""};
    ResHandle<Sample> m_liana_sample{""};
    ResHandle<Sample> m_gloom_sample{""};
    ResHandle<Sample> m_select_sample{""};
    ResHandle<Sample> m_swap_sample{""};
    ResHandle<Sample> m_mismatch_sample{""};
    ResHandle<Sample> m_win_sample{""};
    ResHandle<Sample> m_fail_sample{""};

    // The guard of the field's delayed work: cleared first by the destructor. Each field, a copy
    // too, has its own.
    struct Liveness {
        Liveness() : flag(new bool(true)) {}
        Liveness(const Liveness&) : Liveness() {}
        Liveness& operator=(const Liveness&) = delete;
        SharedPtr<bool> flag;
    };
    Liveness m_alive;

    // A computer move is scheduled and has not run yet. A copy has no tasks, so nothing pending.
    struct Pending {
        Pending() = default;
        Pending(const Pending&) {}
        Pending& operator=(const Pending&) = delete;
        bool on = false;
    };
    Pending m_computer_pending;

    // Tokens made ahead, by kind, in frames that do nothing else, so that a frame refilling many
    // cells takes them instead of cloning each one's sprite tree then. Only kinds whose making
    // draws no random number are kept; all are dropped when the skin changes. A copy has none.
    struct SpareTokens {
        struct Kind {
            StrCache kind;
            std::vector<SharedPtr<Token>> tokens;
            bool kept = true;
        };
        SpareTokens() = default;
        SpareTokens(const SpareTokens&) {}
        SpareTokens& operator=(const SpareTokens&) = delete;
        std::vector<Kind> kinds;
        u64 skin_changes = 0;
    };
    SpareTokens m_spares;
    // Tokens made, cells hit and effects added in this frame: a frame with none stocks spares.
    int m_frame_events = 0;

    // The level's effect prototypes (the powerups' effects, the shocker's beam, the plates' hits,
    // the floating texts) whose textures and fonts the level's start loaded, so that every effect
    // cloned from them shares the loaded records instead of looking each one up in its first frame.
    // Only the handles loaded there are released, when the field goes. A copy holds none.
    struct HeldTextures {
        HeldTextures() = default;
        HeldTextures(const HeldTextures&) {}
        HeldTextures& operator=(const HeldTextures&) = delete;
        ~HeldTextures();
        // Keeps the handles valid until they are released.
        std::vector<SharedPtr<Sprite>> prototypes;
        std::vector<ResHandleBase*> handles;
    };
    HeldTextures m_effect_textures;
};

// Scrolls a background layer across the design screen: 0 shows its left (top) edge, 1 its right
// (bottom) edge. The sprite stops following its parent's transformation.
void scroll_sprite(Sprite& sprite, const Vector2<float>& scroll);

} // namespace tev

TEV_TYPE_NAME(tev::Field, "class tev::Field");
