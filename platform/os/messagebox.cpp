#include "platform/os/os.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL_messagebox.h>

namespace tev::os {

void message_box(const std::string& caption, const std::string& text, bool show)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    const char* off = std::getenv("BRINDLEWOOD_NO_MESSAGEBOX");
    if (!show || (off && std::strcmp(off, "1") == 0))
        return;
    // Without a display SDL reports failure; the text is already on stderr.
    DefaultStopSignals stoppable;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
}

} // namespace tev::os
