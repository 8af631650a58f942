#pragma once

// The text storage of a class: its TextIO operations when it derives from TextIO, otherwise the
// refusal "<type name>unable to store this type to stream." / "...unable to load this type from
// stream." as a CoreException.

#include <type_traits>

#include "engine/base/typedesc.h"

namespace tev {

class TextIO;

namespace rtti {

[[noreturn]] void refuse_text_store(const StrCache& type_name);
[[noreturn]] void refuse_text_load(const StrCache& type_name);

template <class T>
struct is_serializable {
    // TextIO may be incomplete here: only a class that derives from it needs its definition.
    static constexpr bool value = std::is_base_of_v<TextIO, T>;

    static void store(TStream& s, const T& v)
    {
        if constexpr (value) {
            using IO = typename std::conditional<true, TextIO, T>::type;
            static_cast<IO&>(const_cast<T&>(v)).write(s);
        } else {
            (void)s;
            (void)v;
            refuse_text_store(TypeName<T>::get());
        }
    }

    static void load(TStream& s, T& v)
    {
        if constexpr (value) {
            using IO = typename std::conditional<true, TextIO, T>::type;
            static_cast<IO&>(v).read(s);
        } else {
            (void)s;
            (void)v;
            refuse_text_load(TypeName<T>::get());
        }
    }
};

} // namespace rtti
} // namespace tev
