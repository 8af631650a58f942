#include "engine/window/uicursor.h"

#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/log.h"
#include "engine/base/tstream.h"
#include "engine/window/cursorfile.h"
#include "platform/sdl/window.h"

namespace tev {

WinCursor::WinCursor(std::unique_ptr<sdl::Cursor> cursor) : m_cursor(std::move(cursor)) {}

WinCursor::~WinCursor() = default;

SharedPtr<Resource> CursorLoader::load_from_file(const ResKey& key, const SharedPtr<ResFile>& file)
{
    const std::string extension = key_extension(key);
    if (extension != "cur" && extension != "ani" && extension != "ico")
        return {};

    // The whole file in memory; the resource manager has refused files beyond its size limit.
    Buffer& buffer = *file->buffer;
    std::vector<std::uint8_t> data(buffer.size());
    std::size_t done = 0;
    while (done < data.size()) {
        const u32 n = buffer.read(data.data() + done, static_cast<u32>(data.size() - done));
        if (n == 0)
            break;
        done += n;
    }
    data.resize(done);

    // A file that cannot be shown still gives a cursor: one that hides the mouse.
    CursorImage image;
    std::string error;
    std::unique_ptr<sdl::Cursor> cursor;
    if (decode_any_cursor(data.data(), data.size(), image, &error)) {
        cursor = sdl::Cursor::from_rgba(image.width, image.height, image.rgba.data(), image.hot_x, image.hot_y);
        if (!cursor)
            error = sdl::last_error();
    }
    if (!cursor)
        Log::get("window") << "Cursor " << key.id.name.c_str() << " not made: " << error.c_str() << t_io::endl;
    return SharedPtr<Resource>(new WinCursor(std::move(cursor)));
}

} // namespace tev
