#include "engine/base/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/base/tstream.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

TEST(Log, UnattachedChannelsShareTheNullLog)
{
    TStream& a = Log::get("application");
    TStream& b = Log::get("whatever");
    EXPECT_EQ(&a, &b);
    Lines seen;
    const int id = add_debug_listener([&](const std::string& c, const std::string& l) { seen.emplace_back(c, l); });
    a << "discarded" << t_io::endl;
    EXPECT_TRUE(seen.empty());
    remove_debug_listener(id);
}

TEST(Log, AttachedChannelBroadcastsCompleteLinesOnly)
{
    Lines seen;
    const int id = add_debug_listener([&](const std::string& c, const std::string& l) { seen.emplace_back(c, l); });
    {
        test::LogCapture cap("game");
        TStream& s = Log::get("game");
        EXPECT_NE(&s, &Log::get("other"));
        s << "a\r\nb";
        EXPECT_EQ(seen, (Lines{{"game", "a"}}));
        s << "c\r\nd\r\n";
        EXPECT_EQ(seen, (Lines{{"game", "a"}, {"game", "bc"}, {"game", "d"}}));
        EXPECT_EQ(cap.text(), "a\r\nbc\r\nd\r\n");
    }
    EXPECT_EQ(&Log::get("game"), &Log::get("other"));
    remove_debug_listener(id);
}

TEST(Log, ListenerIdsRunInOrderAndAreNeverReused)
{
    std::vector<int> order;
    const int a = add_debug_listener([&](const std::string&, const std::string&) { order.push_back(1); });
    const int b = add_debug_listener([&](const std::string&, const std::string&) { order.push_back(2); });
    EXPECT_EQ(b, a + 1);
    remove_debug_listener(a);
    const int c = add_debug_listener([&](const std::string&, const std::string&) { order.push_back(3); });
    EXPECT_EQ(c, b + 1);
    remove_debug_listener(12345); // unknown id: nothing
    broadcast_debug_message("out", "hello");
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    remove_debug_listener(b);
    remove_debug_listener(c);
}

// An object torn down at exit after the listener table: it may still use the operations.
void listeners_after_the_table_is_gone()
{
    const int id = add_debug_listener([](const std::string&, const std::string&) { _exit(4); });
    remove_debug_listener(0);
    broadcast_debug_message("out", "too late");
    _exit(id == -1 ? 0 : 3);
}

TEST(LogDeathTest, ListenerTableGoneAtExitRefusesAddingAndCallsNobody)
{
    // A fresh process, so the table is built inside the statement, after the handler is registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(listeners_after_the_table_is_gone);
            add_debug_listener([](const std::string&, const std::string&) { _exit(5); });
            std::exit(1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tev
