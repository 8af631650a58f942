/*
 * Turns the ids that scripts name into a game description in text form, then plays a quest on that
 * game. SetUp takes a census from each script under test, and game_skin hands them with the test's
 * shape to census_skin, which splices rooms, missions and other entries into the quest fixture's
 * text. Once the base fixture is up, the same scripts are installed in the quest and the screens
 * are built over it. Helpers that move or click act through the screens and then let them settle;
 * the query helpers ask the quest directly.
 */
#include "tests/support/scriptscenario.h"

#include <sstream>
#include <stdexcept>

#include "engine/app/mainframe.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritelogic.h"
#include "game/data/gamedata.h"
#include "game/scripts/questscripts.h"

namespace tev::test {

namespace {

using script::Kind;

// The rooms and links of the quest fixture, kept so that the engine's own rules find theirs.
const int fixture_rooms[] = {1, 5, 8, 22, 26, 90, 91, 92};
const std::pair<int, int> fixture_links[] = {{1, 8}, {5, 8}, {8, 91}, {90, 91}, {22, 26}, {91, 92}};

const char* const mission_fields = "desc \"m\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0";

// Sets keep an id named by several scripts to one entry. A room in `own` has a mission under the
// room's own id; `numbered` maps a room to the numbers of its further missions.
struct Wanted {
    std::set<int> rooms{std::begin(fixture_rooms), std::end(fixture_rooms)};
    std::set<int> own;
    std::map<int, std::set<int>> numbered;
    std::set<std::string> things, sounds, tasks, tokens;
    std::map<std::string, std::set<std::string>> talks; // id -> replies
};

Wanted wanted(const std::vector<const script::Census*>& censuses, const ScenarioShape& shape)
{
    Wanted w;
    w.own = shape.own_missions;
    for (const auto& [a, b] : shape.links) {
        w.rooms.insert(a);
        w.rooms.insert(b);
    }
    for (const script::Census* census : censuses) {
        for (const auto& [room, names] : census->rooms()) {
            if (room >= 0)
                w.rooms.insert(room);
            for (const script::Name& name : names) {
                switch (name.kind) {
                case Kind::thing: w.things.insert(name.id); break;
                case Kind::sound: w.sounds.insert(name.id); break;
                case Kind::task: w.tasks.insert(name.id); break;
                case Kind::token: w.tokens.insert(name.id); break;
                case Kind::talk:
                    // Creates the talk even when the name carries no reply, so that it still gets
                    // an entry.
                    w.talks[name.id];
                    if (!name.detail.empty())
                        w.talks[name.id].insert(name.detail);
                    break;
                case Kind::mission: {
                    const int id = std::stoi(name.id);
                    // Below 100 the id is a room's own mission, above it splits into room and
                    // number: 8 is room 8's own, 801 is mission 1 of room 8, 2203 mission 3 of
                    // room 22.
                    if (id < 100) {
                        w.own.insert(id);
                        w.rooms.insert(id);
                    } else {
                        w.numbered[id / 100].insert(id % 100);
                        w.rooms.insert(id / 100);
                    }
                    break;
                }
                default: break;
                }
            }
        }
    }
    // Missions set by the shape alone have not brought in their rooms yet, and map_section writes
    // a mission only inside a listed room.
    for (int room : w.own)
        w.rooms.insert(room);
    return w;
}

std::string map_section(const Wanted& w, const ScenarioShape& shape)
{
    std::ostringstream out;
    for (int room : w.rooms) {
        out << "  r" << room << " <room> { id " << room << " sprite \"loc/r" << room << ".spr\" desc \"Room " << room
            << "\" ambient \"\" ambient_mutable 0 music \"\" level " << room << "\n";
        if (w.own.count(room) || room == 8)
            out << "    mission { " << mission_fields << " }\n";
        if (room == 8) {
            // The fixture's prizes: mission 801 gives "wood".
            out << "    1 <mission> { " << mission_fields << "\n"
                << "      p0 <prize> { sprite [class tev::Sprite] : gsprite {} event wood }\n"
                << "      p1 <prize> { sprite [class tev::Sprite] : gsprite {} event \"\" }\n    }\n";
        }
        if (auto it = w.numbered.find(room); it != w.numbered.end()) {
            for (int n : it->second) {
                // Mission 1 of room 8 was written above with its prizes, so a script naming 801
                // must not add it again.
                if (room != 8 || n != 1)
                    out << "    " << n << " <mission> { " << mission_fields << " }\n";
            }
        }
        out << "  }\n";
    }
    // One running number keeps the link ids apart: the fixture's six take w1 to w6, the shape's
    // first takes w7.
    int n = 0;
    for (const auto& [a, b] : fixture_links)
        out << "  w" << ++n << " <link> \"(" << a << "," << b << ")\"\n";
    for (const auto& [a, b] : shape.links)
        out << "  w" << ++n << " <link> \"(" << a << "," << b << ")\"\n";
    return out.str();
}

// Inserts the entries at the top of the section, skipping ids the fixture already has.
void add_to_section(std::string& text, const std::string& section, const std::map<std::string, std::string>& entries)
{
    std::string head = "\n" + section + "\n{\n";
    std::size_t at = text.find(head);
    if (at == std::string::npos) {
        // A missing section is added empty at the end. The text must end in a newline here,
        // because the search that follows needs one before the name.
        text += head.substr(1) + "}\n";
        at = text.find(head);
    }
    // The first brace alone at the start of a line closes the section, so the entries' own closing
    // braces must be indented.
    const std::size_t end = text.find("\n}\n", at);
    std::string body;
    for (const auto& [id, entry] : entries) {
        // The indent and the space after the id limit the match to a whole id: wood does not match
        // wooden. A hit past the end belongs to a later section.
        const std::size_t present = text.find("\n  " + id + " ", at);
        if (present == std::string::npos || present > end)
            body += "  " + id + " " + entry + "\n";
    }
    text.insert(at + head.size(), body);
}

} // namespace

// The map is replaced whole, since map_section writes the fixture's rooms and links again; the
// other sections keep their entries and gain the absent ones.
std::string census_skin(const std::vector<const script::Census*>& censuses, const ScenarioShape& shape)
{
    const Wanted w = wanted(censuses, shape);
    std::string text = quest_fixture_skin();
    const std::size_t map_at = text.find("\nmap\n{\n");
    const std::size_t map_end = text.find("\n}\n", map_at);
    if (map_at == std::string::npos || map_end == std::string::npos)
        throw std::runtime_error("the quest fixture has no map section");
    // Seven is the length of the header searched for above. With map_at at 100 and map_end at 150,
    // the 44 characters from 107 to 150 go, including the last newline, which map_section supplies
    // again; the closing brace stays.
    text.replace(map_at + 7, map_end + 1 - (map_at + 7), map_section(w, shape));

    std::map<std::string, std::string> things, talks, sounds, tasks, tokens;
    for (const std::string& id : w.things) {
        const auto it = shape.pieces.find(id);
        const int count = it == shape.pieces.end() ? 1 : it->second;
        things[id] = "{ sprite [class tev::Sprite] : gsprite {} desc \"" + id + "\" components " +
            std::to_string(count) + " selectable true }";
    }
    for (const auto& [id, replies] : w.talks) {
        std::string entry = "{ once 0 sound \"\" complete 1\n    a <phrase> { text \"" + id +
            "\" picture \"\" sprite \"\" focus \"\" align center y 0 sound \"\" mouseprompt 0 }\n";
        // Replies come from a sorted set, so r0, r1 and so on follow their ids, not the order of
        // the script's steps.
        int n = 0;
        for (const std::string& reply : replies)
            entry += "    r" + std::to_string(n++) + " <reply> { id " + reply + " text \"" + reply + "\" }\n";
        talks[id] = entry + "  }";
    }
    for (const std::string& id : w.sounds)
        sounds[id] = "{ sample \"sounds/" + id + ".ogg\" volume 1 }";
    for (const std::string& id : w.tasks)
        tasks[id] = "{ text \"" + id + "\" }";
    for (const std::string& id : w.tokens)
        tokens[id] = "<cargo> { type heal count 1 color 1 name \"" + id + "\" desc \"" + id + "\" sprite \"\" }";
    add_to_section(text, "things", things);
    add_to_section(text, "talks", talks);
    add_to_section(text, "sounds", sounds);
    add_to_section(text, "tasks", tasks);
    add_to_section(text, "items", tokens);
    return text;
}

std::string registered_scripts_skin()
{
    const std::pair<const char*, script::Script::Declare> registered[] = {
        {"quest_script_part_c", &quest_script_part_c}, {"quest_script_part_b", &quest_script_part_b},
        {"quest_script_part_d", &quest_script_part_d}, {"quest_script_part_a", &quest_script_part_a},
        {"quest_script_shaman", &quest_script_shaman}, {"quest_script_store", &quest_script_store},
        {"quest_script_home", &quest_script_home}};
    std::vector<std::unique_ptr<script::Script>> scripts;
    std::vector<const script::Census*> censuses;
    for (const auto& [name, declare] : registered) {
        // `censuses` holds addresses inside the scripts. Growing this vector moves only the
        // pointers, so those addresses stay valid.
        scripts.push_back(std::make_unique<script::Script>(name, declare));
        censuses.push_back(&scripts.back()->census);
    }
    return census_skin(censuses, {});
}

// ---- ScriptScenario -----------------------------------------------------------------------------

std::string ScriptScenario::game_skin() const
{
    // Needs m_censuses and m_shape filled. The map yields scripts by name, which does no harm as
    // the ids end up in sorted sets.
    std::vector<const script::Census*> censuses;
    for (const auto& [name, script] : m_censuses)
        censuses.push_back(&script->census);
    return census_skin(censuses, m_shape);
}

// The order matters: censuses and shape come first because game_skin reads them for the game data,
// then the base set-up, then the scripts and screens, which need the quest.
void ScriptScenario::SetUp()
{
    for (const auto& [name, declare] : scripts())
        m_censuses[name] = std::make_unique<script::Script>(name, declare);
    shape(m_shape);
    UnscriptedQuestTest::SetUp();
    std::vector<QuestScript> list;
    // Walks scripts() again because m_censuses is sorted by name and would lose the calling order.
    for (const auto& [name, declare] : scripts())
        list.push_back(script::frame_script(name, declare));
    trace.replace(quest(), std::move(list));
    screens.emplace(quest());
}

void ScriptScenario::TearDown()
{
    // googletest runs TearDown even when SetUp stopped early, so the screens may be absent. Built
    // on the quest, they go before the base fixture is torn down.
    if (screens) {
        screens->settle();
        screens.reset();
    }
    UnscriptedQuestTest::TearDown();
}

const script::Census& ScriptScenario::census(const std::string& script) const { return m_censuses.at(script)->census; }

namespace {

// One 4-bit state field per name, side by side in the state word (eight at most).
void add_state_fields(Sprite& scene, const std::vector<std::string>& fields)
{
    int shift = 0;
    for (const std::string& field : fields) {
        // The third field starts at bit 8 and the eighth at bit 28; a ninth would start at bit 32,
        // past the end of the word.
        if (shift >= 32)
            throw std::logic_error("more than eight state fields in one test scene");
        scene.logic_for_edit()->events().push_back(SpriteLogic::EventEntry{StrCache(field), 4, {}, shift});
        shift += 4;
    }
}

} // namespace

void ScriptScenario::new_game() { profile.new_game(); }

void ScriptScenario::start()
{
    // The scene is built on the first call and reused, so its fields are added once, with bits
    // handed out in the order of script names.
    if (!screens->map_scene) {
        screens->map_scene = SharedPtr<Sprite>(new Sprite);
        screens->map_scene->set_name(StrCache("map"));
        std::vector<std::string> fields;
        for (const auto& [name, script] : m_censuses) {
            for (const auto& [room, names] : script->census.rooms()) {
                for (const script::Name& n : names) {
                    if (n.kind == Kind::map_state)
                        fields.push_back(n.id);
                }
            }
        }
        add_state_fields(*screens->map_scene, fields);
    }
    screens->show_map();
    screens->settle();
}

void ScriptScenario::visit(int room)
{
    std::vector<std::string> zones;
    std::vector<std::string> fields;
    for (const auto& [name, script] : m_censuses) {
        const auto it = script->census.rooms().find(room);
        if (it == script->census.rooms().end())
            continue;
        for (const script::Name& n : it->second) {
            if (n.kind == Kind::zone)
                zones.push_back(n.id);
            else if (n.kind == Kind::location_state)
                fields.push_back(n.id);
        }
    }
    QuestLocation& location = screens->location(room, zones);
    // Fields are added only while the scene has no events; a second visit would otherwise append
    // them again at bits already in use.
    if (location.holder.sprite->logic_for_edit()->events().empty())
        add_state_fields(*location.holder.sprite, fields);
    // The room is marked open and current before the screens move to it, without asking whether
    // the player could have reached it.
    profile.room_opened(room) = true;
    profile.m_current_room = room;
    screens->go_to_room(room);
    screens->settle();
}

void ScriptScenario::leave()
{
    screens->close_location();
    screens->settle();
}

void ScriptScenario::click(const std::string& zone)
{
    screens->click(zone);
    screens->settle();
}

// Sets the count instead of adding to it: 2 pieces and then 3 leave 3. An id without a slot gets a
// new one at the end.
void ScriptScenario::give_pieces(const std::string& thing, int count)
{
    const StrCache id(thing);
    for (Profile::Slot& slot : profile.m_slots) {
        if (slot.first == id) {
            slot.second = count;
            return;
        }
    }
    profile.m_slots.emplace_back(id, count);
}

void ScriptScenario::hold(const std::string& thing)
{
    give_pieces(thing, GameData::thing(StrCache(thing)).m_components);
    quest().select_thing(StrCache(thing));
}

void ScriptScenario::click_thing(const std::string& thing)
{
    screens->click_thing(StrCache(thing));
    screens->settle();
}

// The query helpers share one pattern: fill the inputs, let the quest process the query, read the
// outputs from the same object. An output that nothing sets keeps its initial value.
bool ScriptScenario::usable(int room, int sub, bool need_hint)
{
    QDLocationUsable query;
    query.m_location = room;
    query.m_sub_room = sub;
    query.m_need_hint = need_hint;
    quest().process(qc_location_usable, &query);
    return query.m_usable;
}

std::multimap<int, std::string> ScriptScenario::hints(bool all)
{
    QDGetHints query;
    query.m_all = all;
    quest().process(qc_get_hints, &query);
    return query.m_hints;
}

std::pair<int, int> ScriptScenario::completion()
{
    QDGetCompletion query;
    quest().process(qc_get_completion, &query);
    return {query.m_total, query.m_done};
}

std::string ScriptScenario::pointed(const std::string& sprite)
{
    SpriteClock* holder = quest().m_state.m_location;
    Sprite* found = holder ? holder->sprite->find(StrCache(sprite), false) : nullptr;
    if (!found)
        throw std::logic_error("no sprite " + sprite + " in the current location");
    QDGetPointedZone query;
    // The quest is asked by point, so the answer may be another zone that lies at the sprite's
    // centre.
    query.m_point = found->world_center();
    quest().process(qc_get_pointed_zone, &query);
    return (query.m_zone ? query.m_zone->m_name : std::string("-")) + " " + query.m_cursor.str();
}

std::vector<std::string> ScriptScenario::glint_zones()
{
    QDGetGlintZones query;
    quest().process(qc_get_glint_zones, &query);
    std::vector<std::string> out;
    for (const Zone* zone : query.m_zones)
        out.push_back(zone->m_name);
    return out;
}

std::vector<std::string> ScriptScenario::all_zones()
{
    QDGetAllZones query;
    quest().process(qc_get_all_zones, &query);
    std::vector<std::string> out;
    for (const Zone* zone : query.m_zones)
        out.push_back(zone->m_name);
    return out;
}

bool ScriptScenario::connected(int a, int b)
{
    QDRoomsConnected query;
    query.m_room_a = a;
    query.m_room_b = b;
    quest().process(qc_rooms_connected, &query);
    return query.m_connected;
}

std::vector<std::string> ScriptScenario::calls(const std::string& word) const
{
    std::vector<std::string> out;
    for (const std::string& call : host.calls) {
        // The space is part of the match, so "talk" does not pick up "talk_param" calls. Only the
        // rest is returned: "sound drip" gives "drip".
        if (call.compare(0, word.size() + 1, word + " ") == 0)
            out.push_back(call.substr(word.size() + 1));
    }
    return out;
}

} // namespace tev::test
