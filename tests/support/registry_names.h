/*
 * Holds one table of expected registrations and the checks that compare it with the live registry.
 * expect_linked_blocks_registered() walks the table and asks for each row whether its block is
 * linked: a linked row goes to expect_registered(), which tests it by its kind, and an unlinked
 * one must not be found at all. The comparison starts from the table, so a newly registered type
 * is covered only once it has a row here. The checks read the registry as it stands, so
 * registration has to be done before they run.
 */
#pragma once

// Every class, value type and enumeration the system registers by name, with the registration
// block that registers it. A test executable checks that the rows of every block it links are
// registered and no other row is (tests/engine/base/registry_names_test.cpp); the game's test
// executable, which links the whole program, runs the same check over the program's
// register_all (tests/game/main/registry_test.cpp).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/classbase.h"
#include "engine/base/enumdesc.h"
#include "engine/base/rttibase.h"
#include "tests/support/blocks.h"

namespace tev::test {

// The kind selects the branch of expect_registered(). Concrete and abstract classes share one
// branch and differ only in what size() must do; the other kinds must not be found in the class
// map.
enum class Kind {
    concrete,    // a class descriptor with value operations
    abstract,    // a class descriptor whose value operations fail
    fundamental, // a value type, not in the class map
    // Must be found in the enumeration map and have at least one named value.
    enumeration,
    alias,       // a second name of a type, in the type map only
};

struct RegisteredName {
    // Decides whether the row is expected to be present or absent in a given executable, so a type
    // that moves to another registration block needs its row changed too.
    Block block;
    Kind kind;
    // Looked up exactly as spelled, including the leading "class", "struct" or "enum" and the
    // space in "> >". A row that differs from the registered name by one character fails as not
    // registered.
    const char* name;
    // Read for the two class kinds only, where null means that the class must have no base at all.
    // It names the direct base, not the root of the hierarchy.
    const char* base; // the registered base, or null
};

// The table is a local static of an inline function, so it is built on the first call and all the
// test sources that include this header share one copy.
inline const std::vector<RegisteredName>& registered_names()
{
    using B = Block;
    using K = Kind;
    // The order of the rows affects only the order in which failures are reported, since each row
    // is looked up by name. A name belongs under one block: listed again under an unlinked block,
    // it would be expected both present and absent.
    static const std::vector<RegisteredName> names = {
        {B::skin, K::concrete, "class tev::SkinNode", nullptr},
        {B::skin, K::concrete, "class tev::ConstantAtom", nullptr},
        {B::skin, K::concrete, "class tev::VariableAtom", nullptr},
        {B::skin, K::concrete, "class tev::RefAtom", nullptr},
        {B::skin, K::concrete, "class tev::FuncAtom", nullptr},
        {B::skin, K::concrete, "class tev::DefAtom", nullptr},

        {B::foundation, K::fundamental, "int", nullptr},
        {B::foundation, K::fundamental, "float", nullptr},
        {B::foundation, K::fundamental, "bool", nullptr},
        {B::foundation, K::fundamental,
         "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >", nullptr},
        {B::foundation, K::fundamental, "class tev::FilePath", nullptr},
        {B::foundation, K::concrete, "struct tev::RefCounter", nullptr},

        {B::resources, K::abstract, "class tev::ResHandleBase", nullptr},

        {B::sprites, K::concrete, "class tev::SpriteBase", nullptr},
        {B::sprites, K::concrete, "class tev::Sprite", "class tev::SpriteBase"},
        {B::sprites, K::concrete, "class tev::FrameSprite", "class tev::Sprite"},
        {B::sprites, K::concrete, "class tev::ImageSprite", "class tev::Sprite"},
        {B::sprites, K::concrete, "class tev::TextSprite", "class tev::Sprite"},
        {B::sprites, K::concrete, "class tev::SoundSprite", "class tev::Sprite"},
        {B::animation, K::concrete, "class tev::EmitterSprite", "class tev::Sprite"},
        {B::sprites, K::concrete, "class tev::ExternSprite", "class tev::Sprite"},
        {B::sprites, K::concrete, "class tev::CameraSprite", "class tev::Sprite"},
        {B::sprites, K::concrete, "class tev::CanvasSprite", "class tev::ImageSprite"},
        {B::sprites, K::concrete, "class tev::SpriteController", "class tev::SpriteBase"},
        {B::animation, K::concrete, "class tev::AlphaController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::AlphaKey3Controller", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::AnimationController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::Color3Controller", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::ColorController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::ScaleController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::MoveController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::TurnController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::SpinController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::StatusController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::ShiftController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::BeamController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::ShakeController", "class tev::SpriteController"},
        {B::animation, K::concrete, "class tev::SplashController", "class tev::SpriteController"},
        {B::animation, K::abstract, "class tev::KeyController", "class tev::SpriteController"},
        {B::animation, K::abstract, "class tev::SCProperty", "class tev::KeyController"},
        {B::animation, K::concrete, "class tev::SCKSpline", "class tev::SCProperty"},
        {B::animation, K::concrete, "class tev::SCKMap", "class tev::SCProperty"},
        {B::animation, K::concrete, "class tev::EventController", "class tev::KeyController"},
        {B::animation, K::concrete, "class tev::EffectController", "class tev::KeyController"},
        {B::sprites, K::concrete, "class tev::SpriteDeformer", "class tev::SpriteBase"},
        {B::animation, K::concrete, "class tev::LensDeformer", "class tev::SpriteDeformer"},
        {B::animation, K::concrete, "class tev::MorphDeformer", "class tev::SpriteDeformer"},
        {B::animation, K::concrete, "class tev::TrailDeformer", "class tev::SpriteDeformer"},
        {B::sprites, K::concrete, "class tev::SpriteTimer", nullptr},
        {B::sprites, K::concrete, "class tev::SpriteLogic", nullptr},
        // The texture handle is registered with the textures.
        {B::render, K::concrete, "class tev::ResHandle<class tev::Texture>", "class tev::ResHandleBase"},
        {B::render, K::alias, "texture_resh", nullptr},
        {B::sprites, K::concrete, "class tev::ResHandle<class tev::Sprite>", "class tev::ResHandleBase"},
        {B::sprites, K::enumeration, "enum tev::ArtTexturePlacement", nullptr},
        {B::sprites, K::enumeration, "enum tev::ArtAlign", nullptr},
        {B::sprites, K::enumeration, "enum tev::SpriteShape", nullptr},
        {B::sprites, K::enumeration, "enum tev::SpriteTimer::Cyclic", nullptr},
        {B::sprites, K::enumeration, "enum tev::SpriteTimer::CoeffLaw", nullptr},
        {B::animation, K::enumeration, "enum tev::SCKSpline::SplineType", nullptr},
        {B::animation, K::enumeration, "enum tev::EffectController::ApplyManner", nullptr},
        {B::animation, K::concrete, "class tev::CurveParticleEffect", nullptr},
        {B::animation, K::concrete, "class tev::PowerupAddEffect", nullptr},

        {B::splines, K::concrete, "class tev::LinearSpline<float,class tev::VectorD<float> >", nullptr},
        {B::splines, K::concrete, "class tev::CubicSpline<float,class tev::VectorD<float> >", nullptr},
        {B::splines, K::concrete, "class tev::CurveSpline<float,class tev::VectorD<float> >", nullptr},

        {B::sound, K::concrete, "class tev::ResHandle<class tev::Sample>", "class tev::ResHandleBase"},

        {B::game, K::enumeration, "enum tev::GameState", nullptr},
        {B::game, K::enumeration, "enum tev::GameRules", nullptr},
        {B::game, K::enumeration, "enum tev::GameKind", nullptr},
        {B::game, K::enumeration, "enum tev::Powerup", nullptr},
        {B::game, K::enumeration, "enum tev::CargoType", nullptr},
        {B::game, K::enumeration, "enum tev::SpellType", nullptr},

        // The field's classes, the whole block in its order.
        {B::field, K::concrete, "class tev::Block", "class tev::BigToken"},
        {B::field, K::concrete, "class tev::Box", "class tev::Token"},
        {B::field, K::concrete, "class tev::Demon", "class tev::Item"},
        {B::field, K::concrete, "class tev::Nippers", "class tev::Item"},
        {B::field, K::concrete, "class tev::Lock", "class tev::BigToken"},
        {B::field, K::concrete, "class tev::Prize", "class tev::Token"},
        {B::field, K::concrete, "class tev::Field", nullptr},
        {B::field, K::concrete, "class tev::Item", nullptr},
        {B::field, K::concrete, "class tev::Token", "class tev::Item"},
        {B::field, K::concrete, "class tev::Cargo", "class tev::Token"},
        {B::field, K::concrete, "class tev::Car", "class tev::Token"},
        {B::field, K::concrete, "class tev::Head", "class tev::Car"},
        {B::field, K::concrete, "class tev::Bug", "class tev::Token"},
        {B::field, K::concrete, "class tev::BigToken", "class tev::Token"},
        {B::field, K::concrete, "class tev::Cell", nullptr},
        {B::field, K::concrete, "class tev::Decor", "class tev::Item"},

        {B::window, K::enumeration, "enum tev::Key", nullptr},

        {B::ui, K::enumeration, "enum tev::XSnap", nullptr},
        {B::ui, K::enumeration, "enum tev::YSnap", nullptr},
        {B::ui, K::enumeration, "enum tev::SSnap", nullptr},
        {B::ui, K::enumeration, "enum tev::ZSnap", nullptr},
        {B::ui, K::enumeration, "enum tev::Control::Transparency", nullptr},
        {B::ui, K::enumeration, "enum tev::ControlList::Formation", nullptr},
        {B::ui, K::enumeration, "enum tev::Slider::Direction", nullptr},
        {B::ui, K::enumeration, "enum tev::Menu::Style", nullptr},
    };
    return names;
}

// The row is registered with its kind and, for a class, exactly its registered base.
inline void expect_registered(const RegisteredName& row)
{
    const rtti::Registry& r = rtti::Registry::instance();
    const StrCache name = StrCache::intern(row.name);
    rtti::TypeDesc* type = r.find_type(name);
    // A fatal assertion, because the branches below dereference the descriptor. It returns from
    // this function only, so the caller goes on to the next row.
    ASSERT_NE(type, nullptr) << row.name;
    switch (row.kind) {
    case Kind::concrete:
    case Kind::abstract: {
        rtti::ClassBase* c = r.find_class(name);
        // The class map and the type map have to lead to the same descriptor, not merely to two of
        // the same name.
        ASSERT_EQ(c, type) << row.name;
        // The size stands for the value operations: an abstract descriptor throws when asked for
        // it, a concrete one gives a size above zero.
        if (row.kind == Kind::abstract)
            EXPECT_THROW(c->size(), rtti::RTTIException) << row.name;
        else
            EXPECT_GT(c->size(), 0u) << row.name;
        if (row.base) {
            // Fatal, so that bases[0] is not read from an empty list. One step of the hierarchy is
            // checked per row: for "class tev::Head" the list must hold just "class tev::Car", and
            // that Car derives from "class tev::Token" is left to the row of Car.
            ASSERT_EQ(c->bases.size(), 1u) << row.name;
            EXPECT_EQ(c->bases[0].name, StrCache::intern(row.base)) << row.name;
            EXPECT_TRUE(c->is_a(StrCache::intern(row.base))) << row.name;
        } else {
            EXPECT_TRUE(c->bases.empty()) << row.name;
        }
        break;
    }
    case Kind::fundamental:
        // The descriptor's own name tells a real type from an alias: "int" has to lead to a
        // descriptor that calls itself "int", while "texture_resh" has to lead to one with a
        // different name.
        EXPECT_EQ(type->name(), name) << row.name;
        EXPECT_EQ(r.find_class(name), nullptr) << row.name;
        EXPECT_EQ(r.find_enum(name), nullptr) << row.name;
        break;
    case Kind::enumeration:
        EXPECT_EQ(r.find_enum(name), type) << row.name;
        EXPECT_FALSE(r.find_enum(name)->names().empty()) << row.name;
        break;
    case Kind::alias:
        // The name finds a type, but the type goes by another name, and the class map does not
        // know the alias.
        EXPECT_NE(type->name(), name) << row.name;
        EXPECT_EQ(r.find_class(name), nullptr) << row.name;
        break;
    }
}

// Exactly the linked blocks are registered: every row of a linked block with its kind and base,
// and no row of a block this executable does not link.
inline void expect_linked_blocks_registered()
{
    // Counts the rows of linked blocks, so that the test cannot pass merely because there was
    // nothing to check.
    std::size_t checked = 0;
    for (const RegisteredName& row : registered_names()) {
        if (linked(row.block)) {
            // Counted before the check, so a row that fails still counts and does not cause a
            // second failure at the end.
            ++checked;
            expect_registered(row);
        } else {
            // Catches a registration that reaches an executable which is not meant to link its
            // block. It is not fatal, so one run reports all such rows.
            EXPECT_EQ(rtti::Registry::instance().find_type(StrCache::intern(row.name)), nullptr) << row.name;
        }
    }
    // The six rows of the skin block alone reach this bound, as do the six of the foundation
    // block; the single row of the resources block would not. If linked() were false for every
    // block, the count would stay 0 and the test would fail here.
    EXPECT_GE(checked, 6u);
}

} // namespace tev::test
