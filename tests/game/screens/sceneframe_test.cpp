// The scene frame on the UI fixture's fake clock: slide pictures written as sprite files from the
// test skin (tests/data/scene.sdt), the game data's scenes read from it, and the frame pushed on a
// frame manager under the root, drawn (and so animated) by the UI's draw task.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/framemanager.h"
#include "game/data/gamedata.h"
#include "game/screens/sceneframe.h"
#include "game/service/game.h"
#include "tests/engine/ui/widgettest.h"
#include "tests/support/logcapture.h"
#include "tools/spritefiles.h"

namespace tev::test {
namespace {

// Scene numbers of the test skin.
enum : int { story = 0, demon = 1, empty_scene = 2, words = 3, lost = 4 };

class SceneFrameTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        use_program_art();
        std::ifstream in(std::string(TEV_TEST_DATA_DIR) + "/scene.sdt", std::ios::binary);
        ASSERT_TRUE(in);
        attach(std::string(std::istreambuf_iterator<char>(in), {}));
        for (const char* node : {"slide_a", "slide_b", "caption_a"}) {
            const tools::SpriteFile file = tools::sprite_file_from_node(SkinPath(node));
            const std::filesystem::path target = dir.path() / "files" / file.name;
            std::filesystem::create_directories(target.parent_path());
            const std::vector<u8> bytes = tools::sprite_bytes(file.sprite);
            std::ofstream(target, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        Res::instance()->add_source(
            2, SharedPtr<ResSource>(new FileResSource(FilePath((dir.path() / "files").string() + "/"))));
        GameData::load();
        manager.emplace(CIIndependent(SkinPath("ui.frame_manager")));
        root().attach(&*manager);
    }

    void TearDown() override
    {
        mainframe().remove_task(owner_id(this));
        frame.reset();
        manager.reset();
        GameData::unload();
        // The frame's sprites come from prototypes that hold this test's resources.
        drop_sprite_prototypes();
        WidgetTest::TearDown();
    }

    // Builds the frame and pushes it without a fade; the push returns after the frame's wait.
    SceneFrame& push(int scene, const char* node = "frames.scene_frame")
    {
        frame = SharedPtr<SceneFrame>(new SceneFrame(CIIndependent(SkinPath(node)), scene));
        manager->push(FrameFade(), frame);
        return *frame;
    }

    // The scheduler (drawing included) runs for that long.
    void play(int ms) { mainframe().wait(ms); }
    // A press and release of a key, then what is due now.
    void hit(Key k)
    {
        ui->on_key(k, ks_press);
        ui->on_key(k, ks_release);
        play(1);
    }
    // A left click on the frame, clear of the skip button.
    void tap()
    {
        ui->on_mouse_move({20, 20});
        hit(key_mouse_left);
    }
    void click_skip()
    {
        Vector2<int> p(10, 10);
        frame->skip().to_screen(p);
        ui->on_mouse_move(p);
        hit(key_mouse_left);
    }

    bool stacked() const { return manager->contains(frame.get()); }
    unsigned bits() const { return frame->sprite()->state() & SceneFrame::sb_all; }
    std::string var(const std::string& name) const
    {
        const auto it = frame->vars().find(name);
        return it == frame->vars().end() ? "<none>" : it->second;
    }
    // The slide stack by order numbers, back to front; the blacker is "B", the caption 10000.
    std::vector<int> stack() const
    {
        std::vector<int> out;
        for (const SharedPtr<Sprite>& s : frame->slides()->children())
            out.push_back(s.get() == frame->blacker() ? -100 : s->order());
        return out;
    }
    int game_screens() const { return game.m_talk_screens; }

    Game game;
    std::optional<FrameManager> manager;
    SharedPtr<SceneFrame> frame;
};

constexpr int blacker = -100;

// No slide to show: after the wait the skip caption turns into "continue", and any key leaves. A
// scene number the game data does not have is logged and behaves alike, without music.
TEST_F(SceneFrameTest, WithoutSlidesTheNextKeyLeaves)
{
    struct Case {
        int scene;
        bool logged;
    };
    for (const Case c : {Case{empty_scene, false}, Case{9, true}, Case{-1, true}}) {
        SCOPED_TRACE(c.scene);
        LogCapture errors("error");
        EXPECT_EQ(game_screens(), 0);
        const int before = mainframe().clock().now();
        push(c.scene);
        EXPECT_GE(mainframe().clock().now() - before, SceneFrame::start_wait);
        EXPECT_EQ(game_screens(), 1);
        EXPECT_EQ(var("skip"), "{#ui.continue}");
        EXPECT_TRUE(frame->finished());
        EXPECT_EQ(frame->slide(), nullptr);
        EXPECT_EQ(errors.contains("Scene " + std::to_string(c.scene) + " is not in the game data"), c.logged)
            << errors.text();
        EXPECT_EQ(frame->music().valid, c.scene == empty_scene);
        hit(key_a);
        EXPECT_FALSE(stacked());
        EXPECT_EQ(game_screens(), 0);
        play(2000);
    }
}

// The whole of the test story: a picture with a caption and a text, a text alone over it, a picture
// of a lower order; the stack, the bits and the variables along the way.
TEST_F(SceneFrameTest, SlidesFollowThePictureAndThePlayer)
{
    push(story);
    EXPECT_EQ(frame->music().request.track.name(), FilePath("tune.ogg"));
    EXPECT_EQ(var("skip"), "{#ui.skip}");
    EXPECT_EQ(var("text"), "first");
    EXPECT_EQ(bits(), unsigned(SceneFrame::sb_all));
    ASSERT_NE(frame->slide(), nullptr);
    EXPECT_EQ(stack(), (std::vector<int>{blacker, 5}));
    ASSERT_NE(frame->caption(), nullptr);
    EXPECT_EQ(frame->caption()->state(StrCache("state")), 1);
    EXPECT_EQ(frame->phase(), -1);

    // Before the picture is in, nothing moves on.
    hit(key_enter);
    tap();
    EXPECT_EQ(frame->next(), 1);
    EXPECT_EQ(frame->slide()->state(StrCache("state")), 0);

    play(300);
    EXPECT_EQ(frame->phase(), 1);
    EXPECT_TRUE(frame->can_advance());
    // On to the text alone: it comes 300 ms later, the picture stays.
    tap();
    EXPECT_FALSE(frame->can_advance());
    EXPECT_EQ(bits(), unsigned(SceneFrame::sb_picture | SceneFrame::sb_text));
    play(270);
    EXPECT_EQ(frame->next(), 1);
    play(40);
    EXPECT_EQ(frame->next(), 2);
    EXPECT_EQ(var("text"), "second");
    EXPECT_EQ(bits(), unsigned(SceneFrame::sb_all));
    EXPECT_EQ(stack(), (std::vector<int>{blacker, 5}));
    EXPECT_TRUE(frame->can_advance());

    // On to the last picture: the caption joins in front of the slides, the picture leaves and
    // sinks under the blacker.
    SharedPtr<Sprite> first = frame->slide();
    hit(key_space);
    EXPECT_EQ(frame->caption(), nullptr);
    EXPECT_EQ(first->state(StrCache("state")), 1);
    EXPECT_EQ(bits(), 0u);
    EXPECT_EQ(stack(), (std::vector<int>{SceneFrame::caption_order, blacker, 5}));
    play(300);
    ASSERT_NE(frame->slide(), first);
    EXPECT_EQ(frame->next(), 3);
    EXPECT_EQ(stack(), (std::vector<int>{5, SceneFrame::caption_order, blacker, 3}));
    EXPECT_EQ(bits(), unsigned(SceneFrame::sb_picture));

    // The last one: only its picture bit goes; it sinks below the higher orders; then "continue".
    play(300);
    hit(key_enter);
    EXPECT_EQ(bits(), 0u);
    EXPECT_FALSE(frame->finished());
    play(300);
    EXPECT_EQ(stack(), (std::vector<int>{3, 5, SceneFrame::caption_order, blacker}));
    EXPECT_TRUE(frame->finished());
    EXPECT_EQ(var("skip"), "{#ui.continue}");
    EXPECT_TRUE(stacked());
    tap();
    EXPECT_FALSE(stacked());
}

// A first slide without a picture, or with one whose file gives no sprite, lets the player move on
// to nothing: only the skip button leaves it.
TEST_F(SceneFrameTest, AFirstSlideWithoutPictureOnlySkips)
{
    for (const int scene : {words, lost}) {
        SCOPED_TRACE(scene);
        push(scene);
        EXPECT_EQ(frame->slide(), nullptr);
        EXPECT_TRUE(frame->can_advance());
        EXPECT_EQ(bits() & SceneFrame::sb_no_picture, unsigned(SceneFrame::sb_no_picture));
        for (const Key k : {key_enter, key_space, key_mouse_left}) {
            if (k == key_mouse_left)
                tap();
            else
                hit(k);
        }
        play(1000);
        EXPECT_EQ(frame->next(), 1);
        EXPECT_EQ(frame->slide(), nullptr);
        click_skip();
        EXPECT_FALSE(stacked());
    }
}

// The skip button leaves whenever it is pressed, by mouse or by its key; the demon scene sounds its
// alarm and darkens for three seconds.
TEST_F(SceneFrameTest, SkipLeavesAtAnyTime)
{
    struct Case {
        int scene;
        bool by_key;
        float black, end;
    };
    for (const Case c :
         {Case{story, false, 1.0f, 1.5f}, Case{story, true, 1.0f, 1.5f}, Case{demon, false, 3.0f, 3.5f}}) {
        SCOPED_TRACE(c.scene);
        LogCapture errors("error");
        push(c.scene);
        // The picture is not even in yet.
        EXPECT_EQ(frame->phase(), -1);
        if (c.by_key)
            hit(key_escape);
        else
            click_skip();
        EXPECT_FALSE(stacked());
        EXPECT_EQ(game_screens(), 0);
        ASSERT_TRUE(manager->is_fading());
        const ColorSpline& fade = manager->fade().colors;
        EXPECT_FLOAT_EQ(fade.end_time(), c.end);
        EXPECT_EQ(fade.value(c.black), Color(0, 0, 0, 1));
        // The test data has no sounds: asking for the alarm is logged.
        EXPECT_EQ(errors.contains("No sound \"demon_alert\""), c.scene == demon) << errors.text();
        play(4000);
    }
}

// After the last slide Escape both leaves as any key and clicks the skip button: the frame leaves
// once, and the frame below it stays.
TEST_F(SceneFrameTest, LeavingTwiceAtOnceKeepsTheFrameBelow)
{
    SharedPtr<Frame> below(new Frame(nullptr));
    manager->push(FrameFade(), below);
    push(empty_scene);
    ASSERT_TRUE(frame->finished());
    hit(key_escape);
    play(2000);
    EXPECT_FALSE(stacked());
    EXPECT_EQ(manager->top(), below.get());
    manager->pop(nullptr, FrameFade());
}

// Only the current picture's own events count: an event named for another sprite, or one of a
// slide that has gone, changes nothing.
TEST_F(SceneFrameTest, EventsOfOtherSpritesAreIgnored)
{
    push(story);
    SharedPtr<Sprite> first = frame->slide();
    SpriteLogic* logic = first->own_logic();
    ASSERT_NE(logic, nullptr);
    logic->fire({frame->blacker(), StrCache("phase"), 1});
    play(1);
    EXPECT_EQ(frame->phase(), -1);
    logic->fire({first->find(StrCache("body"), false), StrCache("phase"), 2});
    play(1);
    EXPECT_EQ(frame->phase(), 2);

    // Past the text slide to the second picture; the first one's late events are not heard.
    play(300);
    hit(key_enter);
    play(400);
    hit(key_enter);
    play(300);
    ASSERT_NE(frame->slide(), first);
    const int next = frame->next();
    logic->fire({first.get(), StrCache("phase"), 3});
    play(1);
    EXPECT_EQ(frame->next(), next);
}

// The frame's sprite without "slides" is logged with the node when it is read; the frame shows no
// slide and still leaves at a key.
TEST_F(SceneFrameTest, AMissingSlideStackIsLoggedAndTheFrameStillLeaves)
{
    LogCapture errors("error");
    push(story, "frames.bare_frame");
    EXPECT_TRUE(errors.contains("frames.bare_frame: the sprite has no \"slides\"")) << errors.text();
    EXPECT_EQ(frame->slide(), nullptr);
    EXPECT_TRUE(frame->finished());
    hit(key_space);
    EXPECT_FALSE(stacked());
}

} // namespace
} // namespace tev::test
