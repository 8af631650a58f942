/*
 * Turns the atoms of skin values into text and moves them to and from the text grammar and the
 * binary stream. In text, ValueAtom::parse picks the atom class from the current token and lets
 * the new atom read itself; a call parses its arguments the same way, so the two recurse into each
 * other. In binary, read_atom and FuncAtom::read recurse likewise, sharing a list of the calls
 * still being read. Evaluation goes through the skin service, which must exist by then, except for
 * constants and references. Foldable constant atoms are swapped for plain text in their holder on
 * the way.
 */
#include "engine/skin/skinatom.h"

#include <algorithm>
#include <cstring>

#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/stream.h"
#include "engine/base/tokenizer.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinio.h"

namespace tev {

namespace {

Skin& atom_skin_service()
{
    Skin* skin = Skin::instance();
    if (!skin) {
        const std::string text = "Skin value evaluated without a skin service.";
        log_error(text, __FILE__, __LINE__);
        throw Exception(text);
    }
    return *skin;
}

// The path a variable or reference names: its own path applied to the container of the node
// being read.
SkinPath target_path(const SkinPath& context, const SkinPath& path)
{
    // A context of a.b.c leaves the container a.b, and the path is resolved from there. An empty
    // context has nothing to drop, so the path is resolved against the empty path.
    SkinPath p(context);
    if (!p.empty())
        p.pop_back();
    p.resolve(path);
    return p;
}

// Tokens the value grammar takes as symbols: a constant with such a text is written escaped.
bool is_value_symbol(const std::string& text)
{
    if (text.size() != 1)
        return false;
    // These match what ValueAtom::parse and the argument loop of FuncAtom::read_text react to; a
    // symbol added there has to be added here too, or a constant with that text would not read
    // back as itself.
    switch (text[0]) {
    case '!':
    case '=':
    case '*':
    case '&':
    case '#':
    case ':':
    case '{':
    case ')':
    case '<': // at the start of a node's body it opens the tag list
        return true;
    default:
        return false;
    }
}

// Counts the calls being read inside one another.
class NestingGuard {
public:
    // The count goes up before too_deep is asked, so the 256th nested call still passes and the
    // 257th fails. The destructor takes it down again when an error unwinds the read, which keeps
    // the next read starting from zero.
    explicit NestingGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~NestingGuard() { --m_depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool too_deep() const { return m_depth > max_atom_nesting; }

private:
    int& m_depth;
};

int g_text_nesting = 0;
int g_binary_nesting = 0;
// The calls whose records are being read, outermost first: an argument that names one of them
// would make the call hold itself.
std::vector<const ValueAtom*> g_reading_atoms;

} // namespace

// Atoms come from chunk pools, one for each (final) class.
#define TEV_POOLED_ATOM(T)                                                                          \
    void* T::operator new(std::size_t) { return detail::pool_of<T>().allocate(); }                 \
    void T::operator delete(void* p) noexcept                                                      \
    {                                                                                              \
        if (p)                                                                                     \
            detail::pool_of<T>().release(p);                                                       \
    }

// The size argument can be ignored because the classes are final. Null has to be kept from
// release, which finds the block header by masking the address.
TEV_POOLED_ATOM(ConstantAtom)
TEV_POOLED_ATOM(VariableAtom)
TEV_POOLED_ATOM(RefAtom)
TEV_POOLED_ATOM(DefAtom)
TEV_POOLED_ATOM(FuncAtom)

#undef TEV_POOLED_ATOM

SharedPtr<ValueAtom> ValueAtom::parse(TStream& s)
{
    if (s.eof())
        return {};
    const std::string& t = s.token();
    SharedPtr<ValueAtom> atom;
    if (t.size() == 1) {
        switch (t[0]) {
        case ':':
        case '{':
            return {};
        case '!':
            // Steps over the escape, so that the token after it becomes constant text whatever it
            // is: "!" followed by "[=]" gives the constant "=", not a call. The other symbols stay
            // current, since each read_text expects its own.
            s.next_token();
            atom = SharedPtr<ValueAtom>(new ConstantAtom());
            break;
        case '=': atom = SharedPtr<ValueAtom>(new FuncAtom()); break;
        case '*': atom = SharedPtr<ValueAtom>(new VariableAtom()); break;
        case '&': atom = SharedPtr<ValueAtom>(new RefAtom()); break;
        case '#': atom = SharedPtr<ValueAtom>(new DefAtom()); break;
        default: break;
        }
    }
    if (!atom)
        atom = SharedPtr<ValueAtom>(new ConstantAtom());
    atom->read_text(s);
    return atom;
}

std::string fold_and_evaluate(SharedPtr<ValueAtom>& holder, const SkinPath& context)
{
    // Asking is_foldable first spares plain constants and variables the second question, which for
    // a call walks all its arguments. Once folded, the holder has a ConstantAtom and later calls
    // go straight to its text.
    if (holder->is_foldable() && holder->is_constant()) {
        // Evaluated before the holder is touched, so an exception leaves the old atom in place.
        // Only this holder changes; other handles to the old atom keep it.
        std::string text = holder->evaluate(context);
        holder = SharedPtr<ValueAtom>(new ConstantAtom(text));
        return text;
    }
    return holder->evaluate(context);
}

// Constant ---------------------------------------------------------------------------------------

std::string ConstantAtom::evaluate(const SkinPath&) const { return m_text; }

void ConstantAtom::write(BStream& s) const
{
    write_version(s, 0);
    s << m_text;
}

void ConstantAtom::read(BStream& s)
{
    detail::skip_version(s);
    s >> m_text;
    // The kept value was parsed from the old text and would otherwise be returned for the new one.
    m_parsed_tag = nullptr;
}

void ConstantAtom::keep_parsed(const void* tag, const void* value, std::size_t size) const
{
    // A value too large for the buffer is simply not kept, and its reader parses the text again
    // next time. There is one slot, so keeping a value of another type replaces the earlier one.
    if (size > max_parsed_size)
        return;
    std::memcpy(m_parsed, value, size);
    m_parsed_tag = tag;
}

void write_word(TStream& s, const std::string& text)
{
    // An empty name has to be quoted, as written bare it would leave no token at all. The cast
    // keeps characters above 127 from reaching classify as negative numbers.
    const bool word = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return detail::classify(static_cast<unsigned char>(c)) == detail::CharClass::word;
    });
    if (word)
        s.write(text.data(), static_cast<u32>(text.size()));
    else
        s << text;
}

// The bracket token ends at the first "]" outside double quotes that closes no "[" of the text.
bool fits_brackets(const std::string& text)
{
    // For "a[0]" the depth goes to 1 and back to 0, which fits. "a]" drops to -1 and fails at
    // once, while "a[" ends at 1 and fails at the end. Brackets inside double quotes are not
    // counted.
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '[')
            ++depth;
        else if (c == ']' && --depth < 0)
            return false;
    }
    return depth == 0 && !quoted;
}

void ConstantAtom::write_text(TStream& s) const
{
    // The text "*" comes out as ![*], which parse takes as a constant instead of the start of a
    // variable.
    if (is_value_symbol(m_text))
        s << "!";
    // Any other text is written quoted, which spells every text.
    if (!fits_brackets(m_text)) {
        s << m_text;
        return;
    }
    s << "[";
    if (!m_text.empty())
        s.write(m_text.data(), static_cast<u32>(m_text.size()));
    s << "]";
}

void ConstantAtom::read_text(TStream& s)
{
    m_text = s.read_token();
    m_parsed_tag = nullptr;
}

// Variable ---------------------------------------------------------------------------------------

std::string VariableAtom::evaluate(const SkinPath& context) const
{
    std::string out;
    atom_skin_service().value(out, target_path(context, m_path));
    return out;
}

void VariableAtom::write(BStream& s) const
{
    write_version(s, 0);
    s << m_path;
}

void VariableAtom::read(BStream& s)
{
    detail::skip_version(s);
    s >> m_path;
}

void VariableAtom::write_text(TStream& s) const { s << "*" << m_path; }

void VariableAtom::read_text(TStream& s)
{
    s.expect("*");
    s >> m_path;
}

// Reference --------------------------------------------------------------------------------------

std::string RefAtom::evaluate(const SkinPath& context) const { return target_path(context, m_path).str(); }

void RefAtom::write(BStream& s) const
{
    write_version(s, 0);
    s << m_path;
}

void RefAtom::read(BStream& s)
{
    detail::skip_version(s);
    s >> m_path;
}

void RefAtom::write_text(TStream& s) const { s << "&" << m_path; }

void RefAtom::read_text(TStream& s)
{
    s.expect("&");
    s >> m_path;
}

// Definition -------------------------------------------------------------------------------------

std::string DefAtom::evaluate(const SkinPath&) const { return atom_skin_service().definition(m_name); }

void DefAtom::write(BStream& s) const
{
    write_version(s, 0);
    s << m_name;
}

void DefAtom::read(BStream& s)
{
    detail::skip_version(s);
    s >> m_name;
}

void DefAtom::write_text(TStream& s) const { s << "#" << m_name; }

void DefAtom::read_text(TStream& s)
{
    s.expect("#");
    m_name = StrCache::intern(s.read_token());
}

// Function call ----------------------------------------------------------------------------------

std::string FuncAtom::evaluate(const SkinPath& context) const
{
    std::vector<std::string> texts;
    texts.reserve(m_args.size());
    // Arguments fold one by one even when the call itself can't: in =f(#n *p) the definition
    // becomes a constant at the first evaluation, while the variable is looked up each time.
    // m_args is mutable for this.
    for (SharedPtr<ValueAtom>& arg : m_args)
        texts.push_back(fold_and_evaluate(arg, context));
    return atom_skin_service().call_function(m_name, texts, context);
}

bool FuncAtom::is_constant() const
{
    // The function is asked before the arguments, so a call without arguments is as constant as
    // its function.
    if (!atom_skin_service().is_constant_function(m_name))
        return false;
    for (const SharedPtr<ValueAtom>& arg : m_args)
        if (!arg->is_constant())
            return false;
    return true;
}

void FuncAtom::write(BStream& s) const
{
    write_version(s, 0);
    s << m_name;
    s << static_cast<u32>(m_args.size());
    for (const SharedPtr<ValueAtom>& arg : m_args)
        write_atom(s, arg);
}

void FuncAtom::read(BStream& s)
{
    NestingGuard guard(g_binary_nesting);
    if (guard.too_deep())
        s.error("function calls nested deeper than 256 levels.");
    detail::skip_version(s);
    read_strcache(s, m_name);
    // Every argument reference takes at least its 4-byte id.
    const u32 count = detail::read_skin_count(s, 4);
    // Registered before the arguments are read, because the stream already knows this call by its
    // id and an argument could name it.
    g_reading_atoms.push_back(this);
    try {
        // The count was checked against the bytes left, so a damaged one can't ask for a huge
        // vector: with 100 bytes left, at most 25 arguments pass. Filling a local vector keeps
        // m_args unchanged if an argument fails.
        std::vector<SharedPtr<ValueAtom>> args(count);
        for (SharedPtr<ValueAtom>& arg : args) {
            read_atom(s, arg);
            if (!arg)
                s.error("function argument missing.");
        }
        m_args.swap(args);
    } catch (...) {
        // A failed read destroys the call, so its pointer must not stay in the list, where later
        // reads would compare against it.
        g_reading_atoms.pop_back();
        throw;
    }
    g_reading_atoms.pop_back();
}

void FuncAtom::write_text(TStream& s) const
{
    s << "=";
    write_word(s, m_name.str());
    s << "(";
    // With the constants a and b as arguments, a call of f is written =f([a] [b]).
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        if (i)
            s << " ";
        m_args[i]->write_text(s);
    }
    s << ")";
}

void FuncAtom::read_text(TStream& s)
{
    NestingGuard guard(g_text_nesting);
    if (guard.too_deep())
        s.error("function calls nested deeper than 256 levels.");
    s.expect("=");
    m_name = StrCache::intern(s.read_token());
    s.expect("(");
    std::vector<SharedPtr<ValueAtom>> args;
    // A constant ")" doesn't end the list early, because it is written with "!" in front and parse
    // consumes both tokens.
    while (!s.is(")")) {
        // At the end of the text parse would also return an empty handle; checking here reports
        // that case as a premature end and not as an unexpected symbol.
        s.check_eof();
        SharedPtr<ValueAtom> arg = ValueAtom::parse(s);
        // ":" and "{" give no value and take no token: the list would never end.
        if (!arg)
            s.error("unexpected symbol '" + s.token() + "' in the arguments of function " +
                    m_name.str() + ".");
        args.push_back(std::move(arg));
    }
    s.expect(")");
    m_args.swap(args);
}

// Atom references ---------------------------------------------------------------------------------

void write_atom(BStream& s, const SharedPtr<ValueAtom>& atom) { write_shared(s, atom); }

void read_atom(BStream& s, SharedPtr<ValueAtom>& atom)
{
    // The first type is the handle's base class and the rest are the classes that can be created
    // directly. Only calls still open are refused: an atom whose record is complete may be shared
    // by several holders.
    detail::read_skin_handle<ValueAtom, ConstantAtom, VariableAtom, RefAtom, DefAtom, FuncAtom>(
        s, atom, g_reading_atoms, "function call holds itself.");
}

} // namespace tev
