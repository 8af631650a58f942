/*
 * Runs a quest without a window: a fake host answers talks from queued replies, a log turns the
 * quest's signals into text lines, a trace wraps the scripts to record their calls, and a location
 * of plain sprites gives things to point at. The test base joins them on a fake clock. Its setup
 * gives the quest the host before the new game starts, but connects the signal log and the trace
 * afterwards, so those two hold nothing of the start itself.
 */
#include "tests/support/questharness.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "engine/app/mainframe.h"
#include "engine/res/res.h"
#include "engine/sound/sound.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "tests/support/enginetest.h"
#include "tests/support/fakeclock.h"

namespace tev::test {

namespace {

// A null sprite gives a dash and a nameless one a placeholder, so an expected line can tell a
// missing source from one without a name.
std::string sprite_text(const SharedPtr<Sprite>& sprite)
{
    if (!sprite)
        return "-";
    return sprite->name().empty() ? "<unnamed>" : sprite->name().str();
}

std::string flag(bool b) { return b ? "true" : "false"; }

} // namespace

std::string quest_fixture_skin()
{
    // The macro must expand to a string literal, because it is joined to the file name at compile
    // time.
    std::ifstream in(TEV_TEST_DATA_DIR "/quest.sdt", std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " TEV_TEST_DATA_DIR "/quest.sdt");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- FakeQuestHost ------------------------------------------------------------------------------

StrCache FakeQuestHost::talk(StrCache id, bool wait)
{
    calls.push_back("talk " + id.str() + (wait ? "" : " (no wait)"));
    // Replies queue up per talk and are used in order: after answers x and y for one talk, three
    // calls give x, y and an empty name. A used-up queue stays in the map, hence the second check
    // before front().
    auto it = m_replies.find(id);
    if (it == m_replies.end() || it->second.empty())
        return StrCache();
    // Copied, not referenced, since pop_front destroys the element.
    const StrCache reply = it->second.front();
    it->second.pop_front();
    return reply;
}

void FakeQuestHost::play_sound(StrCache id) { calls.push_back("sound " + id.str()); }

void FakeQuestHost::wait(int ms)
{
    // Recorded before the early return, so a wait shows in the calls even without a mainframe or
    // with a time of 0 or less.
    calls.push_back("wait " + std::to_string(ms));
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe || ms <= 0)
        return;
    // A task due at the end gives the loop something to sleep for when nothing else is queued.
    const std::uintptr_t id = owner_id(this);
    mainframe->add_task([] {}, id, ms, Mainframe::run_once);
    mainframe->wait(ms);
    // The task is keyed by this host, so removing it by that key leaves none queued if the wait
    // returns before the task has run.
    mainframe->remove_task(id);
}

void FakeQuestHost::set_talk_param(const std::string& key, const std::string& value)
{
    calls.push_back("talk_param " + key + "=" + value);
    talk_params[key] = value;
}

void FakeQuestHost::set_talk_sprite(const SharedPtr<Sprite>& sprite)
{
    calls.push_back("talk_sprite " + sprite_text(sprite));
    talk_sprite = sprite;
}

void FakeQuestHost::answer(const std::string& talk, const std::string& reply)
{
    m_replies[StrCache(talk)].push_back(StrCache(reply));
}

std::vector<std::string> FakeQuestHost::talks() const
{
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        // The space in the prefix keeps out the talk_param and talk_sprite entries. For "talk
        // intro (no wait)" the next space is at 10, so 5 characters from 5 give "intro"; with no
        // further space the count is huge and substr stops at the end. An id containing a space
        // would be cut short.
        if (call.rfind("talk ", 0) == 0)
            out.push_back(call.substr(5, call.find(' ', 5) - 5));
    }
    return out;
}

// ---- QuestSignalLog -----------------------------------------------------------------------------

QuestSignalLog::QuestSignalLog(Quest& quest) : m_quest(quest)
{
    Quest& q = quest;
    // Every connection carries this address as its owner, the key by which the destructor finds it
    // again.
    const void* me = this;
    q.m_held_thing_changed.connect([this](StrCache t) { add("held_thing_changed(" + t.str() + ")"); }, me);
    q.m_cursor_state_changed.connect([this](int s) { add("cursor_state_changed(" + std::to_string(s) + ")"); }, me);
    q.m_thing_given.connect(
        [this](StrCache t, unsigned slot, SharedPtr<Sprite> source) {
            add("thing_given(" + t.str() + ", " + std::to_string(slot) + ", " + sprite_text(source) + ")");
        },
        me);
    q.m_thing_removed.connect([this](StrCache t) { add("thing_removed(" + t.str() + ")"); }, me);
    q.m_token_introduced.connect([this](StrCache t) { add("token_introduced(" + t.str() + ")"); }, me);
    q.m_powerup_given.connect(
        [this](Powerup p, int level, SharedPtr<Sprite> source) {
            add("powerup_given(" + std::to_string(static_cast<int>(p)) + ", " + std::to_string(level) + ", " +
                sprite_text(source) + ")");
        },
        me);
    q.m_gold_given.connect(
        [this](int amount, SharedPtr<Sprite> source) {
            add("gold_given(" + std::to_string(amount) + ", " + sprite_text(source) + ")");
        },
        me);
    q.m_hint_charge_changed.connect([this](int c) { add("hint_charge_changed(" + std::to_string(c) + ")"); }, me);
    q.m_hint_shown.connect([this](std::string h) { add("hint_shown(" + h + ")"); }, me);
    q.m_exit_location.connect([this](int r) { add("exit_location(" + std::to_string(r) + ")"); }, me);
    q.m_enter_location.connect([this](int r) { add("enter_location(" + std::to_string(r) + ")"); }, me);
    q.m_start_mission.connect([this](int m) { add("start_mission(" + std::to_string(m) + ")"); }, me);
    q.m_pointed_text_changed.connect([this](std::string t) { add("pointed_text_changed(" + t + ")"); }, me);
    q.m_cursor_changed.connect([this](StrCache c) { add("cursor_changed(" + c.str() + ")"); }, me);
    // Only the presence of a sample is noted here, while the music line below carries the
    // resource's name.
    q.m_ambient_changed.connect(
        [this](SharedPtr<Sample> s) { add(std::string("ambient_changed(") + (s ? "sample" : "-") + ")"); }, me);
    q.m_music_changed.connect([this](ResHandle<Sample> h) { add("music_changed(" + h.id().name.str() + ")"); }, me);
    q.m_task_added.connect([this](StrCache t) { add("task_added(" + t.str() + ")"); }, me);
    q.m_task_removed.connect([this](StrCache t) { add("task_removed(" + t.str() + ")"); }, me);
    q.m_map_changed.connect([this] { add("map_changed()"); }, me);
    q.m_show_scene.connect([this](int s) { add("show_scene(" + std::to_string(s) + ")"); }, me);
    q.m_items_cleared.connect([this] { add("items_cleared()"); }, me);
    q.m_busy.connect([this](bool b) { add("busy(" + flag(b) + ")"); }, me);
    q.m_refresh_screen.connect([this] { add("refresh_screen()"); }, me);
}

QuestSignalLog::~QuestSignalLog()
{
    // The quest must still exist at this point. The list has to match the constructor's
    // connections one for one, as a handler left connected would call into a destroyed log.
    Quest& q = m_quest;
    const void* me = this;
    q.m_held_thing_changed.disconnect_owner(me);
    q.m_cursor_state_changed.disconnect_owner(me);
    q.m_thing_given.disconnect_owner(me);
    q.m_thing_removed.disconnect_owner(me);
    q.m_token_introduced.disconnect_owner(me);
    q.m_powerup_given.disconnect_owner(me);
    q.m_gold_given.disconnect_owner(me);
    q.m_hint_charge_changed.disconnect_owner(me);
    q.m_hint_shown.disconnect_owner(me);
    q.m_exit_location.disconnect_owner(me);
    q.m_enter_location.disconnect_owner(me);
    q.m_start_mission.disconnect_owner(me);
    q.m_pointed_text_changed.disconnect_owner(me);
    q.m_cursor_changed.disconnect_owner(me);
    q.m_ambient_changed.disconnect_owner(me);
    q.m_music_changed.disconnect_owner(me);
    q.m_task_added.disconnect_owner(me);
    q.m_task_removed.disconnect_owner(me);
    q.m_map_changed.disconnect_owner(me);
    q.m_show_scene.disconnect_owner(me);
    q.m_items_cleared.disconnect_owner(me);
    q.m_busy.disconnect_owner(me);
    q.m_refresh_screen.disconnect_owner(me);
}

std::vector<std::string> QuestSignalLog::of(const std::string& signal) const
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // Compares everything before the first parenthesis, so the whole name must match:
        // "task_added(x)" is found by "task_added" but not by "task". Parentheses inside the
        // arguments do no harm.
        if (line.compare(0, line.find('('), signal) == 0)
            out.push_back(line);
    }
    return out;
}

// ---- ScriptTrace --------------------------------------------------------------------------------

QuestScript ScriptTrace::traced(QuestScript script)
{
    QuestScript::Run inner = std::move(script.run);
    const std::string name = script.name;
    // The wrapper holds a pointer to this trace, so the trace must outlive any run of the script.
    // The call is noted before the inner function runs, which puts an outer script ahead of those
    // it sets off.
    script.run = [this, name, inner](Quest* quest, QuestState* state, int code, QuestData* data) {
        calls.push_back(ScriptCall{name, code});
        if (inner)
            inner(quest, state, code, data);
    };
    return script;
}

void ScriptTrace::attach(Quest& quest)
{
    // Wraps in place and keeps the order. Attaching twice would wrap twice and record each call
    // two times.
    for (QuestScript& script : quest.scripts())
        script = traced(std::move(script));
}

void ScriptTrace::add(Quest& quest, const std::string& name, QuestScript::Run run)
{
    quest.scripts().push_back(traced(QuestScript{name, std::move(run)}));
}

void ScriptTrace::replace(Quest& quest, std::vector<QuestScript> scripts)
{
    quest.scripts().clear();
    for (QuestScript& script : scripts)
        quest.scripts().push_back(traced(std::move(script)));
}

std::vector<std::string> ScriptTrace::scripts_for(int code) const
{
    std::vector<std::string> out;
    for (const ScriptCall& call : calls) {
        if (call.code == code)
            out.push_back(call.script);
    }
    return out;
}

// ---- QuestLocation ------------------------------------------------------------------------------

QuestLocation::QuestLocation(int room, const std::vector<std::string>& names)
{
    holder.owner_value = room;
    holder.sprite = SharedPtr<Sprite>(new Sprite);
    holder.sprite->set_name(StrCache("room" + std::to_string(room)));
    holder.sprite->set_size(Vector2<float>(1024.0f, 768.0f));
    // Children stand at x 100, 200, 300 and so on, 40 wide, so neighbours never overlap; up to
    // nine names fit whole within the width of 1024.
    float x = 100.0f;
    for (const std::string& name : names) {
        SharedPtr<Sprite> child(new Sprite);
        child->set_name(StrCache(name));
        child->set_size(Vector2<float>(40.0f, 40.0f));
        child->set_position(Vector2<float>(x, 100.0f));
        child->set_shape(shape_rectangle);
        child->set_pick_mode(2); // the sprite itself can be picked
        holder.sprite->add_child(child);
        x += 100.0f;
    }
}

Sprite* QuestLocation::sprite(const std::string& name) const { return holder.sprite->find(StrCache(name), false); }

Vector2<float> QuestLocation::center(const std::string& name) const
{
    Sprite* s = sprite(name);
    // An unknown name gives (-1, -1) instead of failing, so a misspelt one shows up as a point off
    // the children.
    return s ? s->world_center() : Vector2<float>(-1.0f, -1.0f);
}

// ---- QuestTest ----------------------------------------------------------------------------------

void QuestTest::SetUp()
{
    GameDataTest::SetUp();
    Mainframe::create(std::make_unique<FakeClock>());
    attach(game_skin());
    // The last step before the data is loaded, with the skin already attached, so changes made to
    // the skin here are in place for the load.
    before_load();
    GameData::load();
    profile.activate();
    quest().set_host(&host);
    profile.new_game();
    signals.emplace(quest());
    trace.attach(quest());
}

void QuestTest::TearDown()
{
    // The log goes first because its destructor reaches into the quest, which must not be torn
    // down before it.
    signals.reset();
    GameDataTest::TearDown();
    teardown_singletons();
}

// The cast is unchecked and relies on setup having created the mainframe with a FakeClock.
FakeClock& QuestTest::clock() { return static_cast<FakeClock&>(Mainframe::instance()->clock()); }

void QuestTest::post(int code)
{
    SharedPtr<QuestData> none;
    quest().post(code, none);
}

void QuestTest::post(int code, SharedPtr<QuestData> data) { quest().post(code, data); }

// Sets the state's pointer directly and posts no code. The quest keeps the address of the holder,
// so the location must live as long as the quest may use it; null clears it.
void QuestTest::enter(QuestLocation* location) { quest().m_state.m_location = location ? &location->holder : nullptr; }

void QuestTest::stand_in_sample(const std::string& file)
{
    // Started only when there is none, so records inserted earlier stay.
    if (!Res::instance())
        Res::start_service();
    SharedPtr<ResRecord> record(new ResRecord);
    record->resource = SharedPtr<Resource>(new Sample(true));
    Res::instance()->insert_record(ResKey(rtti::TypeName<Sample>::get(), ResID(FilePath(file), 1)), record);
}

} // namespace tev::test
