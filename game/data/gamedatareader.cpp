// Reading the game description from the skin's root sections, in a fixed order. Every key a record
// needs must exist; only a room's own "mission" is optional. The limits the tables rely on (one
// aura, seven powerup slots, both game kinds, kind 16 of the roads, four plate and ice states with
// variants, gloom and border variants) are checked as each section is read, so a broken skin is
// refused at load and not found out by the field in the middle of a level.

#include <string>

#include "engine/base/exception.h"
#include "engine/base/geometry.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"
#include "engine/skin/skinreader.h"
#include "game/data/gamedata.h"

namespace tev {

namespace {

// The field's plate and ice states 0 to 3.
constexpr std::size_t cell_states = 4;

// Logs the reason before throwing it, so the log has it whatever the caller does with the
// exception. The throw leaves read() midway and passes through the GameData constructor, which
// puts the previous instance back.
[[noreturn]] void refuse(const char* section, const std::string& what)
{
    const std::string message = std::string("Game data section \"") + section + "\": " + what;
    log_error(message, __FILE__, __LINE__);
    throw Exception(message);
}

// Reads the key's child of the path.
template <class T>
void key(SkinPath& path, const char* name, T& out)
{
    // The type of out selects how the child is read, so changing the type of a record's field also
    // changes what the skin must hold under that key.
    read_skin_child(path, StrCache(name), out);
}

// One sprite per child of the path carrying the mark, in the skin's order.
void read_sprites(const SkinPath& path, const std::string& mark, SpriteList& out)
{
    // Appends without clearing, so out must come in empty. When no child carries the mark it stays
    // empty, and the caller decides whether that is an error.
    for (SkinChildIterator it(path, mark); it.valid(); it.next()) {
        SharedPtr<Sprite> sprite;
        read_skin_value(it.path(), sprite);
        out.push_back(std::move(sprite));
    }
}

// A child name read as an enumeration name.
template <class E>
E enum_of(StrCache id)
{
    // Reads through the type's own stream operator, so the accepted names are those given in
    // register_game_types, which must have run before. For Powerup, "bomb" gives pu_bomb, slot 2.
    StringStream s(id.str());
    E value;
    s >> value;
    return value;
}

// "{", then entries of an id, a "," and an int, then "}".
void read_factors(const SkinPath& path, std::map<StrCache, i32>& out)
{
    out.clear();
    std::string text;
    read_skin_text(path, text);
    StringStream ss(text);
    TStream& s = ss.stream();
    s.expect("{");
    for (;;) {
        s.check_eof();
        if (s.is("}"))
            break;
        StrCache name;
        s >> name;
        s.expect(",");
        i32 value = 0;
        s >> value;
        // Assignment, not insertion: an id listed twice keeps its last value. The text "{}" leaves
        // the map empty.
        out[name] = value;
    }
}

} // namespace

// Fills one GameData, section by section, while that object is still being constructed. Records go
// straight into its tables, so a throw leaves them half filled and the construction has to fail
// with it.
class GameDataReader {
public:
    explicit GameDataReader(GameData& data) : m_data(data) {}

    void read()
    {
        read_rooms();
        // Must follow read_rooms: both ends of a link are looked up in the room table, and a room
        // not yet there would throw.
        read_links();
        read_powerups();
        read_spells();
        read_cargo();
        read_talks();
        read_tasks();
        read_sounds();
        read_things();
        read_plates();
        read_ices();
        read_gloom();
        read_borders();
        read_roads();
        read_kinds();
        read_scenes();
    }

private:
    // Serves both a room's own mission and its numbered ones. The path p must stand on the
    // mission's node and stands there again on return.
    void read_mission(SkinPath& p, MissionData& m)
    {
        m.m_path = p;
        key(p, "desc", m.m_desc);
        key(p, "talk", m.m_talk);
        {
            // The key moves p down to "factors" for as long as it lives. The braces end it before
            // "music" is read, which would otherwise be looked for under "factors".
            SkinKey k(p, StrCache("factors"));
            read_factors(p, m.m_factors);
        }
        key(p, "music", m.m_music);
        key(p, "rlx_bonus", m.m_rlx_bonus);
        for (SkinChildIterator it(p, "prize"); it.valid(); it.next()) {
            MissionPrize& prize = m.m_prizes.emplace_back();
            key(it.path(), "sprite", prize.m_sprite);
            key(it.path(), "event", prize.m_event);
        }
    }

    void read_rooms()
    {
        static const StrCache k_mission("mission");
        for (SkinChildIterator it(SkinPath("map"), "room"); it.valid(); it.next()) {
            SkinPath& p = it.path();
            RoomData room;
            key(p, "id", room.m_id);
            // The test uses a joined copy of the path, so p itself still stands on the room.
            // Without the node m_mission stays null, and GameData::mission throws for this room's
            // plain id.
            if (skin_node_exists(p + k_mission)) {
                SkinKey k(p, k_mission);
                SharedPtr<MissionData> own(new MissionData);
                read_mission(p, *own);
                room.m_mission = own;
            }
            // Numbered missions are stored under the number in the child's id. Mission 7 of room 3
            // is found by GameData::mission(307): 307 / 100 is room 3, and 307 - 300 leaves 7.
            // That lookup yields only numbers 0 to 99, so a higher one could be stored but not
            // reached.
            for (SkinChildIterator m(p, "mission"); m.valid(); m.next())
                read_mission(m.path(), room.m_missions[parse_int(m.id().str())]);
            key(p, "sprite", room.m_sprite);
            key(p, "desc", room.m_desc);
            key(p, "ambient", room.m_ambient);
            key(p, "ambient_mutable", room.m_ambient_mutable);
            key(p, "music", room.m_music);
            key(p, "level", room.m_level);
            // Stored only once fully read. A second room with the same id replaces the first one
            // whole, missions included.
            m_data.m_rooms[room.m_id] = room;
        }
    }

    void read_links()
    {
        for (SkinChildIterator it(SkinPath("map"), "link"); it.valid(); it.next()) {
            Vector2<int> pair;
            read_skin_value(it.path(), pair);
            // Both rooms are fetched before either is changed, so an unknown id throws with no
            // half-made link. The link is kept at both ends: the pair 2, 5 puts 5 into room 2 and
            // 2 into room 5.
            RoomData& a = m_data.room(pair.x);
            RoomData& b = m_data.room(pair.y);
            a.m_links.insert(pair.y);
            b.m_links.insert(pair.x);
        }
    }

    void read_powerups()
    {
        for (SkinChildIterator it(SkinPath("powerups")); it.valid(); it.next()) {
            const Powerup slot = enum_of<Powerup>(it.id());
            // Guards the array index below. The names registered today give 0 to 6 and all pass;
            // the test catches a name added to the table without raising powerup_count.
            if (slot < 0 || slot >= powerup_count)
                refuse("powerups", quote_text(it.id().str()) + " names no powerup slot.");
            PowerupData& pd = m_data.m_powerups[static_cast<std::size_t>(slot)];
            SkinPath& p = it.path();
            key(p, "hint", pd.m_hint);
            for (SkinChildIterator l(p, "level"); l.valid(); l.next()) {
                PowerupLevel& level = pd.m_levels.emplace_back();
                key(l.path(), "param1", level.m_param1);
                key(l.path(), "param2", level.m_param2);
                key(l.path(), "param3", level.m_param3);
                key(l.path(), "sprite", level.m_sprite);
                key(l.path(), "effect", level.m_effect);
                key(l.path(), "back", level.m_back);
            }
        }
    }

    void read_spells()
    {
        const SkinPath section("spells");
        bool aura = false;
        for (SkinChildIterator it(section); it.valid(); it.next()) {
            const SpellType spell = enum_of<SpellType>(it.id());
            // The name table also knows "none", which reads without an error as -1. It has to be
            // turned away here, before the value becomes an array index.
            if (spell != st_aura)
                refuse("spells", quote_text(it.id().str()) + " is not a spell.");
            aura = true;
            SpellData& sd = m_data.m_spells[static_cast<std::size_t>(spell)];
            key(it.path(), "mana", sd.m_mana);
            key(it.path(), "param1", sd.m_param1);
        }
        // An absent section passes and leaves the default record; a section that is there must
        // hold the aura.
        if (!aura && skin_node_exists(section))
            refuse("spells", "no \"aura\".");
    }

    void read_cargo()
    {
        for (SkinChildIterator it(SkinPath("items"), "cargo"); it.valid(); it.next()) {
            CargoData& c = m_data.m_cargo[it.id()];
            SkinPath& p = it.path();
            key(p, "type", c.m_type);
            key(p, "count", c.m_count);
            key(p, "color", c.m_color);
            key(p, "name", c.m_name);
            key(p, "desc", c.m_desc);
            key(p, "sprite", c.m_sprite);
        }
    }

    void read_talks()
    {
        for (SkinChildIterator it(SkinPath("talks")); it.valid(); it.next()) {
            TalkData& t = m_data.m_talks[it.id()];
            SkinPath& p = it.path();
            key(p, "once", t.m_once);
            key(p, "sound", t.m_sound);
            key(p, "complete", t.m_complete);
            for (SkinChildIterator ph(p, "phrase"); ph.valid(); ph.next()) {
                TalkPhrase phrase;
                SkinPath& q = ph.path();
                key(q, "text", phrase.m_text);
                key(q, "picture", phrase.m_picture);
                key(q, "sprite", phrase.m_sprite);
                key(q, "focus", phrase.m_focus);
                key(q, "align", phrase.m_align);
                key(q, "y", phrase.m_y);
                key(q, "sound", phrase.m_sound);
                key(q, "mouseprompt", phrase.m_mouseprompt);
                // A phrase without text gets a text key made from the talk's id and the number of
                // phrases before it. In talk "intro" the first becomes "{#talks.intro}" and the
                // second "{#talks.intro.p1}". Phrases with their own text count too, so inserting
                // one shifts the keys of those after it.
                if (phrase.m_text.empty()) {
                    const std::size_t k = t.m_phrases.size();
                    phrase.m_text = "{#talks." + it.id().str() +
                                    (k ? ".p" + int_to_string(static_cast<int>(k)) : std::string()) + "}";
                }
                t.m_phrases.push_back(std::move(phrase));
            }
            for (SkinChildIterator r(p, "reply"); r.valid(); r.next()) {
                TalkReply& reply = t.m_replies.emplace_back();
                key(r.path(), "id", reply.m_id);
                key(r.path(), "text", reply.m_text);
            }
        }
    }

    void read_tasks()
    {
        for (SkinChildIterator it(SkinPath("tasks")); it.valid(); it.next())
            key(it.path(), "text", m_data.m_tasks[it.id()]);
    }

    void read_sounds()
    {
        for (SkinChildIterator it(SkinPath("sounds")); it.valid(); it.next()) {
            SoundData& s = m_data.m_sounds[it.id()];
            key(it.path(), "sample", s.m_sample);
            key(it.path(), "volume", s.m_volume);
        }
    }

    void read_things()
    {
        for (SkinChildIterator it(SkinPath("things")); it.valid(); it.next()) {
            ThingData& t = m_data.m_things[it.id()];
            SkinPath& p = it.path();
            key(p, "sprite", t.m_sprite);
            key(p, "desc", t.m_desc);
            key(p, "components", t.m_components);
            key(p, "selectable", t.m_selectable);
        }
    }

    void read_plates()
    {
        const SkinPath section("plates");
        // Plates are stored by their position in the skin, and their names serve only for
        // messages. Reordering the records therefore changes the index each one has.
        for (SkinChildIterator it(section); it.valid(); it.next()) {
            PlateData& plate = m_data.m_plates.emplace_back();
            read_sprites(it.path(), "icon", plate.m_icons);
            key(it.path(), "shine", plate.m_shine);
            read_sprites(it.path(), "destroy", plate.m_destroy);
            // Only "icon" is required; a plate may have no "destroy" sprites.
            if (plate.m_icons.empty())
                refuse("plates", "record " + quote_text(it.id().str()) + " has no \"icon\".");
        }
        check_states("plates", section, m_data.m_plates.size());
    }

    void read_ices()
    {
        const SkinPath section("ices");
        for (SkinChildIterator it(section); it.valid(); it.next()) {
            SpriteList& ice = m_data.m_ices.emplace_back();
            read_sprites(it.path(), "icon", ice);
            if (ice.empty())
                refuse("ices", "record " + quote_text(it.id().str()) + " has no \"icon\".");
        }
        check_states("ices", section, m_data.m_ices.size());
    }

    void read_gloom()
    {
        const SkinPath section("gloom");
        read_sprites(section, "icon", m_data.m_gloom);
        // The icons lie directly under the section, with no records between. An absent section
        // leaves the list empty, but one without an icon is refused.
        if (m_data.m_gloom.empty() && skin_node_exists(section))
            refuse("gloom", "no \"icon\".");
    }

    void read_borders()
    {
        const SkinPath section("borders");
        // Without this return an absent section would be refused at piece 0 instead of leaving the
        // borders empty.
        if (!skin_node_exists(section))
            return;
        for (int n = 0; n < GameData::border_count; ++n) {
            SpriteList& piece = m_data.m_borders[static_cast<std::size_t>(n)];
            // The pieces are marked "0" to "11", and children sharing a number become the variants
            // of that piece.
            read_sprites(section, int_to_string(n), piece);
            if (piece.empty())
                refuse("borders", "piece " + int_to_string(n) + " has no sprite.");
        }
    }

    void read_roads()
    {
        const SkinPath section("roads");
        for (SkinChildIterator it(section); it.valid(); it.next()) {
            const unsigned kind = static_cast<unsigned>(parse_int(it.id().str()));
            key(it.path(), "sprite", m_data.m_roads[kind]);
        }
        // Gaps among the other kinds are allowed because GameData::road falls back to this one, so
        // it is the only kind a present section must have.
        if (skin_node_exists(section) && !m_data.m_roads.count(GameData::road_fallback))
            refuse("roads", "no kind " + int_to_string(GameData::road_fallback) + ".");
    }

    void read_kinds()
    {
        const SkinPath section("kinds");
        for (SkinChildIterator it(section); it.valid(); it.next()) {
            GameKindData k;
            SkinPath& p = it.path();
            key(p, "player_health", k.m_player_health);
            key(p, "enemy_health", k.m_enemy_health);
            key(p, "enemy_iq", k.m_enemy_iq);
            key(p, "liana_growth", k.m_liana_growth);
            key(p, "initial_rate", k.m_initial_rate);
            key(p, "min_rate", k.m_min_rate);
            key(p, "max_rate", k.m_max_rate);
            key(p, "norm_timing", k.m_norm_timing);
            // The position becomes the index for GameData::kind. Record names are not looked at,
            // so the relaxed record has to come first to match gk_relaxed, 0.
            m_data.m_kinds.push_back(k);
        }
        // One record per game kind: relaxed and normal.
        if (skin_node_exists(section) && m_data.m_kinds.size() < 2)
            refuse("kinds", int_to_string(static_cast<int>(m_data.m_kinds.size())) +
                                " records, one per game kind needed (2).");
    }

    void read_scenes()
    {
        for (SkinChildIterator it(SkinPath("scenes")); it.valid(); it.next()) {
            SceneData scene;
            SkinPath& p = it.path();
            for (SkinChildIterator s(p, "slide"); s.valid(); s.next()) {
                SceneSlide& slide = scene.m_slides.emplace_back();
                // The order is only stored; the slides stay in the skin's sequence and are not
                // sorted by it.
                key(s.path(), "order", slide.m_order);
                key(s.path(), "sprite", slide.m_sprite);
                key(s.path(), "cap", slide.m_cap);
                key(s.path(), "text", slide.m_text);
            }
            key(p, "music", scene.m_music);
            m_data.m_scenes.push_back(std::move(scene));
        }
    }

    void check_states(const char* section, const SkinPath& path, std::size_t count)
    {
        // An absent section passes with a count of 0. One that is there needs at least four
        // records: three are refused, five are accepted.
        if (skin_node_exists(path) && count < cell_states)
            refuse(section, int_to_string(static_cast<int>(count)) + " records, one per cell state needed (" +
                                int_to_string(static_cast<int>(cell_states)) + ").");
    }

    GameData& m_data;
};

GameData::GameData()
{
    GameData* previous = s_instance;
    // Set before reading, so instance() and the static lookups give this half-read object during
    // the load. The old pointer is kept to be put back if reading throws.
    s_instance = this;
    try {
        GameDataReader(*this).read();
    } catch (...) {
        // The destructor does not run for an object that was never built.
        s_instance = previous;
        // Passing the exception on keeps GameData::load from reaching its assignment, so the
        // previous description stays held as well as current.
        throw;
    }
}

} // namespace tev
