/*
 * Gives tests tokens built from skin text with known values. The set-up merges the test nodes into
 * the shared skin root, make turns one of them into an object of the wanted class, and place also
 * gives it a cell and adds it to a field. All kinds derive from one base node, so they share its
 * speeds and fade time unless they set their own.
 */
#pragma once

// Tokens on boards for the field's tests: test kinds of every token class with quick, round
// numbers, and placing one on a board built from text rows.

#include <gtest/gtest.h>

#include "engine/base/rtti.h"
#include "engine/skin/createfromskin.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "game/field/bigtoken.h"
#include "game/field/block.h"
#include "game/field/cargo.h"
#include "game/field/field.h"
#include "game/field/token.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"

namespace tev::test {

// The node named after the colon supplies what the braces leave out. So "wide" sets dims (3,2)
// itself, takes gen 9 and its sprites from field_test_big, and fall_speed 600 from
// field_test_quick.
inline constexpr const char* k_token_skin =
    "field_test_quick : token { gen 1 fall_speed 600 fall_acceleration 2000 swap_speed 300\n"
    "  swap_acceleration 3000 bounce_speed 100 bounce_acceleration 1000 fade_time 200 }\n"
    "field_test_gold [class tev::Cargo] : field_test_quick { gen 3 type gold count 2\n"
    "  sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "field_test_big [class tev::BigToken] : field_test_quick { gen 9 dims \"(2,2)\"\n"
    "  sprite [class tev::test::MarkSprite] : sprite {}\n"
    "  explosion [class tev::test::MarkSprite] : sprite {} }\n"
    "field_test_tokens {\n"
    "  plain [class tev::Token] : field_test_quick {\n"
    "    sprite [class tev::test::MarkSprite] : sprite {\n"
    "      shine <child> [class tev::Sprite] : sprite { state_mask 3 state_value 2\n"
    "        timer : sprite_timer { period 100 } }\n"
    "    }\n"
    "  }\n"
    "  other [class tev::Token] : field_test_quick { gen 2 }\n"
    "  gold : field_test_gold {}\n"
    "  attack : field_test_gold { type attack }\n"
    "  charge : field_test_gold { type powerup }\n"
    "  stone : field_test_gold { type none count 0 }\n"
    "  big : field_test_big {}\n"
    "  wide : field_test_big { dims \"(3,2)\" }\n"
    "  tall : field_test_big { dims \"(1,2)\" }\n"
    "  lock [class tev::Lock] : field_test_big { dims \"(1,1)\" }\n"
    "  wide_lock [class tev::Lock] : field_test_big { dims \"(2,1)\" }\n"
    "  block [class tev::Block] : field_test_big { dims \"(1,1)\" }\n"
    "}\n";

class TokenTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        // Runs after the base set-up and before each test body, so make finds these nodes in the
        // root.
        Skin::instance()->root().merge(*parse_skin(k_token_skin));
    }

    // A new token of the test kind, not on a field.
    template <class T = Token>
    SharedPtr<T> make(const char* kind)
    {
        Item* item = rtti::create_from_skin<Item>(SkinPath(std::string("field_test_tokens.") + kind));
        // The kind's class must be T or derive from it. Otherwise the cast gives null, which is
        // reported with the kind's name and still returned.
        SharedPtr<T> token(dynamic_cast<T*>(item));
        EXPECT_NE(token, nullptr) << kind;
        return token;
    }

    // A token of the test kind in that cell of the field.
    template <class T = Token>
    SharedPtr<T> place(Field& field, const char* kind, Vector2<int> cell)
    {
        SharedPtr<T> token = make<T>(kind);
        // add_item is given no cell, so the token has to carry its own before it joins the field.
        token->set_cell(cell);
        field.add_item(token.get());
        return token;
    }
};

} // namespace tev::test
