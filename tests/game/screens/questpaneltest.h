#pragma once

// The quest panel's fixture: the panels' fixture with the quest panel's test skin
// (tests/data/questpanel.sdt) and its game data loaded, the program folder's fonts on the
// recording device, a profile made current, and the helpers
// that read what the effects left behind.

#include <string>
#include <vector>

#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "tests/game/screens/screentest.h"

namespace tev::test {

class QuestPanelTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The captions and task lines lay out with the generated fonts.
        use_program_art();
        attach(test_data("questpanel.sdt"));
        GameData::load();
        current_profile();
    }

    // The sprite carries the mark an effect leaves behind (the effect was merged into it).
    static bool played(const Sprite* sprite, const char* effect)
    {
        if (!sprite)
            return false;
        return const_cast<Sprite*>(sprite)->find(StrCache(std::string("mark_") + effect), false) != nullptr;
    }
    // How many of the sprite's direct children carry an effect's mark.
    static int marks(const Sprite& sprite)
    {
        int n = 0;
        for (const SharedPtr<Sprite>& c : sprite.children())
            n += c && std::string(c->name().c_str()).rfind("mark_", 0) == 0 ? 1 : 0;
        return n;
    }

    static Vector2<float> fv(int x, int y) { return Vector2<float>(float(x), float(y)); }
};

} // namespace tev::test
