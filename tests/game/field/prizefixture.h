#pragma once

// Blocks, boxes and prizes on test boards. Kinds under "prize_test": "block" (1 x 1 with an
// "image" child and an explosion), "wide" (the same, 2 x 1), "bare" (a sprite without "image"),
// "faceless" (no sprite at all), "box", and "prize", whose sprite runs an "opening" child while
// its "state" field is 1 and tells "open" after 500 ms. The nodes the prize makes its box and block
// from ("items.prize_box", "items.prize_block") are given the test box and block. The content's
// own effects ("effects.prize_appear", "effects.stone_shake") tell "appeared" and "fall".

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/res/filesource.h"
#include "engine/sprites/art.h"
#include "game/field/block.h"
#include "game/field/prize.h"
#include "tests/game/field/matchfixture.h"
#include "tests/support/blanktexture.h"

namespace tev::test {

inline constexpr const char* k_prize_skin =
    "prize_test_stone [class tev::Block] : field_test_quick { gen -1 dims \"(1,1)\"\n"
    "  explosion [class tev::test::MarkSprite] : sprite {} }\n"
    "prize_test {\n"
    "  block : prize_test_stone {\n"
    "    sprite [class tev::test::MarkSprite] : sprite {\n"
    "      image <child> [class tev::test::MarkSprite] : sprite {} } }\n"
    "  wide : prize_test.block { dims \"(2,1)\" }\n"
    "  bare : prize_test_stone { sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "  faceless : prize_test_stone {}\n"
    "  box [class tev::Box] : field_test_quick { sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "  prize [class tev::Prize] : field_test_quick {\n"
    "    sprite [class tev::test::MarkSprite] : sprite {\n"
    "      opening <child> [class tev::Sprite] : sprite { state_mask 1 state_value 1\n"
    "        timer : sprite_timer { period 500 }\n"
    "        done <controller> [class tev::EventController] : controller { event_name open events \"{1, 1}\" }\n"
    "      } } }\n"
    "}\n";

class PrizeBoardTest : public MatchTest {
protected:
    void SetUp() override
    {
        MatchTest::SetUp();
        Skin::instance()->root().merge(*parse_skin(k_prize_skin));
        redefine("prize_box", "prize_test.box");
        redefine("prize_block", "prize_test.block");
        // The road train's pictures are the build's sprite files (after the copy's own files);
        // nothing is drawn.
        Res::instance()->add_source(
            100, SharedPtr<ResSource>(new FileResSource(FilePath(program_dir().string() + "/"), true)));
        Art::start_service();
        Res::instance()->add_loader(rtti::TypeName<Texture>::get(), SharedPtr<ResLoader>(new BlankTextureLoader));
        // The sounds they play, on the test's one short sample.
        for (const char* id : {"stone_fall", "take_thing", "prize_appear", "open_light2"})
            if (SoundData* sound = GameData::sound(StrCache(id)))
                sound->m_sample = ResHandle<Sample>("field_test.wav");
    }

    void TearDown() override
    {
        Art::stop_service();
        MatchTest::TearDown();
    }

    // Gives the item node "items.<node>" the parent in place of the one it has: a merge would
    // only add a parent after the first.
    static void redefine(const std::string& node, const std::string& parent)
    {
        if (SkinNode* old = Skin::instance()->root().find(SkinPath("items." + node), false))
            old->clear();
        Skin::instance()->root().merge(*parse_skin("items { " + node + " : " + parent + " {} }\n"));
    }

    // A new item of the test kind, not on a field. A prize's sprite gets the "state" field that a
    // sprite file would give it: one bit, the opening child's condition.
    template <class T = Token>
    static SharedPtr<T> make_kind(const char* kind)
    {
        Item* item = rtti::create_from_skin<Item>(SkinPath(std::string("prize_test.") + kind));
        SharedPtr<T> made(dynamic_cast<T*>(item));
        EXPECT_NE(made, nullptr) << kind;
        if (auto* prize = dynamic_cast<Prize*>(item); prize && prize->m_sprite) {
            SpriteLogic::EventEntry state;
            state.name = StrCache("state");
            state.width = 1;
            prize->m_sprite->logic_for_edit()->events().push_back(state);
        }
        return made;
    }

    template <class T = Token>
    static SharedPtr<T> put(Field& field, const char* kind, Vector2<int> cell, int prize = -1)
    {
        SharedPtr<T> made = make_kind<T>(kind);
        made->set_cell(cell);
        made->set_prize(prize);
        field.add_item(made.get());
        return made;
    }

    static bool awaits(const Item& item, const char* name)
    {
        return std::find(item.m_waits.begin(), item.m_waits.end(), StrCache(name)) != item.m_waits.end();
    }

    // Frames of play on the field's own clock, the sprites and effects ticked as the update does.
    static void run(Field& field, int ms, int dt = 20)
    {
        for (int t = 0; t < ms; t += dt) {
            frame(field, dt);
            SpriteBase::tick(field.m_layers[0], field.m_time);
        }
    }

    // The blocks of the field's list.
    static int listed_blocks(Field& field)
    {
        int n = 0;
        field.for_each_item([&n](Item* item) { n += dynamic_cast<tev::Block*>(item) ? 1 : 0; });
        return n;
    }
};

} // namespace tev::test
