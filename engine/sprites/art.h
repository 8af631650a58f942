#pragma once

// The art service: makes bitmaps, bitmap fonts and sprite files loadable by name. It has no
// service object and is not registered with the Mainframe; the application calls the two
// operations in its start (after the sound, before the draw service) and its stop (after the draw
// service, before the sound). It lives beside the sprites because the sprite loader does, and
// that library builds on the renderer's.

namespace tev::Art {

// Fails with "Unable to start service [art]. Mainframe not initialized correctly." or
// "Unable to start service [art]. [res] not initialized."; otherwise adds a BitmapLoader, a
// FontLoader and a SpriteLoader to the resource manager, in that order. Each call adds them again.
void start_service();
// Unloads every loaded Font, then every Texture, then every Sprite resource; bitmaps are left (their
// loader keeps none loaded), and the loaders stay. Never fails; nothing without a resource manager.
void stop_service();

} // namespace tev::Art
