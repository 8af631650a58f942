#pragma once

// Shared pieces of the animation tests: binary records over memory, text over strings, and a
// sprite-tree node with numbered properties for controllers to drive.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/vectord.h"
#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/sprites/spritebase.h"
#include "tests/support/records.h"

namespace tev {
// Readable failure messages for the value of every spline key.
inline void PrintTo(const VectorD<float>& v, std::ostream* os)
{
    *os << "(";
    for (u32 i = 0; i < v.size(); ++i)
        *os << (i ? ", " : "") << v[i];
    *os << ")";
}
} // namespace tev

namespace tev::test {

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

template <class F>
std::string write_text(F&& f)
{
    StringStream s;
    f(s.stream());
    return s.str();
}

// The message a text reader fails with; "" when it does not fail.
template <class F>
std::string text_error(const std::string& text, F&& f)
{
    try {
        StringStream s(text);
        f(s.stream());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A tree node with a float position (1000, two components), an int frame (2000) and a string
// (3000), answered through the property protocol.
class PropertyNode : public SpriteBase {
public:
    float pos[2] = {0.0f, 0.0f};
    int frame = 0;
    std::string label;
    int sets = 0;

    void property(int op, int id, void* data) override
    {
        if (answer<float>(op, id, data, 1000, "Position", 2,
                          [this](float* out) { out[0] = pos[0], out[1] = pos[1]; },
                          [this](const float* in) { pos[0] = in[0], pos[1] = in[1], ++sets; }))
            return;
        if (answer<int>(op, id, data, 2000, "Frame", 1, [this](int* out) { *out = frame; },
                        [this](const int* in) { frame = *in, ++sets; }))
            return;
        if (answer<std::string>(op, id, data, 3000, "Label", 1, [this](std::string* out) { *out = label; },
                                [this](const std::string* in) { label = *in, ++sets; }))
            return;
        SpriteBase::property(op, id, data);
    }
};

} // namespace tev::test
