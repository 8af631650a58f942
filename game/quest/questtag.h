#pragma once

// A named integer of the story. The value lives in the current profile's tag map under m_key
// (prefix "." name), never in the object, so saving the profile saves it; reading an absent key
// stores the default first. Without a current profile there is nowhere to keep a value: reads give
// the default and stores change nothing. Tags compare by identity: a change event carries the tag
// object, not its key.

#include <string>

namespace tev {

class Quest;

struct QuestTag {
    QuestTag(const std::string& prefix, const std::string& name, int default_value);

    // The stored value; an absent key is first stored with the default.
    int value() const;
    // Stores a different value and posts the tag-change event (code 9) naming this tag, which every
    // receiver has processed when this returns; the value the tag already has changes nothing.
    void set(Quest* quest, int value);
    void increment(Quest* quest) { set(quest, value() + 1); }
    // Code 0 (new game) stores the default without any event; other codes do nothing.
    void init(int code);

    std::string m_key;
    int m_default = 0;
};

} // namespace tev
