#pragma once

// The whole-level tests' base: the field tests' world (the program folder's content, the game
// data, a current profile) with the test levels' missions from tests/data/levels.sdt, the built
// program folder's generated sounds and fonts (sounds on the null output, every texture a blank
// one), a started game for that profile, a Game that allows talks, and the "error" channel
// captured. A level is
// a level text and a few map values, written as the level's map into the test program folder and
// then loaded and started as the game frame does.
//
// Header only, like FieldTest: its users define TEV_PROGRAM_DIR and TEV_TEST_DATA_DIR.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/rtti.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sound/audio.h"
#include "engine/sprites/art.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/field/field.h"
#include "game/service/game.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/blanktexture.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"
#include "tests/support/levelharness.h"
#include "tests/support/logcapture.h"
#include "tools/levelfile.h"

namespace tev::test {

// One test level: its mission in tests/data/levels.sdt, its board as a level text of the level
// writer (tools/levelfile.h: "row", "item", "start" and "rules" lines), and the map values a level
// text leaves at their defaults. Without a text its map is the one the build wrote, or for a
// fixture mission of every rule kind the one its level text in tests/data/levels gives.
struct LevelSpec {
    int level = 0;
    GameKind kind = gk_relaxed;
    std::string text;
    int time_limit = 240000;
    int kind_count = 5;
};

// The fixture missions of every rule kind (room 89 of tests/data/levels.sdt), each with its board
// as the level text tests/data/levels/m<N>.level: plates and ice, a duel, liana with beetles and
// demons, a trail, and stones with a chest that carries the mission's prize.
struct KindLevel {
    static constexpr int plates = 8901;
    static constexpr int duel = 8902;
    static constexpr int overgrown = 8903;
    static constexpr int trail = 8904;
    static constexpr int prize = 8905;
};
inline constexpr int k_kind_levels[] = {KindLevel::plates, KindLevel::duel, KindLevel::overgrown, KindLevel::trail,
                                        KindLevel::prize};

// Writes the map of each level text of the folder into the program folder's "maps", as the level
// writer does.
inline void write_level_texts(const std::filesystem::path& texts, const std::filesystem::path& bin)
{
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(texts)) {
        if (entry.path().extension() != ".level")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string name = entry.path().filename().string();
        write_board_map(*build_level(parse_level_text(text.str(), name)),
                        bin / "maps" / (entry.path().stem().string() + ".map"));
    }
}

// A level text of the rows alone.
inline std::string rows_text(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += "row " + row + "\n";
    return text;
}

// A width x height board whose cells are all the one word, as rows.
inline std::vector<std::string> uniform_rows(int width, int height, const std::string& word)
{
    std::string row;
    for (int x = 0; x < width; ++x)
        row += (x ? " " : "") + word;
    return std::vector<std::string>(static_cast<std::size_t>(height), row);
}

// The same as a level text.
inline std::string board_of(int width, int height, const std::string& word)
{
    return rows_text(uniform_rows(width, height, word));
}

// Merges the document into the skin node, its values replacing those the node already has.
inline void overlay_skin(SkinNode& target, const SkinNode& document)
{
    std::vector<std::pair<SkinNode*, const SkinNode*>> pending{{&target, &document}};
    while (!pending.empty()) {
        const auto [into, from] = pending.back();
        pending.pop_back();
        if (from->value().has_value())
            into->value().clear();
        const SkinNode& existing = *into;
        for (const SkinNode::Child& child : from->children()) {
            const auto it = existing.find_child(child.name);
            if (it != existing.children().end())
                pending.push_back({it->node.get(), child.node.get()});
        }
    }
    target.merge(document);
}

class WholeLevelTest : public FieldTest {
protected:
    static std::filesystem::path test_data_dir() { return TEV_TEST_DATA_DIR; }

    void SetUp() override
    {
        FieldTest::SetUp();
        std::ifstream in(test_data_dir() / "levels.sdt");
        std::ostringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty()) << "tests/data/levels.sdt";
        overlay_skin(Skin::instance()->root(), *parse_skin(text.str()));
        GameData::unload();
        GameData::load();
        use_marked_decorations(*GameData::instance());
        // The built program folder's generated files (sounds, fonts) after the copy's own; the
        // level's sounds play on the null output, and the effects' texts load their fonts.
        Res::instance()->add_source(
            100, SharedPtr<ResSource>(new FileResSource(FilePath(program_dir().string() + "/"), true)));
        Art::start_service();
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        Audio::start_service(SkinPath("audio"));
        // The token kinds' pictures: nothing is drawn.
        blank_textures = new BlankTextureLoader;
        Res::instance()->add_loader(rtti::TypeName<Texture>::get(), SharedPtr<ResLoader>(blank_textures));
        write_level_texts(test_data_dir() / "levels", tmp.path() / "bin");
        profile.new_game();
        game.emplace();
        game->m_talk_screens = 1;
        errors.emplace("error");
    }

    void TearDown() override
    {
        errors.reset();
        game.reset();
        Audio::stop_service();
        Audio::init_params() = audio::InitParams{};
        Art::stop_service();
        FieldTest::TearDown();
    }

    // Writes the level's map (unless it is the program's), then loads and starts it in a new
    // field, in the profile's kind.
    SharedPtr<Field> start_level(const LevelSpec& spec)
    {
        if (!spec.text.empty()) {
            const std::string name = "m" + std::to_string(spec.level);
            SharedPtr<Field> board = build_level(parse_level_text(spec.text, name + ".level"));
            board->m_time_limit = spec.time_limit;
            board->m_kind_count = spec.kind_count;
            write_board_map(*board, tmp.path() / "bin" / "maps" / (name + ".map"));
        }
        profile.m_game_kind = spec.kind;
        profile.m_rate = GameData::kind(spec.kind).m_initial_rate;
        SharedPtr<Field> field(new Field);
        field->load_level(spec.level);
        field->start_new();
        return field;
    }

    std::string error_text() const { return errors ? errors->text() : std::string(); }

    // Every powerup owned at level 1 with no charge, ready after a few charge tokens (the game
    // data's level 1 needs 3), and the charge token known, so that levels generate it.
    void own_powerups()
    {
        for (PowerupData& powerup : GameData::instance()->m_powerups)
            powerup.m_levels.at(1).m_param1 = 3;
        for (Profile::PowerupState& state : profile.m_powerups)
            state = {1, 0.0f};
        profile.m_known_tokens.insert(StrCache("charge"));
    }

    std::optional<Game> game;
    std::optional<LogCapture> errors;
    // The loader of every texture (held by the resource manager): a name put in its `missing` is a
    // picture whose file is not there.
    BlankTextureLoader* blank_textures = nullptr;
};

} // namespace tev::test
