// tev_artrender: renders the story's SVG sources (tools/art/) into PNG pictures with librsvg, many
// in one process: starting rsvg-convert once a picture cost more than drawing most of them.
//
//   tev_artrender <source folder> <output folder> <source.svg>...
//
// Each source renders at its own size to <output folder>/<its path under the source folder>.png.
// A picture newer than its source and than this program is left as it is, and one that renders
// to the bytes it already holds is not written again, so what comes after the step (the copy into
// the program folder, the atlas pages) sees no change. Exits 1 on the first source that cannot
// be read or drawn, naming it.
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// GLib keeps its type system and caches to the end of the process on purpose.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
#elif defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

// The largest picture the art holds is a scene of 1024 x 768; a source asking for much more is a
// mistake, not a picture.
constexpr double k_max_side = 4096;
// librsvg itself refuses sources past its own limits; this keeps a runaway file from being read
// whole before that.
constexpr std::uintmax_t k_max_source_bytes = 16u << 20;

std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot be opened");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string error_text(GError* error)
{
    std::string text = error ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    return text;
}

// The source drawn at its intrinsic size (96 dpi, as rsvg-convert draws it), as PNG bytes.
std::string render(const fs::path& source)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(source, ec);
    if (ec)
        throw std::runtime_error("cannot be read: " + ec.message());
    if (size > k_max_source_bytes)
        throw std::runtime_error("is larger than " + std::to_string(k_max_source_bytes >> 20) + " MB");
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(source.c_str(), &error);
    if (!handle)
        throw std::runtime_error("is not an SVG picture: " + error_text(error));
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        g_object_unref(handle);
        throw std::runtime_error("gives no size in pixels (width and height)");
    }
    if (!(width >= 1 && height >= 1 && width <= k_max_side && height <= k_max_side)) {
        g_object_unref(handle);
        char text[128];
        std::snprintf(text, sizeof text, "asks for a picture of %g x %g pixels, outside 1 to %g", width, height, k_max_side);
        throw std::runtime_error(text);
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(width)), int(std::ceil(height)));
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, width, height};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    g_object_unref(handle);
    std::string png;
    const cairo_status_t written = drawn ? cairo_surface_write_to_png_stream(surface, append, &png) : CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!drawn)
        throw std::runtime_error("cannot be drawn: " + error_text(error));
    if (written != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot be encoded: ") + cairo_status_to_string(written));
    return png;
}

bool up_to_date(const fs::path& picture, const fs::path& source, fs::file_time_type program_time)
{
    std::error_code ec;
    const fs::file_time_type made = fs::last_write_time(picture, ec);
    return !ec && made >= fs::last_write_time(source) && made >= program_time;
}

// Written beside the picture and renamed over it, so an interrupted build leaves no half picture
// that would look up to date.
void write_picture(const fs::path& picture, const std::string& png)
{
    fs::create_directories(picture.parent_path());
    const fs::path temp = picture.string() + ".temp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(png.data(), std::streamsize(png.size()));
        if (!out.flush())
            throw std::runtime_error("cannot be written to " + temp.string());
    }
    fs::rename(temp, picture);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tev_artrender <source folder> <output folder> <source.svg>...\n");
        return 1;
    }
    const fs::path sources = fs::absolute(argv[1]);
    const fs::path output = argv[2];
    std::error_code ec;
    // A renderer built anew may draw differently: what an older one drew is not up to date.
    fs::file_time_type program_time = fs::last_write_time("/proc/self/exe", ec);
    if (ec)
        program_time = fs::file_time_type::max();
    for (int i = 3; i < argc; ++i) {
        const fs::path source = fs::absolute(argv[i]);
        try {
            const fs::path relative = source.lexically_relative(sources);
            if (relative.empty() || *relative.begin() == "..")
                throw std::runtime_error("lies outside " + sources.string());
            fs::path picture = output / relative;
            picture.replace_extension(".png");
            if (up_to_date(picture, source, program_time))
                continue;
            const std::string png = render(source);
            if (!fs::exists(picture) || read_file(picture) != png)
                write_picture(picture, png);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tev_artrender: %s: %s\n", argv[i], e.what());
            return 1;
        }
    }
    return 0;
}
