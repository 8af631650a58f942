#pragma once

// The engine's part of a player profile: the settings its services apply (the channel-group
// volumes of the sound, the full-screen wish of the main window, the hardware-cursor choice of
// the UI), with their binary records. The game's profile derives from StaticProfile<Profile,
// ShellProfile> and adds its progress; the profile file belongs to the game's profile manager. Layer: engine/window.

#include <functional>
#include <map>
#include <string>

#include "engine/base/sharedptr.h"

namespace tev {

class BStream;

class ProfileBase : public BinaryIO {
public:
    ProfileBase() = default;
    ProfileBase(const ProfileBase&) = default;
    ProfileBase& operator=(const ProfileBase&) = default;
    ~ProfileBase() override = default;

    // Version 0, then the name.
    void write(BStream& s) const override;
    // "unsupported version." above 0; the name is replaced.
    void read(BStream& s) override;
    virtual void apply() {}

    const std::string& name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }

protected:
    std::string m_name;
};

// Keeps the current profile of kind T: the one whose apply ran last, until it is destroyed.
template <class T, class Base>
class StaticProfile : public Base {
public:
    StaticProfile() = default;
    // A copy is not current.
    StaticProfile(const StaticProfile& other) : Base(other) {}
    StaticProfile& operator=(const StaticProfile& other)
    {
        Base::operator=(other);
        return *this;
    }
    ~StaticProfile() override
    {
        if (s_current == this)
            s_current = nullptr;
    }

    void apply() override
    {
        Base::apply();
        s_current = this;
    }

    static T* current() { return static_cast<T*>(s_current); }

private:
    static inline StaticProfile* s_current = nullptr;
};

// Each fragment's record starts with this version byte, then its own.
class ProfileFragment : public BinaryIO {
public:
    void write(BStream& s) const override;
    void read(BStream& s) override;
};

class AudioProfile : public ProfileFragment {
public:
    // Channel group (0 effects, 1 music, 2 ambience) to volume 0..1.
    std::map<int, float> volumes{{0, 0.5f}, {1, 0.5f}, {2, 0.5f}};

    void write(BStream& s) const override;
    // The stored entries replace every volume held.
    void read(BStream& s) override;
};

class WindowProfile : public ProfileFragment {
public:
    bool fullscreen = true;

    void write(BStream& s) const override;
    void read(BStream& s) override;
};

class UIProfile : public ProfileFragment {
public:
    // The UI's hardware-cursor switch: given the wished flag, it sets the UI's flag and chooses the
    // cursor again when they differ. The UI installs it while it runs.
    using HardwareCursorTarget = std::function<void(bool hardware_cursor)>;

    bool hardware_cursor = false;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    // Gives the UI the hardware-cursor choice; nothing while no UI listens.
    void apply() const;

    static void set_target(HardwareCursorTarget target);
};

class ShellProfile : public StaticProfile<ShellProfile, ProfileBase> {
public:
    AudioProfile audio;
    WindowProfile window;
    UIProfile ui;

    // Version 0, the base's record, then the audio, window and UI fragments.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // Becomes the current ShellProfile, sets the stored group volumes on the sound service, asks
    // the main window for the stored mode (it may refuse) and gives the UI the cursor choice.
    void apply() override;
};

} // namespace tev
