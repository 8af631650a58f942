#include "game/screens/gameframe.h"

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/signal.h"
#include "engine/render/artist.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/shell.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/field/prize.h"

namespace tev {

GameFrame::GameFrame(int mission, SpriteClock* room, bool rewarded, ControlIniter* initer)
    : Frame(initer),
      m_mission(mission),
      m_rewarded(rewarded),
      m_room(room)
{}

GameFrame::~GameFrame()
{
    *m_alive = false;
    if (m_field) {
        m_field->m_state_changed.disconnect_owner(this);
        m_field->m_cargo_given.disconnect_owner(this);
    }
    // The deferred calls still pending run here and see the cleared flag.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    detach_from_parent();
}

namespace {

// The mission's level, loaded and started on a new field. A map that is not there leaves the
// field's board empty, which no level can be played on: that fails here, naming the file.
SharedPtr<Field> new_level(int mission)
{
    SharedPtr<Field> field(new Field);
    field->load_level(mission);
    if (field->m_grid.x <= 0 || field->m_grid.y <= 0)
        TEV_THROW(Exception, "file not found.");
    field->start_new();
    return field;
}

} // namespace

void GameFrame::start_level(int mission)
{
    // A level that cannot start is logged and the next one tried at once; only when none of the
    // room's levels starts (a file they all need is broken) does the error go on.
    SharedPtr<Field> field;
    for (int tried = mission;;) {
        try {
            field = new_level(tried);
            mission = tried;
            break;
        } catch (const Exception& e) {
            const std::string map = FilePath("maps/m" + std::to_string(tried) + ".map").str();
            log_error("Level " + std::to_string(tried) + " skipped, " + map + ": " + e.what(), __FILE__, __LINE__);
            tried = next_mission(tried);
            if (tried == mission)
                throw;
        }
    }
    if (m_field) {
        m_field->m_state_changed.disconnect_owner(this);
        m_field->m_cargo_given.disconnect_owner(this);
    }
    if (m_pressed_key != 0 && has_capture())
        release_capture();
    m_field = field;
    ++m_level_count;
    m_mission = mission;
    m_pressed_key = 0;
    m_result_shown = -1;

    // The handlers run on a later scheduler step; by then the frame may have gone or moved on to
    // another field, and a call meant for the old one is dropped.
    const SharedPtr<bool> alive = m_alive;
    const int level = m_level_count;
    sign_deffered(field->m_state_changed, this, [this, alive, level](GameState state) {
        if (*alive && m_level_count == level)
            on_state(*m_field, state);
    });
    sign_deffered(field->m_cargo_given, this, [this, alive, level](const Field::CargoInfo& info) {
        if (*alive && m_level_count == level)
            answer_cargo(*m_field, info);
    });
}

void GameFrame::on_state(Field& field, GameState state)
{
    if (state == gs_fail || state == gs_win) {
        m_result_shown = m_time;
        return;
    }
    const bool gone = field.m_rules == gr_trail ? state == 6 : state == 8;
    if (gone)
        start_level(next_mission(m_mission));
}

void GameFrame::tick(int dt)
{
    if (!m_field || dt <= 0)
        return;
    const Shell* shell = Shell::instance();
    const bool paused = shell && shell->pause_count() > 0;
    m_field->update(dt, paused);
    // The play clock stands while the game is paused, and with it the result on show.
    if (paused)
        return;
    m_time += dt;
    if (m_result_shown >= 0 && m_time - m_result_shown >= result_time) {
        m_result_shown = -1;
        m_field->set_state(6);
    }
}

namespace {

// The pedestal's texts show the fighters' health as of their last refresh.
void show_health(Field& field)
{
    if (field.m_pedestal)
        field.m_pedestal->refresh();
}

} // namespace

void GameFrame::answer_cargo(Field& field, const Field::CargoInfo& info)
{
    // An opening prize, which needs no profile: opened at once, without the pickup's flight.
    if (int(info.type) == 6) {
        if (!info.prize) {
            TEV_UNREACHABLE();
            return;
        }
        info.prize->open();
        return;
    }
    // Time (type 5), from the board or from the panel's clock; its flight joins with the panel.
    if (info.type == 5) {
        field.add_time(info.count);
        return;
    }
    // The fight's cargo acts on the fighters: an attack hits the other side (nobody when it was
    // won on no side), a heal and mana go to the side whose turn it is.
    const int turn = field.m_state == 3 ? 1 : 0;
    switch (info.type) {
    case ct_attack:
        if (info.fighter == 0 || info.fighter == 1) {
            field.hit_fighter(1 - info.fighter, info.count, info.position);
            show_health(field);
        }
        return;
    case ct_heal:
        field.hit_fighter(turn, -info.count, info.position);
        show_health(field);
        return;
    case ct_mana: {
        Field* f = &field;
        const int count = info.count;
        f->run_later(0, [f, turn, count] { f->charge_spell(turn, count); });
        return;
    }
    default: break;
    }
    Profile* profile = Profile::current();
    if (!profile)
        return;
    switch (info.type) {
    case ct_gold: profile->add_cargo(ct_gold, info.count); break;
    case ct_powerup: {
        const int p = profile->random_unfilled_powerup();
        if (p >= 0)
            profile->add_powerup_charge(static_cast<Powerup>(p), info.count);
        break;
    }
    default: break;
    }
}

int GameFrame::next_mission(int mission)
{
    GameData* data = GameData::instance();
    if (!data || mission < 100)
        return mission;
    const auto room = data->m_rooms.find(mission / 100);
    if (room == data->m_rooms.end() || room->second.m_missions.empty())
        return mission;
    const std::map<i32, MissionData>& missions = room->second.m_missions;
    auto next = missions.upper_bound(mission % 100);
    if (next == missions.end())
        next = missions.begin();
    return room->first * 100 + next->first;
}

Vector2<float> GameFrame::frame_to_field(const Vector2<int>& p) const
{
    const Vector2<float> f(float(p.x), float(p.y));
    return m_field ? f + m_field->m_view_point : f;
}

void GameFrame::draw(Artist& artist)
{
    if (m_field) {
        // A level without a backdrop of its own is shown on grey, never over the screens beneath.
        if (!m_field->m_background) {
            artist.reset_state();
            artist.fill_rect(Rect<float>(0, 0, 1024, 768), Color(0.5f, 0.5f, 0.5f, 1.0f));
        }
        m_field->draw(artist);
    }
    Control::draw(artist);
}

void GameFrame::draw_over(Artist& artist)
{
    if (!m_field)
        return;
    // The overlay's effects stand at field pixels, like the board.
    artist.push_transform(-m_field->m_view_point);
    m_field->draw_overlay(artist);
    artist.pop_transform();
}

void GameFrame::on_mouse_move(const Vector2<int>& p)
{
    if (!m_field)
        return;
    m_field->set_cursor(Field::pixel_to_cell(frame_to_field(mouse_pos())));
    m_field->on_drag(m_pressed_key, frame_to_field(p));
}

bool GameFrame::on_button(Key key, KeyState state)
{
    if (m_field && (key == key_mouse_left || key == key_mouse_right)) {
        // Keep the field while its handlers run: a handler may not end it, but a level start may.
        const SharedPtr<Field> field = m_field;
        if (state == ks_press) {
            m_pressed_key = key;
            if (field->on_press(frame_to_field(mouse_pos()), key) && ui())
                capture_mouse(1);
        } else if (state == ks_release) {
            if (m_pressed_key == key)
                m_pressed_key = 0;
            if (has_capture())
                release_capture();
            field->on_click(frame_to_field(mouse_pos()));
        }
    }
    return Control::on_button(key, state);
}

void GameFrame::on_attached()
{
    Frame::on_attached();
    start_level(m_mission);
    // The play clock: the UI calls it at every tick with the time since it began.
    m_timer_seen = 0;
    create_timer(0, [this](int running) {
        const int dt = running - m_timer_seen;
        m_timer_seen = running;
        tick(dt);
        return true;
    });
    if (is_top() && ui())
        ui()->show_cursor(true);
}

void GameFrame::on_detach()
{
    if (has_capture())
        release_capture();
    m_pressed_key = 0;
    Frame::on_detach();
}

void GameFrame::on_activate()
{
    // A bare shell hides the cursor; the board is played with it.
    if (ui())
        ui()->show_cursor(true);
}

void GameFrame::on_deactivate()
{
    if (ui())
        ui()->show_cursor(false);
}

} // namespace tev
