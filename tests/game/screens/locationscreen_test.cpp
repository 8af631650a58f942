// The location screen as the program ships it: its cursors are pictures of their own, the rooms'
// scenes have their zones picked by themselves, and on the OpenGL device (Mesa, offscreen) room 8
// shows its scene under the panels, with its caption and the knapsack; the story's home shows a
// full knapsack with a thing's tooltip and the task list, and the final talk with its pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/render/font.h"
#include "engine/res/reshandle.h"
#include "engine/skin/dictionary.h"
#include "engine/sound/audio.h"
#include "engine/sprites/canvassprite.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/screens/locationframe.h"
#include "game/screens/mainpanel.h"
#include "game/screens/notepad.h"
#include "game/screens/questpanel.h"
#include "game/screens/talkdlg.h"
#include "game/service/game.h"
#include "platform/gfx/image.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/ui/programfile.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/game/screens/programscreen.h"
#include "tests/game/screens/screengl.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

const char* const quest_cursors[] = {"default",      "action",        "gears", "mission", "match3",
                                     "mission_move", "mission_stick", "thing", "take",    "read",
                                     "move",         "wait",          "stick", "tell",    "zoom"};

// The pixels of a program image.
std::vector<u32> pixels(const std::string& file)
{
    const std::string bytes = program_file(file);
    gfx::Image image;
    EXPECT_TRUE(gfx::decode_image(bytes.data(), bytes.size(), image)) << file;
    return image.pixels;
}

TEST(LocationContent, EveryQuestCursorAndEmptyIsAPictureOfItsOwn)
{
    std::map<std::vector<u32>, std::string> seen;
    std::vector<std::string> ids(std::begin(quest_cursors), std::end(quest_cursors));
    ids.push_back("empty");
    for (const std::string& id : ids) {
        const std::vector<u32> picture = pixels("data/cursors/" + id + ".png");
        ASSERT_EQ(picture.size(), 32u * 32u) << id;
        const auto [it, fresh] = seen.emplace(picture, id);
        EXPECT_TRUE(fresh) << id << " looks like " << it->second;
        EXPECT_FALSE(program_file("data/cursors/" + id + ".cur").empty()) << id;
    }
    // "empty" shows nothing.
    for (u32 px : pixels("data/cursors/empty.png"))
        ASSERT_EQ(px >> 24, 0u);
}

class LocationGlTest : public ProgramScreenGlTest<LocationFrame> {
protected:
    void SetUp() override { set_up(control_base_node, "locwin"); }
};

TEST_F(LocationGlTest, RoomEightShowsItsSceneItsCaptionAndTheKnapsack)
{
    // The room's ambience and music play on the null output.
    start_screen([] { GameData::quest().start(nullptr); });

    frame = SharedPtr<LocationFrame>(
        new LocationFrame(CIIndependent(SkinPath("frames.location_frame")), Quest::first_room));
    manager->push(FrameFade(), frame);
    ui->on_mouse_move({1020, 4});
    Mainframe::instance()->wait(200);
    ASSERT_TRUE(frame->room_holder().sprite);
    // The frame has a cursor of its own: the reading one takes its place.
    SharedPtr<ReadingCursor> reader = install_reading_cursor(*frame);

    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    ui->draw();
    ASSERT_EQ(shot.size(), 1024u * 768u);
    const auto at = [&](int x, int y) { return shot[std::size_t(y) * 1024 + std::size_t(x)] | 0xFF000000u; };
    EXPECT_TRUE(keep_shot(shot, "location_frame.png"));

    // The stone: the white gem tinted grey-blue, at its middle.
    EXPECT_THAT(at(672, 552),
                NearColor(tint(program_texel("data/images/gems/white.png", 32, 32), 0.6f, 0.6f, 0.65f), 3));
    // The checker floor, tinted brown, in the middle of one of its squares.
    EXPECT_THAT(at(300, 360),
                NearColor(tint(program_texel("data/images/panel_checker.png", 37, 60), 0.45f, 0.4f, 0.35f), 3));

    // The caption names the room; the knapsack lies on the screen inside the quest panel.
    EXPECT_EQ(frame->main_panel().caption().vars().at("caption"), "{#location.room8}");
    Knapsack& knapsack = frame->quest_panel().knapsack();
    EXPECT_TRUE(knapsack.is_attached());
    EXPECT_TRUE(knapsack.visible());
    Vector2<int> corner(0, 0);
    knapsack.to_screen(corner);
    EXPECT_GE(corner.y, 384);
    EXPECT_LE(corner.y + knapsack.size().y, 768);

    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

class StoryLocationGlTest : public ProgramScreenGlTest<LocationFrame> {
protected:
    // The story's scenes, as the program attaches them after the authored documents.
    void SetUp() override
    {
        set_up(control_base_node, "locwin");
        attach(program_file("skin/game/story.sdt"));
    }
};

// Kept in the build's "smoke" folder beside the smoke run's pictures, for a look by eye.
bool keep_smoke_shot(const std::vector<u32>& shot, const std::string& name)
{
    return keep_shot(shot, "smoke/" + name);
}

TEST_F(StoryLocationGlTest, TheHomeShowsTheKnapsacksTooltipTheTasksAndTheFinalTalkWithItsPictures)
{
    const std::vector<const char*> things{"pick", "rope", "photo", "sunglassball", "old_map"};
    start_screen([&] {
        GameData::quest().start(nullptr);
        for (const char* thing : things)
            profile.m_slots.push_back({StrCache(thing), 1});
        // Eight tasks, the longest of the story among them.
        profile.m_tasks = {StrCache("find_gabriel"), StrCache("find_portrait"), StrCache("embroider_king"),
                           StrCache("basket"),       StrCache("catacombs"),     StrCache("hiding_place"),
                           StrCache("grapnel"),      StrCache("cupboard_lians")};
    });
    // The words as the game shows them.
    std::vector<ResHandle<Dictionary>> words;
    for (const char* file : {"skin/main/story__en.xml", "skin/main/dic__en.xml"}) {
        words.emplace_back(FilePath(file));
        ASSERT_NE(words.back().get(), nullptr) << file;
        words.back()->make_current();
    }
    game->tooltip().set_path(SkinPath("controls.tooltip"));
    ui->root()->attach(&game->tooltip());
    frame = SharedPtr<LocationFrame>(new LocationFrame(CIIndependent(SkinPath("frames.location_frame")), 92));
    manager->push(FrameFade(), frame);
    ui->on_mouse_move({1020, 4});
    Mainframe::instance()->wait(200);
    ASSERT_TRUE(frame->room_holder().sprite);
    // The pointer rests on the frame or on the knapsack, each with a cursor of its own: the
    // reading one takes both places.
    Knapsack& knapsack = frame->quest_panel().knapsack();
    std::vector<u32> shot;
    for (Control* c : {static_cast<Control*>(frame.get()), static_cast<Control*>(&knapsack)})
        install_reading_cursor(*c)->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    const auto draw = [&](const std::string& name) {
        shot.clear();
        ui->draw();
        ASSERT_EQ(shot.size(), 1024u * 768u);
        EXPECT_TRUE(keep_smoke_shot(shot, name));
    };

    // The pointer on the fourth thing: its description in the game's tooltip, over the panel.
    ASSERT_EQ(knapsack.slots().size(), things.size());
    Vector2<int> centre = knapsack.slot_position(3);
    knapsack.to_screen(centre);
    ui->on_mouse_move(centre);
    // The window's own pointer moves place the tooltip by the pointer; this window has none.
    game->tooltip().follow_mouse(centre);
    Mainframe::instance()->wait(600);
    EXPECT_TRUE(game->tooltip().is_shown());
    EXPECT_EQ(game->tooltip().owner(), &knapsack);
    ASSERT_NO_FATAL_FAILURE(draw("knapsack-tooltip.png"));
    const auto luminance = [&](int x, int y) {
        const u32 p = shot[std::size_t(y) * 1024 + std::size_t(x)];
        return (0.299f * float((p >> 16) & 0xFF) + 0.587f * float((p >> 8) & 0xFF) + 0.114f * float(p & 0xFF)) / 255.0f;
    };
    const auto screen_rect = [](const Control& c) {
        Vector2<int> corner(0, 0);
        c.to_screen(corner);
        return Rect<int>(corner.x, corner.y, c.size().x, c.size().y);
    };

    // The task list: each of the eight lines in dark ink on the panel's sand, all inside the notepad,
    // which lies inside the panel and the window.
    const Notepad& notepad = frame->quest_panel().notepad();
    ASSERT_EQ(notepad.lines().size(), 8u);
    const Rect<int> pad = screen_rect(notepad), panel = screen_rect(frame->quest_panel());
    EXPECT_GE(pad.y, panel.y);
    EXPECT_LE(pad.y + pad.height, std::min(panel.y + panel.height, 768));
    for (std::size_t i = 0; i < notepad.lines().size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const TextSprite& line = *notepad.lines()[i].sprite;
        const int top = pad.y + int(line.position().y);
        const int bottom = i + 1 < notepad.lines().size() ? pad.y + int(notepad.lines()[i + 1].sprite->position().y)
                                                          : top + line.font()->line_height();
        EXPECT_LE(top + line.font()->line_height(), pad.y + pad.height) << "the line runs off the notepad";
        int ink = 0;
        for (int y = top; y < std::min(bottom, 768); ++y)
            for (int x = pad.x; x < pad.x + pad.width; ++x)
                ink += luminance(x, y) < 0.3f ? 1 : 0;
        EXPECT_GT(ink, 60) << "no dark words on the sand";
    }

    // The caption is light: the ground round its words is dark, even on the home's pale walls.
    const Rect<int> caption = screen_rect(frame->main_panel().caption());
    int light = 0;
    for (int y = caption.y; y < caption.y + caption.height; ++y)
        for (int x = caption.x; x < caption.x + caption.width; ++x)
            light += luminance(x, y) > 0.6f ? 1 : 0;
    EXPECT_LT(light, caption.width * caption.height / 4) << "the caption's ground is as pale as its words";
    ui->on_mouse_move({1020, 4});
    Mainframe::instance()->wait(200);
    EXPECT_FALSE(game->tooltip().is_shown());

    // The final talk: each phrase with its speaker's face and its own picture beside the text.
    const TalkData& final_talk = GameData::instance()->m_talks.at(StrCache("home_final"));
    ASSERT_EQ(final_talk.m_phrases.size(), 5u);
    TalkDlg talk{CIIndependent(SkinPath("dialogs.talk"))};
    ui->root()->attach(&talk);
    for (const TalkPhrase& phrase : final_talk.m_phrases)
        talk.add_phrase(phrase);
    talk.run(false);
    for (int k = 1; k <= 2; ++k) {
        Mainframe::instance()->wait(800);
        ASSERT_FALSE(talk.phrases().empty());
        EXPECT_NE(talk.phrases().front().picture, nullptr) << "phrase " << k;
        ASSERT_NO_FATAL_FAILURE(draw("talk-final-" + std::to_string(k) + ".png"));
        // The picture stands inside the balloon's frame, beside the text.
        const Balloon::Parts& parts = talk.balloon().parts();
        ASSERT_NE(parts.canvas, nullptr);
        Sprite* picture = parts.picture_container->find(StrCache("picture"), false);
        ASSERT_NE(picture, nullptr);
        const auto world_rect = [](Sprite& s) {
            const Rect<float> r = s.local_rect();
            const Vector2<float> a = s.world_matrix().transform_point({r.x, r.y});
            const Vector2<float> b = s.world_matrix().transform_point({r.x + r.width, r.y + r.height});
            return Rect<float>(a.x, a.y, b.x - a.x, b.y - a.y);
        };
        const Rect<float> shown = world_rect(*picture), frame_rect = world_rect(*parts.canvas);
        EXPECT_NEAR(shown.width, 128.0f, 0.5f);
        EXPECT_GE(shown.x, frame_rect.x);
        EXPECT_GE(shown.y, frame_rect.y);
        EXPECT_LE(shown.x + shown.width, frame_rect.x + frame_rect.width);
        EXPECT_LE(shown.y + shown.height, frame_rect.y + frame_rect.height);
        talk.next();
    }
    talk.detach_from_parent();
    game->tooltip().detach_from_parent();
    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

// The store's offer as the shipped talk shows it over the store: the offer's words and picture, and
// its two answers, "Buy" and "Not now", side by side inside the balloon. Kept as a picture.
TEST_F(StoryLocationGlTest, TheStoresOfferShowsItsTwoAnswers)
{
    start_screen([&] {
        // The game service with its talk dialog, as the program starts it.
        game.emplace(SkinPath("brindlewood.game"), ui);
        game->m_talk_screens = 1;
    });
    // The words as the game shows them.
    std::vector<ResHandle<Dictionary>> words;
    for (const char* file : {"skin/main/story__en.xml", "skin/main/dic__en.xml"}) {
        words.emplace_back(FilePath(file));
        ASSERT_NE(words.back().get(), nullptr) << file;
        words.back()->make_current();
    }
    ui->root()->attach(game->talk_dialog());
    frame = SharedPtr<LocationFrame>(new LocationFrame(CIIndependent(SkinPath("frames.location_frame")), 91));
    manager->push(FrameFade(), frame);
    Mainframe::instance()->wait(300);
    // Without the store's script the room has nothing to do and says so first.
    game->talk_dialog()->clear();
    // As the store names its offer: the thing's own words.
    game->set_talk_param("commodity", GameData::thing(StrCache("dynamite")).m_desc);
    game->set_talk_param("cost", "750");
    game->set_talk_sprite(ResHandle<Sprite>("talks/c3_0.spr").shared());
    game->talk(StrCache("store_buy"), false);
    Mainframe::instance()->wait(800);
    TalkDlg& talk = *game->talk_dialog();
    ASSERT_TRUE(talk.visible());
    SharedPtr<ReadingCursor> reader = install_reading_cursor(*frame);
    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    ui->draw();
    ASSERT_EQ(shot.size(), 1024u * 768u);
    EXPECT_TRUE(keep_smoke_shot(shot, "store-offer.png"));

    std::vector<std::string> ids;
    for (const TalkReply& reply : talk.replies())
        ids.push_back(reply.m_id.str());
    EXPECT_EQ(ids, (std::vector<std::string>{"yes", "no"}));
    const auto& buttons = talk.balloon().buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->vars().at("caption"), "{#talks.store_buy.yes}");
    EXPECT_EQ(buttons[1]->vars().at("caption"), "{#talks.store_buy.no}");
    // Side by side, apart, inside the balloon.
    EXPECT_LT(buttons[0]->position().x + buttons[0]->size().x, buttons[1]->position().x);
    EXPECT_GE(buttons[0]->position().x, 0);
    EXPECT_LE(buttons[1]->position().x + buttons[1]->size().x, talk.balloon().size().x);

    talk.clear();
    talk.detach_from_parent();
    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

} // namespace
} // namespace tev::test
