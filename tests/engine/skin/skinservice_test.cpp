// The skin service over a real resource manager in a temporary folder: start-up documents,
// directives, binary twins and their freshness, and the service's error texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/res/res.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/skin.h"
#include "tests/support/blocks.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The documents the standard start-up actions name, each with a node of its own.
const std::vector<std::string>& standard_documents()
{
    // The order matters: the start-up test compares this list with the attached documents index by
    // index. A document added to the standard start-up needs its entry at the same place here, and
    // that test's count of 26 changes with it.
    static const std::vector<std::string> docs = {"dxdraw/dxdraw.sdt",
                                                  "art/art.sdt",
                                                  "art/sprites.sdt",
                                                  "audio/audio.sdt",
                                                  "window/window.sdt",
                                                  "skin/game/controls.sdt",
                                                  "skin/game/game.sdt",
                                                  "skin/game/dialogs.sdt",
                                                  "skin/game/panels.sdt",
                                                  "skin/game/items.sdt",
                                                  "skin/game/effects.sdt",
                                                  "skin/game/talks.sdt",
                                                  "skin/game/missions.sdt",
                                                  "skin/game/frames.sdt",
                                                  "skin/game/playframe.sdt",
                                                  "skin/game/gameframe.sdt",
                                                  "skin/game/cursors.sdt",
                                                  "skin/game/mapframe.sdt",
                                                  "skin/game/locationframe.sdt",
                                                  "skin/game/things.sdt",
                                                  "skin/game/tasks.sdt",
                                                  "skin/game/sounds.sdt",
                                                  "game/field.sdt",
                                                  "ui/ui.sdt",
                                                  "ui/controls.sdt",
                                                  "skin/skin.sdt"};
    return docs;
}

std::string stem_of(const std::string& doc) { return fs::path(doc).stem().string(); }

// Gives the what() text of the exception f throws, or an empty string when f returns normally, so
// a comparison with an expected message also fails when nothing was thrown.
std::string thrown_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Each test works in a temporary folder that is also the current directory, so relative names
// opened by the services mean the files the helpers write. The start-up action list outlives a
// single test, so it is saved, emptied and put back around each one.
class SkinServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::register_blocks();
        saved_actions = Skin::startup_actions();
        Skin::startup_actions().clear();
        Mainframe::create();
    }
    // Services stop before the mainframe goes. The first test destroys the mainframe itself, so
    // destroy() is then called here a second time and has to accept that.
    void TearDown() override
    {
        stop();
        Mainframe::destroy();
        Skin::startup_actions() = saved_actions;
    }

    // The resource manager comes first: Skin::start_service() throws when it is not initialized.
    void start()
    {
        Res::start_service();
        Skin::start_service();
    }
    // Stops in the reverse order of start(). The instance checks let this run after a start that
    // failed or after a test that stopped the skin service itself.
    void stop()
    {
        if (Skin::instance())
            Skin::stop_service();
        if (Res::instance())
            Res::stop_service();
    }
    // Starts over with new services, so the next use of a document goes back to the files. Tests
    // need this to see whether the twin or the text was chosen.
    void restart()
    {
        stop();
        start();
    }

    // Creates missing folders and replaces old content. Binary mode keeps line ends as given. The
    // stream closes on return, so the content is on file before a test adjusts its time or loads
    // it.
    void write(const std::string& name, const std::string& content)
    {
        const fs::path path = dir.path() / name;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    bool exists(const std::string& name) const { return fs::exists(dir.path() / name); }
    fs::file_time_type time_of(const std::string& name) const { return fs::last_write_time(dir.path() / name); }
    void set_time(const std::string& name, fs::file_time_type t) { fs::last_write_time(dir.path() / name, t); }

    std::string value(const char* path) { return skin_value(SkinPath(path)); }

    test::TempDir dir{"skin-service"};
    test::CurrentDirGuard cwd{dir.path()};
    std::vector<Skin::Action> saved_actions;
};

TEST_F(SkinServiceTest, StartNeedsTheMainframeAndTheResourceManager)
{
    test::LogCapture errors("error");
    // The mainframe exists here, so the missing resource manager stops the start. Once the
    // mainframe is destroyed the same call reports that instead, although the resource manager is
    // still missing: the mainframe check has precedence.
    EXPECT_EQ(thrown_text([] { Skin::start_service(); }), "Unable to start service [skin]. [res] not initialized.");
    EXPECT_EQ(Skin::instance(), nullptr);
    Mainframe::destroy();
    EXPECT_EQ(thrown_text([] { Skin::start_service(); }),
              "Unable to start service [skin]. Mainframe not initialized correctly.");
    EXPECT_TRUE(errors.contains("Unable to start service [skin]. Mainframe not initialized correctly."));
}

TEST_F(SkinServiceTest, StandardStartUpAttachesEveryDocumentAndPrefersTheTwinsAfterwards)
{
    Skin::startup_actions() = saved_actions;
    ASSERT_FALSE(Skin::startup_actions().empty());
    for (const std::string& doc : standard_documents()) {
        // The folder name goes into the node name because stems repeat: skin/game/controls.sdt
        // gives controls_game and ui/controls.sdt gives controls_ui.
        std::string text =
            stem_of(doc) + "_" + fs::path(doc).parent_path().filename().string() + " { file \"" + doc + "\" }\n";
        write("data/skin/" + doc, text);
    }
    // Definitions and functions of the start-up list are in place for the documents.
    write("data/skin/ui/controls.sdt",
          "controls_ui { file \"ui/controls.sdt\"\n checked #VF_CHECKED\n mask =or(#VF_DISABLED #VF_FOCUSED)\n"
          " common #SN_COMMON }\n");
    write("data/skin/window/window.sdt", "brindlewood { window { name api_window } }\n");
    start();

    Skin* skin = Skin::instance();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->attached().size(), 26u);
    for (std::size_t i = 0; i < 26; ++i)
        EXPECT_EQ(skin->attached()[i].name(), FilePath(standard_documents()[i])) << i;
    EXPECT_EQ(value("dxdraw_dxdraw.file"), "dxdraw/dxdraw.sdt");
    EXPECT_EQ(value("controls_game.file"), "skin/game/controls.sdt");
    EXPECT_EQ(value("controls_ui.checked"), "16");
    EXPECT_EQ(value("controls_ui.mask"), "9");
    EXPECT_EQ(value("controls_ui.common"), "common");
    EXPECT_EQ(skin->definition(StrCache("IF_ACCEPTOR")), "65536");
    SkinPath window("brindlewood.window");
    // The path is compared again afterwards because the function must leave it as it was: reading
    // the name below brindlewood.window may not hand the caller a longer path.
    EXPECT_EQ(read_service_name(window), "api_window");
    EXPECT_EQ(window, SkinPath("brindlewood.window"));

    // Every document got its twin beside its text.
    for (const std::string& doc : standard_documents()) {
        std::string twin = "data/skin/" + doc;
        twin.replace(twin.size() - 3, 3, "sdb");
        EXPECT_TRUE(exists(twin)) << twin;
    }

    // The next start reads the twins: a text that changed but is older than its twin is not read.
    write("data/skin/art/art.sdt", "this is { not what was parsed");
    // write() gave the broken text a new time, which would make it newer than the twin. Five
    // seconds before the twin's time makes the twin the fresher file; were the text read,
    // art_art.file would be missing.
    set_time("data/skin/art/art.sdt", time_of("data/skin/art/art.sdb") - std::chrono::seconds(5));
    restart();
    EXPECT_EQ(Skin::instance()->attached().size(), 26u);
    EXPECT_EQ(value("art_art.file"), "art/art.sdt");
    EXPECT_EQ(value("controls_ui.mask"), "9");
}

// Adds running services to the base fixture. The start-up list is empty, so attached() holds just
// what a test brings in with use(), with used documents ahead of those that name them.
class SkinDocumentTest : public SkinServiceTest {
protected:
    void SetUp() override
    {
        SkinServiceTest::SetUp();
        start();
    }
    void use(const char* name) { Skin::instance()->uses(FilePath(name)); }
};

TEST_F(SkinDocumentTest, DirectivesRunBeforeTheDocumentIsAttached)
{
    // base.sdt is asked for three times: by ok.sdt, by other.sdt and directly at the end. It is
    // attached once, ahead of ok.sdt, so the count stays at 3. ok_button has no y of its own and
    // takes 20 from button; its w is 120 through the definition in base.sdt.
    write("base.sdt", "#[define WIDTH 120]\nbutton { x 10\n y 20 }\n");
    write("ok.sdt", "#[uses base.sdt]\nok_button : button { x 40\n w #WIDTH }\n");
    write("other.sdt", "#[uses base.sdt]\nother 1\n");
    use("ok.sdt");
    use("other.sdt");
    Skin* skin = Skin::instance();
    ASSERT_EQ(skin->attached().size(), 3u);
    EXPECT_EQ(skin->attached()[0].name(), FilePath("base.sdt"));
    EXPECT_EQ(skin->attached()[1].name(), FilePath("ok.sdt"));
    EXPECT_EQ(skin->attached()[2].name(), FilePath("other.sdt"));
    EXPECT_EQ(value("ok_button.y"), "20");
    EXPECT_EQ(value("ok_button.w"), "120");
    // Using an attached document again changes nothing.
    use("base.sdt");
    EXPECT_EQ(skin->attached().size(), 3u);
}

TEST_F(SkinDocumentTest, LookupsAfterAnAttachmentSeeTheAttachedNodes)
{
    // "kind.speed" comes from the parent until a later document gives the kind its own; both kinds
    // of lookup were made (and cached) before.
    write("base.sdt", "token { speed 1 }\nkind : token {}\n");
    write("later.sdt", "kind { speed 2 }\n");
    use("base.sdt");
    Skin* skin = Skin::instance();
    const SkinPath speed("kind.speed");
    SkinNode* inherited = skin->find_node(speed, false);
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(skin->find_node(speed, true), inherited);
    EXPECT_EQ(value("kind.speed"), "1");
    use("later.sdt");
    // The path is the same object as before, so a cached answer that outlived the attachment would
    // give the inherited node here. The speed that later.sdt adds to kind now wins over the one
    // from token.
    SkinNode* own = skin->find_node(speed, false);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, inherited);
    EXPECT_EQ(skin->find_node(speed, true), own);
    EXPECT_EQ(value("kind.speed"), "2");
}

TEST_F(SkinDocumentTest, DocumentsUsingEachOtherInACircleFail)
{
    write("a.sdt", "#[uses b.sdt]\na 1\n");
    write("b.sdt", "#[uses a.sdt]\nb 1\n");
    test::LogCapture errors("error");
    const std::string text = thrown_text([&] { use("a.sdt"); });
    EXPECT_THAT(text, HasSubstr("circular resource dependency. Chain is:\r\n"));
    EXPECT_THAT(text, HasSubstr("\"a.sdt\" 0\r\n"));
    EXPECT_THAT(text, HasSubstr("\"b.sdt\" 0\r\n"));
    // Used documents are handled before the document naming them is attached, so a circle fails
    // with neither of the two attached.
    EXPECT_TRUE(Skin::instance()->attached().empty());
}

TEST_F(SkinDocumentTest, DirectiveFailures)
{
    test::LogCapture errors("error");
    write("inc.sdt", "#[include x.sdt]\n");
    EXPECT_THAT(thrown_text([&] { use("inc.sdt"); }), HasSubstr("SERVICE [skin]: unknown directive \"include x.sdt\""));
    write("empty.sdt", "#[]\n");
    EXPECT_THAT(thrown_text([&] { use("empty.sdt"); }), HasSubstr("unexcepted end of file reached."));

    // The first use defines A and leaves the definition in the skin service. Unloading the
    // document makes the next use read it again and run its directive a second time, which is
    // refused. Without the unload, using an attached document again would change nothing.
    write("def.sdt", "#[define A 1]\n");
    use("def.sdt");
    Res::instance()->unload(make_type_filter(rtti::TypeName<SkinDocument>::get()));
    EXPECT_THAT(thrown_text([&] { use("def.sdt"); }), HasSubstr("SERVICE [skin]: redifinition of name [\"A\"]"));

    EXPECT_THAT(thrown_text([&] { use("missing.sdt"); }), HasSubstr("unable to load."));
    write("bad.sdt", "a 1\nb-c 2\n");
    EXPECT_THAT(thrown_text([&] { use("bad.sdt"); }),
                HasSubstr("Text stream [file \"bad.sdt\"] at line 2: invalid path format: b-c."));
}

// A document cut short keeps what it holds, and the error channel names its file; a node that is
// then missing is reported with the files of the nodes its path reaches and inherits from.
TEST_F(SkinDocumentTest, ACutDocumentAndAMissingNodeAreToldWithTheirFiles)
{
    test::LogCapture errors("error");
    write("rules.sdt", "rules { share 20\n  time { first 10\n");
    write("levels.sdt", "#[uses rules.sdt]\nlevels { one : level\n two 2 }\nlevel : rules { kind 1 }\n");
    use("levels.sdt");
    EXPECT_THAT(errors.text(), HasSubstr("Text stream [file \"rules.sdt\"] at line 3: the text ends inside a node"));
    EXPECT_EQ(value("levels.one.time.first"), "10");
    // The path exists as far as levels.one, so its file and the file of the inherited rules are
    // listed, each once. For nowhere.limit no node is reached and no file is named.
    EXPECT_EQ(thrown_text([&] { value("levels.one.limit"); }),
              "SERVICE [skin]: node not found [levels.one.limit] (in levels.sdt, rules.sdt)");
    EXPECT_EQ(thrown_text([&] { value("nowhere.limit"); }), "SERVICE [skin]: node not found [nowhere.limit]");
    // A whole document tells nothing.
    const std::size_t told = errors.text().size();
    write("whole.sdt", "whole { a 1 }\n");
    use("whole.sdt");
    EXPECT_EQ(errors.text().substr(told), "");
}

TEST_F(SkinDocumentTest, ACorruptTwinGivesWayToItsText)
{
    write("doc.sdt", "n { v 1 }\n");
    use("doc.sdt");
    ASSERT_TRUE(exists("doc.sdb"));
    const auto twin_time = time_of("doc.sdb");
    {
        // The inner block closes the file before its time is set; a later close could still write
        // the bytes and renew the time.
        std::ofstream cut(dir.path() / "doc.sdb", std::ios::binary | std::ios::trunc);
        cut << "\x01\x02";
    }
    // A twin newer than its text is the one chosen, so the service has to open the two-byte file,
    // find it unreadable and turn to the text.
    set_time("doc.sdb", twin_time + std::chrono::seconds(5));
    test::LogCapture log("skin");
    restart();
    use("doc.sdt");
    EXPECT_EQ(value("n.v"), "1");
    EXPECT_TRUE(log.contains("unreadable, reading the text instead"));
    // The twin was written again and reads.
    EXPECT_GT(fs::file_size(dir.path() / "doc.sdb"), 2u);
    restart();
    use("doc.sdt");
    EXPECT_EQ(value("n.v"), "1");
}

TEST_F(SkinDocumentTest, FreshnessComparesNanoseconds)
{
    write("doc.sdt", "n 1\n");
    use("doc.sdt");
    // A text saved in the same second as its twin, but later, is newer.
    write("doc.sdt", "n 2\n");
    // One microsecond is lost when times are compared in whole seconds; the twin would then count
    // as fresh and n would still be 1.
    set_time("doc.sdt", time_of("doc.sdb") + std::chrono::microseconds(1));
    restart();
    use("doc.sdt");
    EXPECT_EQ(value("n"), "2");
    // The twin was written again from it, and a text older by a microsecond is left alone.
    write("doc.sdt", "n 3\n");
    set_time("doc.sdt", time_of("doc.sdb") - std::chrono::microseconds(1));
    restart();
    use("doc.sdt");
    EXPECT_EQ(value("n"), "2");
}

TEST_F(SkinDocumentTest, ATwinAloneIsLoadedUnderTheTextName)
{
    write("doc.sdt", "n 1\n");
    use("doc.sdt");
    fs::remove(dir.path() / "doc.sdt");
    restart();
    use("doc.sdt");
    EXPECT_EQ(value("n"), "1");
    SharedPtr<ResRecord> record = Skin::instance()->attached()[0].loaded();
    ASSERT_TRUE(record);
    EXPECT_EQ(Res::instance()->key_of(record).id.name, FilePath("doc.sdt"));
}

TEST_F(SkinDocumentTest, TwinsArePublishedWholeOrNotAtAll)
{
    write("doc.sdt", "n 1\n");
    use("doc.sdt");
    ASSERT_TRUE(exists("doc.sdb"));
    EXPECT_FALSE(exists("doc.sdb.temp"));
    const auto old_size = fs::file_size(dir.path() / "doc.sdb");

    // A newer text whose twin cannot be written (its temporary name is taken by a folder): the
    // document still loads from the text, and the old twin is left as it was, not cut short.
    write("doc.sdt", "n 2\nm 3\n");
    set_time("doc.sdt", time_of("doc.sdb") + std::chrono::seconds(5));
    fs::create_directory(dir.path() / "doc.sdb.temp");
    restart();
    use("doc.sdt");
    EXPECT_EQ(value("m"), "3");
    EXPECT_EQ(fs::file_size(dir.path() / "doc.sdb"), old_size);

    // Once the way is free the twin is replaced, and the next start reads it.
    fs::remove(dir.path() / "doc.sdb.temp");
    // The old twin is still in place and older than the text, so this start reads the text again
    // and gets another chance to write the twin.
    restart();
    use("doc.sdt");
    EXPECT_FALSE(exists("doc.sdb.temp"));
    EXPECT_GT(fs::file_size(dir.path() / "doc.sdb"), old_size);
    write("doc.sdt", "n 2\nm 4\n");
    set_time("doc.sdt", time_of("doc.sdb") - std::chrono::seconds(5));
    restart();
    use("doc.sdt");
    EXPECT_EQ(value("m"), "3");
}

TEST_F(SkinDocumentTest, ReadOnlySourcesGetNoTwins)
{
    // The services are already running from SetUp(), so the restart is needed for the new root
    // file to take effect.
    write("default.root", "SOURCE 100 FILE \"\" READ_ONLY\n");
    write("doc.sdt", "n 1\n");
    restart();
    use("doc.sdt");
    EXPECT_EQ(value("n"), "1");
    EXPECT_FALSE(exists("doc.sdb"));
}

TEST_F(SkinDocumentTest, StoreWritesTheTextFormBack)
{
    write("doc.sdt", "n { v 1 }\n");
    use("doc.sdt");
    ResHandle<SkinDocument> handle = Skin::instance()->attached()[0];
    // Flushing writes the document under its text name in the writer's own layout, not as the
    // original line: the value in square brackets, the block spread over lines, CR LF line ends.
    handle.flush();
    std::ifstream in(dir.path() / "doc.sdt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "n \r\n{\r\n  v [1]\r\n}\r\n");
}

TEST_F(SkinDocumentTest, DictionariesLoadThroughTheServicesLoaderAndGoAtShutdown)
{
    write("data/skin/main/dic__eng.xml", "<dic locale=\"English\"><zones><map>Map</map></zones></dic>");
    ResHandle<Dictionary> dic("main/dic__eng.xml");
    ASSERT_NE(dic.get(), nullptr);
    EXPECT_EQ(dic->words().at(u"zones.map"), u"Map");
    write("doc.sdt", "n 1\n");
    use("doc.sdt");
    // dic is still in scope when the service stops, yet the resource manager's table for each type
    // must be empty. TearDown() then finds no skin instance and stops the resource manager alone.
    Skin::stop_service();
    EXPECT_EQ(Skin::instance(), nullptr);
    for (const auto& [type, table] : Res::instance()->loaded())
        EXPECT_TRUE(table.empty()) << type.str();
}

TEST_F(SkinDocumentTest, ServiceNameOfAMissingNodeFailsAndKeepsThePath)
{
    SkinPath node("nowhere.service");
    test::LogCapture errors("error");
    // The message shows that the function looks up name below the given path. The path has to come
    // back without that added part even though the lookup throws.
    EXPECT_EQ(thrown_text([&] { read_service_name(node); }), "SERVICE [skin]: node not found [nowhere.service.name]");
    EXPECT_EQ(node, SkinPath("nowhere.service"));
}

} // namespace
} // namespace tev
