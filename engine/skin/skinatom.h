#pragma once

// The atoms that skin values are made of: constants, variables, references, definitions and
// function calls. An atom turns into text when evaluated against the path through which its node
// is read; definitions and constant calls fold into plain constants at their first evaluation.

#include <string>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/storage.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/skin/skinpath.h"

namespace tev {

class TStream;
class ConstantAtom;

// Atoms carry their own count block like every shared object of the engine, so a handle read back
// from a binary stream always shares the one count of its atom.
class ValueAtom : public SharedObject, public TextIO {
public:
    // The atom's text, evaluated with the path through which its node is being read.
    virtual std::string evaluate(const SkinPath& context) const = 0;
    // The text can never change.
    virtual bool is_constant() const = 0;
    // The text is computed: a constant atom of this kind may be replaced by its text.
    virtual bool is_foldable() const = 0;
    // This atom when it is a plain constant text, else null.
    virtual const ConstantAtom* as_constant() const { return nullptr; }

    using SharedObject::read;
    using SharedObject::write;
    void write(TStream& s) const final { write_text(s); }
    void read(TStream& s) final { read_text(s); }
    virtual void write_text(TStream& s) const = 0;
    virtual void read_text(TStream& s) = 0;

    // The value at the stream's current token, or an empty handle at the end of the text and at
    // ":" or "{" (the token is left for the node reader).
    static SharedPtr<ValueAtom> parse(TStream& s);
};

// The atom classes are final: each comes from a chunk pool sized for exactly that class.

// "[" text "]"; a text that would read back as a symbol of the value grammar is written escaped
// with "!" in front.
class ConstantAtom final : public ValueAtom {
public:
    // From the skin's chunk pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    ConstantAtom() = default;
    explicit ConstantAtom(std::string text) : m_text(std::move(text)) {}

    std::string evaluate(const SkinPath& context) const override;
    bool is_constant() const override { return true; }
    bool is_foldable() const override { return false; }
    const ConstantAtom* as_constant() const override { return this; }
    void write(BStream& s) const override;
    void read(BStream& s) override;
    void write_text(TStream& s) const override;
    // Takes the current token's text (and forgets a kept parse).
    void read_text(TStream& s) override;

    const std::string& text() const { return m_text; }

    // The text parsed as one small value type, kept by the reader that parsed it, since the text
    // parses alike every time: a skin's base nodes are read thousands of times over. The tag
    // names the type; the value is that type's bytes (trivially copyable, at most 16 bytes).
    static constexpr std::size_t max_parsed_size = 16;
    const void* parsed(const void* tag) const { return m_parsed_tag == tag ? m_parsed : nullptr; }
    void keep_parsed(const void* tag, const void* value, std::size_t size) const;

private:
    std::string m_text;
    mutable const void* m_parsed_tag = nullptr;
    alignas(8) mutable unsigned char m_parsed[max_parsed_size];
};

// "*" path: the value of the node the path names, resolved against the container of the node
// being read.
class VariableAtom final : public ValueAtom {
public:
    // From the skin's chunk pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    VariableAtom() = default;
    explicit VariableAtom(const SkinPath& path) : m_path(path) {}

    std::string evaluate(const SkinPath& context) const override;
    bool is_constant() const override { return false; }
    bool is_foldable() const override { return false; }
    void write(BStream& s) const override;
    void read(BStream& s) override;
    void write_text(TStream& s) const override;
    void read_text(TStream& s) override;

    const SkinPath& path() const { return m_path; }

private:
    SkinPath m_path;
};

// "&" path: the dotted text of the path a variable would build; no node is looked up.
class RefAtom final : public ValueAtom {
public:
    // From the skin's chunk pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    RefAtom() = default;
    explicit RefAtom(const SkinPath& path) : m_path(path) {}

    std::string evaluate(const SkinPath& context) const override;
    bool is_constant() const override { return false; }
    bool is_foldable() const override { return false; }
    void write(BStream& s) const override;
    void read(BStream& s) override;
    void write_text(TStream& s) const override;
    void read_text(TStream& s) override;

    const SkinPath& path() const { return m_path; }

private:
    SkinPath m_path;
};

// "#" name: the text of a named definition of the skin service.
class DefAtom final : public ValueAtom {
public:
    // From the skin's chunk pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    DefAtom() = default;
    explicit DefAtom(StrCache name) : m_name(name) {}

    std::string evaluate(const SkinPath& context) const override;
    bool is_constant() const override { return true; }
    bool is_foldable() const override { return true; }
    void write(BStream& s) const override;
    void read(BStream& s) override;
    void write_text(TStream& s) const override;
    void read_text(TStream& s) override;

    StrCache name() const { return m_name; }

private:
    StrCache m_name;
};

// "=" name "(" arguments ")": a skin function called with the evaluated argument texts.
class FuncAtom final : public ValueAtom {
public:
    // From the skin's chunk pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    FuncAtom() = default;
    FuncAtom(StrCache name, std::vector<SharedPtr<ValueAtom>> args) : m_name(name), m_args(std::move(args)) {}

    // Folds the arguments in their holders, which copies of the call share.
    std::string evaluate(const SkinPath& context) const override;
    // The function is constant and so is every argument; an unknown function fails here.
    bool is_constant() const override;
    bool is_foldable() const override { return true; }
    void write(BStream& s) const override;
    void read(BStream& s) override;
    void write_text(TStream& s) const override;
    // An argument list that meets ":" or "{" or the end of the text fails.
    void read_text(TStream& s) override;

    StrCache name() const { return m_name; }
    const std::vector<SharedPtr<ValueAtom>>& args() const { return m_args; }

private:
    StrCache m_name;
    mutable std::vector<SharedPtr<ValueAtom>> m_args;
};

// The text of the held atom (which must exist), after replacing a foldable constant atom by a
// constant holding its text. A failed evaluation leaves the holder unchanged.
std::string fold_and_evaluate(SharedPtr<ValueAtom>& holder, const SkinPath& context);

// Whether "[" text "]" reads back as the text: its brackets pair outside double quotes and its
// double quotes close. Texts that do not fit are written quoted.
bool fits_brackets(const std::string& text);

// Writes a name (a tag, a function name) as it is when it reads back as one word token, else quoted.
void write_word(TStream& s, const std::string& text);

// The atom reference form: the object (type name and record the first time) and its count block.
// Reading checks that the object is an atom and that a call does not hold itself.
void write_atom(BStream& s, const SharedPtr<ValueAtom>& atom);
void read_atom(BStream& s, SharedPtr<ValueAtom>& atom);

// Most nested calls one value may hold, in text and in binary.
constexpr int max_atom_nesting = 256;

// The skin block of register_all: enters the skin node and the five atom classes into the type
// registry, in that order, and queues the skin service's standard start-up actions (once).
void register_skin_types();

} // namespace tev

TEV_TYPE_NAME(tev::ConstantAtom, "class tev::ConstantAtom");
TEV_TYPE_NAME(tev::VariableAtom, "class tev::VariableAtom");
TEV_TYPE_NAME(tev::RefAtom, "class tev::RefAtom");
TEV_TYPE_NAME(tev::DefAtom, "class tev::DefAtom");
TEV_TYPE_NAME(tev::FuncAtom, "class tev::FuncAtom");
