// The editor frame's generated menus, its commands and test play.
#include "game/editor/editorframe.h"

#include "engine/app/mainframe.h"
#include "engine/base/rtticlone.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/ui.h"
#include "engine/window/window.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"
#include "game/editor/cratetools.h"
#include "game/editor/itemtools.h"
#include "game/editor/propertydialog.h"
#include "game/editor/testplay.h"

namespace tev {

namespace {

// The submenu of the option with that id; a skin that lacks it is logged and gets no options.
Menu* submenu_of(Menu* menu, const char* id)
{
    // A null menu gives null without a log entry, so when "brushes" is missing that is reported
    // once and the lookups inside it stay quiet.
    Menu* found = menu ? dynamic_cast<Menu*>(menu->submenu(StrCache(id))) : nullptr;
    if (!found && menu)
        log_error("Editor menu \"" + std::string(id) + "\" not found in [" + menu->path().str() + "].", "editorframe",
                  __LINE__);
    return found;
}

// A new option sprite from the menu's "option.sprite", its "caption" text sprite showing the text.
SharedPtr<Sprite> option_sprite(const Menu& menu, const std::string& caption)
{
    const SkinPath path = menu.path() + "option.sprite";
    SharedPtr<Sprite> sprite;
    if (Skin::instance()->find_node(path, true))
        sprite = SharedPtr<Sprite>(create_sprite<Sprite>(path));
    if (!sprite) {
        log_error("Option sprite not found in [" + menu.path().str() + "].", "editorframe", __LINE__);
        return sprite;
    }
    // The caption is optional: a sprite without that text child is still returned, just
    // unlabelled.
    if (auto* text = dynamic_cast<TextSprite*>(sprite->find(StrCache("caption"), false)))
        text->set_text(caption);
    return sprite;
}

// A deep copy of the first sprite of a record, or null.
SharedPtr<Sprite> first_sprite(const SpriteList& sprites)
{
    return sprites.empty() || !sprites.front() ? SharedPtr<Sprite>()
                                               : SharedPtr<Sprite>(rtti::clone<Sprite>(sprites.front().get()));
}

} // namespace

void EditorFrame::on_attached()
{
    Frame::on_attached();
    // Loaded before the check for game data below, which leaves early and skips the generated
    // menus, the skin's items among them.
    load_level();
    add_key_listener();

    const GameData* data = GameData::instance();
    if (!data)
        return;

    if (Menu* rooms = submenu_of(&m_menu, "rooms")) {
        for (const auto& [id, room] : data->m_rooms) {
            if (!room.m_mission && room.m_missions.empty())
                continue;
            const SharedPtr<Sprite> sprite = option_sprite(*rooms, int_to_string(id) + " (" + room.m_desc + ")");
            SharedPtr<Menu> popup(new Menu(CIIndependent(SkinPath("sui.popup_menu"))));
            // A plain copy, because a structured binding such as id cannot be captured by a lambda
            // before C++20.
            const int room_id = id;
            if (room.m_mission)
                popup->add_option(StrCache(), option_sprite(*popup, "Entry"),
                                  [this, room_id] { select_level(room_id); });
            for (const auto& [n, mission] : room.m_missions) {
                // Mission 7 of room 3 is level 307, while the room's own entry mission uses the
                // bare room number, 3. Mission numbers have to stay below 100, or they would run
                // into the next room's levels.
                const int level = room_id * 100 + n;
                popup->add_option(StrCache(), option_sprite(*popup, mission.m_desc + "(" + int_to_string(n) + ")"),
                                  [this, level] { select_level(level); });
            }
            rooms->add_submenu(StrCache(), sprite, SharedPtr<Control>(popup));
        }
    }

    Menu* brushes = submenu_of(&m_menu, "brushes");
    // The index i serves both as the record's place and as the tool's kind, so a record without a
    // sprite loses its option but does not shift the kinds after it. The list stops at four or at
    // the end of the data, whichever comes first.
    if (Menu* plates = submenu_of(brushes, "plates"))
        for (int i = 0; i < 4 && i < int(data->m_plates.size()); ++i)
            add_brush(plates, first_sprite(data->m_plates[std::size_t(i)].m_icons), SharedPtr<Tool>(new PlateTool(i)));
    if (Menu* chains = submenu_of(brushes, "chains"))
        for (int i = 0; i < 4 && i < int(data->m_ices.size()); ++i)
            add_brush(chains, first_sprite(data->m_ices[std::size_t(i)]), SharedPtr<Tool>(new IceTool(i)));

    auto* items = dynamic_cast<Menu*>(m_menu.submenu(StrCache("items")));
    auto* decors = dynamic_cast<Menu*>(m_menu.submenu(StrCache("decors")));
    const SkinPath items_path("items");
    for (SkinChildIterator it(items_path); it.valid(); it.next()) {
        const StrCache item = it.id();
        const SkinPath node = items_path + item;
        // Only items that name an editor group in the skin are offered; the others are passed over
        // without a log entry.
        if (!Skin::instance()->find_node(node + "editor_group", false))
            continue;
        StrCache group;
        read_skin_value(node + "editor_group", group);
        Menu* target = nullptr;
        SharedPtr<Tool> tool;
        // The group name is looked up among the submenus of "items" first, then of "decors", and
        // the menu that has it decides between a token and a decoration tool. A group found in
        // both counts as an item. The -1 means no mission prize, the value for which draw shows no
        // number.
        if (Menu* m = items ? dynamic_cast<Menu*>(items->submenu(group)) : nullptr) {
            target = m;
            tool = SharedPtr<Tool>(new TokenTool(item, -1));
        } else if (Menu* d = decors ? dynamic_cast<Menu*>(decors->submenu(group)) : nullptr) {
            target = d;
            tool = SharedPtr<Tool>(new DecorTool(item));
            // The order of the skin's nodes becomes the order next_decor steps through.
            m_decors.push_back(item);
        } else {
            StringStream s;
            s << group << " not found.";
            log_error(s.str(), "editorframe", __LINE__);
            continue;
        }
        SharedPtr<Sprite> sprite;
        if (Skin::instance()->find_node(node + "sprite", true))
            sprite = SharedPtr<Sprite>(create_sprite<Sprite>(node + "sprite"));
        if (!sprite) {
            log_error("Sprite not found.", "editorframe", __LINE__);
            continue;
        }
        target->add_option(StrCache(), sprite, [this, tool] { set_tool(tool); });
    }
}

void EditorFrame::add_brush(Menu* menu, const SharedPtr<Sprite>& sprite, const SharedPtr<Tool>& tool)
{
    // Callers pass on what submenu_of and first_sprite gave them, null included, so one missing
    // menu or icon costs just its own options.
    if (!menu || !sprite)
        return;
    menu->add_option(StrCache(), sprite, [this, tool] { set_tool(tool); });
}

// Commands -----------------------------------------------------------------------------------------

void EditorFrame::on_command(StrCache id)
{
    const std::string& name = id.str();
    if (name == "save") {
        if (m_field)
            save_map();
    } else if (name == "properties") {
        if (m_field) {
            PropertyDialog dialog(m_field.get(), CIIndependent(SkinPath(PropertyDialog::skin_path)));
            dialog.run_modal(this);
        }
    } else if (name == "test") {
        // Queued rather than called, as for the F5 key, because the test runs a modal frame of its
        // own and should not do so inside the menu's command.
        Mainframe::instance()->add_task([this] { test_level(); }, 0, 0, Mainframe::run_once);
    } else if (name == "exit") {
        if (FrameManager* manager = this->manager())
            manager->pop(this, FrameFade());
    } else if (name == "crates") {
        set_tool(SharedPtr<Tool>(new CreateCellTool));
    } else if (name == "roads") {
        set_tool(SharedPtr<Tool>(new RoadTool));
    } else if (name == "gloom") {
        set_tool(SharedPtr<Tool>(new GloomTool));
    } else if (name == "cleans") {
        set_tool(SharedPtr<Tool>(new CleanTool));
    } else if (name == "center") {
        center_view();
    }
}

void EditorFrame::center_view()
{
    if (!m_field)
        return;
    // A board of 10 by 8 cells has its middle at (234, 182). Less the target (512, 362) this gives
    // the view point (-278, -180), and 234 + 278 = 512 puts the middle back on the target. Fight
    // boards sit 18 pixels lower.
    const Vector2<float> half(float(m_field->m_size.x - 1) * 52.0f / 2.0f, float(m_field->m_size.y - 1) * 52.0f / 2.0f);
    const Vector2<float> target =
        m_field->m_rules == gr_fight ? Vector2<float>(512.0f, 380.0f) : Vector2<float>(512.0f, 362.0f);
    m_field->set_view_point(half - target);
}

bool EditorFrame::save_map()
{
    // False stands for two cases, no field and a failed write, and only the second shows a
    // message.
    if (!m_field)
        return false;
    if (m_field->save_level())
        return true;
    MessageDialog message(CIIndependent(SkinPath("dialogs.editor_save_failed")));
    message.set_var("map", m_field->m_map_name);
    message.run_modal(this);
    return false;
}

// Test play ----------------------------------------------------------------------------------------

void EditorFrame::test_level()
{
    if (!m_field)
        return;
    // A failed save has been shown; the test plays the map as it was.
    save_map();

    GameHost* game = GameHost::instance();
    ProfileManager& profiles = game->profiles();
    // Copied by value, since selecting the test profile below changes the current name.
    const std::string previous = profiles.m_current_name;
    // A test profile still there from an earlier run is dropped first, so each test starts from a
    // fresh one.
    profiles.remove(test_profile);
    profiles.create(test_profile);
    // Selecting a profile applies its window mode. The test plays in the window as it stands: a
    // blank profile (no player yet) wishes full screen, and with no player to go back to nothing
    // would switch the editor back afterwards.
    if (Profile* made = profiles.find(test_profile); made && m_ui && m_ui->window())
        made->window.fullscreen = m_ui->window()->fullscreen();
    profiles.select(test_profile);
    // With no player to copy the blank profile knows no token kind, and a board drawing from
    // the known kinds would have none to drop.
    if (Profile* blank = Profile::current(); blank && blank->m_known_tokens.empty())
        blank->know_basic_tokens();

    // The throw-away profile goes whatever the test does.
    struct Restore {
        ProfileManager& profiles;
        const std::string& previous;
        ~Restore()
        {
            // Runs on every way out below, early returns included. The references stay valid
            // because profiles and previous were declared earlier and so outlive this object. With
            // no previous player, nothing is selected afterwards.
            profiles.remove(test_profile);
            if (!previous.empty())
                profiles.select(previous);
        }
    } restore{profiles, previous};

    FrameManager* manager = this->manager();
    if (!manager)
        return;
    // The test frame is made from the level number, not from m_field, so it does not share the
    // field being edited. Holding the pointer here keeps the frame alive after the modal run, when
    // its outcome is read.
    const SharedPtr<Frame> play = make_test_frame(m_level);
    manager->push_modal(FrameFade(), play);
    if (tell_unplayable(*play, this))
        return;
    const int time = test_end_time(*play);
    // A time of 0 or less means the level did not end, and then no result is told.
    if (time > 0) {
        // Still the test profile, as restore acts only when this function returns, so the rate is
        // the one the test was played with; 100 stands in without a profile. The parameters are
        // set before talk, which shows the message that uses them.
        const Profile* profile = Profile::current();
        game->set_talk_param("time", int_to_string(time));
        game->set_talk_param("diff", int_to_string(profile ? profile->m_rate : 100));
        game->talk(StrCache("srv_endtest"), false);
    }
}

} // namespace tev
