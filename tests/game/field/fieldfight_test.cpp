// Fighters' hits, heals and shields, and the shield pictures that follow the charges.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/rtti.h"
#include "engine/base/stream.h"
#include "engine/res/res.h"
#include "engine/sprites/spritelogic.h"
#include "engine/sprites/textsprite.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "tests/game/field/matchfixture.h"
#include "tests/support/blanktexture.h"

namespace tev::test {
namespace {

// Puts two fighters on a board and calls hit_fighter and update_liana on it directly, then reads
// back health, outcome, shield state, child sprites and the cargo sent. SetUp gives fighter 0 (the
// player) and fighter 1 (the opponent) 100 health each and a bare sprite with a "shield" state. It
// also replaces the hit and heal flashes in the shared skin with nodes whose child names has_child
// can find. The charges decide whether a hit lands; the picture's state follows them. The last
// test uses the pictures from the data files instead and drives them by ticks.
inline constexpr const char* k_fight_effects =
    "effects {\n"
    "  rival_hit [class tev::Sprite] : sprite { test_hit <child> [class tev::Sprite] : sprite {} }\n"
    "  rival_heal [class tev::Sprite] : sprite { test_heal <child> [class tev::Sprite] : sprite {} }\n"
    "}\n";

class FieldFightTest : public MatchTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the skin changes and the board below build on it.
        MatchTest::SetUp();
        // The content's flashes give way to marked ones.
        for (const char* path : {"effects.rival_hit", "effects.rival_heal"})
            if (SkinNode* content = Skin::instance()->root().find(SkinPath(path), false))
                content->clear();
        Skin::instance()->root().merge(*parse_skin(k_fight_effects));
        field = board({". ."}, {});
        field->m_rules = gr_fight;
        // Charges are left alone here, so both fighters start unshielded and a test that wants a
        // shield sets them itself.
        for (int i = 0; i < 2; ++i) {
            Field::Fighter& f = field->fighter(i);
            f.health = 100;
            f.current = 100;
            f.sprite = shield_sprite();
        }
        // Keeps the cargo in the order it is sent, so tests can check the contents by index as
        // well as that nothing was sent.
        field->m_cargo_given.connect([this](const Field::CargoInfo& info) { cargo.push_back(info); }, this);
    }

    // A fighter picture whose state word has the "shield" field.
    static SharedPtr<Sprite> shield_sprite()
    {
        SharedPtr<Sprite> s(new Sprite);
        SpriteLogic::EventEntry shield;
        shield.name = "shield";
        shield.width = 3;
        // Three bits from bit 4 hold values 0 to 7, enough for the five names below. A new sprite
        // reads "off", the first name, which the tests rely on for a fighter they have not
        // touched.
        shield.shift = 4;
        for (const char* name : {"off", "appear", "idle", "reflect", "disappear"})
            shield.value_names.emplace_back(name);
        s->logic_for_edit()->events().push_back(shield);
        return s;
    }

    std::string shield(int who) { return field->fighter(who).sprite->state_name(StrCache("shield")).str(); }
    void show(int who, const char* value) { field->fighter(who).sprite->set_state(StrCache("shield"), StrCache(value)); }

    // Looks at direct children and skips null entries; a marked flash nested deeper in the
    // fighter's sprite would not be found.
    static bool has_child(const Sprite& s, const char* name)
    {
        for (const auto& c : s.children())
            if (c && c->name() == StrCache(name))
                return true;
        return false;
    }

    SharedPtr<Field> field;
    // Never cleared during a test, so later checks count on from earlier entries.
    std::vector<Field::CargoInfo> cargo;
};

TEST_F(FieldFightTest, HitsStopAtZeroAndEndTheLevel)
{
    struct Case {
        const char* name;
        int player;
        int opponent;
        int who;
        int amount;
        int expected;
        int outcome;
    };
    // Health is clamped: 10 - 12 gives 0, not -2, while 50 - 20 leaves 30. With both fighters at 0
    // the player's defeat wins over the opponent's, hence gs_fail in the second row.
    const Case cases[] = {
        {"opponent at 10 hit for 12", 100, 10, 1, 12, 0, gs_win},
        // The player went down earlier in the same step.
        {"both down after one step", 0, 10, 1, 10, 0, gs_fail},
        {"a hit that leaves health", 100, 50, 1, 20, 30, 2},
        {"the player hit to exactly 0", 20, 50, 0, 20, 0, gs_fail},
    };
    for (const Case& c : cases) {
        // Hits are ignored once the level is won or lost, so each row has to start from gs_play
        // again.
        field->m_state = gs_play;
        field->fighter(0).current = c.player;
        field->fighter(1).current = c.opponent;
        field->hit_fighter(c.who, c.amount, {});
        EXPECT_EQ(field->fighter(c.who).current, c.expected) << c.name;
        EXPECT_EQ(field->outcome(), c.outcome) << c.name;
        EXPECT_TRUE(has_child(*field->fighter(c.who).sprite, "test_hit")) << c.name;
        // Without charges a hit is taken in full and sends no attack back.
        EXPECT_TRUE(cargo.empty()) << c.name;
    }
}

TEST_F(FieldFightTest, HealsAreUnboundedAndAHitOfZeroOnlyShowsTheHeal)
{
    field->fighter(0).current = 98;
    // A negative amount heals: 98 - (-8) = 106, past the fighter's full health of 100.
    field->hit_fighter(0, -8, {});
    EXPECT_EQ(field->fighter(0).current, 106);
    EXPECT_TRUE(has_child(*field->fighter(0).sprite, "test_heal"));

    // Zero falls on the heal side of the sign test: health stays at 100, yet the heal flash
    // appears.
    field->hit_fighter(1, 0, {});
    const Field::Fighter& f = field->fighter(1);
    EXPECT_EQ(f.current, 100);
    EXPECT_EQ(f.charges, 0);
    EXPECT_TRUE(has_child(*f.sprite, "test_heal"));
    EXPECT_FALSE(has_child(*f.sprite, "test_hit"));
    EXPECT_TRUE(cargo.empty());
}

TEST_F(FieldFightTest, NothingChangesOnceTheLevelIsOver)
{
    for (GameState state : {gs_fail, gs_win, gs_border_out, gs_gone}) {
        field->m_state = state;
        // A hit on one fighter and a heal on the other must both be dropped. Nothing changes, so
        // the loop needs no reset between states.
        field->hit_fighter(1, 30, {});
        field->hit_fighter(0, -30, {});
        EXPECT_EQ(field->fighter(1).current, 100) << state;
        EXPECT_EQ(field->fighter(0).current, 100) << state;
        EXPECT_TRUE(field->fighter(1).sprite->children().empty()) << state;
    }
}

TEST_F(FieldFightTest, AShieldReflectsTheHitAtTheAttackerOrLosesIt)
{
    // Set up before the hit: the sample being loaded afterwards is the sign that the sound was
    // played.
    SoundData* reflect = watch_sound("shield_reflect");
    field->fighter(0).charges = 2;
    show(0, "idle");
    field->hit_fighter(0, 5, {30.0f, 40.0f});
    EXPECT_TRUE(reflect && reflect->m_sample.is_loaded());
    EXPECT_EQ(shield(0), "reflect");
    EXPECT_EQ(field->fighter(0).current, 100);
    // Reflecting a hit does not use up a charge, and the absent flash shows that the hit never
    // reached the fighter.
    EXPECT_EQ(field->fighter(0).charges, 2);
    EXPECT_TRUE(field->fighter(0).sprite->children().empty());
    ASSERT_EQ(cargo.size(), 1u);
    // Sent from the hit side, so the frame's answer hits 1 - 0, the opponent.
    EXPECT_EQ(cargo[0].type, ct_attack);
    EXPECT_EQ(cargo[0].count, 5);
    EXPECT_EQ(cargo[0].fighter, 0);
    EXPECT_EQ(cargo[0].position, Vector2<float>(30.0f, 40.0f));

    // A second hit during the reflection restarts it; with both shielded the attack has no side.
    field->fighter(1).charges = 1;
    field->hit_fighter(0, 7, {});
    EXPECT_EQ(shield(0), "reflect");
    ASSERT_EQ(cargo.size(), 2u);
    EXPECT_EQ(cargo[1].count, 7);
    EXPECT_EQ(cargo[1].fighter, -1);
    EXPECT_EQ(field->fighter(0).current, 100);

    // A picture not shown (off, appearing) stays as it is; the hit is still reflected.
    show(1, "appear");
    field->hit_fighter(1, 3, {});
    EXPECT_EQ(shield(1), "appear");
    EXPECT_EQ(field->fighter(1).current, 100);
    ASSERT_EQ(cargo.size(), 3u);
    // Fighter 0 still has its two charges, so both sides are shielded again and the attack belongs
    // to nobody.
    EXPECT_EQ(cargo[2].fighter, -1);
}

TEST_F(FieldFightTest, TheShieldPictureFollowsTheCharges)
{
    SoundData* appear = watch_sound("shield_appear");
    struct Case {
        const char* shown;
        int charges;
        const char* after;
    };
    // Just two pairs move the picture: "off" with a charge starts "appear", and "idle" without one
    // starts "disappear". The states in between are left to play out, whatever the charges say.
    const Case cases[] = {
        {"off", 1, "appear"},  {"off", 0, "off"},       {"idle", 0, "disappear"}, {"idle", 2, "idle"},
        {"reflect", 0, "reflect"}, {"appear", 0, "appear"}, {"disappear", 3, "disappear"},
    };
    for (const Case& c : cases) {
        // Sets the state by hand, so a row does not depend on what the one before it left behind.
        show(1, c.shown);
        field->fighter(1).charges = c.charges;
        field->update_liana(20);
        EXPECT_EQ(shield(1), c.after) << c.shown << " with " << c.charges;
        // Fighter 0 has no charges, which shows that each picture follows its own fighter.
        EXPECT_EQ(shield(0), "off");
    }
    EXPECT_TRUE(appear && appear->m_sample.is_loaded());
}

TEST_F(FieldFightTest, APedestalTextFollowsTheOpponentsHealth)
{
    SharedPtr<Sprite> pedestal(new Sprite);
    // The sprite's SharedPtr takes ownership below; this pointer just borrows the text and is good
    // while the pedestal holds it.
    auto* text = new TextSprite;
    // The two names differ in case alone. The first must give the health and the second must not,
    // so 42 may appear once, before the bar.
    text->set_text("{&health1}|{&Health1}");
    pedestal->add_child(SharedPtr<Sprite>(text));
    field->m_pedestal = pedestal;
    pedestal->set_data_provider(
        [this](const std::string& name, std::string& value) { return field->text_param(name, value); });
    field->fighter(1).current = 42;
    pedestal->refresh();
    const std::u16string first = text->display_text();
    EXPECT_EQ(first.substr(0, 3), u"42|");
    EXPECT_EQ(first.find(u"42", 3), std::u16string::npos);
    // 42 - 12 = 30, which the next refresh has to pick up.
    field->hit_fighter(1, 12, {});
    pedestal->refresh();
    EXPECT_EQ(text->display_text().substr(0, 3), u"30|");
}

TEST_F(FieldFightTest, TheFightersPicturesMoveTheirShieldOnByThemselves)
{
    // The pictures ask for their textures when driven; no device makes them here.
    SharedPtr<ResLoader> blank(new BlankTextureLoader);
    Res::instance()->add_loader(rtti::TypeName<Texture>::get(), blank);
    for (const char* file : {"fighter_player.spr", "fighter_enemy.spr"}) {
        std::ifstream in(program_dir() / "data" / "field" / file, std::ios::binary);
        std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << file;
        MemBuffer buffer(BM_READ);
        // Hands the bytes to the buffer, so the check for an empty file has to come before it.
        buffer.swap(bytes);
        BStream stream(&buffer);
        SharedPtr<Sprite> picture;
        read_shared(stream, picture);
        ASSERT_TRUE(picture) << file;
        // show and shield go through the fighter, so the loaded picture has to take the place of
        // the hand-made one.
        field->fighter(1).sprite = picture;

        struct Step {
            const char* set;
            int wait;
            const char* then;
        };
        // The waits are whole numbers of 50-unit ticks: 450 is nine and 350 is seven, long enough
        // for each passing state to end. "idle" has to hold for twenty ticks.
        const Step steps[] = {{"appear", 450, "idle"}, {"reflect", 350, "idle"}, {"disappear", 450, "off"},
                              {"idle", 1000, "idle"}};
        // Runs on through the steps, so time never goes backwards for a picture: from 1000 it
        // reaches 1450, 1800, 2250 and 3250.
        int now = 1000;
        for (const Step& step : steps) {
            // Brings the picture up to the current time before the state is set, so that the wait
            // is counted from here.
            SpriteBase::tick(*picture, now);
            show(1, step.set);
            for (int t = 0; t < step.wait; t += 50)
                SpriteBase::tick(*picture, now += 50);
            EXPECT_EQ(shield(1), step.then) << file << ": " << step.set;
        }
        // The turn's glow answers the "aura" field.
        picture->set_state(StrCache("aura"), 1);
        EXPECT_EQ(picture->state(StrCache("aura")), 1) << file;
    }
    // The resource registry is shared by the whole program, so the blank loader is taken out
    // again.
    Res::instance()->remove_loader(rtti::TypeName<Texture>::get(), blank.get());
}

} // namespace
} // namespace tev::test
