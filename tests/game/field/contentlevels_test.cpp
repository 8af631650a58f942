// The level writer's texts and the content's level maps: each map the build wrote loads as its
// mission's board and holds exactly what its text says, and a broken text is refused with the
// line that breaks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "engine/skin/createfromskin.h"
#include "engine/sprites/art.h"
#include "engine/sprites/imagesprite.h"
#include "game/field/field.h"
#include "game/field/head.h"
#include "game/field/token.h"
#include "tests/support/blanktexture.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"
#include "tests/support/leveltest.h"
#include "tools/levelfile.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;

std::vector<int> cell_states(const Field& f)
{
    std::vector<int> out;
    for (const SharedPtr<Cell>& c : f.m_cells) {
        if (!c)
            out.push_back(-1);
        else
            out.insert(out.end(), {c->m_plate, c->m_ice, c->m_road, c->m_gloom ? 1 : 0});
    }
    return out;
}

std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole-level world: the missions' fighters, pedestals and sounds load from the built program
// folder's generated files.
class ContentLevels : public WholeLevelTest {
protected:
    void SetUp() override
    {
        WholeLevelTest::SetUp();
        fs::copy(program_dir() / "maps", tmp.path() / "bin" / "maps");
        // The sprite files the build generated (the prize's), and pictures that are never drawn.
        fs::copy(program_dir() / "data" / "field", tmp.path() / "bin" / "data" / "field");
        Art::start_service();
        Res::instance()->add_loader(rtti::TypeName<Texture>::get(), SharedPtr<ResLoader>(new BlankTextureLoader));
    }

    void TearDown() override
    {
        Art::stop_service();
        FieldTest::TearDown();
    }
};

// Calls `check` with the number and the parsed text of each level text of the folder, under a
// trace of its file name; answers how many there were.
template <class Check>
int for_each_level(const fs::path& dir, Check check)
{
    int count = 0;
    if (!fs::is_directory(dir))
        return count;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".level")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++count;
        const int number = std::stoi(entry.path().stem().string().substr(1));
        check(number, parse_level_text(read_file(entry.path()), entry.path().filename().string()));
    }
    return count;
}

TEST_F(ContentLevels, EveryMapLoadsAsItsMissionAndMatchesItsText)
{
    const auto check = [&](int number, const LevelText& text) {
        const SharedPtr<Field> want = build_level(text);

        Field loaded;
        loaded.load_level(number);
        ASSERT_EQ(loaded.m_size, want->m_size);
        EXPECT_EQ(loaded.m_grid, want->m_grid);
        EXPECT_EQ(cell_states(loaded), cell_states(*want));
        EXPECT_EQ(loaded.m_rules, text.rules);
        EXPECT_EQ(loaded.m_start, want->m_start);
        EXPECT_EQ(loaded.m_items.size(), text.items.size());
        // The board's middle is at the screen's centre, and the view window holds all of it.
        const Vector2<float> middle = loaded.m_view_point + Field::screen_centre;
        EXPECT_NEAR(middle.x, (loaded.m_size.x - 1) * 26.0f, 0.5f);
        EXPECT_NEAR(middle.y, (loaded.m_size.y - 1) * 26.0f, 0.5f);
        const Rect<int> view = loaded.view_rect();
        EXPECT_LE(view.x, 0);
        EXPECT_LE(view.y, 0);
        EXPECT_GE(view.x + view.width, loaded.m_size.x);
        EXPECT_GE(view.y + view.height, loaded.m_size.y);
    };
    EXPECT_GT(for_each_level(TEV_STORY_BOARDS_DIR, check), 0) << "no board in " << TEV_STORY_BOARDS_DIR;
    EXPECT_GT(for_each_level(test_data_dir() / "levels", check), 0);
}

// The story's boards, which the build writes from the story manifest: each loads as its mission's
// board, a fight's with the fight rules, and carries one prize token for each of the mission's
// prizes.
TEST_F(ContentLevels, EveryStoryMapLoadsWithATokenForEachPrize)
{
    const int checked = for_each_level(TEV_STORY_LEVELS_DIR, [&](int number, const LevelText& text) {
        Field loaded;
        loaded.load_level(number);
        EXPECT_EQ(loaded.m_rules, text.rules);
        std::vector<int> prizes;
        for (const SharedPtr<Item>& item : loaded.m_items)
            if (const auto* token = dynamic_cast<const Token*>(item.get()); token && token->m_prize != -1)
                prizes.push_back(token->m_prize);
        std::sort(prizes.begin(), prizes.end());
        std::vector<int> want(loaded.mission().m_prizes.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            want[i] = int(i);
        EXPECT_EQ(prizes, want);
    });
    EXPECT_EQ(checked, 55);
}

// Every picture of an item the story's and the fixtures' maps place moves with its item: a child
// that does not take its parent's transformation is drawn at the field's origin, away from its cell.
TEST_F(ContentLevels, EveryPlacedItemsPicturesAreDrawnWhereTheItemStands)
{
    const auto check = [&](int number, const LevelText&) {
        Field field;
        field.load_level(number);
        std::vector<std::pair<const Item*, Sprite*>> roots;
        for (const SharedPtr<Item>& item : field.m_items) {
            if (item->m_sprite)
                roots.emplace_back(item.get(), item->m_sprite.get());
            // The mark over a token that carries a prize is drawn at the token's place too.
            if (const auto* token = dynamic_cast<const Token*>(item.get()); token && token->m_prize_mark)
                roots.emplace_back(item.get(), token->m_prize_mark.get());
        }
        for (const auto& [item, root_sprite] : roots) {
            SCOPED_TRACE(rtti::type_name_of(item).c_str());
            Sprite& root = *root_sprite;
            std::vector<std::pair<Sprite*, Vector2<float>>> before;
            root.set_position(Vector2<float>(0.0f, 0.0f));
            root.for_each_child(
                [&before](Sprite* child) {
                    if (dynamic_cast<ImageSprite*>(child))
                        before.emplace_back(child, child->world_position());
                },
                true);
            root.set_position(Vector2<float>(100.0f, 50.0f));
            for (const auto& [child, at] : before)
                EXPECT_EQ(child->world_position(), at + Vector2<float>(100.0f, 50.0f)) << child->name().c_str();
        }
    };
    EXPECT_GT(for_each_level(TEV_STORY_BOARDS_DIR, check), 0) << "no board in " << TEV_STORY_BOARDS_DIR;
    EXPECT_GT(for_each_level(test_data_dir() / "levels", check), 0);
}

// The fixture plates mission: a normal 9 x 9 board whose goals are plates and ice, filled with the
// five kinds of a new game at its start.
TEST_F(ContentLevels, TheFirstMissionIsANormalBoardOfPlatesAndIce)
{
    profile.new_game();
    Field field;
    field.load_level(KindLevel::plates);
    EXPECT_EQ(field.m_rules, gr_normal);
    EXPECT_EQ(field.m_size, Vector2<int>(9, 9));
    EXPECT_GT(field.count_plates(), 0);
    int iced = 0;
    for (const SharedPtr<Cell>& c : field.m_cells)
        iced += c && c->m_ice > 0 ? 1 : 0;
    EXPECT_GT(iced, 0);
    field.start_new();
    EXPECT_EQ(field.m_generation.size(), 5u);
    int tokens = 0;
    for (const SharedPtr<Cell>& c : field.m_cells)
        tokens += c && c->m_token ? 1 : 0;
    EXPECT_EQ(tokens, 81);
    EXPECT_NE(field.m_background, nullptr);
}

// The prize mission: two stones and a chest carrying the mission's prize on a normal board.
TEST_F(ContentLevels, ThePrizeMissionHoldsStonesAndAChestWithItsPrize)
{
    Field field;
    field.load_level(KindLevel::prize);
    EXPECT_EQ(field.m_rules, gr_normal);
    EXPECT_EQ(field.m_blocks, 2);
    int prizes = 0;
    for (const SharedPtr<Item>& item : field.m_items)
        if (const auto* token = dynamic_cast<const Token*>(item.get()); token && token->m_prize == 0)
            ++prizes;
    EXPECT_EQ(prizes, 1);
    ASSERT_NE(field.prize(0), nullptr);
}

// The picture a token is drawn with: its image's texture.
std::string picture_of(const Token& token)
{
    const auto* image = dynamic_cast<const ImageSprite*>(token.m_sprite.get());
    return image ? image->texture().name().str() : std::string();
}

// Runs of three or more resting tokens of one picture that the match step can take (a kind, no
// move, no gloom), as the cells of each run's first token.
std::vector<Vector2<int>> runs_that_look_alike(const Field& f)
{
    const auto picture_at = [&f](int x, int y) -> std::string {
        const SharedPtr<Cell> c = f.cell({x, y});
        const Token* t = c ? c->m_token.get() : nullptr;
        if (!t || t->m_gen == -1 || t->m_moving || t->m_dying || c->m_gloom)
            return {};
        return picture_of(*t);
    };
    std::vector<Vector2<int>> runs;
    for (const Vector2<int> step : {Vector2<int>(1, 0), Vector2<int>(0, 1)})
        for (int y = 0; y < f.m_size.y; ++y)
            for (int x = 0; x < f.m_size.x; ++x) {
                const std::string p = picture_at(x, y);
                if (p.empty() || picture_at(x - step.x, y - step.y) == p)
                    continue;
                int n = 1;
                while (picture_at(x + step.x * n, y + step.y * n) == p)
                    ++n;
                if (n >= 3)
                    runs.push_back({x, y});
            }
    return runs;
}

// The duel's board, played by the bot with the computer taking its turns: tokens that look alike
// are of one kind, so a run of them never stands once the board rests. Its kinds (the fight's
// attack, heal and mana among the plain kinds of a new game) each have a picture of their own.
TEST_F(ContentLevels, TheDuelsBoardNeverRestsWithARunOfTokensThatLookAlike)
{
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        crt_srand(seed);
        profile.new_game();
        LevelSpec duel;
        duel.level = KindLevel::duel;
        duel.kind = gk_normal;
        const SharedPtr<Field> field = start_level(duel);
        ASSERT_EQ(field->m_rules, gr_fight);
        std::map<std::string, std::string> kind_of_picture;
        for (const auto& [kind, weight] : field->m_generation) {
            const SharedPtr<Token> token(rtti::create_from_skin<Token>(SkinPath("items." + kind.str())));
            ASSERT_NE(token, nullptr);
            const auto [it, added] = kind_of_picture.emplace(picture_of(*token), kind.str());
            EXPECT_TRUE(added) << kind.str() << " looks like " << it->second;
        }
        LevelHarness harness(field);
        Bot bot(seed);
        harness.use_bot(&bot);
        int resting = 0;
        for (int frame = 0; frame < 500; ++frame) {
            harness.step();
            if (field->m_busy[0] || field->m_busy[1] || field->m_state >= gs_fail)
                continue;
            ++resting;
            const std::vector<Vector2<int>> runs = runs_that_look_alike(*field);
            ASSERT_TRUE(runs.empty()) << "frame " << frame << ": a run from " << runs[0].x << ", " << runs[0].y;
        }
        EXPECT_GT(resting, 50);
        EXPECT_GT(bot.moves(), 0);
        EXPECT_TRUE(harness.faults().empty()) << harness.fault_text();
    }
}

// An empty cell that the gravity rules leave waiting: the cell upstream holds a token that does not
// fall (under liana or ice, a beetle, the road train), and neither of that cell's side cells holds
// a token that could slide down past it.
bool waits_under_a_fixed_token(const Field& f, const Vector2<int>& at)
{
    const Vector2<int> g = f.m_gravity, side(g.y, g.x), up = at - g;
    const SharedPtr<Cell> above = f.cell(up);
    if (!above || !above->m_token || above->m_token->can_fall())
        return false;
    for (const Vector2<int> s : {up + side, up - side}) {
        const SharedPtr<Cell> c = f.cell(s);
        if (c && c->m_token && c->m_token->can_slide())
            return false;
    }
    return true;
}

// The overgrown and the trail levels played by the bot to their ends: whenever the board rests in
// play, every cell holds a token unless the road's head has reserved it or the gravity rules keep
// it waiting.
TEST_F(ContentLevels, OvergrownAndTrailLevelsRestWithEveryCellFilled)
{
    for (const int mission : {KindLevel::overgrown, KindLevel::trail}) {
        SCOPED_TRACE(mission);
        crt_srand(5);
        profile.new_game();
        LevelSpec spec;
        spec.level = mission;
        spec.kind = gk_normal;
        const SharedPtr<Field> field = start_level(spec);
        LevelHarness harness(field);
        Bot bot(5);
        harness.use_bot(&bot);
        int resting = 0;
        while (field->m_state < gs_border_out && harness.frame() < 30000) {
            harness.step();
            if (field->m_busy[0] || field->m_busy[1] || field->m_state != gs_play)
                continue;
            ++resting;
            for (int y = 0; y < field->m_size.y; ++y)
                for (int x = 0; x < field->m_size.x; ++x) {
                    const SharedPtr<Cell> c = field->cell({x, y});
                    ASSERT_TRUE(!c || c->m_token || c->clean > 0 || waits_under_a_fixed_token(*field, {x, y}))
                        << "frame " << harness.frame() << ": cell " << x << ", " << y << " rests empty";
                }
        }
        EXPECT_GE(field->m_state, 6) << "state " << field->m_state << " after " << harness.frame() << " frames";
        EXPECT_GT(resting, 20);
        EXPECT_TRUE(harness.faults().empty()) << harness.fault_text();
    }
}

// Cut liana falls away from its cell as a picture of its own on the board's effect layer, and is
// gone within a second: the content's liana, not the tests' marked decorations.
TEST_F(ContentLevels, CutLianaLeavesTheBoardWithinASecond)
{
    GameData::unload();
    GameData::load();
    LevelSpec spec;
    spec.level = KindLevel::overgrown;
    const SharedPtr<Field> field = start_level(spec);
    ASSERT_EQ(field->cell({0, 0})->m_ice, 3);
    const auto effects = [&field] {
        int n = 0;
        field->m_layers[0].for_each_child([&n](Sprite*) { ++n; });
        return n;
    };
    field->update(40, false);
    const int before = effects();
    field->hit_cell({0, 0}, 1, 3);
    EXPECT_EQ(field->cell({0, 0})->m_ice, 0);
    EXPECT_EQ(effects(), before + 1);
    for (int t = 0; t < 1000; t += 40)
        field->update(40, false);
    EXPECT_LE(effects(), before);
}

// The trail mission's road train: its pictures are sprite files whose logic knows the fields the
// field drives, and the head's lamp is drawn on layer 10 only while the level lights it.
TEST_F(ContentLevels, TheTrainsPicturesKnowTheFieldsTheFieldDrives)
{
    SharedPtr<Field> field(new Field);
    field->load_level(KindLevel::trail);
    field->place_train();
    const SharedPtr<Head> head = field->m_head.lock();
    ASSERT_TRUE(head);
    const SharedPtr<Car> car = head->m_follower.lock();
    ASSERT_TRUE(car && head->m_sprite && car->m_sprite && head->m_trail);
    const StrCache k_state("state");
    for (Sprite* picture : {head->m_sprite.get(), car->m_sprite.get()}) {
        picture->set_state(k_state, StrCache("moving"));
        EXPECT_EQ(picture->state_name(k_state), StrCache("moving"));
    }
    head->stop();
    EXPECT_EQ(head->m_sprite->state_name(k_state), StrCache("idle"));
    EXPECT_NE(head->m_trail->state_field(StrCache("power")), nullptr);

    // Drawing the lamp leaves its additive blend as the artist's state; the head's own layer is
    // not 10, so nothing else is drawn.
    NullArtist artist;
    head->draw(artist, 10);
    EXPECT_EQ(artist.render_state() & 7u, 1u);
    EXPECT_EQ(head->m_sprite->state(StrCache("light")), 0);
    NullArtist unlit;
    field->m_head_light = false;
    head->draw(unlit, 10);
    EXPECT_EQ(unlit.render_state() & 7u, 0u);
    EXPECT_EQ(error_text(), "");
}

TEST(LevelText, ReadsRowsItemsStartAndRules)
{
    const LevelText level = parse_level_text("// a board\n\nrow . p2g #\r\nrow r r\n"
                                             "item items.coin 1 0\nstart 0 1\n",
                                             "m7.level");
    ASSERT_EQ(level.rows.size(), 2u);
    ASSERT_EQ(level.items.size(), 1u);
    EXPECT_EQ(level.items[0].path, "items.coin");
    EXPECT_EQ(level.items[0].cell, Vector2<int>(1, 0));
    EXPECT_TRUE(level.has_start);
    EXPECT_EQ(level.start, Vector2<int>(0, 1));
    // A start without rules is a trail board; rules given win.
    EXPECT_EQ(level.rules, gr_trail);
    EXPECT_EQ(parse_level_text("rules fight\nrow .\nstart 0 0\n", "m7.level").rules, gr_fight);
    EXPECT_EQ(parse_level_text("row .\n", "m7.level").rules, gr_normal);
    // A token carrying a mission prize.
    const LevelText carried = parse_level_text("row . .\nitem items.prize 1 0 prize 2\n", "m7.level");
    EXPECT_EQ(carried.items[0].prize, 2);
    EXPECT_EQ(level.items[0].prize, -1);
}

TEST(LevelText, RefusesABrokenTextNamingTheLine)
{
    struct Case {
        std::string text;
        const char* message;
    };
    std::string wide = "row", tall;
    for (int i = 0; i < 65; ++i) {
        wide += " .";
        tall += "row .\n";
    }
    wide += "\n";
    const Case cases[] = {
        {"", "m7.level:0: the level has no rows."},
        {"row . x .\n", "m7.level:1: unknown board mark 'x' in \"x\"."},
        {"row .\nrow p4\n", "m7.level:2: unknown board mark 'p' in \"p4\"."},
        {"row\n", "m7.level:1: a row needs at least one cell."},
        {"row .\ncolumn .\n", "m7.level:2: unknown statement \"column\"."},
        {"row .\nitem items.coin 1\n", "m7.level:2: a cell needs two whole numbers."},
        {"row .\nstart 0 1x\n", "m7.level:2: a cell needs two whole numbers."},
        {"row .\nstart 0 99999999\n", "m7.level:2: a cell needs two whole numbers."},
        {"row .\nstart 0 0 0\n", "m7.level:2: unexpected \"0\"."},
        {"row .\nitem items.coin 0 0 0\n", "m7.level:2: an item ends with its cell, or \"prize\" and a prize number."},
        {"row .\nitem items.coin 0 0 prize\n", "m7.level:2: an item ends with its cell, or \"prize\" and a prize number."},
        {"row .\nitem items.coin 0 0 prize -1\n", "m7.level:2: an item ends with its cell, or \"prize\" and a prize number."},
        {"row .\nitem items.coin 0 0 prize 1 1\n", "m7.level:2: unexpected \"1\"."},
        {"row .\nrules chess\n", "m7.level:2: the rules are normal, trail or fight, not \"chess\"."},
        {wide, "m7.level:1: the board is larger than 64 cells a side."},
        {tall, "m7.level:65: the board is larger than 64 cells a side."},
        {std::string(LevelText::max_text + 1, ' '), "m7.level:0: the text is larger than 1048576 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        try {
            parse_level_text(c.text, "m7.level");
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(ContentLevels, PlacesItemsAndRefusesCellsOffTheBoard)
{
    const SharedPtr<Field> field = build_level(parse_level_text("row . .\nitem items.coin 1 0\n", "m7.level"));
    ASSERT_EQ(field->m_items.size(), 1u);
    const auto* token = dynamic_cast<Token*>(field->m_items.front().get());
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(field->cell({1, 0})->m_token.get(), token);

    for (const char* text :
         {"row . #\nitem items.coin 1 0\n", "row .\nitem items.coin 0 1\n", "row # .\nstart 0 0\n"}) {
        SCOPED_TRACE(text);
        try {
            build_level(parse_level_text(text, "m7.level"));
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("is not on the board."), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace tev::test
