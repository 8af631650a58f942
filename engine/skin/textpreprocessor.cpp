#include "engine/skin/textpreprocessor.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/base/exception.h"
#include "engine/base/textutil.h"
#include "engine/skin/dictionary.h"

namespace tev {

namespace {

int macro_type(char16_t c)
{
    for (std::size_t i = 0; i < std::size(macro_prefixes); ++i)
        if (macro_prefixes[i] == c)
            return static_cast<int>(i);
    return -1;
}

std::u16string replacement(int type, const std::u16string& name, const MacroResolver& resolver)
{
    switch (type) {
    case 0: {
        std::optional<std::u16string> word = dictionary_word(name);
        return word ? std::move(*word) : name;
    }
    case 1: {
        if (!resolver)
            return {};
        std::string out;
        try {
            resolver(to_narrow(name), out);
        } catch (const std::exception& e) {
            log_error("Text macro resolver failed on [" + to_narrow(name) + "]: " + e.what(), __FILE__, __LINE__);
            return {};
        }
        return to_wide(out);
    }
    default:
        return {};
    }
}

// The text as a stream of units read from a stack of sources: the input at depth 0, and on top
// of it each expansion still being read, one level deeper than the deepest unit of its macro.
// Reading an expansion before what follows its macro is the rescan: a macro may begin in an
// expansion and close in the text after it.
class MacroScanner {
public:
    MacroScanner(std::u16string input, const MacroResolver& resolver) : m_resolver(resolver)
    {
        push(std::move(input), 0);
    }

    void run(std::u16string& out)
    {
        enum State { plain, prefix, first, name } state = plain;
        std::u16string pending; // the open macro's units, from its brace
        u32 pending_depth = 0;
        int type = 0;
        char16_t c;
        u32 depth;
        while (read(c, depth)) {
            switch (state) {
            case plain:
                if (c == u'{') {
                    pending.assign(1, c);
                    pending_depth = depth;
                    state = prefix;
                } else {
                    out += c;
                }
                break;
            case prefix:
                type = macro_type(c);
                pending += c;
                if (type < 0) {
                    // Not a macro; the unit after the brace is not looked at again.
                    out += pending;
                    pending.clear();
                    state = plain;
                } else {
                    pending_depth = std::max(pending_depth, depth);
                    state = first;
                }
                break;
            case first:
                // The name's first unit may be anything, a closing brace included.
                pending += c;
                pending_depth = std::max(pending_depth, depth);
                state = name;
                break;
            case name:
                pending_depth = std::max(pending_depth, depth);
                if (c != u'}') {
                    pending += c;
                    break;
                }
                expand(type, pending, pending_depth + 1, out);
                pending.clear();
                state = plain;
                break;
            }
        }
        out += pending;
    }

private:
    struct Source {
        std::u16string text;
        std::size_t pos;
        u32 depth;
    };

    void push(std::u16string text, u32 depth)
    {
        if (!text.empty())
            m_sources.push_back(Source{std::move(text), 0, depth});
    }

    bool read(char16_t& c, u32& depth)
    {
        if (m_sources.empty())
            return false;
        Source& top = m_sources.back();
        c = top.text[top.pos++];
        depth = top.depth;
        if (top.pos == top.text.size())
            m_sources.pop_back();
        return true;
    }

    // pending holds the macro without its closing brace.
    void expand(int type, const std::u16string& pending, u32 depth, std::u16string& out)
    {
        int refusal = -1;
        std::u16string text;
        if (depth > max_macro_depth) {
            refusal = 0;
        } else if (m_expansions >= max_macro_expansions) {
            refusal = 1;
        } else {
            text = replacement(type, pending.substr(2), m_resolver);
            if (text.size() > max_macro_growth - m_growth)
                refusal = 2;
        }
        if (refusal >= 0) {
            static const char* const reasons[] = {
                "expansions nested deeper than 256 levels",
                "too many expansions in one text",
                "expansions too long for one text",
            };
            if (!m_reported[refusal]) {
                m_reported[refusal] = true;
                log_error("Macro " + to_narrow(pending) + "} left unexpanded: " + reasons[refusal] + ".", __FILE__,
                          __LINE__);
            }
            out += pending;
            out += u'}';
            return;
        }
        ++m_expansions;
        m_growth += static_cast<u32>(text.size());
        push(std::move(text), depth);
    }

    const MacroResolver& m_resolver;
    std::vector<Source> m_sources;
    u32 m_expansions = 0;
    u32 m_growth = 0;
    bool m_reported[3] = {false, false, false};
};

} // namespace

void preprocess_text(const std::string& input, std::u16string& output, const MacroResolver& resolver)
{
    std::u16string out;
    MacroScanner(to_wide(input), resolver).run(out);
    output.swap(out);
}

} // namespace tev
