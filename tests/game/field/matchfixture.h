#pragma once

// Boards with matchable tokens for the match, hit and gravity tests. Token words: "a" to "e" are
// cargo kinds 1 to 5 that hits destroy, "n" a cargo of kind -1, "s" a plain token of kind 1 that
// matches "a" but never dies. Every test starts with the random generator seeded with 1; a test
// that counts on exact draws seeds it again after building its board, since each cell draws its
// variation.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/skin/createfromskin.h"
#include "engine/sound/audio.h"
#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "game/field/matchgrid.h"
#include "tests/game/field/tokenfixture.h"
#include "tests/support/board.h"

namespace tev::test {

inline constexpr const char* k_match_skin =
    "items {\n"
    "  test_kind [class tev::Cargo] : field_test_quick { type none count 0\n"
    "    sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "  test_a : items.test_kind { gen 1 }\n"
    "  test_b : items.test_kind { gen 2 }\n"
    "  test_c : items.test_kind { gen 3 }\n"
    "  test_d : items.test_kind { gen 4 }\n"
    "  test_e : items.test_kind { gen 5 }\n"
    "  test_n : items.test_kind { gen -1 }\n"
    "  test_s [class tev::Token] : field_test_quick { gen 1 }\n"
    "}\n";

class MatchTest : public TokenTest {
protected:
    void SetUp() override
    {
        TokenTest::SetUp();
        Skin::instance()->root().merge(*parse_skin(k_match_skin));
        crt_srand(1);
        // The field's sounds load their samples: the audio service over the null output, and one
        // short sound for every sample the tests name.
        write_wav(tmp.path() / "bin" / "field_test.wav");
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        Audio::start_service("audio");
        // Settling boards without a move strike them with this sound.
        if (SoundData* quake = GameData::sound(StrCache("earthquake")))
            quake->m_sample = ResHandle<Sample>("field_test.wav");
    }

    void TearDown() override
    {
        Audio::stop_service();
        Audio::init_params() = audio::InitParams{};
        TokenTest::TearDown();
    }

    // 10 ms of silence, mono 16-bit PCM at 8000 Hz.
    static void write_wav(const std::filesystem::path& path)
    {
        const std::uint32_t data = 160;
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + data);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(8000);
        u32(16000);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(data);
        out.write(std::string(data, '\0').data(), data);
    }

    // Points the named game sound at the test's sample, so that playing it loads the sample.
    static SoundData* watch_sound(const char* name)
    {
        SoundData* sound = GameData::sound(StrCache(name));
        EXPECT_NE(sound, nullptr) << name;
        if (sound)
            sound->m_sample = ResHandle<Sample>("field_test.wav");
        return sound;
    }

    static SharedPtr<Token> kind(const std::string& word)
    {
        Item* item = rtti::create_from_skin<Item>(SkinPath(("items.test_" + word).c_str()));
        SharedPtr<Token> token(dynamic_cast<Token*>(item));
        EXPECT_NE(token, nullptr) << word;
        return token;
    }

    static SharedPtr<Field> board(const std::vector<std::string>& cells, const std::vector<std::string>& tokens)
    {
        SharedPtr<Field> field = build_board(cells);
        place_tokens(*field, tokens, kind);
        return field;
    }

    static Token* at(Field& field, int x, int y)
    {
        const SharedPtr<Cell> c = field.cell({x, y});
        return c ? c->m_token.get() : nullptr;
    }

    // The kinds of the board's tokens as rows of words ("." for none, "#" for a hole).
    static std::vector<std::string> kinds(Field& field)
    {
        std::vector<std::string> rows;
        for (int y = 0; y < field.m_grid.y; ++y) {
            std::string row;
            for (int x = 0; x < field.m_grid.x; ++x) {
                const SharedPtr<Cell> c = field.cell({x, y});
                row += x ? " " : "";
                row += !c ? "#" : c->m_token ? std::to_string(c->m_token->m_gen) : ".";
            }
            rows.push_back(row);
        }
        return rows;
    }

    // One frame of play: the tokens move, the match step, gravity, the removed items go.
    static void frame(Field& field, int dt = 20)
    {
        field.m_time += dt;
        field.update_items(dt);
        field.match_step(dt);
        field.apply_gravity();
        field.purge_items();
    }

    // Frames until the board has been still for two frames in a row.
    static void settle(Field& field)
    {
        for (int i = 0; i < 1000; ++i) {
            frame(field);
            if (!field.m_busy[1] && i > 2) {
                bool still = true;
                field.for_each_item([&still](Item* item) {
                    auto* t = dynamic_cast<Token*>(item);
                    still = still && !(t && (t->m_moving || t->m_dying || t->m_fall_count));
                });
                if (still)
                    return;
            }
        }
        ADD_FAILURE() << "the board did not settle";
    }
};

} // namespace tev::test
