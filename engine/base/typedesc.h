#pragma once

// Type names and the type descriptor interface of the reflection system.
//
// Every registered type has one fixed name text ("class tev::Sprite", "enum tev::Key", "int",
// "class tev::LinearSpline<float,class tev::VectorD<float> >"). The texts are data: files, skin
// documents and messages hold them. They come from TypeNameText<T>, specialised next to each type
// (TEV_TYPE_NAME below), never from typeid.

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/base/strcache.h"
#include "engine/base/types.h"

namespace tev {

class TStream;
class BStream;
class BinaryIO;

namespace rtti {

// The name text of T. Not defined for unnamed types; specialise it right after the type's
// definition, in the header that defines the type.
template <class T>
struct TypeNameText;

template <class T>
concept has_type_name = requires {
    { TypeNameText<T>::text() } -> std::convertible_to<std::string>;
};

// A template instance's name: the template's name, then the arguments between '<' and '>',
// separated by ',' without blanks, with a blank between two closing '>'.
// template_type_name("class tev::ResHandle", {"class tev::Texture"}) gives
// "class tev::ResHandle<class tev::Texture>".
std::string template_type_name(std::string_view name, std::initializer_list<std::string> args);

template <class T>
struct TypeName {
    // Interned on the first call.
    static const StrCache& get()
    {
        static const StrCache name = StrCache::intern(std::string_view(TypeNameText<T>::text()));
        return name;
    }
    static StrCache& assign(StrCache& out)
    {
        out = get();
        return out;
    }
};

// The descriptor of one registered type: the value operations on an untyped address (storage of
// at least size() bytes), and the name-based type questions. Descriptors live in the Registry.
class TypeDesc {
public:
    explicit TypeDesc(const StrCache& name) : m_name(name) {}
    virtual ~TypeDesc() = default;
    TypeDesc(const TypeDesc&) = delete;
    TypeDesc& operator=(const TypeDesc&) = delete;

    // Default-constructs a value at where and returns its address; null where gives null.
    virtual void* construct(void* where) const = 0;
    // Ends the value's life without freeing its storage (the most-derived destructor for classes).
    virtual void destroy(void* object) const = 0;
    // Copy-constructs at where from source; null where gives null.
    virtual void* copy(const void* source, void* where) const = 0;
    virtual u32 size() const = 0;
    virtual void store_text(TStream& s, const void* object) const = 0;
    virtual void store_binary(BStream& s, const void* object) const = 0;
    virtual void load_text(TStream& s, void* object) const = 0;
    virtual void load_binary(BStream& s, void* object) const = 0;
    // The address of the object's part of the named type, or null. Here: the object itself for
    // the descriptor's own name.
    virtual void* cast(void* object, const StrCache& name) const;
    // Here: true for the descriptor's own name only.
    virtual bool is_a(const StrCache& name) const;

    // Storage for one value, as a new-expression of the type would take it, so that a created
    // object may be deleted through its virtual destructor.
    virtual u32 align() const = 0;
    virtual void* allocate() const = 0;
    virtual void deallocate(void* storage) const = 0;
    // The fewest bytes one value takes in binary (at least 1), to check counts before allocating.
    virtual u32 min_binary_size() const { return 1; }
    // The object's BinaryIO part, or null when the type has none.
    virtual BinaryIO* binary_io(void* object) const { (void)object; return nullptr; }

    const StrCache& name() const { return m_name; }

private:
    StrCache m_name;
};

} // namespace rtti
} // namespace tev

// Gives a type its fixed name text. Use at global scope or directly in namespace tev, after the
// type's definition: TEV_TYPE_NAME(tev::Sprite, "class tev::Sprite");
#define TEV_TYPE_NAME(Type, Text)                                                                  \
    template <>                                                                                    \
    struct tev::rtti::TypeNameText<Type> {                                                         \
        static std::string text() { return Text; }                                                 \
    }

TEV_TYPE_NAME(int, "int");
TEV_TYPE_NAME(float, "float");
TEV_TYPE_NAME(bool, "bool");
TEV_TYPE_NAME(std::string, "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >");
