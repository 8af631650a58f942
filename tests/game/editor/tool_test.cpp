// Tools owned through SharedPtr<Tool>: the frame and a menu option share one, and the last handle
// destroys it as its own class.
#include "game/editor/tool.h"

#include <gtest/gtest.h>

#include "tests/support/editortest.h"

namespace tev::test {
namespace {

// Counts the live objects of its class; only its own destructor lowers the count.
class CountingTool final : public Tool {
public:
    CountingTool() { ++alive; }
    ~CountingTool() { --alive; }
    void apply(Key) override {}
    void draw(Artist&) override {}
    bool is_continuous() const override { return false; }

    static int alive;
};

int CountingTool::alive = 0;

using ToolTest = EditorTest;

TEST_F(ToolTest, AToolLivesUntilItsLastHandleAndDiesAsItsOwnClass)
{
    {
        // The option's handle, as a menu keeps it.
        SharedPtr<Tool> offered(new CountingTool);
        EXPECT_EQ(offered->m_frame, nullptr);
        frame->set_tool(offered);
        EXPECT_EQ(offered->m_frame, frame.get());
        EXPECT_EQ(frame->m_tool, offered);
        frame->set_tool(nullptr);
        EXPECT_EQ(frame->m_tool, nullptr);
        EXPECT_EQ(CountingTool::alive, 1) << "the option still holds it";
        frame->set_tool(offered);
    }
    EXPECT_EQ(CountingTool::alive, 1) << "the frame holds it now";
    frame->set_tool(SharedPtr<Tool>(new CountingTool));
    EXPECT_EQ(CountingTool::alive, 1) << "replaced: the first went with its last handle";
    frame.reset();
    EXPECT_EQ(CountingTool::alive, 0);
}

} // namespace
} // namespace tev::test
