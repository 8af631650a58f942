/*
 * Opens an SDL audio device whose callback pulls frames from the mixer and converts them where the
 * device's format differs. The device opens paused; start() stores the mixer and then lets the
 * callback run. SDL holds the device lock during the callback, so lock() keeps control calls and
 * mixing apart.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "platform/audio/mixer.h"
#include "platform/audio/output.h"

namespace tev::audio::detail {

namespace {

// The mixer gives 16-bit stereo at the device's rate; a device that wants another sample format or
// channel count gets it through SDL_ConvertAudio (exact lengths, unlike SDL_AudioStream).
class SdlOutput final : public Output {
public:
    ~SdlOutput() override
    {
        // Closing the device first ends the callbacks before the members they use are destroyed.
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int open(int rate, int buffer_frames)
    {
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = Uint16(buffer_frames);
        want.callback = &SdlOutput::callback;
        want.userdata = this;
        // SDL may change rate, format and channel count, so everything below goes by m_have, not
        // want.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &m_have, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (m_device == 0)
            return error_no_device;
        if (m_have.freq < min_rate || m_have.freq > max_rate || m_have.channels < 1)
            return error_no_device;
        // Six channels of 32-bit float, for example, make 24 bytes a frame.
        m_frame_bytes = int(SDL_AUDIO_BITSIZE(m_have.format) / 8) * m_have.channels;
        m_convert = m_have.format != AUDIO_S16SYS || m_have.channels != 2;
        if (m_convert) {
            // The rate is the same on both sides, so conversion keeps the frame count.
            if (SDL_BuildAudioCVT(&m_cvt, AUDIO_S16SYS, 2, m_have.freq, m_have.format,
                                  m_have.channels, m_have.freq) < 0)
                return error_no_device;
            m_chunk_frames = 1024;
            // Conversion happens in place, so the buffer needs len_mult times the 4 bytes of each
            // source frame.
            m_cvt_buf.resize(std::size_t(m_chunk_frames) * 4 * std::size_t(std::max(1, m_cvt.len_mult)));
            m_cvt.buf = m_cvt_buf.data();
        }
        return 0;
    }

    void lock() override { SDL_LockAudioDevice(m_device); }
    void unlock() override { SDL_UnlockAudioDevice(m_device); }
    int rate() const override { return m_have.freq; }

    void start(Mixer& mixer) override
    {
        // The lock keeps the callback from reading the pointer while it is being set.
        lock();
        m_mixer = &mixer;
        unlock();
        SDL_PauseAudioDevice(m_device, 0);
    }

private:
    static void callback(void* self, Uint8* stream, int len)
    {
        static_cast<SdlOutput*>(self)->fill(stream, len);
    }

    void fill(Uint8* stream, int len)
    {
        int frames = len / m_frame_bytes;
        if (!m_mixer) {
            std::memset(stream, m_have.silence, std::size_t(len));
            return;
        }
        if (!m_convert) {
            m_mixer->mix(reinterpret_cast<std::int16_t*>(stream), frames);
            return;
        }
        while (frames > 0) {
            const int n = std::min(frames, m_chunk_frames);
            m_mixer->mix(reinterpret_cast<std::int16_t*>(m_cvt_buf.data()), n);
            // Set for each chunk because the last may be shorter: 2500 frames go as 1024, 1024 and
            // 452.
            m_cvt.len = n * 4;
            SDL_ConvertAudio(&m_cvt);
            std::memcpy(stream, m_cvt.buf, std::size_t(m_cvt.len_cvt));
            stream += m_cvt.len_cvt;
            frames -= n;
        }
    }

    SDL_AudioDeviceID m_device = 0;
    SDL_AudioSpec m_have{};
    SDL_AudioCVT m_cvt{};
    bool m_convert = false;
    int m_frame_bytes = 4;
    int m_chunk_frames = 0;
    std::vector<Uint8> m_cvt_buf;
    Mixer* m_mixer = nullptr;
};

} // namespace

std::unique_ptr<Output> open_sdl_output(int rate, int buffer_frames, int& error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = error_no_device;
        return nullptr;
    }
    // From here the destructor undoes the subsystem start.
    auto out = std::make_unique<SdlOutput>();
    error = out->open(rate, buffer_frames);
    // Returning destroys out, which closes any opened device and stops the subsystem.
    if (error < 0)
        return nullptr;
    return out;
}

} // namespace tev::audio::detail
