// The game's own token kinds: every cargo kind under "items" is a field token, and its sprite
// answers the token's state word with the events the token waits for.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sprites/imagesprite.h"
#include "game/data/gamedata.h"
#include "game/field/bug.h"
#include "game/field/demon.h"
#include "tests/game/field/tokenfixture.h"

namespace tev::test {
namespace {

using TokenContentTest = TokenTest;

// Loads the game's own item and effect nodes through the skin and checks what comes out: the class
// made, the values filled in, and the sprites and timers attached. The first three tests build
// objects without placing them on a board. The last one puts a token on a board of two cells and
// moves the clock and the token forward by hand, watching the low bits of the sprite's state word
// while a swap, a selection and a hover begin and end.
TEST_F(TokenContentTest, EveryCargoKindIsACargoTokenOfItsOwnKind)
{
    std::vector<StrCache> ids;
    skin_child_ids(SkinPath("items"), ids, "cargo");
    // With no ids the loop below would check nothing and still pass.
    ASSERT_FALSE(ids.empty());
    std::vector<int> gens;
    for (const StrCache& id : ids) {
        SharedPtr<Item> item(rtti::create_from_skin<Item>(SkinPath("items") + id));
        auto* cargo = dynamic_cast<Cargo*>(item.get());
        ASSERT_NE(cargo, nullptr) << id.str();
        const CargoData& data = GameData::cargo(id);
        EXPECT_EQ(cargo->m_type, data.m_type) << id.str();
        EXPECT_EQ(cargo->m_count, data.m_count) << id.str();
        EXPECT_NE(cargo->m_gen, -1) << id.str();
        EXPECT_GT(cargo->m_fall_speed, 0.0f);
        EXPECT_GT(cargo->m_fade_time, 0);
        EXPECT_NE(cargo->m_sprite, nullptr) << id.str();
        // Each kind is compared with the kinds before it, so two that share a gen fail at the
        // later one.
        for (int g : gens)
            EXPECT_NE(g, cargo->m_gen) << id.str();
        gens.push_back(cargo->m_gen);
    }
}

TEST_F(TokenContentTest, TheBoulderAndTheLockAreBigTokensWithAnExplosion)
{
    struct Case {
        const char* node;
        Vector2<int> dims;
        bool lock;
    };
    for (const Case& c : {Case{"items.boulder", {2, 2}, false}, Case{"items.lock", {1, 1}, true}}) {
        SharedPtr<Item> item(rtti::create_from_skin<Item>(SkinPath(c.node)));
        auto* big = dynamic_cast<BigToken*>(item.get());
        ASSERT_NE(big, nullptr) << c.node;
        EXPECT_EQ(big->m_dims, c.dims) << c.node;
        EXPECT_EQ(big->m_gen, -1) << c.node;
        EXPECT_NE(big->m_explosion, nullptr) << c.node;
        EXPECT_NE(big->m_explosion->timer(), nullptr) << c.node;
        // Checked both ways: the lock has to be a Lock, and the boulder must not be one.
        EXPECT_EQ(dynamic_cast<Lock*>(big) != nullptr, c.lock) << c.node;
    }
}

TEST_F(TokenContentTest, TheBeetleTheDemonAndTheFightEffectsLoad)
{
    SharedPtr<Item> beetle(rtti::create_from_skin<Item>(SkinPath("items.beetle")));
    auto* bug = dynamic_cast<Bug*>(beetle.get());
    ASSERT_NE(bug, nullptr);
    EXPECT_EQ(bug->m_gen, -1);
    EXPECT_NE(bug->m_sprite, nullptr);
    SharedPtr<Item> demon(rtti::create_from_skin<Item>(SkinPath("items.demon")));
    ASSERT_NE(dynamic_cast<Demon*>(demon.get()), nullptr);
    EXPECT_NE(demon->m_sprite, nullptr);
    // The effects merged into a fighter's picture bring a timed flash that goes again.
    for (const char* path : {"effects.rival_hit", "effects.rival_heal"}) {
        SharedPtr<Sprite> effect(create_sprite<Sprite>(SkinPath(path)));
        ASSERT_NE(effect, nullptr) << path;
        EXPECT_NE(effect->timer(), nullptr) << path;
        EXPECT_EQ(effect->children().size(), 1u) << path;
    }
}

TEST_F(TokenContentTest, TheSpriteEndsSwapsAndSelectionsWithItsEvents)
{
    SharedPtr<Field> field = build_board({". ."});
    SharedPtr<Token> t = make("plain");
    // The object stays a plain Token of the test kind, but now reads the coin's node, so the
    // states below are answered by the coin's sprite.
    t->load(SkinPath("items.coin"));
    // The state logic only: the field's tests run without the generated pictures.
    auto blank = [](Sprite* s) {
        if (auto* image = dynamic_cast<ImageSprite*>(s))
            image->set_texture(ResHandle<Texture>(""));
    };
    blank(t->m_sprite.get());
    t->m_sprite->for_each_child(blank, true);
    t->set_cell({0, 0});
    field->add_item(t.get());

    t->swap_to({1, 0}, true);
    // The low six bits hold 0x21 | 12, which is 45, straight after the swap starts.
    EXPECT_EQ(t->m_sprite->state() & 0x3Fu, 0x21u | 12u);
    // Only the token is updated, so the field's clock is moved by hand. The bits must clear within
    // 40 steps of 20 ms, 800 ms in all.
    for (int i = 0; i < 40 && (t->m_sprite->state() & 0x3Fu) != 0u; ++i) {
        field->m_time += 20;
        t->update(20);
    }
    EXPECT_EQ(t->m_sprite->state() & 0x3Fu, 0u);

    // Still selected when its animation ends: the selection stays.
    t->set_selected(true);
    // No early exit here: the full 800 ms must pass to show that the selection is not cleared.
    for (int i = 0; i < 40; ++i) {
        field->m_time += 20;
        t->update(20);
    }
    EXPECT_EQ(t->m_sprite->state() & 3u, 3u);

    // The hover shine runs its course and ends.
    t->set_selected(false);
    t->set_hovered(true);
    int shone = 0;
    for (int i = 0; i < 60; ++i) {
        field->m_time += 20;
        t->update(20);
        // Counts the frames whose low two bits are 2; a selected token has 3 there and is not
        // counted.
        shone += (t->m_sprite->state() & 3u) == 2u ? 1 : 0;
    }
    EXPECT_GT(shone, 0);
    EXPECT_EQ(t->m_sprite->state() & 3u, 0u);
}

} // namespace
} // namespace tev::test
