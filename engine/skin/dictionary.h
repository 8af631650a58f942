#pragma once

// The texts of one language. Each word has a dotted key ("zones.map"); skin texts name words
// through "{#key}" macros. A dictionary is a resource read from XML (nested element names form the
// keys, the root's "locale" attribute names the locale) or from the 16-bit ".dic" text form
// (nested name "{" ... "}" blocks). Making a dictionary current copies its words into the one
// process-wide word table the text preprocessor reads.
//
// No C locale is ever set: all text is UTF-8 and converted by our own codec. The locale a
// dictionary names is kept and logged only.

#include <map>
#include <optional>
#include <string>

#include "engine/base/sharedptr.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/res/resloader.h"
#include "engine/res/resource.h"

namespace tev {

class Buffer;
class WStream;

class Dictionary : public Resource {
public:
    using Words = std::map<std::u16string, std::u16string>;

    Dictionary();
    ~Dictionary() override;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Reads the XML form from the buffer's position to its end. Parse errors are not failures:
    // the words are whatever the readable part of the document gives, and a document without an
    // element gives none. Fails ("Stream <name>: ...", logged) only for a file beyond 256 MiB,
    // elements nested deeper than 256 levels or an element with more than 1024 attributes (both
    // checked before the parser runs), and keys far longer than the file could spell out.
    void load_xml(Buffer& buffer);
    // Reads the text form. Fails through the stream: "Unexpected '}'. Names stack underflow",
    // blocks nested deeper than 256 levels, over-long keys and the tokenizer's own errors. A
    // repeated key is logged ("The word [<key>] has repeated") and takes the later text.
    void load_text(WStream& s);

    // Drops the parsed document, copies every word into the current word table (keys it lacks
    // keep their old texts) and, when the dictionary names a locale, keeps and logs that name.
    void make_current();

    const Words& words() const { return m_words; }
    Words& words() { return m_words; }
    const std::string& locale() const { return m_locale; }
    // True from reading the XML form until the dictionary is made current.
    bool has_document() const { return static_cast<bool>(m_document); }

    struct Document;

private:
    Words m_words;
    std::string m_locale;
    SharedPtr<Document> m_document;
};

// The text of the key in the current word table, or nothing.
std::optional<std::u16string> dictionary_word(const std::u16string& key);

// The locale named by the last dictionary made current that named one; empty before.
const std::string& current_dictionary_locale();

// Dictionaries by file extension: "dic" the text form, "xml" the XML form, any other extension no
// resource (the manager asks its next loader). Keeps its dictionaries loaded. The skin service
// registers it for TypeName<Dictionary> when it initialises.
class DictionaryLoader : public SimpleResLoader {
public:
    SharedPtr<Resource> load_from_file(const ResKey& key, const SharedPtr<ResFile>& file) override;
};

// The deepest nesting of elements or blocks a dictionary file may hold.
constexpr u32 max_dictionary_depth = 256;

} // namespace tev

TEV_TYPE_NAME(tev::Dictionary, "class tev::Dictionary");
