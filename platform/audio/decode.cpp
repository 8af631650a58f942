/*
 * Turns a file's bytes into 16-bit samples or into a stream that decodes as it plays.
 * decode_sample chooses the format by the leading tag; a WAV is unpacked at once, while an Ogg
 * file is checked page by page and then either decoded whole or kept compressed in SampleData. In
 * the second case open_stream builds a decoder over the shared bytes with a position of its own,
 * so several can read one sample. libvorbisfile reaches the bytes through the MemSource callbacks.
 * Failures come back as negative codes.
 */
#include "platform/audio/decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <vorbis/vorbisfile.h>

#include "platform/audio/soundlib.h"

namespace tev::audio::detail {

namespace {

// Each byte is widened before its shift, since p[3] << 24 on a plain int could reach the sign bit.
// The bytes 44 AC 00 00 give 0xAC44, which is 44100.
std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

bool starts_with(const Bytes& b, std::size_t at, const char* tag)
{
    const std::size_t n = std::strlen(tag);
    return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}

// ---- WAV ----

struct WavFormat {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int block = 0;
};

int read_wav_format(const unsigned char* p, std::uint32_t size, WavFormat& fmt)
{
    if (size < 16)
        return error_bad_format;
    const std::uint16_t tag = le16(p);
    fmt.channels = le16(p + 2);
    const std::uint32_t rate = le32(p + 4);
    fmt.block = le16(p + 12);
    fmt.bits = le16(p + 14);
    if (tag == 0xFFFE) {
        // Extensible: the sub-format GUID starts with the plain format tag.
        if (size < 40)
            return error_bad_format;
        if (le16(p + 24) != 1)
            return error_unsupported_format;
    } else if (tag != 1) {
        return error_unsupported_format;
    }
    if (fmt.channels < 1 || fmt.channels > 2 || (fmt.bits != 8 && fmt.bits != 16))
        return error_unsupported_format;
    // Compared while unsigned, so a rate above the int range is refused instead of turning
    // negative in the cast below.
    if (rate < std::uint32_t(min_rate) || rate > std::uint32_t(max_rate))
        return error_unsupported_format;
    fmt.rate = int(rate);
    // decode_wav divides by block but steps through the samples by bits, so the two must agree:
    // 16-bit stereo needs 2 * 16 / 8 = 4.
    if (fmt.block != fmt.channels * fmt.bits / 8)
        return error_bad_format;
    return 0;
}

// ---- Ogg ----

struct CrcTable {
    std::uint32_t t[256];
    CrcTable()
    {
        // Each entry is the remainder of one byte, taken highest bit first. For i = 1, seven
        // shifts bring the bit to the top and the eighth leaves 0x04C11DB7.
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
    }
};
const CrcTable crc_table;

// The page checksum, computed with its own field taken as zero.
std::uint32_t ogg_page_crc(const unsigned char* page, std::size_t size)
{
    // The sum starts at zero and is not inverted at the end, so a zlib-style CRC-32 would not
    // match it.
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ crc_table.t[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// Walks the pages: every page complete with a good checksum, and the last one closing the stream.
// libvorbisfile plays what it can of a cut or damaged file; such a file here is an error.
int check_ogg_pages(const Bytes& b)
{
    // Stands at the start of a page: 27 fixed bytes, a table of segment lengths, then the body
    // those lengths add up to. Segments of 255 and 45 make a body of 300 and a page of 27 + 2 +
    // 300 = 329 bytes.
    std::size_t pos = 0;
    unsigned flags = 0;
    while (pos < b.size()) {
        const std::size_t left = b.size() - pos;
        // Fewer than four bytes cannot show a whole tag, so they count as a cut page and not as
        // foreign data.
        if (left < 27)
            return starts_with(b, pos, "OggS") || left < 4 ? error_truncated : error_bad_format;
        if (std::memcmp(b.data() + pos, "OggS", 4) != 0 || b[pos + 4] != 0)
            return error_bad_format;
        flags = b[pos + 5];
        const std::size_t segments = b[pos + 26];
        if (left < 27 + segments)
            return error_truncated;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += b[pos + 27 + i];
        if (left - 27 - segments < body)
            return error_truncated;
        const std::size_t page_size = 27 + segments + body;
        if (ogg_page_crc(b.data() + pos, page_size) != le32(b.data() + pos + 22))
            return error_bad_format;
        pos += page_size;
    }
    if (pos == 0)
        return error_truncated;
    // The flags left over are those of the last page in the file; 0x04 marks the end of a stream.
    return (flags & 0x04) ? 0 : error_truncated;
}

struct MemSource {
    const Bytes* bytes = nullptr;
    // Never beyond the size: mem_read and mem_seek both keep to this, and the subtraction in
    // mem_read relies on it.
    std::size_t pos = 0;
};

std::size_t mem_read(void* dst, std::size_t size, std::size_t count, void* src)
{
    auto* m = static_cast<MemSource*>(src);
    if (size == 0)
        return 0;
    const std::size_t left = m->bytes->size() - m->pos;
    // Whole items only, as with fread. With 10 bytes left and items of 4, two are copied and the
    // last 2 bytes stay unread.
    const std::size_t n = std::min(count, left / size);
    std::memcpy(dst, m->bytes->data() + m->pos, n * size);
    m->pos += n * size;
    return n;
}

int mem_seek(void* src, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<MemSource*>(src);
    const auto size = static_cast<ogg_int64_t>(m->bytes->size());
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(m->pos);
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    // Bounding the offset first keeps the sum below from overflowing.
    if (offset > size || offset < -size)
        return -1;
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > size)
        return -1;
    m->pos = static_cast<std::size_t>(to);
    return 0;
}

long mem_tell(void* src) { return static_cast<long>(static_cast<MemSource*>(src)->pos); }

// There is no close callback, because the reader owns the bytes and libvorbisfile has nothing to
// close.
const ov_callbacks mem_callbacks = {mem_read, mem_seek, nullptr, mem_tell};

constexpr int host_big_endian = (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) ? 1 : 0;

// An open Vorbis file over an in-memory copy.
class VorbisReader {
public:
    explicit VorbisReader(std::shared_ptr<const Bytes> bytes) : m_bytes(std::move(bytes))
    {
        // The source must be set before the open, which reads the headers through it at once.
        m_src.bytes = m_bytes.get();
        m_open = ov_open_callbacks(&m_src, &m_vf, nullptr, 0, mem_callbacks) == 0;
    }
    ~VorbisReader()
    {
        if (m_open)
            ov_clear(&m_vf);
    }
    // m_vf keeps the address of m_src, so a copy would go on reading through the original's
    // source.
    VorbisReader(const VorbisReader&) = delete;
    VorbisReader& operator=(const VorbisReader&) = delete;

    bool open() const { return m_open; }
    OggVorbis_File* vf() { return &m_vf; }

    // Whole frames; 0 at the end; OV_HOLE and other negative results from libvorbisfile.
    long read(std::int16_t* out, int max_frames, int channels)
    {
        int link = 0;
        // ov_read counts in bytes and may give less than asked: 8192 bytes of stereo are 2048
        // frames. Asking for the host's byte order lets the samples go straight into out.
        const long got = ov_read(&m_vf, reinterpret_cast<char*>(out), max_frames * channels * 2,
                                 host_big_endian, 2, 1, &link);
        return got < 0 ? got : got / (channels * 2);
    }

private:
    std::shared_ptr<const Bytes> m_bytes;
    MemSource m_src;
    OggVorbis_File m_vf{};
    bool m_open = false;
};

class OggStream final : public StreamDecoder {
public:
    OggStream(std::shared_ptr<const Bytes> bytes, int channels)
        : m_reader(std::move(bytes)), m_channels(channels)
    {
    }
    bool open() const { return m_reader.open(); }

    int read(std::int16_t* out, int max_frames) override
    {
        // A hole (lost page) is skipped; the stream goes on after it.
        for (int tries = 0; tries < 8; ++tries) {
            const long got = m_reader.read(out, max_frames, m_channels);
            if (got != OV_HOLE)
                return got < 0 ? -1 : int(got);
        }
        return -1;
    }

    bool seek(std::int64_t frame) override { return ov_pcm_seek(m_reader.vf(), frame) == 0; }

private:
    VorbisReader m_reader;
    // One count serves the whole stream because decode_ogg refuses a file whose links differ in
    // channels.
    int m_channels;
};

} // namespace

int decode_wav(const Bytes& f, SampleData& out)
{
    if (f.size() < 12)
        return starts_with(f, 0, "RIFF") ? error_truncated : error_bad_format;
    if (!starts_with(f, 0, "RIFF") || !starts_with(f, 8, "WAVE"))
        return error_bad_format;
    WavFormat fmt;
    bool have_fmt = false;
    std::size_t pos = 12;
    // pos must not exceed the size here, or the subtraction would wrap; the test at the loop's end
    // sees to that.
    while (f.size() - pos >= 8) {
        const unsigned char* head = f.data() + pos;
        const std::uint32_t size = le32(head + 4);
        const std::size_t body = pos + 8;
        if (size > f.size() - body)
            return error_truncated;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (const int r = read_wav_format(f.data() + body, size, fmt); r < 0)
                return r;
            have_fmt = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The format has to come before the data: block is the divisor below and is still 0
            // until it has been read.
            if (!have_fmt)
                return error_bad_format;
            // A partial last frame is dropped: 10 bytes in blocks of 4 give 2 frames.
            const std::size_t frames = size / std::size_t(fmt.block);
            const std::size_t count = frames * std::size_t(fmt.channels);
            out.rate = fmt.rate;
            out.channels = fmt.channels;
            out.frames = static_cast<std::int64_t>(frames);
            out.pcm.resize(count);
            const unsigned char* src = f.data() + body;
            if (fmt.bits == 8) {
                // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and
                // 255 becomes 32512.
                for (std::size_t i = 0; i < count; ++i)
                    out.pcm[i] = std::int16_t((int(src[i]) - 128) * 256);
            } else {
                for (std::size_t i = 0; i < count; ++i)
                    out.pcm[i] = std::int16_t(le16(src + 2 * i));
            }
            return 0;
        }
        // Chunks are padded to an even length, so one of 5 bytes takes 6. A last odd chunk without
        // its padding puts pos one past the end, which the next test catches.
        pos = body + size + (size & 1);
        if (pos > f.size())
            break;
    }
    return error_truncated;
}

int decode_ogg(std::shared_ptr<const Bytes> file, bool whole, SampleData& out)
{
    if (const int r = check_ogg_pages(*file); r < 0)
        return r;
    VorbisReader reader(file);
    if (!reader.open())
        return error_bad_format;
    OggVorbis_File* vf = reader.vf();
    if (!ov_seekable(vf))
        return error_bad_format;
    const vorbis_info* first = ov_info(vf, 0);
    if (!first)
        return error_bad_format;
    // Every link of a chained file must share the first link's layout.
    for (long i = 0, n = ov_streams(vf); i < n; ++i) {
        const vorbis_info* vi = ov_info(vf, int(i));
        if (!vi || vi->channels != first->channels || vi->rate != first->rate)
            return error_unsupported_format;
    }
    if (first->channels < 1 || first->channels > 2 || first->rate < min_rate ||
        first->rate > max_rate)
        return error_unsupported_format;
    const ogg_int64_t total = ov_pcm_total(vf, -1);
    if (total < 0)
        return error_bad_format;
    // Positions are kept as 32-bit frame counts.
    if (total > std::numeric_limits<std::int32_t>::max())
        return error_file_too_large;
    const int channels = first->channels;
    out.rate = int(first->rate);
    out.channels = channels;
    if (!whole) {
        out.frames = total;
        // The reader holds its own share of the bytes, so this move does not pull them from under
        // it.
        out.file = std::move(file);
        return 0;
    }
    // The header's length is not trusted for the allocation: the reserve is capped by what the
    // file could hold, and the decoded length is what the packets give.
    const std::size_t cap_samples = max_decoded_bytes / 2;
    // A 100000-byte file reserves at most 6400000 samples, whatever length it declares. This is
    // only a reserve: a longer result still grows as chunks are added.
    out.pcm.reserve(std::min<std::size_t>(std::size_t(total) * std::size_t(channels),
                                          std::min(cap_samples, file->size() * 64)));
    std::int16_t chunk[4096 * 2];
    for (;;) {
        const long got = reader.read(chunk, 4096, channels);
        // A hole fails the decoding here, whereas OggStream::read steps over it.
        if (got < 0)
            return error_bad_format;
        if (got == 0)
            break;
        const std::size_t n = std::size_t(got) * std::size_t(channels);
        if (out.pcm.size() + n > cap_samples)
            return error_file_too_large;
        out.pcm.insert(out.pcm.end(), chunk, chunk + n);
    }
    out.frames = static_cast<std::int64_t>(out.pcm.size() / std::size_t(channels));
    return 0;
}

std::unique_ptr<StreamDecoder> SampleData::open_stream() const
{
    if (!file)
        return nullptr;
    auto s = std::make_unique<OggStream>(file, channels);
    if (!s->open())
        return nullptr;
    return s;
}

// The caller's pointer is set only on success; after a failure the half-filled sample is discarded
// and out keeps its old value. The whole flag matters to Ogg alone.
int decode_sample(Bytes file, bool whole, std::shared_ptr<SampleData>& out)
{
    auto sample = std::make_shared<SampleData>();
    int r = 0;
    if (starts_with(file, 0, "OggS")) {
        // The bytes are moved into shared storage, so a streamed sample keeps them without a
        // second copy.
        r = decode_ogg(std::make_shared<const Bytes>(std::move(file)), whole, *sample);
    } else if (starts_with(file, 0, "RIFF")) {
        r = decode_wav(file, *sample);
    } else {
        r = file.size() < 4 ? error_truncated : error_bad_format;
    }
    if (r < 0)
        return r;
    out = std::move(sample);
    return 0;
}

} // namespace tev::audio::detail
