// The generators themselves: run again into a fresh folder they write exactly the bytes the build
// put into the program folder (so builds are reproducible), together exactly the program folder's
// generated folders and its register, and a failure ends in exit code 1.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The JSON reader pulls in Boost.Bind, whose global placeholders are fine here.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "tests/support/tempdir.h"
#include "tests/tools/programfolder.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

int run_tool(const std::string& command)
{
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> files_under(const fs::path& root)
{
    std::set<std::string> out;
    if (!fs::exists(root))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out.insert(fs::relative(e.path(), root).string());
    return out;
}

// The tools documents, in the order the build names them.
std::string sprite_documents()
{
    std::set<std::string> docs;
    for (const auto& e : fs::directory_iterator(TEV_SPRITE_DOCS_DIR))
        if (e.path().extension() == ".sdt")
            docs.insert(quoted(e.path().string()));
    std::string out;
    for (const std::string& d : docs)
        out += " " + d;
    return out;
}

TEST(Generators, RunAgainTheyWriteTheSameBytes)
{
    TempDir out("gen");
    const std::string dir = quoted(out.path().string());
    // The sprite files are made over the folder's skin, as the build makes them after the content copy.
    fs::copy_file(program_dir() / "default.root", out.path() / "default.root");
    copy_authored(program_dir() / "skin", out.path() / "skin");
    copy_authored(program_dir() / "data" / "skin", out.path() / "data" / "skin");
    const std::set<std::string> copied = files_under(out.path());
    ASSERT_EQ(0, run_tool(quoted(TEV_FONTGEN) + " " + dir + " " + quoted(TEV_FONT_REGULAR) + " " + quoted(TEV_FONT_BOLD)));
    ASSERT_EQ(0, run_tool(quoted(TEV_IMAGEGEN) + " " + dir));
    ASSERT_EQ(0, run_tool(quoted(TEV_SOUNDGEN) + " " + dir));
    ASSERT_EQ(0, run_tool(quoted(TEV_SPRITEGEN) + " " + dir + sprite_documents()));
    // The story's pictures, rendered from their SVG sources by the build's art step, which copies
    // them in as they are, the speakers' faces where the talk dialog finds them: before the story,
    // whose talks show a face the folder holds.
    fs::copy(TEV_ART_RENDERED, out.path() / "data/locations/art", fs::copy_options::recursive);
    fs::create_directories(out.path() / "data/talks");
    fs::rename(out.path() / "data/locations/art/faces", out.path() / "data/talks/faces");
    // The story's records, music and location scenes (its boards are the level tests').
    TempDir story("story");
    const std::string story_dir = quoted(story.path().string());
    ASSERT_EQ(0, run_tool(quoted(TEV_STORYGEN) + " " + dir + " " + quoted(TEV_STORY_MANIFEST) + " " + story_dir));
    ASSERT_EQ(0, run_tool(quoted(TEV_SPRITEGEN) + " " + dir + " " + quoted((story.path() / "scenes.sdt").string())));
    for (const char* text : {"skin/game/story.sdt", "skin/main/story__en.xml"})
        EXPECT_EQ(read_resource(text), read_bytes(out.path() / text)) << text;

    // Everything they write lies in their own folders, and those hold nothing else. The packed
    // pictures are counted where they keep their files; the atlas indexes the packing wrote beside
    // them are not the generators'.
    std::set<std::string> fresh;
    std::set<std::string> built = files_under(packed_dir());
    for (const char* folder : kGeneratedFolders) {
        for (const std::string& f : files_under(out.path() / folder))
            fresh.insert(std::string(folder) + "/" + f);
        for (const std::string& f : files_under(program_dir() / folder)) {
            const fs::path name = fs::path(folder) / f;
            if (name.filename() != "default.tah" || !fs::is_directory(packed_dir() / name.parent_path()))
                built.insert(name.string());
        }
    }
    EXPECT_EQ(built, fresh);
    // Everything they write lies in those folders, beside the skin's binary twins.
    std::set<std::string> written;
    for (const std::string& f : files_under(out.path())) {
        EXPECT_EQ(std::string::npos, f.find(".temp")) << "temporary file left behind: " << f;
        if (!copied.count(f) && fs::path(f).extension() != ".sdb")
            written.insert(f);
    }
    EXPECT_EQ(written, fresh);
    EXPECT_GE(fresh.size(), 50u);
    for (const std::string& f : fresh)
        EXPECT_EQ(read_resource(f), read_bytes(out.path() / f)) << f;

    // Packed and registered as the build does, the folder's register is the build's.
    TempDir packed("packed");
    ASSERT_EQ(0, run_tool(quoted(TEV_ATLASPACK) + " " + dir + " " + quoted(packed.path().string()) + " " +
                     quoted(TEV_ATLAS_PAGES)));
    ASSERT_EQ(0, run_tool(quoted(TEV_REGISTERGEN) + " " + dir + " resources.reg"));
    EXPECT_EQ(read_bytes(program_dir() / "resources.reg"), read_bytes(out.path() / "resources.reg"));
}

TEST(Generators, FailuresEndWithExitCodeOne)
{
    TempDir out("gen");
    const std::string dir = quoted(out.path().string());
    EXPECT_EQ(1, run_tool(quoted(TEV_IMAGEGEN)));
    EXPECT_EQ(1, run_tool(quoted(TEV_FONTGEN) + " " + dir + " " + dir + "/missing.ttf " + dir + "/missing.ttf"));
    // A file where a folder must go.
    fs::create_directories(out.path() / "x");
    {
        std::ofstream(out.path() / "x" / "data");
    }
    EXPECT_EQ(1, run_tool(quoted(TEV_SOUNDGEN) + " " + quoted((out.path() / "x").string())));
    EXPECT_EQ(1, run_tool(quoted(TEV_SPRITEGEN) + " " + quoted((out.path() / "x").string())));
    EXPECT_EQ(1, run_tool(quoted(TEV_SPRITEGEN)));
    EXPECT_EQ(1, run_tool(quoted(TEV_REGISTERGEN) + " " + dir));
}

// The art renderer draws a source as the build drew it, leaves a picture newer than its source
// alone, writes a re-rendered picture only when its bytes changed, and refuses a source that is
// not a picture (garbage, cut short, sizeless or of a runaway size) naming it, with exit code 1.
TEST(Generators, TheArtRendererRendersWhatChangedAndRefusesBadSources)
{
    TempDir tmp("artrender");
    const fs::path src = tmp.path() / "art", out = tmp.path() / "out";
    fs::create_directories(src / "things");
    fs::copy_file(fs::path(TEV_ART_DIR) / "things" / "amulet.svg", src / "things" / "amulet.svg");
    const auto render = [&](const std::string& file) {
        return run_tool(quoted(TEV_ARTRENDER) + " " + quoted(src.string()) + " " + quoted(out.string()) + " " +
                        quoted((src / file).string()));
    };
    const fs::path picture = out / "things" / "amulet.png";
    ASSERT_EQ(0, render("things/amulet.svg"));
    EXPECT_EQ(read_bytes(fs::path(TEV_ART_RENDERED) / "things" / "amulet.png"), read_bytes(picture));
    const auto made = fs::last_write_time(picture);
    ASSERT_EQ(0, render("things/amulet.svg"));
    EXPECT_EQ(made, fs::last_write_time(picture)) << "an up-to-date picture was written again";
    // Touched but the same: drawn again, not written.
    fs::last_write_time(src / "things" / "amulet.svg", made + std::chrono::seconds(5));
    ASSERT_EQ(0, render("things/amulet.svg"));
    EXPECT_EQ(made, fs::last_write_time(picture));
    // Changed: written anew, at the source's new size.
    {
        std::ofstream(src / "things" / "amulet.svg", std::ios::trunc)
            << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="red"/></svg>)";
    }
    ASSERT_EQ(0, render("things/amulet.svg"));
    const std::vector<unsigned char> png = read_bytes(picture);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(20, (png[18] << 8) | png[19]); // IHDR width
    EXPECT_EQ(10, (png[22] << 8) | png[23]);
    EXPECT_TRUE(files_under(out).count("things/amulet.png") && files_under(out).size() == 1) << "a temporary file stayed";

    const std::pair<const char*, const char*> bad[] = {
        {"garbage", "\x89PNG not an svg at all"},
        {"truncated", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect wid)"},
        {"sizeless", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"/>)"},
        {"huge", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"/>)"},
    };
    for (const auto& [name, source] : bad) {
        {
            std::ofstream(src / (std::string(name) + ".svg"), std::ios::binary) << source;
        }
        const std::string err = (tmp.path() / "err").string();
        const int status = std::system((quoted(TEV_ARTRENDER) + " " + quoted(src.string()) + " " + quoted(out.string()) +
                                        " " + quoted((src / (std::string(name) + ".svg")).string()) + " 2>" + quoted(err))
                                           .c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << name;
        const std::vector<unsigned char> said = read_bytes(err);
        const std::string text(said.begin(), said.end());
        EXPECT_NE(text.find(std::string(name) + ".svg: "), std::string::npos) << name << ": " << text;
        EXPECT_FALSE(fs::exists(out / (std::string(name) + ".png"))) << name;
    }
    // A source outside the source folder has no place among the pictures.
    EXPECT_EQ(1, run_tool(quoted(TEV_ARTRENDER) + " " + quoted((src / "things").string()) + " " + quoted(out.string()) +
                          " " + quoted((src / "garbage.svg").string())));
    EXPECT_EQ(1, run_tool(quoted(TEV_ARTRENDER) + " " + quoted(src.string())));
}

// Runs the story generator with the manifest (an empty program folder beside it, so it stops at
// its first refusal) and gives what it printed; the run must fail with exit code 1.
std::string story_refusal(const fs::path& out, const fs::path& manifest)
{
    const fs::path errors = out / "errors.txt";
    const int status =
        std::system((quoted(TEV_STORYGEN) + " " + quoted((out / "bin").string()) + " " + quoted(manifest.string()) +
                     " " + quoted((out / "gen").string()) + " 2>" + quoted(errors.string()))
                        .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::ifstream in(errors);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A scene laid out against the rules stops the story generator before it writes anything: a zone
// without a picture, a zone outside its zoomed view, a picture chosen by a field the room does not
// bind or by a value its field cannot hold. Zones may overlap: each is hit by its own picture.
TEST(Generators, TheStoryGeneratorRefusesABrokenSceneLayout)
{
    namespace pt = boost::property_tree;
    const auto zone_of = [](pt::ptree& scenes, const std::string& zone) -> pt::ptree& {
        return scenes.get_child(pt::ptree::path_type("rooms/92/zones/" + zone, '/'));
    };
    const auto rect_of = [&](pt::ptree& scenes, const std::string& zone) -> pt::ptree& {
        return zone_of(scenes, zone).get_child("rect");
    };
    const auto first_look = [&](pt::ptree& scenes, const std::string& zone) -> pt::ptree& {
        return zone_of(scenes, zone).get_child("looks").begin()->second;
    };
    struct Case {
        const char* what;
        std::function<void(pt::ptree&)> change;
        const char* refused; // empty: the layout is accepted
    };
    const Case cases[] = {
        {"two zones of the room's own view overlap",
         [&](pt::ptree& scenes) { rect_of(scenes, "table") = rect_of(scenes, "goldset1"); }, ""},
        {"a zoomed view's zone lies outside its picture",
         [&](pt::ptree& scenes) { rect_of(scenes, "glue") = rect_of(scenes, "table"); }, "zone glue lies outside view 1"},
        {"a zone has no picture",
         [&](pt::ptree& scenes) { scenes.get_child(pt::ptree::path_type("rooms/92/zones", '/')).erase("bedsidetable"); },
         "zone bedsidetable has no picture"},
        {"a picture is chosen by a field the room does not bind",
         [&](pt::ptree& scenes) { first_look(scenes, "table").put_child("when.snow", pt::ptree("1")); },
         "a picture is chosen by the unbound field snow"},
        {"a picture is chosen by a value its field cannot hold",
         [&](pt::ptree& scenes) { first_look(scenes, "table").put_child("when.father", pt::ptree("4")); },
         "field father never holds 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out("story");
        const fs::path file = out.path() / "story.json";
        fs::copy_file(TEV_STORY_MANIFEST, file);
        pt::ptree scenes;
        pt::read_json((fs::path(TEV_STORY_MANIFEST).parent_path() / "scenes.json").string(), scenes);
        c.change(scenes);
        pt::write_json((out.path() / "scenes.json").string(), scenes);
        // An empty program folder: the manifest is read first, and a sound layout fails only later.
        const std::string text = story_refusal(out.path(), file);
        if (*c.refused) {
            EXPECT_NE(text.find(std::string("room 92: ") + c.refused), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("room 92"), std::string::npos) << text;
        }
        EXPECT_FALSE(fs::exists(out.path() / "gen" / "scenes.sdt"));
    }
}

// A manifest that would put two token kinds in one picture, or give a fight's opponent a skill it
// cannot have, stops the story generator before it writes anything.
TEST(Generators, TheStoryGeneratorRefusesLookAlikeKindsAndASkillOutOfRange)
{
    namespace pt = boost::property_tree;
    const auto first_fight = [](pt::ptree& story) -> pt::ptree& {
        for (auto& [k, room] : story.get_child("rooms"))
            for (auto& [n, mission] : room.get_child("missions"))
                if (mission.get<bool>("fight"))
                    return mission;
        throw std::runtime_error("the story has no fight");
    };
    struct Case {
        const char* what;
        std::function<void(pt::ptree&)> change;
        const char* refused;
    };
    const Case cases[] = {
        {"two kinds share a picture", [](pt::ptree& story) { story.put("cargo.ring.picture", "crystal"); },
         "cargo ring and crystal share a picture"},
        {"a picture is a path", [](pt::ptree& story) { story.put("cargo.ring.picture", "gems/ring.png"); },
         "cargo ring: a picture is a token picture's name"},
        {"a skill above 100", [&](pt::ptree& story) { first_fight(story).put("iq", 101); },
         "iq is a skill from 0 to 100"},
        {"a skill without an opponent",
         [&](pt::ptree& story) {
             pt::ptree& fight = first_fight(story);
             fight.erase("health");
             fight.put("iq", 50);
         },
         "iq is a skill from 0 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out("story");
        fs::copy_file(fs::path(TEV_STORY_MANIFEST).parent_path() / "scenes.json", out.path() / "scenes.json");
        pt::ptree story;
        pt::read_json(TEV_STORY_MANIFEST, story);
        c.change(story);
        const fs::path file = out.path() / "story.json";
        pt::write_json(file.string(), story);
        EXPECT_NE(story_refusal(out.path(), file).find(c.refused), std::string::npos);
        EXPECT_FALSE(fs::exists(out.path() / "bin" / "skin" / "game" / "story.sdt"));
    }
}

// The story's words refuse to come back as placeholders: a missing text, a text that is its id in
// words, a phrase of no speaker the texts list, a talk that lacks the value the game gives it, a
// phrase picture that is not among the talk pictures (or one without its phrase) and a text for an
// id the manifest lacks each stop the generator before it writes anything.
TEST(Generators, TheStoryGeneratorRefusesMissingAndPlaceholderTexts)
{
    namespace pt = boost::property_tree;
    const fs::path texts_file = fs::path(TEV_STORY_MANIFEST).parent_path() / "texts.json";
    const auto talk = [](pt::ptree& texts, const std::string& id) -> pt::ptree& {
        return texts.get_child("talks").get_child(pt::ptree::path_type(id, '/'));
    };
    const auto one_phrase = [](const std::string& line) {
        pt::ptree list;
        list.push_back({"", pt::ptree(line)});
        return list;
    };
    struct Case {
        const char* what;
        std::function<void(pt::ptree&)> change;
        const char* refused;
    };
    const Case cases[] = {
        {"a talk without its text", [&](pt::ptree& t) { t.get_child("talks").erase("loc7_enter"); },
         "no text for talks.loc7_enter"},
        {"a talk that says its id", [&](pt::ptree& t) { talk(t, "loc7_enter") = one_phrase("wren: Loc7 enter"); },
         "a placeholder text for talks.loc7_enter"},
        {"a task that says its id", [&](pt::ptree& t) { t.put(pt::ptree::path_type("tasks/sham_task4", '/'), "Sham task4"); },
         "a placeholder text for tasks.sham_task4"},
        {"a zone hint with an id in it",
         [&](pt::ptree& t) { t.put(pt::ptree::path_type("words/zones.morok", '/'), "morok_zone"); },
         "a placeholder text for zones.morok"},
        {"a room without its name", [&](pt::ptree& t) { t.get_child("rooms").erase("7"); }, "no text for location.room7"},
        {"a phrase of an unknown speaker", [&](pt::ptree& t) { talk(t, "loc7_gate") = one_phrase("nobody: Hello."); },
         "talk loc7_gate: no speaker nobody"},
        {"a talk that does not show its value",
         [&](pt::ptree& t) { talk(t, "loc12_mine_win") = one_phrase("wren: Gold!"); },
         "talk loc12_mine_win does not show the value gold_count"},
        {"a phrase picture that is no talk picture",
         [&](pt::ptree& t) { talk(t, "home_final").put_child("pictures", one_phrase("talks/nowhere.spr")); },
         "talk home_final: no talk picture talks/nowhere.spr"},
        {"more pictures than phrases",
         [&](pt::ptree& t) {
             pt::ptree& final_talk = talk(t, "home_final");
             final_talk.put_child("phrases", one_phrase("bram: Home."));
             pt::ptree two = one_phrase("talks/final1.spr");
             two.push_back({"", pt::ptree("talks/final2.spr")});
             final_talk.put_child("pictures", two);
         },
         "talk home_final: more pictures than phrases"},
        {"a text for a talk the manifest lacks",
         [&](pt::ptree& t) { t.get_child("talks").push_back({"loc99_enter", one_phrase("wren: Hello.")}); },
         "talk loc99_enter, which the manifest does not have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out("story");
        fs::copy_file(TEV_STORY_MANIFEST, out.path() / "story.json");
        fs::copy_file(fs::path(TEV_STORY_MANIFEST).parent_path() / "scenes.json", out.path() / "scenes.json");
        pt::ptree texts;
        pt::read_json(texts_file.string(), texts);
        c.change(texts);
        pt::write_json((out.path() / "texts.json").string(), texts);
        const std::string text = story_refusal(out.path(), out.path() / "story.json");
        EXPECT_NE(text.find(c.refused), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(out.path() / "gen" / "scenes.sdt"));
    }
}

} // namespace
} // namespace tev::test
