/*
 * Checks the text that exceptions carry and what the logging helpers write. The derived exception
 * types put their own prefix before the message, while the base Exception keeps it bare. The log
 * tests open a LogCapture on the "error" channel before the call under test and afterwards compare
 * what it collected.
 */
#include "engine/base/exception.h"

#include <gtest/gtest.h>

#include "engine/base/strcache.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

TEST(Exception, PrefixesAndCopies)
{
    CoreException core("disk on fire");
    EXPECT_STREQ(core.what(), "Core: disk on fire");
    CoreException copy = core;
    EXPECT_STREQ(copy.what(), "Core: disk on fire");

    EXPECT_STREQ(ResException("missing").what(), "Res: missing");
    EXPECT_STREQ(Exception("plain").what(), "plain");
}

TEST(Exception, RttiNameIsQuotedAndEscaped)
{
    // The literal stands for a name with one quote and one backslash inside. In the message both
    // gain a backslash and the whole name is put in quotes.
    rtti::RTTIException e(StrCache("class \"odd\\name"), "not registered.");
    EXPECT_STREQ(e.what(), "RTTI: [\"class \\\"odd\\\\name\"] not registered.");
}

TEST(Exception, NullTextIsRefused)
{
    try {
        Exception e(static_cast<const char*>(nullptr));
        FAIL() << "built from null";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to store null-string!");
    }
}

TEST(LogError, WritesTheRecordShape)
{
    test::LogCapture error("error");
    log_error("m", "f", 7);
    EXPECT_EQ(error.text(), "m\r\n  File f, line 7.\r\n");
}

TEST(LogError, ThrowMacroLogsTheSameMessageItThrows)
{
    test::LogCapture error("error");
    try {
        TEV_THROW(CoreException, "broken");
    } catch (const CoreException& e) {
        EXPECT_STREQ(e.what(), "Core: broken");
    }
    // rfind from position 0 can match only at the very start, so this is a prefix test. The path
    // and line after it depend on where the macro stands and are left open.
    EXPECT_EQ(error.text().rfind("Core: broken\r\n  File ", 0), 0u);
}

TEST(DebugMessageBox, ShowsTheTextUnderTheDebugCaption)
{
    // test_main switches the box itself off; the text still reaches stderr.
    testing::internal::CaptureStderr();
    debug_message_box("look here");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TEV debug message: look here\n");
}

int unreachable_helper()
{
    // The macro reports and lets control pass on, so the return below is reached and the caller
    // gets 0.
    TEV_UNREACHABLE();
    return 0;
}

TEST(LogError, UnreachableReportsAndGoesOn)
{
    test::LogCapture error("error");
    EXPECT_EQ(unreachable_helper(), 0);
    // The function's name is the compiler's text: GCC and clang spell the anonymous namespace apart.
    EXPECT_TRUE(error.contains("Unreachable point in function int tev::")) << error.text();
    EXPECT_TRUE(error.contains("::unreachable_helper() reached.")) << error.text();
}

} // namespace
} // namespace tev
