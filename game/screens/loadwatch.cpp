/*
 * Lets work that loads resources run under a failure handler, so that a failed load can be named
 * when the work gives up. The handler a LoadWatch pushes remembers a file name and lets the
 * exception travel on; run_watched catches it outside the work, while the watch still lives, and
 * passes describe's answer to the callback.
 */
#include "game/screens/loadwatch.h"

#include "engine/base/exception.h"
#include "engine/sound/sound.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/control.h"

namespace tev {

namespace {

bool is_sample(const ResKey& key) { return key.type == rtti::TypeName<Sample>::get(); }

} // namespace

bool silence_unloadable_sample(const ResKey& key, SharedPtr<ResRecord>& record, const std::string& reason)
{
    if (!is_sample(key))
        return false;
    log_error("Sound " + quote_text(key.id.name.str()) + " stays silent: " + reason, __FILE__, __LINE__);
    record = SharedPtr<ResRecord>();
    return true;
}

LoadWatch::LoadWatch(Sounds sounds)
{
    Res* res = Res::instance();
    if (!res)
        return;
    // The handler captures this, so a copied watch would write to the wrong object. m_handler is
    // declared after m_file and so is destroyed before the string it writes to.
    m_handler.emplace(*res, [this, sounds](const ResKey& key, SharedPtr<ResRecord>& record, const std::string& reason) {
        if (sounds == sounds_silent && silence_unloadable_sample(key, record, reason))
            return true;
        if (m_file.empty())
            m_file = key.id.name.str();
        return false;
    });
}

void log_given_up(const std::string& subject, const std::string& what, const std::string& cause)
{
    log_error(subject + ": " + (what.empty() ? "" : what + ": ") + cause, __FILE__, __LINE__);
}

bool run_watched(LoadWatch::Sounds sounds, const std::function<void()>& work, const std::string& blame,
                 const LoadFailed& failed)
{
    LoadWatch watch(sounds);
    try {
        work();
        return true;
    } catch (const ResException& e) {
        failed(watch.describe(blame), e.what());
    } catch (const std::exception& e) {
        // blame is held by reference, so work can change it as it goes; the value at the throw
        // decides.
        if (blame.empty())
            throw;
        failed(watch.describe(blame), e.what());
    }
    return false;
}

std::string LoadWatch::describe(const std::string& otherwise) const
{
    return m_file.empty() ? otherwise : "file " + quote_text(m_file);
}

void load_shown_files(Control& control)
{
    if (const SharedPtr<Sprite>& sprite = control.sprite()) {
        sprite->enum_resources([](ResHandleBase& handle) {
            // Samples are skipped by type before resolve, so a missing sound cannot throw here.
            if (handle.type() != rtti::TypeName<Sample>::get())
                handle.resolve();
        });
    }
    for (Control* child : control.children())
        if (child)
            load_shown_files(*child);
}

} // namespace tev
