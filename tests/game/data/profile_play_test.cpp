// The profile's operations that read the game data: powerup charge, cargo, things, a new game, and
// the talk gate.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/base/crtrand.h"
#include "game/data/profile.h"
#include "game/service/game.h"
#include "tests/game/data/gamedatafixture.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

// Hammer needs 3 at level 1; the bomb 20 at level 1; the nippers 5 at level 1 and 8 at level 2.
std::string play_skin()
{
    using test::gd_powerup_level;
    std::string text = "powerups {\n"
                       " hammer { hint \"\"\n" + gd_powerup_level(0) + gd_powerup_level(3) + " }\n"
                       " bomb { hint \"\"\n" + gd_powerup_level(0) + gd_powerup_level(20) + " }\n"
                       " nippers { hint \"\"\n" + gd_powerup_level(0) + gd_powerup_level(5) + gd_powerup_level(8) + " }\n"
                       "}\n";
    text += "things {\n"
            " scissors { sprite " GD_SPRITE " desc \"\" components 0 selectable true }\n"
            " map_piece { sprite " GD_SPRITE " desc \"\" components 3 selectable false }\n"
            "}\n";
    text += "kinds { relaxed { player_health 1 enemy_health 1 enemy_iq 1 liana_growth 1 initial_rate 60 min_rate 1"
            " max_rate 200 norm_timing 1 }\n normal " + test::gd_kind(100) + "}\n";
    text += "talks {\n"
            " once_talk { once 1 sound unheard complete 0 }\n"
            " every_talk { once 0 sound \"\" complete 0 }\n"
            "}\n";
    return text;
}

class ProfilePlay : public test::GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        attach(play_skin());
        GameData::load();
        profile.activate();
        profile.m_charge_changed.connect([this](Powerup p, float c) { emitted.emplace_back(p, c); }, this);
    }

    void own(Powerup p, int level, float charge) { profile.m_powerups[p] = {level, charge}; }

    Profile profile;
    std::vector<std::pair<Powerup, float>> emitted;
};

TEST_F(ProfilePlay, PowerupChargeSpreadsOverThoseNotReady)
{
    own(pu_hammer, 1, 0.0f);
    own(pu_bomb, 1, 0.0f);
    profile.add_cargo(ct_powerup, 10);
    EXPECT_EQ(profile.m_powerups[pu_hammer].charge, 3.0f);
    EXPECT_EQ(profile.m_powerups[pu_bomb].charge, 7.0f);
    EXPECT_EQ(emitted, (std::vector<std::pair<Powerup, float>>{{pu_hammer, 3.0f}, {pu_bomb, 7.0f}}));
    EXPECT_TRUE(profile.powerup_ready(pu_hammer));
    EXPECT_FALSE(profile.powerup_ready(pu_bomb));

    // A ready powerup takes no share: the bomb gets it all.
    emitted.clear();
    profile.add_cargo(ct_powerup, 4);
    EXPECT_EQ(profile.m_powerups[pu_hammer].charge, 3.0f);
    EXPECT_EQ(profile.m_powerups[pu_bomb].charge, 11.0f);
    EXPECT_EQ(emitted.size(), 1u);
}

TEST_F(ProfilePlay, PowerupChargeChangesNothingWhenNoneWaits)
{
    profile.add_cargo(ct_powerup, 10); // none owned
    own(pu_hammer, 1, 3.0f);
    own(pu_bomb, 1, 20.0f);
    profile.add_cargo(ct_powerup, 10); // every owned one ready
    EXPECT_EQ(profile.m_powerups[pu_hammer].charge, 3.0f);
    EXPECT_EQ(profile.m_powerups[pu_bomb].charge, 20.0f);
    EXPECT_TRUE(emitted.empty());
    EXPECT_EQ(profile.random_unfilled_powerup(), -1);
}

TEST_F(ProfilePlay, AddedChargeStopsAtItsBounds)
{
    own(pu_nippers, 2, 6.0f);
    profile.add_powerup_charge(pu_nippers, 5);
    EXPECT_EQ(profile.m_powerups[pu_nippers].charge, 8.0f);
    profile.add_powerup_charge(pu_nippers, 1); // at the need already
    profile.add_powerup_charge(pu_nippers, -20);
    EXPECT_EQ(profile.m_powerups[pu_nippers].charge, 0.0f);
    profile.add_powerup_charge(pu_nippers, -1); // at 0 already
    EXPECT_EQ(emitted, (std::vector<std::pair<Powerup, float>>{{pu_nippers, 8.0f}, {pu_nippers, 0.0f}}));

    // A reset always tells.
    profile.reset_powerup_charge(pu_nippers);
    EXPECT_EQ(emitted.back(), (std::pair<Powerup, float>{pu_nippers, 0.0f}));
    EXPECT_EQ(emitted.size(), 3u);
}

TEST_F(ProfilePlay, ALevelPastThePowerupsTableIsRefused)
{
    own(pu_hammer, 2, 0.0f); // the hammer has levels 0 and 1
    test::LogCapture errors("error");
    EXPECT_THROW(profile.powerup_ready(pu_hammer), Exception);
    EXPECT_TRUE(errors.contains("No level 2 of powerup 0"));
}

TEST_F(ProfilePlay, RandomUnfilledPowerupPicksEvenlyAmongThoseNotFull)
{
    own(pu_hammer, 1, 1.0f);
    own(pu_bomb, 1, 20.0f); // full
    own(pu_nippers, 1, 0.0f);
    // k = r * 2 / 32768 + 1: 41 gives the first, 18467 the second.
    crt_srand(1);
    EXPECT_EQ(profile.random_unfilled_powerup(), pu_hammer);
    EXPECT_EQ(profile.random_unfilled_powerup(), pu_nippers);
}

TEST_F(ProfilePlay, HasThingCountsPieces)
{
    EXPECT_FALSE(profile.has_thing(StrCache("scissors")));
    profile.slot(2) = {StrCache("scissors"), 0};
    EXPECT_TRUE(profile.has_thing(StrCache("scissors"))); // no pieces: any count is whole
    profile.slot(0) = {StrCache("map_piece"), 2};
    EXPECT_FALSE(profile.has_thing(StrCache("map_piece")));
    profile.slot(0).second = 3;
    EXPECT_TRUE(profile.has_thing(StrCache("map_piece")));
    // A thing the content lacks is not held, even where a slot kept for a later content holds it.
    EXPECT_FALSE(profile.has_thing(StrCache("ghost")));
    profile.slot(3) = {StrCache("ghost"), 1};
    EXPECT_FALSE(profile.has_thing(StrCache("ghost")));
}

TEST_F(ProfilePlay, NewGameWipesTheProgressAndOpensRoomEight)
{
    profile.m_game_kind = gk_relaxed;
    profile.m_started = true;
    profile.m_gold[0] = 40;
    profile.m_tags = {{"quest.a", 1}};
    profile.m_rooms = {{3, true}, {8, false}};
    profile.m_current_room = 3;
    profile.m_in_location = true;
    profile.m_health_rate = 150;
    profile.m_known_tokens = {StrCache("dragon")};
    own(pu_hammer, 1, 2.0f);

    profile.new_game();

    EXPECT_TRUE(profile.game_started());
    EXPECT_EQ(profile.m_gold[0], 0);
    // The old progress is gone; the new game's first event stores the quest engine's 17 global
    // tags at 0.
    EXPECT_EQ(profile.m_tags.count("quest.a"), 0u);
    EXPECT_EQ(profile.m_tags.size(), 17u);
    for (const auto& [key, value] : profile.m_tags)
        EXPECT_EQ(value, 0) << key;
    EXPECT_EQ(profile.m_powerups[pu_hammer], Profile::PowerupState());
    EXPECT_EQ(profile.m_rooms, (std::map<int, bool>{{8, true}}));
    EXPECT_EQ(profile.m_current_room, 8);
    EXPECT_FALSE(profile.m_in_location);
    EXPECT_EQ(profile.m_hint_charge, 30000);
    EXPECT_EQ(profile.m_rate, 60); // the relaxed kind's initial rate
    EXPECT_EQ(profile.m_health_rate, 100);
    std::set<StrCache> basic;
    for (const char* t : {"grass", "ice", "rock", "bone", "flyagaric", "coin", "attack", "spade"})
        basic.insert(StrCache(t));
    EXPECT_EQ(profile.m_known_tokens, basic);
    EXPECT_EQ(profile.m_game_kind, gk_relaxed);
}

TEST_F(ProfilePlay, TalksRunOnlyThroughTheGate)
{
    Game game;
    const StrCache once("once_talk");
    EXPECT_FALSE(game.talk_allowed());
    game.talk(once, true);
    EXPECT_TRUE(profile.m_talks_shown.empty()); // no screen allows talks yet

    game.m_talk_screens = 1;
    game.mute_talks(true);
    EXPECT_FALSE(game.talk_allowed());
    game.talk(once, true);
    EXPECT_TRUE(profile.m_talks_shown.empty());
    game.mute_talks(false);
    EXPECT_TRUE(game.talk_allowed());

    test::LogCapture errors("error");
    // The talk asks for its sound, which the game data does not hold.
    EXPECT_EQ(game.talk(once, true), StrCache());
    EXPECT_EQ(profile.m_talks_shown, std::set<StrCache>{once});
    EXPECT_TRUE(errors.contains("No sound \"unheard\""));
    const std::string after_first = errors.text();
    EXPECT_EQ(game.talk(once, true), StrCache());
    EXPECT_EQ(errors.text(), after_first); // shown once: not started again
    EXPECT_EQ(game.talk(StrCache("every_talk"), true), StrCache());
    EXPECT_EQ(profile.m_talks_shown, std::set<StrCache>{once});
    EXPECT_EQ(game.talk_dialog(), nullptr);

    // Another player sees it again.
    Profile other;
    other.activate();
    game.talk(once, true);
    EXPECT_EQ(other.m_talks_shown, std::set<StrCache>{once});

    EXPECT_EQ(game.talk(StrCache("no_such_talk"), true), StrCache());
    EXPECT_TRUE(errors.contains("No talk \"no_such_talk\""));
}

} // namespace
} // namespace tev
