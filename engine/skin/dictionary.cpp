#include "engine/skin/dictionary.h"

#include <tinyxml.h>

#include <algorithm>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"
#include "engine/base/wstream.h"

namespace tev {

struct Dictionary::Document {
    TiXmlDocument xml;
};

namespace {

constexpr u32 k_max_xml_attributes = 1024;

Dictionary::Words& current_words()
{
    static Dictionary::Words words;
    return words;
}

std::string& current_locale()
{
    static std::string locale;
    return locale;
}

// Keys are built from names on the way down, so stacked names can make keys that are far longer
// than the file. The units spent on keys are bounded by a multiple of the file's size, which no
// real dictionary comes near.
class KeyBudget {
public:
    explicit KeyBudget(u64 file_bytes) : m_left(4 * file_bytes + 65536) {}
    // False when the key does not fit any more.
    bool charge(std::size_t units)
    {
        if (units > m_left)
            return false;
        m_left -= units;
        return true;
    }

private:
    u64 m_left;
};

const char* const k_budget_text = "dictionary keys longer than the file can hold.";

// Walks a document as TinyXML's parser does, through TinyXML's own character primitives but
// without recursion or building anything, to learn how deep its elements nest before the
// recursive parser meets them. Where the parser would stop on an error, the walk stops too.
class XmlShape : public TiXmlBase {
public:
    enum Verdict { fits, too_deep, too_many_attributes };

    static Verdict check(const char* p, u32 max_depth, u32 max_attributes)
    {
        constexpr TiXmlEncoding E = TIXML_ENCODING_UTF8;
        std::vector<std::string> open; // the end tag of every open element, innermost last
        p = SkipWhiteSpace(p, E);
        while (p && *p) {
            if (open.empty()) {
                // The document level: text ends the parse.
                if (*p != '<')
                    return fits;
            } else if (*p != '<') {
                // Text inside an element runs to the next '<'.
                std::string text;
                p = ReadText(p, &text, true, "<", false, E);
                if (!p)
                    return fits;
                --p;
                p = SkipWhiteSpace(p, E);
                continue;
            } else if (StringEqual(p, "</", false, E)) {
                const std::string& end = open.back();
                if (!StringEqual(p, end.c_str(), false, E))
                    return fits;
                p = SkipWhiteSpace(p + end.size(), E);
                if (!p || *p != '>')
                    return fits;
                open.pop_back();
                p = SkipWhiteSpace(p + 1, E);
                continue;
            }
            // A node starting at '<'.
            if (StringEqual(p, "<?xml", true, E)) {
                p = declaration(p + 5);
            } else if (StringEqual(p, "<!--", false, E)) {
                p += 4;
                while (*p && !StringEqual(p, "-->", false, E))
                    ++p;
                if (*p)
                    p += 3;
            } else if (StringEqual(p, "<![CDATA[", false, E)) {
                p += 9;
                while (*p && !StringEqual(p, "]]>", false, E))
                    ++p;
                std::string text;
                p = ReadText(p, &text, false, "]]>", false, E);
            } else if (StringEqual(p, "<!", false, E) ||
                       !(IsAlpha(static_cast<unsigned char>(p[1]), E) || p[1] == '_')) {
                ++p;
                while (*p && *p != '>')
                    ++p;
                if (*p == '>')
                    ++p;
            } else {
                // An element: its name, then attributes up to "/>" or ">". It counts as nested
                // from its start, whether it opens, closes at once or breaks off.
                if (open.size() + 1 > max_depth)
                    return too_deep;
                std::string name;
                p = SkipWhiteSpace(p + 1, E);
                if (p)
                    p = ReadName(p, &name, E);
                if (!p || !*p)
                    return fits;
                std::vector<std::string> attributes;
                bool opened = false;
                for (;;) {
                    p = SkipWhiteSpace(p, E);
                    if (!p)
                        return fits;
                    if (*p == '/') {
                        if (p[1] != '>')
                            return fits;
                        p += 2;
                        break;
                    }
                    if (*p == '>') {
                        ++p;
                        opened = true;
                        break;
                    }
                    std::string attribute_name;
                    p = attribute(p, attribute_name);
                    if (!p || !*p)
                        return fits;
                    // The parser refuses a repeated attribute, and looks each one up in a list.
                    if (std::find(attributes.begin(), attributes.end(), attribute_name) != attributes.end())
                        return fits;
                    if (attributes.size() >= max_attributes)
                        return too_many_attributes;
                    attributes.push_back(std::move(attribute_name));
                }
                if (opened)
                    open.push_back("</" + name);
            }
            if (!p)
                return fits;
            p = SkipWhiteSpace(p, E);
        }
        return fits;
    }

private:
    static const char* attribute(const char* p, std::string& name)
    {
        constexpr TiXmlEncoding E = TIXML_ENCODING_UTF8;
        p = SkipWhiteSpace(p, E);
        if (!p)
            return nullptr;
        p = ReadName(p, &name, E);
        if (!p || !*p)
            return nullptr;
        p = SkipWhiteSpace(p, E);
        if (!p || *p != '=')
            return nullptr;
        p = SkipWhiteSpace(p + 1, E);
        if (!p)
            return nullptr;
        std::string value;
        if (*p == '\'')
            return ReadText(p + 1, &value, false, "'", false, E);
        if (*p == '"')
            return ReadText(p + 1, &value, false, "\"", false, E);
        while (*p && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '\'' || *p == '"')
                return nullptr;
            ++p;
        }
        return p;
    }

    // After "<?xml": up to the first '>' outside the version, encoding and standalone values.
    static const char* declaration(const char* p)
    {
        constexpr TiXmlEncoding E = TIXML_ENCODING_UTF8;
        while (p && *p) {
            if (*p == '>')
                return p + 1;
            p = SkipWhiteSpace(p, E);
            // TinyXML asserts when asked to compare at the terminator.
            if (!p || !*p)
                return nullptr;
            if (StringEqual(p, "version", true, E) || StringEqual(p, "encoding", true, E) ||
                StringEqual(p, "standalone", true, E)) {
                std::string name;
                p = attribute(p, name);
            } else {
                while (*p && *p != '>' && !IsWhiteSpace(*p))
                    ++p;
            }
        }
        return nullptr;
    }
};

void read_xml_element(const TiXmlElement& element, const std::u16string& key, Dictionary::Words& words,
                      KeyBudget& budget, u32 depth, const std::string& source)
{
    // The shape check bounds the nesting before parsing; this guards the recursion by itself.
    if (depth > max_dictionary_depth)
        TEV_THROW(Exception, "Stream " + source + ": XML elements nested deeper than 256 levels.");
    for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlElement* child = node->ToElement()) {
            const std::u16string name = to_wide(child->Value());
            if (!budget.charge(key.size() + 1 + name.size()))
                TEV_THROW(Exception, "Stream " + source + ": " + k_budget_text);
            read_xml_element(*child, key.empty() ? name : key + u"." + name, words, budget, depth + 1, source);
        } else if (const TiXmlText* text = node->ToText()) {
            if (!budget.charge(key.size()))
                TEV_THROW(Exception, "Stream " + source + ": " + k_budget_text);
            // Up to the first zero byte: a character cut by the end of the file is padded with them.
            words[key] = utf8_to_wide(text->Value());
        }
    }
}

// The bytes from the buffer's position on, followed by four zero bytes: the parser needs the
// terminator, and its multi-byte character step may run up to three bytes past the last one.
std::vector<char> read_all(Buffer& buffer)
{
    const u32 size = buffer.size();
    if (size > k_max_file_size)
        TEV_THROW(Exception, "Stream " + buffer.name() + ": file larger than 256 MiB.");
    std::vector<char> data(static_cast<std::size_t>(size) + 4, '\0');
    u32 done = 0;
    while (done < size) {
        const u32 n = buffer.read(data.data() + done, size - done);
        if (n == 0)
            break;
        done += n;
    }
    data.resize(static_cast<std::size_t>(done) + 4);
    return data;
}

} // namespace

Dictionary::Dictionary() = default;

Dictionary::~Dictionary() = default;

void Dictionary::load_xml(Buffer& buffer)
{
    const std::string source = buffer.name();
    const std::vector<char> data = read_all(buffer);

    switch (XmlShape::check(data.data(), max_dictionary_depth, k_max_xml_attributes)) {
    case XmlShape::fits:
        break;
    case XmlShape::too_deep:
        TEV_THROW(Exception, "Stream " + source + ": XML elements nested deeper than 256 levels.");
    case XmlShape::too_many_attributes:
        TEV_THROW(Exception, "Stream " + source + ": XML element with more than 1024 attributes.");
    }

    SharedPtr<Document> document(new Document);
    m_document = document;
    document->xml.Parse(data.data(), nullptr, TIXML_ENCODING_UTF8);
    // The game goes on with what was read (raw keys show for the rest): the error channel says why.
    if (document->xml.Error())
        error_log() << "XML dictionary " << source.c_str() << ": " << document->xml.ErrorDesc() << " (line "
                    << document->xml.ErrorRow() << ", column " << document->xml.ErrorCol() << ")" << t_io::endl;

    m_words.clear();
    const TiXmlElement* root = document->xml.FirstChildElement();
    if (!root)
        return;
    if (const char* locale = root->Attribute("locale"))
        m_locale = locale;
    KeyBudget budget(data.size());
    read_xml_element(*root, std::u16string(), m_words, budget, 1, source);
}

void Dictionary::load_text(WStream& s)
{
    std::vector<std::u16string> names;
    std::u16string last;
    bool waiting_value = false;
    KeyBudget budget(s.size());
    while (!s.eof()) {
        if (s.is(u"{")) {
            if (names.size() >= max_dictionary_depth)
                s.error("Names stack overflow: blocks nested deeper than 256 levels");
            s.skip_token();
            names.push_back(last);
            waiting_value = false;
        } else if (s.is(u"}")) {
            if (names.empty())
                s.error("Unexpected '}'. Names stack underflow");
            s.skip_token();
            names.pop_back();
            waiting_value = false;
        } else if (!waiting_value) {
            last = s.read_token();
            if (last == u"ASCII_CODEPAGE")
                m_locale = to_narrow(s.read_token());
            else
                waiting_value = true;
        } else {
            std::size_t length = last.size();
            for (const std::u16string& name : names)
                length += name.size() + 1;
            if (!budget.charge(length))
                s.error(k_budget_text);
            std::u16string key;
            key.reserve(length);
            for (const std::u16string& name : names) {
                key += name;
                key += u'.';
            }
            key += last;
            auto [it, added] = m_words.try_emplace(std::move(key));
            if (!added)
                log_error("The word [" + quote_text(to_narrow(it->first)) + "] has repeated", "dictionary", 89);
            it->second = s.read_token();
            waiting_value = false;
        }
    }
}

void Dictionary::make_current()
{
    m_document = nullptr;
    Words& table = current_words();
    for (const auto& [key, text] : m_words)
        table[key] = text;
    if (!m_locale.empty()) {
        current_locale() = m_locale;
        Log::get("dictionary") << "Dictionary locale " << quote_text(m_locale).c_str() << t_io::endl;
    }
}

std::optional<std::u16string> dictionary_word(const std::u16string& key)
{
    const Dictionary::Words& table = current_words();
    auto it = table.find(key);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

const std::string& current_dictionary_locale() { return current_locale(); }

SharedPtr<Resource> DictionaryLoader::load_from_file(const ResKey& key, const SharedPtr<ResFile>& file)
{
    const std::string extension = key_extension(key);
    if (extension != "dic" && extension != "xml")
        return {};
    Buffer& buffer = *file->buffer;
    SharedPtr<Dictionary> dictionary(new Dictionary);
    if (extension == "dic") {
        if (buffer.size() > k_max_file_size)
            TEV_THROW(Exception, "Stream " + buffer.name() + ": file larger than 256 MiB.");
        WStream s(&buffer);
        dictionary->load_text(s);
    } else {
        dictionary->load_xml(buffer);
    }
    return dictionary;
}

} // namespace tev
