#pragma once

// Binary records in tests: bytes built by hand, records written to and read from memory, and the
// message a reader fails with, also at every cut of a record.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/types.h"

namespace tev::test {

// Little-endian bytes, as the records store them.
struct Bytes {
    std::vector<u8> data;

    Bytes& u8v(u8 v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& u32v(u32 v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<u8>(v >> (8 * i)));
        return *this;
    }
    Bytes& i32v(i32 v) { return u32v(static_cast<u32>(v)); }
    Bytes& f32v(float v)
    {
        u32 u;
        static_assert(sizeof u == sizeof v);
        std::memcpy(&u, &v, 4);
        return u32v(u);
    }
    // A string: its length, then its bytes.
    Bytes& str(const std::string& s)
    {
        u32v(static_cast<u32>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& append(const std::vector<u8>& more)
    {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
};

template <class F>
std::vector<u8> write_bytes(F&& f)
{
    MemBuffer buffer;
    BStream s(&buffer);
    f(s);
    return buffer.data();
}

template <class F>
void read_bytes(std::vector<u8> data, F&& f)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(data);
    BStream s(&buffer);
    f(s);
}

// The message the reader fails with; "" when it does not fail.
template <class F>
std::string read_error(const std::vector<u8>& data, F&& f)
{
    try {
        read_bytes(data, f);
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

// Every proper prefix of a record fails with the stream's short-read error.
template <class F>
void expect_every_cut_fails(const std::vector<u8>& record, F&& make_reader)
{
    for (std::size_t cut = 0; cut < record.size(); ++cut) {
        const std::vector<u8> part(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(read_error(part, make_reader()), "Stream [memory buffer]: unexpected end of buffer.")
            << "cut at " << cut;
    }
}

} // namespace tev::test
