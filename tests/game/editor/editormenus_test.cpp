// The editor's generated menus and its commands on the editor fixture, with rooms, item groups
// and broken entries added to the content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui/framemanager.h"
#include "game/editor/cratetools.h"
#include "game/editor/editorframe.h"
#include "game/editor/itemtools.h"
#include "game/editor/propertydialog.h"
#include "tests/support/editortest.h"

namespace tev::test {
namespace {

// Room 12 with its own mission and mission 3, room 13 with a mission but none of its own, room 14
// with neither; a group that is both a token and a decoration group, one that is neither, and a
// decoration without a sprite.
constexpr const char* k_menu_skin =
    "map {\n"
    "  menu_room_12 <room> { id 12 desc \"Twelve\"\n"
    "    mission : level_rules { desc \"Own\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0 }\n"
    "    3 <mission> : level_rules { desc \"Third\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0 }\n"
    "    sprite \"\" ambient \"\" ambient_mutable 0 music \"\" level 0\n"
    "  }\n"
    "  menu_room_13 <room> { id 13 desc \"Thirteen\"\n"
    "    1 <mission> : level_rules { desc \"First\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0 }\n"
    "    sprite \"\" ambient \"\" ambient_mutable 0 music \"\" level 0\n"
    "  }\n"
    "  menu_room_14 <room> { id 14 desc \"Fourteen\"\n"
    "    sprite \"\" ambient \"\" ambient_mutable 0 music \"\" level 0\n"
    "  }\n"
    "}\n"
    "frames { editor_frame { menu { option { decors { submenu { option {\n"
    "  cargo { sprite [class tev::test::MarkSprite] : sprite {} submenu [menu] : editor_submenu {} }\n"
    "} } } } } } }\n"
    "items {\n"
    "  test_stone { editor_group stones }\n"
    "  test_moss { editor_group nowhere }\n"
    "  test_bare [class tev::Decor] : decor { size \"(10,10)\" editor_group stones }\n"
    "  test_twig { editor_group stones }\n"
    "}\n";

// Replaces the base fixture's frame with one built after the extra skin is merged, because the
// menus are generated from the content while the frame is constructed. Tests that change the skin
// again have to rebuild the frame in the same way.
class EditorMenuTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The frame leaves the root before it is destroyed, so the root is not left with a child
        // that no longer exists.
        ui->root()->detach(frame.get());
        frame.reset();
        // The game data is built from the skin, so the merge has to fall between unload and load.
        // Merged after the load, the new rooms and items would be missing from the data the menus
        // are made of.
        GameData::unload();
        Skin::instance()->root().merge(*parse_skin(k_menu_skin));
        GameData::load();
        use_marked_decorations(*GameData::instance());
        // The log is caught before the frame is built, since the broken entries are reported
        // during its construction.
        errors.emplace("error");
        frame.reset(new EditorFrame(CIIndependent(SkinPath(EditorFrame::skin_path))));
        ui->root()->attach(frame.get());
    }

    // A null menu gives null again, so calls can be nested to walk down several levels and only
    // the last result needs a check. An entry that is not a Menu also gives null.
    static Menu* sub(const Menu* menu, const char* id)
    {
        return menu ? dynamic_cast<Menu*>(menu->submenu(StrCache(id))) : nullptr;
    }
    static std::string caption(const SharedPtr<Sprite>& sprite)
    {
        auto* text = sprite ? dynamic_cast<TextSprite*>(sprite->find(StrCache("caption"), false)) : nullptr;
        return text ? text->text() : "<none>";
    }
    // The popup of the room whose caption starts with the id and " (".
    Menu* room_popup(int id)
    {
        // The bracket after the number is part of the prefix, so asking for room 1 does not find
        // "12 (Twelve)". The search at position 0 accepts a match at the start only.
        for (const Menu::Option& o : sub(&frame->m_menu, "rooms")->options())
            if (caption(o.sprite).rfind(std::to_string(id) + " (", 0) == 0)
                return dynamic_cast<Menu*>(o.submenu.get());
        return nullptr;
    }
};

TEST_F(EditorMenuTest, RoomsListTheirOwnMissionAndTheirMissionsInOrder)
{
    Menu* rooms = sub(&frame->m_menu, "rooms");
    ASSERT_NE(rooms, nullptr);
    std::vector<std::string> captions;
    for (const Menu::Option& o : rooms->options()) {
        captions.push_back(caption(o.sprite));
        EXPECT_EQ(o.id, StrCache());
        EXPECT_NE(o.submenu, nullptr);
    }
    // Ascending ids, the content's and the fixture's rooms among them; no room 14.
    auto at = [&](const std::string& c) { return std::find(captions.begin(), captions.end(), c) - captions.begin(); };
    // A caption that is not found gets the index captions.size(). The next check shows that room
    // 13 is present, and with this one that room 12 is too.
    EXPECT_LT(at("12 (Twelve)"), at("13 (Thirteen)"));
    EXPECT_LT(at("13 (Thirteen)"), int(captions.size()));
    for (const std::string& c : captions)
        EXPECT_NE(c.rfind("14 (", 0), 0u) << "a room without missions";
    // The captions are compared by their leading number, as stoi stops at the space. Compared as
    // text, "9 (" would come after "12 (".
    EXPECT_TRUE(std::is_sorted(captions.begin(), captions.end(),
                               [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); }));

    Menu* twelve = room_popup(12);
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(twelve->path().str(), "sui.popup_menu");
    ASSERT_EQ(twelve->options().size(), 2u);
    EXPECT_EQ(caption(twelve->options()[0].sprite), "Entry");
    EXPECT_EQ(caption(twelve->options()[1].sprite), "Third(3)");
    twelve->options()[0].handler();
    // The room's own mission is opened under the bare room id.
    EXPECT_EQ(frame->m_level, 12);
    ASSERT_NE(frame->m_field, nullptr);
    twelve->options()[1].handler();
    // A numbered mission's level is the room id times 100 plus the mission id: 12 * 100 + 3 =
    // 1203, and below 13 * 100 + 1 = 1301.
    EXPECT_EQ(frame->m_level, 1203);
    EXPECT_EQ(frame->m_field->m_level, 1203);

    Menu* thirteen = room_popup(13);
    ASSERT_NE(thirteen, nullptr);
    ASSERT_EQ(thirteen->options().size(), 1u) << "no Entry without an own mission";
    EXPECT_EQ(caption(thirteen->options()[0].sprite), "First(1)");
    thirteen->options()[0].handler();
    EXPECT_EQ(frame->m_level, 1301);
}

TEST_F(EditorMenuTest, PlateAndIceBrushesShowTheFirstSpriteOfEachLevel)
{
    Menu* brushes = sub(&frame->m_menu, "brushes");
    struct Case {
        const char* submenu;
        const char* prefix;
    };
    // The ice brushes are found under the submenu id "chains", while their sprites are named with
    // "ice".
    for (const Case& c : {Case{"plates", "plate"}, Case{"chains", "ice"}}) {
        Menu* menu = sub(brushes, c.submenu);
        ASSERT_NE(menu, nullptr) << c.submenu;
        ASSERT_EQ(menu->options().size(), 4u) << c.submenu;
        for (int i = 0; i < 4; ++i) {
            const Menu::Option& o = menu->options()[std::size_t(i)];
            // The name is built from the level and the letter of its first sprite, as in "plate0a"
            // or "ice3a".
            EXPECT_EQ(o.sprite->name().str(), c.prefix + std::to_string(i) + "a");
            // Pointers are compared here: the option needs a sprite object of its own, not the one
            // that the game data shares with the field.
            EXPECT_NE(o.sprite,
                      std::string(c.submenu) == "plates" ? GameData::instance()->m_plates[i].m_icons[0]
                                                         : GameData::instance()->m_ices[i][0])
                << "a copy";
            // The handler is called directly, as a click would do, and the tool it leaves in the
            // frame must carry the option's index, 0 included.
            o.handler();
            if (std::string(c.submenu) == "plates") {
                auto* tool = dynamic_cast<PlateTool*>(frame->m_tool.get());
                ASSERT_NE(tool, nullptr);
                EXPECT_EQ(tool->m_plate, i);
            } else {
                auto* tool = dynamic_cast<IceTool*>(frame->m_tool.get());
                ASSERT_NE(tool, nullptr);
                EXPECT_EQ(tool->m_ice, i);
            }
        }
    }
}

TEST_F(EditorMenuTest, ItemsGoToTheirGroupTokensFirstAndBrokenOnesAreLoggedAndSkipped)
{
    Menu* items = sub(&frame->m_menu, "items");
    Menu* decors = sub(&frame->m_menu, "decors");
    // The content's token kinds ("cargo") are offered as tokens although "decors" has a "cargo"
    // group too.
    Menu* cargo = sub(items, "cargo");
    ASSERT_NE(cargo, nullptr);
    ASSERT_FALSE(cargo->options().empty());
    // The group exists here, added by the fixture's skin, yet it stays empty because the tokens
    // were claimed by "items" first.
    EXPECT_TRUE(sub(decors, "cargo")->options().empty());
    cargo->options()[0].handler();
    auto* token_tool = dynamic_cast<TokenTool*>(frame->m_tool.get());
    ASSERT_NE(token_tool, nullptr);
    EXPECT_EQ(token_tool->m_prize, -1);

    // The first message comes from test_moss, whose group does not exist, and the second from
    // test_bare, which has no sprite.
    EXPECT_TRUE(errors->contains("\"nowhere\" not found.")) << errors->text();
    EXPECT_TRUE(errors->contains("Sprite not found."));
    // The bare decoration is listed for the kind switch all the same; the stone and the twig are
    // the two options of "stones" after the content's own decorations.
    EXPECT_NE(std::find(frame->m_decors.begin(), frame->m_decors.end(), StrCache("test_bare")), frame->m_decors.end());
    // An item whose group is unknown is dropped altogether, so it is missing from the kind list as
    // well.
    EXPECT_EQ(std::find(frame->m_decors.begin(), frame->m_decors.end(), StrCache("test_moss")), frame->m_decors.end());
    Menu* stones = sub(decors, "stones");
    ASSERT_NE(stones, nullptr);
    // The difference of one is test_bare: it is in the kind list but has no option in the menu.
    ASSERT_EQ(stones->options().size(), frame->m_decors.size() - 1);
    std::vector<StrCache> kinds;
    for (const Menu::Option& o : stones->options()) {
        // The kind is read from the tool that each handler leaves in the frame, so this also
        // proves that every option makes a working decoration brush.
        o.handler();
        auto* tool = dynamic_cast<DecorTool*>(frame->m_tool.get());
        ASSERT_NE(tool, nullptr);
        kinds.push_back(tool->kind());
    }
    EXPECT_EQ(kinds.back(), StrCache("test_twig")) << "the items after the broken ones still come";
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), StrCache("test_stone")), kinds.end());
}

TEST_F(EditorMenuTest, ADecorationBrushKeepsItsAngleAndMirroring)
{
    Menu* stones = sub(sub(&frame->m_menu, "decors"), "stones");
    ASSERT_NE(stones, nullptr);
    ASSERT_FALSE(stones->options().empty());
    const Menu::Option& option = stones->options().front();
    // The first call puts the option's tool into the frame. The test then changes that tool,
    // replaces it with another and calls the same handler again.
    option.handler();
    auto* tool = dynamic_cast<DecorTool*>(frame->m_tool.get());
    ASSERT_NE(tool, nullptr);
    tool->m_angle = 0.5f;
    tool->m_scale = {-1.0f, 1.0f};
    frame->on_command(StrCache("gloom"));
    EXPECT_NE(dynamic_cast<GloomTool*>(frame->m_tool.get()), nullptr);
    option.handler();
    // The same address comes back, so the option keeps its tool alive while another one is in use.
    // That is how the angle and the mirroring survive.
    EXPECT_EQ(frame->m_tool.get(), tool);
    EXPECT_EQ(tool->m_angle, 0.5f);
    EXPECT_EQ(tool->m_scale, Vector2<float>(-1.0f, 1.0f));
}

TEST_F(EditorMenuTest, AMissingSubmenuIsLoggedAndItsBrushesSkipped)
{
    // The merge below affects only frames built after it, so the old frame has to go first.
    ui->root()->detach(frame.get());
    frame.reset();
    // A fresh log keeps messages from the frame built in SetUp out of the check below.
    errors.emplace("error");
    // This puts a plain value where the "chains" menu was, so the lookup finds no submenu there.
    Skin::instance()->root().merge(*parse_skin("frames { editor_frame { menu { option { brushes { submenu {"
                                               " option { chains \"\" } } } } } } }\n"));
    frame.reset(new EditorFrame(CIIndependent(SkinPath(EditorFrame::skin_path))));
    ui->root()->attach(frame.get());
    EXPECT_EQ(sub(sub(&frame->m_menu, "brushes"), "chains"), nullptr);
    EXPECT_TRUE(errors->contains("\"chains\" not found")) << errors->text();
    // The neighbouring submenu is still filled, so one missing entry does not stop the generation.
    EXPECT_EQ(sub(sub(&frame->m_menu, "brushes"), "plates")->options().size(), 4u);
}

// ---- commands ------------------------------------------------------------------------------------

TEST_F(EditorMenuTest, FieldCommandsDoNothingBeforeALevelIsChosen)
{
    // Dialogs are opened as children of the frame, so an unchanged count shows that "properties"
    // opened none.
    const std::size_t children = frame->children().size();
    for (const char* id : {"save", "properties", "center", "no_such_command", ""})
        frame->on_command(StrCache(id));
    EXPECT_EQ(frame->m_field, nullptr);
    EXPECT_EQ(frame->children().size(), children) << "no dialog opened";
    // A save would have made this folder, and the missing log message shows that no write was
    // tried and failed either.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "maps"));
    EXPECT_FALSE(errors->contains("Unable to find write buffer"));
}

TEST_F(EditorMenuTest, CenterPutsTheBoardsMiddleAtTheWorkingCentre)
{
    struct Case {
        int w, h;
        GameRules rules;
        Vector2<float> view;
    };
    // The middle of n cells lies at (n - 1) * 26 pixels, half a cell of 52 for each step. For 7 x
    // 5 that is 156,104, and subtracting the centre 512,362 gives -356,-258. An even count puts
    // the middle between two cells. The gr_fight board uses 380 for the vertical centre instead of
    // 362.
    for (const Case& c :
         {Case{7, 5, gr_normal, {3 * 52 - 512, 2 * 52 - 362}}, Case{8, 8, gr_trail, {7 * 26 - 512, 7 * 26 - 362}},
          Case{8, 6, gr_fight, {7 * 26 - 512, 5 * 26 - 380}}, Case{1, 1, gr_normal, {-512, -362}}}) {
        board(c.w, c.h, c.rules);
        frame->on_command(StrCache("center"));
        EXPECT_EQ(field().m_view_point, c.view) << c.w << " x " << c.h;
    }
}

TEST_F(EditorMenuTest, ToolCommandsMakeANewToolEachTime)
{
    frame->on_command(StrCache("crates"));
    EXPECT_NE(dynamic_cast<CreateCellTool*>(frame->m_tool.get()), nullptr);
    frame->on_command(StrCache("roads"));
    EXPECT_NE(dynamic_cast<RoadTool*>(frame->m_tool.get()), nullptr);
    frame->on_command(StrCache("cleans"));
    Tool* first = frame->m_tool.get();
    EXPECT_NE(dynamic_cast<CleanTool*>(first), nullptr);
    frame->on_command(StrCache("cleans"));
    // Only the address is compared, as the first tool may already be gone. Unlike the decoration
    // options, a command does not bring its former tool back.
    EXPECT_NE(frame->m_tool.get(), first);
    EXPECT_EQ(frame->m_tool->m_frame, frame.get());
}

TEST_F(EditorMenuTest, AChoiceReachesTheCommandsAfterTheClick)
{
    board(4, 4);
    // The signal is sent by hand in place of a click. The command is only queued, and the
    // scheduler step below runs it.
    frame->m_menu.m_selected.emit(StrCache("roads"));
    EXPECT_EQ(frame->m_tool, nullptr) << "not inside the click";
    Mainframe::instance()->step();
    EXPECT_NE(dynamic_cast<RoadTool*>(frame->m_tool.get()), nullptr);
}

TEST_F(EditorMenuTest, SaveWritesTheMapAndTestWaitsForTheNextStep)
{
    // The folder for the maps has to be prepared before the first save.
    writable_maps();
    board(3, 2);
    const std::filesystem::path map = std::filesystem::current_path() / "maps" / "m9601.map";
    frame->on_command(StrCache("save"));
    ASSERT_TRUE(std::filesystem::exists(map));
    // The map is removed so that its return can only come from the save made by "test".
    std::filesystem::remove(map);

    // The test play saves first; it has not run when the command returns, and runs at the next
    // scheduler step (here without a frame manager, so no game frame follows).
    game->profiles().select("Player");
    frame->on_command(StrCache("test"));
    EXPECT_FALSE(std::filesystem::exists(map));
    Mainframe::instance()->step();
    EXPECT_TRUE(std::filesystem::exists(map));
    // The test play must leave the player's chosen profile as it was.
    EXPECT_EQ(game->profiles().m_current_name, "Player");
}

TEST_F(EditorMenuTest, ExitPopsTheEditorAndTheFramesAboveIt)
{
    FrameManager manager(CIIndependent(SkinPath("ui.frame_manager")));
    ui->root()->attach(&manager);
    ui->root()->detach(frame.get());
    SharedPtr<Frame> below(new Frame(CIIndependent(SkinPath("frames.game_frame"))));
    SharedPtr<EditorFrame> editor(new EditorFrame(CIIndependent(SkinPath(EditorFrame::skin_path))));
    SharedPtr<Frame> above(new Frame(CIIndependent(SkinPath("frames.game_frame"))));
    // The frames are pushed from the bottom up, which puts the editor between the two others. Its
    // exit has to remove "above" as well as itself and leave "below" on top.
    manager.push(FrameFade(), below);
    manager.push(FrameFade(), editor);
    manager.push(FrameFade(), above);
    editor->on_command(StrCache("exit"));
    EXPECT_EQ(manager.frame_count(), 1u);
    EXPECT_EQ(manager.top(), below.get());
    // The last frame is popped and the manager detached before the scope ends, because the manager
    // is a local object and the root outlives it.
    manager.pop(nullptr, FrameFade());
    ui->root()->detach(&manager);
}

} // namespace
} // namespace tev::test
