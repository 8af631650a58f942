#include "tests/game/walk/useprobe.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "engine/base/geometry.h"
#include "engine/base/rtticlone.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questhost.h"
#include "game/data/zone.h"

namespace tev::walk {
namespace {

// The talks the probe's uses ask for; nothing is shown, no reply chosen, no time passes.
class ProbeHost : public QuestHost {
public:
    StrCache talk(StrCache id, bool) override
    {
        talks.push_back(id.str());
        return StrCache();
    }
    void play_sound(StrCache) override {}
    void wait(int) override {}
    void set_talk_param(const std::string&, const std::string&) override {}
    void set_talk_sprite(const SharedPtr<Sprite>&) override {}

    std::vector<std::string> talks;
};

// The progress a use may change, put back after each.
struct Progress {
    explicit Progress(const Profile& p)
        : talks_shown(p.m_talks_shown),
          tags(p.m_tags),
          current_room(p.m_current_room),
          in_location(p.m_in_location),
          hint_charge(p.m_hint_charge),
          rooms(p.m_rooms),
          powerups(p.m_powerups),
          gold(p.m_gold),
          known_tokens(p.m_known_tokens),
          slots(p.m_slots),
          tasks(p.m_tasks)
    {}
    void restore(Profile& p) const
    {
        p.m_talks_shown = talks_shown;
        p.m_tags = tags;
        p.m_current_room = current_room;
        p.m_in_location = in_location;
        p.m_hint_charge = hint_charge;
        p.m_rooms = rooms;
        p.m_powerups = powerups;
        p.m_gold = gold;
        p.m_known_tokens = known_tokens;
        p.m_slots = slots;
        p.m_tasks = tasks;
    }

    std::set<StrCache> talks_shown;
    std::map<std::string, int> tags;
    int current_room;
    bool in_location;
    int hint_charge;
    std::map<int, bool> rooms;
    std::array<Profile::PowerupState, Profile::owned_powerups> powerups;
    std::array<int, 1> gold;
    std::set<StrCache> known_tokens;
    std::vector<Profile::Slot> slots;
    std::vector<StrCache> tasks;
};

} // namespace

// A second engine with the game's scripts, its records built once for the walk, loading a copy of
// the location's scene as the location screen has it (entering is not played again).
struct UseProbe::Engine {
    Engine()
    {
        quest.set_host(&host);
        const void* me = this;
        quest.m_start_mission.connect([this](int) { asked = true; }, me);
        quest.m_exit_location.connect([this](int) { asked = true; }, me);
        quest.m_enter_location.connect([this](int) { asked = true; }, me);
        quest.m_show_scene.connect([this](int) { asked = true; }, me);
        quest.m_gold_given.connect([this](int, SharedPtr<Sprite>) { asked = true; }, me);
        quest.m_items_cleared.connect([this] { asked = true; }, me);
        quest.start(nullptr);
    }
    ~Engine() { leave(); }

    void load(int room, Sprite& scene)
    {
        leave();
        holder.owner_value = room;
        holder.sprite = SharedPtr<Sprite>(rtti::clone<Sprite>(&scene));
        quest.load_location(&holder);
    }
    // Leaving lets go of the location's sounds too, before the program's resources go.
    void leave()
    {
        if (quest.m_state.m_location)
            quest.leave_location();
    }

    // What a use may change that shows: the scene's state word and each zone's state.
    std::string scene_state()
    {
        std::vector<Zone*> zones;
        quest.all_zones(zones);
        std::ostringstream out;
        out << holder.sprite->state();
        for (Zone* z : zones)
            out << " " << z->m_name << "=" << z->state();
        return out.str();
    }

    SpriteClock holder;
    ProbeHost host;
    Quest quest;
    bool asked = false;
};

namespace {

// A point where the zone's picture is drawn on top and the pointer finds that zone, or none (a zone
// that takes no pointer now); none when the picture is wholly under others.
std::optional<Vector2<float>> point_on(Quest& quest, Zone& zone, Sprite& top, Sprite& scene)
{
    std::vector<Vector2<float>> points;
    const auto sample = [&points](Sprite* s) {
        if (!dynamic_cast<ImageSprite*>(s) || !s->is_active(true))
            return false;
        for (const Sprite* up = s; up; up = up->parent_sprite())
            if (up->visibility() != Sprite::visible)
                return false;
        const Rect<float> r = s->local_rect();
        const Matrix3& m = s->world_matrix();
        // The middle first, then a grid over the picture.
        points.push_back(m.transform_point({r.x + r.width / 2, r.y + r.height / 2}));
        for (int i = 1; i < 8; ++i)
            for (int j = 1; j < 8; ++j)
                points.push_back(m.transform_point({r.x + r.width * float(i) / 8, r.y + r.height * float(j) / 8}));
        return false;
    };
    sample(&top);
    top.for_each_child(sample, true);
    // Where the picture is drawn on top of the scene, and the pointer finds that zone or none.
    const auto on_top = [&top, &scene](Vector2<float> p) {
        for (const Sprite* s = scene.pick(p); s; s = s->parent_sprite())
            if (s == &top)
                return true;
        return false;
    };
    for (const Vector2<float>& p : points) {
        if (!on_top(p))
            continue;
        quest.set_mouse(p);
        Zone* pointed = quest.m_state.m_pointed_zone;
        if (!pointed || pointed == &zone)
            return p;
    }
    return std::nullopt;
}

// What a location shows and what the player holds there: the scene's state word, the room's own
// tags (its zones' states among them) and the knapsack.
std::string state_key(int room, Sprite& scene, const Profile& p)
{
    std::ostringstream out;
    out << room << "|" << scene.state() << "|";
    const std::string own = "quest." + std::to_string(room) + ".";
    for (const auto& [key, value] : p.m_tags)
        if (key.rfind(own, 0) == 0)
            out << key << "=" << value << ";";
    out << "|";
    for (const auto& [thing, count] : p.m_slots)
        out << thing.str() << "*" << count << ";";
    return out.str();
}

} // namespace

UseProbe::UseProbe() = default;
UseProbe::~UseProbe() = default;

void UseProbe::probe(int room, Sprite& scene, const std::string& where)
{
    Profile* profile = Profile::current();
    if (!profile || !m_seen_states.insert(state_key(room, scene, *profile)).second)
        return;
    ++m_states;
    const auto start = std::chrono::steady_clock::now();
    const Progress saved(*profile);
    std::vector<StrCache> things;
    for (const auto& [thing, count] : profile->m_slots)
        if (!thing.empty() && Quest::has_thing(thing))
            things.push_back(thing);

    // Where each zone drawn is used; the scene is the same for every use, as each is undone.
    struct Target {
        std::string zone;
        bool pointed;
        Vector2<float> point;
    };
    std::vector<Target> targets;
    if (!m_engine)
        m_engine = std::make_unique<Engine>();
    Engine* probe = m_engine.get();
    bool loaded = true;
    probe->load(room, scene);
    saved.restore(*profile);
    {
        std::vector<Zone*> zones;
        probe->quest.all_zones(zones);
        for (Zone* z : zones) {
            const SharedPtr<Sprite> top = z->state() == Zone::hidden ? SharedPtr<Sprite>() : z->sprite();
            if (!top)
                continue;
            if (const std::optional<Vector2<float>> point = point_on(probe->quest, *z, *top, *probe->holder.sprite))
                targets.push_back({z->m_name, z->state() == Zone::active, *point});
        }
    }
    const std::string before = probe->scene_state();
    for (StrCache thing : things) {
        for (const Target& target : targets) {
            if (!loaded) {
                probe->load(room, scene);
                saved.restore(*profile);
                loaded = true;
            }
            Quest& quest = probe->quest;
            probe->host.talks.clear();
            probe->asked = false;
            // Taken from the knapsack as the panel does; a thing that answers its own click is not
            // held, and so never used.
            quest.click_thing(thing, true);
            if (quest.m_state.m_held_thing != thing) {
                saved.restore(*profile);
                loaded = false;
                break;
            }
            quest.set_mouse(target.point);
            quest.mouse_click();
            ++m_uses;
            const bool changed = probe->asked || probe->scene_state() != before || profile->m_slots != saved.slots ||
                profile->m_tasks != saved.tasks || profile->m_gold != saved.gold;
            if (probe->host.talks.empty() && !changed) {
                const std::string pair = "room " + std::to_string(room) + ": " + thing.str() + " on " + target.zone +
                    (target.pointed ? "" : " (drawn, not pointed)");
                if (m_seen_silent.insert(pair).second)
                    m_silent.push_back(pair + " (" + where + ")");
            }
            saved.restore(*profile);
            if (changed)
                loaded = false; // the copy of the scene has moved on
        }
    }
    probe->leave();
    saved.restore(*profile);
    m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace tev::walk
