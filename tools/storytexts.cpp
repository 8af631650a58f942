/*
 * Reads the story's words from a JSON file, holds them against the manifest's ids and writes them
 * out as an XML dictionary and as skin text. read_story_texts fills a StoryTexts; dictionary_text
 * passes it through check_story_texts before it builds and prints a tree of Word nodes. Both walk
 * the list that entries makes, so the keys that are checked are the keys that are written.
 * talk_phrases_text and faces_text take the same StoryTexts without checking it, and are tied
 * together by the node name talk_faces.<speaker>. Nothing is kept between calls.
 */
#include "tools/storytexts.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <stdexcept>

// The JSON reader pulls in Boost.Bind, whose global placeholders are fine here.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace tev::tools {

namespace {

namespace pt = boost::property_tree;

// The dictionary's words as nested elements: "a.b.c" is <a><b><c>text</c></b></a>; a key may
// hold text and further keys.
struct Word {
    std::string text;
    // Sorted by name, so the document's order does not depend on the order of the manifest.
    std::map<std::string, Word> children;
};

// A word without children stays on one line. With children its text comes first, then each child
// on its own line, and the closing tag is indented to match the opening one. Only the text is
// escaped, so the parts of a key must be valid element names.
void write_word(std::ostringstream& out, const std::string& name, const Word& w, int depth)
{
    out << std::string(std::size_t(depth) * 2, ' ') << "<" << name << ">" << xml_escaped(w.text);
    if (!w.children.empty()) {
        out << "\n";
        for (const auto& [child, word] : w.children)
            write_word(out, child, word, depth + 1);
        out << std::string(std::size_t(depth) * 2, ' ');
    }
    out << "</" << name << ">\n";
}

// A section that is absent gives an empty map, so its ids show up later as keys without text. When
// a key is repeated the last value stays.
std::map<std::string, std::string> string_map(const pt::ptree& tree, const std::string& section)
{
    std::map<std::string, std::string> out;
    if (const auto child = tree.get_child_optional(pt::ptree::path_type(section, '/')))
        for (const auto& [key, value] : *child)
            out[key] = value.get_value<std::string>();
    return out;
}

// "speaker: text"; the speaker is one word of lower-case letters.
StoryPhrase phrase_of(const std::string& line, const std::string& talk)
{
    // Only the first ": " divides the line: "wren: Look: there" gives the speaker wren and the
    // text "Look: there". The colon == 0 test is needed because all_of is true for an empty range.
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0 ||
        !std::all_of(line.begin(), line.begin() + std::ptrdiff_t(colon), [](char c) { return c >= 'a' && c <= 'z'; }))
        throw std::runtime_error("talk " + talk + ": a phrase is written \"speaker: text\": " + line);
    return StoryPhrase{line.substr(0, colon), line.substr(colon + 2), {}};
}

// The elements of a JSON array get empty keys in a property tree, which is how a list is told from
// an object. A value without children counts as an object and gives a talk with no phrases, which
// the check reports if the manifest has that talk.
StoryTalk talk_of(const pt::ptree& value, const std::string& id)
{
    StoryTalk talk;
    // A list of phrases, or an object with the phrases and the replies.
    const bool list = !value.empty() && value.begin()->first.empty();
    // The optional is a temporary, but it refers to a node inside value, so the pointer stays good
    // while value lives. It is null when the object has no phrases.
    const pt::ptree* phrases = list ? &value : value.get_child_optional("phrases").get_ptr();
    if (phrases)
        for (const auto& [key, line] : *phrases)
            talk.phrases.push_back(phrase_of(line.get_value<std::string>(), id));
    if (!list) {
        talk.replies = string_map(value, "replies");
        // The pictures beside the phrases, in their order ("" for none).
        if (const auto pictures = value.get_child_optional("pictures")) {
            // Pictures go to phrases by position, so the phrases must be read before this. A
            // shorter list leaves the later phrases without a picture; a longer one would write
            // past the end and is refused.
            std::size_t k = 0;
            for (const auto& [key, picture] : *pictures) {
                if (k >= talk.phrases.size())
                    throw std::runtime_error("talk " + id + ": more pictures than phrases");
                talk.phrases[k++].picture = picture.get_value<std::string>();
            }
        }
    }
    return talk;
}

// Reduces a text to lower-case words with single spaces between them, so case and punctuation do
// not count in a comparison: "Loc7 - enter!" becomes "loc7 enter".
std::string normalized(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for bytes outside ASCII.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            out += char(std::tolower(u));
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Every key with its words, as the dictionary holds them.
std::vector<std::pair<std::string, std::string>> entries(const StoryKeys& keys, const StoryTexts& texts)
{
    // A key without words is listed with an empty text rather than left out, so that the check can
    // name it.
    std::vector<std::pair<std::string, std::string>> out;
    const auto find = [](const std::map<std::string, std::string>& in, const std::string& id) {
        const auto it = in.find(id);
        return it == in.end() ? std::string() : it->second;
    };
    for (int room : keys.rooms)
        out.emplace_back("location.room" + std::to_string(room), find(texts.rooms, std::to_string(room)));
    for (int mission : keys.missions)
        out.emplace_back("missions.m" + std::to_string(mission), find(texts.missions, std::to_string(mission)));
    for (const std::string& id : keys.things)
        out.emplace_back("things." + id, find(texts.things, id));
    for (const std::string& id : keys.cargo) {
        const auto it = texts.cargo.find(id);
        out.emplace_back("cargo." + id + ".name", it == texts.cargo.end() ? std::string() : it->second.first);
        out.emplace_back("cargo." + id + ".desc", it == texts.cargo.end() ? std::string() : it->second.second);
    }
    for (const std::string& id : keys.tasks)
        out.emplace_back("tasks." + id, find(texts.tasks, id));
    for (const auto& [id, replies] : keys.talks) {
        // The replies are taken from the manifest and the phrases from the texts. A talk "ferry"
        // with two phrases and the reply "pay" gives talks.ferry, talks.ferry.p1 and
        // talks.ferry.pay. Without phrases it still gives talks.ferry, with an empty text.
        const auto it = texts.talks.find(id);
        const StoryTalk* talk = it == texts.talks.end() ? nullptr : &it->second;
        // The first phrase is talks.<id>, the one after k others talks.<id>.p<k>.
        if (!talk || talk->phrases.empty())
            out.emplace_back("talks." + id, std::string());
        else
            for (std::size_t k = 0; k < talk->phrases.size(); ++k)
                out.emplace_back("talks." + id + (k ? ".p" + std::to_string(k) : std::string()), talk->phrases[k].text);
        for (const std::string& reply : replies)
            out.emplace_back("talks." + id + "." + reply, talk ? find(talk->replies, reply) : std::string());
    }
    for (const std::string& key : keys.dictionary)
        out.emplace_back(key, find(texts.words, key));
    return out;
}

// The reverse of what entries finds: a text whose id the manifest lacks, such as a misspelled one.
// It is a template because the sections map their ids to different types.
template <class Map>
void refuse_unknown(const Map& texts, const std::set<std::string>& known, const std::string& section)
{
    for (const auto& [id, text] : texts)
        if (!known.count(id))
            throw std::runtime_error("the texts name " + section + " " + id + ", which the manifest does not have");
}

} // namespace

namespace {

// The sections of the texts file.
StoryTexts texts_of(const pt::ptree& tree, const std::filesystem::path& file)
{
    // get_child throws when speakers, cargo or talks is absent, while the sections read through
    // string_map may be left out.
    StoryTexts texts;
    for (const auto& [id, s] : tree.get_child("speakers"))
        texts.speakers[id] = Speaker{s.get<std::string>("face"), s.get<std::string>("side")};
    texts.rooms = string_map(tree, "rooms");
    texts.missions = string_map(tree, "missions");
    texts.things = string_map(tree, "things");
    texts.tasks = string_map(tree, "tasks");
    texts.words = string_map(tree, "words");
    for (const auto& [id, c] : tree.get_child("cargo")) {
        std::vector<std::string> pair;
        for (const auto& [k, v] : c)
            pair.push_back(v.get_value<std::string>());
        if (pair.size() != 2)
            throw std::runtime_error(file.string() + ": cargo " + id + " is [name, description]");
        texts.cargo[id] = {pair[0], pair[1]};
    }
    for (const auto& [id, t] : tree.get_child("talks"))
        texts.talks[id] = talk_of(t, id);
    // The side is later written into the skin text as it stands, so other words are stopped here.
    for (const auto& [id, speaker] : texts.speakers)
        if (speaker.side != "left" && speaker.side != "right" && speaker.side != "center")
            throw std::runtime_error(file.string() + ": speaker " + id + " has no side (left, right or center)");
    return texts;
}

} // namespace

pt::ptree read_json_file(const std::filesystem::path& file)
{
    pt::ptree tree;
    try {
        pt::read_json(file.string(), tree);
    } catch (const pt::json_parser_error& e) {
        // Rethrown as a plain runtime_error, so the handler for ptree_error in read_story_texts
        // does not catch it and put the file name in front of a message that already has it.
        throw std::runtime_error(e.what());
    }
    return tree;
}

StoryTexts read_story_texts(const std::filesystem::path& file)
{
    try {
        return texts_of(read_json_file(file), file);
    } catch (const pt::ptree_error& e) {
        // Errors about a missing path or a bad value do not say which file they come from. The
        // runtime_errors thrown while reading pass by this handler unchanged.
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}


// Examples: "missions.m2" gives "mission_2", "talks.ferry.p1" gives "ferry" and "cargo.rope.desc"
// gives "rope".
std::string placeholder_id(const std::string& key)
{
    for (const char* prefix : {"location.room", "missions.m"})
        if (key.rfind(prefix, 0) == 0)
            return std::string(prefix == std::string("location.room") ? "room_" : "mission_") +
                   key.substr(std::char_traits<char>::length(prefix));
    // Without a dot, find returns npos and npos + 1 wraps to 0, so the whole key is kept. The last
    // line of the function relies on the same.
    std::string id = key.substr(key.find('.') + 1);
    // A talk's later phrases and its replies were placeholders of the talk's own id.
    if (key.rfind("talks.", 0) == 0 && id.find('.') != std::string::npos)
        id = id.substr(0, id.find('.'));
    if (key.rfind("cargo.", 0) == 0)
        id = id.substr(0, id.find('.'));
    return id.substr(id.rfind('.') + 1);
}

bool is_placeholder(const std::string& text, const std::string& id)
{
    // The macros ("{&token_name}") are the game's values, not the words.
    std::string prose;
    // The depth rises before the test and falls after it, so both braces are dropped with what
    // they enclose: "Pay {&price} now" keeps "Pay" and "now". A brace that is never closed drops
    // the rest of the text.
    int depth = 0;
    for (char c : text) {
        depth += c == '{' ? 1 : 0;
        if (depth == 0)
            prose += c;
        depth -= c == '}' && depth > 0 ? 1 : 0;
    }
    // A text made only of macros or punctuation has no words left and counts as a placeholder, as
    // does one with an underscore outside the macros.
    const std::string words = normalized(prose);
    if (words.empty() || prose.find('_') != std::string::npos)
        return true;
    // A one-word id may name itself ("altar" is an Altar); an id of several words or with a number
    // in words is what the generator once wrote in place of a text.
    const bool compound = std::any_of(id.begin(), id.end(), [](char c) { return c == '_' || (c >= '0' && c <= '9'); });
    // For room_4, words_of gives "Room 4", so the texts "Room 4" and "room 4!" are both
    // placeholders, while "Room 4 of the inn" is not.
    return compound && words == normalized(words_of(id));
}

void check_story_texts(const StoryKeys& keys, const StoryTexts& texts)
{
    // The first problem ends the check. Missing and placeholder texts come first, then the
    // contents of the talks, then the ids the manifest does not know.
    for (const auto& [key, text] : entries(keys, texts)) {
        if (text.empty())
            throw std::runtime_error("no text for " + key);
        if (is_placeholder(text, placeholder_id(key)))
            throw std::runtime_error("a placeholder text for " + key + ": \"" + text + "\"");
    }
    for (const auto& [id, talk] : texts.talks) {
        for (const StoryPhrase& phrase : talk.phrases) {
            if (!texts.speakers.count(phrase.speaker))
                throw std::runtime_error("talk " + id + ": no speaker " + phrase.speaker);
            if (!phrase.picture.empty() &&
                std::find(keys.pictures.begin(), keys.pictures.end(), phrase.picture) == keys.pictures.end())
                throw std::runtime_error("talk " + id + ": no talk picture " + phrase.picture);
        }
        // One phrase that holds the macro is enough: the value "price" needs "{&price}", spelled
        // exactly so, somewhere in the talk.
        const auto values = keys.talk_values.find(id);
        if (values != keys.talk_values.end())
            for (const std::string& value : values->second)
                if (std::none_of(talk.phrases.begin(), talk.phrases.end(), [&](const StoryPhrase& p) {
                        return p.text.find("{&" + value + "}") != std::string::npos;
                    }))
                    throw std::runtime_error("talk " + id + " does not show the value " + value);
        const auto replies = keys.talks.find(id);
        for (const auto& [reply, text] : talk.replies)
            if (replies == keys.talks.end() ||
                std::find(replies->second.begin(), replies->second.end(), reply) == replies->second.end())
                throw std::runtime_error("the texts give talk " + id + " a reply " + reply + " the manifest does not have");
    }
    // The manifest's numbers are compared as decimal strings, so a text filed under "04" does not
    // belong to room 4.
    std::set<std::string> rooms, missions;
    for (int room : keys.rooms)
        rooms.insert(std::to_string(room));
    for (int mission : keys.missions)
        missions.insert(std::to_string(mission));
    refuse_unknown(texts.rooms, rooms, "room");
    refuse_unknown(texts.missions, missions, "mission");
    refuse_unknown(texts.things, {keys.things.begin(), keys.things.end()}, "thing");
    refuse_unknown(texts.cargo, {keys.cargo.begin(), keys.cargo.end()}, "cargo kind");
    refuse_unknown(texts.tasks, {keys.tasks.begin(), keys.tasks.end()}, "task");
    refuse_unknown(texts.words, {keys.dictionary.begin(), keys.dictionary.end()}, "word");
    std::set<std::string> talks;
    for (const auto& [id, replies] : keys.talks)
        talks.insert(id);
    refuse_unknown(texts.talks, talks, "talk");
}

std::string words_of(const std::string& id)
{
    std::string text = id;
    std::replace(text.begin(), text.end(), '_', ' ');
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}

// Quotes are left alone, which is enough for element text but not for an attribute. Each & is
// escaped, even one that already begins an entity, so the macro {&price} is written {&amp;price}.
std::string xml_escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

std::string dictionary_text(const StoryKeys& keys, const StoryTexts& texts)
{
    // Throws before anything is built, so a caller gets either the whole document or none.
    check_story_texts(keys, texts);
    Word root;
    for (const auto& [key, text] : entries(keys, texts)) {
        // Walks down from the root one part of the key at a time, creating the nodes that are
        // missing. A node made on the way, such as ferry for talks.ferry.p1, has no text until its
        // own key is handled, so the order of the keys does not matter.
        Word* at = &root;
        std::size_t from = 0;
        for (;;) {
            const std::size_t dot = key.find('.', from);
            at = &at->children[key.substr(from, dot == std::string::npos ? std::string::npos : dot - from)];
            if (dot == std::string::npos)
                break;
            from = dot + 1;
        }
        at->text = text;
    }
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dictionary>\n";
    // The root has no name of its own; the dictionary element stands in its place, and its
    // children start at depth 1.
    for (const auto& [name, word] : root.children)
        write_word(out, name, word, 1);
    out << "</dictionary>\n";
    return out.str();
}

std::string talk_phrases_text(const std::string& talk, const StoryTexts& texts)
{
    std::ostringstream out;
    const auto it = texts.talks.find(talk);
    // A talk that is unknown or has no phrases still gets one bare record, phrase0.
    const std::size_t count = it == texts.talks.end() ? 1 : std::max<std::size_t>(1, it->second.phrases.size());
    for (std::size_t k = 0; k < count; ++k) {
        out << "    phrase" << k << " <phrase> : talk_phrase {";
        if (it != texts.talks.end() && k < it->second.phrases.size()) {
            const std::string& speaker = it->second.phrases[k].speaker;
            const auto s = texts.speakers.find(speaker);
            // The test for an empty face has to agree with the one in faces_text, which writes no
            // node for such a speaker; otherwise the record would inherit from a node that does
            // not exist.
            if (s != texts.speakers.end() && !s->second.face.empty() && s->second.side != "center")
                out << " align " << s->second.side << " sprite [class tev::ImageSprite] : talk_faces." << speaker
                    << " {}";
            if (!it->second.phrases[k].picture.empty())
                out << " picture \"" << it->second.phrases[k].picture << "\"";
        }
        out << " }\n";
    }
    return out.str();
}

std::string faces_text(const StoryTexts& texts, const std::filesystem::path& folder)
{
    std::ostringstream out;
    out << "// A speaker's face in the talk dialog; the balloon starts at its pivot, on the side away\n"
        << "// from the screen's edge.\nstory_face [class tev::ImageSprite] : image_sprite\n{\n  inherit 97\n"
        << "  size \"(128,128)\"\n  placement full\n}\n\ntalk_faces\n{\n";
    // Counts only the speakers that have a face, in the order of their ids, and serves to vary the
    // tints. A new speaker can therefore shift the tints of those after it.
    int n = 0;
    for (const auto& [id, speaker] : texts.speakers) {
        if (speaker.face.empty())
            continue;
        ++n;
        const std::string picture = "data/talks/" + speaker.face + ".png";
        // The sprite is 128 wide and high, so the pivot lies at half its height, 8 in from the
        // left edge for a speaker on the right and 8 in from the right edge for the others, center
        // included.
        out << "  " << id << " [class tev::ImageSprite] : story_face { pivot \""
            << (speaker.side == "right" ? "(8,64)" : "(120,64)") << "\"";
        // The picture is looked for under the program folder, but the path is written relative to
        // it. Without the picture a white one is tinted by n: the 7th face gets (0.7,0.6,0.6,1),
        // and a tint comes back only after 100 faces.
        if (std::filesystem::exists(folder / picture))
            out << " texture \"" << picture << "\"";
        else
            out << " texture \"data/images/gems/white.png\" color \"(" << 0.5f + 0.1f * float(n % 5) << ","
                << 0.5f + 0.1f * float((n / 5) % 5) << "," << 0.9f - 0.1f * float(n % 4) << ",1)\"";
        out << " }\n";
    }
    out << "}\n";
    return out.str();
}

} // namespace tev::tools
