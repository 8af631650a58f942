// The game data's generated documents, required at the game's start.

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/base/exception.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/skin/skin.h"
#include "game/data/gamedata.h"

namespace tev {

void require_generated_game_data()
{
    const FilePath story("skin/game/story.sdt");
    const std::string named = quote_text(story.str());
    Res* res = Res::instance();
    FilePath found = story;
    if (!res || !res->find_file(found))
        TEV_THROW(Exception, "the game data file " + named + " is missing.");
    errno = 0;
    if (!res->open_read(story)) {
        const int error = errno;
        TEV_THROW(Exception, "the game data file " + named + " cannot be read: " +
                                 (error ? std::strerror(error) : "it cannot be opened") + ".");
    }
    // The skin takes it at its start only when it could be read then.
    Skin* skin = Skin::instance();
    if (!skin || !skin->is_attached(ResHandle<SkinDocument>(story).get()))
        TEV_THROW(Exception, "the game data file " + named + " was not read with the skin.");
}

} // namespace tev
