#pragma once

// Binary records in tests: little-endian bytes built by hand, and binary streams over memory to
// write a record or read one back.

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

} // namespace tev::test
