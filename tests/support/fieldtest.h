#pragma once

// The field tests' base: a Mainframe on a fake clock, the resource manager and the skin over a copy
// of the built program folder's authored content (its skin documents, the field's included), a
// small test skin with the tests' missions, the game data loaded with marked decoration sprites,
// and a current profile. Marked sprites (MarkSprite) note their draws in one journal by name, and
// NullArtist takes the draws without a device.
//
// Header only: the field's test programs are the only users, and tests/support's library stays
// free of the game's libraries.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/class.h"
#include "tests/support/blocks.h"
#include "engine/render/artist.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/registergame.h"
#include "game/field/registerfield.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/enginetest.h"
#include "tests/support/fakeclock.h"
#include "tests/support/tempdir.h"

namespace tev::test {

// A plain sprite that notes its name in the journal each time it draws itself.
class MarkSprite : public Sprite {
public:
    MarkSprite() = default;
    MarkSprite(const MarkSprite&) = default;

    void draw_self(Artist& artist) override
    {
        (void)artist;
        journal().push_back(name().str());
    }

    static std::vector<std::string>& journal()
    {
        static std::vector<std::string> drawn;
        return drawn;
    }

    static SharedPtr<Sprite> make(const std::string& name)
    {
        auto* s = new MarkSprite;
        s->set_name(StrCache(name));
        return SharedPtr<Sprite>(s);
    }

protected:
    // Only the drawing is its own: at rest it is skipped as a plain sprite is.
    bool plain_update() const override { return typeid(*this) == typeid(MarkSprite); }
};

} // namespace tev::test

TEV_TYPE_NAME(tev::test::MarkSprite, "class tev::test::MarkSprite");

namespace tev::test {

// An artist that takes everything and draws nothing.
class NullArtist : public Artist {
public:
    SharedPtr<Texture> snapshot() override { return {}; }
    Rect<float> screen_rect() override { return {0, 0, 1024, 768}; }
    void clear_target(const Color&) override {}
    u32 pack_color(const Color&) override { return 0; }

protected:
    void bind_blend_mode(int) override {}
    void bind_texture_addressing(bool) override {}
    bool begin_frame() override { return true; }
    void end_frame() override {}
    void draw_batch() override {}
};

// The test missions: room 97 with its own mission (id 97, two prizes) and mission 9701.
inline constexpr const char* k_field_test_skin =
    "map {\n"
    "  field_test_room <room> { id 97\n"
    "    mission { desc \"Field test\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0\n"
    "      first <prize> { sprite \"\" event \"\" }\n"
    "      second <prize> { sprite \"\" event field_test_prize }\n"
    "    }\n"
    "    1 <mission> { desc \"Field test 2\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0 }\n"
    "    sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 0\n"
    "  }\n"
    "}\n";

// Marked decorations: per plate state s the variants "plate<s>a", "plate<s>b" and the blink
// "shine<s>" (none for state 0); per ice state "ice<s>a", "ice<s>b"; gloom "gloom_a", "gloom_b";
// roads 5 and 16 ("road5", "road16").
inline void use_marked_decorations(GameData& data)
{
    data.m_plates.assign(4, PlateData{});
    data.m_ices.assign(4, SpriteList{});
    for (int s = 0; s < 4; ++s) {
        const std::string n = std::to_string(s);
        data.m_plates[s].m_icons = {MarkSprite::make("plate" + n + "a"), MarkSprite::make("plate" + n + "b")};
        if (s > 0)
            data.m_plates[s].m_shine = MarkSprite::make("shine" + n);
        data.m_ices[s] = {MarkSprite::make("ice" + n + "a"), MarkSprite::make("ice" + n + "b")};
    }
    data.m_gloom = {MarkSprite::make("gloom_a"), MarkSprite::make("gloom_b")};
    data.m_roads.clear();
    data.m_roads[5] = MarkSprite::make("road5");
    data.m_roads[16] = MarkSprite::make("road16");
}

class FieldTest : public testing::Test {
protected:
    static std::filesystem::path program_dir() { return TEV_PROGRAM_DIR; }

    void SetUp() override
    {
        register_blocks();
        rtti::register_class<MarkSprite, Sprite>();
        drop_sprite_prototypes();
        MarkSprite::journal().clear();
        // The authored content only: the services write binary twins beside the documents they
        // read, and the field's tests need no generated art.
        const std::filesystem::path bin = tmp.path() / "bin";
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(program_dir() / "default.root", bin / "default.root");
        copy_authored(program_dir() / "skin", bin / "skin");
        copy_authored(program_dir() / "data" / "skin", bin / "data" / "skin");
        put_kept_twins(bin);
        program.emplace(bin);
        cwd.emplace(bin);
        Mainframe::create(std::make_unique<FakeClock>());
        Res::start_service();
        Skin::start_service();
        Skin::instance()->root().merge(*parse_skin(k_field_test_skin));
        GameData::load();
        keep_twins(bin);
        use_marked_decorations(*GameData::instance());
        profile.activate();
    }

    void TearDown() override
    {
        GameData::unload();
        if (Skin::instance())
            Skin::stop_service();
        if (Res::instance())
            Res::stop_service();
        teardown_singletons();
        drop_sprite_prototypes();
        cwd.reset();
        program.reset();
    }

    TempDir tmp{"field"};
    std::optional<ProgramDirGuard> program;
    std::optional<CurrentDirGuard> cwd;
    Profile profile;
};

} // namespace tev::test
