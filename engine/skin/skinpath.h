#pragma once

// A path into the skin tree: the interned names of the nodes on the way down from the root, written
// dotted ("frames.game_frame"). The first 32 ids live inside the value; a deeper path moves to a heap
// block of exactly its size. A path whose first id is the empty id is relative (written with a
// leading dot) and is applied below a base path.

#include <string>
#include <string_view>

#include "engine/base/strcache.h"
#include "engine/base/types.h"

namespace tev {

class TStream;
class AutoStream;

class SkinPath {
public:
    static constexpr u32 inline_capacity = 32;

    SkinPath() noexcept : m_ids(m_inline), m_count(0) {}
    // The empty path, then parse of the text (a null text gives the empty path).
    SkinPath(const char* text);
    explicit SkinPath(std::string_view text);
    SkinPath(const SkinPath& other);
    SkinPath(SkinPath&& other) noexcept;
    SkinPath& operator=(const SkinPath& other);
    SkinPath& operator=(SkinPath&& other) noexcept;
    ~SkinPath() { resize(0); }

    // Replaces the contents by the ids of a dotted text. A character other than a digit, an ASCII
    // letter, '_' or '`' throws Exception("invalid path format: <text>.") (not logged); the ids
    // pushed before the bad component stay.
    void parse(std::string_view text);

    // New slots hold the empty id; 0 frees a heap block and returns to the inline storage.
    void resize(u32 n);
    void insert(u32 pos, StrCache id);
    void erase(u32 pos);
    void push_back(StrCache id) { insert(m_count, id); }
    void pop_back() { erase(m_count - 1); }
    SkinPath sub_path(u32 first, u32 n) const;
    // Every id of the other path, unchanged (a leading empty id included).
    void append(const SkinPath& other);
    bool is_relative() const { return m_count != 0 && m_ids[0].empty(); }
    bool starts_with(const SkinPath& other) const;
    // Applies p in place: empty p leaves this path; a relative p appends its ids after the first;
    // any other p replaces this path.
    void resolve(const SkinPath& p);

    u32 size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const StrCache& operator[](u32 i) const { return m_ids[i]; }
    StrCache& operator[](u32 i) { return m_ids[i]; }
    const StrCache& back() const { return m_ids[m_count - 1]; }
    const StrCache* begin() const { return m_ids; }
    const StrCache* end() const { return m_ids + m_count; }
    // True while the ids live in a heap block.
    bool on_heap() const { return m_ids != m_inline; }

    // The dotted text form; a unique id writes as empty text.
    std::string str() const;

    friend bool operator==(const SkinPath& a, const SkinPath& b);
    friend bool operator!=(const SkinPath& a, const SkinPath& b) { return !(a == b); }
    // Lexicographic over the ids in StrCache order; a proper prefix orders first.
    friend bool operator<(const SkinPath& a, const SkinPath& b);

private:
    // Room for n ids, keeping the first m_count; growth on the heap takes a block of exactly n.
    void reserve_exact(u32 n);

    union {
        StrCache m_inline[inline_capacity]; // left unset: only ids below m_count are read
    };
    StrCache* m_ids;
    u32 m_count;
};

// A copy of a resolved by b.
SkinPath operator+(const SkinPath& a, const SkinPath& b);
// A copy of a with the id pushed.
SkinPath operator+(const SkinPath& a, StrCache id);
// A copy of a followed by every id the text parses to, a leading empty id included (the text is
// not taken as relative).
SkinPath operator+(const SkinPath& a, const char* text);

TStream& operator<<(TStream& s, const SkinPath& p);
// One token, parsed; a bad path or the end of the text fails through the stream's error.
TStream& operator>>(TStream& s, SkinPath& p);
// A 4-byte count, then the ids in the StrCache binary form.
AutoStream& operator<<(AutoStream& s, const SkinPath& p);
AutoStream& operator>>(AutoStream& s, SkinPath& p);

} // namespace tev
