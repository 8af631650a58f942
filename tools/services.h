#pragma once

// The engine services the content tools run over a program folder: the Mainframe, the resource
// manager (reading the folder's root), the art loaders and the skin with every start-up document.
// Nothing is drawn, so textures load as empty stand-ins and no window or device is needed. The
// services stop in reverse when the object goes, and the program folder override with them.

#include <filesystem>

namespace tev::tools {

class Services {
public:
    // Enters the folder (it becomes the working folder) and starts the services there.
    explicit Services(const std::filesystem::path& folder);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

private:
    void stop();
};

// Puts the stand-in texture loader first in the resource manager's list for textures.
void add_undrawn_texture_loader();
// Puts a loader first that holds each texture's file pixels in memory (relative names from the
// working folder), for checks of where a sprite's picture is drawn; still nothing is drawn.
void add_pixel_texture_loader();

} // namespace tev::tools
