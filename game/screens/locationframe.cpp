/*
 * Runs one room as a screen between the player and the quest engine: mouse and clicks go down to
 * the quest, and its signals come back as cursor, tooltip, sound, mission and exit changes.
 * on_attached connects the signals and posts enter, which loads the scene and starts the glint
 * chain; on_detach undoes both. The quest holds the address of m_room while the room is current,
 * so it must let go before the frame is destroyed. A mission runs to its end inside start_mission,
 * on a nested modal loop.
 */
#include "game/screens/locationframe.h"

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/base/rtticlone.h"
#include "engine/base/tstream.h"
#include "engine/sprites/soundsprite.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/shell.h"
#include "engine/ui/tooltip.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/screens/gameframe.h"

namespace tev {

namespace {

// The cursor ids the frame itself knows.
struct CursorIds {
    StrCache standard{"default"};
    StrCache action{"action"};
    StrCache mission{"mission"};
    StrCache empty{"empty"};
    StrCache gears{"gears"};
    StrCache match3{"match3"};
};

const CursorIds& ids()
{
    static const CursorIds cursors;
    return cursors;
}

Quest& quest() { return GameData::quest(); }

} // namespace

LocationFrame::LocationFrame(ControlIniter* initer, int room)
    : PlayFrame(initer),
      m_quest_panel(CIIndependent(SkinPath("panels.quest")), this),
      m_powerup_panel(CIIndependent(SkinPath("panels.powerup"))),
      m_close(CIChild(this, StrCache("close"))),
      m_blocker(nullptr)
{
    // The room number lives in the holder itself; the scene lookup, the ambience and the
    // nothing-left check all read it from there.
    m_room.owner_value = room;
    m_main_panel.set_caption(GameData::instance()->room(room).m_desc);
    sign_deffered(m_close.m_click, this, [this] { exit_location(-1); });
}

// Detached here, while the object is still a LocationFrame: during a base class destructor a
// virtual call would no longer reach this class's on_detach.
LocationFrame::~LocationFrame() { detach_from_parent(); }

// ---- entering ----------------------------------------------------------------------------------

void LocationFrame::on_attached()
{
    PlayFrame::on_attached();
    // on_detach sets this, so a frame attached again must clear it or it would refuse every
    // mission and exit.
    m_leaving = false;
    m_blocker.set_path(path() + StrCache("blocker"));
    m_cursor = ids().standard;
    if (m_ui)
        m_ui->add_key_listener(this);

    Quest& q = quest();
    m_quest = &q;
    sign_deffered(q.m_held_thing_changed, this, [this](StrCache thing) { on_held_thing(thing); });
    sign_deffered(q.m_cursor_state_changed, this, [this](int state) { on_held_state(state); });
    sign_deffered(q.m_ambient_changed, this, [this](SharedPtr<Sample> sample) { on_ambient(sample); });
    sign_deffered(q.m_music_changed, this, [this](ResHandle<Sample> music) { on_music(music); });
    sign_deffered(q.m_exit_location, this, [this](int room) { exit_location(room); });
    sign_deffered(q.m_start_mission, this, [this](int mission) { on_start_mission(mission); });
    // These three are instant: the blocker, for one, is up before the quest goes on with what made
    // it busy.
    sign_instant(q.m_cursor_changed, this, [this](StrCache cursor) { set_cursor(cursor); });
    sign_instant(q.m_busy, this, [this](bool busy) { on_quest_busy(busy); });
    sign_instant(q.m_pointed_text_changed, this, [this](std::string text) { show_zone_text(text); });

    // The panel may still be a child from an earlier attach, and must not be attached twice.
    if (m_quest_panel.parent() != this)
        attach(&m_quest_panel);
    // The frame's own cursor from the start, whatever the quest last announced.
    set_cursor(m_cursor);
    if (Profile* profile = Profile::current())
        profile->m_in_location = true;
    // Posted, not called, so that attaching completes first; loading the room or resuming a
    // mission would otherwise run in the middle of it.
    post(0, &LocationFrame::enter);
}

void LocationFrame::enter()
{
    m_unusable_told = false;
    load_room_sprite();
    if (m_room.sprite)
        sign_instant(m_room.sprite->logic_for_edit()->event_socket, this,
                     [this](SpriteLogic::Event event) { on_effect_event(event); });
    // Returns only once the resumed game is over, so the glints start and the entering is saved
    // after it. If the frame was left meanwhile, glint_timer sees that and posts nothing.
    if (Profile* profile = Profile::current(); profile && !profile->m_saved_level.empty())
        on_start_mission(0);
    glint_timer(false);
    reach(SavePoint::location_entered);
}

void LocationFrame::load_room_sprite()
{
    const RoomData& record = GameData::instance()->room(m_room.owner_value);
    // Cloned so that states changed during the visit stay out of the game data's own sprite.
    m_room.sprite = SharedPtr<Sprite>(rtti::clone(record.m_sprite.get()));
    if (m_room.sprite) {
        m_room.sprite->set_data_provider(
            [](const std::string& name, std::string& value) { return quest().store_zone_hint(name, value); });
    }
    {
        // The braces bound the silence to the loading; it ends before the scene is advanced. The
        // held thing is dropped before the location changes.
        SoundSprite::Silence silence;
        Quest& q = quest();
        q.drop_thing();
        q.load_location(&m_room);
    }
    // Advances by at most 10000 ms in steps of 50 ms, so 200 steps. The quest is told the room is
    // shown only after this, when the scene has settled.
    advance_room_sprite(preroll_time);
    quest().location_shown();
}

// The qualified name is needed: inside the class the plain name finds this member and hides the
// free function.
void LocationFrame::advance_room_sprite(int ms) { tev::advance_room_sprite(m_room, ms); }

// ---- the mouse and the keys ------------------------------------------------------------------

void LocationFrame::send_mouse()
{
    Quest& q = quest();
    // While the quest is busy it keeps the last point it was given; on_quest_busy sends the
    // current one when it is free again.
    if (q.busy())
        return;
    if (m_ui && m_ui->hovered() == this) {
        const Vector2<int> p = mouse_pos();
        q.set_mouse(Vector2<float>(float(p.x), float(p.y)));
    } else {
        q.set_mouse(Vector2<float>(-1.0f, -1.0f));
    }
}

void LocationFrame::on_mouse_enter()
{
    PlayFrame::on_mouse_enter();
    send_mouse();
    show_zone_text(quest().pointed_zone_text());
}

void LocationFrame::on_mouse_leave()
{
    // Sent outright instead of through send_mouse, so that the result does not depend on whether
    // hovered() has already moved on.
    if (!quest().busy())
        quest().set_mouse(Vector2<float>(-1.0f, -1.0f));
    PlayFrame::on_mouse_leave();
}

void LocationFrame::on_mouse_move(const Vector2<int>& p)
{
    (void)p;
    send_mouse();
}

bool LocationFrame::on_button(Key key, KeyState state)
{
    // The release is consumed along with the press, though only the press acts: left clicks at the
    // point last sent, right puts the held thing back.
    if (key == key_mouse_left || key == key_mouse_right) {
        if (state == ks_press) {
            if (key == key_mouse_left)
                quest().mouse_click();
            else
                quest().drop_thing();
        }
        return true;
    }
    if (state == ks_press && key == key_escape) {
        exit_location(-1);
        return true;
    }
    // Swallowed, so that PlayFrame never sees a press of the space key.
    if (state == ks_press && key == key_space)
        return true;
    return PlayFrame::on_button(key, state);
}

// ---- the engine's answers ----------------------------------------------------------------------

void LocationFrame::on_quest_busy(bool busy)
{
    if (busy) {
        // A second busy signal without a free one between them must not attach the blocker again.
        if (!m_blocker.is_attached())
            attach(&m_blocker);
        if (GameHost* game = GameHost::instance())
            game->tooltip().hide();
        return;
    }
    if (m_blocker.parent() == this)
        detach(&m_blocker);
    // The mouse may have moved unseen under the blocker, so point and text are brought up to date.
    // What ran may also have used up the room's last task, hence the check after them.
    send_mouse();
    show_zone_text(quest().pointed_zone_text());
    check_unusable();
}

void LocationFrame::show_zone_text(const std::string& text)
{
    GameHost* game = GameHost::instance();
    if (!game || !m_ui || m_ui->hovered() != this)
        return;
    if (text.empty())
        game->tooltip().hide();
    else
        game->tooltip().show(this, text);
}

void LocationFrame::set_cursor(StrCache cursor)
{
    // Keeps the id as asked for, not the one chosen below, so that on_held_thing can map it again.
    // With a thing held "action" selects "gears"; once it is dropped, the same m_cursor selects
    // "action".
    m_cursor = cursor;
    StrCache chosen = cursor;
    if (m_held) {
        if (cursor == ids().standard)
            chosen = ids().empty;
        else if (cursor == ids().action)
            chosen = ids().gears;
        else if (cursor == ids().mission)
            chosen = ids().match3;
        if (chosen != cursor && chosen != ids().empty) {
            auto it = m_cursors.cursors().find(chosen);
            if (it != m_cursors.cursors().end() && it->second.software) {
                Sprite& mark = *it->second.software;
                // Puts the mark's centre three quarters across and down the held picture, both
                // being drawn with their pivots at the mouse. A 64 pixel thing with pivot 32 and a
                // 32 pixel mark give 32 - 48 + 16 = 0: the mark starts at the mouse and its centre
                // lies 16 beyond it, which is 48 into the thing.
                mark.set_pivot(m_held->pivot() - m_held->size() * 0.75f + mark.size() * 0.5f);
            }
        }
    }
    m_cursors.select(chosen);
    Knapsack& knapsack = m_quest_panel.knapsack();
    // Looks up the cursor really in force, not the chosen id: an unknown id leaves the previous
    // cursor selected, and the knapsack must show the same one.
    auto it = m_cursors.cursors().find(m_cursors.current());
    if (it != m_cursors.cursors().end())
        knapsack.set_cursor(it->second);
    else
        m_quest_panel.reset_cursor();
    if (m_ui)
        m_ui->update_cursor();
}

void LocationFrame::on_held_thing(StrCache thing)
{
    if (thing.empty()) {
        m_held.reset();
    } else {
        m_held = SharedPtr<Sprite>(rtti::clone(GameData::thing(thing).m_sprite.get()));
        // The fresh clone takes the quest's present state at once; on_held_state only brings later
        // changes.
        if (m_held)
            m_held->set_state_word(u32(quest().m_state.m_cursor_state));
    }
    // Having a thing or not changes the mapping, so the last requested cursor is chosen anew.
    set_cursor(m_cursor);
}

void LocationFrame::on_held_state(int state)
{
    if (m_held)
        m_held->set_state_word(u32(state));
}

// ---- sound -------------------------------------------------------------------------------------

void LocationFrame::on_ambient(const SharedPtr<Sample>& sample)
{
    // Starts at the remembered volume, so an ambience that changes while a mission has it muted
    // stays muted.
    if (sample)
        m_ambient_sound.play(true, sample.get(), 0.0f, m_ambient_volume, -1);
    else
        m_ambient_sound.stop();
}

void LocationFrame::on_music(const ResHandle<Sample>& music)
{
    MusicRequest request;
    request.track = music;
    set_music(request);
}

void LocationFrame::set_ambient_volume(float volume)
{
    m_ambient_volume = volume;
    m_ambient_sound.set_volume(volume);
}

bool LocationFrame::ambient_mutable() const { return GameData::instance()->room(m_room.owner_value).m_ambient_mutable; }

// ---- missions ----------------------------------------------------------------------------------

void LocationFrame::on_start_mission(int mission)
{
    if (m_leaving)
        return;
    start_mission(mission);
}

void LocationFrame::start_mission(int mission)
{
    // Above zero this keeps check_unusable quiet, so a mission's own events cannot set off the
    // nothing-left talk.
    ++m_missions_running;
    const bool mutable_ambient = ambient_mutable();
    if (mutable_ambient && m_ambient_volume != 0.0f)
        set_ambient_volume(0.0f);

    // This reference keeps the game frame alive after its pop, so its result can still be read.
    // The quest is given the frame's own m_mission, as the argument is 0 when enter resumes a
    // saved level.
    SharedPtr<GameFrame> game(new GameFrame(mission, &m_room, true, CIIndependent(SkinPath("frames.game_frame"))));
    sign_instant(game->m_options_changed, this, [this] { on_options_changed(); });
    // Blocks until the game frame has been popped; everything below deals with the outcome.
    if (m_manager)
        m_manager->push_modal(FrameFade::cross_fade(game->fade_time()), game);
    game->m_options_changed.disconnect_owner(this);

    if (mutable_ambient && m_ambient_volume != 1.0f)
        set_ambient_volume(1.0f);
    // A level that could not start was never played: the quest hears nothing of it.
    if (!game->tell_unplayable(this) || game->m_result >= gs_fail)
        quest().complete_mission(game->m_mission, game->m_result);
    // Must come before check_unusable, which returns at once while a mission counts as running.
    --m_missions_running;
    // Written before the talk of a room with nothing left, or anything else the outcome shows.
    reach(SavePoint::mission_started);
    check_unusable();
}

void LocationFrame::on_options_changed()
{
    if (ambient_mutable())
        set_ambient_volume(0.0f);
}

// ---- the nothing-left talk and the glints --------------------------------------------------------

void LocationFrame::check_unusable()
{
    GameHost* game = GameHost::instance();
    if (!game || !game->talk_allowed() || m_missions_running > 0 || m_unusable_told)
        return;
    Quest& q = quest();
    if (q.location_usable(m_room.owner_value, -1, false))
        return;
    // The room has nothing usable left, but a hint still gives the player something to follow, so
    // the talk waits.
    Quest::HintList hints;
    q.hints(hints);
    if (!hints.empty())
        return;
    // Set before the talk: when a talk ends the quest turns free, and on_quest_busy calls this
    // method again.
    m_unusable_told = true;
    if (const SharedPtr<Sprite>& sprite = m_close.sprite())
        sprite->set_state_bits(close_highlight, close_highlight);
    game->talk(StrCache("common_location_unusable"), false);
}

void LocationFrame::glint_timer(bool glint)
{
    // A timer that fires under another frame or during a pause skips its glint but still posts the
    // next, so the chain survives missions and dialogs. Without a Shell the game counts as
    // unpaused.
    if (glint && m_manager && m_manager->top() == this) {
        const Shell* shell = Shell::instance();
        if (!shell || shell->pause_count() <= 0)
            quest().show_glint();
    }
    // Ends the chain: nothing else restarts it until enter runs again.
    if (!is_attached() || m_leaving)
        return;
    // A draw of 1200 makes the next glint come after 5000 + 1200 = 6200 ms. The owner id lets
    // on_detach remove the task, whose lambda holds a bare this.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->add_task([this] { glint_timer(true); }, owner_id(this), glint_delay + rand_below(glint_spread),
                            Mainframe::run_once);
}

// ---- leaving -----------------------------------------------------------------------------------

void LocationFrame::exit_location(int room)
{
    if (m_leaving)
        return;
    // Stored before the pop, because the map reads it as soon as the frame has gone.
    m_exit_room = room;
    // Cleared here and not in on_detach, so a frame taken down without an exit leaves the profile
    // marked as in a location.
    if (Profile* profile = Profile::current())
        profile->m_in_location = false;
    if (m_manager && m_manager->contains(this))
        m_manager->pop(this, FrameFade::cross_fade(exit_fade));
}

void LocationFrame::on_detach()
{
    // Set first, so that anything the steps below set off already finds the frame leaving.
    m_leaving = true;
    // Drops the posted enter and the next glint, which would otherwise call into a frame that may
    // be destroyed.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    if (m_room.sprite)
        if (SpriteLogic* logic = m_room.sprite->own_logic())
            logic->event_socket.disconnect_owner(this);
    if (m_ui)
        m_ui->remove_key_listener(this);
    m_held.reset();
    // The game data, and its quest with it, may have gone while the frame was attached.
    GameData* data = GameData::instance();
    // Only addresses are compared until the quest is known to be the live one; nothing is read
    // through m_quest before that.
    if (m_quest && data && &data->m_quest == m_quest) {
        Quest& q = *m_quest;
        q.m_held_thing_changed.disconnect_owner(this);
        q.m_cursor_state_changed.disconnect_owner(this);
        q.m_ambient_changed.disconnect_owner(this);
        q.m_music_changed.disconnect_owner(this);
        q.m_exit_location.disconnect_owner(this);
        q.m_start_mission.disconnect_owner(this);
        q.m_cursor_changed.disconnect_owner(this);
        q.m_busy.disconnect_owner(this);
        q.m_pointed_text_changed.disconnect_owner(this);
        // Another frame's room may already be current, and that one must not be left. If it is
        // still this room, the quest has to drop its pointer before m_room goes.
        if (q.m_state.m_location == &m_room)
            q.leave_location();
    }
    m_quest = nullptr;
    m_ambient_sound.stop();
    PlayFrame::on_detach();
}

// ---- each step and drawing -----------------------------------------------------------------------

void LocationFrame::update()
{
    // The quest moves first, so the room's clock then advances by the same step over whatever
    // state the quest has just set.
    quest().update(m_dt);
    advance_sprite_clock(m_room, m_dt);
}

void LocationFrame::draw(Artist& artist)
{
    // The scene goes under the controls that PlayFrame draws.
    if (m_room.sprite)
        m_room.sprite->draw(artist);
    PlayFrame::draw(artist);
}

void LocationFrame::draw_over(Artist& artist)
{
    if (m_held && m_ui) {
        const Control* hovered = m_ui->hovered();
        const bool over = hovered == this || hovered == &m_quest_panel.knapsack();
        // Tests the requested id, not the mapped one; under any other cursor the held thing is not
        // drawn.
        if (over && (m_cursor == ids().action || m_cursor == ids().standard || m_cursor == ids().mission)) {
            const Vector2<int> p = mouse_pos();
            m_held->set_position(Vector2<float>(float(p.x), float(p.y)));
            SpriteBase::tick(*m_held, m_game_time);
            m_held->draw(artist);
        }
    }
    PlayFrame::draw_over(artist);
}

// ---- hints -------------------------------------------------------------------------------------

void LocationFrame::read_hint_point(char code, TStream& text, std::vector<Vector2<int>>& points)
{
    switch (code) {
    case '!': {
        StrCache thing;
        text >> thing;
        Knapsack& knapsack = m_quest_panel.knapsack();
        const int slot = knapsack.find_slot(thing);
        if (slot < 0)
            return;
        // The centre of the thing's slot in the knapsack's own coordinates: slot 2 with a step of
        // 60 gives 120 + 30 = 150. to_screen then converts it, as the hint points are on the
        // screen.
        const int step = knapsack.slot_step();
        Vector2<int> p(step * slot + step / 2, knapsack.size().y / 2);
        knapsack.to_screen(p);
        points.push_back(p);
        return;
    }
    case '*': {
        StrCache name;
        text >> name;
        Sprite* sprite = m_room.sprite ? m_room.sprite->find(name, false) : nullptr;
        if (sprite)
            points.push_back(round_vector(sprite->world_center()));
        return;
    }
    case 'm': {
        // The middle pixel of the button: at x 700 and 81 wide it is 700 + 80 / 2 = 740.
        Vector2<int> p(m_close.position().x + (m_close.size().x - 1) / 2,
                       m_close.position().y + (m_close.size().y - 1) / 2);
        // The button's rectangle is in this frame's coordinates.
        to_screen(p);
        points.push_back(p);
        return;
    }
    default: PlayFrame::read_hint_point(code, text, points);
    }
}

void LocationFrame::post(int ms, void (LocationFrame::*call)())
{
    // Tagged with the frame's owner id so that on_detach can cancel it; without a Mainframe
    // nothing is posted.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->add_task([this, call] { (this->*call)(); }, owner_id(this), ms, Mainframe::run_once);
}

} // namespace tev
