// The dictionary in both forms, the current word table, the loader through the resource manager,
// and hostile files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/textutil.h"
#include "engine/base/wstream.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/textpreprocessor.h"
#include "tests/engine/res/resfixture.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

using testing::HasSubstr;

// Copies by length, so zero bytes inside the text are kept.
std::vector<u8> bytes_of(const std::string& text) { return std::vector<u8>(text.begin(), text.end()); }

// UTF-16 little-endian, as the text form is stored.
std::vector<u8> utf16_bytes(const std::u16string& text)
{
    std::vector<u8> out;
    for (char16_t c : text) {
        // The low byte goes first whatever the machine's own byte order is: U+0141 gives 41 01. A
        // character beyond U+FFFF is already two units in the string and gives four bytes.
        out.push_back(static_cast<u8>(c & 0xFF));
        out.push_back(static_cast<u8>(c >> 8));
    }
    return out;
}

std::string utf16_file(const std::u16string& text)
{
    const std::vector<u8> b = utf16_bytes(text);
    return std::string(b.begin(), b.end());
}

// Feeds the XML from memory, with no file or manager involved, which is why messages in these
// tests name a [memory buffer].
void read_xml(Dictionary& dictionary, const std::string& text)
{
    MemBuffer buffer(BM_READ);
    std::vector<u8> data = bytes_of(text);
    buffer.swap(data);
    dictionary.load_xml(buffer);
}

// The text form goes through a WStream over the buffer, so errors of the stream, such as an open
// quote, come out of this helper too.
void read_dic(Dictionary& dictionary, const std::u16string& text)
{
    MemBuffer buffer(BM_READ);
    std::vector<u8> data = utf16_bytes(text);
    buffer.swap(data);
    WStream s(&buffer);
    dictionary.load_text(s);
}

// An empty result means that nothing was thrown. A test that looks for a piece of the message
// therefore also fails when the expected exception is missing.
template <class F>
std::string failure_of(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Asks the current word table, which make_current fills, and not a Dictionary object. A missing
// word gives a visible marker, so it is not taken for an empty one.
std::u16string word(const char* key)
{
    std::optional<std::u16string> w = dictionary_word(to_wide(key));
    return w ? *w : u"<missing>";
}

std::u16string expand(const std::string& text)
{
    std::u16string out;
    preprocess_text(text, out);
    return out;
}

TEST(DictionaryXml, NestedNamesFormDottedKeysAndTheWordExpands)
{
    Dictionary d;
    // The root element only carries the locale and adds nothing to the keys, so the first word is
    // zones.map. The last character of the title takes four bytes in UTF-8 and becomes the pair
    // D834 DD1E in UTF-16.
    read_xml(d, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<dictionary locale=\"Russian_Russia.1251\">\n"
                "  <zones><map>Map</map><home attr=\"ignored\">Home</home></zones>\n"
                "  <title>Caf\xC3\xA9 \xF0\x9D\x84\x9E</title>\n"
                "</dictionary>\n");
    EXPECT_EQ(d.locale(), "Russian_Russia.1251");
    EXPECT_TRUE(d.has_document());
    const Dictionary::Words expected = {
        {u"zones.map", u"Map"},
        {u"zones.home", u"Home"},
        {u"title", u"Caf\u00E9 \U0001D11E"},
    };
    EXPECT_EQ(d.words(), expected);

    d.make_current();
    // make_current moves the words into the current table and lets the parsed document go; before
    // the call the document was still held.
    EXPECT_FALSE(d.has_document());
    EXPECT_EQ(current_dictionary_locale(), "Russian_Russia.1251");
    EXPECT_EQ(expand("{#zones.map}"), u"Map");
    EXPECT_EQ(expand("At {#title}!"), u"At Caf\u00E9 \U0001D11E!");
}

TEST(DictionaryXml, TextsAtEveryLevel)
{
    Dictionary d;
    // Text in the root is the empty key; an element with text and children gives both; of two
    // texts around a comment the later wins; comments and other nodes give nothing.
    read_xml(d, "<root>top<a>first<!-- note -->second<b>deep</b></a><c/><![CDATA[<raw>]]></root>");
    const Dictionary::Words expected = {
        {u"", u"<raw>"},
        {u"a", u"second"},
        {u"a.b", u"deep"},
    };
    EXPECT_EQ(d.words(), expected);
    EXPECT_EQ(d.locale(), "");
}

TEST(DictionaryXml, BrokenDocumentsGiveWhatWasReadable)
{
    // What was read before the break is kept, including a text that is cut off. A broken
    // multi-byte character becomes U+FFFD, and a doubled attribute costs the element its text.
    const struct {
        const char* text;
        Dictionary::Words words;
    } cases[] = {
        {"", {}},
        {"plain text, no markup", {}},
        {"<?xml version=\"1.0\"?>", {}},
        {"<root><a>kept</a><b>cut", {{u"a", u"kept"}, {u"b", u"cut"}}},
        {"<root><a>x</b></root>", {{u"a", u"x"}}},
        {"<root><a>x</a><", {{u"a", u"x"}}},
        {"<root><a>\xE0", {{u"a", u"\uFFFD"}}},
        {"<root><a x=\"1\" x=\"2\">y</a></root>", {}},
        {"<?xml ", {}},
        {"<root><a>&#x", {}},
        {"<!-- never closed", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::LogCapture errors("error");
        Dictionary d;
        EXPECT_NO_THROW(read_xml(d, c.text));
        EXPECT_EQ(d.words(), c.words);
        // What was not read is said where errors are seen, naming the file and the cause.
        if (std::string(c.text).rfind("<root>", 0) == 0) {
            EXPECT_TRUE(errors.contains("XML dictionary [memory buffer]: ")) << errors.text();
        }
    }

    // Embedded zero bytes and random bytes.
    std::string garbage("<root><a>x</a>\0<b>y</b></root>", 31);
    // The factor 37 is odd, so the 256 steps give each byte value once. Nothing is expected of the
    // words here, only that no exception comes out.
    for (int i = 0; i < 256; ++i)
        garbage += static_cast<char>((i * 37 + 11) & 0xFF);
    Dictionary d;
    EXPECT_NO_THROW(read_xml(d, garbage));
}

TEST(DictionaryXml, NestingIsCheckedBeforeParsing)
{
    auto nested = [](int depth, const char* inner) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };

    Dictionary fits;
    // Exactly at the limit: 256 elements, the root among them, are accepted.
    read_xml(fits, nested(256, "deep"));
    ASSERT_EQ(fits.words().size(), 1u);
    // The root adds no name, so the key has 255 names of one letter and 254 dots, 509 characters
    // in all.
    EXPECT_EQ(fits.words().begin()->first.size(), 255u * 2 - 1); // "e.e. ... e", the root unnamed

    Dictionary deep;
    // The empty leaf is the 257th level. An element that closes itself counts as a level like any
    // other.
    EXPECT_THAT(failure_of([&] { read_xml(deep, nested(256, "<leaf/>")); }),
                HasSubstr("XML elements nested deeper than 256 levels."));
    // Far beyond any stack, and cut short: refused before the parser recurses.
    std::string flood;
    for (int i = 0; i < 400000; ++i)
        flood += "<e>";
    EXPECT_THAT(failure_of([&] { read_xml(deep, flood); }), HasSubstr("nested deeper than 256 levels"));

    // Tags inside comments, sections, attribute values and hidden behind a multi-byte character
    // nest nothing.
    std::string hidden = "<root>";
    // A thousand opening tags, far over the limit of 256, so counting them in any one of the three
    // places would make the read fail.
    std::string many_tags;
    for (int i = 0; i < 1000; ++i)
        many_tags += "<e>";
    hidden += "<!--" + many_tags + "-->";
    hidden += "<![CDATA[" + many_tags + "]]>";
    hidden += "<a v=\"" + many_tags + "\">ok</a>";
    hidden += "</root>";
    Dictionary flat;
    EXPECT_NO_THROW(read_xml(flat, hidden));
    EXPECT_EQ(flat.words().at(u"a"), u"ok");
}

TEST(DictionaryXml, AttributeFloodIsRefused)
{
    std::string text = "<root><a";
    // One attribute over the limit, from n0 to n1024. The names all differ, so the refusal cannot
    // come from a repeated attribute.
    for (int i = 0; i < 1025; ++i)
        text += " n" + std::to_string(i) + "=\"1\"";
    text += ">x</a></root>";
    Dictionary d;
    EXPECT_THAT(failure_of([&] { read_xml(d, text); }), HasSubstr("more than 1024 attributes"));
}

TEST(DictionaryText, BlocksAndWords)
{
    Dictionary d;
    // The byte order mark and the comment are skipped, and ASCII_CODEPAGE sets the locale without
    // becoming a word. Names of open blocks are joined by dots. The last name, dangling, has no
    // text after it and gives no word and no error.
    read_dic(d, u"\uFEFF// comment line\r\n"
                u"ASCII_CODEPAGE \"Polish_Poland.1250\"\r\n"
                u"zones {\r\n  map \"Mapa \u0141\u00F3d\u017A\"\n  inner { deep \"x\" }\n}\n"
                u"plain \"text\"\n"
                u"plain2 \"after\" { sub \"y\" }\n"
                u"dangling");
    EXPECT_EQ(d.locale(), "Polish_Poland.1250");
    const Dictionary::Words expected = {
        {u"zones.map", u"Mapa \u0141\u00F3d\u017A"},
        {u"zones.inner.deep", u"x"},
        {u"plain", u"text"},
        {u"plain2", u"after"},
        // A block after a complete word takes that word's name.
        {u"plain2.sub", u"y"},
    };
    EXPECT_EQ(d.words(), expected);

    // Open blocks at the end close silently.
    Dictionary open;
    read_dic(open, u"a { b \"c\"");
    EXPECT_EQ(open.words().at(u"a.b"), u"c");
}

TEST(DictionaryText, RepeatedKeyIsLoggedAndTheLaterTextWins)
{
    test::LogCapture errors("error");
    Dictionary d;
    read_dic(d, u"menu { quit \"Quit\" }\nmenu { quit \"Exit\" other \"o\" }\n");
    EXPECT_EQ(d.words().at(u"menu.quit"), u"Exit");
    EXPECT_THAT(errors.text(), HasSubstr("The word [\"menu.quit\"] has repeated"));
    EXPECT_THAT(errors.text(), HasSubstr("File dictionary, line 89."));
    const std::string log = errors.text();
    // The first and the last place of the text are the same, so it was logged once: for the second
    // quit, and not for other, which is new in the repeated block.
    EXPECT_EQ(log.find("has repeated"), log.rfind("has repeated"));
}

TEST(DictionaryText, StreamFailures)
{
    // A name alone at the end is forgiven, but ASCII_CODEPAGE without its value is not, and
    // neither is a bracket of the wrong kind.
    const struct {
        std::u16string text;
        const char* message;
    } cases[] = {
        {u"a \"b\" }", "Unexpected '}'. Names stack underflow"},
        {u"a \"unclosed", "quote opened on line 1 not matched."},
        {u"ASCII_CODEPAGE", "unexcepted end of file reached."},
        {u"a { b ]", "mismatched closing bracked ']'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Dictionary d;
        const std::string text = failure_of([&] { read_dic(d, c.text); });
        EXPECT_THAT(text, HasSubstr("Text stream [memory buffer] at line "));
        EXPECT_THAT(text, HasSubstr(c.message));
    }

    std::u16string deep;
    // One block more than the 256 levels that the XML form allows; here the stack of names refuses
    // it.
    for (int i = 0; i < 257; ++i)
        deep += u"n { ";
    Dictionary d;
    EXPECT_THAT(failure_of([&] { read_dic(d, deep); }), HasSubstr("Names stack overflow"));
}

TEST(DictionaryText, KeysCannotOutgrowTheFile)
{
    // One long name stacked at every level would make each key hundreds of times the file.
    std::u16string text = std::u16string(20000, u'n');
    // The 200 levels stay below the depth that is refused above, so the length has to stop this
    // one. Each key would take 200 times 20000, 4 million characters, and there are 100 of them,
    // from a text of about 21000.
    for (int i = 0; i < 200; ++i)
        text += u" {";
    for (int i = 0; i < 100; ++i)
        text += u" w" + to_wide(std::to_string(i)) + u" \"v\"";
    Dictionary d;
    EXPECT_THAT(failure_of([&] { read_dic(d, text); }), HasSubstr("dictionary keys longer than the file can hold."));
}

TEST(DictionaryText, OddAndGarbageBytes)
{
    // An odd number of bytes, zero characters, a byte order mark with nothing after it, and two
    // high surrogates with no low one.
    for (const std::string& raw : {std::string("\x01", 1), std::string("a\0\0\0b", 5), std::string("\xFF\xFE", 2),
                                   std::string("\x00\xD8\x00\xD8zz", 6)}) {
        MemBuffer buffer(BM_READ);
        std::vector<u8> data = bytes_of(raw);
        buffer.swap(data);
        Dictionary d;
        try {
            // The stream is made inside the try as well, so it may refuse the bytes already at
            // this point.
            WStream s(&buffer);
            d.load_text(s);
        } catch (const Exception&) {
            // A stream error is a fine answer; anything else is not.
        }
    }
}

TEST(DictionaryCurrent, LaterDictionariesAddAndReplace)
{
    Dictionary first;
    // The current table is shared by the whole program and outlives each test. The cur_test prefix
    // keeps these words apart from those of other tests.
    read_dic(first, u"cur_test { one \"1\" two \"2\" }");
    first.make_current();
    Dictionary second;
    read_dic(second, u"cur_test { two \"II\" three \"III\" }");
    second.make_current();
    EXPECT_EQ(word("cur_test.one"), u"1");
    // Only the word that both dictionaries have is replaced; one, which the second lacks, stays.
    EXPECT_EQ(word("cur_test.two"), u"II");
    EXPECT_EQ(word("cur_test.three"), u"III");
    EXPECT_EQ(word("cur_test.four"), u"<missing>");
}

class DictionaryLoaderTest : public test::ResFixture {
protected:
    void SetUp() override
    {
        res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
        // Kept in a member besides being handed to the manager, so a test can also call the loader
        // directly.
        loader = SharedPtr<DictionaryLoader>(new DictionaryLoader);
        res->add_loader(rtti::TypeName<Dictionary>::get(), loader);
    }
    SharedPtr<DictionaryLoader> loader;
};

TEST_F(DictionaryLoaderTest, ChoosesTheFormByExtension)
{
    // The three names differ only in the extension, and each text says which file it came from.
    write("skin/main/dic__eng.xml", "<d locale=\"en_GB\"><zones><map>Map (xml)</map></zones></d>");
    write("skin/main/dic__eng.dic", utf16_file(u"zones { map \"Map (dic)\" }"));
    write("skin/main/dic__eng.txt", "zones.map Map");

    ResHandle<Dictionary> xml("skin/main/dic__eng.xml");
    ASSERT_NE(xml.get(), nullptr);
    EXPECT_EQ(xml->locale(), "en_GB");
    xml->make_current();
    EXPECT_EQ(expand("{#zones.map}"), u"Map (xml)");

    ResHandle<Dictionary> dic("skin/main/dic__eng.dic");
    ASSERT_NE(dic.get(), nullptr);
    dic->make_current();
    // Both dictionaries hold zones.map, so the one made current last decides the text.
    EXPECT_EQ(expand("{#zones.map}"), u"Map (dic)");

    EXPECT_TRUE(loader->keep_loaded());
    ResKey other(rtti::TypeName<Dictionary>::get(), ResID("skin/main/dic__eng.txt"));
    // An unknown extension gives a null result and no exception. The loader is called directly, so
    // this is its own answer and not the manager's.
    EXPECT_FALSE(loader->load(other));
}

TEST_F(DictionaryLoaderTest, ReaderFailureBecomesTheLoadsReason)
{
    write("bad.dic", utf16_file(u"a \"b\" }"));
    // Making the handle does not throw, although the file is bad; the failure comes with get(),
    // which is why only that call is wrapped.
    ResHandle<Dictionary> bad("bad.dic");
    const std::string text = test::thrown_text([&] { bad.get(); });
    // The message holds both the manager's text and the reader's cause, so a user of the handle
    // learns why the load failed.
    EXPECT_THAT(text, HasSubstr("unable to load."));
    EXPECT_THAT(text, HasSubstr("Unexpected '}'. Names stack underflow"));
}

} // namespace
} // namespace tev
