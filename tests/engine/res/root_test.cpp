// The resource root, the sources with their priorities and the search paths, the register file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/tstream.h"
#include "tests/engine/res/resfixture.h"

namespace tev::test {
namespace {

using RootTest = ResFixture;

// The texts come back in the order of paths(), so a test compares the whole search order with one
// check. An empty string is the plain name, looked up with no folder in front.
std::vector<std::string> path_texts(const Res& res)
{
    std::vector<std::string> out;
    for (const FilePath& p : res.paths())
        out.push_back(p.str());
    return out;
}

// The defaulted operator== compares priority, folder and flag member by member, so that a whole
// vector of views can be checked at once, order included.
struct SourceView {
    i32 priority;
    std::string folder;
    bool read_only;
    bool operator==(const SourceView&) const = default;
};

std::vector<SourceView> source_views(const Res& res)
{
    std::vector<SourceView> out;
    for (const auto& [priority, source] : res.sources()) {
        // The cast gives null for a source that is not a file source. Such a source shows the
        // folder "?" and read_only false, so a test fails on the comparison and not on a null
        // pointer.
        auto* file = dynamic_cast<FileResSource*>(source.get());
        out.push_back({priority, file ? file->folder().str() : "?", file && file->read_only()});
    }
    return out;
}

std::string content_of(const SharedPtr<ResFile>& file) { return file ? read_all(*file->buffer) : "<none>"; }

TEST_F(RootTest, WithoutRootTheRootFolderIsTheOneSource)
{
    // No default.root was written, so this takes the way for a missing root: one writable source
    // of priority 100 on the root's own folder, no register file and the language "def".
    res->read_root(FilePath("default.root"));
    EXPECT_EQ(source_views(*res), (std::vector<SourceView>{{100, "", false}}));
    EXPECT_EQ(path_texts(*res), std::vector<std::string>{""});
    EXPECT_EQ(res->language(), "def");
    EXPECT_TRUE(res->register_file().empty());

    write("a.txt", "here");
    EXPECT_EQ(content_of(res->open_read(FilePath("a.txt"))), "here");
    EXPECT_FALSE(res->open_read(FilePath("b.txt")));

    // A root named in a folder gives that folder.
    res->read_root(FilePath("cfg/default.root"));
    // The list holds one entry, not two: the second read dropped the source that the first one had
    // set up.
    EXPECT_EQ(source_views(*res), (std::vector<SourceView>{{100, "cfg/", false}}));
}

TEST_F(RootTest, ReadsEveryKeyword)
{
    // The priority 0ah is hexadecimal for 10, so the first two sources tie. Relative folders come
    // out in lower case, Data/ as data/, while LANGUAGE keeps the case it was written in.
    write("default.root",
          "// the resource root\n"
          "PATH \"data/Skin/\"\n"
          "SOURCE 10 FILE \"Data/\"\n"
          "SOURCE 0ah FILE \"patch/\" READ_ONLY\n"
          "SOURCE 100 FILE \"/abs/res/\"\n"
          "LANGUAGE EnG\n"
          "PATH \"extra/\"\n"
          "REGISTER \"files.reg\" MANAGE\n");
    // This must be written before read_root, because the REGISTER line makes that call read the
    // register as well; the one entry of the Note type checked below comes from here.
    write("files.reg", "TYPE \"class tev::test::Note\"\nRES \"a.note\" 0\n");
    res->read_root(FilePath("default.root"));

    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{"", "data/skin/", "extra/"}));
    // Equal priorities keep the order in which they were added.
    EXPECT_EQ(source_views(*res),
              (std::vector<SourceView>{{10, "data/", false}, {10, "patch/", true}, {100, "/abs/res/", false}}));
    EXPECT_EQ(res->language(), "EnG");
    EXPECT_EQ(res->register_file().str(), "files.reg");
    EXPECT_TRUE(res->manage());
    EXPECT_EQ(res->registry().at(note_type()).size(), 1u);

    // Read again: the sources and PATH entries are replaced, not added to.
    res->add_path(FilePath("later/"));
    // The path later/ goes too. A new read starts over from the empty path and the root's own PATH
    // lines, so whoever adds paths by hand has to add them again.
    res->read_root(FilePath("default.root"));
    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{"", "data/skin/", "extra/"}));
    EXPECT_EQ(res->sources().size(), 3u);
}

TEST_F(RootTest, RelativeFoldersJoinTheRootsFolderAbsoluteOnesStay)
{
    // A drive letter makes a folder absolute just as a leading slash does. The absolute /Srv/Res/
    // also keeps its capitals, unlike the relative folders. None of these folders is created here,
    // so reading a root does not depend on their being there.
    write("cfg/default.root", "SOURCE 1 FILE \"res/\"\nSOURCE 2 FILE \"c:/res/\"\nSOURCE 3 FILE \"/Srv/Res/\"\n"
                              "PATH \"skin/\"\nREGISTER \"reg/list.reg\"\n");
    res->read_root(FilePath("cfg/default.root"));
    EXPECT_EQ(source_views(*res), (std::vector<SourceView>{{1, "cfg/res/", false},
                                                           {2, "c:/res/", false},
                                                           {3, "/Srv/Res/", false}}));
    // PATH entries are not joined; the register file always is.
    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{"", "skin/"}));
    EXPECT_EQ(res->register_file().str(), "cfg/reg/list.reg");
    // MANAGE is absent from the REGISTER line, so the flag stays false. The register file does not
    // exist either, which read_root accepts without an error.
    EXPECT_FALSE(res->manage());
}

TEST_F(RootTest, ReadingStopsAtAQuotedEndToken)
{
    // FOO would throw as an unknown operand if it were reached, so a quiet return proves that the
    // quoted token ended the reading.
    write("default.root", "LANGUAGE one \"#EOF#\" FOO BAR");
    res->read_root(FilePath("default.root"));
    EXPECT_EQ(res->language(), "one");

    // Unquoted, the same characters are three tokens, the first of them an unknown keyword.
    write("default.root", "LANGUAGE one #EOF#");
    EXPECT_EQ(thrown_text([&] { res->read_root(FilePath("default.root")); }), "Res: # unknown operand.");
}

TEST_F(RootTest, ARootWithoutSourceSaysSoBesideTheLoadsItFails)
{
    // Both roots exist, one empty and one ended by its token. A root that is there but names no
    // source gets no default source, in contrast to a missing root.
    for (const char* root : {"", "LANGUAGE eng\n\"#EOF#\"\n"}) {
        write("default.root", root);
        write("a.txt", "here");
        // Made anew for each root, so that the message of the first round cannot satisfy the check
        // of the second.
        LogCapture errors("error");
        res->read_root(FilePath("default.root"));
        EXPECT_TRUE(errors.contains("default.root: the resource root names no SOURCE, so no file can be found"))
            << errors.text();
        // The file a.txt is on the disk, so the load fails for want of a source and not for want
        // of the file.
        ResKey key(StrCache("class tev::Nothing"), ResID("a.txt", 0));
        EXPECT_NE(thrown_text([&] { res->load(key); }).find("no resource source found."), std::string::npos);
    }
}

TEST_F(RootTest, RootErrorsCarryTheirTexts)
{
    // Errors raised for the root's own words are compared whole. Those of the text stream come
    // with more text around them, so only a piece is searched for. The second row shows that
    // source types are matched by case: file is not FILE.
    struct Case {
        const char* root;
        const char* text; // the whole message, or a piece of the stream's
        bool whole;
    } cases[] = {
        {"SOURCE 10 ZIP data.zip", "Res: ZIP unknown source type.", true},
        {"SOURCE 10 file \"data/\"", "Res: file unknown source type.", true},
        {"PATH \"a/\"\nFOO", "Res: FOO unknown operand.", true},
        {"LANGUAGE", "unexcepted end of file reached.", false},
        {"SOURCE 10", "unexcepted end of file reached.", false},
        {"SOURCE 10 FILE", "unexcepted end of file reached.", false},
        {"PATH", "unexcepted end of file reached.", false},
        {"REGISTER", "unexcepted end of file reached.", false},
        {"PATH \"unterminated", "quote opened on line 1 not matched.", false},
    };
    // Each round overwrites the same root file and opens its own log capture, so the rows do not
    // depend on each other or on their order.
    for (const Case& c : cases) {
        write("default.root", c.root);
        LogCapture errors("error");
        const std::string text = thrown_text([&] { res->read_root(FilePath("default.root")); });
        if (c.whole)
            EXPECT_EQ(text, c.text) << c.root;
        else
            EXPECT_NE(text.find(c.text), std::string::npos) << c.root << " gave " << text;
        // Every one of them is logged before it is thrown.
        EXPECT_TRUE(errors.contains(c.text)) << c.root;
    }
}

TEST_F(RootTest, SourcesAndPathsReadBeforeAFaultStay)
{
    // Lines take effect one at a time and nothing is rolled back. a/ and d/ are in place when
    // BOGUS throws, and b/, which stands after it, is never reached.
    write("default.root", "PATH \"a/\"\nSOURCE 5 FILE \"d/\"\nBOGUS\nPATH \"b/\"\n");
    EXPECT_FALSE(thrown_text([&] { res->read_root(FilePath("default.root")); }).empty());
    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{"", "a/"}));
    EXPECT_EQ(source_views(*res), (std::vector<SourceView>{{5, "d/", false}}));
}

TEST_F(RootTest, GarbageAndOversizedRootsFailCleanly)
{
    std::string garbage;
    // A fixed pattern instead of random bytes, so a failure can be repeated. The factor 131 is
    // odd, so every run of 256 steps holds each byte value once, zero included.
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
    write("default.root", garbage);
    EXPECT_FALSE(thrown_text([&] { res->read_root(FilePath("default.root")); }).empty());

    // Sparse: the size is there without the bytes being written.
    std::filesystem::resize_file(dir.path() / "default.root", std::uintmax_t(k_max_file_size) + 1);
    // The file is one byte over the limit, and the message must name the size, not the content
    // that the garbage above failed on.
    const std::string text = thrown_text([&] { res->read_root(FilePath("default.root")); });
    EXPECT_NE(text.find("file is too large."), std::string::npos) << text;

    // The file has to exist first, since resize_file changes the size of a file but does not
    // create one.
    write("files.reg", "");
    std::filesystem::resize_file(dir.path() / "files.reg", std::uintmax_t(k_max_file_size) + 1);
    EXPECT_NE(thrown_text([&] { res->read_register(FilePath("files.reg")); }).find("file is too large."),
              std::string::npos);
}

TEST_F(RootTest, RootOrRegisterThatIsAFolderCannotBeOpened)
{
    // Found by the access test but no file to read: the open fails, as it would for a file that
    // cannot be read, instead of giving an empty root or registry.
    std::filesystem::create_directories(dir.path() / "default.root");
    const std::string root = thrown_text([&] { res->read_root(FilePath("default.root")); });
    // With the position 0, rfind can match only at the start of the text, which makes this a
    // prefix test. Whatever follows the file name in the message is left open.
    EXPECT_EQ(root.rfind("Unable to open file \"default.root\"", 0), 0u) << root;
    // An unreadable root is not treated as a missing one: the default source of priority 100 is
    // not set up.
    EXPECT_TRUE(res->sources().empty());
    std::filesystem::create_directories(dir.path() / "files.reg");
    const std::string reg = thrown_text([&] { res->read_register(FilePath("files.reg")); });
    EXPECT_EQ(reg.rfind("Unable to open file \"files.reg\"", 0), 0u) << reg;
}

TEST_F(RootTest, LowerPriorityIsAskedFirstUnderEveryPath)
{
    // The sources are written in the reverse of their priorities, so the results below come from
    // the numbers and not from the order of the lines.
    write("default.root", "SOURCE 100 FILE \"patch/\"\nSOURCE 10 FILE \"data/\"\nPATH \"skin/\"\n");
    write("data/both.txt", "data");
    write("patch/both.txt", "patch");
    write("patch/only.txt", "patch only");
    // data/ is asked under every path before patch/ is asked at all.
    write("data/skin/deep.txt", "data skin");
    write("patch/deep.txt", "patch plain");
    res->read_root(FilePath("default.root"));

    EXPECT_EQ(content_of(res->open_read(FilePath("both.txt"))), "data");
    EXPECT_EQ(content_of(res->open_read(FilePath("only.txt"))), "patch only");
    // The names are tried as data/deep.txt, which is missing, then data/skin/deep.txt, which is
    // found. patch/deep.txt is never looked at, although it matches without a search path.
    EXPECT_EQ(content_of(res->open_read(FilePath("deep.txt"))), "data skin");

    // find_file rewrites its argument to the place where the file was found, source folder and
    // search path included. On a miss it returns false and leaves the name as it was, as none.txt
    // shows.
    FilePath name("both.txt");
    EXPECT_TRUE(res->find_file(name));
    EXPECT_EQ(name.str(), "data/both.txt");
    name = FilePath("deep.txt");
    EXPECT_TRUE(res->find_file(name));
    EXPECT_EQ(name.str(), "data/skin/deep.txt");
    name = FilePath("none.txt");
    EXPECT_FALSE(res->find_file(name));
    EXPECT_EQ(name.str(), "none.txt");
}

TEST_F(RootTest, SearchPathsAreTriedInOrderAfterThePlainName)
{
    // A root without SOURCE lines has no source at all.
    write("default.root", "PATH \"data/skin/\"\n");
    res->read_root(FilePath("default.root"));
    EXPECT_TRUE(res->sources().empty());

    // An empty folder in a SOURCE line stands for the root's own folder, so names are looked up
    // from the current folder of the test.
    write("default.root", "PATH \"data/skin/\"\nSOURCE 100 FILE \"\"\n");
    write("data/skin/ui/ui.sdt", "skin");
    res->read_root(FilePath("default.root"));
    EXPECT_EQ(content_of(res->open_read(FilePath("ui/ui.sdt"))), "skin");
    write("ui/ui.sdt", "plain");
    // The same name now gives another file. The empty path comes before data/skin/, and the
    // earlier hit was not remembered, so a file that appears later is seen at once.
    EXPECT_EQ(content_of(res->open_read(FilePath("ui/ui.sdt"))), "plain");

    // Added paths come after the root's.
    write("more/x.txt", "more");
    EXPECT_FALSE(res->open_read(FilePath("x.txt")));
    res->add_path(FilePath("more/"));
    EXPECT_EQ(content_of(res->open_read(FilePath("x.txt"))), "more");
}

TEST_F(RootTest, PathStackPutsTheInnermostFolderFirst)
{
    res->read_root(FilePath("default.root"));
    res->add_path(FilePath("p/"));
    res->push_path(FilePath("a/"));
    // The pushed folder goes ahead of the empty path, while the added one stays at the end. Files
    // near the current resource thus win over the plain name.
    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{"a/", "", "p/"}));
    res->push_path(FilePath("b/"));
    // Only the top of the stack takes part in the search: a/ is out of the list until b/ is
    // popped.
    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{"b/", "", "p/"}));

    write("b/x.txt", "b");
    write("x.txt", "top");
    EXPECT_EQ(content_of(res->open_read(FilePath("x.txt"))), "b");

    // Reading the root again keeps the current folder and the empty path.
    res->read_root(FilePath("default.root"));
    // p/ came from add_path and is lost with the re-read. The pushed folders live in a stack of
    // their own, which read_root leaves alone, so both pops below still find their entries.
    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{"b/", ""}));

    res->pop_path();
    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{"a/", ""}));
    res->pop_path();
    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{""}));

    LogCapture errors("error");
    // One pop more than there were pushes is logged and otherwise ignored: it does not throw, and
    // the empty path stays.
    res->pop_path();
    EXPECT_TRUE(errors.contains("Resource paths stack underflow."));
    EXPECT_EQ(path_texts(*res), (std::vector<std::string>{""}));
}

TEST_F(RootTest, ReadOnlySourceIsPassedOverForWriting)
{
    // ro/ has the lower number and would be asked first, so the write lands in rw/ only because
    // READ_ONLY makes the search go on to the next source.
    write("default.root", "SOURCE 1 FILE \"ro/\" READ_ONLY\nSOURCE 2 FILE \"rw/\"\n");
    std::filesystem::create_directories(dir.path() / "ro");
    std::filesystem::create_directories(dir.path() / "rw");
    write("ro/a.txt", "old");
    res->read_root(FilePath("default.root"));

    SharedPtr<ResFile> file = res->open_write(FilePath("a.txt"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->time, 0);
    auto* source = dynamic_cast<FileResSource*>(file->source);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->folder().str(), "rw/");
    file->buffer->write("new", 3);
    // Nothing reaches the file before the commit.
    EXPECT_FALSE(exists("rw/a.txt"));
    file->commit();
    // The handle is dropped before the file is read back, so the checks see what remains once the
    // ResFile is gone.
    file = nullptr;
    EXPECT_EQ(read("rw/a.txt"), "new");
    EXPECT_EQ(read("ro/a.txt"), "old");

    // A write that is never committed leaves the old file and no temp file.
    file = res->open_write(FilePath("a.txt"));
    ASSERT_TRUE(file);
    file->buffer->write("lost", 4);
    file = nullptr;
    EXPECT_EQ(read("rw/a.txt"), "new");
    EXPECT_FALSE(exists("rw/a.txt.temp"));

    // Only read-only sources: nothing to write to.
    write("default.root", "SOURCE 1 FILE \"ro/\" READ_ONLY\n");
    res->read_root(FilePath("default.root"));
    // With no writable source left, open_write returns a null handle and does not throw, so
    // callers have to test the result.
    EXPECT_FALSE(res->open_write(FilePath("a.txt")));
}

TEST_F(RootTest, FileSourceRefusesParentReferencesAndForeignAbsoluteNames)
{
    // The four files differ only in where they lie: two inside data/, one beside it, and one in
    // datax/, whose name merely begins like the folder's.
    write("secret.txt", "secret");
    write("data/in.txt", "inside");
    write("data/sub/deep.txt", "deep");
    write("datax/near.txt", "near");
    SharedPtr<FileResSource> data(new FileResSource(FilePath("data/")));

    const std::string cwd = get_current_dir().str();
    // Parent references are refused by their presence, not by where they lead: sub/../in.txt would
    // end up inside the folder and is still turned down. A backslash counts as a separator in this
    // test too.
    struct Case {
        std::string name;
        bool served;
    } cases[] = {
        {"in.txt", true},
        {"sub/deep.txt", true},
        {"../secret.txt", false},
        {"sub/../in.txt", false},
        {"..\\secret.txt", false},
        {cwd + "data/in.txt", true},        // absolute, inside the folder
        {cwd + "data/sub/deep.txt", true},
        {cwd + "secret.txt", false},        // absolute, outside
        {cwd + "datax/near.txt", false},    // shares only a prefix of the folder's text
        {cwd + "data/../secret.txt", false},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases) {
        const FilePath name(c.name);
        EXPECT_EQ(bool(data->open_read(name)), c.served) << c.name;
        // exists may rewrite the name it is given, as find_file does, so it works on a copy and
        // the name in the row stays usable.
        FilePath probe = name;
        EXPECT_EQ(data->exists(probe), c.served) << c.name;
        // The suffix keeps the input files out of reach, and the handle dies at once without a
        // commit, so even the accepted writes store nothing.
        EXPECT_EQ(bool(data->open_write(FilePath(c.name + ".w"))), c.served) << c.name;
    }
    EXPECT_FALSE(exists("secret.txt.w"));

    // A name a source made absolute keeps working through the manager.
    res->add_source(1, SharedPtr<ResSource>(new FileResSource(FilePath(dir.dir() + "data/"))));
    FilePath found("in.txt");
    ASSERT_TRUE(res->find_file(found));
    // The source's folder is absolute here, so find_file gives back an absolute name. Passing that
    // to open_read must not put the folder in front of it a second time.
    EXPECT_EQ(found.str(), dir.dir() + "data/in.txt");
    EXPECT_EQ(content_of(res->open_read(found)), "inside");
    EXPECT_FALSE(res->open_read(FilePath("../secret.txt")));
    EXPECT_FALSE(res->open_read(FilePath(dir.dir() + "secret.txt")));
}

TEST_F(RootTest, MakeRelativeStripsTheFolder)
{
    // None of these files exists, so the answer rests on the text of the names alone. On success
    // the folder is cut off, giving skin/a.sdt in lower case; on failure the name is left
    // untouched.
    FileResSource data{FilePath("data/")};
    FilePath name("data/Skin/A.sdt");
    EXPECT_TRUE(data.make_relative(name));
    EXPECT_EQ(name.str(), "skin/a.sdt");
    name = FilePath("other/a.sdt");
    EXPECT_FALSE(data.make_relative(name));
    EXPECT_EQ(name.str(), "other/a.sdt");
}

TEST_F(RootTest, FoldersAreNotFiles)
{
    std::filesystem::create_directories(dir.path() / "folder.note");
    res->read_root(FilePath("default.root"));
    // A folder that has a resource's name counts as not found and gives a null handle, where a
    // folder in place of the root file throws.
    EXPECT_FALSE(res->open_read(FilePath("folder.note")));
}

TEST_F(RootTest, RegisterFileKeepsEntriesOncePerType)
{
    // Relative names are put into lower case, so A.PNG is the same entry as a.png. Words that are
    // neither TYPE nor RES are passed over, and the quoted end token hides after.ogg.
    write("files.reg",
          "TYPE \"class tev::Texture\"\n"
          "RES \"a.png\" 0\n"
          "RES \"A.PNG\" 0\n"
          "RES \"b.png\" 0\n"
          "junk tokens are skipped\n"
          "TYPE \"class tev::Sample\"\n"
          "RES \"music.ogg\" 1\n"
          "\"#EOF#\"\n"
          "RES \"after.ogg\" 0\n");
    LogCapture log("res");
    res->read_register(FilePath("files.reg"));
    // The total counts the RES lines that were read, not the entries kept: three textures and one
    // sample make 4, while the sets below hold 2 and 1.
    EXPECT_TRUE(log.contains("New register file: \"files.reg\", files total: 4\r\n")) << log.text();
    const auto& textures = res->registry().at(StrCache("class tev::Texture"));
    EXPECT_EQ(textures, (std::set<ResID>{ResID("a.png", 0), ResID("b.png", 0)}));
    EXPECT_EQ(res->registry().at(StrCache("class tev::Sample")), (std::set<ResID>{ResID("music.ogg", 1)}));

    // The file read last is not read again.
    write("files.reg", "");
    res->read_register(FilePath("files.reg"));
    // A real second read of the emptied file would leave no types at all, so two of them show that
    // the call did nothing.
    EXPECT_EQ(res->registry().size(), 2u);
}

TEST_F(RootTest, RegisterEntriesBeforeAnyTypeAreNotRegistered)
{
    // a.png stands before any TYPE, so it has no set to go into. It is left out of the total as
    // well, which is 1 and not 2.
    write("files.reg", "RES \"a.png\" 0\nTYPE \"t\"\nRES \"b.png\" 0\n");
    LogCapture log("res");
    res->read_register(FilePath("files.reg"));
    EXPECT_TRUE(log.contains("files total: 1\r\n"));
    EXPECT_EQ(res->registry().size(), 1u);
    EXPECT_EQ(res->registry().at(StrCache("t")), (std::set<ResID>{ResID("b.png", 0)}));
}

TEST_F(RootTest, MissingRegisterFileGivesAnEmptyRegistrySilently)
{
    // The registry is filled first, so that the later check for an empty one proves the old
    // entries were cleared and not merely that none were ever read.
    write("files.reg", "TYPE \"t\"\nRES \"b.png\" 0\n");
    res->read_register(FilePath("files.reg"));
    ASSERT_EQ(res->registry().size(), 1u);
    LogCapture log("res");
    res->read_register(FilePath("missing.reg"));
    EXPECT_TRUE(res->registry().empty());
    // The name is remembered although the file is missing.
    EXPECT_EQ(res->register_file().str(), "missing.reg");
    EXPECT_EQ(log.text(), "");
}

TEST_F(RootTest, RegisterWithATruncatedEntryFails)
{
    // An entry needs the number after its name. The file ends before it, and that throws, where
    // stray words between entries are merely skipped.
    write("files.reg", "TYPE \"t\"\nRES \"b.png\"");
    EXPECT_NE(thrown_text([&] { res->read_register(FilePath("files.reg")); }).find("unexcepted end of file reached."),
              std::string::npos);
}

} // namespace
} // namespace tev::test
