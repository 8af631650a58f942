// The art service: its start checks, the three loaders it adds, and the order in which its stop
// unloads fonts, textures and sprite files while bitmaps stay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/rtti.h"
#include "engine/render/bitmap.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/sprites/art.h"
#include "engine/sprites/sprite.h"
#include "tests/engine/sprites/spritetest.h"
#include "tests/support/enginetest.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

// Turns the outcome of a call into a string, so one EXPECT_EQ covers both failure and success. An
// empty result means nothing was thrown. Only types derived from std::exception are caught; any
// other passes through and fails the test.
std::string thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class ArtTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then one small file is written for each loader. The
        // tests open them by bare name, which works because cwd makes the temporary directory the
        // current one.
        EngineTest::SetUp();
        write("b.tga", std::vector<u8>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 10, 20, 30, 255});
        write("f.fnt", "[HGEFONT]\nBitmap=\"\"\nChar=\"a\",0,0,4,8,0,1\n");
        write("s.spr", write_bytes([](BStream& out) { write_shared(out, SharedPtr<Sprite>(new Sprite)); }));
    }

    // Brings up what the art service checks for, but not the service itself, so that a test can
    // look at the state before Art starts.
    void start_res()
    {
        Mainframe::create(std::make_unique<FakeClock>());
        Res::start_service();
    }

    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // can be read at once.
    void write(const char* name, const std::string& text) { std::ofstream(dir.path() / name) << text; }
    void write(const char* name, const std::vector<u8>& bytes)
    {
        // Binary mode keeps bytes that equal a newline from being translated on platforms that do
        // so.
        std::ofstream f(dir.path() / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Looks only at the manager's table and requests no load, so asking does not change the
    // answer. A type with no entry in the table counts as not loaded.
    static bool loaded(const StrCache& type, const char* name)
    {
        const auto& table = Res::instance()->loaded();
        auto t = table.find(type);
        return t != table.end() && t->second.count(ResID(FilePath(name), 0)) != 0;
    }

    // The order of these two matters: cwd is built from dir.path(), and being declared last it is
    // destroyed first, while the directory object still exists.
    TempDir dir{"art"};
    CurrentDirGuard cwd{dir.path()};
};

TEST_F(ArtTest, StartNeedsTheMainframeAndTheResourceManager)
{
    LogCapture errors("error");
    // Neither service exists yet, so this also fixes the order of the checks: the mainframe is
    // reported before [res].
    EXPECT_EQ(thrown(&Art::start_service), "Unable to start service [art]. Mainframe not initialized correctly.");
    Mainframe::create(std::make_unique<FakeClock>());
    EXPECT_EQ(thrown(&Art::start_service), "Unable to start service [art]. [res] not initialized.");
    // Each failure is both thrown and written to the error log with the same text.
    EXPECT_TRUE(errors.contains("Unable to start service [art]. Mainframe not initialized correctly."));
    EXPECT_TRUE(errors.contains("Unable to start service [art]. [res] not initialized."));
    // No skin is needed.
    Res::start_service();
    EXPECT_EQ(thrown(&Art::start_service), "");
    // Stopping without anything loaded, or without a manager, does not fail.
    Art::stop_service();
    Res::stop_service();
    Art::stop_service();
}

TEST_F(ArtTest, StartAddsTheBitmapFontAndSpriteLoaders)
{
    start_res();
    // The file exists, so the failure comes from the missing loader. The same name loads below
    // once Art has started, so a failed attempt does not stick.
    EXPECT_THAT(thrown([] { ResHandle<Font>("f.fnt").get(); }), HasSubstr("unable to load."));
    Art::start_service();

    ResHandle<Bitmap> bitmap("b.tga");
    ASSERT_NE(bitmap.get(), nullptr);
    EXPECT_EQ(bitmap->width(), 1);
    ResHandle<Font> font("f.fnt");
    ASSERT_NE(font.get(), nullptr);
    EXPECT_TRUE(font->has_glyph(u'a'));
    ResHandle<Sprite> sprite("s.spr");
    EXPECT_NE(sprite.get(), nullptr);
}

TEST_F(ArtTest, ASpriteFileThatCannotBeReadIsNamedWithTheCause)
{
    start_res();
    Art::start_service();
    // A record of a type no one registered.
    write("bad.spr", write_bytes([](BStream& out) {
        out << u8(1);
        out << std::string("class tev::NoSuchSprite");
    }));
    LogCapture errors("error");
    // The exception carries only the general text; the file name and the cause go to the error
    // log, which is why both are checked.
    EXPECT_THAT(thrown([] { ResHandle<Sprite>("bad.spr").get(); }), HasSubstr("unable to load."));
    EXPECT_TRUE(errors.contains("Sprite file \"bad.spr\" cannot be read: ")) << errors.text();
}

TEST_F(ArtTest, StopUnloadsFontsThenTexturesThenSpritesAndLeavesBitmaps)
{
    start_res();
    Art::start_service();
    Res& res = *Res::instance();
    ResHandle<Bitmap> bitmap("b.tga");
    ResHandle<Font> font("f.fnt");
    ResHandle<Sprite> sprite("s.spr");
    // All three must be loaded before the stop, or there would be nothing to drop. The handles
    // stay in scope during the stop, so a record is dropped even while a handle to it exists.
    ASSERT_NE(bitmap.get(), nullptr);
    ASSERT_NE(font.get(), nullptr);
    ASSERT_NE(sprite.get(), nullptr);
    // A texture and a resource of a type the service does not know, filed as other services do.
    res.insert_record(ResKey(rtti::TypeName<Texture>::get(), ResID(FilePath("t.png"), 0)),
                      SharedPtr<ResRecord>(new ResRecord));
    const StrCache other("class tev::Other");
    res.insert_record(ResKey(other, ResID(FilePath("o.dat"), 0)), SharedPtr<ResRecord>(new ResRecord));

    // Opened after the loads, so the text holds only what the stop writes. The check that b.tga is
    // absent relies on this.
    LogCapture log("res");
    Art::stop_service();
    const std::string& text = log.text();
    const auto f = text.find("Resource \"f.fnt\" 0 dropped.");
    const auto t = text.find("Resource \"t.png\" 0 dropped.");
    const auto s = text.find("Resource \"s.spr\" 0 dropped.");
    // npos is the largest value of its type, so a missing texture or sprite message would pass the
    // order comparisons below. These asserts rule that out first.
    ASSERT_NE(f, std::string::npos) << text;
    ASSERT_NE(t, std::string::npos) << text;
    ASSERT_NE(s, std::string::npos) << text;
    EXPECT_LT(f, t);
    EXPECT_LT(t, s);
    // One pass per type, each with its summary.
    EXPECT_NE(text.find("Unload complete. Dropeed 1 files.", s), std::string::npos);
    EXPECT_EQ(text.find("b.tga"), std::string::npos);

    // The log shows only what was reported; the table shows what is really gone and what stayed.
    EXPECT_FALSE(loaded(rtti::TypeName<Font>::get(), "f.fnt"));
    EXPECT_FALSE(loaded(rtti::TypeName<Texture>::get(), "t.png"));
    EXPECT_FALSE(loaded(rtti::TypeName<Sprite>::get(), "s.spr"));
    EXPECT_TRUE(loaded(rtti::TypeName<Bitmap>::get(), "b.tga"));
    EXPECT_TRUE(loaded(other, "o.dat"));

    // The loaders stay: a font loads again by name.
    ResHandle<Font> again("f.fnt");
    ASSERT_NE(again.get(), nullptr);
    EXPECT_TRUE(again->has_glyph(u'a'));
}

} // namespace
} // namespace tev::test
