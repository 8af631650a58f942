// Demons come with new tokens, wait, turn red and cost play time unless their token goes first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "game/field/demon.h"
#include "tests/game/field/matchfixture.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

// The content's demon with a picture that needs no generated art.
inline constexpr const char* k_demon_skin =
    "items { demon [class tev::Demon] : item { sprite [class tev::test::MarkSprite] : sprite {} } }\n";

class DemonTest : public MatchTest {
protected:
    void SetUp() override
    {
        MatchTest::SetUp();
        SkinNode* content = Skin::instance()->root().find(SkinPath("items.demon"), false);
        ASSERT_NE(content, nullptr);
        content->clear();
        Skin::instance()->root().merge(*parse_skin(k_demon_skin));
    }

    static std::vector<Demon*> demons(Field& field)
    {
        std::vector<Demon*> out;
        field.for_each_item([&out](Item* item) {
            if (auto* d = dynamic_cast<Demon*>(item))
                out.push_back(d);
        });
        return out;
    }

    // A new token in the cell, attached as the refill attaches it.
    static SharedPtr<Token> refill(Field& field, const Vector2<int>& at)
    {
        SharedPtr<Token> token = kind("a");
        token->set_cell(at);
        field.attach_new_token(token);
        return token;
    }

    // A demon on the token of that cell, added as the refill adds it.
    static Demon* possess(Field& field, const Vector2<int>& at)
    {
        auto* demon = rtti::create_from_skin<Demon>(SkinPath("items.demon"));
        demon->set_target(SharedPtr<Token>(MatchTest::at(field, at.x, at.y)));
        field.add_item(demon);
        return demon;
    }
};

TEST_F(DemonTest, NewTokensBringDemonsWhilePlacesAreFree)
{
    SharedPtr<Field> field = board({". . . . . . . ."}, {});
    // No limit: never.
    for (int x = 0; x < 4; ++x)
        refill(*field, {x, 0});
    EXPECT_TRUE(demons(*field).empty());

    // One place: the first new token brings one, then none while it is on the board.
    field->m_demons_limit = 3;
    field->m_demons_on_screen = 1;
    SharedPtr<Token> first = refill(*field, {4, 0});
    ASSERT_EQ(demons(*field).size(), 1u);
    EXPECT_EQ(demons(*field)[0]->target(), first);
    EXPECT_EQ(field->m_demons_spawned, 1);
    refill(*field, {5, 0});
    EXPECT_EQ(demons(*field).size(), 1u);

    // Once it has left, the next token brings the next demon for sure.
    first->m_dying = true;
    field->update_items(20);
    field->purge_items();
    EXPECT_EQ(field->m_demons_killed, 1);
    EXPECT_TRUE(demons(*field).empty());
    SharedPtr<Token> third = refill(*field, {6, 0});
    ASSERT_EQ(demons(*field).size(), 1u);
    EXPECT_EQ(demons(*field)[0]->target(), third);
    EXPECT_EQ(field->m_demons_spawned, 2);
}

TEST_F(DemonTest, WithOneOfFourAliveANewTokenBringsOneBelow75)
{
    int brought = 0;
    for (unsigned i = 1; i <= 40; ++i) {
        const unsigned seed = i * 2654435761u;
        SharedPtr<Field> field = board({". ."}, {});
        field->m_demons_limit = 10;
        field->m_demons_on_screen = 4;
        field->m_demons_spawned = 3;
        field->m_demons_killed = 2;
        crt_srand(seed);
        const bool expected = rand_below(100) < 75;
        crt_srand(seed);
        refill(*field, {0, 0});
        EXPECT_EQ(demons(*field).size(), expected ? 1u : 0u) << seed;
        brought += expected ? 1 : 0;
    }
    // Both answers occur among the seeds.
    EXPECT_GT(brought, 0);
    EXPECT_LT(brought, 40);
}

TEST_F(DemonTest, AttachingDrawsTheWaitAndStartsTheFade)
{
    SharedPtr<Field> field = board({"."}, {"a"});
    crt_srand(4);
    const int wait = 10000 + rand_below(20000);
    crt_srand(4);
    Demon* demon = possess(*field, {0, 0});
    EXPECT_EQ(demon->m_wait, wait);
    EXPECT_EQ(demon->m_fade, 15000);
}

TEST_F(DemonTest, ADemonWhoseTokenGoesCostsNothingAndIsCounted)
{
    for (const bool during_fade : {false, true}) {
        SharedPtr<Field> field = board({". ."}, {"a b"});
        Demon* demon = possess(*field, {0, 0});
        if (during_fade) {
            demon->m_wait = 0;
            field->update_items(20);
            EXPECT_EQ(demon->m_fade, 14980);
        }
        field->m_elapsed = 3000;
        at(*field, 0, 0)->m_dying = true;
        field->update_items(20);
        EXPECT_TRUE(demon->m_removed);
        field->purge_items();
        EXPECT_EQ(field->m_elapsed, 3000) << during_fade;
        EXPECT_EQ(field->m_demons_killed, 1) << during_fade;
    }
    // A token gone altogether drives the demon away too.
    SharedPtr<Field> field = board({"."}, {"a"});
    auto* demon = rtti::create_from_skin<Demon>(SkinPath("items.demon"));
    {
        SharedPtr<Token> gone = kind("b");
        demon->set_target(gone);
    }
    field->add_item(demon);
    field->update_items(20);
    EXPECT_TRUE(demon->m_removed);
}

TEST_F(DemonTest, AnExpiredDemonTurnsRedAndCostsFifteenSecondsOnce)
{
    SharedPtr<Field> field = board({"."}, {"a"});
    Demon* demon = possess(*field, {0, 0});
    demon->m_wait = 30;
    field->m_elapsed = 1000;
    field->update_items(20);
    field->update_items(20);
    EXPECT_EQ(demon->m_wait, -10);
    EXPECT_EQ(demon->m_fade, 15000);
    demon->m_fade = 7520;
    field->update_items(20);
    ASSERT_TRUE(demon->m_sprite);
    EXPECT_FLOAT_EQ(demon->m_sprite->color().g, 0.5f);
    EXPECT_FLOAT_EQ(demon->m_sprite->color().r, 1.0f);
    demon->m_fade = 10;
    field->update_items(20);
    EXPECT_FLOAT_EQ(demon->m_sprite->color().g, 0.0f);
    EXPECT_EQ(field->m_elapsed, 1000);
    // Expiry; further updates before the purge add nothing more.
    field->update_items(20);
    field->update_items(20);
    EXPECT_EQ(field->m_elapsed, 16000);
    EXPECT_TRUE(demon->m_removed);
    field->purge_items();
    EXPECT_EQ(field->m_demons_killed, 1);
}

TEST_F(DemonTest, ADemonFollowsItsMovingToken)
{
    SharedPtr<Field> field = board({".", "."}, {"a", "."});
    Demon* demon = possess(*field, {0, 0});
    Token* token = at(*field, 0, 0);
    token->fall_to({0, 1});
    for (int i = 0; i < 5; ++i) {
        field->update_items(20);
        EXPECT_EQ(demon->position(), token->position()) << i;
    }
    EXPECT_GT(token->position().y, 0.0f);
}

TEST_F(DemonTest, AMapNamesOnlyDemonsOnListedTokens)
{
    SharedPtr<Field> field = board({". ."}, {"a b"});
    Demon* demon = possess(*field, {1, 0});
    demon->m_wait = 1234;
    SharedPtr<Field> back(new Field);
    read_map(*back, map_bytes(*field));
    const std::vector<Demon*> read = demons(*back);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->target().get(), at(*back, 1, 0));
    EXPECT_EQ(read[0]->m_wait, 1234);

    // A demon on a token that is not on the board is refused.
    SharedPtr<Token> stray = kind("c");
    demon->set_target(stray);
    const std::string error = thrown_text([&] { read_map(*back, map_bytes(*field)); });
    EXPECT_NE(error.find("a demon's target is not a listed token."), std::string::npos) << error;
    EXPECT_TRUE(back->m_items.empty());
}

} // namespace
} // namespace tev::test
