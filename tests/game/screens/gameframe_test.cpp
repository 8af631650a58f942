// The game frame on the fixture missions of each rule kind, the fake clock and a UI over the window double: the
// level it starts, the mouse it passes to the field through the UI's routing, its drawing, its
// menu, and the cargo it answers without a flight.
#include "game/screens/gameframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/base/signal.h"
#include "engine/skin/createfromskin.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/shell.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/field/block.h"
#include "game/field/head.h"
#include "game/field/prize.h"
#include "game/screens/loadwatch.h"
#include "game/screens/mainpanel.h"
#include "game/screens/optionsdlg.h"
#include "tests/engine/render/probeartist.h"
#include "tests/support/board.h"
#include "tests/support/drawscene.h"
#include "tests/support/fieldtest.h"
#include "tests/support/levelharness.h"
#include "tests/support/leveltest.h"
#include "tests/support/testwindow.h"
#include "tests/support/thrown.h"

#include "tests/game/screens/gameframetest.h"
namespace tev::test {
namespace {

namespace fs = std::filesystem;

TEST_F(GameFrameTest, StartsTheMissionAndDrivesItOnItsClock)
{
    show(KindLevel::plates);
    Field& field = *frame->field();
    EXPECT_EQ(frame->mission(), KindLevel::plates);
    EXPECT_EQ(field.m_level, KindLevel::plates);
    EXPECT_EQ(field.m_size, Vector2<int>(9, 9));
    EXPECT_EQ(field.m_state, gs_fly_in);
    run(1000);
    EXPECT_GE(field.m_time, 990);
    EXPECT_LE(field.m_time, 1000);
    run_until_play();
    // Popped, the frame's clock stops with it.
    frames().pop(frame.get(), FrameFade());
    const int now = field.m_time;
    run(500);
    EXPECT_EQ(field.m_time, now);
}

TEST_F(GameFrameTest, ADragThroughTheUiSwapsTwoTokensAndAPressCapturesTheMouse)
{
    show(KindLevel::plates);
    run_until_play();
    Field& field = *frame->field();
    // Two neighbours of different kinds in the middle row.
    Vector2<int> a{-1, -1}, b{-1, -1};
    for (int x = 0; x + 1 < 9 && a.x < 0; ++x) {
        const SharedPtr<Cell> left = field.cell({x, 4}), right = field.cell({x + 1, 4});
        if (left->m_token && right->m_token && left->m_token->m_gen != right->m_token->m_gen)
            a = {x, 4}, b = {x + 1, 4};
    }
    ASSERT_GE(a.x, 0);
    // Held: a swap that makes a run destroys them.
    const SharedPtr<Token> ta = field.cell(a)->m_token;
    const SharedPtr<Token> tb = field.cell(b)->m_token;

    ui->on_mouse_move(screen_of(a));
    EXPECT_EQ(field.m_cursor, a);
    ui->on_key(key_mouse_left, ks_press);
    EXPECT_EQ(frame->pressed_key(), 1);
    EXPECT_EQ(ui->capture_top(), frame.get());
    EXPECT_TRUE(window->captured);
    ui->on_mouse_move(screen_of(b));
    EXPECT_EQ(field.m_cursor, b);
    ui->on_key(key_mouse_left, ks_release);
    EXPECT_EQ(frame->pressed_key(), 0);
    EXPECT_EQ(ui->capture_top(), nullptr);
    EXPECT_EQ(field.m_swaps.size(), 1u);

    run(600);
    // Either they rest exchanged, or their swap matched nothing and went back, or it made a run
    // that took one of them off the board.
    const bool exchanged = field.cell(a)->m_token == tb && field.cell(b)->m_token == ta;
    const bool back = field.cell(a)->m_token == ta && field.cell(b)->m_token == tb;
    const bool matched = ta->m_removed || tb->m_removed || ta->m_dying || tb->m_dying;
    EXPECT_TRUE(exchanged || back || matched);
}

// The fixture trail mission: its road train stands on the road, the view ahead of the head; a
// trail level's board stays after its win, and the frame leaves without closing it.
TEST_F(GameFrameTest, TheTrailMissionsTrainStandsOnTheRoadAndItsWinLeavesTheBoard)
{
    game->m_talk_screens = 0;
    keep_drawing();
    show(KindLevel::trail);
    run_until_play();
    const SharedPtr<Field> trail = frame->field();
    EXPECT_EQ(trail->m_rules, gr_trail);
    const SharedPtr<Head> head = trail->m_head.lock();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->m_cell, trail->m_start + direction(head->m_direction));
    EXPECT_EQ(trail->road_view_cell(), head->m_cell + direction(head->m_direction) * 2);
    trail->force_win();
    ASSERT_TRUE(run_until_gone());
    EXPECT_EQ(trail->m_state, gs_win);
    EXPECT_EQ(frame->m_result, gs_win);
}

// Without a frame (the headless levels) cargo is credited at once: gold to the profile, charge to
// an owned powerup that can take it, and nowhere when none can.
TEST_F(GameFrameTest, AnswersGoldAndChargeToTheProfile)
{
    show(KindLevel::plates);
    Field& field = *frame->field();
    const int gold = profile.m_gold[0];
    Field::CargoInfo info;
    info.type = ct_gold;
    info.count = 3;
    GameFrame::answer_cargo(field, info);
    EXPECT_EQ(profile.m_gold[0], gold + 3);

    info.type = ct_powerup;
    info.count = 2;
    GameFrame::answer_cargo(field, info);
    for (const Profile::PowerupState& p : profile.m_powerups)
        EXPECT_EQ(p.charge, 0.0f);
    profile.m_powerups[pu_bomb].level = 1;
    GameFrame::answer_cargo(field, info);
    EXPECT_EQ(profile.m_powerups[pu_bomb].charge, 2.0f);
    EXPECT_EQ(profile.m_powerups[pu_hammer].charge, 0.0f);
}

TEST_F(GameFrameTest, AnswersTheFightsCargoOnTheFighters)
{
    show(KindLevel::duel);
    run_until_play();
    Field& field = *frame->field();
    ASSERT_EQ(field.m_rules, gr_fight);
    for (int i = 0; i < 2; ++i) {
        field.fighter(i).current = 50;
        field.fighter(i).charges = 0;
        field.fighter(i).mana = 0;
    }
    auto answer = [&field](CargoType type, int count, int fighter) {
        Field::CargoInfo info;
        info.type = type;
        info.count = count;
        info.fighter = fighter;
        GameFrame::answer_cargo(field, info);
    };
    // An attack hits the other side; without a side it hits nobody.
    answer(ct_attack, 7, 0);
    EXPECT_EQ(field.fighter(1).current, 43);
    answer(ct_attack, 5, 1);
    EXPECT_EQ(field.fighter(0).current, 45);
    answer(ct_attack, 9, -1);
    EXPECT_EQ(field.fighter(0).current, 45);
    EXPECT_EQ(field.fighter(1).current, 43);
    // A heal goes to the side whose turn it is, whoever won it.
    answer(ct_heal, 4, 1);
    EXPECT_EQ(field.fighter(0).current, 49);
    field.m_state = gs_opponent;
    answer(ct_heal, 4, 0);
    EXPECT_EQ(field.fighter(1).current, 47);
    // Mana charges that side's spell on a later step; the aura's cost gives shield charges.
    const SpellData& aura = GameData::instance()->m_spells[st_aura];
    answer(ct_mana, aura.m_mana, 0);
    EXPECT_EQ(field.fighter(1).charges, 0);
    run(10);
    EXPECT_EQ(field.fighter(1).charges, aura.m_param1);
    EXPECT_EQ(field.fighter(0).charges, 0);
    field.m_state = gs_play;

    // The pedestal under the fighters shows their health as the answers change it.
    ASSERT_NE(field.m_pedestal, nullptr);
    auto* enemy = dynamic_cast<TextSprite*>(field.m_pedestal->find(StrCache("enemy_health"), false));
    auto* player = dynamic_cast<TextSprite*>(field.m_pedestal->find(StrCache("player_health"), false));
    ASSERT_TRUE(enemy && player);
    EXPECT_EQ(enemy->display_text(), u"47");
    EXPECT_EQ(player->display_text(), u"49");
    answer(ct_attack, 2, 1);
    EXPECT_EQ(player->display_text(), u"47");
}

TEST_F(GameFrameTest, OpensThePrizeOfAPrizeRecord)
{
    show(KindLevel::plates);
    Field& field = *frame->field();
    SharedPtr<Prize> prize(dynamic_cast<Prize*>(rtti::create_from_skin<Item>(SkinPath("items.prize"))));
    ASSERT_NE(prize, nullptr);
    field.remove_item(field.cell({4, 4})->m_token.get());
    prize->set_cell({4, 4});
    field.add_item(prize.get());
    Field::CargoInfo info;
    info.type = static_cast<CargoType>(6);
    info.prize = prize;
    GameFrame::answer_cargo(field, info);
    EXPECT_TRUE(prize->is_opening());
    EXPECT_NE(dynamic_cast<tev::Block*>(field.cell({4, 4})->m_token.get()), nullptr);
    EXPECT_EQ(error_text(), "");

    // A record without its prize is a fault of the sender: logged, nothing opens.
    info.prize = nullptr;
    GameFrame::answer_cargo(field, info);
    EXPECT_NE(error_text().find("Unreachable point"), std::string::npos) << error_text();
}

// The fixture prize mission on the frame: once one stone of two is down the level is half
// done, and the chest opens through the frame's answer to its record.
TEST_F(GameFrameTest, ThePrizeMissionsChestOpensAtHalfWay)
{
    // The key flies to the lock as it is drawn.
    keep_drawing();
    show(KindLevel::prize);
    run_until_play();
    Field& field = *frame->field();
    Prize* chest = nullptr;
    tev::Block* stone = nullptr;
    field.for_each_item([&](Item* item) {
        if (auto* p = dynamic_cast<Prize*>(item))
            chest = p;
        else if (auto* b = dynamic_cast<tev::Block*>(item); b && !stone)
            stone = b;
    });
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(stone, nullptr);
    ASSERT_EQ(field.m_blocks, 2);
    stone->kill(1);
    for (int t = 0; t < 3000 && !chest->is_opening(); t += 10)
        run(10);
    EXPECT_TRUE(field.m_halfway_done);
    EXPECT_TRUE(chest->is_opening());
    EXPECT_EQ(chest->m_sprite->state(StrCache("state")), 1);
    EXPECT_EQ(error_text(), "");
}

TEST_F(GameFrameTest, AnswersTimeWithTimeAddedToTheLevelUpToTheCap)
{
    show(KindLevel::plates);
    Field& field = *frame->field();
    const int left = field.time_left(false);
    Field::CargoInfo info;
    info.type = static_cast<CargoType>(5);
    info.count = 5000;
    GameFrame::answer_cargo(field, info);
    EXPECT_EQ(field.time_left(false), left + 5000);
    info.count = 900000;
    GameFrame::answer_cargo(field, info);
    EXPECT_EQ(field.time_left(false), 600000);
}

// The overlay's effects (floating texts, the frog's flight) stand at field pixels, so the frame
// draws them where the board shows those pixels: under the field's view point.
TEST_F(GameFrameTest, DrawsTheOverlayWhereTheBoardShowsItsFieldPixels)
{
    // Relaxed: no clock is drawn over the overlay.
    profile.m_game_kind = gk_relaxed;
    show(KindLevel::plates);
    Field& field = *frame->field();
    field.m_view_point = {-100.0f, 40.0f};
    SharedPtr<Sprite> mark(new QuadSprite);
    mark->set_size(Vector2<float>(1.0f, 1.0f));
    mark->set_position(Vector2<float>(300.0f, 200.0f));
    field.add_effect(1, mark);
    ProbeArtist artist;
    ASSERT_TRUE(artist.begin_scene());
    frame->draw_over(artist);
    artist.flush();
    ASSERT_FALSE(artist.batches.empty());
    const gfx::DeviceVertex& corner = artist.batches.back().vertices.front();
    EXPECT_EQ(corner.x, 400.0f);
    EXPECT_EQ(corner.y, 160.0f);
}

// The looks that light a token or a plate, as the frame draws them: the selection's yellowish glass
// and any translucent white quad (the hover shine, a plate's blink) that is centred on a cell,
// each with its corners. The border's pieces, centred on the board's edges, are not looks.
struct Look {
    gfx::DeviceVertex from, to;
    Vector2<float> centre() const { return {(from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f}; }
};

std::vector<Look> drawn_looks(GameFrame& frame)
{
    const Vector2<float> view = frame.field()->m_view_point;
    const auto on_a_cell = [&view](const Look& l) {
        const Vector2<float> at = l.centre() + view;
        return std::fmod(std::abs(at.x), Field::cell_size) == 0.0f &&
            std::fmod(std::abs(at.y), Field::cell_size) == 0.0f;
    };
    ProbeArtist artist;
    artist.screen = {0, 0, 1024, 768};
    EXPECT_TRUE(artist.begin_scene());
    frame.draw(artist);
    artist.flush();
    std::vector<Look> looks;
    for (const ProbeArtist::Batch& b : artist.batches) {
        if (b.kind != PrimitiveKind::quads)
            continue;
        for (std::size_t i = 0; i + 4 <= b.vertices.size(); i += 4) {
            const std::uint32_t c = b.vertices[i].color;
            const std::uint32_t alpha = c >> 24, rgb = c & 0xFFFFFFu;
            const Look look{b.vertices[i], b.vertices[i + 2]};
            if ((rgb == 0xFFFF99u || (rgb == 0xFFFFFFu && alpha > 0 && alpha < 255)) && on_a_cell(look))
                looks.push_back(look);
        }
    }
    return looks;
}

// Nothing is lit before the player points or presses (the plates' blink at the fly-in's end fades
// on its plates); the selection and the hover shine then sit on their tokens' cells.
TEST_F(GameFrameTest, TheSelectionAndHoverLooksSitOnTheirCellsAndNothingIsLitBefore)
{
    show(KindLevel::plates);
    EXPECT_TRUE(drawn_looks(*frame).empty()) << "first frame";
    run_until_play();
    run(1000);
    const std::vector<Look> idle = drawn_looks(*frame);
    EXPECT_TRUE(idle.empty()) << idle.size() << " lit, the first at " << idle.front().centre().x << ", "
                              << idle.front().centre().y;
    Field& field = *frame->field();
    const auto cell_centre = [&](const Vector2<int>& cell) { return Field::cell_to_pixel(cell) - field.m_view_point; };

    ui->on_mouse_move(screen_of({2, 2}));
    ui->on_key(key_mouse_left, ks_press);
    ui->on_key(key_mouse_left, ks_release);
    run(10);
    ASSERT_NE(field.m_selected.lock(), nullptr);
    std::vector<Look> lit = drawn_looks(*frame);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].centre(), cell_centre({2, 2}));
    EXPECT_EQ(lit[0].to.x - lit[0].from.x, 52.0f);

    field.select_token({});
    ui->on_mouse_move(screen_of({5, 6}));
    run(200);
    ASSERT_NE(field.m_hover.lock(), nullptr);
    lit = drawn_looks(*frame);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].centre(), cell_centre({5, 6}));
}

// A level that cannot be played does not end the game: its map damaged or missing, a sound its
// start plays, a picture first drawn, the frame's own sprite file. The error channel names the
// level, the file and the cause, and the frame leaves at once undecided, with no field and the
// profile as it was.
TEST_F(GameFrameTest, ALevelWithAFileMissingOrDamagedLeavesAtOnceAndTouchesNothing)
{
    const fs::path map = tmp.path() / "bin" / "maps" / "m8901.map";
    const fs::path whole = tmp.path() / "m8901.whole";
    fs::copy_file(map, whole);
    const auto put_map_back = [&] { fs::copy_file(whole, map, fs::copy_options::overwrite_existing); };
    SoundData& start_sound = *GameData::sound(StrCache("game_start"));
    const FilePath start_sample = start_sound.m_sample.name();
    const SkinPath frame_node("frames.game_frame");
    std::string frame_sprite;
    read_skin_child(frame_node, StrCache("sprite"), frame_sprite);
    const auto frame_sprite_is = [&](const std::string& name) {
        overlay_skin(Skin::instance()->root(), *parse_skin("frames { game_frame { sprite \"" + name + "\" } }"));
    };
    const struct {
        const char* what;
        std::function<void()> damage;
        std::function<void()> mend;
        const char* named;
        const char* cause;
    } cases[] = {
        {"damaged map", [&] { fs::resize_file(map, fs::file_size(map) / 2); }, put_map_back, "map \"maps/m8901.map\"",
         "unexpected end of buffer."},
        {"missing map", [&] { fs::remove(map); }, put_map_back, "map \"maps/m8901.map\"", "file not found."},
        {"the start's sound", [&] { start_sound.m_sample.set_name(FilePath("data/field/sounds/gone.wav")); },
         [&] { start_sound.m_sample.set_name(start_sample); }, "file \"data/field/sounds/gone.wav\"", "unable to load"},
        {"a picture first drawn",
         [&] {
             Res::instance()->unload(make_type_filter(rtti::TypeName<Texture>::get()));
             blank_textures->missing.insert("data/images/clock_dial.png");
         },
         [&] { blank_textures->missing.clear(); }, "file \"data/images/clock_dial.png\"", "unable to load"},
        {"the frame's sprite file", [&] { frame_sprite_is("data/field/gone.spr"); },
         [&] { frame_sprite_is(frame_sprite); }, "file \"data/field/gone.spr\"", "unable to load"},
        {"a picture only an informer shows",
         [&] {
             Res::instance()->unload(make_type_filter(rtti::TypeName<Texture>::get()));
             blank_textures->missing.insert("data/images/field/gloom.png");
         },
         [&] { blank_textures->missing.clear(); }, "file \"data/images/field/gloom.png\"", "unable to load"},
    };
    push_bottom();
    keep_drawing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        errors.reset();
        errors.emplace("error");
        const int gold = profile.m_gold[0];
        const int rate = profile.m_rate;
        const std::map<std::string, int> tags = profile.m_tags;
        show(KindLevel::plates);
        run(100);
        EXPECT_TRUE(frame->unplayable());
        EXPECT_EQ(frame->field(), nullptr);
        const std::size_t line = error_text().find(std::string("Level 8901 cannot be played: ") + c.named + ": ");
        EXPECT_NE(line, std::string::npos) << error_text();
        EXPECT_NE(error_text().find(c.cause, line), std::string::npos) << error_text();
        EXPECT_EQ(frames().top(), bottom.get());
        EXPECT_EQ(frame->m_result, gs_play);
        EXPECT_TRUE(profile.m_saved_level.empty());
        EXPECT_EQ(profile.m_gold[0], gold);
        EXPECT_EQ(profile.m_rate, rate);
        EXPECT_EQ(profile.m_tags, tags);
        c.mend();
    }
    // Mended, the level plays.
    show(KindLevel::plates);
    run(100);
    EXPECT_FALSE(frame->unplayable());
    EXPECT_NE(frame->field(), nullptr);
}

// A level refused at its start shows nothing of itself while it leaves, its informers and panels
// neither (the control tree draws them apart from the frame): with the field's atlas gone every
// field picture is, and none is asked for again once the level is refused.
TEST_F(GameFrameTest, ARefusedLevelDrawsNothingOfItselfWhileItLeaves)
{
    push_bottom();
    Res::instance()->unload(make_type_filter(rtti::TypeName<Texture>::get()));
    for (const char* name :
         {"data/images/field/plate_0.png", "data/images/field/plate_1.png", "data/images/field/plate_2.png",
          "data/images/field/plate_3.png", "data/images/field/liana.png", "data/images/field/gloom.png"})
        blank_textures->missing.insert(name);
    ProbeArtist artist;
    artist.screen = {0, 0, 1024, 768};
    int scenes = 0;
    Mainframe::instance()->add_task(
        [&] {
            if (!frame || !frame->is_attached() || !artist.begin_scene())
                return;
            frame->render(artist);
            artist.end_scene();
            ++scenes;
        },
        owner_id(&artist), 40, Mainframe::periodic);
    frame = make_frame(KindLevel::plates);
    frames().push(FrameFade::cross_fade(1000), frame);
    const bool gone = run_until_gone(3000);
    Mainframe::instance()->remove_task(owner_id(&artist));
    EXPECT_TRUE(gone);
    EXPECT_TRUE(frame->unplayable());
    const std::string text = error_text();
    const std::size_t first = text.find("Level 8901 cannot be played: file \"data/images/field/");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("cannot be played", first + 30), std::string::npos) << text;
    blank_textures->missing.clear();
}

// A file that fails while a won board closes does not take the win back: the frame leaves with
// the win for the screen that started the mission.
TEST_F(GameFrameTest, AWonBoardKeepsItsWinWhenAFileFailsWhileItCloses)
{
    push_bottom();
    keep_drawing();
    show(KindLevel::plates);
    run_until_play();
    frame->field()->force_win();
    run(100);
    Res::instance()->unload(make_type_filter(rtti::TypeName<Texture>::get()));
    blank_textures->missing.insert("data/images/clock_dial.png");
    EXPECT_TRUE(run_until_gone(10000));
    EXPECT_TRUE(frame->unplayable());
    EXPECT_EQ(frame->m_result, gs_win);
    blank_textures->missing.clear();
}

// In play a sound that cannot be loaded stays silent and the level goes on; a resumed level that
// cannot be played stays saved as it was.
TEST_F(GameFrameTest, ASoundInPlayStaysSilentAndAResumedLevelThatCannotBePlayedStaysSaved)
{
    // As the game service answers from its start.
    const Res::ScopedFallback silence(*Res::instance(), silence_unloadable_sample);
    push_bottom();
    keep_drawing();
    show(KindLevel::plates);
    run_until_play();
    Field& field = *frame->field();
    for (ResHandle<Sample>* sample : {&field.m_select_sample, &field.m_swap_sample, &field.m_mismatch_sample})
        sample->set_name(FilePath("data/field/sounds/gone.wav"));
    drag({0, 4}, {1, 4});
    run(600);
    EXPECT_TRUE(errors->contains("Sound \"data/field/sounds/gone.wav\" stays silent: ")) << error_text();
    EXPECT_FALSE(frame->unplayable());
    ASSERT_TRUE(frames().contains(frame.get()));

    // Left undecided, the level is saved; resumed with a picture of the frame gone, it stays saved.
    frames().pop(frame.get(), FrameFade());
    const std::vector<unsigned char> saved = profile.m_saved_level;
    ASSERT_FALSE(saved.empty());
    Res::instance()->unload(make_type_filter(rtti::TypeName<Texture>::get()));
    blank_textures->missing.insert("data/images/clock_dial.png");
    show(0);
    run(100);
    EXPECT_TRUE(frame->unplayable());
    EXPECT_EQ(frame->mission(), KindLevel::plates);
    EXPECT_EQ(frames().top(), bottom.get());
    EXPECT_EQ(profile.m_saved_level, saved);
}

// The harness's bot picks its moves, and plays each as a drag through the frame's own handlers,
// until the level has ended and the frame has left.
TEST_F(GameFrameTest, TheBotPlaysTheContentMissionToItsEndAndTheFrameLeaves)
{
    // The field's talks would wait for a click that the bot does not give.
    game->m_talk_screens = 0;
    keep_drawing();
    crt_srand(7);
    show(KindLevel::plates);
    const SharedPtr<Field> first = frame->field();
    Bot bot;
    int moves = 0;
    std::vector<int> states;
    sign_instant(first->m_state_changed, this, [&](GameState s) { states.push_back(s); });
    // The level's time with room to spare, in 10 ms steps.
    for (int t = 0; t < 700000 && frames().contains(frame.get()); t += 10) {
        if (const std::optional<Bot::Move> move = bot.pick(*first)) {
            drag(move->first, move->second);
            ++moves;
        }
        run(10);
        if (first->m_state < gs_fail) {
            const std::vector<std::string> broken = LevelHarness::check_invariants(*first);
            ASSERT_TRUE(broken.empty()) << t << " ms: " << broken.front();
        }
    }
    first->m_state_changed.disconnect_owner(this);
    ASSERT_FALSE(frames().contains(frame.get())) << moves << " moves, state " << first->m_state;
    EXPECT_GT(moves, 5);
    ASSERT_FALSE(states.empty());
    const bool won = std::find(states.begin(), states.end(), 5) != states.end();
    const bool lost = std::find(states.begin(), states.end(), 4) != states.end();
    EXPECT_TRUE(won != lost);
    EXPECT_EQ(states.back(), won ? 8 : 4);
    EXPECT_EQ(frame->m_result, won ? gs_win : gs_fail);
    std::cout << (won ? "won" : "lost") << " after " << moves << " moves\n";
    // The frame's field played its match sounds as the tokens fell: a token's explosion, the
    // explosion and the first cascade tone each reached their samples.
    EXPECT_TRUE(first->m_explode_token_samples[0].front().is_loaded());
    EXPECT_TRUE(first->m_explode_tones[1].is_loaded());
    EXPECT_TRUE(std::any_of(first->m_explode_samples.begin(), first->m_explode_samples.end(),
                            [](const ResHandle<Sample>& s) { return s.is_loaded(); }));
}

// "menu" leaves an undecided level in the profile's saved game, mission 0 resumes it and takes it
// out of the profile, and "abort" drops the level with result 4.
TEST_F(GameFrameTest, TheMenuKeepsTheLevelForMissionZeroAndAbortDropsIt)
{
    push_bottom();
    show(KindLevel::plates);
    run_until_play();
    run(500);
    const SharedPtr<Field> played = frame->field();
    answer_menus({"options", "cancel"});
    int options_changed = 0;
    sign_instant(frame->m_options_changed, this, [&] { ++options_changed; });
    frame->show_menu();
    EXPECT_EQ(options_changed, 0);
    EXPECT_TRUE(frames().contains(frame.get()));
    EXPECT_EQ(game->pause_count(), 0);

    answer_menus({"menu"});
    frame->show_menu();
    stop_answering();
    run(1100);
    EXPECT_FALSE(frames().contains(frame.get()));
    EXPECT_EQ(frames().top(), bottom.get());
    EXPECT_EQ(frame->m_result, gs_play);
    ASSERT_FALSE(profile.m_saved_level.empty());
    const int elapsed = played->m_elapsed;
    EXPECT_GT(elapsed, 0);

    show(0);
    ASSERT_NE(frame->field(), nullptr);
    EXPECT_NE(frame->field(), played);
    EXPECT_EQ(frame->m_mission, KindLevel::plates);
    EXPECT_EQ(frame->field()->m_level, KindLevel::plates);
    EXPECT_EQ(frame->field()->m_elapsed, elapsed);
    EXPECT_TRUE(profile.m_saved_level.empty());
    EXPECT_EQ(error_text(), "");

    run_until_play();
    answer_menus({"abort"});
    frame->show_menu();
    stop_answering();
    EXPECT_EQ(frame->m_result, gs_fail);
    EXPECT_EQ(frame->field(), nullptr);
    run(1100);
    EXPECT_FALSE(frames().contains(frame.get()));
    EXPECT_TRUE(profile.m_saved_level.empty());
}

// A saved game that is not there or cannot be read back is logged, is gone from the profile, and
// the frame leaves at once as after an undecided level.
TEST_F(GameFrameTest, ASavedGameThatCannotBeReadIsLoggedDroppedAndLeft)
{
    // A real saved game cut short, and one of another level that no mission has.
    std::vector<unsigned char> saved;
    {
        push_bottom();
        show(KindLevel::plates);
        run_until_play();
        frames().pop(frame.get(), FrameFade());
        saved = profile.m_saved_level;
        ASSERT_GT(saved.size(), 100u);
    }
    const std::vector<std::vector<unsigned char>> cases = {
        {},
        {1, 2, 3, 4, 5},
        std::vector<unsigned char>(saved.begin(), saved.begin() + std::ptrdiff_t(saved.size() / 2)),
        std::vector<unsigned char>(64, 0xFF),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        errors.reset();
        errors.emplace("error");
        profile.m_saved_level = cases[i];
        show(0);
        EXPECT_EQ(frame->field(), nullptr);
        EXPECT_TRUE(profile.m_saved_level.empty());
        EXPECT_NE(error_text().find("The saved game cannot be resumed: "), std::string::npos) << error_text();
        run(10);
        EXPECT_FALSE(frames().contains(frame.get()));
        EXPECT_EQ(frame->m_result, gs_play);
        EXPECT_EQ(frame->m_mission, 0);
    }
}

// What the rules and the game kind show: the powerup panel, the gold, the frame sprite's view, and
// the screen rectangles the field keeps clear (the clock's corner only in a timed game).
TEST_F(GameFrameTest, FightRulesHideThePanelsAndOnlyATimedGameCoversTheClocksCorner)
{
    struct Case {
        int mission;
        GameKind kind;
        bool fight;
        std::size_t rects;
    };
    for (const Case& c :
         {Case{KindLevel::duel, gk_normal, true, 1}, Case{KindLevel::plates, gk_normal, false, 2},
          Case{KindLevel::plates, gk_relaxed, false, 1}, Case{KindLevel::overgrown, gk_normal, false, 2}}) {
        SCOPED_TRACE(c.mission);
        profile.m_game_kind = c.kind;
        show(c.mission);
        const Field& field = *frame->field();
        EXPECT_EQ(field.m_rules == gr_fight, c.fight);
        EXPECT_EQ(frame->powerups().is_shown(), !c.fight);
        MainPanel& panel = frame->main_panel();
        ASSERT_NE(panel.gems(), nullptr);
        EXPECT_EQ(panel.gems()->visibility(), c.fight ? Sprite::hidden : Sprite::visible);
        EXPECT_EQ(panel.gold_text().visibility(), c.fight ? Sprite::hidden : Sprite::visible);
        ASSERT_NE(frame->sprite(), nullptr);
        EXPECT_EQ(frame->sprite()->state(StrCache("view")), c.fight ? 1 : 0);
        ASSERT_EQ(field.m_outline.size(), c.rects);
        EXPECT_EQ(field.m_outline[0], Rect<float>(172, 0, 122, 154));
        if (c.rects == 2) {
            EXPECT_EQ(field.m_outline[1], Rect<float>(0, 600, 204, 168)); // the clock, lower left
        }
        EXPECT_EQ(panel.caption().vars().at("caption"), GameData::mission(c.mission).m_desc);
        frames().pop(frame.get(), FrameFade());
    }
    EXPECT_EQ(error_text(), "");
}

// The mission's states go onto the room of the location that started it (which then shows them
// at once) and come back when the level is given up; the room's clock runs with the frame's. A
// level with a backdrop of its own shows no room; without either, the board lies on grey.
TEST_F(GameFrameTest, TheRoomTakesTheMissionsStatesAndIsTheBackdropUnlessTheLevelHasOne)
{
    start_level(LevelSpec{.level = 9501, .kind = gk_normal, .text = board_of(8, 8, "p1")});
    GameData::mission(9501).m_factors = {{StrCache("glow"), 1}};
    SpriteClock room;
    room.sprite = SharedPtr<Sprite>(new QuadSprite);
    room.sprite->set_size(Vector2<float>(1024.0f, 768.0f));
    room.sprite->logic_for_edit()->events().push_back({StrCache("glow"), 1, {}, 4});
    auto* timer = new SpriteTimer;
    timer->set_period(100000);
    room.sprite->set_timer(timer);

    show(9501, &room);
    ASSERT_EQ(frame->field()->m_background, nullptr);
    EXPECT_EQ(room.sprite->state(StrCache("glow")), 1);
    EXPECT_EQ(frame->factors().at(StrCache("glow")).saved_value, 0);
    EXPECT_EQ(room.clock, 5000) << "run ahead to show the new state";
    run(100);
    EXPECT_GE(room.clock, 5090);

    // Drawn: the room first, and no grey.
    const auto grey_fills = [this] {
        ProbeArtist artist;
        artist.screen = {0, 0, 1024, 768};
        EXPECT_TRUE(artist.begin_scene());
        frame->draw(artist);
        artist.flush();
        int fills = 0;
        for (const ProbeArtist::Batch& b : artist.batches) {
            for (const gfx::DeviceVertex& v : b.vertices) {
                const std::uint32_t c = v.color;
                if (c == 0xFF7F7F7Fu || c == 0xFF808080u) {
                    ++fills;
                    break;
                }
            }
        }
        return fills;
    };
    EXPECT_EQ(grey_fills(), 0);

    answer_menus({"abort"});
    frame->show_menu();
    stop_answering();
    EXPECT_EQ(room.sprite->state(StrCache("glow")), 0);
    run(1100);

    // From the map: no room, the level without a backdrop on grey.
    show(9501);
    EXPECT_EQ(grey_fills(), 1);
    frames().pop(frame.get(), FrameFade());

    // The missions have their own backdrop: the room stays as it was.
    room.sprite->set_state(StrCache("glow"), 0);
    const int clock = room.clock;
    show(KindLevel::plates, &room);
    ASSERT_NE(frame->field()->m_background, nullptr);
    EXPECT_EQ(grey_fills(), 0);
    run(100);
    EXPECT_EQ(room.clock, clock);
    EXPECT_EQ(room.sprite->state(StrCache("glow")), 0);
}

// The cursor by the field's state and the armed tool's level.
TEST_F(GameFrameTest, TheCursorFollowsTheStateAndTheArmedToolsLevel)
{
    struct Case {
        int state, mode, level;
        const char* id;
    };
    const Case cases[] = {
        {2, 0, 0, "stick"},    {2, 1, 1, "pick"},          {2, 1, 2, "pick2"},     {2, 1, 3, "pick3"},
        {2, 1, 0, "default"},  {2, 1, 4, "default"},       {2, 2, 2, "dinamite2"}, {2, 2, 0, "default"},
        {2, 3, 1, "scissors"}, {2, 3, 3, "metalscissors"}, {2, 4, 0, "shocker"},   {2, 5, 3, "default"},
        {2, 6, 3, "wait"},     {2, 9, 3, "default"},       {3, 0, 3, "wait"},      {0, 1, 2, "stick"},
        {1, 6, 2, "stick"},    {4, 0, 2, "wait"},          {8, 1, 2, "wait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.mode) + " " + std::to_string(c.level));
        for (Profile::PowerupState& p : profile.m_powerups)
            p.level = c.level;
        EXPECT_EQ(GameFrame::cursor_id(GameState(c.state), PowerupMode(c.mode), &profile), StrCache(c.id));
    }
    EXPECT_EQ(GameFrame::cursor_id(gs_play, pm_hammer, nullptr), StrCache("default"));

    // Drawn: the frame's cursor set selects it; every id of the table is in the skin.
    show(KindLevel::plates);
    for (const Case& c : cases)
        EXPECT_EQ(frame->cursors().cursors().count(StrCache(c.id)), 1u) << c.id;
    run_until_play();
    for (Profile::PowerupState& p : profile.m_powerups)
        p.level = 2;
    frame->field()->set_powerup_mode(pm_hammer);
    ProbeArtist artist;
    ASSERT_TRUE(artist.begin_scene());
    frame->draw(artist);
    EXPECT_EQ(frame->cursors().current(), StrCache("pick2"));
    EXPECT_EQ(error_text(), "");
}

// The right key reaches the field as key 2 (it disarms a tool); the field's signals reach the
// frame a scheduler step later, never inside the field's own call.
TEST_F(GameFrameTest, ARightPressReachesTheFieldAndItsSignalsArriveAStepLater)
{
    show(KindLevel::plates);
    run_until_play();
    Field& field = *frame->field();
    profile.m_powerups[pu_hammer].level = 1;
    field.set_powerup_mode(pm_hammer);
    EXPECT_EQ(frame->powerups().selected(), PowerupPanel::none) << "not inside the field's call";
    run(10);
    EXPECT_EQ(frame->powerups().selected(), pu_hammer);

    ui->on_mouse_move(screen_of({4, 4}));
    ui->on_key(key_mouse_right, ks_press);
    EXPECT_EQ(frame->pressed_key(), 2);
    EXPECT_EQ(field.m_powerup_mode, pm_none);
    EXPECT_EQ(frame->powerups().selected(), pu_hammer);
    ui->on_key(key_mouse_right, ks_release);
    EXPECT_EQ(frame->pressed_key(), 0);
    run(10);
    EXPECT_EQ(frame->powerups().selected(), PowerupPanel::none);
    EXPECT_TRUE(frame->m_skip) << "any press";

    // The panel's choice arms the field on a later step, with the selection sound.
    profile.m_powerups[pu_hammer].charge = 1000.0f;
    frame->powerups().m_chosen.emit(pu_hammer);
    EXPECT_EQ(field.m_powerup_mode, pm_none);
    run(10);
    EXPECT_EQ(field.m_powerup_mode, pm_hammer);
    run(10);
    EXPECT_EQ(frame->powerups().selected(), pu_hammer);

    // A hint's 'b' points at the powerup's indicator on the screen.
    std::vector<Vector2<int>> points;
    frame->parse_hint_points("b ( bomb ) ?", points);
    Vector2<int> bomb = frame->powerups().indicator_center(pu_bomb);
    frame->powerups().to_screen(bomb);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], bomb);
    EXPECT_EQ(points[1], Vector2<int>(964, 712));
}

// The skin gives exactly nine informers: one fewer or more fails the frame's read naming its node.
TEST_F(GameFrameTest, EightOrTenInformersFailTheSkinRead)
{
    SkinNode& frames_node = *Skin::instance()->root().find_child(StrCache("frames"))->node;
    SkinNode& node = *frames_node.find_child(StrCache("game_frame"))->node;
    SkinNode& last = *node.find_child(StrCache("informer8"))->node;
    {
        const SharedPtr<GameFrame> nine = make_frame(KindLevel::plates);
        EXPECT_NE(nine->informers()[8].control, nullptr);
    }
    last.tags().clear();
    EXPECT_NE(thrown_text([] { make_frame(KindLevel::plates); }).find("frames.game_frame"), std::string::npos);
    last.tags().insert(StrCache("informer"));
    Skin::instance()->root().merge(
        *parse_skin("frames { game_frame { informer9 <informer> : game_informer { control { x 768 } } } }\n"));
    EXPECT_NE(thrown_text([] { make_frame(KindLevel::plates); }).find("frames.game_frame"), std::string::npos);
}

} // namespace
} // namespace tev::test
