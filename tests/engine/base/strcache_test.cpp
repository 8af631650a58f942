#include "engine/base/strcache.h"

#include <gtest/gtest.h>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {
namespace {

TEST(StrCache, InterningGivesOneValuePerText)
{
    EXPECT_EQ(StrCache("alpha"), StrCache(std::string("alpha")));
    EXPECT_NE(StrCache("a"), StrCache("b"));
    EXPECT_EQ(StrCache("alpha").c_str(), StrCache("alpha").c_str());
    EXPECT_TRUE(StrCache("alpha") == "alpha");
    EXPECT_STREQ(StrCache("alpha").c_str(), "alpha");
}

TEST(StrCache, EmptyValue)
{
    EXPECT_TRUE(StrCache("").empty());
    EXPECT_EQ(StrCache(""), StrCache());
    EXPECT_STREQ(StrCache().c_str(), "");
    EXPECT_FALSE(StrCache("x").empty());
}

TEST(StrCache, PointerOrderIsInterningOrder)
{
    StrCache first("zz-interned-first-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    StrCache second("aa-interned-second-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    EXPECT_LT(first, second);
}

TEST(StrCache, UniqueValuesAreDistinctAndEmptyText)
{
    StrCache a = StrCache::unique();
    StrCache b = StrCache::unique();
    EXPECT_NE(a, b);
    EXPECT_NE(a, StrCache());
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a.is_unique_address());
    EXPECT_FALSE(StrCache("text").is_unique_address());
    EXPECT_STREQ(a.c_str(), "");
}

TEST(StrCache, NullTextIsRefused)
{
    EXPECT_THROW(StrCache::intern(static_cast<const char*>(nullptr)), Exception);
}

TEST(StrCache, BinaryFormWritesTextOnceThenTheId)
{
    MemBuffer buf;
    BStream out(&buf);
    StrCache v("hi");
    out << v << v << v;
    const std::vector<u8> expected{0, 0, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(buf.data(), expected);
}

TEST(StrCache, UniqueValueRoundTripsAsOneFreshValue)
{
    MemBuffer buf;
    {
        BStream out(&buf);
        StrCache u = StrCache::unique();
        out << u << StrCache("t") << u;
    }
    buf.seek(0, SO_BEGIN);
    BStream in(&buf);
    StrCache a, t, b;
    in >> a >> t >> b;
    EXPECT_TRUE(a.is_unique_address());
    EXPECT_EQ(a, b);
    EXPECT_EQ(t, StrCache("t"));
}

TEST(StrCache, BinaryReadFailsCleanlyWhenShort)
{
    MemBuffer full;
    {
        BStream out(&full);
        out << StrCache("hello");
    }
    const std::vector<u8> bytes = full.data();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<u8> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        MemBuffer buf;
        buf.swap(cut);
        BStream in(&buf);
        StrCache v;
        try {
            in >> v;
            FAIL() << "read " << n << " bytes";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Stream [memory buffer]: unexpected end of buffer.");
        }
    }
}

TEST(StrCache, TextFormEscapesAndReadsBack)
{
    StringStream out;
    out << StrCache("say \"hi\"");
    EXPECT_EQ(out.str(), "\"say \\\"hi\\\"\"");
    StringStream in(out.str());
    StrCache v;
    in >> v;
    EXPECT_EQ(v, StrCache("say \"hi\""));
}

} // namespace
} // namespace tev
