#pragma once

// The OpenGL 3.3 core back end of the device, through an SDL2 GL context on the device window
// (PresentParameters::device_window, an SDL_Window* made with SDL_WINDOW_OPENGL), or on a hidden
// window of its own when none is given. A back buffer of the window's size is the window's own
// framebuffer, shown by the swap alone, where that framebuffer has no alpha and keeps its picture
// across a swap; any other (another size, a swap chain's, a window that does not keep it) is an
// offscreen one without alpha, shown by a blit on present, scaled when the sizes differ. Shading follows the
// fixed-function stages of the device; pixels and texels land where Direct3D 8 puts them.
// GL never loses its device. Back-buffer formats: a8r8g8b8 when asked for, else x8r8g8b8.

#include <cstdint>
#include <memory>

#include "platform/gfx/device.h"

namespace tev::gfx {

// Null when SDL's video cannot start.
std::unique_ptr<Driver> create_gl_driver();

// Dynamic buffers are drawn through a ring of streaming buffers of this many bytes each (1 MiB,
// several frames of the renderer's batches); the writing moves to the next buffer when it wraps
// round. Devices made afterwards use it, 0 restores the default. Tests make it small to see the
// wrap.
void set_gl_stream_bytes(std::uint32_t bytes);

} // namespace tev::gfx
