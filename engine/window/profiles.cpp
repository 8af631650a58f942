/*
 * Writes and reads the settings records of a player profile and hands their values to the running
 * services. Each record opens with a version, and a derived record first writes its base's, so
 * readers must follow the writers' order exactly. Applying the shell profile makes it current,
 * then reaches the sound, the main window and the UI, whose switch is a callback shared by all UI
 * profiles.
 */
#include "engine/window/profiles.h"

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/sound/audio.h"
#include "engine/window/apiwindow.h"

namespace tev {

namespace {

// Built on first call, so it can be set at any point of start-up; empty until then.
UIProfile::HardwareCursorTarget& hardware_cursor_target()
{
    static UIProfile::HardwareCursorTarget target;
    return target;
}

} // namespace

void ProfileBase::write(BStream& s) const
{
    write_version(s, 0);
    s << m_name;
}

void ProfileBase::read(BStream& s)
{
    read_version(s, 0);
    s >> m_name;
}

void ProfileFragment::write(BStream& s) const { write_version(s, 0); }

void ProfileFragment::read(BStream& s) { read_version(s, 0); }

void AudioProfile::write(BStream& s) const
{
    ProfileFragment::write(s);
    write_version(s, 0);
    write_pod_map(s, volumes);
}

void AudioProfile::read(BStream& s)
{
    ProfileFragment::read(s);
    read_version(s, 0);
    read_pod_map(s, volumes);
}

void WindowProfile::write(BStream& s) const
{
    ProfileFragment::write(s);
    write_version(s, 0);
    s << fullscreen;
}

void WindowProfile::read(BStream& s)
{
    ProfileFragment::read(s);
    read_version(s, 0);
    s >> fullscreen;
}

void UIProfile::write(BStream& s) const
{
    ProfileFragment::write(s);
    write_version(s, 0);
    s << hardware_cursor;
}

void UIProfile::read(BStream& s)
{
    ProfileFragment::read(s);
    read_version(s, 0);
    s >> hardware_cursor;
}

void UIProfile::apply() const
{
    // Calling an empty std::function would throw, so the test comes first.
    if (const HardwareCursorTarget& target = hardware_cursor_target())
        target(hardware_cursor);
}

void UIProfile::set_target(HardwareCursorTarget target) { hardware_cursor_target() = std::move(target); }

void ShellProfile::write(BStream& s) const
{
    write_version(s, 0);
    ProfileBase::write(s);
    audio.write(s);
    window.write(s);
    ui.write(s);
}

void ShellProfile::read(BStream& s)
{
    read_version(s, 0);
    ProfileBase::read(s);
    audio.read(s);
    window.read(s);
    ui.read(s);
}

void ShellProfile::apply()
{
    // Runs first, so code the services call below already finds this profile through current().
    StaticProfile<ShellProfile, ProfileBase>::apply();
    // Groups missing from the map keep their present volume.
    if (Audio* sound = Audio::instance())
        for (const auto& [group, volume] : audio.volumes)
            sound->set_group_volume(group, volume);
    if (APIWindow* main = APIWindow::instance())
        main->set_fullscreen(window.fullscreen);
    ui.apply();
}

} // namespace tev
