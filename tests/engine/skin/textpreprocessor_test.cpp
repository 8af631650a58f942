// Macro expansion: dictionary words, the caller's resolver, comments, the rescan, and the bounds
// on words that expand into themselves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/base/textutil.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/textpreprocessor.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

using testing::HasSubstr;

// The word table is process-wide: every key here starts with "tp.".
void set_words(std::initializer_list<std::pair<const char16_t*, const char16_t*>> words)
{
    Dictionary d;
    for (const auto& [key, text] : words)
        d.words()[key] = text;
    d.make_current();
}

std::u16string preprocess(const std::string& text, const MacroResolver& resolver = {})
{
    std::u16string out = u"previous contents";
    preprocess_text(text, out, resolver);
    return out;
}

TEST(TextPreprocessor, MacroForms)
{
    set_words({
        {u"tp.map", u"Map"},
        {u"tp.outer", u"[{#tp.map}]"},
        {u"tp.half", u"{#tp."},
        {u"}tp", u"brace"},
        {u"tp.wide", u"\u0141\u00F3d\u017A"},
    });
    const struct {
        const char* input;
        const char16_t* output;
    } cases[] = {
        {"", u""},
        {"no macros at all", u"no macros at all"},
        {"{#tp.map}", u"Map"},
        {"Go to the {#tp.map}.", u"Go to the Map."},
        {"{#tp.missing}", u"tp.missing"},
        {"a{/ a note }b", u"ab"},
        {"{/}}x", u"x"},
        // A word holding a macro, and a macro completed across the end of an expansion.
        {"{#tp.outer}", u"[Map]"},
        {"{#tp.half}map}!", u"Map!"},
        // Braces that open nothing, and a macro never closed.
        {"{x} {} {", u"{x} {} {"},
        {"{{#tp.map}", u"{{#tp.map}"},
        {"{#tp.map", u"{#tp.map"},
        {"{#", u"{#"},
        // The name's first unit is never a closing brace; a "{" inside a name is plain.
        {"{#}x}", u"}x"},
        {"{#}tp}", u"brace"},
        // A missing word shows its key, and that is scanned again too.
        {"{#tp.{#tp.map}}", u"tp.Map"},
        {"Gr\xC3\xB6\xC3\x9F" "e {#tp.wide}", u"Gr\u00F6\u00DFe \u0141\u00F3d\u017A"},
        {"{&anything}", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(preprocess(c.input), c.output);
    }
}

TEST(TextPreprocessor, ResolverAnswersAmpersandMacros)
{
    std::vector<std::string> asked;
    const MacroResolver resolver = [&](const std::string& name, std::string& out) {
        asked.push_back(name);
        if (name == "silent")
            return true;
        if (name == "\xC3\xA9t\xC3\xA9")
            out = "summer {#tp.map}";
        return false;
    };
    set_words({{u"tp.map", u"Map"}});
    EXPECT_EQ(preprocess("{&silent}|{&unknown}|{&\xC3\xA9t\xC3\xA9}", resolver), u"||summer Map");
    EXPECT_EQ(asked, (std::vector<std::string>{"silent", "unknown", "\xC3\xA9t\xC3\xA9"}));

    // A window caption gives every name back as its own text.
    const MacroResolver echo = [](const std::string& name, std::string& out) {
        out = name;
        return true;
    };
    EXPECT_EQ(preprocess("Brindlewood {&version}", echo), u"Brindlewood version");
}

TEST(TextPreprocessor, ThrowingResolverExpandsToNothing)
{
    test::LogCapture errors("error");
    const MacroResolver broken = [](const std::string&, std::string&) -> bool { throw std::runtime_error("gone"); };
    std::u16string out;
    EXPECT_NO_THROW(preprocess_text("a{&x}b", out, broken));
    EXPECT_EQ(out, u"ab");
    EXPECT_THAT(errors.text(), HasSubstr("gone"));
}

TEST(TextPreprocessor, WordThatHoldsItselfStopsAtTheDepthLimit)
{
    set_words({{u"tp.self", u"x{#tp.self}"}, {u"tp.ping", u"{#tp.pong}"}, {u"tp.pong", u"-{#tp.ping}"}});
    {
        test::LogCapture errors("error");
        EXPECT_EQ(preprocess("<{#tp.self}>"), u"<" + std::u16string(max_macro_depth, u'x') + u"{#tp.self}>");
        EXPECT_THAT(errors.text(),
                    HasSubstr("Macro {#tp.self} left unexpanded: expansions nested deeper than 256 levels."));
    }
    {
        test::LogCapture errors("error");
        const std::u16string out = preprocess("{#tp.ping}");
        EXPECT_EQ(out, std::u16string(max_macro_depth / 2, u'-') + u"{#tp.ping}");
        const std::string log = errors.text();
        EXPECT_EQ(log.find("left unexpanded"), log.rfind("left unexpanded")); // once per text
    }
}

TEST(TextPreprocessor, WordThatDoublesItselfIsBounded)
{
    set_words({{u"tp.twice", u"ab{#tp.twice}{#tp.twice}"}});
    test::LogCapture errors("error");
    const std::u16string out = preprocess("{#tp.twice}");
    EXPECT_THAT(errors.text(), HasSubstr("too many expansions in one text"));
    EXPECT_LE(out.size(), std::size_t(max_macro_growth) + 64);
    EXPECT_EQ(out.substr(0, 4), u"abab");
}

} // namespace
} // namespace tev
