// The manager as a service: its start and stop, the root read at start, the managed register file
// written back at the stop.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "tests/engine/res/resfixture.h"

namespace tev::test {
namespace {

// Works with the real Mainframe and the static start and stop instead of a lone manager. The
// current folder is a temp folder, so the name default.root that the start reads leads to the file
// a test wrote.
class ResServiceTest : public ::testing::Test {
protected:
    // The service is stopped before the Mainframe is destroyed. An exception that left a
    // destructor would end the whole test program, hence the catch. The members are still alive in
    // this body, so a write-back at the stop finds its folder.
    ~ResServiceTest() override
    {
        try {
            Res::stop_service();
        } catch (const std::exception&) {
            // A failing stop leaves the manager registered; the Mainframe drops it.
        }
        Mainframe::destroy();
    }
    void write(const std::string& name, const std::string& content)
    {
        std::ofstream out(dir.path() / name, std::ios::binary | std::ios::trunc);
        out << content;
    }
    // Binary mode keeps the line ends as they are, so a test can check for \r\n. A missing file
    // reads as an empty string.
    std::string read(const std::string& name) const
    {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Must stay above cwd, which is built from its path. Members are destroyed in reverse order,
    // so the guard goes first and the folder after it.
    TempDir dir{"res-service"};
    CurrentDirGuard cwd{dir.path()};
};

TEST_F(ResServiceTest, StartNeedsTheMainframe)
{
    ASSERT_EQ(Mainframe::instance(), nullptr);
    LogCapture errors("error");
    EXPECT_EQ(thrown_text([] { Res::start_service(); }),
              "Unable to start service [res]. Mainframe not initialized correctly.");
    EXPECT_TRUE(errors.contains("Unable to start service [res]. Mainframe not initialized correctly."));
    EXPECT_EQ(Res::instance(), nullptr);
}

TEST_F(ResServiceTest, StartReadsTheRootAndStopGoesAway)
{
    write("default.root", "LANGUAGE rus\nSOURCE 7 FILE \"\"\n");
    Mainframe::create();
    Res::start_service();
    Res* res = Res::instance();
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->name(), "res");
    EXPECT_EQ(res->language(), "rus");
    ASSERT_EQ(res->sources().size(), 1u);
    // Priority 7 can only come from the SOURCE line; without a root file the source would have
    // 100.
    EXPECT_EQ(res->sources().begin()->first, 7);
    ASSERT_EQ(Mainframe::instance()->services().size(), 1u);
    EXPECT_EQ(Mainframe::instance()->services()[0].get(), res);

    Res::stop_service();
    EXPECT_EQ(Res::instance(), nullptr);
    EXPECT_TRUE(Mainframe::instance()->services().empty());
}

TEST_F(ResServiceTest, ABadRootFailsTheStartAndLeavesTheServiceRegistered)
{
    write("default.root", "SOURCE 1 ZIP \"a.zip\"\n");
    Mainframe::create();
    LogCapture errors("error");
    EXPECT_EQ(thrown_text([] { Res::start_service(); }), "Res: ZIP unknown source type.");
    EXPECT_TRUE(errors.contains("Service res failed to initialize. "));
    // The service is registered before it is initialized, and a failure does not take it out
    // again. Removing it is left to the stop or to the Mainframe.
    EXPECT_EQ(Mainframe::instance()->services().size(), 1u);
}

TEST_F(ResServiceTest, ManagedRegisterIsWrittenBackSafelyAtTheStop)
{
    write("default.root", "SOURCE 100 FILE \"\"\nREGISTER \"files.reg\" MANAGE\n");
    write("files.reg", "TYPE \"class tev::test::Note\"\nRES \"old.note\" 0\n");
    write("b.note", "b");
    // The second line names b.note, which therefore exists too. The register written at the stop
    // lists a.note and not b.note.
    write("a.note", "a\n@b.note");
    Mainframe::create();
    Res::start_service();
    Res* res = Res::instance();
    res->add_loader(note_type(), SharedPtr<ResLoader>(new NoteLoader));
    ResKey key(note_type(), ResID("a.note", 2));
    ASSERT_TRUE(res->load(key));

    Res::stop_service();
    // The entries come in the order of the set, a.note before old.note, with an empty line after
    // each type. old.note was never loaded in this run and is kept, so the register grows from run
    // to run.
    EXPECT_EQ(read("files.reg"), "TYPE \"class tev::test::Note\"\r\n"
                                 "RES \"a.note\" 2\r\n"
                                 "RES \"old.note\" 0\r\n"
                                 "\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "files.reg.temp"));

    // What was written reads back.
    Res again;
    again.read_register(FilePath("files.reg"));
    EXPECT_EQ(again.registry().at(note_type()), (std::set<ResID>{ResID("a.note", 2), ResID("old.note", 0)}));
}

TEST_F(ResServiceTest, UnmanagedRegisterIsLeftAlone)
{
    write("default.root", "SOURCE 100 FILE \"\"\nREGISTER \"files.reg\"\n");
    write("files.reg", "TYPE \"t\" RES \"x\" 0");
    Mainframe::create();
    Res::start_service();
    Res::stop_service();
    // The entry stands on one line, and a write-back would have split it over several, so equal
    // text proves that the file was not rewritten.
    EXPECT_EQ(read("files.reg"), "TYPE \"t\" RES \"x\" 0");
}

TEST_F(ResServiceTest, AFailedWriteBackKeepsTheOldRegister)
{
    write("default.root", "SOURCE 100 FILE \"\"\nREGISTER \"files.reg\" MANAGE\n");
    write("files.reg", "TYPE \"t\" RES \"x\" 0");
    Mainframe::create();
    Res::start_service();
    // The temp file cannot be made where a folder of its name stands.
    std::filesystem::create_directories(dir.path() / "files.reg.temp");
    LogCapture errors("error");
    EXPECT_FALSE(thrown_text([] { Res::stop_service(); }).empty());
    EXPECT_TRUE(errors.contains("Service res failed to shutdown. "));
    // The new text goes to the temp file first, so a failure there leaves the register as it was.
    EXPECT_EQ(read("files.reg"), "TYPE \"t\" RES \"x\" 0");
    // The Mainframe still drops the manager (its second write-back fails the same way).
    Mainframe::destroy();
    EXPECT_EQ(Res::instance(), nullptr);
    EXPECT_EQ(read("files.reg"), "TYPE \"t\" RES \"x\" 0");
}

} // namespace
} // namespace tev::test
