#pragma once

// Decoded pixel data held in memory: the main image and any further mip levels back to back in
// one block, with a format code and sizes. Read from uncompressed TGA and from DDS by our own
// readers; bytes are kept exactly as the file has them.

#include <memory>
#include <vector>

#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/res/resloader.h"

namespace tev {

class BStream;

class Bitmap : public Resource {
public:
    enum Format : i32 {
        f_none = 0,
        f_l8 = 1,
        f_b8g8r8 = 2,
        f_rgb24_other = 3,
        f_b8g8r8a8 = 4,
        f_rgba32_other = 5,
        f_block8_other = 6,
        f_dxt1 = 7,
        f_dxt3 = 8,
        f_dxt5 = 9,
        f_r5g6b5 = 10,
        f_a4r4g4b4 = 11,
        f_a1r5g5b5 = 12,
    };

    struct MipLevel {
        u8* pixels = nullptr;
        u32 offset = 0;
        i32 size = 0;
        i32 width = 0;
        i32 height = 0;
    };

    // Logs "Unknown format" for codes outside 1..12 and gives 0.
    static i32 bytes_per_pixel(i32 format);
    // In 64 bits, so that no side up to the readers' limit can overflow.
    static i64 image_size(i32 format, i32 width, i32 height);

    // Frees the old block, sets the sizes and allocates the main image plus every listed level.
    // False when the total is beyond the file size limit.
    bool allocate(i32 format, i32 width, i32 height);
    i64 total_size() const;
    // 1 mirrors vertically, 2 horizontally; block formats are refused with a log line.
    void flip(u32 flags);

    // Each fills an empty bitmap from a stream at the start of the file. A header cut short throws
    // "unexpected end of buffer."; unsupported or cut pixel data gives false.
    bool read_tga(BStream& s);
    bool read_dds(BStream& s);

    const u8* pixels() const { return m_pixels.get(); }
    i32 image_bytes() const { return m_image_size; }
    i32 width() const { return m_width; }
    i32 height() const { return m_height; }
    i32 format() const { return m_format; }
    i32 pixel_bytes() const { return m_bpp; }
    const std::vector<MipLevel>& mip_levels() const { return m_mips; }

private:
    std::unique_ptr<u8[]> m_pixels;
    i32 m_image_size = 0;
    i32 m_width = 0;
    i32 m_height = 0;
    std::vector<MipLevel> m_mips;
    i32 m_format = 0;
    i32 m_bpp = 0;
};

// Chooses the reader by extension: "tga" or "dds". Bitmaps are dropped with their last handle.
class BitmapLoader : public SimpleResLoader {
public:
    bool keep_loaded() override { return false; }
    SharedPtr<Resource> load_from_file(const ResKey& key, const SharedPtr<ResFile>& file) override;
};

} // namespace tev

TEV_TYPE_NAME(tev::Bitmap, "class tev::Bitmap");
