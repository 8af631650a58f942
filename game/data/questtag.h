#pragma once

// A named integer of the story. The value lives in the current profile's tag map under m_key
// (prefix "." name), never in the object, so saving the profile saves it; reading an absent key
// stores the default first. Without a current profile there is nowhere to keep a value: reads give
// the default and stores change nothing. Tags compare by identity: a change event carries the tag
// object, not its key.

#include <string>

#include "engine/base/strcache.h"

namespace tev {

class Quest;
struct QuestData;

struct QuestTag {
    QuestTag(const std::string& prefix, const std::string& name, int default_value);

    // The stored value; an absent key is first stored with the default.
    int value() const;
    // Stores a different value and posts the tag-change event (qc_tag_change) naming this tag, which every
    // receiver has processed when this returns; the value the tag already has changes nothing.
    void set(Quest* quest, int value);
    void increment(Quest* quest) { set(quest, value() + 1); }
    // Code 0 (new game) stores the default without any event; other codes do nothing.
    void init(int code);

    // Bindings the scripts call with every message. Each acts on its own code and on qc_tag_change when
    // the changed tag is this one, and does nothing for any other message.
    // Code 1: the map scene's state field gets the value; nothing while the engine has no map
    // scene.
    void bind_map_state(Quest* quest, int code, QuestData* data, StrCache state) const;
    // Code 3: the current location's room sprite's state field gets the value; nothing on the map.
    void bind_location_state(Quest* quest, int code, QuestData* data, StrCache state) const;
    // Code 3: while the value is the given one, the file (streamed) becomes the ambient or, not
    // forced, the music. A music chosen during qc_load_location stands for the visit.
    void play_ambient_when(Quest* quest, int code, QuestData* data, int value, const std::string& file) const;
    void play_music_when(Quest* quest, int code, QuestData* data, int value, const std::string& file) const;
    std::string m_key;
    int m_default = 0;

private:
    // Whether the message is this binding's: code own_code, or the change of this tag.
    bool concerns(int own_code, int code, QuestData* data) const;
};

} // namespace tev
