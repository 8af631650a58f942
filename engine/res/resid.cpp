/*
 * Converts resource identities to and from text and binary streams, and builds the reference
 * strings that error texts carry.
 */
#include "engine/res/resid.h"

#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {

TStream& operator<<(TStream& s, const ResID& id)
{
    return s << id.name.str() << " " << static_cast<int>(id.number);
}

TStream& operator>>(TStream& s, ResID& id)
{
    FilePath name;
    int number = 0;
    // Both tokens go into locals first, so a read that throws leaves the id unchanged.
    s >> name >> number;
    id.name = name;
    id.number = number;
    return s;
}

AutoStream& operator<<(AutoStream& s, const ResID& id)
{
    // The u8 type keeps the version to one byte; the order must match the reader below.
    return s << u8(0) << id.name.str() << id.number;
}

AutoStream& operator>>(AutoStream& s, ResID& id)
{
    u8 version = 0;
    s >> version;
    std::string name;
    s >> name;
    id.name = FilePath::raw(std::move(name));
    s >> id.number;
    return s;
}

std::string typed_reference(const StrCache& type, const ResID& id)
{
    StringStream text;
    text << type << " " << id.name.str() << " " << static_cast<int>(id.number);
    return text.str();
}

std::string res_error_text(const ResKey& key, const std::string& text)
{
    return "[" + typed_reference(key) + "] " + text;
}

} // namespace tev
