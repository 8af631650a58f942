#pragma once

// Every thing the player holds, used on every zone the location on top draws: what the walk checks
// at each step it takes in a location. The uses run through the quest engine's own path (the thing
// clicked in the knapsack, the pointer over the zone's picture, the click) on an engine of their
// own over a copy of the scene, so the game the walk plays is left as it was; the progress each use
// changes is put back after it. A use answers when a talk shows, or when the scene, the knapsack,
// the tasks or the gold change, or the location asks for a mission or another room; a sound alone
// is no answer.

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tev {

class Sprite;

namespace walk {

class UseProbe {
public:
    UseProbe();
    ~UseProbe();
    UseProbe(const UseProbe&) = delete;
    UseProbe& operator=(const UseProbe&) = delete;

    // Uses every held thing on every zone of the room's scene (the location on top); a state seen
    // before is not probed again. `where` names the place in the story for the report.
    void probe(int room, Sprite& scene, const std::string& where);

    // One line per (room, thing, zone) that answered nothing, where it was first met.
    const std::vector<std::string>& silent() const { return m_silent; }
    // Uses tried, and location states probed.
    int uses() const { return m_uses; }
    int states() const { return m_states; }
    // Wall time spent probing.
    double seconds() const { return m_seconds; }

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    std::set<std::string> m_seen_states;
    std::set<std::string> m_seen_silent;
    std::vector<std::string> m_silent;
    int m_uses = 0;
    int m_states = 0;
    double m_seconds = 0;
};

} // namespace walk
} // namespace tev
