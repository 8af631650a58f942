/*
 * Shows the current profile's settings in check boxes and sliders and writes them back when the
 * player accepts. on_attach fills the controls from the profile, and on_end copies them into it,
 * announces the change, activates the profile and saves. Music is the one setting heard while it
 * is being changed, so on_end sets its volume again from the profile whatever the result. Effect
 * and ambient sliders play a sample instead.
 */
#include "game/screens/optionsdlg.h"

#include <algorithm>
#include <cmath>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/system.h"
#include "engine/skin/skinreader.h"
#include "engine/sound/audio.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/ui.h"
#include "engine/window/window.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"

namespace tev {

namespace {

// The game's profile manager; null without the game service.
ProfileManager* profiles()
{
    GameHost* game = GameHost::instance();
    return game ? &game->profiles() : nullptr;
}

// Every setting lives in the manager's current profile.
Profile* options_profile()
{
    // Without a profile the dialog still opens, with its boxes unchecked, and accepting it stores
    // nothing.
    ProfileManager* manager = profiles();
    return manager ? manager->m_current : nullptr;
}

float volume_of(const Profile& profile, int group)
{
    auto it = profile.audio.volumes.find(group);
    // A group the profile has no entry for takes the volume of a default AudioProfile; find is
    // used because the profile is const and must not gain an entry by being read.
    return it != profile.audio.volumes.end() ? it->second : AudioProfile().volumes[group];
}

void set_music_volume(float volume)
{
    if (Audio* audio = Audio::instance())
        audio->set_group_volume(OptionsDlg::music_group, volume);
}

} // namespace

OptionsDlg::OptionsDlg(bool credits_allowed, bool relaxed_allowed, int fade_time_ms, ControlIniter* initer)
    : Dialog(initer),
      m_relaxed_allowed(relaxed_allowed),
      m_credits_allowed(credits_allowed),
      m_fullscreen(CIChild(this, StrCache("fullscreen"))),
      m_hardware_cursors(CIChild(this, StrCache("hardware_cursors"))),
      m_relaxed_mode(CIChild(this, StrCache("relaxed_mode"))),
      m_effect_volume(CIChild(this, StrCache("effect_volume"))),
      m_ambient_volume(CIChild(this, StrCache("ambient_volume"))),
      m_music_volume(CIChild(this, StrCache("music_volume"))),
      m_credits(CIChild(this, StrCache("credits"))),
      m_ok(CIChild(this, StrCache("ok"))),
      m_cancel(CIChild(this, StrCache("cancel"))),
      m_fade_time(fade_time_ms)
{
    sign_deffered(m_effect_volume.m_value_changed, this, [this](bool final) { on_effect_volume(final); });
    sign_deffered(m_ambient_volume.m_value_changed, this, [this](bool final) { on_ambient_volume(final); });
    sign_deffered(m_music_volume.m_value_changed, this, [this](bool) { on_music_volume(); });
    // Credits only sends a signal; the dialog stays open and whoever listens decides what follows.
    sign_deffered(m_credits.m_click, this, [this] { m_credits_requested.emit(); });
    sign_deffered(m_ok.m_click, this, [this] { end(result_ok()); });
    sign_deffered(m_cancel.m_click, this, [this] { end(result_cancel()); });
}

OptionsDlg::~OptionsDlg()
{
    // The deferred handlers capture this dialog and read its controls, so its tasks are removed
    // before anything they use is destroyed.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    m_effect_volume.m_value_changed.disconnect_owner(this);
    m_ambient_volume.m_value_changed.disconnect_owner(this);
    m_music_volume.m_value_changed.disconnect_owner(this);
    m_credits.m_click.disconnect_owner(this);
    m_ok.m_click.disconnect_owner(this);
    m_cancel.m_click.disconnect_owner(this);
    // The controls are members: they leave the tree before they go.
    for (Control* c :
         {static_cast<Control*>(&m_fullscreen), static_cast<Control*>(&m_hardware_cursors),
          static_cast<Control*>(&m_relaxed_mode), static_cast<Control*>(&m_effect_volume),
          static_cast<Control*>(&m_ambient_volume), static_cast<Control*>(&m_music_volume),
          static_cast<Control*>(&m_credits), static_cast<Control*>(&m_ok), static_cast<Control*>(&m_cancel)}) {
        if (c->parent() == this)
            detach(c);
    }
}

void OptionsDlg::read_skin()
{
    Dialog::read_skin();
    read_skin_child(m_path, StrCache("effect_example"), m_effect_example);
    read_skin_child(m_path, StrCache("ambient_example"), m_ambient_example);
}

int OptionsDlg::slider_value(const Slider& slider, float volume)
{
    // Rounding matters because a float such as 0.57 is stored slightly below its value: times 100
    // it gives 56.99..., which a plain cast would turn into 56 and not 57.
    const double scaled = std::round(static_cast<double>(volume) * 100.0);
    const double low = slider.min_value();
    // std::clamp needs low not above high, so a slider whose maximum lies below its minimum is
    // treated as having the minimum alone. On a slider from 0 to 100, a volume of 1.5 scales to
    // 150 and shows 100.
    const double high = std::max(slider.max_value(), slider.min_value());
    // A volume that is no number shows the minimum.
    return static_cast<int>(scaled == scaled ? std::clamp(scaled, low, high) : low);
}

void OptionsDlg::on_attach()
{
    Dialog::on_attach();
    Profile* profile = options_profile();

    // Full screen is a choice only where a window of the design size fits on the desktop.
    VideoMode desktop;
    Window* window = m_ui ? m_ui->window().get() : nullptr;
    const bool readable = window ? window->desktop_mode(desktop) : get_desktop_video_mode(desktop);
    const Vector2<int> format = window ? window->design_size() : Vector2<int>(0, 0);
    // The desktop must be larger in both directions: a design of 800 x 600 is refused on an 800 x
    // 600 desktop and offered on 1024 x 768. When the desktop mode cannot be read, the choice is
    // offered.
    const bool offered = !readable || (desktop.width > format.x && desktop.height > format.y);
    m_fullscreen.set_hidden(!offered);
    // A hidden box is left unchecked, so accepting the dialog then stores windowed mode.
    m_fullscreen.m_checked = offered && profile && profile->window.fullscreen;

    m_credits.set_hidden(!m_credits_allowed);
    m_hardware_cursors.m_checked = profile && profile->ui.hardware_cursor;
    m_relaxed_mode.set_hidden(!m_relaxed_allowed);
    // Set even when the box is hidden, because on_end reads it all the same; a relaxed profile
    // thus stays relaxed.
    m_relaxed_mode.m_checked = profile && profile->m_game_kind == gk_relaxed;

    if (profile) {
        const std::pair<Slider*, int> sliders[] = {
            {&m_effect_volume, effects_group}, {&m_ambient_volume, ambient_group}, {&m_music_volume, music_group}};
        for (auto [slider, group] : sliders) {
            slider->set_value(slider_value(*slider, volume_of(*profile, group)));
            slider->update_pin();
        }
    }
    fade_color(Color(1, 1, 1, 0), Color(1, 1, 1, 1), m_fade_time, false);
}

void OptionsDlg::play_example(const ResHandle<Sample>& sample, int value)
{
    const Sample* loaded = nullptr;
    try {
        // Getting the sample can throw, which is why only this call stands in the try block.
        loaded = sample.get();
    } catch (const Exception& e) {
        // A missing example is no reason to leave the dialog: it stays silent.
        log_error(e.what(), __FILE__, __LINE__);
    }
    // The slider's value is in percent, so 40 plays the sample at 0.4. The volume is passed with
    // the sample, and the profile is not touched.
    if (loaded)
        m_example.play(false, loaded, 0.0f, static_cast<float>(value) * 0.01f, 0);
}

void OptionsDlg::on_effect_volume(bool final)
{
    // Values passed through while dragging are skipped; the sample plays once the slider reports
    // its final value.
    if (final)
        play_example(m_effect_example, m_effect_volume.value());
}

void OptionsDlg::on_ambient_volume(bool final)
{
    if (final)
        play_example(m_ambient_example, m_ambient_volume.value());
}

void OptionsDlg::on_music_volume()
{
    // A change still posted when the dialog ended must not undo the restored volume.
    if (m_result != result_none())
        return;
    // Goes straight to the audio and not to the profile, so the stored volume is still there for
    // on_end to return to.
    set_music_volume(static_cast<float>(m_music_volume.value()) * 0.01f);
}

void OptionsDlg::on_end(StrCache result)
{
    Profile* profile = options_profile();
    if (result == result_ok() && profile) {
        profile->window.fullscreen = m_fullscreen.m_checked;
        profile->ui.hardware_cursor = m_hardware_cursors.m_checked;
        profile->m_game_kind = m_relaxed_mode.m_checked ? gk_relaxed : gk_normal;
        // Stored as a fraction, the reverse of slider_value: 57 becomes 0.57.
        profile->audio.volumes[effects_group] = static_cast<float>(m_effect_volume.value()) * 0.01f;
        profile->audio.volumes[ambient_group] = static_cast<float>(m_ambient_volume.value()) * 0.01f;
        profile->audio.volumes[music_group] = static_cast<float>(m_music_volume.value()) * 0.01f;
        // Sent after every field is written, so listeners and activate find the new settings
        // complete; the save comes last.
        emit_profile_changed(profile);
        profile->activate();
        if (GameHost* game = GameHost::instance())
            game->save_at(SavePoint::options_accepted);
    }
    // With 0.5 stored and the slider dragged to 80, cancel brings the music back to 0.5, while ok
    // has just stored 0.8 and keeps it.
    if (profile)
        set_music_volume(volume_of(*profile, music_group));
}

} // namespace tev
