#pragma once

// Whole levels without a window: LevelHarness owns a field and drives it as the game frame does,
// one frame per step: the scripted or bot input, the scheduler run up to the frame's time on the
// Mainframe's (fake) clock, then Field::update. It answers a win or a fail with the border out,
// and after every frame checks the field's invariants, noting each broken one with its frame
// number in faults() (the harness never throws or fails a test by itself: tests look at faults).
//
// Needs a Mainframe whose clock is a FakeClock (tests/support/fakeclock.h), which the harness
// advances; the field's deferred signals and delayed work run on it. Won cargo is answered, as
// the game frame does, by GameFrame::answer_cargo.
//
// Bot plays moves the field itself lists, drawn with the classic generator (rand_below) on a
// stream of its own seed: it borrows the generator and gives it back as it found it, so the
// field's draws are the same whether a bot or a script makes the same presses. board_hash is a 64-bit FNV-1a over the field's record and its state:
// equal hashes mean equal boards, for comparing runs, also across processes.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "game/field/field.h"

namespace tev::test {

class FakeClock;

// One press of the left button, at field pixels, before the frame's scheduler run; or, when
// powerup is 0 or more, the panel's pick of that powerup (Field::activate_powerup) instead.
struct Press {
    int frame = 0;
    Vector2<float> position;
    int powerup = -1;
    bool operator==(const Press&) const = default;
};

// A run's input: the presses in frame order. Its text form is one "frame x y" line per press and
// one "frame pick p" line per powerup pick.
struct InputScript {
    std::vector<Press> presses;
    std::string to_text() const;
    // Lines that do not read as three numbers fail with std::runtime_error naming the line.
    static InputScript from_text(const std::string& text);
};

// A broken invariant: the frame after which it was found and what is wrong.
struct Fault {
    int frame = 0;
    std::string what;
};

class Bot;

class LevelHarness {
public:
    // The field must be started (start_new or resume); the harness connects to its state signal.
    explicit LevelHarness(SharedPtr<Field> field);
    ~LevelHarness();
    LevelHarness(const LevelHarness&) = delete;
    LevelHarness& operator=(const LevelHarness&) = delete;

    Field& field() const { return *m_field; }
    const SharedPtr<Field>& field_ptr() const { return m_field; }
    // Frames run so far.
    int frame() const { return m_frame; }

    // One frame of dt_ms: input, the scheduler up to now + dt_ms (work due at that very time runs
    // with the next frame), Field::update, the checks.
    void step(int dt_ms = 40);
    // Steps until pred holds (checked before each frame) or max_frames frames have run; true when
    // it holds.
    bool run_until(const std::function<bool()>& pred, int max_frames, int dt_ms = 40);

    // A left-button press at the position now, noted in the recorded script.
    void press(const Vector2<float>& position);
    // The panel's pick of the powerup now, noted in the recorded script.
    void pick_powerup(Powerup p);
    // Each frame the bot plays whenever it can, through press (so the script records it).
    void use_bot(Bot* bot) { m_bot = bot; }
    // The presses of the script are made at their frames instead.
    void play_script(InputScript script);
    // Called after each frame's checks with the frame number, for taking hashes.
    std::function<void(int)> after_frame;
    // With timing on, the thread CPU time the invariant checks took is summed, so that benchmarks
    // can tell the game's own share of a frame.
    void time_checks(bool on) { m_time_checks = on; }
    double checks_seconds() const { return m_checks_seconds; }

    const InputScript& recorded() const { return m_recorded; }
    // The field's state when the harness took it, then every state its signal reported.
    const std::vector<int>& states() const { return m_states; }
    const std::vector<Fault>& faults() const { return m_faults; }
    // The faults as lines, for a test's failure message.
    std::string fault_text() const;

    // What is wrong with the field now, one line per broken invariant; empty when all hold.
    static std::vector<std::string> check_invariants(const Field& field);

private:
    void input();
    void advance_clock(int dt_ms);

    SharedPtr<Field> m_field;
    SharedPtr<bool> m_live{new bool(true)};
    FakeClock* m_clock = nullptr;
    int m_frame = 0;
    Bot* m_bot = nullptr;
    InputScript m_script;
    std::size_t m_next_press = 0;
    InputScript m_recorded;
    std::vector<int> m_states;
    std::vector<Fault> m_faults;
    bool m_time_checks = false;
    double m_checks_seconds = 0.0;
};

// A player that makes one of the field's possible moves whenever the board rests in its turn.
class Bot {
public:
    using Move = std::pair<Vector2<int>, Vector2<int>>;

    explicit Bot(std::uint32_t seed = 1) : m_seed(seed) {}

    // The board has settled in the player's turn: state 2, nothing busy, no swap pending, no
    // powerup armed, nothing selected.
    static bool can_move(const Field& field);
    // A move from find_possible_swaps over the active rectangle, in field cells, chosen with
    // rand_below on the bot's stream; none when the board is not settled or has no move. With a
    // place set on the field, only moves whose cells it shows.
    std::optional<Move> pick(Field& field);
    // With aiming on, the bot chooses only among the moves the field scores highest, when that
    // score is above 0: as a player who goes for the goals (a plate, ice, a stone above) or, in a
    // fight, for the cargo, which the board shows. It still draws one number a move.
    void aim(bool on) { m_aim = on; }
    // With first-useful on, the bot takes the first listed move that scores above 0, else the first
    // listed move: a player who sees a move towards the goals and makes it without weighing the
    // rest. It draws no number.
    void first_useful(bool on) { m_first_useful = on; }
    // Picks and plays the move by pressing both cells; false when there was none.
    bool play(Field& field);

    // Moves played so far.
    int moves() const { return m_moves; }

    // With powerups on, whenever the board rests in its turn the bot first picks a ready powerup,
    // taking them in turn, and presses a target the armed one accepts (a cell chosen on its
    // stream), or off the board when there is none.
    void use_powerups(bool on) { m_powerups = on; }
    // A ready owned powerup, the one after the last picked first; -1 for none.
    int ready_powerup();
    // A cell the armed powerup accepts: a token it may destroy (of a kind, for the shocker), or
    // ice without gloom for the nippers; none when no cell does.
    std::optional<Vector2<int>> pick_target(Field& field);
    // Picks of each powerup so far, hammer to frog.
    const std::array<int, 6>& powerups_used() const { return m_used; }

private:
    friend class LevelHarness;
    // rand_below(n) on the bot's own stream; the field's stream is left as it was.
    int draw(int n);

    std::uint32_t m_seed;
    int m_moves = 0;
    bool m_powerups = false;
    bool m_aim = false;
    bool m_first_useful = false;
    int m_next_powerup = 0;
    std::array<int, 6> m_used{};
};

// FNV-1a (64-bit) over the bytes Field::write gives, then the state as 4 little-endian bytes.
std::uint64_t board_hash(const Field& field);

// A level text's size in cells: its "row" lines, and the most cells in one of them.
Vector2<int> level_text_size(const std::string& text);

} // namespace tev::test
