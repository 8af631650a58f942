/*
 * Plays a level's field frame by frame on a fake clock, taking presses from a script and from a
 * bot, and checks the board's bookkeeping after each frame. A step feeds the input, runs the
 * scheduler up to the frame's time, updates the field and stores broken invariants as faults.
 * Presses made through the harness are recorded with their frame number, so a run can be written
 * as text and played again. The bot draws from a random stream of its own and leaves the field's
 * stream untouched, and the board hash lets two runs be compared by one number.
 */
#include "tests/support/levelharness.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "engine/app/mainframe.h"
#include "engine/base/buffer.h"
#include "engine/base/crtrand.h"
#include "engine/base/rtti.h"
#include "engine/base/stream.h"
#include "game/data/profile.h"
#include "game/field/block.h"
#include "game/field/matchgrid.h"
#include "game/field/prize.h"
#include "game/screens/gameframe.h"
#include "tests/support/fakeclock.h"

namespace tev::test {

namespace {

// A prize item that has begun to open has already handed its cell to the block it became.
bool opening_prize(const Item& item)
{
    const auto* prize = dynamic_cast<const Prize*>(&item);
    return prize && prize->is_opening();
}

std::string cell_text(const Vector2<int>& c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

std::string item_text(const Item& item) { return rtti::type_name_of(&item).str(); }

// Counts the calling thread's CPU time only, so waiting and other threads do not add to the
// measured cost of the checks.
double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

// ---- input script ------------------------------------------------------------------------------

std::string InputScript::to_text() const
{
    std::ostringstream out;
    // Nine significant digits bring any float back from the text unchanged; the default six would
    // shift some presses slightly on replay.
    out << std::setprecision(9);
    for (const Press& p : presses) {
        if (p.powerup >= 0)
            out << p.frame << " pick " << p.powerup << '\n';
        else
            out << p.frame << ' ' << p.position.x << ' ' << p.position.y << '\n';
    }
    return out.str();
}

InputScript InputScript::from_text(const std::string& text)
{
    InputScript script;
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::istringstream words(line);
        Press p;
        std::string rest;
        const bool pick = line.find("pick") != std::string::npos;
        // A negative powerup is refused here because a negative value is what marks an entry as a
        // press on the board.
        const bool read = pick ? (words >> p.frame >> rest && rest == "pick" && words >> p.powerup && p.powerup >= 0)
                               : bool(words >> p.frame >> p.position.x >> p.position.y);
        // Leftover words are an error too: "12 100 40 7" throws instead of losing the 7.
        if (!read || (words >> rest))
            throw std::runtime_error("input script line " + std::to_string(n) +
                                     " is not \"frame x y\" or \"frame pick p\": " + line);
        script.presses.push_back(p);
    }
    return script;
}

// ---- harness -----------------------------------------------------------------------------------

LevelHarness::LevelHarness(SharedPtr<Field> field) : m_field(std::move(field))
{
    Mainframe* mf = Mainframe::instance();
    m_clock = mf ? dynamic_cast<FakeClock*>(&mf->clock()) : nullptr;
    if (!m_field || !m_clock)
        throw std::logic_error("LevelHarness needs a field and a Mainframe on a FakeClock");
    m_states.push_back(m_field->m_state);
    sign_instant(m_field->m_state_changed, this, [this](GameState s) { m_states.push_back(s); });
    // As the game frame does: it hears the result after the frame that reached it, shows it, and
    // lets the board go.
    sign_deffered(m_field->m_state_changed, &m_states, [field = m_field.get(), live = m_live](GameState s) {
        if (*live && (s == gs_fail || s == gs_win))
            field->set_state(gs_border_out);
    });
    sign_deffered(m_field->m_cargo_given, &m_states,
                  [field = m_field.get(), live = m_live](const Field::CargoInfo& info) {
                      if (*live)
                          GameFrame::answer_cargo(*field, info);
                  });
}

LevelHarness::~LevelHarness()
{
    // Disconnecting comes first, so no new answer can be queued while the pending ones are being
    // removed below.
    m_field->m_state_changed.disconnect_owner(this);
    m_field->m_state_changed.disconnect_owner(&m_states);
    m_field->m_cargo_given.disconnect_owner(&m_states);
    // Removing the answers still pending runs them: they find the harness gone and do nothing.
    *m_live = false;
    if (Mainframe* mf = Mainframe::instance()) {
        mf->remove_task(owner_id(&m_states));
        mf->remove_task(owner_id(&m_frame));
    }
}

void LevelHarness::press(const Vector2<float>& position)
{
    // Recorded under the count of frames finished so far, which is the count input() compares
    // with, so a replay makes the press in the same frame.
    m_recorded.presses.push_back({m_frame, position});
    m_field->on_press(position, 1);
}

void LevelHarness::pick_powerup(Powerup p)
{
    m_recorded.presses.push_back({m_frame, {}, p});
    m_field->activate_powerup(p);
}

void LevelHarness::play_script(InputScript script)
{
    m_script = std::move(script);
    m_next_press = 0;
}

void LevelHarness::input()
{
    // Entries already overdue are played as well, not only those of this exact frame. They go
    // strictly in list order: with frames 3, 10, 5 the last one waits until frame 10.
    while (m_next_press < m_script.presses.size() && m_script.presses[m_next_press].frame <= m_frame) {
        const Press& p = m_script.presses[m_next_press++];
        if (p.powerup >= 0)
            pick_powerup(static_cast<Powerup>(p.powerup));
        else
            press(p.position);
    }
    if (!m_bot)
        return;
    if (m_bot->m_powerups && Bot::can_move(*m_field)) {
        if (const int p = m_bot->ready_powerup(); p >= 0) {
            pick_powerup(static_cast<Powerup>(p));
            ++m_bot->m_used[static_cast<std::size_t>(p)];
            // An armed powerup takes the next press; off the board disarms it.
            if (m_field->m_powerup_mode != pm_none) {
                const std::optional<Vector2<int>> target = m_bot->pick_target(*m_field);
                press(target ? Field::cell_to_pixel(*target) : Vector2<float>(-1000.0f, -1000.0f));
                return;
            }
        }
    }
    // Reached also after a powerup that needed no target; pick() tests can_move() again, so no
    // swap is tried if the powerup left the board busy.
    if (const std::optional<Bot::Move> move = m_bot->pick(*m_field)) {
        press(Field::cell_to_pixel(move->first));
        press(Field::cell_to_pixel(move->second));
        ++m_bot->m_moves;
    }
}

void LevelHarness::advance_clock(int dt_ms)
{
    // The frame is a run-once task due dt_ms from now: the scheduler runs whatever falls due
    // before it, sleeping (on the fake clock) exactly up to it.
    Mainframe* mf = Mainframe::instance();
    const int deadline = m_clock->now() + dt_ms;
    bool reached = false;
    mf->add_task([&reached] { reached = true; }, owner_id(&m_frame), dt_ms, Mainframe::run_once);
    mf->run_while([&reached] { return !reached; });
    if (!reached) {
        // A stopped scheduler runs nothing; the frame's time still passes.
        mf->remove_task(owner_id(&m_frame));
        // Set to the deadline, not advanced by dt_ms, since tasks may have moved the clock
        // already: from 1000 with a step of 16, stopped at 1010, it must end at 1016, not 1026.
        m_clock->set(deadline);
    }
}

void LevelHarness::step(int dt_ms)
{
    input();
    advance_clock(dt_ms);
    m_field->update(dt_ms, false);
    // Counted before the checks, so faults and after_frame of the first step say frame 1, while
    // the presses made in it are recorded as frame 0.
    ++m_frame;
    const double start = m_time_checks ? thread_cpu_seconds() : 0.0;
    for (std::string& what : check_invariants(*m_field))
        m_faults.push_back({m_frame, std::move(what)});
    if (m_time_checks)
        m_checks_seconds += thread_cpu_seconds() - start;
    if (after_frame)
        after_frame(m_frame);
}

bool LevelHarness::run_until(const std::function<bool()>& pred, int max_frames, int dt_ms)
{
    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step allowed.
    for (int i = 0; i < max_frames; ++i) {
        if (pred())
            return true;
        step(dt_ms);
    }
    return pred();
}

std::string LevelHarness::fault_text() const
{
    std::string text;
    for (const Fault& f : m_faults)
        text += "frame " + std::to_string(f.frame) + ": " + f.what + "\n";
    return text;
}

std::vector<std::string> LevelHarness::check_invariants(const Field& field)
{
    std::vector<std::string> broken;
    // Sorted once per step: a node per item would be most of a whole level's cost in the sanitizer build.
    std::vector<const Item*> listed;
    listed.reserve(field.m_items.size());
    for (const SharedPtr<Item>& item : field.m_items)
        listed.push_back(item.get());
    std::sort(listed.begin(), listed.end());
    const auto is_listed = [&listed](const Item* item) { return std::binary_search(listed.begin(), listed.end(), item); };

    int blocks = 0;
    for (const SharedPtr<Item>& item : field.m_items) {
        // Removed items count neither as blocks nor as holders of cells, but they stay in the
        // sorted list, so a cell still pointing to one is not reported.
        if (item->m_removed)
            continue;
        // Counted ahead of the dying test below: a dying block still belongs in m_blocks until it
        // is marked removed.
        if (dynamic_cast<const tev::Block*>(item.get()))
            ++blocks;
        const auto* token = dynamic_cast<const Token*>(item.get());
        if (!token || token->m_dying || opening_prize(*token))
            continue;
        // A token must be held by every cell it covers: one of 2 x 1 at (3, 4) needs both (3, 4)
        // and (4, 4).
        const Vector2<int> dims = token->dims();
        for (int y = 0; y < dims.y; ++y)
            for (int x = 0; x < dims.x; ++x) {
                const Vector2<int> at = token->m_cell + Vector2<int>(x, y);
                const SharedPtr<Cell> c = field.cell(at);
                if (!c || c->m_token.get() != token)
                    broken.push_back(item_text(*token) + " of cell " + cell_text(token->m_cell) +
                                     " is not held by cell " + cell_text(at));
            }
    }

    for (int y = 0; y < field.m_grid.y; ++y)
        for (int x = 0; x < field.m_grid.x; ++x) {
            const SharedPtr<Cell> c = field.cell({x, y});
            if (c && c->m_token && !is_listed(c->m_token.get()))
                broken.push_back("cell " + cell_text({x, y}) + " holds an unlisted " + item_text(*c->m_token));
        }

    if (blocks != field.m_blocks)
        broken.push_back("m_blocks is " + std::to_string(field.m_blocks) + " with " + std::to_string(blocks) +
                         " blocks listed");

    // The items are read here as plain pointers, and an unlisted one may no longer exist, so only
    // its address is compared and the message names the layer instead.
    for (const auto& [layer, items] : field.m_by_layer)
        for (const Item* item : items)
            if (!is_listed(item))
                broken.push_back("layer " + std::to_string(layer) + " indexes an unlisted item");
    return broken;
}

// ---- bot ---------------------------------------------------------------------------------------

bool Bot::can_move(const Field& field)
{
    // A cell still selected would turn the bot's first press into the second half of someone
    // else's swap, so it rules out a move.
    return field.m_state == gs_play && !field.m_busy[0] && !field.m_busy[1] && field.m_swaps.empty() &&
        field.m_powerup_mode == pm_none && !field.m_selected.lock();
}

namespace {

// A cell the screen shows: its centre inside the field's place, when it has one.
bool shown(const Field& field, const Vector2<int>& cell)
{
    const Rect<float>& place = field.m_place;
    // A place without width or height gives nothing to test against, so every cell then counts as
    // shown.
    return place.width <= 0.0f || place.height <= 0.0f ||
        place.contains(Field::cell_to_pixel(cell) - field.m_view_point);
}

} // namespace

std::optional<Bot::Move> Bot::pick(Field& field)
{
    if (!can_move(field))
        return std::nullopt;
    const Rect<int> r = field.active_rect();
    // Swaps are found in the rectangle's own coordinates: with its corner at (4, 2), a swap's cell
    // (1, 0) is field cell (5, 2).
    const Vector2<int> origin(r.x, r.y);
    MatchGrid grid = field.match_grid(r);
    std::vector<Move> moves;
    int best = 0;
    // Only what the player sees is played.
    const auto seen = [&](const PossibleSwap& p) { return shown(field, p.a + origin) && shown(field, p.b + origin); };
    // This mode draws no random number: it takes the first visible swap that scores, or failing
    // that the first visible one.
    if (m_first_useful) {
        std::optional<Move> first, useful;
        field.find_possible_swaps(grid, origin, [&](const PossibleSwap& p) {
            if (!seen(p))
                return;
            if (!first)
                first = Move{p.a + origin, p.b + origin};
            if (!useful && p.score > 0)
                useful = Move{p.a + origin, p.b + origin};
        });
        return useful ? useful : first;
    }
    // When aiming, a better score restarts the list and an equal one joins it: scores 3, 5, 2, 5
    // leave the two fives to draw from. Swaps scoring 0 stay only while nothing scores more.
    // Without aiming, every visible swap is kept.
    field.find_possible_swaps(grid, origin, [&](const PossibleSwap& p) {
        if (!seen(p))
            return;
        if (m_aim && p.score > best) {
            best = p.score;
            moves.clear();
        }
        if (!m_aim || p.score >= best)
            moves.push_back({p.a + origin, p.b + origin});
    });
    if (moves.empty())
        return std::nullopt;
    return moves[static_cast<std::size_t>(draw(static_cast<int>(moves.size())))];
}

int Bot::draw(int n)
{
    // The random state is shared with the field, so it is saved, replaced by the bot's own for one
    // draw and put back; otherwise the bot's choices would change what the field draws next.
    const std::uint32_t field_stream = crt_state();
    crt_srand(m_seed);
    const int chosen = rand_below(n);
    m_seed = crt_state();
    crt_srand(field_stream);
    return chosen;
}

bool Bot::play(Field& field)
{
    const std::optional<Move> move = pick(field);
    if (!move)
        return false;
    // These presses go straight to the field, so unlike those made by the harness they are not in
    // its recorded script.
    field.on_press(Field::cell_to_pixel(move->first), 1);
    field.on_press(Field::cell_to_pixel(move->second), 1);
    ++m_moves;
    return true;
}

int Bot::ready_powerup()
{
    const Profile* profile = Profile::current();
    if (!profile)
        return -1;
    for (int k = 0; k < Profile::owned_powerups; ++k) {
        // The search starts after the kind used last, so one that is always ready cannot crowd out
        // the others. With four kinds, using 3 stores 4, which wraps to 0 here.
        const int p = (m_next_powerup + k) % Profile::owned_powerups;
        if (profile->powerup_ready(static_cast<Powerup>(p))) {
            m_next_powerup = p + 1;
            return p;
        }
    }
    return -1;
}

std::optional<Vector2<int>> Bot::pick_target(Field& field)
{
    std::vector<Vector2<int>> cells;
    field.for_each_cell_in(field.active_rect(), [&](const Vector2<int>& at) {
        if (!shown(field, at))
            return;
        const SharedPtr<Cell> c = field.cell(at);
        const Token* t = c->m_token.get();
        // Nippers are aimed at a cell's ice and need no token, but gloom rules the cell out; the
        // other modes need a token that can be destroyed, and the shocker also one whose m_gen is
        // not -1.
        const bool takes = field.m_powerup_mode == pm_nippers
            ? c->m_ice > 0 && !c->m_gloom
            : t && t->can_destroy() && (field.m_powerup_mode != pm_shocker || t->m_gen != -1);
        if (takes)
            cells.push_back(at);
    });
    if (cells.empty())
        return std::nullopt;
    return cells[static_cast<std::size_t>(draw(static_cast<int>(cells.size())))];
}

// ---- level texts -------------------------------------------------------------------------------

Vector2<int> level_text_size(const std::string& text)
{
    Vector2<int> size(0, 0);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Only lines starting with "row " count, and the longest sets the width: "row a b c" and
        // "row a b" give (3, 2).
        if (line.rfind("row ", 0) != 0)
            continue;
        ++size.y;
        std::istringstream cells(line.substr(4));
        int n = 0;
        for (std::string cell; cells >> cell;)
            ++n;
        size.x = std::max(size.x, n);
    }
    return size;
}

// ---- hash --------------------------------------------------------------------------------------

std::uint64_t board_hash(const Field& field)
{
    MemBuffer buffer;
    BStream s(&buffer);
    field.write(s);
    // This is 64-bit FNV-1a: each byte is xored in before the multiplication, so the order of the
    // bytes matters as well as their values.
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](std::uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    for (const u8 byte : buffer.data())
        mix(byte);
    // The state is mixed in after the written board, low byte first by shifting, so the result
    // does not depend on the machine's byte order.
    const auto state = static_cast<std::uint32_t>(field.m_state);
    for (int i = 0; i < 4; ++i)
        mix(static_cast<std::uint8_t>(state >> (8 * i)));
    return h;
}

} // namespace tev::test
