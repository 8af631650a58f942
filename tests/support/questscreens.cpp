/*
 * Ties connections and deferred calls to one owner, the object's own address, so that the
 * destructor can cut the former and pending() can find the latter. Requests to enter, exit or run
 * a mission wait as Mainframe tasks until settle() runs them, while the purely informative signals
 * go into the record at once. Calls a test makes directly, such as go_to_room() or
 * close_location(), act immediately through the same steps as the deferred answers.
 */
#include "tests/support/questscreens.h"

#include <list>

#include <gtest/gtest.h>
#include <stdexcept>

#include "engine/app/mainframe.h"
#include "engine/base/signal.h"
#include "engine/sprites/sprite.h"
#include "game/data/profile.h"
#include "game/data/quest.h"

namespace tev::test {

QuestScreens::QuestScreens(Quest& quest) : m_quest(quest)
{
    const void* me = this;
    sign_deffered(quest.m_enter_location, me, [this](int room) { go_to_room(room); });
    sign_deffered(quest.m_exit_location, me, [this](int room) { leave(room); });
    sign_deffered(quest.m_start_mission, me, [this](int mission) {
        // The result is read when the deferred call runs, not when the signal is emitted, so
        // set_mission_result() still counts until settle(). The line is recorded before the
        // mission is completed, so that whatever completing it emits comes later in the record.
        record.push_back("mission " + std::to_string(mission) + " = " + std::to_string(m_result));
        m_quest.complete_mission(mission, m_result);
    });
    // Recorded at emission: a scene signal that follows an enter signal for room 3 comes before
    // "enter 3" in the record, because that line waits for its deferred call.
    sign_instant(quest.m_show_scene, me, [this](int scene) { record.push_back("scene " + std::to_string(scene)); });
    sign_instant(quest.m_items_cleared, me, [this] { record.push_back("items cleared"); });
    sign_instant(quest.m_map_changed, me, [this] { record.push_back("map changed"); });
    sign_instant(quest.m_cursor_changed, me, [this](StrCache cursor) { record.push_back("cursor " + cursor.str()); });
    sign_instant(quest.m_cursor_state_changed, me,
                 [this](int state) { record.push_back("cursor state " + std::to_string(state)); });
}

QuestScreens::~QuestScreens()
{
    const void* me = this;
    m_quest.m_enter_location.disconnect_owner(me);
    m_quest.m_exit_location.disconnect_owner(me);
    m_quest.m_start_mission.disconnect_owner(me);
    m_quest.m_show_scene.disconnect_owner(me);
    m_quest.m_items_cleared.disconnect_owner(me);
    m_quest.m_map_changed.disconnect_owner(me);
    m_quest.m_cursor_changed.disconnect_owner(me);
    m_quest.m_cursor_state_changed.disconnect_owner(me);
    // A test that ends with answers pending has missed a settle(); they run now, while the double
    // still stands, and the test is told.
    if (Mainframe* mainframe = Mainframe::instance()) {
        if (pending()) {
            ADD_FAILURE() << "QuestScreens destroyed with answers pending";
            try {
                mainframe->remove_task(owner_id(me));
            } catch (...) {}
        }
    }
}

bool QuestScreens::pending() const
{
    const std::uintptr_t me = owner_id(this);
    for (std::uintptr_t id : Mainframe::instance()->task_ids()) {
        if (id == me)
            return true;
    }
    return false;
}

QuestLocation& QuestScreens::location(int room, const std::vector<std::string>& names)
{
    std::unique_ptr<QuestLocation>& slot = m_locations[room];
    // enter() asks for the location without names, so a test that wants to click in a room has to
    // call location() with the names before the room is entered; otherwise it is built with no
    // sprites.
    if (!slot)
        slot = std::make_unique<QuestLocation>(room, names);
    return *slot;
}

void QuestScreens::show_map()
{
    if (!map_scene) {
        map_scene = SharedPtr<Sprite>(new Sprite);
        map_scene->set_name(StrCache("map"));
    }
    m_quest.start(map_scene.get());
    record.push_back("map shown");
    m_quest.map_shown();
}

void QuestScreens::go_to_room(int room)
{
    Profile* profile = Profile::current();
    std::list<int> route;
    // The route itself is not used, only whether there is one from the current room.
    if (!profile || m_quest.room_status(room) < rs_reachable ||
        !m_quest.find_route(profile->m_current_room, room, route)) {
        record.push_back("refused " + std::to_string(room));
        return;
    }
    profile->room_opened(room) = true;
    profile->m_current_room = room;
    enter(room);
}

void QuestScreens::enter(int room)
{
    record.push_back("enter " + std::to_string(room));
    if (Profile* profile = Profile::current())
        profile->m_in_location = true;
    m_quest.drop_thing();
    m_quest.load_location(&location(room).holder);
    m_quest.location_shown();
}

void QuestScreens::leave(int target)
{
    record.push_back("exit " + std::to_string(target));
    if (Profile* profile = Profile::current())
        profile->m_in_location = false;
    m_quest.drop_thing();
    m_quest.leave_location();
    if (target != -1)
        go_to_room(target);
    else
        m_quest.map_shown();
}

void QuestScreens::close_location() { leave(-1); }

void QuestScreens::click(const std::string& name)
{
    SpriteClock* holder = m_quest.m_state.m_location;
    if (!holder)
        throw std::logic_error("click on " + name + " with no location current");
    Sprite* sprite = holder->sprite->find(StrCache(name), false);
    if (!sprite)
        throw std::logic_error("no sprite " + name + " in room " + std::to_string(holder->owner_value));
    QDGetPointedZone pointed;
    pointed.m_point = sprite->world_center();
    // mouse_click() takes no arguments, so the mouse position and the zone found there have to be
    // in the engine's state before it is called.
    m_quest.m_state.m_mouse = pointed.m_point;
    m_quest.process(qc_get_pointed_zone, &pointed);
    m_quest.m_state.m_pointed_zone = pointed.m_zone;
    m_quest.mouse_click();
}

void QuestScreens::click_thing(StrCache thing) { m_quest.click_thing(thing, Quest::has_thing(thing)); }

void QuestScreens::settle()
{
    // An answer may itself raise a signal whose deferred call has the same owner, so pending() is
    // asked again until the chain ends.
    Mainframe::instance()->run_while([this] { return pending(); });
}

} // namespace tev::test
