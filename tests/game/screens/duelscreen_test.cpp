// The story's second duel on the OpenGL device (Mesa, offscreen), as a player meets it after the
// crystal and the balm have joined the boards: every kind on the board is drawn with a picture of
// its own, so a row that looks like a run is one. The screen is kept in the build's "smoke" folder
// for a look by eye.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/sprites/imagesprite.h"
#include "game/field/field.h"
#include "game/screens/gameframe.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/game/screens/programscreen.h"

namespace tev::test {
namespace {

class DuelScreenGlTest : public ProgramScreenGlTest<GameFrame> {
protected:
    void SetUp() override
    {
        set_up(program_file("data/skin/ui/ui.sdt"), "duelwin");
        attach(program_file("skin/game/story.sdt"));
    }
};

// The picture a token is drawn with: its sprite's texture.
std::string picture_of(Sprite* sprite)
{
    auto* image = dynamic_cast<ImageSprite*>(sprite);
    return image ? image->texture().name().str() : std::string();
}

TEST_F(DuelScreenGlTest, AfterTheCrystalAndTheBalmEveryKindOnTheDuelsBoardHasItsOwnPicture)
{
    start_screen([this] {
        profile.m_game_kind = gk_normal;
        profile.m_rate = 100;
        for (const char* kind : {"crystal", "heal"})
            profile.m_known_tokens.insert(StrCache(kind));
    });
    frame = SharedPtr<GameFrame>(new GameFrame(200, nullptr, true, CIIndependent(SkinPath("frames.game_frame"))));
    manager->push(FrameFade(), frame);
    ui->on_mouse_move({1020, 380});
    for (int t = 0; t < 10000 && frame->field()->m_state != gs_play; t += 10)
        Mainframe::instance()->wait(10);
    Field& field = *frame->field();
    ASSERT_EQ(field.m_rules, gr_fight);
    ASSERT_EQ(field.m_state, gs_play) << "the duel did not start";

    std::map<int, std::string> pictures;
    std::map<std::string, int> kinds;
    for (int y = 0; y < field.m_grid.y; ++y)
        for (int x = 0; x < field.m_grid.x; ++x) {
            const Cell* cell = field.cell_at({x, y});
            if (!cell || !cell->m_token)
                continue;
            const int kind = cell->m_token->m_gen;
            const std::string picture = picture_of(cell->m_token->m_sprite.get());
            ASSERT_FALSE(picture.empty()) << "the token at " << x << ", " << y;
            pictures.emplace(kind, picture);
            EXPECT_EQ(pictures.at(kind), picture) << "kind " << kind << " in two pictures";
            const auto [at, fresh] = kinds.emplace(picture, kind);
            EXPECT_EQ(at->second, kind) << picture << " shows kinds " << at->second << " and " << kind;
        }
    EXPECT_EQ(pictures.size(), field.m_generation.size());

    SharedPtr<ReadingCursor> reader = install_reading_cursor(*frame);
    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    ui->draw();
    ASSERT_EQ(shot.size(), 1024u * 768u);
    EXPECT_TRUE(keep_shot(shot, "smoke/duel-200.png"));
}

} // namespace
} // namespace tev::test
