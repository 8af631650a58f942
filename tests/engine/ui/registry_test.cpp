#include <gtest/gtest.h>

#include <string>

#include "engine/base/enumdesc.h"
#include "engine/base/registerall.h"
#include "engine/base/tstream.h"
#include "engine/ui/control.h"
#include "engine/ui/registerui.h"
#include "tests/support/registry_names.h"

namespace tev::test {
namespace {

// The block is linked here, and every ui row of the table is registered as the table says.
TEST(UiRegistry, TheUiRowsAreRegistered)
{
    ASSERT_TRUE(linked(Block::ui));
    register_blocks();
    int rows = 0;
    for (const RegisteredName& row : registered_names()) {
        if (row.block != Block::ui)
            continue;
        ++rows;
        expect_registered(row);
    }
    EXPECT_GT(rows, 0);
}

// Names read back to their values through the text streams, for each table.
TEST(UiRegistry, NamesReadAsTheirValues)
{
    register_ui_types();
    XSnap x = xs_left;
    YSnap y = ys_top;
    SSnap s = ss_absolute;
    ZSnap z = zs_normal;
    Control::Transparency t = Control::tr_none;
    StringStream in("prev_brother bottom relative topmost childs");
    in.stream() >> x >> y >> s >> z >> t;
    EXPECT_EQ(x, xs_prev_brother);
    EXPECT_EQ(y, ys_bottom);
    EXPECT_EQ(s, ss_relative);
    EXPECT_EQ(z, zs_topmost);
    EXPECT_EQ(t, Control::tr_childs);
    const rtti::EnumBase* formation =
        rtti::Registry::instance().find_enum(StrCache("enum tev::ControlList::Formation"));
    ASSERT_NE(formation, nullptr);
    EXPECT_EQ(formation->value_of("bottom"), 3);
    StringStream bad("middle");
    EXPECT_THROW(bad.stream() >> x, Exception);
}

} // namespace
} // namespace tev::test
