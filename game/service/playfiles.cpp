#include "game/service/playfiles.h"

#include "engine/res/res.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/control.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/messagedialog.h"
#include "game/data/gamedata.h"
#include "game/screens/loadframe.h"
#include "game/screens/loadwatch.h"
#include "game/screens/maindlg.h"
#include "game/screens/mapframe.h"
#include "game/screens/optionsdlg.h"
#include "game/screens/talkdlg.h"

namespace tev {

namespace {

// A screen that the skin does not describe is not shown either: nothing to load for it.
bool described(const char* path) { return skin_node_exists(SkinPath(path)); }

} // namespace

// Each screen is made without its skin node and then given it: a failure in reading the node then
// throws from a statement of its own, after which the screen is destroyed whole (thrown from the
// initialiser's end of the declaration, the screen was left half torn down).
void load_play_files()
{
    if (described("dialogs.main")) {
        MainDlg menu{CIIndependent(SkinPath{})};
        menu.set_path(SkinPath("dialogs.main"));
        load_shown_files(menu);
        if (menu.credit())
            menu.credit()->load_references();
    }
    // The menu's leaving and its new game's question; the map's own menu.
    for (const char* path : {"dialogs.exit_confirm", "dialogs.kind", "dialogs.menu"}) {
        if (!described(path))
            continue;
        MessageDialog dialog{CIIndependent(SkinPath{})};
        dialog.set_path(SkinPath(path));
        load_shown_files(dialog);
    }
    if (described("dialogs.options2")) {
        OptionsDlg options(true, true, 0, CIIndependent(SkinPath{}));
        options.set_path(SkinPath("dialogs.options2"));
        load_shown_files(options);
    }
    // Every screen's talks: the map's, the locations' and the boards'.
    if (described("dialogs.talk")) {
        TalkDlg talk{CIIndependent(SkinPath{})};
        talk.set_path(SkinPath("dialogs.talk"));
        load_shown_files(talk);
    }
    if (described("frames.load_frame")) {
        LoadFrame loading{Res::Filter(), CIIndependent(SkinPath{})};
        loading.set_path(SkinPath("frames.load_frame"));
        load_shown_files(loading);
    }
    if (described("frames.map_frame")) {
        // The frame goes on without a map picture or marks that cannot be made (and logs it); here
        // they are needed, with the file that failed, before the frame is made.
        for (const char* part : {"frames.map_frame.map", "frames.map_frame.mark"}) {
            if (!described(part))
                continue;
            SharedPtr<Sprite> sprite(create_sprite<Sprite>(SkinPath(part)));
            if (sprite)
                sprite->load_references();
        }
        MapFrame map{CIIndependent(SkinPath{})};
        map.set_path(SkinPath("frames.map_frame"));
        load_shown_files(map);
    }
    // The knapsack on the map shows whichever thing the player holds.
    if (GameData* data = GameData::instance())
        for (auto& entry : data->m_things)
            if (entry.second.m_sprite)
                entry.second.m_sprite->load_references();
}

} // namespace tev
