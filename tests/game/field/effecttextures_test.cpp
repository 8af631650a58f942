// A level keeps the textures of the effects its strikes show by the dozen loaded while it runs, so
// that the effects a press adds share them and are prepared at the press.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "tests/support/leveltest.h"

namespace tev::test {
namespace {

using EffectTextures = WholeLevelTest;

// The tree's named handles of one resource type.
std::vector<ResHandleBase*> named_handles(Sprite& sprite, const StrCache& type)
{
    std::vector<ResHandleBase*> handles;
    sprite.enum_resources([&](ResHandleBase& handle) {
        if (handle.type() == type && !handle.name().empty())
            handles.push_back(&handle);
    });
    return handles;
}

std::vector<ResHandleBase*> texture_handles(Sprite& sprite)
{
    return named_handles(sprite, rtti::TypeName<Texture>::get());
}

// Settles the board, presses the shocker on it and gives what the press added to the layer.
std::vector<SharedPtr<Sprite>> press_shocker(LevelHarness& harness, int layer)
{
    Field& field = harness.field();
    std::vector<SharedPtr<Sprite>> added;
    if (!harness.run_until([&] { return Bot::can_move(field); }, 1000) || !field.activate_powerup(pu_shocker))
        return added;
    const std::size_t before = field.m_layers[layer].children().size();
    field.on_press(Field::cell_to_pixel({5, 4}), 1);
    std::size_t index = 0;
    for (const SharedPtr<Sprite>& child : field.m_layers[layer].children())
        if (index++ >= before && child)
            added.push_back(child);
    return added;
}

TEST_F(EffectTextures, ALevelHoldsTheShockerBeamsTexturesAndItsPressPreparesTheBeams)
{
    const SharedPtr<Sprite> beam = sprite_prototype(SkinPath("effects.shocker_beam"));
    ASSERT_TRUE(beam);
    const std::vector<ResHandleBase*> handles = texture_handles(*beam);
    ASSERT_FALSE(handles.empty());
    for (ResHandleBase* handle : handles)
        ASSERT_FALSE(handle->is_loaded()) << handle->name().str();

    const PowerupLevel& level = GameData::powerup(pu_shocker).m_levels.at(1);
    profile.m_powerups[pu_shocker] = {1, float(level.m_param1)};
    crt_srand(3);
    std::optional<LevelHarness> harness(
        std::in_place, start_level({.level = 9504, .kind = gk_normal, .text = board_of(11, 9, "p2")}));
    std::vector<SharedPtr<ResRecord>> records;
    for (ResHandleBase* handle : handles) {
        EXPECT_TRUE(handle->is_loaded()) << handle->name().str();
        records.push_back(handle->loaded());
    }
    Field& field = harness->field();
    // A copy of the field holds nothing: only the field that loaded them lets them go.
    EXPECT_TRUE(Field(field).m_effect_textures.handles.empty());

    int beams = 0;
    for (const SharedPtr<Sprite>& effect : press_shocker(*harness, 0)) {
        if (!effect->find(StrCache("base"), false))
            continue;
        ++beams;
        EXPECT_TRUE(effect->is_prepared());
        effect->for_each_child([](Sprite* child) { EXPECT_TRUE(child->is_prepared()); }, true);
        for (ResHandleBase* handle : texture_handles(*effect))
            EXPECT_TRUE(handle->is_loaded()) << handle->name().str();
    }
    EXPECT_GT(beams, 1);
    for (int frame = 0; frame < 20; ++frame)
        harness->step();
    EXPECT_EQ(harness->fault_text(), "");

    // The level's end lets go of every handle it took; the effects went with the field.
    harness.reset();
    for (ResHandleBase* handle : handles)
        EXPECT_FALSE(handle->is_loaded()) << handle->name().str();
    for (const SharedPtr<ResRecord>& record : records)
        EXPECT_EQ(record->handles, 0);
}

// The cargo a strike takes floats its amounts up as texts: their font is held on the prototype for
// the level, so the press lays them out and their first frame looks nothing up.
TEST_F(EffectTextures, ALevelHoldsTheFloatingTextsFontAndItsPressPreparesTheTexts)
{
    const SharedPtr<Sprite> text = sprite_prototype(SkinPath("effects.floating_text"));
    ASSERT_TRUE(text);
    const std::vector<ResHandleBase*> fonts = named_handles(*text, rtti::TypeName<Font>::get());
    ASSERT_FALSE(fonts.empty());
    ResHandleBase* font = fonts.back();
    ASSERT_FALSE(font->is_loaded());

    const PowerupLevel& level = GameData::powerup(pu_shocker).m_levels.at(3);
    profile.m_powerups[pu_shocker] = {3, float(level.m_param1)};
    crt_srand(1);
    std::optional<LevelHarness> harness(
        std::in_place, start_level({.level = 9504, .kind = gk_normal, .text = board_of(11, 9, "p2")}));
    ASSERT_TRUE(font->is_loaded());
    const SharedPtr<ResRecord> record = font->loaded();
    int texts = 0;
    for (const SharedPtr<Sprite>& effect : press_shocker(*harness, 1)) {
        ++texts;
        EXPECT_TRUE(effect->is_prepared());
        effect->enum_resources([](ResHandleBase& handle) {
            if (!handle.name().empty())
                EXPECT_TRUE(handle.is_loaded()) << handle.name().str();
        });
    }
    EXPECT_GT(texts, 1);
    for (int frame = 0; frame < 20; ++frame)
        harness->step();
    EXPECT_EQ(harness->fault_text(), "");

    harness.reset();
    EXPECT_FALSE(font->is_loaded());
    EXPECT_EQ(record->handles, 0);
}

} // namespace
} // namespace tev::test
