// The developer console's quest commands. Errors (a missing argument, an unknown name or id) are
// not caught here: the console shows them and the game goes on.

#include <string>

#include "engine/base/exception.h"
#include "engine/base/log.h"
#include "engine/base/tstream.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "game/data/gamedata.h"
#include "game/data/gameenums.h"
#include "game/data/profile.h"
#include "game/data/quest.h"

namespace tev {

namespace {

Profile& console_profile()
{
    Profile* profile = Profile::current();
    if (!profile)
        throw Exception("No profile is current.");
    return *profile;
}

void answer(const std::string& text) { broadcast_debug_message("out", text); }

// Entries come out in the multimap's key order with a space between them: code "b" for room 3 and
// code "a" for room -1 give "{-1, a 3, b}", and an empty list gives "{}".
std::string hint_text(const Quest::HintList& list)
{
    StringStream out;
    out << "{";
    bool first = true;
    for (const auto& [room, code] : list) {
        if (!first)
            out << " ";
        first = false;
        out << room << ", " << code.c_str();
    }
    out << "}";
    return out.str();
}

} // namespace

// The first word of the line picks the branch, and each branch reads its own arguments from the
// same stream, in order. A kind other than "command" is ignored, and a word that matches no branch
// ends without an answer.
void Quest::console_command(const std::string& kind, const std::string& text)
{
    if (kind != "command")
        return;
    StringStream line(text);
    TStream& in = line.stream();
    std::string command;
    in >> command;

    if (command == "quest.tags") {
        std::string prefix = "quest.";
        // The prefix is optional: when the line has ended, the read is skipped and "quest." stays.
        if (!in.eof())
            in >> prefix;
        // Without a profile there is nothing to list.
        const Profile* profile = Profile::current();
        if (!profile)
            return;
        for (const auto& [key, value] : profile->m_tags) {
            // Compares only the key's first characters: with the prefix "quest.m", "quest.met" is
            // listed and "quest.a" is not. A key shorter than the prefix never matches.
            if (key.compare(0, prefix.size(), prefix) != 0)
                continue;
            StringStream out;
            out << key.c_str() << " = " << value;
            answer(out.str());
        }
    } else if (command == "quest.set_tag") {
        // Typed without "quest.", which is put in front below: "met 1" sets "quest.met" to 1.
        std::string name;
        int value = 0;
        in >> name >> value;
        // Straight into the map: no receiver hears of it.
        console_profile().m_tags["quest." + name] = value;
    } else if (command == "quest.give_thing") {
        StrCache thing;
        in >> thing;
        give_thing(thing, SharedPtr<Sprite>());
    } else if (command == "quest.give_powerup") {
        Powerup powerup = pu_hammer;
        int level = 0;
        in >> powerup >> level;
        if (powerup == pu_relax_clock)
            throw Exception("relax_clock stands for the clock in relaxed games; give clock instead.");
        give_powerup(powerup, level, SharedPtr<Sprite>());
    } else if (command == "quest.set_kind") {
        GameKind game_kind = gk_normal;
        in >> game_kind;
        console_profile().m_game_kind = game_kind;
    } else if (command == "quest.kind") {
        StringStream out;
        out << console_profile().m_game_kind;
        answer(out.str());
    } else if (command == "quest.give_cargo") {
        CargoType type = ct_none;
        int count = 0;
        in >> type >> count;
        if (type != ct_gold)
            throw Exception("The profile keeps a counter for gold only.");
        console_profile().add_counter(type, count);
    } else if (command == "quest.give_token") {
        StrCache token;
        in >> token;
        introduce_token(token, SharedPtr<Sprite>());
    } else if (command == "quest.set_gold") {
        int amount = 0;
        in >> amount;
        console_profile().m_gold[0] = amount;
    } else if (command == "quest.get_hints" || command == "quest.get_all_hints") {
        HintList list;
        // hints() leaves out a "*mine" entry of room 12 when the list has others; all_hints() asks
        // with m_all set and drops nothing.
        if (command == "quest.get_hints")
            hints(list);
        else
            all_hints(list);
        answer(hint_text(list));
    } else if (command == "quest.usable") {
        int room = 0;
        // -1 asks about the location's main view and stays when no second number is typed.
        int sub_room = -1;
        in >> room;
        if (!in.eof())
            in >> sub_room;
        GameData* data = GameData::instance();
        if (!data)
            throw Exception("No game data loaded.");
        // Runs before the query with its result dropped, so an id it throws on gets no true or
        // false.
        data->room(room);
        answer(location_usable(room, sub_room, false) ? "true" : "false");
    } else if (command == "quest.dif") {
        int rate = 0;
        in >> rate;
        // A rate of 0 or less gives every timed level no time at all, and the raise after a
        // failure never lifts it again.
        if (rate < 1)
            throw Exception("The rate must be at least 1, not " + std::to_string(rate) + ".");
        console_profile().m_rate = rate;
    } else if (command == "res.textures") {
        TStream& log = Log::get("textures");
        log << t_io::endl << " ********* " << t_io::endl;
        // Without a Res instance the two star lines are still written, with nothing between them.
        if (const Res* res = Res::instance())
            res->print_type(rtti::TypeName<Texture>::get(), log);
        log << t_io::endl << " ********* " << t_io::endl;
    }
}

} // namespace tev
