#pragma once

// The player of the walkthrough: a scheduler task of the running program that plays the story by
// input alone, on the Mainframe's fake clock. Each of its turns looks at what the screen shows and
// answers it as a player would: a talk is clicked on (or its planned reply button pressed), the
// title's dialogs are answered for a new game, a story scene is skipped, a mission's board is played
// by the level harness's bot through the game frame's own mouse input, and when the map or a
// location waits for the player, the plan's next step is done there. Input goes onto SDL's queue
// under the test's own window id, so the window's pump takes it in as it takes a real click, and
// every nested loop (talks, waits, missions) runs the player's task too.
//
// The plan is a list of chapters, each a list of steps; a step acts once and then waits until its
// check holds. A chapter ends in milestones, checked once its steps are done. A step whose check
// does not hold once the screen waits for the player again stops the walk with a report: the step,
// the room, the last talks and what the check looked at.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/strcache.h"
#include "game/data/questhost.h"
#include "tests/support/boardrest.h"
#include "tests/support/levelharness.h"
#include "tests/support/scenestates.h"

namespace tev {

class Control;
class Field;
class Frame;
class GameFrame;
class LocationFrame;
class MapFrame;
class Zarn;

namespace walk {

class UseProbe;
class Walker;

// One thing the player does, and how to tell that it did what the plan meant.
struct Step {
    std::string what;
    // Acts through input; false when the screen does not offer what the step needs (the walk stops).
    std::function<bool(Walker&)> act;
    // Holds once the step's work is done; checked whenever the screen waits for the player again.
    std::function<bool(Walker&)> done;
    // Shown with a failure: the values the check looked at.
    std::function<std::string(Walker&)> describe;
};

// A named check at the end of a chapter.
struct Milestone {
    std::string what;
    std::function<bool(Walker&)> holds;
    std::function<std::string(Walker&)> describe;
};

struct Chapter {
    std::string name;
    std::vector<Step> steps;
    std::vector<Milestone> milestones;
};

// The story's record of a run: talks, missions and their results, rooms entered, tasks added and
// removed, things given, one line each, in order.
using Trace = std::vector<std::string>;

// The quest's host, passed through, with every talk noted (and the reply it got).
class TracingHost : public QuestHost {
public:
    TracingHost(QuestHost& inner, Trace& trace, std::vector<std::string>& talks)
        : m_inner(inner),
          m_trace(trace),
          m_talks(talks)
    {}
    StrCache talk(StrCache id, bool wait) override;
    void play_sound(StrCache id) override { m_inner.play_sound(id); }
    void wait(int ms) override { m_inner.wait(ms); }
    void set_talk_param(const std::string& key, const std::string& value) override
    {
        m_inner.set_talk_param(key, value);
    }
    void set_talk_sprite(const SharedPtr<Sprite>& sprite) override { m_inner.set_talk_sprite(sprite); }
    QuestHost& inner() const { return m_inner; }

private:
    QuestHost& m_inner;
    Trace& m_trace;
    std::vector<std::string>& m_talks;
};

class Walker {
public:
    // The player's turn, in virtual milliseconds.
    static constexpr int turn_ms = 20;
    // How long the screen may wait for the player after a step before its check must hold.
    static constexpr int settle_ms = 3000;
    // A walk that takes longer than this on the wall clock is stopped as a failure. Only a backstop
    // (a walk that stalls fails on its virtual clock within settle_ms), kept under ctest's limit for
    // the program so that the trace is printed: a sanitizer build on a loaded machine took over
    // fourteen minutes for 23 chapters of the story's boards, at a frame every 10 ms.
    static constexpr int wall_limit_s = 2100;

    Walker(Zarn& app, std::vector<Chapter> plan, std::uint32_t seed);
    ~Walker();
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // Adds the player's task to the Mainframe, before the program starts: once the window is open
    // it takes the input and seeds the generator, and from then on plays.
    void begin();

    // ---- results ---------------------------------------------------------------------------
    bool finished() const { return m_finished; }
    const std::string& failure() const { return m_failure; }
    const Trace& trace() const { return m_trace; }
    // Chapters whose milestones all held, in order.
    const std::vector<std::string>& chapters_done() const { return m_chapters_done; }
    // Mission ids with their results (5 won, 4 lost), in play order.
    const std::vector<std::pair<int, int>>& missions() const { return m_missions; }
    int virtual_ms() const;
    const std::vector<std::string>& talks() const { return m_talks; }
    // What the completion query counted on the first showing of the map, after the new game.
    int completion_total() const { return m_completion_total; }
    // Once the plan has ended: the game data's rooms the profile never opened and missions never
    // won.
    const std::vector<int>& rooms_not_opened() const { return m_rooms_not_opened; }
    const std::vector<int>& missions_not_won() const { return m_missions_not_won; }

    // ---- what steps use ----------------------------------------------------------------------
    // A left click at a design point.
    void click(Vector2<float> design);
    void key(int vk);
    MapFrame* map() const;
    // The title is on top again after the game was played (the story's end leads there).
    bool back_at_title() const;
    // Frames stacked now, and when the title first offered "play".
    std::size_t frame_count() const;
    std::size_t title_frame_count() const { return m_title_frames; }
    // Frames stacked when the map was first shown.
    std::size_t map_frame_count() const { return m_map_frames; }
    LocationFrame* location() const;
    // The screen point of the map's room, or none.
    std::optional<Vector2<float>> room_point(int room) const;
    // The screen point of a zone of the current location, or none when no zone has that name.
    std::optional<Vector2<float>> zone_point(const std::string& name) const;
    // The screen point of the knapsack slot holding the thing, or none.
    std::optional<Vector2<float>> thing_point(StrCache thing) const;
    // Replies chosen for the quest's talks by id; a talk not listed gets "yes" when it offers it
    // ("restart" for a lost level, which is played again), else its first button.
    std::map<std::string, std::string> replies;
    // Talks heard since the current step began (for a step that only checks, since the one before
    // it began).
    const std::vector<std::string>& step_talks() const { return m_step_talks; }
    bool talked(const std::string& id) const;
    // Talks heard since the walk began.
    bool heard(const std::string& id) const;
    // Missions won since the walk began.
    bool won(int mission) const;
    // The thing the quest says is held; empty for none.
    std::string held;
    // The story's tables of what each location shows in each state, set before begin(): before
    // each step and at each chapter's end, the location on top must show what its table says.
    const std::map<int, test::SceneStates>* scene_states = nullptr;
    // How many times a location's scene was held to its table.
    int scene_checks() const { return m_scene_checks; }
    // Set before begin(): before each step taken in a location, every thing held is used on every
    // zone there (useprobe.h).
    UseProbe* use_probe = nullptr;

    // ---- the modest player ------------------------------------------------------------------
    // Set before begin(): one move every modest_move_ms of game time, the first listed useful
    // move (test::Bot::first_useful) rather than a random one.
    bool modest = false;
    static constexpr int modest_move_ms = 2000;
    // A purchase about to be made: noted in the trace with the gold held, the price, the mine
    // boards played since the purchase before and the hints the quest had open (the mine's own
    // left out) when the last of those boards was won, or now when none was played.
    void note_purchase(const std::string& thing, int gold, int price);
    struct Purchase {
        std::string thing;
        int gold = 0, price = 0;
        int mine_boards = 0, mine_wins = 0;
        std::string hints;
    };
    const std::vector<Purchase>& purchases() const { return m_purchases; }
    // Each board's first play, in play order: the mission, whether it was won without a restart,
    // the player's moves on it, the game time it took and, in a duel, the player's lowest health
    // (-1 on other boards).
    struct FirstTry {
        int mission = 0;
        bool won = false;
        int moves = 0;
        int ms = 0;
        int lowest_health = -1;
    };
    const std::vector<FirstTry>& first_tries() const { return m_first_tries; }

    // Every talk seen over a board: as it showed, and again if the board stirred under it. The board
    // is judged from its tokens and cells (test::look_at_board), not from the field's own rule.
    struct TalkOverBoard {
        std::string talk;
        int mission = 0;
        bool showing = false; // noted while it showed, not as it opened
        test::BoardLook look;
    };
    const std::vector<TalkOverBoard>& talks_over_board() const { return m_talks_over_board; }

private:
    void turn();
    void take_input();
    bool answer_talk();
    bool answer_title(Control& title);
    void play_board(GameFrame& frame);
    void look_under_talk();
    void end_first_try(bool won);
    // A duel's end: the player's lowest health and both fighters' health, noted in the trace.
    void note_duel();
    void watch_screens();
    // The map or a location waits for the player: no fade, no talk, the quest idle.
    bool waiting_for_player() const;
    void next_step();
    // False, after failing the walk, when the location on top is out of step with its table.
    bool scene_in_step();
    void fail(const std::string& why);
    void stop_program();
    void take_census();

    Zarn& m_app;
    bool m_verbose = false;
    std::size_t m_printed = 0;
    int m_last_status = -1;
    std::chrono::steady_clock::time_point m_wall_limit;
    std::vector<Chapter> m_plan;
    std::uint32_t m_seed;
    std::uint32_t m_input = 0;
    // A press at client pixels for the next turn.
    std::optional<Vector2<int>> m_press;
    std::uintptr_t m_task = 0;
    int m_start_ms = 0;
    int m_end_ms = 0;

    std::size_t m_chapter = 0;
    std::size_t m_step = 0;
    bool m_acted = false;
    int m_idle_since = -1;
    bool m_finished = false;
    bool m_stopping = false;
    std::string m_failure;
    std::vector<std::string> m_chapters_done;

    int m_completion_total = 0;
    Trace m_trace;
    std::vector<std::string> m_talks;
    std::vector<std::string> m_step_talks;
    std::size_t m_talks_at_step = 0;
    std::vector<std::pair<int, int>> m_missions;
    std::optional<TracingHost> m_host;

    // Screens seen, for the trace.
    Frame* m_seen_top = nullptr;
    int m_seen_room = -1;
    // The map has been shown: the title from then on is the one the game returns to.
    bool m_played = false;
    std::size_t m_title_frames = 0;
    std::size_t m_map_frames = 0;
    std::vector<int> m_rooms_not_opened;
    std::vector<int> m_missions_not_won;
    GameFrame* m_board = nullptr;
    int m_board_mission = 0;
    GameState m_board_result = gs_play;
    test::Bot m_bot;
    // A selection pressed on the board, waiting for its second cell.
    std::optional<Vector2<int>> m_second;
    int m_board_wait = 0;
    int m_last_move = -1000000;
    int m_board_moves = 0;
    int m_board_start = 0;
    // The player's lowest health on the duel on screen; the int's maximum on other boards.
    int m_board_low = std::numeric_limits<int>::max();
    bool m_board_first = false;
    std::vector<int> m_played_boards;
    std::vector<Purchase> m_purchases;
    int m_mine_boards = 0;
    int m_mine_wins = 0;
    std::optional<std::string> m_mine_hints;
    std::vector<FirstTry> m_first_tries;
    int m_scene_checks = 0;
    // When the scene was first seen out of step with the table, -1 while it agrees.
    int m_scene_off_since = -1;
    static constexpr int scene_settle_ms = 500;
    std::vector<TalkOverBoard> m_talks_over_board;
    bool m_talk_was_over_board = false;

    // The talk or dialog answered last, and when (each is answered once per showing).
    const void* m_answered = nullptr;
    std::size_t m_answered_phrases = 0;
    int m_answered_at = 0;
    Frame* m_skipped_scene = nullptr;
    Frame* m_clicked_intro = nullptr;
    std::string m_title_dialog;
    int m_title_since = -1;
};

} // namespace walk
} // namespace tev
