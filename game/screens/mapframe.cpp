#include "game/screens/mapframe.h"

#include <cmath>
#include <exception>
#include <list>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/base/tstream.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/tooltip.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/screens/gameframe.h"
#include "game/screens/loadwatch.h"
#include "game/screens/locationframe.h"

namespace tev {

namespace {

struct Names {
    StrCache progress{"progress"};
    StrCache stage{"stage"};
    StrCache center{"center"};
    StrCache circle{"circle"};
    StrCache fish{"fish"};
    StrCache fish_count{"fish_count"};
    StrCache one{"one"};
    StrCache two{"two"};
    StrCache intrest{"intrest"};
    StrCache standard{"default"};
    StrCache move{"move"};
    StrCache mission_move{"mission_move"};
};

const Names& names()
{
    static const Names n;
    return n;
}

Quest& map_quest() { return GameData::quest(); }

// A sprite from the skin path; null when the skin has none there or a file of it cannot be
// loaded, which `why` takes when given.
SharedPtr<Sprite> make_sprite(const SkinPath& path, std::string* why = nullptr)
{
    try {
        return SharedPtr<Sprite>(create_sprite<Sprite>(path));
    } catch (const std::exception& e) {
        if (why)
            *why = e.what();
        return SharedPtr<Sprite>();
    }
}

// Shows a sprite that is not visible, playing the appear effect when asked.
void show_sprite(Sprite& sprite, bool effect, const char* path)
{
    if (sprite.is_dead())
        return;
    sprite.set_hidden(false);
    if (effect)
        if (SharedPtr<Sprite> appear = make_sprite(SkinPath(path)))
            sprite.merge(appear);
}

} // namespace

MapFrame::MapFrame(ControlIniter* initer)
    : PlayFrame(initer),
      m_quest_panel(CIIndependent(SkinPath("panels.quest")), this),
      m_blocker(nullptr)
{
    attach(&m_quest_panel);
    m_main_panel.set_caption("{#rooms.map}");
}

MapFrame::~MapFrame()
{
    disconnect_quest();
    detach_from_parent();
}

// ---- the skin and attaching ----------------------------------------------------------------------

void MapFrame::read_skin()
{
    PlayFrame::read_skin();
    m_blocker.set_path(path() + StrCache("blocker"));
    std::string map_why, mark_why;
    m_map = make_sprite(path() + StrCache("map"), &map_why);
    m_mark = make_sprite(path() + StrCache("mark"), &mark_why);
    // With the file that failed, when one did: the map's pictures are the player's only way on.
    const auto because = [](const std::string& why) { return why.empty() ? std::string() : " " + why; };
    if (!m_map)
        log_error("The map frame has no \"map\": no room can be hovered." + because(map_why), __FILE__, __LINE__);
    if (!m_mark)
        log_error("The map frame has no \"mark\": no room mark is drawn." + because(mark_why), __FILE__, __LINE__);
    if (!sprite() || !sprite()->find(names().progress, false) ||
        sprite()->find(names().progress, false) == sprite().get())
        log_error("The map frame's sprite has no \"progress\": the completion has no tooltip.", __FILE__, __LINE__);
}

void MapFrame::on_attached()
{
    PlayFrame::on_attached();
    if (sprite())
        sprite()->set_state(names().progress, 1);
    if (m_ui)
        m_ui->add_key_listener(this);
    if (GameHost* game = GameHost::instance(); game && !m_talk_screen) {
        game->allow_talks(true);
        m_talk_screen = true;
    }

    Quest& q = map_quest();
    m_quest = &q;
    sign_deffered(q.m_items_cleared, this, [this] { leave_map(); });
    sign_deffered(q.m_enter_location, this, [this](int room) { go_to_room(room); });
    sign_deffered(q.m_start_mission, this, [this](int mission) { on_start_mission(mission); });
    sign_deffered(q.m_map_changed, this, [this] { refresh_map(); });
    sign_instant(q.m_busy, this, [this](bool busy) { on_quest_busy(busy); });

    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->add_task([this] { start(); }, owner_id(this), 0, Mainframe::run_once_always);
}

void MapFrame::disconnect_quest()
{
    // The game data, and its quest with it, may have gone while the frame was attached.
    GameData* data = GameData::instance();
    if (m_quest && data && &data->m_quest == m_quest) {
        Quest& q = *m_quest;
        q.m_items_cleared.disconnect_owner(this);
        q.m_enter_location.disconnect_owner(this);
        q.m_start_mission.disconnect_owner(this);
        q.m_map_changed.disconnect_owner(this);
        q.m_busy.disconnect_owner(this);
    }
    m_quest = nullptr;
}

void MapFrame::on_detach()
{
    disconnect_quest();
    if (m_ui)
        m_ui->remove_key_listener(this);
    // Talks stay allowed only while a screen that allows them is up.
    if (GameHost* game = GameHost::instance(); game && m_talk_screen)
        game->allow_talks(false);
    m_talk_screen = false;
    PlayFrame::on_detach();
}

bool MapFrame::on_stack() const { return m_manager && m_manager->contains(const_cast<MapFrame*>(this)); }

// ---- starting --------------------------------------------------------------------------------------

void MapFrame::start()
{
    // Run also when the frame's tasks are cancelled: a frame gone before its first step starts
    // nothing.
    if (!on_stack())
        return;
    map_quest().start(m_map.get());
    refresh_map();
    if (GameHost* game = GameHost::instance())
        game->update_resources();
    m_appear_effects = true;
    Profile* profile = Profile::current();
    if (profile && profile->m_in_location)
        arrive_at_room(profile->map_room(*GameData::instance()));
    else if (profile && !profile->m_saved_level.empty())
        play_mission(0);
    else
        map_quest().map_shown();
    reach(SavePoint::map_started);
}

// ---- rooms -------------------------------------------------------------------------------------------

Sprite* MapFrame::room_sprite(int room)
{
    if (!m_map)
        return nullptr;
    const std::string id = std::to_string(room);
    if (Sprite* found = m_map->find(StrCache("room" + id), false))
        return found;
    return m_map->find(StrCache(id), false);
}

bool MapFrame::room_done(int room)
{
    const RoomData& record = GameData::instance()->room(room);
    if (!record.m_sprite.name().str().empty())
        return !map_quest().location_usable(room, -1, false);
    return Quest::room_opened(room);
}

int MapFrame::room_at(const Vector2<int>& point)
{
    if (!m_map)
        return -1;
    const Vector2<float> p(float(point.x), float(point.y));
    for (const auto& [id, record] : GameData::instance()->m_rooms) {
        (void)record;
        Sprite* sprite = room_sprite(id);
        if (!sprite)
            continue;
        const int status = map_quest().room_status(id);
        if (status != rs_reachable && status != rs_opened)
            continue;
        const Vector2<float> d = sprite->world_position() - p;
        if (std::sqrt(d.x * d.x + d.y * d.y) < hover_radius)
            return id;
    }
    return -1;
}

Sprite* MapFrame::mark_for_room(int room)
{
    auto it = m_marks.find(room);
    if (it != m_marks.end())
        return it->second.get();
    if (!m_mark)
        return nullptr;
    SharedPtr<Sprite> mark(rtti::clone(m_mark.get()));
    if (!mark)
        return nullptr;
    if (mark->visibility() == 0)
        mark->set_hidden(true);
    if (Sprite* sprite = room_sprite(room)) {
        const Vector2<float> at = sprite->world_position();
        if (mark->position() != at) {
            mark->set_position(at);
            mark->invalidate();
        }
    }
    m_marks[room] = mark;
    return mark.get();
}

void MapFrame::update_mark(int room, int status, bool hovered, int has_hints)
{
    Sprite* mark = mark_for_room(room);
    if (!mark)
        return;
    const Profile* profile = Profile::current();
    const bool current = profile && profile->m_current_room == room;
    const bool finished = status == rs_closed || (status == rs_opened && room_done(room));
    const bool hide = !current && finished;
    if (mark->visibility() == 0) {
        if (hide) {
            mark->set_hidden(true);
            return;
        }
    } else {
        if (hide)
            return;
        show_sprite(*mark, m_appear_effects, "effects.room_mark_appear");
    }
    const Names& n = names();
    mark->set_state(n.center, status == rs_reachable || (finished && current) ? 1 : 0);
    mark->set_state(n.circle, finished ? 2 : hovered ? 1 : 0);
    mark->set_state(n.fish, current ? 1 : 0);
    const auto& trap = map_quest().m_global_tags[gt_trap];
    mark->set_state(n.fish_count, trap && trap->value() == 1 ? n.one : n.two);
    if (has_hints != -1)
        mark->set_state(n.intrest, has_hints == 1 || status == rs_reachable ? 1 : 0);
}

void MapFrame::refresh_map()
{
    Quest& q = map_quest();
    if (!q.m_state.m_started)
        return;
    Quest::HintList hints;
    q.hints(hints);
    for (const auto& [id, record] : GameData::instance()->m_rooms) {
        (void)record;
        const int status = q.room_status(id);
        if (Sprite* sprite = room_sprite(id)) {
            if (sprite->visibility() == 0 && status == rs_closed)
                sprite->set_hidden(true);
            else if (sprite->visibility() != 0 && status != rs_closed)
                show_sprite(*sprite, m_appear_effects, "effects.room_sprite_appear");
        }
        update_mark(id, status, id == m_hover_room, hints.count(id) > 0 ? 1 : 0);
    }
    const int p = q.completion_percent();
    const int shown = (p + p * p / 100) / 2;
    if (shown != m_shown_completion) {
        m_shown_completion = shown;
        if (sprite())
            sprite()->set_state(names().stage, shown / 10);
    }
    if (m_map)
        m_map->refresh();
}

void MapFrame::update_hover(bool check)
{
    Quest& q = map_quest();
    if (!q.m_state.m_started)
        return;
    const int room = check && m_ui && m_ui->hovered() == this ? room_at(mouse_pos()) : -1;
    if (room == m_hover_room)
        return;
    if (m_hover_room != -1)
        update_mark(m_hover_room, q.room_status(m_hover_room), false, -1);
    const int status = room != -1 ? q.room_status(room) : rs_closed;
    if (room != -1)
        update_mark(room, status, true, -1);

    GameHost* game = GameHost::instance();
    const Names& n = names();
    if (room == -1 || room_done(room)) {
        if (game)
            game->tooltip().hide();
        m_cursors.select(n.standard);
    } else {
        const RoomData& record = GameData::instance()->room(room);
        std::string text = record.m_desc;
        if (status == rs_reachable)
            text += "\n{#rooms.not_visited}";
        if (game)
            game->tooltip().show(this, text);
        const Profile* profile = Profile::current();
        if (profile && profile->m_current_room == room)
            m_cursors.select(n.standard);
        else if (record.m_mission && !Quest::room_opened(room))
            m_cursors.select(n.mission_move);
        else
            m_cursors.select(n.move);
    }
    if (m_ui)
        m_ui->update_cursor();
    m_hover_room = room;
}

// ---- the mouse -----------------------------------------------------------------------------------

void MapFrame::on_mouse_enter()
{
    PlayFrame::on_mouse_enter();
    update_hover(true);
}

void MapFrame::on_mouse_leave()
{
    update_hover(false);
    PlayFrame::on_mouse_leave();
}

void MapFrame::on_mouse_move(const Vector2<int>& p)
{
    update_hover(true);
    if (m_hover_room != -1)
        return;
    GameHost* game = GameHost::instance();
    if (!game)
        return;
    Sprite* progress = sprite() ? sprite()->find(names().progress, false) : nullptr;
    if (progress && progress != sprite().get() && progress->pick(Vector2<float>(float(p.x), float(p.y))))
        game->tooltip().show(this, std::to_string(m_shown_completion) + "% {#rooms.completed}");
    else
        game->tooltip().hide();
}

bool MapFrame::on_button(Key key, KeyState state)
{
    if (key == key_mouse_left && state == ks_press) {
        if (m_hover_room != -1 && !room_done(m_hover_room))
            go_to_room(m_hover_room);
        return true;
    }
    return PlayFrame::on_button(key, state);
}

// ---- walking and playing -------------------------------------------------------------------------

void MapFrame::go_to_room(int room)
{
    Quest& q = map_quest();
    const int status = q.room_status(room);
    if (status < rs_reachable)
        return;
    Profile* profile = Profile::current();
    if (!profile)
        return;
    std::list<int> route;
    if (!q.find_route(profile->map_room(*GameData::instance()), room, route))
        return;
    if (status == rs_reachable && GameData::instance()->room(room).m_mission)
        play_mission(room);
    else
        arrive_at_room(room);
    reach(SavePoint::room_chosen);
}

bool MapFrame::scene_loads(int room)
{
    const ResHandle<Sprite>& scene = GameData::instance()->room(room).m_sprite;
    if (scene.name().str().empty())
        return true;
    return run_watched(
        LoadWatch::sounds_fail, [&scene] { scene.resolve(); }, std::string(),
        [this, room](const std::string& what, const std::string& cause) {
            log_given_up("Location " + std::to_string(room) + " cannot be entered", what, cause);
            GameFrame::show_unplayable(this);
        });
}

void MapFrame::arrive_at_room(int room)
{
    // A location whose scene cannot be loaded is not entered: the player is told and stays where
    // they stood, the profile as it was; a save made inside it resumes on the map.
    if (!scene_loads(room)) {
        if (Profile* profile = Profile::current())
            profile->m_in_location = false;
        refresh_map();
        return;
    }
    if (Profile* profile = Profile::current()) {
        profile->room_opened(room) = true;
        profile->m_current_room = room;
    }
    refresh_map();
    if (GameHost* game = GameHost::instance())
        game->update_resources();
    const int next = GameData::instance()->room(room).m_sprite.name().str().empty() ? -1 : enter_location(room);
    // The story may have ended, or the menu gone back to the title, while the location ran.
    if (!on_stack())
        return;
    if (next != -1)
        go_to_room(next);
    else
        map_quest().map_shown();
    refresh_map();
}

int MapFrame::enter_location(int room)
{
    if (!m_manager)
        return -1;
    const SharedPtr<LocationFrame> location(new LocationFrame(CIIndependent(SkinPath("frames.location_frame")), room));
    m_manager->push_modal(FrameFade::cross_fade(location->fade_time()), location);
    refresh_map();
    return location->m_exit_room;
}

void MapFrame::play_mission(int mission)
{
    if (!m_manager)
        return;
    const SharedPtr<GameFrame> game(
        new GameFrame(mission, nullptr, true, CIIndependent(SkinPath("frames.game_frame"))));
    m_manager->push_modal(FrameFade::cross_fade(game->fade_time()), game);
    const int played = game->m_mission;
    game->tell_unplayable(this);
    if (game->m_result != gs_win) {
        refresh_map();
        return;
    }
    // Only a room's own mission opens a room; a resumed level of a location's mission is told to
    // the quest alone.
    const bool own = played >= 1 && played < 100;
    if (own) {
        if (Profile* profile = Profile::current()) {
            profile->room_opened(played) = true;
            profile->m_current_room = played;
        }
    }
    // The win is written as soon as it is known, and again with what the story made of it: what
    // follows loads the room and whatever the story shows, and a file that fails there must not
    // take the win with it.
    reach(SavePoint::mission_won);
    refresh_map();
    map_quest().complete_mission(played, gs_win);
    reach(SavePoint::mission_won);
    if (own)
        arrive_at_room(played);
}

void MapFrame::on_start_mission(int mission)
{
    if (m_manager && m_manager->top() == this)
        play_mission(mission);
}

void MapFrame::leave_map()
{
    if (on_stack())
        m_manager->pop(this, FrameFade::black_fade_even(leave_fade));
}

void MapFrame::on_quest_busy(bool busy)
{
    if (busy) {
        if (m_blocker.parent() != this)
            attach(&m_blocker);
        update_hover(false);
        return;
    }
    if (m_blocker.parent() == this)
        detach(&m_blocker);
    update_hover(true);
}

// ---- each step and drawing -------------------------------------------------------------------------

void MapFrame::update()
{
    map_quest().update(m_dt);
    if (m_map)
        SpriteBase::tick(*m_map, m_game_time);
    for (const auto& [room, mark] : m_marks) {
        (void)room;
        if (mark)
            SpriteBase::tick(*mark, m_game_time);
    }
}

void MapFrame::draw(Artist& artist)
{
    if (m_map)
        m_map->draw(artist);
    for (const auto& [room, mark] : m_marks) {
        (void)room;
        if (mark)
            mark->draw(artist);
    }
    PlayFrame::draw(artist);
}

// ---- hints -------------------------------------------------------------------------------------

void MapFrame::read_hint_point(char code, TStream& text, std::vector<Vector2<int>>& points)
{
    switch (code) {
    case '@': {
        int room = 0;
        text >> room;
        if (Sprite* sprite = room_sprite(room)) {
            const Vector2<float> p = sprite->world_position();
            points.emplace_back(int(p.x), int(p.y));
        }
        return;
    }
    case '!': {
        StrCache thing;
        text >> thing;
        Knapsack& knapsack = m_quest_panel.knapsack();
        const int slot = knapsack.find_slot(thing);
        if (slot < 0)
            return;
        const int step = knapsack.slot_step();
        Vector2<int> p(step * slot + step / 2, knapsack.size().y / 2);
        knapsack.to_screen(p);
        points.push_back(p);
        return;
    }
    default: PlayFrame::read_hint_point(code, text, points);
    }
}

} // namespace tev
