// The window's mode rules and design coordinates, on a window whose desktop the test chooses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/base/enumdesc.h"
#include "engine/base/rttibase.h"
#include "engine/window/window.h"
#include "tests/engine/window/windowtest.h"
#include "tests/support/testwindow.h"

namespace tev {
namespace {

// A window without a platform that counts its style and mode changes.
class DeskWindow : public test::TestWindow {
public:
    explicit DeskWindow(const SkinPath& path) : TestWindow(path) {}

    // The two hooks only count, so a test can tell how often a mode switch reached the platform
    // side.
    void apply_style() override { ++styles; }
    void mode_changed() override { ++changes; }

    // A desktop whose mode is in the display's list.
    void set_desktop(u32 w, u32 h)
    {
        // The desktop runs at 60 Hz and its list entry at 75, so full screen in tests using this
        // already depends on the frequency being ignored.
        desktop = VideoMode{w, h, 32, 60};
        modes = {VideoMode{640, 480, 32, 60}, VideoMode{w, h, 32, 75}};
    }

    int styles = 0;
    int changes = 0;
};

class WindowMode : public test::SkinServicesTest {
protected:
    // A window node with the given keys; "fixed" is left out when fixed is empty.
    void node(const std::string& size, bool fullscreen, const std::string& fixed = "true")
    {
        // With size "(800, 600)" and fullscreen false this gives: w { name api_window fullscreen
        // false color_depth 16 size "(800, 600)" fixed true }.
        std::string text = "w { name api_window fullscreen " + std::string(fullscreen ? "true" : "false") +
            " color_depth 16 size \"" + size + "\"";
        if (!fixed.empty())
            text += " fixed " + fixed;
        test::attach_skin(text + " }\n");
    }

    std::unique_ptr<DeskWindow> make(u32 desk_w, u32 desk_h)
    {
        // The constructor reads the skin, so node() has to run first. The desktop has to be set
        // before fix_format(), which chooses the mode from it.
        auto w = std::make_unique<DeskWindow>(SkinPath("w"));
        w->set_desktop(desk_w, desk_h);
        w->fix_format();
        return w;
    }
};

TEST_F(WindowMode, ModeRulesOnSeveralDesktops)
{
    struct Case {
        const char* what;
        u32 desk_w, desk_h;
        bool wish;
        bool fullscreen;
        Vector2<int> size;
        Recti picture;
        Vector2<float> offset;
        float scale;
    };
    // The scale is the smaller of the two side ratios, and the rest is split into equal bars. For
    // 1280x1024 that is min(1280/800, 1024/600) = 1.6, a picture of 1280x960 and bars of (1024 -
    // 960) / 2 = 32. For 1920x1080 it is 1.8, 1440 wide, with bars of 240. A window as large as
    // the desktop on even one side counts as not fitting, so 1024x600 goes full screen against the
    // wish.
    const Case cases[] = {
        {"fits in a window", 1024, 768, false, false, {800, 600}, {0, 0, 800, 600}, {0, 0}, 1.0f},
        {"a window would not fit", 800, 600, false, true, {800, 600}, {0, 0, 800, 600}, {0, 0}, 1.0f},
        {"one side would not fit", 1024, 600, false, true, {1024, 600}, {112, 0, 800, 600}, {112, 0}, 1.0f},
        {"bars above and below", 1280, 1024, true, true, {1280, 1024}, {0, 32, 1280, 960}, {0, 32}, 1.6f},
        {"bars left and right", 1920, 1080, true, true, {1920, 1080}, {240, 0, 1440, 1080}, {240, 0}, 1.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // attach_skin() merges into the skin root, so without new services the keys of the last
        // case would still be there. The services are left running for the fixture's TearDown.
        test::teardown_singletons();
        Mainframe::create();
        Res::start_service();
        Skin::start_service();
        node("(800, 600)", c.wish);
        auto w = make(c.desk_w, c.desk_h);
        EXPECT_EQ(w->fullscreen(), c.fullscreen);
        EXPECT_EQ(w->size(), c.size);
        EXPECT_EQ(w->format(), (Vector2<int>{800, 600}));
        EXPECT_EQ(w->design_size(), (Vector2<int>{800, 600}));
        EXPECT_EQ(w->format_rect(), c.picture);
        const Matrix3& m = w->transform();
        // Elements 0 and 4 of the matrix are the x and y scale, 6 and 7 the offset.
        EXPECT_FLOAT_EQ(m.m[0], c.scale);
        EXPECT_FLOAT_EQ(m.m[4], c.scale);
        EXPECT_FLOAT_EQ(m.m[6], c.offset.x);
        EXPECT_FLOAT_EQ(m.m[7], c.offset.y);
        // Full screen takes the desktop's depth; a window keeps the skin's.
        EXPECT_EQ(w->color_depth(), c.fullscreen ? 32 : 16);
        if (c.fullscreen) {
            EXPECT_EQ(w->fullscreen_rect(), (Window::WindowRect{0, 0, c.size.x, c.size.y}));
        }
    }
}

TEST_F(WindowMode, AWindowIsCentredOnTheDesktop)
{
    node("(800, 600)", false);
    auto w = make(1024, 768);
    // The rectangle holds edges, not a size: left (1024 - 800) / 2 = 112, top (768 - 600) / 2 =
    // 84, right 112 + 800, bottom 84 + 600.
    EXPECT_EQ(w->windowed_rect(), (Window::WindowRect{112, 84, 912, 684}));
    EXPECT_EQ(w->transform(), Matrix3::identity());
    EXPECT_EQ(w->map_point({10.5f, 20.4f}), (Vector2<int>{11, 20}));
}

TEST_F(WindowMode, FullScreenNeedsTheDesktopModeInTheList)
{
    node("(800, 600)", true);
    auto w = std::make_unique<DeskWindow>(SkinPath("w"));
    // The frequency is not compared; the depth is.
    w->desktop = VideoMode{1280, 1024, 32, 60};
    w->modes = {VideoMode{1280, 1024, 32, 85}};
    w->fix_format();
    EXPECT_TRUE(w->fullscreen());

    // Asking for the current mode does nothing, so the window has to leave full screen before the
    // next request can test the list again.
    w->set_fullscreen(false);
    // One entry has the right size with the wrong depth, the other the right depth with the wrong
    // size. Neither may count as the desktop's mode.
    w->modes = {VideoMode{1280, 1024, 16, 60}, VideoMode{1024, 768, 32, 60}};
    w->set_fullscreen(true);
    EXPECT_FALSE(w->fullscreen());
    EXPECT_EQ(w->size(), (Vector2<int>{800, 600}));

    w->desktop_readable = false;
    w->set_fullscreen(true);
    EXPECT_FALSE(w->fullscreen());
    // With no readable desktop there is nothing to centre on, so the window goes to the origin.
    EXPECT_EQ(w->windowed_rect(), (Window::WindowRect{0, 0, 800, 600}));
}

TEST_F(WindowMode, MouseAndCursorPointsThroughTheLetterbox)
{
    node("(800, 600)", true);
    auto w = make(1280, 1024);
    // Client (32, 32) is design (20, 0); the top bar lies above the design.
    const Vector2<float> d = w->unmap_point({32, 32});
    EXPECT_FLOAT_EQ(d.x, 20.0f);
    EXPECT_FLOAT_EQ(d.y, 0.0f);
    // The inverse takes the bar off before dividing: (0 - 32) / 1.6 = -20. Points in the bars are
    // not clamped to the design.
    EXPECT_FLOAT_EQ(w->unmap_point({0, 0}).y, -20.0f);
    EXPECT_EQ(w->map_point({20, 0}), (Vector2<int>{32, 32}));
    // 400 * 1.6 = 640 across, and 300 * 1.6 + 32 = 512 down.
    EXPECT_EQ(w->map_point({400, 300}), (Vector2<int>{640, 512}));
    // Half away from zero on both sides: 0.3125 * 1.6 = 0.5 and -0.3125 * 1.6 = -0.5.
    EXPECT_EQ(w->map_point({0.3125f, -20.3125f}), (Vector2<int>{1, -1}));
    // Adding a half and flooring would turn -0.5 into 0, so this point tells the two ways of
    // rounding apart.
    EXPECT_EQ(w->map_point({-0.3125f, 0}), (Vector2<int>{-1, 32}));
}

TEST_F(WindowMode, WithoutFixedThereIsNoFormat)
{
    node("(640, 480)", true, "");
    // "fixed" is read like every key: a node without it fails.
    EXPECT_NE(test::thrown_text([] { DeskWindow w(SkinPath("w")); }).find("node not found [w.fixed]"),
              std::string::npos);

    // A second node name keeps this skin apart from "w", which stays in the root without its
    // "fixed" key.
    test::attach_skin("u { name api_window fullscreen true color_depth 16 size \"(640, 480)\" fixed false }\n");
    DeskWindow w(SkinPath("u"));
    w.set_desktop(1920, 1080);
    w.fix_format();
    EXPECT_FALSE(w.has_format());
    EXPECT_EQ(w.format(), Window::no_format);
    EXPECT_TRUE(w.fullscreen()); // left as the skin wished
    EXPECT_EQ(w.size(), (Vector2<int>{640, 480}));
    EXPECT_EQ(w.design_size(), (Vector2<int>{640, 480}));
    EXPECT_EQ(w.transform(), Matrix3::identity());
    EXPECT_EQ(w.format_rect(), (Recti{0, 0, 640, 480}));
}

TEST_F(WindowMode, ASizeWithoutAreaIsRefused)
{
    // First the size as the skin writes it, then as the message prints it, without the space.
    const std::pair<const char*, const char*> cases[] = {
        {"(0, 768)", "(0,768)"}, {"(1024, 0)", "(1024,0)"}, {"(-5, 768)", "(-5,768)"}};
    for (const auto& [size, shown] : cases) {
        SCOPED_TRACE(size);
        test::teardown_singletons();
        Mainframe::create();
        Res::start_service();
        Skin::start_service();
        node(size, false);
        // The constructor itself refuses the size, so no desktop or fix_format() is needed here.
        EXPECT_EQ(test::thrown_text([] { DeskWindow w(SkinPath("w")); }),
                  std::string("SERVICE [api_window]: invalid size ") + shown + " at node [w]");
    }
}

TEST_F(WindowMode, SwitchingModes)
{
    node("(800, 600)", false);
    auto w = make(1280, 1024);
    int resizes = 0;
    // The handler refers to the local counter, which is destroyed before the window, so it is
    // disconnected by its owner at the end of the test.
    sign_instant(w->resize_signal, this, [&] { ++resizes; });

    w->set_fullscreen(false); // the current mode: nothing at all
    EXPECT_EQ(resizes, 0);
    EXPECT_EQ(w->styles, 0);

    w->set_fullscreen(true);
    EXPECT_TRUE(w->fullscreen());
    EXPECT_EQ(w->size(), (Vector2<int>{1280, 1024}));
    EXPECT_EQ(w->format_rect(), (Recti{0, 32, 1280, 960}));
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(w->styles, 1);
    EXPECT_EQ(w->changes, 1);

    w->set_fullscreen(false);
    EXPECT_EQ(w->size(), (Vector2<int>{800, 600}));
    EXPECT_EQ(w->windowed_rect(), (Window::WindowRect{240, 212, 1040, 812}));
    EXPECT_EQ(w->transform(), Matrix3::identity());
    EXPECT_EQ(resizes, 2);

    // Unlike set_fullscreen() with the current mode, this runs the whole change again: a third
    // resize and a third style.
    w->reapply_mode();
    EXPECT_EQ(resizes, 3);
    EXPECT_EQ(w->styles, 3);
    w->resize_signal.disconnect_owner(this);
}

TEST(CenteredRect, HalvesTruncateTowardZero)
{
    // The first argument is the centre. 5 / 2 gives 2, so 10 - 2 = 8; -3 / 2 gives -1, so 0 + 1 =
    // 1, where rounding down would give 2.
    EXPECT_EQ(centered_rect({10, 10}, {5, 5}), (Recti{8, 8, 5, 5}));
    EXPECT_EQ(centered_rect({0, 0}, {-3, 4}), (Recti{1, -2, -3, 4}));
}

TEST(KeyEnumeration, NamesAndValues)
{
    // The lookup below throws for an enumeration that is not registered, so this has to come
    // first.
    register_window_types();
    const rtti::EnumBase& keys = rtti::Registry::instance().find_enum_or_throw(rtti::TypeName<Key>::get());
    EXPECT_EQ(keys.names().size(), 52u);
    // The values match the Windows virtual-key codes: digits and letters equal their ASCII codes,
    // and function key n is 0x6F + n.
    EXPECT_EQ(keys.value_of("key_mouse_middle"), 4);
    EXPECT_EQ(keys.value_of("key_0"), 0x30);
    EXPECT_EQ(keys.value_of("key_9"), 0x39);
    EXPECT_EQ(keys.value_of("key_f2"), 0x71);
    EXPECT_EQ(keys.value_of("key_f12"), 0x7B);
    EXPECT_EQ(keys.value_of("key_z"), 0x5A);
    EXPECT_EQ(keys.name_of(0x0D), "key_enter");
    // F1, F4 and F5 have no names.
    EXPECT_THROW(keys.name_of(0x70), rtti::RTTIException);
    EXPECT_THROW(keys.name_of(0x73), rtti::RTTIException);
    EXPECT_THROW(keys.name_of(0x74), rtti::RTTIException);
}

} // namespace
} // namespace tev
