// An id stands for one kind of thing in a stream; a damaged file that reuses it for another kind
// fails instead of handing one reader another's address.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/base/stream.h"

namespace tev {
namespace {

struct PlainObject : SharedObject {};

std::vector<u8> text_then_reuse()
{
    // id 0 new, flag 0 (text), length 1, "x"; then id 0 again.
    return {0, 0, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0, 0};
}

TEST(StreamIdentity, AnInternedStringIdCannotBeReadAsACountBlock)
{
    std::vector<u8> bytes = text_then_reuse();
    MemBuffer buf;
    buf.swap(bytes);
    BStream in(&buf);
    StrCache s;
    in >> s;
    EXPECT_EQ(s, StrCache("x"));
    PlainObject p;
    try {
        p.read(in);
        FAIL() << "the string's id was taken as a count block";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Stream [memory buffer]: bad object reference.");
    }
}

TEST(StreamIdentity, ACountBlockIdCannotBeReadAsAString)
{
    MemBuffer buf;
    {
        BStream out(&buf);
        PlainObject p;
        SharedPtr<PlainObject> keep(&p, [](void*) {}); // gives the object its count block
        p.write(out);
        out << i32(0); // the same id where a string is expected
        keep.reset();
    }
    buf.seek(0, SO_BEGIN);
    BStream in(&buf);
    PlainObject q;
    q.read(in);
    StrCache s;
    EXPECT_THROW(in >> s, Exception);
}

TEST(StreamIdentity, RepeatsOfOneKindStillResolve)
{
    std::vector<u8> bytes = text_then_reuse();
    MemBuffer buf;
    buf.swap(bytes);
    BStream in(&buf);
    StrCache a, b;
    in >> a >> b;
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace tev
