/*
 * Stores and loads float vectors in two forms, a counted binary one and a braced text one; in
 * each, the reader replaces the target's former components.
 */
#include "engine/anim/vectord.h"

#include <vector>

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {

AutoStream& operator<<(AutoStream& s, const VectorD<float>& v)
{
    write_count(s, v.size());
    for (u32 i = 0; i < v.size(); ++i)
        s << v[i];
    return s;
}

AutoStream& operator>>(AutoStream& s, VectorD<float>& v)
{
    const u32 n = read_count(s, 4);
    // Emptying first frees a heap block left by a longer value: six components replaced by three
    // go back to the inline storage.
    v.resize(0);
    v.resize(n);
    for (u32 i = 0; i < n; ++i)
        s >> v[i];
    return s;
}

TStream& operator<<(TStream& s, const VectorD<float>& v)
{
    s << "{";
    for (u32 i = 0; i < v.size(); ++i) {
        if (i > 0)
            s << " ";
        s << v[i];
    }
    s << "}";
    return s;
}

TStream& operator>>(TStream& s, VectorD<float>& v)
{
    s.skip_token();
    // Gathered first: the vector itself would take a new block for every component past four.
    std::vector<float> values;
    while (!s.is("}")) {
        float x;
        s >> x;
        values.push_back(x);
    }
    s.skip_token();
    // The final count is known here, so at most one block is allocated.
    v.assign(values.data(), static_cast<u32>(values.size()));
    return s;
}

} // namespace tev
