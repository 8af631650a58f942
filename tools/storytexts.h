#pragma once

// The story's words: what tev_storygen writes into the dictionary "skin/main/story__en.xml" for
// the ids of the story's manifest, and the phrases of its talks with the speakers' faces. The keys
// come from the manifest, the words from the texts file beside it (tools/story/texts.json, which
// follows the story bible). A key without words, a text that is only its id in words, a phrase of
// an unknown speaker or a talk that lacks the values the game gives it stops the run, so no
// placeholder reaches the game.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

namespace tev::tools {

// The ids the story's texts are written for, as the manifest lists them.
struct StoryKeys {
    std::vector<int> rooms, missions;
    std::vector<std::string> things, cargo, tasks;
    std::map<std::string, std::vector<std::string>> talks;       // id -> replies
    std::map<std::string, std::vector<std::string>> talk_values; // talk -> the values its text shows
    std::vector<std::string> dictionary;                         // further keys the scripts name
    std::vector<std::string> pictures;                           // the talk pictures ("talks/x.spr")
};

struct Speaker {
    std::string face; // the face picture's id ("faces/wren"); empty: the narrator, no face
    std::string side; // "left", "right" or "center"
};

struct StoryPhrase {
    std::string speaker, text;
    std::string picture; // a talk picture shown beside the text ("talks/x.spr"), or empty
};

struct StoryTalk {
    std::vector<StoryPhrase> phrases;
    std::map<std::string, std::string> replies; // reply id -> button text
};

struct StoryTexts {
    std::map<std::string, Speaker> speakers;
    std::map<std::string, std::string> rooms, missions, things, tasks, words;
    std::map<std::string, std::pair<std::string, std::string>> cargo; // name, description
    std::map<std::string, StoryTalk> talks;
};

// A JSON file as a property tree; a broken file fails with the parser's message.
boost::property_tree::ptree read_json_file(const std::filesystem::path& file);

// Reads the texts file; a broken file, or a phrase not written "speaker: text", fails.
StoryTexts read_story_texts(const std::filesystem::path& file);

// Fails with the first key the texts leave without words, a placeholder text, a text for an id
// the manifest does not have, a phrase of a speaker the texts do not list, or a phrase picture the
// manifest's talk pictures do not hold.
void check_story_texts(const StoryKeys& keys, const StoryTexts& texts);

// True for a text that only says its id: "Loc7 enter" for loc7_enter, "Room 4" for room 4.
bool is_placeholder(const std::string& text, const std::string& id);

// The id a dictionary key's placeholder was made from: its last part ("zones.morok" -> "morok"),
// a talk's own id for its later phrases and replies, "room_4" for "location.room4".
std::string placeholder_id(const std::string& key);

// A readable placeholder text for an id: "loc4_take_grapnel" -> "Loc4 take grapnel".
std::string words_of(const std::string& id);

std::string xml_escaped(const std::string& text);

// The dictionary document of the story's keys, every one with its words.
std::string dictionary_text(const StoryKeys& keys, const StoryTexts& texts);

// The phrase records of a talk for the skin document: each phrase's text from the dictionary, the
// speaker's face at the speaker's side.
std::string talk_phrases_text(const std::string& talk, const StoryTexts& texts);

// The speakers' faces as skin nodes ("talk_faces.<speaker>"): the face picture
// "data/talks/<face id>.png" where the program folder has it, else a tinted placeholder.
std::string faces_text(const StoryTexts& texts, const std::filesystem::path& folder);

} // namespace tev::tools
