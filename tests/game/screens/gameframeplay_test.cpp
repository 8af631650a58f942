// The game frame while a level runs: the field's cargo flying as pickups and credited where it
// lands, the powerup charge nobody can take, the informers, the lock, the time warning and the
// clock of a timed game.
#include <gtest/gtest.h>

#include "engine/base/crtrand.h"
#include "game/data/gamehost.h"
#include "game/data/quest.h"
#include "tests/game/screens/gameframetest.h"
#include "tests/support/boardrest.h"

namespace tev::test {
namespace {

class GameFramePlayTest : public GameFrameTest {
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        keep_drawing();
        attach_talks();
    }

    // Runs until every pickup has landed; true when they have.
    bool run_until_landed(int limit_ms = 5000)
    {
        for (int t = 0; t < limit_ms && !frame->pickups().empty(); t += 10)
            run(10);
        return frame->pickups().empty();
    }

    Vector2<float> indicator(Powerup p)
    {
        Vector2<int> at = frame->powerups().indicator_center(p);
        frame->powerups().to_screen(at);
        return {float(at.x), float(at.y)};
    }

    static Field::CargoInfo cargo(int type, int count, Vector2<float> position = {100.0f, 100.0f}, int side = 0)
    {
        Field::CargoInfo info;
        info.type = CargoType(type);
        info.count = count;
        info.position = position;
        info.fighter = side;
        return info;
    }

    // Every powerup owned at level 1 (the hammer at that level) and its charge full.
    void fill_powerups(int hammer_level)
    {
        for (int p = 0; p < powerup_count; ++p) {
            Profile::PowerupState& state = profile.m_powerups[std::size_t(p)];
            state.level = p == pu_hammer ? hammer_level : 1;
            state.charge = 0.0f;
            if (state.level > 0)
                state.charge = float(profile.powerup_level_info(Powerup(p)).m_param1);
        }
    }

    // ---- talks over a board, judged from what the board shows ------------------------------
    struct TalkSeen {
        std::string text;
        bool opened = false; // as it opened, else while it showed
        BoardLook look;
    };

    // From now on, every talk shown over the board is looked at each step: the board as the talk
    // opened, and again whenever it is not at rest while the talk shows. Each talk is read for a
    // while and clicked on, a step of the scheduler as the player's clicks are, so also inside the
    // loop of a talk that waits.
    void watch_talks()
    {
        every(10, [this] {
            const Field* field = frame->field().get();
            if (!field || !game->talk_shown() || game->talk_dialog()->phrases().empty()) {
                m_talk_shown_at = -1;
                return;
            }
            const BoardLook look = look_at_board(*field);
            // A talk started while another shows joins it: its phrase coming up counts as opening.
            const std::string& text = game->talk_dialog()->phrases().front().record.m_text;
            const bool opened = m_talk_shown_at < 0 || text != seen.back().text;
            if (opened)
                m_talk_shown_at = now();
            // While it shows, a board that stirs is noted once.
            if (opened || (!look.at_rest() && seen.back().look.at_rest()))
                seen.push_back({text, opened, look});
            if (now() - m_talk_shown_at >= 500 && click_talk())
                m_talk_shown_at = now();
        });
    }

    bool seen_talk(const char* id) const
    {
        const std::string text = std::string("{#talks.") + id + "}";
        return std::any_of(seen.begin(), seen.end(), [&](const TalkSeen& t) { return t.opened && t.text == text; });
    }

    void expect_seen_at_rest() const
    {
        for (const TalkSeen& t : seen)
            EXPECT_TRUE(t.look.at_rest()) << t.text << (t.opened ? " opened over " : " showed over ") << t.look.text();
    }

    // A left click at a screen point, through the UI's routing.
    void click(Vector2<int> at)
    {
        ui->on_mouse_move(at);
        ui->on_key(key_mouse_left, ks_press);
        ui->on_key(key_mouse_left, ks_release);
    }

    // The balloon's appearance played on as the screen draws it (the fixture draws the frames only).
    void play_balloon()
    {
        if (Sprite* look = game->talk_dialog()->balloon().sprite().get())
            SpriteBase::tick(*look, clock_ms());
    }

    // The shown talk's balloon clicked once it can go on; false when there is nothing to click yet.
    bool click_talk()
    {
        TalkDlg& dlg = *game->talk_dialog();
        if (!game->talk_shown())
            return false;
        play_balloon();
        if (!dlg.can_advance())
            return false;
        Vector2<int> centre(dlg.balloon().sx() / 2, dlg.balloon().sy() / 2);
        dlg.balloon().to_screen(centre);
        click(centre);
        return true;
    }

    // The tokens a move of the board's list matches, each with its group's size, found on a copy of
    // the board's runs with the two tokens exchanged.
    static std::vector<std::pair<const Token*, int>> matched_by(const Field& field, const PossibleSwap& move)
    {
        const Rect<int> r = field.active_rect();
        const Vector2<int> origin(r.x, r.y);
        MatchGrid grid = field.match_grid(r);
        std::swap(grid.at(move.a - origin).token, grid.at(move.b - origin).token);
        std::vector<std::pair<const Token*, int>> out;
        find_matches([&out](Token* t, int group) { out.emplace_back(t, group); }, grid);
        return out;
    }

    // A player's move made with the mouse, as a patient player makes it: in the player's turn, with
    // no talk shown and the board still. The first listed move that wanted takes (the best first),
    // else the first listed; false when none was made.
    bool play_move(const std::function<bool(const PossibleSwap&)>& wanted = {})
    {
        Field& field = *frame->field();
        if (game->talk_shown() || !Bot::can_move(field) || field.m_possible.empty() ||
            !look_at_board(field).at_rest())
            return false;
        const PossibleSwap* move = &field.m_possible.front();
        for (const PossibleSwap& m : field.m_possible)
            if (wanted && wanted(m)) {
                move = &m;
                break;
            }
        drag(move->a, move->b);
        return true;
    }

    // Plays on until done holds; false when it did not within limit_ms.
    bool play_until(const std::function<bool()>& done, int limit_ms,
                    const std::function<bool(const PossibleSwap&)>& wanted = {})
    {
        for (int t = 0; t < limit_ms; t += 10) {
            if (done())
                return true;
            play_move(wanted);
            run(10);
        }
        return done();
    }

    std::vector<TalkSeen> seen;

    bool talk_showing(const char* id)
    {
        const std::string text = std::string("{#talks.") + id + "}";
        for (const TalkDlg::Phrase& phrase : game->talk_dialog()->phrases()) {
            if (phrase.record.m_text == text)
                return true;
        }
        return false;
    }

private:
    int m_talk_shown_at = -1;
};

// Gold and powerup charge fly from where they were won to the panel and count when they land; a
// pickup still flying when the frame is covered lands at once.
TEST_F(GameFramePlayTest, GoldAndChargeFlyToThePanelsAndCountWhenTheyLand)
{
    show(KindLevel::plates);
    run_until_play();
    Field& field = *frame->field();
    const int gold = profile.m_gold[0];
    field.give_cargo(ct_gold, 3, {300.0f, 200.0f}, 0);
    run(10);
    ASSERT_EQ(frame->pickups().size(), 1u);
    const PlayFrame::Pickup& flying = frame->pickups().front();
    EXPECT_EQ(flying.effect, StrCache("profit_gold"));
    const Vector2<int> from = frame->field_to_frame({300.0f, 200.0f});
    EXPECT_EQ(flying.from, Vector2<float>(float(from.x), float(from.y)));
    EXPECT_EQ(flying.to, Vector2<float>(234.0f, 56.0f));
    EXPECT_EQ(profile.m_gold[0], gold) << "counted when it lands";
    ASSERT_TRUE(run_until_landed());
    EXPECT_EQ(profile.m_gold[0], gold + 3);

    // Charge goes to the one powerup that can take it, at its indicator.
    profile.m_powerups[pu_bomb].level = 1;
    field.give_cargo(ct_powerup, 2, {300.0f, 200.0f}, 0);
    run(10);
    ASSERT_EQ(frame->pickups().size(), 1u);
    EXPECT_EQ(frame->pickups().front().to, indicator(pu_bomb));
    EXPECT_EQ(profile.m_powerups[pu_bomb].charge, 0.0f);
    ASSERT_TRUE(run_until_landed());
    EXPECT_EQ(profile.m_powerups[pu_bomb].charge, 2.0f);
    // The field's own charge (a powerup token) flies from its position to the powerup's indicator.
    field.m_powerup_won.emit(pu_bomb, 1, Vector2<float>(40.0f, 50.0f));
    run(10);
    ASSERT_EQ(frame->pickups().size(), 1u);
    EXPECT_EQ(frame->pickups().front().from, Vector2<float>(40.0f, 50.0f));
    ASSERT_TRUE(run_until_landed());
    EXPECT_EQ(profile.m_powerups[pu_bomb].charge, 3.0f);

    // Covered while the gold flies: it is counted at once.
    field.give_cargo(ct_gold, 4, {300.0f, 200.0f}, 0);
    run(10);
    ASSERT_EQ(frame->pickups().size(), 1u);
    frames().push(FrameFade(), SharedPtr<Frame>(new Frame(nullptr)));
    EXPECT_EQ(profile.m_gold[0], gold + 7);
    EXPECT_EQ(error_text(), "");
}

// Room 7's board played with the mouse until its prize is taken: the quest's talk of the ice pick,
// and every other talk on the way, opens over a board at rest, judged from its tokens and cells (none
// moving, dying or tumbling off, each drawn at its cell, no cell waiting for its token), and the
// board stays so while the talk is read.
TEST_F(GameFramePlayTest, ThePrizesTalkOpensOverTheBoardAtRestAndItStaysSo)
{
    GameQuestHost host;
    GameData::quest().set_host(&host);
    show(7);
    run_until_play();
    watch_talks();
    // The story's script says it as the prize is taken, and waits for it (the screens' tests run
    // without the story's scripts).
    bool said = false;
    every(10, [&said] {
        if (!said && Quest::prize_taken(7, 0)) {
            said = true;
            GameData::quest().talk(StrCache("loc7_take_pick"));
        }
    });
    const bool told = play_until([this] { return seen_talk("loc7_take_pick") && !game->talk_shown(); }, 300000);
    stop_every();
    GameData::quest().set_host(nullptr);
    ASSERT_TRUE(told) << look_at_board(*frame->field()).text() << ", completion " << frame->field()->completion_percent();
    expect_seen_at_rest();
    EXPECT_EQ(error_text(), "");
}

// A duel played with the mouse: the tip of a run of four opens over a board at rest in the player's
// turn, not as the run's tokens tumble off; and a press while the computer's swap is under way is
// answered only over a board at rest while it is still the computer's turn, else not at all.
TEST_F(GameFramePlayTest, TheDuelsTipsOpenOverTheBoardAtRest)
{
    show(100);
    run_until_play();
    Field& field = *frame->field();
    ASSERT_EQ(field.m_rules, gr_fight);
    profile.m_talks_shown.clear();
    watch_talks();
    const auto four = [&field](const PossibleSwap& m) {
        for (const auto& [token, group] : matched_by(field, m))
            if (group >= 4)
                return true;
        return false;
    };
    EXPECT_TRUE(play_until([this] { return seen_talk("m3_fight_4x") && !game->talk_shown(); }, 300000, four));
    for (const TalkSeen& t : seen)
        if (t.text == "{#talks.m3_fight_4x}")
            EXPECT_EQ(t.look.state, gs_play);

    // The computer's swap under way: the player presses a token.
    seen.clear();
    int presses = 0;
    for (int t = 0; t < 300000 && presses < 3; t += 10) {
        if (field.m_state == gs_fail || field.m_state == gs_win)
            break;
        const BoardLook look = look_at_board(field);
        if (!game->talk_shown() && field.m_state == gs_opponent && field.m_powerup_mode == pm_turn && look.moving > 0) {
            click(screen_of({field.active_rect().x, field.active_rect().y}));
            ++presses;
            // Until the turn is the player's again and the board still.
            for (int u = 0; u < 10000 && !(field.m_state == gs_play && look_at_board(field).at_rest()); u += 10)
                run(10);
            run(500);
        }
        play_move();
        run(10);
    }
    stop_every();
    EXPECT_EQ(presses, 3);
    expect_seen_at_rest();
    for (const TalkSeen& t : seen)
        if (t.text == "{#talks.m3_fight_wait}")
            EXPECT_EQ(t.look.state, gs_opponent) << "the wait opened in the player's turn";
    EXPECT_EQ(error_text(), "");
}

// Presses beside a talk shown over the board are the talk's, not the board's: a move dragged on the
// board as the talk opens is no swap left frozen under it, and in the computer's turn the press
// that closes the talk does not open it again.
TEST_F(GameFramePlayTest, PressesBesideATalkOverTheBoardAreTheTalks)
{
    show(100);
    run_until_play();
    Field& field = *frame->field();
    for (int t = 0; t < 10000 && !(look_at_board(field).at_rest() && Bot::can_move(field)); t += 10)
        run(10);
    ASSERT_TRUE(look_at_board(field).at_rest());
    ASSERT_FALSE(field.m_possible.empty());
    // As every talk the player has waited through leaves it: presses beside the balloon pass
    // through the dialog to the screen below.
    game->talk_dialog()->set_transparency(Control::tr_self);
    profile.m_talks_shown.clear();
    game->talk(StrCache("m3_fight_4x"), false);
    ASSERT_TRUE(game->talk_shown());
    const PossibleSwap move = field.m_possible.front();
    drag(move.a, move.b);
    EXPECT_TRUE(field.m_swaps.empty()) << "a swap started under the talk";
    for (int t = 0; t < 3000 && !click_talk(); t += 10)
        run(10);
    ASSERT_FALSE(game->talk_shown());
    run(500);
    EXPECT_TRUE(look_at_board(field).at_rest()) << look_at_board(field).text();

    field.set_state(gs_opponent);
    const auto beside = [this, &field] {
        const auto inside = [](const Control& c, Vector2<int> p) {
            Vector2<int> at(0, 0);
            c.to_screen(at);
            return c.visible() && Rect<int>(at.x, at.y, c.sx(), c.sy()).contains(p);
        };
        const Rect<int> r = field.active_rect();
        for (int y = r.y; y < r.bottom(); ++y)
            for (int x = r.x; x < r.right(); ++x) {
                const Vector2<int> p = screen_of({x, y});
                if (!inside(game->talk_dialog()->balloon(), p) && !inside(game->talk_dialog()->face(), p))
                    return p;
            }
        return screen_of({r.x, r.y});
    };
    click(beside());
    run(10);
    ASSERT_TRUE(talk_showing("m3_fight_wait"));
    for (int t = 0; t < 3000 && !game->talk_dialog()->can_advance(); t += 10) {
        play_balloon();
        run(10);
    }
    // Read a while: the click is no double click.
    run(1000);
    click(beside());
    run(10);
    EXPECT_FALSE(game->talk_shown()) << "the click closed the talk and opened it again";
    run(500);
    EXPECT_FALSE(game->talk_shown());
    EXPECT_EQ(error_text(), "");
}

// Every talk of the game, each phrase where it was written, leaves the board's counters and the
// duel's health in sight: its balloon with the click prompt below it and the speaker's face.
TEST_F(GameFramePlayTest, EveryTalkOverADuelLeavesTheCountersAndTheHealthInSight)
{
    show(100);
    run_until_play();
    Field& field = *frame->field();
    ASSERT_EQ(field.m_rules, gr_fight);
    ASSERT_NE(field.m_pedestal, nullptr);
    std::vector<std::pair<std::string, Rect<int>>> kept;
    for (std::size_t i = 0; i < frame->informers().size(); ++i) {
        const Control& counter = *frame->informers()[i].control;
        if (!counter.visible())
            continue;
        Vector2<int> at(0, 0);
        counter.to_screen(at);
        kept.push_back({"informer " + std::to_string(i), Rect<int>(at.x, at.y, counter.size().x, counter.size().y)});
    }
    ASSERT_GE(kept.size(), 2u);
    for (const char* name : {"player_health", "enemy_health"}) {
        const Sprite* health = field.m_pedestal->find(StrCache(name), false);
        ASSERT_NE(health, nullptr) << name;
        kept.push_back({name, health->parent_rect()});
    }
    const auto covers = [&](const std::string& talk, const std::string& what, Rect<int> r) {
        for (const auto& [name, counter] : kept) {
            Rect<int> both = r;
            both.intersect(counter);
            EXPECT_TRUE(both.width == 0 || both.height == 0) << talk << ": its " << what << " covers " << name;
        }
    };
    TalkDlg& dlg = *game->talk_dialog();
    for (const auto& [id, talk] : GameData::instance()->m_talks) {
        dlg.set_replies(talk.m_replies);
        dlg.set_complete(talk.m_complete);
        for (const TalkPhrase& phrase : talk.m_phrases)
            dlg.add_phrase(phrase);
        dlg.run(false);
        for (int n = 0; !dlg.phrases().empty() && n < 20; ++n) {
            const Balloon& balloon = dlg.balloon();
            Vector2<int> at(0, 0);
            balloon.to_screen(at);
            // The click prompt hangs 10 below the balloon.
            covers(id.str(), "balloon", Rect<int>(at.x, at.y, balloon.size().x, balloon.size().y + 10));
            const Control& face = dlg.face();
            if (face.visible()) {
                Vector2<int> from(0, 0);
                face.to_screen(from);
                covers(id.str(), "face", Rect<int>(from.x, from.y, face.size().x, face.size().y));
            }
            if (dlg.phrases().size() == 1 && !dlg.replies().empty())
                dlg.choose_reply(dlg.replies().front().m_id);
            else
                dlg.next();
        }
        ASSERT_TRUE(dlg.phrases().empty()) << id.str();
    }
}

// Charge still flying when the level is given up lands as the board goes, and the powerup it
// fills up tells of it nowhere: no talk is left over the screen the player goes back to.
TEST_F(GameFramePlayTest, ChargeLandingAsTheLevelIsGivenUpStartsNoTalk)
{
    push_bottom();
    show(KindLevel::plates);
    run_until_play();
    Profile::PowerupState& bomb = profile.m_powerups[pu_bomb];
    bomb.level = 1;
    const float need = float(profile.powerup_level_info(pu_bomb).m_param1);
    bomb.charge = need - 2.0f;
    frame->field()->give_cargo(ct_powerup, 2, {300.0f, 200.0f}, 0);
    run(10);
    ASSERT_EQ(frame->pickups().size(), 1u);
    answer_menus({"abort"});
    frame->show_menu();
    stop_answering();
    run(1500);
    EXPECT_FALSE(frames().contains(frame.get()));
    EXPECT_EQ(bomb.charge, need) << "the charge in flight is counted";
    EXPECT_FALSE(game->talk_shown());
    EXPECT_EQ(error_text(), "");
}

// A prize that is still appearing when the player goes back to the menu has appeared as the board
// is put away for later, and tells nothing then: its talk waits for the prize's next appearance.
TEST_F(GameFramePlayTest, APrizeAppearingAsTheLevelIsLeftTellsNothing)
{
    push_bottom();
    show(KindLevel::prize);
    run_until_play();
    tev::Block* block = nullptr;
    frame->field()->for_each_item([&](Item* item) {
        if (!block)
            block = dynamic_cast<tev::Block*>(item);
    });
    ASSERT_NE(block, nullptr);
    profile.m_talks_shown.clear();
    block->appear();
    answer_menus({"menu"});
    frame->show_menu();
    stop_answering();
    run(1500);
    EXPECT_FALSE(frames().contains(frame.get()));
    EXPECT_FALSE(game->talk_shown());
    EXPECT_EQ(profile.m_talks_shown.count(StrCache("m3_first_prize")), 0u);
    EXPECT_EQ(error_text(), "");
}

// With every powerup full the charge flies off near the frame's edge and is lost; more than 25
// such units in a level, with the hammer owned, tell the player every time, and a charge that
// finds a powerup starts the count again. Without the hammer nothing is counted.
TEST_F(GameFramePlayTest, ChargeNoPowerupCanTakeIsLostAndThePlayerIsToldAfterTwentyFive)
{
    for (const int hammer : {1, 0}) {
        SCOPED_TRACE(hammer);
        show(KindLevel::plates);
        run_until_play();
        game->talk_dialog()->clear();
        fill_powerups(hammer);
        const std::vector<float> charges = [this] {
            std::vector<float> c;
            for (const Profile::PowerupState& s : profile.m_powerups)
                c.push_back(s.charge);
            return c;
        }();
        for (int i = 0; i < 13; ++i) {
            frame->on_cargo_given(cargo(ct_powerup, 2));
            const PlayFrame::Pickup& lost = frame->pickups().back();
            const Vector2<int> size = frame->size();
            const bool x_edge = lost.to.x < size.x * 0.2f || lost.to.x >= size.x * 0.8f;
            const bool y_edge = lost.to.y < size.y * 0.2f || lost.to.y >= size.y * 0.8f;
            EXPECT_TRUE(x_edge && y_edge) << lost.to.x << ", " << lost.to.y;
            EXPECT_EQ(talk_showing("powerup_all_full"), hammer > 0 && i == 12) << i;
        }
        EXPECT_EQ(frame->overflow(), hammer > 0 ? 26 : 0);
        ASSERT_TRUE(run_until_landed());
        for (std::size_t p = 0; p < charges.size(); ++p)
            EXPECT_EQ(profile.m_powerups[p].charge, charges[p]) << "lost";
        // Room in one powerup: the count starts again.
        profile.m_powerups[pu_clock].charge = 0.0f;
        frame->on_cargo_given(cargo(ct_powerup, 1));
        EXPECT_EQ(frame->overflow(), 0);
        EXPECT_EQ(frame->pickups().back().to, indicator(pu_clock));
        frames().pop(frame.get(), FrameFade());
        EXPECT_EQ(profile.m_powerups[pu_clock].charge, 1.0f);
    }
}

// The fight's cargo: an attack flies into the other fighter and hits there, one won on no side
// flies to a screen point drawn y first and hits nobody; a heal and mana go to the side whose turn
// it is.
TEST_F(GameFramePlayTest, TheFightsCargoFliesToTheFightersAndActsWhenItLands)
{
    show(KindLevel::duel);
    run_until_play();
    Field& field = *frame->field();
    ASSERT_EQ(field.m_rules, gr_fight);
    for (int i = 0; i < 2; ++i) {
        field.fighter(i).current = 50;
        field.fighter(i).charges = 0;
    }
    const std::uint32_t seed = crt_state();
    const int y = rand_below(768);
    const int x = rand_below(1024);
    crt_srand(seed);
    frame->on_cargo_given(cargo(ct_attack, 9, {100.0f, 100.0f}, -1));
    const PlayFrame::Pickup& nowhere = frame->pickups().back();
    EXPECT_EQ(nowhere.to, Vector2<float>(float(x), float(y)));
    EXPECT_FLOAT_EQ(nowhere.speed, 1.4f);
    EXPECT_EQ(nowhere.effect, StrCache("profit_hit"));
    ASSERT_TRUE(run_until_landed());
    EXPECT_EQ(field.fighter(0).current, 50);
    EXPECT_EQ(field.fighter(1).current, 50);

    frame->on_cargo_given(cargo(ct_attack, 7, {100.0f, 100.0f}, 0));
    const Vector2<float> hit = frame->pickups().back().to;
    const Sprite& enemy = *field.fighter(1).sprite;
    EXPECT_TRUE(enemy.parent_rect().contains(Vector2<int>(int(hit.x), int(hit.y))));
    EXPECT_EQ(field.fighter(1).current, 50) << "hits when it lands";
    ASSERT_TRUE(run_until_landed());
    EXPECT_EQ(field.fighter(1).current, 43);

    frame->on_cargo_given(cargo(ct_heal, 4, {100.0f, 100.0f}, 1));
    EXPECT_EQ(frame->pickups().back().effect, StrCache("profit_heal"));
    ASSERT_TRUE(run_until_landed());
    EXPECT_EQ(field.fighter(0).current, 54);
    const SpellData& aura = GameData::instance()->m_spells[st_aura];
    frame->on_cargo_given(cargo(ct_mana, aura.m_mana, {100.0f, 100.0f}, 1));
    EXPECT_EQ(frame->pickups().back().to, field.fighter(0).sprite->world_position());
    ASSERT_TRUE(run_until_landed());
    EXPECT_EQ(field.fighter(0).charges, aura.m_param1);
    EXPECT_EQ(error_text(), "");
}

// Time flies to the clock (from the clock powerup's indicator when the panel gave it); an opening
// prize flies from its item to the lock's indicator and opens it there; one without its item is
// logged and gives nothing.
TEST_F(GameFramePlayTest, TimeFliesToTheClockAndAPrizeOpensWhenItsKeyLands)
{
    show(KindLevel::plates);
    run_until_play();
    Field& field = *frame->field();
    const int extra = field.m_extra_time;
    field.give_cargo(CargoType(5), 5000, {-2000.0f, -2000.0f}, 0);
    run(10);
    ASSERT_EQ(frame->pickups().size(), 1u);
    EXPECT_EQ(frame->pickups().front().from, indicator(pu_clock));
    EXPECT_EQ(frame->pickups().front().to, frame->clock_front()->world_position());
    EXPECT_EQ(frame->pickups().front().to, Vector2<float>(116.0f, 690.0f));
    EXPECT_EQ(field.m_extra_time, extra) << "added when it lands";
    ASSERT_TRUE(run_until_landed());
    EXPECT_EQ(field.m_extra_time, extra + 5000);

    SharedPtr<Prize> prize(dynamic_cast<Prize*>(rtti::create_from_skin<Item>(SkinPath("items.prize"))));
    ASSERT_NE(prize, nullptr);
    field.remove_item(field.cell({4, 4})->m_token.get());
    prize->set_cell({4, 4});
    field.add_item(prize.get());
    Field::CargoInfo info = cargo(6, 1);
    info.prize = prize;
    field.m_cargo_given.emit(info);
    run(10);
    ASSERT_EQ(frame->pickups().size(), 1u);
    EXPECT_EQ(frame->pickups().front().effect, StrCache("profit_open"));
    EXPECT_EQ(frame->pickups().front().to, frame->sprite()->find(StrCache("indicator"), false)->world_position());
    EXPECT_FALSE(prize->is_opening());
    ASSERT_TRUE(run_until_landed());
    EXPECT_TRUE(prize->is_opening());
    EXPECT_EQ(error_text(), "");

    info.prize = nullptr;
    frame->on_cargo_given(info);
    EXPECT_TRUE(frame->pickups().empty());
    EXPECT_NE(error_text().find("Unreachable point in function void tev::GameFrame::on_cargo_given("),
              std::string::npos)
        << error_text();
}

// The informers follow the board: the plates left (hidden at none), the powerup clock in started
// five seconds, the fighters' health and mana as a share of the spell's cost (shown once the
// shield token is known).
TEST_F(GameFramePlayTest, TheInformersFollowTheBoard)
{
    start_level(LevelSpec{.level = 9501, .kind = gk_normal, .text = board_of(8, 8, "p1")});
    show(9501);
    run(10);
    const auto number = [this](int i) { return frame->informers()[std::size_t(i)].control->vars().at("number"); };
    const auto shown = [this](int i) { return frame->informers()[std::size_t(i)].control->is_shown(); };
    EXPECT_EQ(number(0), "64");
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(4));
    EXPECT_FALSE(shown(5));
    Field& field = *frame->field();
    struct Clock {
        int ms;
        const char* number;
    };
    for (const Clock& c : {Clock{4999, "1"}, Clock{5000, "2"}, Clock{14999, "3"}}) {
        field.m_bonus_time = c.ms;
        frame->update_informers();
        EXPECT_EQ(number(4), c.number) << c.ms;
        EXPECT_TRUE(shown(4));
    }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            field.cell({x, y})->m_plate = 0;
    frame->update_informers();
    EXPECT_EQ(number(0), "0");
    EXPECT_FALSE(shown(0));
    frames().pop(frame.get(), FrameFade());

    show(KindLevel::duel);
    run(10);
    Field& fight = *frame->field();
    EXPECT_TRUE(shown(5));
    EXPECT_TRUE(shown(7));
    EXPECT_FALSE(shown(6)) << "the shield token is not known yet";
    EXPECT_FALSE(shown(0));
    profile.m_known_tokens.insert(StrCache("shield"));
    const SpellData& aura = GameData::instance()->m_spells[st_aura];
    fight.fighter(1).mana = aura.m_mana / 2;
    fight.fighter(0).current = 33;
    frame->update_informers();
    EXPECT_TRUE(shown(6));
    EXPECT_EQ(number(5), "33");
    EXPECT_EQ(number(8), std::to_string(aura.m_mana / 2 * 100 / aura.m_mana));
    GameData::instance()->m_spells[st_aura].m_mana = 0;
    EXPECT_EQ(frame->informer_value(8), 0) << "a spell without a cost";
    EXPECT_EQ(error_text(), "");
}

// The lock of a level with prizes: a stage for every tenth of the way to half, open at half with
// its sound, and open for good.
TEST_F(GameFramePlayTest, TheLockOpensAtHalfTheLevelAndStaysOpen)
{
    start_level(LevelSpec{.level = 9501, .kind = gk_normal, .text = board_of(10, 10, "p1")});
    GameData::mission(9501).m_prizes.resize(1);
    show(9501);
    run_until_play();
    Field& field = *frame->field();
    const auto state = [this](const char* name) { return frame->sprite()->state(StrCache(name)); };
    EXPECT_EQ(state("lock"), 1);
    EXPECT_EQ(state("stage"), 0);
    int opened = 0;
    sign_instant(field.m_halfway, this, [&opened](bool) { ++opened; });
    const auto clear_plates = [&field](int n) {
        for (int i = 0; i < 100 && n > 0; ++i) {
            Cell& cell = *field.cell({i % 10, i / 10});
            if (cell.m_plate > 0) {
                cell.m_plate = 0;
                --n;
            }
        }
    };
    clear_plates(49);
    run(20);
    EXPECT_EQ(field.completion_percent(), 49);
    EXPECT_EQ(state("stage"), 4);
    EXPECT_EQ(opened, 0);
    clear_plates(1);
    run(20);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(state("stage"), 5);
    EXPECT_EQ(state("lock"), 1);
    // Fewer goals met again: the lock stays open.
    field.cell({0, 0})->m_plate = 2;
    field.cell({1, 0})->m_plate = 2;
    frame->update_lock();
    EXPECT_LT(field.completion_percent(), 50);
    EXPECT_EQ(state("stage"), 5);
    field.m_state_changed.disconnect_owner(this);
    field.m_halfway.disconnect_owner(this);
    frames().pop(frame.get(), FrameFade());

    // No prizes, or a fight: no lock.
    GameData::mission(9501).m_prizes.clear();
    show(9501);
    EXPECT_EQ(state("lock"), 0);
    EXPECT_EQ(error_text(), "");
}

// The warning of a timed game's last half minute: its sound loops and its pulse shows while the
// time is short and no talk holds the game; the pulse leaves once it has played to its end.
TEST_F(GameFramePlayTest, TheTimeWarningRunsWhileTheTimeIsShort)
{
    start_level(LevelSpec{.level = 9501, .kind = gk_normal, .text = board_of(8, 8, "p1"), .time_limit = 240000});
    profile.m_rate = 100;
    show(9501);
    run_until_play();
    Field& field = *frame->field();
    const Sprite& pulse = *frame->warning_sprite();
    EXPECT_EQ(pulse.visibility(), Sprite::hidden);
    field.m_elapsed = 240000 - 30000;
    run(20);
    EXPECT_TRUE(frame->warning_on());
    EXPECT_EQ(pulse.visibility(), Sprite::visible);
    game->talk(StrCache("powerup_all_full"), false);
    run(20);
    EXPECT_FALSE(frame->warning_on()) << "a talk holds the game";
    game->talk_dialog()->clear();
    run(20);
    EXPECT_TRUE(frame->warning_on());
    field.add_time(60000);
    run(20);
    EXPECT_FALSE(frame->warning_on());
    EXPECT_EQ(pulse.visibility(), Sprite::visible) << "until its pulse has ended";
    SpriteLogic::Event end;
    end.sprite = frame->warning_sprite().get();
    end.name = StrCache("warning_end");
    frame->warning_sprite()->own_logic()->fire(end);
    run(20);
    EXPECT_EQ(pulse.visibility(), Sprite::hidden);
}

// The clock's sector and hand by the time left: n ticks of 6 degrees (1 + trunc(59 × f)), the
// sector only from 7.5 minutes down, the hand at 2π − n × 6°.
TEST_F(GameFramePlayTest, TheClockShowsTheTimeLeftAsTicksOfSixDegrees)
{
    start_level(LevelSpec{.level = 9501, .kind = gk_normal, .text = board_of(8, 8, "p1"), .time_limit = 600000});
    profile.m_rate = 100;
    show(9501);
    Field& field = *frame->field();
    Sprite* arrow = frame->clock_front()->find(StrCache("arrow"), false);
    ASSERT_NE(arrow, nullptr);
    struct Case {
        int left, ticks, triangles;
    };
    const float pi = 3.14159265358979f;
    for (const Case& c : {Case{600000, 60, 0}, Case{540000, 54, 0}, Case{450001, 45, 0}, Case{450000, 45, 45},
                          Case{60000, 6, 6}, Case{1, 1, 1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.left);
        field.m_elapsed = 600000 - c.left;
        EXPECT_EQ(GameFrame::clock_tick_count(c.left), c.ticks);
        ProbeArtist artist;
        ASSERT_TRUE(artist.begin_scene());
        frame->draw_over(artist);
        artist.flush();
        int triangles = 0;
        for (const ProbeArtist::Batch& b : artist.batches) {
            if (b.kind == PrimitiveKind::triangles)
                triangles += int(b.vertices.size() / 3);
        }
        EXPECT_EQ(triangles, c.triangles);
        EXPECT_FLOAT_EQ(arrow->rotation(), 2.0f * pi - float(c.ticks) * pi / 30.0f);
    }
    // A relaxed game has no clock.
    profile.m_game_kind = gk_relaxed;
    field.m_elapsed = 540000;
    ProbeArtist artist;
    ASSERT_TRUE(artist.begin_scene());
    const float before = arrow->rotation();
    frame->draw_over(artist);
    EXPECT_EQ(arrow->rotation(), before);
}

} // namespace
} // namespace tev::test
