/*
 * Plays the running game by itself, following a plan of chapters and steps, by feeding it mouse,
 * key and window events and checking what its state becomes. A periodic task calls turn(), which
 * first notes what has changed on screen and then handles whatever is in front: a pending press, a
 * talk, the intro, the title, a scene or a board. When none of these claims the turn, next_step()
 * acts on the plan, and it advances only after the game has stood idle for a while. The talks,
 * mission results and trace gathered on the way are what steps and milestones are checked against.
 * The run ends once m_stopping is set, either by a failure or by the end of the plan.
 */
#include "tests/game/walk/walker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <typeinfo>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/base/signal.h"
#include "engine/base/textutil.h"
#include "engine/skin/textpreprocessor.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/dialog.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/shell.h"
#include "engine/window/apiwindow.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questdata.h"
#include "game/data/zone.h"
#include "game/field/field.h"
#include "game/main/zarn.h"
#include "game/screens/balloon.h"
#include "game/screens/gameframe.h"
#include "game/screens/introframe.h"
#include "game/screens/knapsack.h"
#include "game/screens/locationframe.h"
#include "game/screens/maindlg.h"
#include "game/screens/mapframe.h"
#include "game/screens/questpanel.h"
#include "game/screens/sceneframe.h"
#include "game/screens/selectprofiledlg.h"
#include "game/screens/talkdlg.h"
#include "game/screens/titleframe.h"
#include "game/service/game.h"
#include "platform/sdl/events.h"
#include "platform/sdl/inject.h"
#include "tests/game/walk/useprobe.h"

namespace tev::walk {

namespace {

// Milliseconds on the mainframe's clock, in which the pauses and timeouts of the walk are
// measured; the wall limit uses the steady clock instead. The mainframe must exist.
int now_ms() { return Mainframe::instance()->clock().now(); }

// to_screen() changes the point in place, so the centre is first taken in the control's own
// coordinates. Halves round down: a control of 101 by 40 starts from (50, 20).
Vector2<float> centre_of(const Control& c)
{
    Vector2<int> p(c.size().x / 2, c.size().y / 2);
    c.to_screen(p);
    return {float(p.x), float(p.y)};
}

// The topmost dialog still open, depth first.
Dialog* open_dialog(Control& under)
{
    Dialog* found = nullptr;
    std::function<void(Control*)> visit = [&](Control* c) {
        // An invisible control hides its whole subtree, so a dialog under it does not count as
        // open.
        if (!c->visible())
            return;
        // A later find replaces an earlier one, so a nested dialog wins over its parent and a
        // later sibling over an earlier one. A dialog that already has a result is passed over,
        // but its children are still visited.
        if (auto* d = dynamic_cast<Dialog*>(c); d && d->result() == Dialog::result_none())
            found = d;
        c->for_each_child(visit);
    };
    visit(&under);
    return found;
}

TalkDlg* talk_dialog()
{
    Game* game = Game::instance();
    return game ? game->talk_dialog() : nullptr;
}

// True guarantees a dialog and at least one phrase; answer_talk() and look_under_talk()
// dereference both without testing again.
bool talk_showing()
{
    TalkDlg* dlg = talk_dialog();
    return dlg && dlg->visible() && !dlg->phrases().empty();
}

} // namespace

// The id is stored before the inner host is called, so anything that runs during that call already
// finds this talk as the last one. The trace line has to wait until afterwards, because it
// includes the reply.
StrCache TracingHost::talk(StrCache id, bool wait)
{
    m_talks.push_back(id.str());
    const StrCache reply = m_inner.talk(id, wait);
    m_trace.push_back("talk " + id.str() + (reply.str().empty() ? "" : " -> " + reply.str()));
    // To read the story as it is told: each phrase's words under the talk's line.
    if (std::getenv("WALK_TALK_TEXTS"))
        if (const TalkData* record = GameData::talk(id))
            for (const TalkPhrase& phrase : record->m_phrases) {
                std::u16string words;
                preprocess_text(phrase.m_text, words);
                m_trace.push_back("    " + to_narrow(words));
            }
    return reply;
}

// The seed is used twice: the bot takes it here, and take_input() later gives it to the game's own
// random generator.
Walker::Walker(Zarn& app, std::vector<Chapter> plan, std::uint32_t seed)
    : m_app(app),
      m_plan(std::move(plan)),
      m_seed(seed),
      m_bot(seed)
{}

// The periodic task holds this pointer, so it must be gone before the walker is. If the mainframe
// has already been destroyed there is nothing to remove it from.
Walker::~Walker()
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(m_task);
}

namespace {

// The hints of every opened room but the mine's own, as the mine's pay asks for them.
std::string hints_besides_the_mine()
{
    if (!GameData::instance())
        return {};
    Quest::HintList list;
    GameData::quest().all_hints(list);
    Quest::drop_mine_hint(list);
    std::string text;
    // Pairs are joined by single spaces with none in front: room 3 with code 12 and room 7 with
    // code 40 give "3:12 7:40".
    for (const auto& [room, code] : list)
        text += (text.empty() ? "" : " ") + std::to_string(room) + ":" + code;
    return text;
}

} // namespace

// Prefers the hints saved at the last mine win since the previous purchase; without such a win it
// takes those open now.
void Walker::note_purchase(const std::string& thing, int gold, int price)
{
    const std::string hints = m_mine_hints ? *m_mine_hints : hints_besides_the_mine();
    m_purchases.push_back({thing, gold, price, m_mine_boards, m_mine_wins, hints});
    m_trace.push_back("buy " + thing + " for " + std::to_string(price) + " holding " + std::to_string(gold) +
                      " after " + std::to_string(m_mine_boards) + " mine boards (" + std::to_string(m_mine_wins) +
                      " won), hints open: {" + hints + "}");
    // The counts and the saved hints belong to one purchase, so they start afresh for the next
    // one.
    m_mine_boards = 0;
    m_mine_wins = 0;
    m_mine_hints.reset();
}

void Walker::begin()
{
    m_bot.first_useful(modest);
    // The variable only has to be set; even an empty value turns the printing on.
    m_verbose = std::getenv("WALK_VERBOSE") != nullptr;
    // A limit in real time catches a walk that hangs or crawls while its virtual clock says little
    // about it.
    m_wall_limit = std::chrono::steady_clock::now() + std::chrono::seconds(wall_limit_s);
    m_start_ms = now_ms();
    m_task = Mainframe::instance()->add_task([this] { turn(); }, 0, turn_ms, Mainframe::periodic);
    // The game runs its loop without sleeping, where only the real clock would move on; on the
    // fake clock the loop sleeps until the next task is due, and the sleep moves the clock.
    Mainframe::instance()->add_task(
        [this] {
            if (m_app.shell())
                m_app.shell()->set_sleep_mode(0);
        },
        0, 0, Mainframe::run_once);
}

void Walker::take_input()
{
    // Only input under this id reaches the program, and the window counts as active: an inactive
    // program pauses and presents nothing.
    m_input = APIWindow::instance()->window_id() + 1000;
    APIWindow::instance()->set_input_window_id(m_input);
    sdl::inject::window_event(m_input, sdl::EventKind::focus_gained);
    sdl::inject::window_event(m_input, sdl::EventKind::restored);
    crt_srand(m_seed);
}

// After the stop this gives the frozen m_end_ms. Both ways of ending store that value before they
// set m_stopping; in the other order they would read back the old one.
int Walker::virtual_ms() const { return Mainframe::instance() && !m_stopping ? now_ms() - m_start_ms : m_end_ms; }

void Walker::click(Vector2<float> design)
{
    // The mouse moves there first; the press comes on the next turn, once the screen has seen
    // where the mouse is (the map finds the room under it on its update).
    const Vector2<int> at = APIWindow::instance()->map_point(design);
    sdl::inject::motion(m_input, at.x, at.y);
    // There is room for one pending press: another click before the next turn would replace this
    // one.
    m_press = at;
}

void Walker::key(int vk)
{
    sdl::inject::key(m_input, vk, true);
    sdl::inject::key(m_input, vk, false);
}

void Walker::take_census()
{
    const GameData* data = GameData::instance();
    const Profile* profile = Profile::current();
    if (!data || !profile)
        return;
    for (const auto& [id, room] : data->m_rooms) {
        // A room counts as not opened both when the profile has no entry for it and when its entry
        // is false.
        const auto it = profile->m_rooms.find(id);
        if (it == profile->m_rooms.end() || !it->second)
            m_rooms_not_opened.push_back(id);
        // A room's own mission goes by the room's id, while its numbered ones get id * 100 + key:
        // room 12 with key 3 is looked up as mission 1203.
        if (room.m_mission && !won(id))
            m_missions_not_won.push_back(id);
        for (const auto& entry : room.m_missions)
            if (!won(id * 100 + entry.first))
                m_missions_not_won.push_back(id * 100 + entry.first);
    }
}

// m_played is set on first reaching the map, so the title shown at the start of the program does
// not count. Unlike map() and location(), this needs the shell to exist.
bool Walker::back_at_title() const
{
    return m_played && dynamic_cast<TitleFrame*>(m_app.shell()->frame_manager().top()) != nullptr;
}

std::size_t Walker::frame_count() const { return m_app.shell()->frame_manager().frame_count(); }

MapFrame* Walker::map() const
{
    return m_app.shell() ? dynamic_cast<MapFrame*>(m_app.shell()->frame_manager().top()) : nullptr;
}

LocationFrame* Walker::location() const
{
    return m_app.shell() ? dynamic_cast<LocationFrame*>(m_app.shell()->frame_manager().top()) : nullptr;
}

// Empty unless the map is the top frame and has a sprite for the room.
std::optional<Vector2<float>> Walker::room_point(int room) const
{
    MapFrame* m = map();
    Sprite* sprite = m ? m->room_sprite(room) : nullptr;
    if (!sprite)
        return std::nullopt;
    return sprite->world_center();
}

std::optional<Vector2<float>> Walker::zone_point(const std::string& name) const
{
    if (!GameData::instance())
        return std::nullopt;
    std::vector<Zone*> zones;
    GameData::quest().all_zones(zones);
    // Names may repeat: a matching zone without a sprite is passed over and the search goes on to
    // the next.
    for (Zone* zone : zones)
        if (zone->m_name == name && zone->sprite())
            return zone->position();
    return std::nullopt;
}

std::optional<Vector2<float>> Walker::thing_point(StrCache thing) const
{
    LocationFrame* loc = location();
    MapFrame* m = map();
    // Both a room and the map carry a quest panel with the knapsack; on other screens there is
    // none, and so no point to click.
    QuestPanel* panel = loc ? &loc->quest_panel() : m ? &m->quest_panel() : nullptr;
    if (!panel)
        return std::nullopt;
    Knapsack& knapsack = panel->knapsack();
    const int slot = knapsack.find_slot(thing);
    if (slot < 0)
        return std::nullopt;
    // The slot position is relative to the knapsack and is turned into screen coordinates in
    // place.
    Vector2<int> p = knapsack.slot_position(slot);
    knapsack.to_screen(p);
    return Vector2<float>(float(p.x), float(p.y));
}

// Looks at the talks since the last step that acted, whereas heard() looks at those of the whole
// walk.
bool Walker::talked(const std::string& id) const
{
    return std::find(m_step_talks.begin(), m_step_talks.end(), id) != m_step_talks.end();
}

bool Walker::heard(const std::string& id) const
{
    return std::find(m_talks.begin(), m_talks.end(), id) != m_talks.end();
}

// A mission can have several results, one for each loss and one for a later win; a single win
// among them is enough.
bool Walker::won(int mission) const
{
    return std::any_of(m_missions.begin(), m_missions.end(),
                       [mission](const std::pair<int, int>& m) { return m.first == mission && m.second == 5; });
}

void Walker::turn()
{
    // Before the window exists there is nowhere to send input, and after the stop the task may
    // still fire once more.
    if (m_stopping || !APIWindow::instance() || APIWindow::instance()->window_id() == 0)
        return;
    if (m_input == 0)
        take_input();
    if (!m_app.shell())
        return;
    if (std::chrono::steady_clock::now() > m_wall_limit) {
        fail("the walk ran out of wall time");
        return;
    }
    if (m_verbose) {
        // m_printed remembers how far the trace has been written, so a line is printed once even
        // though the trace is kept whole.
        for (; m_printed < m_trace.size(); ++m_printed)
            std::fprintf(stderr, "[walk %d] %s\n", virtual_ms(), m_trace[m_printed].c_str());
        // One status line for each 5000 ms of virtual time: the quotient is 0 up to 4999 and turns
        // 1 at 5000.
        if (virtual_ms() / 5000 != m_last_status) {
            m_last_status = virtual_ms() / 5000;
            Frame* top = m_app.shell()->frame_manager().top();
            std::fprintf(stderr, "[walk %d] top %s fading %d talk %d busy %d idle %d\n", virtual_ms(),
                         top ? typeid(*top).name() : "none", int(m_app.shell()->frame_manager().is_fading()),
                         int(talk_showing()), GameData::instance() ? int(GameData::quest().busy()) : -1,
                         int(waiting_for_player()));
        }
    }
    // The game data comes into being later than the walker, so the wiring waits for the first turn
    // that finds it. A filled m_host marks it as done; otherwise the signals would be connected
    // again on each turn.
    if (GameData::instance() && !m_host) {
        Quest& quest = GameData::quest();
        // The quest's present host is wrapped and then replaced by the wrapper, so talks are
        // recorded on their way to it.
        m_host.emplace(quest.host(), m_trace, m_talks);
        quest.set_host(&*m_host);
        sign_instant(quest.m_task_added, this, [this](StrCache t) { m_trace.push_back("task + " + t.str()); });
        sign_instant(quest.m_task_removed, this, [this](StrCache t) { m_trace.push_back("task - " + t.str()); });
        sign_instant(quest.m_thing_given, this,
                     [this](StrCache t, unsigned, SharedPtr<Sprite>) { m_trace.push_back("thing + " + t.str()); });
        sign_instant(quest.m_held_thing_changed, this, [this](StrCache t) { held = t.str(); });
        sign_instant(quest.m_thing_removed, this, [this](StrCache t) { m_trace.push_back("thing - " + t.str()); });
    }
    // Rebuilt on each turn from the mark the last acting step left. The mark is held to the size
    // of the list, since an iterator past its end would be invalid.
    m_step_talks.assign(m_talks.begin() + std::ptrdiff_t(std::min(m_talks_at_step, m_talks.size())), m_talks.end());
    watch_screens();

    // Press and release go out together, and the turn ends there so that the game can react before
    // anything else is decided.
    if (m_press) {
        sdl::inject::button(m_input, 1, true, m_press->x, m_press->y);
        sdl::inject::button(m_input, 1, false, m_press->x, m_press->y);
        m_press.reset();
        return;
    }
    FrameManager& frames = m_app.shell()->frame_manager();
    Frame* top = frames.top();
    // This must come before answer_talk(), which ends the turn for as long as a talk is showing.
    look_under_talk();
    if (answer_talk())
        return;
    if (auto* intro = dynamic_cast<IntroFrame*>(top)) {
        // One click for each intro frame; the turns after it just wait for the frame to go away.
        if (intro != m_clicked_intro) {
            m_clicked_intro = intro;
            click({512, 384});
        }
        return;
    }
    // Forgetting the intro lets a later one be clicked even if it is allocated at the same
    // address.
    m_clicked_intro = nullptr;
    if (frames.is_fading())
        return;
    if (auto* title = dynamic_cast<TitleFrame*>(top)) {
        // Back at the title once the story has ended: the plan checks it, and no new game starts.
        if (m_played)
            next_step();
        else
            answer_title(*title);
        return;
    }
    if (dynamic_cast<SceneFrame*>(top)) {
        // Escape is sent once for a scene; while the same frame stays on top, further turns wait.
        if (top != m_skipped_scene) {
            m_skipped_scene = top;
            m_trace.push_back("scene skipped");
            key(0x1B);
        }
        return;
    }
    if (auto* board = dynamic_cast<GameFrame*>(top)) {
        play_board(*board);
        return;
    }
    next_step();
}

// Compares the board and the top frame with what the last call saw, and records the differences.
// m_board is a plain pointer, so frames.contains() has to confirm it before it is dereferenced. A
// level lost, restarted and won leaves two entries in m_missions, a loss and a win, with an
// "again" line in the trace between them.
void Walker::watch_screens()
{
    FrameManager& frames = m_app.shell()->frame_manager();
    Frame* top = frames.top();
    // A mission's result as the board decided it; a restarted level is another field.
    if (m_board && frames.contains(m_board)) {
        // Until its result is noted: a lost duel's field stays on screen until the restart.
        if (const Field* field = m_board->field().get();
            field && field->m_rules == gr_fight && m_board_result == gs_play)
            m_board_low = std::min(m_board_low, field->m_fighters[0].current);
        // Comparing with the stored result makes this fire once, although the frame keeps its
        // result over many turns.
        if (m_board->m_result != m_board_result && m_board->m_result != gs_play) {
            m_board_result = m_board->m_result;
            m_missions.emplace_back(m_board_mission, m_board_result);
            // This has to run before note_duel(), which resets the lowest health that the first
            // try records.
            end_first_try(m_board_result == gs_win);
            const char* how = m_board_result == gs_win ? " won" : " lost";
            m_trace.push_back("mission " + std::to_string(m_board_mission) + how);
            if (m_board_mission == 1200 && m_board_result == gs_win) {
                ++m_mine_wins;
                // Saved at the moment of the win, because the open hints may have changed by the
                // time something is bought.
                m_mine_hints = hints_besides_the_mine();
                m_trace.push_back("  hints open: {" + *m_mine_hints + "}");
            }
            note_duel();
        } else if (m_board->field() && m_board->field()->m_state == gs_fail && m_board_result != gs_fail &&
                   m_board->m_result == gs_play) {
            // A fail the player answers with a restart never leaves the frame.
            m_board_result = gs_fail;
            m_missions.emplace_back(m_board_mission, gs_fail);
            end_first_try(false);
            m_trace.push_back("mission " + std::to_string(m_board_mission) + " lost");
            note_duel();
        } else if (m_board->field() && m_board->field()->m_state != gs_fail && m_board_result == gs_fail &&
                   m_board->m_result == gs_play) {
            // Going back to gs_play lets the next loss or win be noted, and lets the lowest health
            // be tracked again.
            m_board_result = gs_play;
            m_trace.push_back("mission " + std::to_string(m_board_mission) + " again");
        }
    } else {
        m_board = nullptr;
    }
    // A frame freed and the next made at its address, or a passage that changes the room of the
    // frame on top, is still a new screen: the room is part of what was seen.
    const auto* shown = dynamic_cast<LocationFrame*>(top);
    // Screens that are not rooms share -1, so for them the frame's address alone decides whether
    // the screen is new.
    const int room = shown ? shown->room() : -1;
    if (top == m_seen_top && room == m_seen_room)
        return;
    m_seen_top = top;
    m_seen_room = room;
    // A board that comes back to the top after another frame covered it is still m_board and does
    // not start a new mission.
    if (auto* board = dynamic_cast<GameFrame*>(top); board && board != m_board) {
        m_board = board;
        m_board_mission = board->mission();
        m_board_result = gs_play;
        m_second.reset();
        m_trace.push_back("mission " + std::to_string(m_board_mission));
        if (m_board_mission == 1200) {
            ++m_mine_boards;
            // What the mine is played for: the gold held and what the cheapest wanted offer lacks.
            if (const Profile* profile = Profile::current(); profile && GameData::instance())
                m_trace.back() += " with gold " + std::to_string(profile->m_gold[0]) + ", short " +
                    std::to_string(GameData::quest().store_gold_shortage());
        }
        // The mine is worked again and again: only a board's first play is its first try.
        m_board_first = std::find(m_played_boards.begin(), m_played_boards.end(), m_board_mission) == m_played_boards.end();
        if (m_board_first)
            m_played_boards.push_back(m_board_mission);
        m_board_moves = 0;
        m_board_start = now_ms();
        // The maximum stands for "no health seen": it stays so on boards that are not duels, and
        // end_first_try() and note_duel() test for it.
        m_board_low = std::numeric_limits<int>::max();
    } else if (auto* loc = dynamic_cast<LocationFrame*>(top)) {
        m_trace.push_back("room " + std::to_string(loc->room()));
    } else if (dynamic_cast<TitleFrame*>(top) && m_played) {
        m_trace.push_back("title");
    } else if (dynamic_cast<MapFrame*>(top)) {
        // Counted at the first arrival on the map only, before m_played is set just below.
        if (!m_played)
            m_map_frames = frames.frame_count();
        m_played = true;
        m_trace.push_back("map");
        if (!m_completion_total) {
            QDGetCompletion query;
            GameData::quest().process(qc_get_completion, &query);
            m_completion_total = query.m_total;
            m_trace.push_back("completion " + std::to_string(query.m_done) + " of " + std::to_string(query.m_total));
        }
    }
}

// Returns true whenever a talk is showing, even if nothing was clicked, so that the caller does
// not play what lies under it.
bool Walker::answer_talk()
{
    if (!talk_showing())
        return false;
    TalkDlg& dlg = *talk_dialog();
    const int now = now_ms();
    // Clicks are at least 200 ms apart: after an answer at 1000, the next one comes at 1200 or
    // later.
    if (now - m_answered_at < 200)
        return true;
    const auto& buttons = dlg.balloon().buttons();
    if (!buttons.empty()) {
        const std::string id = m_talks.empty() ? std::string() : m_talks.back();
        const auto planned = replies.find(id);
        // The plan's reply to the quest's talk on screen; else "yes", or "restart" for a lost level
        // (the game frame asks that itself, not through the quest); else the first.
        std::size_t chosen = 0;
        // Replies and buttons are matched by index, so the loop stops at the shorter list. It runs
        // on after a match, so the last matching reply wins; with no match the choice stays 0,
        // which is valid because there is at least one button.
        for (std::size_t i = 0; i < dlg.replies().size() && i < buttons.size(); ++i) {
            const std::string reply = dlg.replies()[i].m_id.str();
            if (planned != replies.end() ? reply == planned->second : reply == "yes" || reply == "restart")
                chosen = i;
        }
        if (chosen < dlg.replies().size())
            m_trace.push_back("reply " + dlg.replies()[chosen].m_id.str());
        m_answered_at = now;
        click(centre_of(*buttons[chosen]));
        return true;
    }
    // The talk cannot move on yet, so the turn is used up waiting.
    if (!dlg.can_advance())
        return true;
    m_answered_at = now;
    click(centre_of(dlg.balloon()));
    return true;
}

bool Walker::answer_title(Control& title)
{
    Dialog* d = open_dialog(title);
    const std::string path = d ? d->path().str() : std::string();
    const int now = now_ms();
    // A change of dialog, including to none at all, restarts the wait. That is also what allows a
    // dialog to be answered again after it has closed and reopened.
    if (path != m_title_dialog) {
        m_title_dialog = path;
        m_title_since = now;
        return false;
    }
    if (!d || now - m_title_since < 300)
        return false;
    // A start time far ahead keeps the elapsed time negative: answered at 5000, it becomes
    // 1005000, and the 300 ms test holds the dialog back until 1005300 unless the path changes
    // first.
    m_title_since = now + 1000000; // answered
    m_trace.push_back("dialog " + path);
    if (path == "dialogs.main")
        m_title_frames = m_app.shell()->frame_manager().frame_count();
    // Return accepts the new profile, where the other dialogs have a button clicked.
    if (path == "dialogs.new_profile")
        key(0x0D);
    else if (auto* select = dynamic_cast<SelectProfileDlg*>(d))
        click(centre_of(select->ok()));
    else if (auto* menu = dynamic_cast<MainDlg*>(d))
        click(centre_of(menu->play()));
    else if (auto* kind = dynamic_cast<MessageDialog*>(d); kind && path == "dialogs.kind") {
        // The button is found by the last part of its path, so its place in the dialog does not
        // matter.
        for (const SharedPtr<Button>& b : kind->buttons())
            if (b->path().back() == StrCache("normal"))
                click(centre_of(*b));
    } else
        fail("the title shows a dialog the player does not know: " + path);
    return true;
}

// A move takes two clicks on two cells. The first call clicks one cell and keeps the other in
// m_second; a later call clicks that one. As each click itself needs a further turn for its press,
// the selection can be tested when the second is due.
void Walker::play_board(GameFrame& frame)
{
    Field* field = frame.field().get();
    if (!field)
        return;
    // Cells are converted to field pixels and then shifted by the view point, since the field can
    // be scrolled.
    const auto screen = [field](const Vector2<int>& cell) { return Field::cell_to_pixel(cell) - field->m_view_point; };
    if (m_second) {
        // A first press that a talk opening over the board took selected nothing: the move is
        // dropped, or its second press would select a token and hold every later move.
        if (!field->m_selected.lock()) {
            m_second.reset();
            return;
        }
        click(screen(*m_second));
        m_second.reset();
        m_board_wait = now_ms();
        return;
    }
    // A second press that a talk opening over the board took left the first one's selection: the
    // move is finished from it.
    if (const SharedPtr<Token> selected = field->m_selected.lock(); selected && field->m_state == gs_play) {
        // The selected cell may be either end of a possible swap, so the click goes to the
        // opposite end. If it belongs to no swap, the code goes on to the ordinary choice of a
        // move.
        for (const PossibleSwap& m : field->m_possible)
            if (m.a == selected->m_cell || m.b == selected->m_cell) {
                click(screen(m.a == selected->m_cell ? m.b : m.a));
                m_board_wait = now_ms();
                return;
            }
    }
    if (!test::Bot::can_move(*field))
        return;
    if (modest && now_ms() - m_last_move < modest_move_ms)
        return;
    // In a duel the player goes for the swords and the balm, as the board shows them: a duel's
    // opponent with some skill beats moves made at random.
    m_bot.aim(!modest && field->m_rules == gr_fight);
    const std::optional<test::Bot::Move> move = m_bot.pick(*field);
    if (!move)
        return;
    click(screen(move->first));
    m_second = move->second;
    m_last_move = now_ms();
    // A move is counted when its first click is made, even if a talk then causes it to be dropped.
    ++m_board_moves;
}

void Walker::look_under_talk()
{
    auto* frame = dynamic_cast<GameFrame*>(m_app.shell()->frame_manager().top());
    const Field* field = frame ? frame->field().get() : nullptr;
    if (!field || !talk_showing()) {
        m_talk_was_over_board = false;
        return;
    }
    const test::BoardLook look = test::look_at_board(*field);
    const bool opened = !m_talk_was_over_board;
    m_talk_was_over_board = true;
    // A talk is recorded when it opens, and once more if the board was at rest in that record and
    // no longer is. Other looks are skipped, so one stretch of talk adds at most two entries.
    // back() is valid here because the opening look has already been stored.
    if (!opened && (look.at_rest() || !m_talks_over_board.back().look.at_rest()))
        return;
    const std::string talk = talk_dialog()->phrases().front().record.m_text;
    m_talks_over_board.push_back({talk, field->m_level, !opened, look});
    if (!look.at_rest())
        m_trace.push_back("board not at rest under " + talk + ": " + look.text());
}

// Only the first result of a board's first play counts: clearing m_board_first makes later calls
// return at once until another board starts. The lowest health is given as -1 where no duel was
// seen.
void Walker::end_first_try(bool won)
{
    if (!m_board_first)
        return;
    m_board_first = false;
    const int low = m_board_low == std::numeric_limits<int>::max() ? -1 : m_board_low;
    m_first_tries.push_back({m_board_mission, won, m_board_moves, now_ms() - m_board_start, low});
}

// Does nothing unless health was tracked, so it can be called after any result. It relies on
// m_board being valid, as it is in the branches that call it.
void Walker::note_duel()
{
    if (m_board_low == std::numeric_limits<int>::max())
        return;
    const Field* field = m_board->field().get();
    m_trace.push_back("  the player's health: lowest " + std::to_string(m_board_low) + ", at the end " +
                      std::to_string(field ? field->m_fighters[0].current : -1) + "; the opponent's " +
                      std::to_string(field ? field->m_fighters[1].current : -1));
    // A restart plays the duel again from its start.
    m_board_low = std::numeric_limits<int>::max();
}

// Tells whether the game is idle and ready for the plan. A title screen counts only after the map
// has been reached, and a room only once its scene sprite exists, which next_step() dereferences
// for the probe.
bool Walker::waiting_for_player() const
{
    FrameManager& frames = m_app.shell()->frame_manager();
    if (frames.is_fading() || talk_showing() || !GameData::instance() || GameData::quest().busy())
        return false;
    if (MapFrame* m = map())
        return m->appear_effects();
    if (back_at_title())
        return true;
    if (LocationFrame* loc = location())
        return bool(loc->room_holder().sprite);
    return false;
}

// Works through a step in two phases: act once, then poll its check on later turns until it holds
// or time runs out. Any turn on which the game is busy resets the idle time, so the waits measure
// unbroken idleness.
void Walker::next_step()
{
    if (m_finished || !waiting_for_player()) {
        m_idle_since = -1;
        return;
    }
    const int now = now_ms();
    if (m_idle_since < 0)
        m_idle_since = now;
    // Being idle for a single turn is not enough, since the game may be between two actions; 300
    // ms without a break are required.
    if (now - m_idle_since < 300)
        return;
    if (m_chapter >= m_plan.size()) {
        m_finished = true;
        m_trace.push_back("end of plan");
        take_census();
        stop_program();
        return;
    }
    Chapter& chapter = m_plan[m_chapter];
    if (m_step >= chapter.steps.size()) {
        if (!scene_in_step())
            return;
        // Milestones are tested only after the last step is done and the scene agrees with the
        // table; the first one that does not hold ends the walk.
        for (const Milestone& m : chapter.milestones)
            if (!m.holds(*this)) {
                fail("milestone \"" + m.what + "\" of chapter \"" + chapter.name + "\" does not hold" +
                     (m.describe ? ": " + m.describe(*this) : std::string()));
                return;
            }
        m_chapters_done.push_back(chapter.name);
        m_trace.push_back("chapter " + chapter.name);
        ++m_chapter;
        m_step = 0;
        // Clearing the idle time makes the next chapter wait out its own 300 ms.
        m_idle_since = -1;
        return;
    }
    Step& step = chapter.steps[m_step];
    if (!m_acted) {
        if (!scene_in_step())
            return;
        if (use_probe)
            if (LocationFrame* loc = location())
                use_probe->probe(loc->room(), *loc->room_holder().sprite,
                                 "chapter " + chapter.name + ", step " + std::to_string(m_step) + ": " + step.what);
        // A check alone looks at the talks of the step before, whose work it checks.
        if (step.act) {
            m_talks_at_step = m_talks.size();
            m_step_talks.clear();
        }
        // Set before the action runs, so that it is not tried a second time; if it returns false
        // the walk fails at once.
        m_acted = true;
        m_idle_since = -1;
        if (step.act && !step.act(*this))
            fail("the screen does not offer what the step needs");
        return;
    }
    // A step without a check counts as done as soon as the game has been idle long enough after
    // its action.
    if (!step.done || step.done(*this)) {
        ++m_step;
        m_acted = false;
        m_idle_since = -1;
        return;
    }
    // The time counts from when the game last became idle after the action, so a long animation or
    // talk does not use it up.
    if (now - m_idle_since >= settle_ms)
        fail("the step did not do what the plan expects");
}

// True means the plan may go on, which includes having no table, no room on top or no table for
// this room. False means either wait for the scene to catch up or that the walk has just failed;
// callers return in both cases.
bool Walker::scene_in_step()
{
    LocationFrame* loc = location();
    if (!scene_states || !loc || !loc->room_holder().sprite)
        return true;
    const auto table = scene_states->find(loc->room());
    if (table == scene_states->end())
        return true;
    ++m_scene_checks;
    const std::string off = test::scene_disagreements(*loc->room_holder().sprite, table->second);
    if (off.empty()) {
        m_scene_off_since = -1;
        return true;
    }
    // The scene follows a state change on the frame after it: only a disagreement that lasts is one.
    const int now = now_ms();
    // The first disagreement starts the timer, and a single agreeing look clears it again.
    if (m_scene_off_since < 0)
        m_scene_off_since = now;
    if (now - m_scene_off_since < scene_settle_ms)
        return false;
    fail("the scene is out of step with the story's table of states:\n" + off);
    return false;
}

void Walker::fail(const std::string& why)
{
    // The first failure is kept: later ones are usually its consequences, and they would replace
    // the report of the cause.
    if (!m_failure.empty())
        return;
    std::ostringstream out;
    out << why << "\n";
    if (m_chapter < m_plan.size()) {
        const Chapter& chapter = m_plan[m_chapter];
        out << "chapter: " << chapter.name << "\n";
        if (m_step < chapter.steps.size()) {
            const Step& step = chapter.steps[m_step];
            out << "step " << m_step << ": " << step.what << "\n";
            if (step.describe)
                out << "checked: " << step.describe(*this) << "\n";
        }
    }
    const LocationFrame* loc = location();
    out << "room: " << (loc ? std::to_string(loc->room()) : map() ? std::string("map") : std::string("?")) << "\n";
    out << "last talks:";
    // At most the last eight talks are listed: with 20 of them the loop starts at index 12.
    const std::size_t from = m_talks.size() > 8 ? m_talks.size() - 8 : 0;
    for (std::size_t i = from; i < m_talks.size(); ++i)
        out << " " << m_talks[i];
    if (Profile* profile = Profile::current()) {
        out << "\nprizes taken:";
        // Only tags with a true value count, and the 12 characters of the prefix are cut off,
        // leaving the prize's own name.
        for (const auto& [key, value] : profile->m_tags)
            if (key.rfind("quest.prize.", 0) == 0 && value)
                out << " " << key.substr(12);
    }
    out << "\nvirtual time: " << virtual_ms() << " ms";
    m_failure = out.str();
    m_end_ms = virtual_ms();
    m_trace.push_back("stopped: " + why);
    m_stopping = true;
    // Stops the main loop directly instead of asking the window to close, as stop_program() does
    // at the end of a plan.
    Mainframe::instance()->stop();
}

// The close event carries m_input, the id the program listens to; under the window's own id it
// would not be accepted.
void Walker::stop_program()
{
    m_end_ms = virtual_ms();
    m_stopping = true;
    // As the player closes the window: the game saves and the program ends.
    sdl::inject::window_event(m_input, sdl::EventKind::close);
}

} // namespace tev::walk
