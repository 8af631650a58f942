#pragma once

// The quest harness, for every test of the quest engine and its scripts: the game data of
// tests/data/quest.sdt, a current profile without window or audio, a Mainframe on a FakeClock, and
// the quest engine with
//   - a fake host that logs every call, answers talks from scripted replies and turns waits into
//     fake-clock time (the Mainframe's other tasks run meanwhile);
//   - a recorder of all of the engine's signals, one readable line each, in emission order;
//   - a trace of (script, code) for every script call, the engine's own scripts and the test's;
//   - locations: a SpriteClock over a small tree of named sprites, to make current.
// The engine starts with the default script list of the executable (empty unless it links
// game/scripts); tests replace or extend it through the trace.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questhost.h"
#include "tests/support/gamedatatest.h"

namespace tev {
class Sprite;
}

namespace tev::test {

class FakeClock;

// The quest tests' game description (tests/data/quest.sdt).
std::string quest_fixture_skin();

class FakeQuestHost : public QuestHost {
public:
    // "talk <id>"; the reply is the next scripted one for the id, else the empty id.
    StrCache talk(StrCache id, bool wait) override;
    // "sound <id>".
    void play_sound(StrCache id) override;
    // "wait <ms>"; then the Mainframe runs for that long on its fake clock.
    void wait(int ms) override;
    // "talk_param <key>=<value>".
    void set_talk_param(const std::string& key, const std::string& value) override;
    // "talk_sprite <name>", "talk_sprite -" for none.
    void set_talk_sprite(const SharedPtr<Sprite>& sprite) override;

    // The next talk with the id answers the reply (queued per id).
    void answer(const std::string& talk, const std::string& reply);
    // The ids of the talks asked for, in order.
    std::vector<std::string> talks() const;

    std::vector<std::string> calls;
    SharedPtr<Sprite> talk_sprite;
    std::map<std::string, std::string> talk_params;

private:
    std::map<StrCache, std::deque<StrCache>> m_replies;
};

// Every signal of one engine, as lines like "busy(true)", "held_thing_changed(key)" or
// "thing_given(key, 0, -)" (a sprite argument shows its name, or "-" for none).
class QuestSignalLog {
public:
    explicit QuestSignalLog(Quest& quest);
    ~QuestSignalLog();
    QuestSignalLog(const QuestSignalLog&) = delete;
    QuestSignalLog& operator=(const QuestSignalLog&) = delete;

    // The lines whose signal name is the given one (the text before "(").
    std::vector<std::string> of(const std::string& signal) const;
    void clear() { lines.clear(); }

    std::vector<std::string> lines;

private:
    void add(std::string line) { lines.push_back(std::move(line)); }

    Quest& m_quest;
};

// One script call: the script's name and the code.
struct ScriptCall {
    std::string script;
    int code;
    friend bool operator==(const ScriptCall&, const ScriptCall&) = default;
};

// Records every call of an engine's scripts. Scripts added through it are traced too.
class ScriptTrace {
public:
    // Wraps every script now in the engine's list.
    void attach(Quest& quest);
    // Appends a script (traced) after the engine's current ones.
    void add(Quest& quest, const std::string& name, QuestScript::Run run);
    // Replaces the whole list with these scripts (traced).
    void replace(Quest& quest, std::vector<QuestScript> scripts);

    // The scripts' names in call order for one code.
    std::vector<std::string> scripts_for(int code) const;
    void clear() { calls.clear(); }

    std::vector<ScriptCall> calls;

private:
    QuestScript traced(QuestScript script);
};

// A location to make current: the room holder whose sprite is a root named "room<N>" with one
// pickable rectangle child per name, 40 by 40 pixels each, side by side from (100, 100) with 100 pixels between
// their left edges.
struct QuestLocation {
    QuestLocation(int room, const std::vector<std::string>& names);

    Sprite* sprite(const std::string& name) const;
    // The centre of the named sprite in the scene.
    Vector2<float> center(const std::string& name) const;

    SpriteClock holder;
};

// The game data of the fixture, a current profile (a begun game: room 8 open, hint charge full),
// the engine with the fake host, its signals recorded and its scripts traced.
class QuestTest : public GameDataTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The game description the game data is built from; the quest fixture's by default.
    virtual std::string game_skin() const { return quest_fixture_skin(); }
    // Called once the skin is attached, before the game data and its engine are made.
    virtual void before_load() {}

    static Quest& quest() { return GameData::quest(); }
    FakeClock& clock();
    // Posts an event without data, or with the given data.
    void post(int code);
    void post(int code, SharedPtr<QuestData> data);
    // Makes the location current (null for the map).
    void enter(QuestLocation* location);
    // Files a sample under the name, streamed (number 1) as the quest's music and ambience are,
    // without a file or an audio service; the resource manager is started when there is none.
    // Distinct names are distinct samples.
    void stand_in_sample(const std::string& file);

    Profile profile;
    FakeQuestHost host;
    std::optional<QuestSignalLog> signals;
    ScriptTrace trace;
};

} // namespace tev::test
