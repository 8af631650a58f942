// The one place that decides when the game is saved: every point the play passes but the game
// frame's own menu, and the stop (which an emergency keeps from saving, game_test.cpp).
#include <gtest/gtest.h>

#include "game/data/gamehost.h"
#include "game/service/game.h"

namespace tev {
namespace {

TEST(SavePoints, EveryPointOfThePlaySavesButTheLevelsOwnMenu)
{
    struct Case {
        SavePoint point;
        bool saves;
    };
    const Case cases[] = {
        {SavePoint::menu_left, true},       {SavePoint::level_menu_left, false}, {SavePoint::map_started, true},
        {SavePoint::room_chosen, true},     {SavePoint::mission_won, true},      {SavePoint::location_entered, true},
        {SavePoint::mission_started, true}, {SavePoint::profile_created, true},  {SavePoint::options_accepted, true},
        {SavePoint::exit_chosen, true},
        {SavePoint::service_stopped, true}, // no application, so no emergency
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.point));
        EXPECT_EQ(Game::saves_at(c.point), c.saves);
    }
}

} // namespace
} // namespace tev
