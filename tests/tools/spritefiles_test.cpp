// The sprite files of the tools documents: what the build wrote is what the nodes make, it loads
// back through the resource manager with its logic tables, and a broken document writes nothing.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/rtticlone.h"
#include "engine/res/reshandle.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritelogic.h"
#include "tests/support/tempdir.h"
#include "tests/tools/programfolder.h"
#include "tests/tools/toolservices.h"
#include "tools/spritefiles.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;

// Takes the .sdt files directly in the documents folder, not those in subfolders. Directory
// iteration has no fixed order, so the sort keeps the order of the tests' work the same on every
// machine.
std::vector<fs::path> tools_documents()
{
    std::vector<fs::path> docs;
    for (const fs::directory_entry& e : fs::directory_iterator(TEV_SPRITE_DOCS_DIR))
        if (e.path().extension() == ".sdt")
            docs.push_back(e.path());
    std::sort(docs.begin(), docs.end());
    return docs;
}

// Starts the services for each test. The base SetUp has to run first, because it makes the folder
// copy that start() opens.
class SpriteFilesTest : public ToolServicesTest {
protected:
    void SetUp() override
    {
        ToolServicesTest::SetUp();
        start();
    }

    // Attaches every document and turns each node it yields into a sprite file, so one document
    // may give several files. Needs the running services that SetUp provides.
    std::vector<tools::SpriteFile> files_of_documents()
    {
        std::vector<tools::SpriteFile> files;
        for (const fs::path& doc : tools_documents())
            for (const SkinPath& node : tools::attach_tools_document(doc))
                files.push_back(tools::sprite_file_from_node(node));
        return files;
    }
};

// Searches raw bytes, so zero bytes in a binary sprite file do not end the search early.
bool contains(const std::vector<unsigned char>& bytes, const std::string& piece)
{
    return std::search(bytes.begin(), bytes.end(), piece.begin(), piece.end()) != bytes.end();
}

// Compares three forms of each sprite byte for byte: the file the build wrote, the bytes made now
// from the document's node, and the bytes of the sprite after loading it by name. A field lost in
// either writing or reading shows up as a difference.
TEST_F(SpriteFilesTest, EachFileIsItsNodesTreeAndLoadsBackTheSame)
{
    const std::vector<tools::SpriteFile> files = files_of_documents();
    // Without a lower bound, an empty list would skip the loop and its checks.
    ASSERT_GE(files.size(), 6u);
    for (const tools::SpriteFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::vector<unsigned char> written = read_resource(f.name);
        const std::vector<u8> made = tools::sprite_bytes(f.sprite);
        EXPECT_EQ(written, made);
        // Textures by name: no image inside.
        EXPECT_FALSE(contains(written, "\x89PNG"));
        ResHandle<Sprite> handle{FilePath(f.name)};
        Sprite* loaded = handle.get();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(tools::sprite_bytes(SharedPtr<Sprite>(loaded)), made);
    }
    EXPECT_TRUE(contains(read_resource("data/field/head.spr"), "data/images/field/head.png"));
}

// One state field expected in a sprite file: its width and shift in bits, and its value names in
// order. The names stay empty for a field that has only numbers.
struct FieldCase {
    const char* file;
    const char* field;
    int width, shift;
    std::vector<const char*> values;
};

TEST_F(SpriteFilesTest, LogicTablesReadBackFromTheFiles)
{
    // Fields of one sprite must not overlap. In head.spr, state takes bit 8 and light bit 9; in
    // slide1.spr, state takes bits 8 and 9, so phase starts at 10. Two bits hold four values,
    // enough for the three names.
    const FieldCase cases[] = {
        {"data/field/head.spr", "state", 1, 8, {"idle", "moving"}},
        {"data/field/head.spr", "light", 1, 9, {}},
        {"data/field/car.spr", "state", 1, 8, {"idle", "moving"}},
        {"data/field/head_trail.spr", "power", 3, 0, {}},
        {"data/story/0/slide1.spr", "state", 2, 8, {"shown", "leaving", "reset"}},
        {"data/story/0/slide1.spr", "phase", 2, 10, {}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.field);
        ResHandle<Sprite> handle{FilePath(c.file)};
        Sprite* sprite = handle.get();
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->own_logic(), nullptr);
        const SpriteLogic::EventEntry* field = sprite->state_field(StrCache(c.field));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->width, c.width);
        EXPECT_EQ(field->shift, c.shift);
        std::vector<std::string> names;
        for (const StrCache& n : field->value_names)
            names.push_back(n.str());
        EXPECT_EQ(names, std::vector<std::string>(c.values.begin(), c.values.end()));
    }
    // The head's lamp shows only while its field is set.
    ResHandle<Sprite> head{FilePath("data/field/head.spr")};
    // The state changes below go to a clone, so the sprite that the handle shares with other users
    // keeps its state.
    SharedPtr<Sprite> copy(rtti::clone(head.get()));
    Sprite* light = copy->find(StrCache("light"), false);
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->is_active(true));
    copy->set_state(StrCache("light"), 1);
    EXPECT_TRUE(light->is_active(true));
    // Sets the value by its name this time and reads it back by name, so the name table is used in
    // both directions.
    copy->set_state(StrCache("state"), StrCache("moving"));
    EXPECT_EQ(copy->state_name(StrCache("state")), StrCache("moving"));
}

// The location scenes' zones are picked by themselves; their other sprites only pass picks on.
TEST_F(SpriteFilesTest, ALocationsZonesArePickedByThemselves)
{
    ResHandle<Sprite> room{FilePath("data/locations/loc8/room.spr")};
    ASSERT_NE(room.get(), nullptr);
    // The zones expect pick mode 2 and the floor mode 1. The two picks at the end show the effect:
    // the chest's point returns the chest itself, while the floor's point returns null.
    for (const char* zone : {"door", "chest", "rope", "stone"}) {
        const Sprite* s = room->find(StrCache(zone), false);
        ASSERT_NE(s, nullptr) << zone;
        EXPECT_EQ(s->pick_mode(), 2) << zone;
    }
    EXPECT_EQ(room->find(StrCache("floor"), false)->pick_mode(), 1);
    // A point on the chest picks it, one on the bare floor nothing.
    SharedPtr<Sprite> copy(rtti::clone(room.get()));
    EXPECT_EQ(copy->pick(Vector2<float>(500.0f, 470.0f)), copy->find(StrCache("chest"), false));
    EXPECT_EQ(copy->pick(Vector2<float>(300.0f, 360.0f)), nullptr);
}

// The tool run on a broken document: exit code 1, the error on stderr, and no file written.
std::string run_tool(const fs::path& folder, const fs::path& doc, int& code)
{
    // Kept beside the program folder, not in it, so the tool's own folder holds nothing from the
    // test.
    const fs::path err = folder.parent_path() / "stderr.txt";
    // Single quotes keep paths with spaces whole in the shell; the paths themselves must hold no
    // single quote.
    const std::string command = std::string("'") + TEV_SPRITEGEN + "' '" + folder.string() + "' '" + doc.string() +
        "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // Anything but a normal exit becomes -1, so it cannot pass for the exit code 1 that the caller
    // expects.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<unsigned char> text = read_bytes(err);
    return std::string(text.begin(), text.end());
}

// Uses plain TEST without the services fixture, since the tool runs as a process of its own and
// needs only a folder on disk.
TEST(SpriteGen, BrokenDocumentsFailAndWriteNothing)
{
    struct Case {
        const char* what;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"syntax error", "a <sprite_file> [class tev::Sprite] : sprite\n{\n  file \"data/a.spr\"\n}\n}\n",
         "at line 5: spare data in skin document."},
        {"unknown class", "a <sprite_file> [class tev::Nothing] : sprite { file \"data/a.spr\" }\n",
         "type descriptor not found, unable to create instance."},
        {"no output", "a <sprite_file> [class tev::Sprite] : sprite { }\n", "node not found [a.file]"},
        {"output outside", "a <sprite_file> [class tev::Sprite] : sprite { file \"../a.spr\" }\n",
         "inside the program folder"},
        {"picked sprite missing",
         "a <sprite_file> [class tev::Sprite] : sprite { file \"data/a.spr\" picked \"{ b }\" }\n",
         "a: no sprite \"b\" to pick"},
    };
    // Only the root file and the skin folders are copied. The build's sprites stay out, so a .spr
    // file found later counts as the tool's output.
    TempDir tmp("spritegen");
    const fs::path bin = tmp.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(program_dir() / "default.root", bin / "default.root");
    copy_authored(program_dir() / "skin", bin / "skin");
    copy_authored(program_dir() / "data" / "skin", bin / "data" / "skin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path doc = tmp.path() / "broken.sdt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the tool starts. Each case overwrites the same document.
        std::ofstream(doc) << c.text;
        int code = 0;
        const std::string error = run_tool(bin, doc, code);
        EXPECT_EQ(code, 1);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The search starts above bin because the case with "../a.spr" would put its file beside
        // that folder. A leftover .temp file fails too, as it would mean that writing had begun.
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(tmp.path())) {
            EXPECT_NE(e.path().extension(), ".spr") << e.path();
            EXPECT_NE(e.path().extension(), ".temp") << e.path();
        }
    }
}

} // namespace
} // namespace tev::test
