// The game enumerations read and written by name, and their registration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/base/registerall.h"
#include "engine/base/tstream.h"
#include "engine/ui/snaps.h"
#include "game/data/gameenums.h"
#include "game/data/registergame.h"
#include "tests/support/registry_names.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

class GameEnumsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The names come from the registry, so it has to be filled before a test reads or writes
        // an enumeration.
        register_blocks();
    }

    // Whatever E is, the function has the same signature, which lets one table hold readers for
    // different enumerations. A name that cannot be read throws before the cast to int is reached.
    template <class E>
    static int read(const std::string& text)
    {
        StringStream s(text);
        E v;
        s >> v;
        return static_cast<int>(v);
    }
    // Casts the number without checking it, so a test can also ask for a value that has no name,
    // such as GameState 6. The result is the bare name: GameRules 1 gives "trail".
    template <class E>
    static std::string write(int value)
    {
        StringStream s;
        s << static_cast<E>(value);
        return s.str();
    }
};

TEST_F(GameEnumsTest, EveryNameReadsAsItsValueAndWritesBack)
{
    struct Case {
        int (*read)(const std::string&);
        std::string (*write)(int);
        const char* name;
        int value;
    };
    // Some names recur with another meaning: "normal" is 0 as GameRules but 1 as GameKind. The
    // lookup therefore has to go by type as well as by name. Both "none" rows are -1, which keeps
    // 0 for the first real value.
    const Case cases[] = {
        {&read<GameState>, &write<GameState>, "fail", 4},
        {&read<GameState>, &write<GameState>, "win", 5},
        {&read<GameRules>, &write<GameRules>, "normal", 0},
        {&read<GameRules>, &write<GameRules>, "trail", 1},
        {&read<GameRules>, &write<GameRules>, "fight", 2},
        {&read<GameKind>, &write<GameKind>, "relaxed", 0},
        {&read<GameKind>, &write<GameKind>, "normal", 1},
        {&read<Powerup>, &write<Powerup>, "hammer", 0},
        {&read<Powerup>, &write<Powerup>, "clock", 1},
        {&read<Powerup>, &write<Powerup>, "bomb", 2},
        {&read<Powerup>, &write<Powerup>, "nippers", 3},
        {&read<Powerup>, &write<Powerup>, "shocker", 4},
        {&read<Powerup>, &write<Powerup>, "frog", 5},
        {&read<Powerup>, &write<Powerup>, "relax_clock", 6},
        {&read<CargoType>, &write<CargoType>, "none", -1},
        {&read<CargoType>, &write<CargoType>, "gold", 0},
        {&read<CargoType>, &write<CargoType>, "powerup", 1},
        {&read<CargoType>, &write<CargoType>, "attack", 2},
        {&read<CargoType>, &write<CargoType>, "heal", 3},
        {&read<CargoType>, &write<CargoType>, "mana", 4},
        {&read<SpellType>, &write<SpellType>, "none", -1},
        {&read<SpellType>, &write<SpellType>, "aura", 0},
        {&read<XSnap>, &write<XSnap>, "left", 0},
        {&read<XSnap>, &write<XSnap>, "center", 1},
        {&read<XSnap>, &write<XSnap>, "right", 2},
        {&read<XSnap>, &write<XSnap>, "prev_brother", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(c.name), c.value) << c.name;
        EXPECT_EQ(c.write(c.value), c.name) << c.name;
    }
}

// The values without names lie on both sides of the named 4 and 5, and writing one throws instead
// of putting out a number.
TEST_F(GameEnumsTest, UnnamedValuesAndUnknownNamesFail)
{
    // The running states have no names; "normal" is a kind but "relaxed" no rules.
    for (int state : {0, 1, 2, 3, 6})
        EXPECT_THAT(thrown_text([&] { write<GameState>(state); }), HasSubstr("unregistered")) << state;
    EXPECT_THAT(thrown_text([] { read<GameRules>("relaxed"); }), HasSubstr("enum string interpretation"));
    // Names match by case: "clock" is a powerup and "Clock" is not.
    EXPECT_THAT(thrown_text([] { read<Powerup>("Clock"); }), HasSubstr("enum string interpretation"));
    // Empty text fails earlier than a wrong name does, with the stream's end-of-file error, as
    // there is no word to look up.
    EXPECT_THAT(thrown_text([] { read<CargoType>(""); }), HasSubstr("unexcepted end of file reached."));
}

// SetUp has already registered the blocks, so the call here is a repeat. It must leave the rows as
// they were and add no second copy of a name.
TEST_F(GameEnumsTest, TheGameBlockRegistersItsRowsAgainWithoutChange)
{
    register_game_types();
    // The test on the name takes in XSnap's row whatever block it belongs to.
    for (const RegisteredName& row : registered_names())
        if (row.block == Block::game || std::string(row.name) == "enum tev::XSnap")
            expect_registered(row);
    // The six are none, gold, powerup, attack, heal and mana; a repeat that appended its names
    // would make twelve.
    EXPECT_EQ(rtti::Registry::instance().find_enum(StrCache("enum tev::CargoType"))->names().size(), 6u);
}

} // namespace
} // namespace tev::test
