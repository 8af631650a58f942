#pragma once

// A resource's identity (file name and number) and the key the manager files it under (type and
// identity), with their text and binary forms.

#include <string>

#include "engine/base/files.h"
#include "engine/base/strcache.h"
#include "engine/base/types.h"

namespace tev {

class AutoStream;
class TStream;

struct ResID {
    // Normalised whenever it is set from a text; the binary form reads it back as stored.
    FilePath name;
    // Its meaning belongs to the loader of the resource's type; the same file under two numbers is
    // two resources.
    i32 number = 0;

    ResID() = default;
    ResID(const FilePath& n, i32 num = 0) : name(n), number(num) {}
    ResID(const char* n, i32 num = 0) : name(n), number(num) {}
    ResID(const std::string& n, i32 num = 0) : name(n), number(num) {}

    friend bool operator==(const ResID& a, const ResID& b)
    {
        return a.number == b.number && a.name == b.name;
    }
    // Names as byte strings first, then the numbers as unsigned values (-1 sorts after 5).
    friend bool operator<(const ResID& a, const ResID& b)
    {
        const int c = a.name.str().compare(b.name.str());
        if (c != 0)
            return c < 0;
        return static_cast<u32>(a.number) < static_cast<u32>(b.number);
    }
};

struct ResKey {
    // The registered name of the resource's class; the empty value stands for no type.
    StrCache type;
    ResID id;

    ResKey() = default;
    ResKey(const StrCache& t, const ResID& i) : type(t), id(i) {}

    friend bool operator==(const ResKey& a, const ResKey& b) { return a.type == b.type && a.id == b.id; }
};

// The quoted name, a blank and the number in decimal.
TStream& operator<<(TStream& s, const ResID& id);
// A path token (normalised) and an integer token (radix suffixes allowed).
TStream& operator>>(TStream& s, ResID& id);
// Version byte 0, the name as a 4-byte length and its bytes, the 4-byte number. The version byte
// read back is not checked; a short read fails with "unexpected end of buffer.".
AutoStream& operator<<(AutoStream& s, const ResID& id);
AutoStream& operator>>(AutoStream& s, ResID& id);

// The form used in log lines and error texts: the quoted type name, a blank, the quoted name, a
// blank, the number.
std::string typed_reference(const StrCache& type, const ResID& id);
inline std::string typed_reference(const ResKey& key) { return typed_reference(key.type, key.id); }

// The text of a ResException about a resource: "[" + typed reference + "] " + text (the exception
// adds its "Res: " prefix).
std::string res_error_text(const ResKey& key, const std::string& text);

} // namespace tev
