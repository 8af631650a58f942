/*
 * Builds complete sound files as byte vectors, without touching the disk. The WAV path converts
 * the samples first, because the header must state their size, and then writes each field by hand.
 * The Ogg path feeds float samples to libvorbis, passes the resulting packets to a libogg stream
 * and appends each page it yields. The tone helpers return interleaved samples, the layout both
 * writers expect.
 */
#include "tools/soundwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <vorbis/vorbisenc.h>

namespace tev::tools {

namespace {

// Low byte first whatever the host's byte order, as RIFF requires: 0x11223344 becomes 44 33 22 11.
void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put_tag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(tag[i]));
}

// Copies at once, because the page points into memory the ogg stream owns and reuses.
void append_page(Bytes& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

Bytes make_wav(int rate, int channels, int bits, const std::vector<std::int16_t>& samples)
{
    Bytes data;
    for (const std::int16_t s : samples) {
        // 8-bit WAV samples are unsigned with silence at 128, so -32768 becomes 0, 0 becomes 128
        // and 32767 becomes 255.
        if (bits == 8)
            data.push_back(static_cast<unsigned char>((s >> 8) + 128));
        else
            put16(data, static_cast<std::uint16_t>(s));
    }
    Bytes b;
    put_tag(b, "RIFF");
    put32(b, std::uint32_t(4 + 8 + 16 + 8 + data.size()));
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, std::uint16_t(channels));
    put32(b, std::uint32_t(rate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo at 16 bits gives 176400 and 4.
    put32(b, std::uint32_t(rate * channels * bits / 8));
    put16(b, std::uint16_t(channels * bits / 8));
    put16(b, std::uint16_t(bits));
    put_tag(b, "data");
    put32(b, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // RIFF chunks start at even offsets. The pad byte is not counted in the data chunk's size.
    if (data.size() & 1)
        b.push_back(0);
    return b;
}

Bytes make_ogg(int rate, int channels, const std::vector<float>& samples, float quality)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Nothing but vi is set up at this point, so it alone is cleared.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return {}; // an empty file, which no load accepts
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);

    Bytes out;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    // Flushing forces out even a part-filled page, so the audio starts on a fresh page, as Vorbis
    // requires.
    while (ogg_stream_flush(&os, &page))
        append_page(out, page);

    // Must run after each vorbis_analysis_wrote. Only pages that are full leave here; the rest
    // waits for the final flush.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page))
                    append_page(out, page);
            }
        }
    };
    const int frames = int(samples.size()) / channels;
    for (int at = 0; at < frames;) {
        const int n = std::min(1024, frames - at);
        // The encoder wants one array per channel: in stereo, frame 5 of channel 1 comes from
        // sample 11.
        float** buf = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buf[c][i] = samples[std::size_t(at + i) * std::size_t(channels) + std::size_t(c)];
        vorbis_analysis_wrote(&vd, n);
        drain();
        at += n;
    }
    // Zero frames marks the end of the stream, which releases the last blocks.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page))
        append_page(out, page);

    // The block goes before the state it belongs to, and vi last, since vd refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<std::int16_t> constant(int frames, int channels, std::int16_t value)
{
    return std::vector<std::int16_t>(std::size_t(frames) * std::size_t(channels), value);
}

// The cast does not clip, so the amplitude must stay within 32767. At rate 8000 and 1000 Hz, frame
// 2 is the peak.
std::vector<std::int16_t> sine(int frames, int channels, int rate, double hz, double amplitude)
{
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(std::int16_t(std::lround(
                amplitude * std::sin(2 * std::numbers::pi * hz * i / rate))));
    return out;
}

std::vector<float> sine_f(int frames, int channels, int rate, double hz, double amplitude)
{
    std::vector<float> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(float(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
    return out;
}

} // namespace tev::tools
