#pragma once

// Whether presenting waits for the display's refresh: the presentation parameters asked for it (a
// presentation interval of one full screen, the copy_vsync swap effect in a window) and the driver
// gives it. Where it does not (Xvfb), a drawing loop paces itself.

namespace tev::gfx {

class Device;

bool vertical_sync(const Device& device);

} // namespace tev::gfx
