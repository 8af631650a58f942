#include "game/screens/gameframe.h"

#include <cmath>

#include "engine/app/mainframe.h"
#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/rtti.h"
#include "engine/base/signal.h"
#include "engine/base/storage.h"
#include "engine/base/tstream.h"
#include "engine/render/artist.h"
#include "engine/render/texture.h"
#include "engine/skin/skinreader.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/shell.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/field/prize.h"
#include "game/screens/notice.h"
#include "game/screens/optionsdlg.h"
#include "game/screens/talkdlg.h"

namespace tev {

namespace {

const SkinPath k_powerup_panel("panels.powerup");

TalkDlg* talk_dialog()
{
    GameHost* game = GameHost::instance();
    return game ? game->talk_dialog() : nullptr;
}

bool talk_visible()
{
    const TalkDlg* talk = talk_dialog();
    return talk && talk->visible();
}

// The items' waits finished as the board is left: what they would tell then (a prize that has
// just appeared) would stay over the screen the player goes to.
void settle_quietly(Field& field)
{
    TalkMute mute;
    field.settle_items();
}

} // namespace

GameFrame::GameFrame(int mission, SpriteClock* room, bool rewarded, ControlIniter* initer)
    : PlayFrame(initer),
      m_lock(CIChild(this, StrCache("lock"))),
      m_mission(mission),
      m_rewarded(rewarded),
      m_room(room),
      m_powerups(CIIndependent(k_powerup_panel))
{
    attach(&m_powerups);
    sign_deffered(m_powerups.m_chosen, this, [this, alive = m_alive](Powerup p) {
        if (*alive)
            on_powerup_chosen(p);
    });
    sign_deffered(m_lock.m_hover, this, [this, alive = m_alive](bool hovered) {
        if (*alive)
            on_lock_hover(hovered);
    });
}

GameFrame::~GameFrame()
{
    *m_alive = false;
    disconnect_field();
    m_powerups.m_chosen.disconnect_owner(this);
    m_lock.m_hover.disconnect_owner(this);
    hear_presses(false);
    if (m_warning_sprite && m_warning_sprite->own_logic())
        m_warning_sprite->own_logic()->event_socket.disconnect_owner(this);
    for (Informer& informer : m_informers) {
        if (informer.control) {
            informer.control->m_click.disconnect_owner(this);
            informer.control->m_hover.disconnect_owner(this);
            if (informer.control->parent() == this)
                detach(informer.control.get());
        }
    }
    // The deferred calls still pending run here and see the cleared flag.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    detach(&m_powerups);
}

// ---- skin ---------------------------------------------------------------------------------------

void GameFrame::read_skin()
{
    // The frame's own files are the first its missions load: one that cannot be loaded leaves the
    // frame unplayable, and it leaves as soon as it is attached.
    watched(LoadWatch::sounds_fail, std::string(), [this] { read_frame_skin(); });
}

void GameFrame::read_frame_skin()
{
    PlayFrame::read_skin();
    static const StrCache k_clock_back("clock_back"), k_clock_front("clock_front"), k_arrow("arrow"),
        k_alert_texture("time_alert_texture"), k_appear("appear_alert_color"), k_start("start_alert_color"),
        k_end("end_alert_color"), k_warning_sample("warning_sample"), k_warning_sprite("warning_sprite"),
        k_help_info("help_info"), k_reserve("reserve_sample"), k_control("control"), k_talk("talk"),
        k_tooltip("tooltip"), k_profit("profit"), k_indicator("indicator");
    SkinPath p(m_path);
    read_skin_child(p, k_clock_back, m_clock_back);
    read_skin_child(p, k_clock_front, m_clock_front);
    if (!m_clock_front || !m_clock_front->find(k_arrow, false))
        log_error("Skin node " + m_path.str() + ".clock_front has no \"arrow\".", __FILE__, __LINE__);
    read_skin_child(p, k_alert_texture, m_time_alert_texture);
    read_skin_child(p, k_appear, m_appear_alert_color);
    read_skin_child(p, k_start, m_start_alert_color);
    read_skin_child(p, k_end, m_end_alert_color);
    read_skin_child(p, k_warning_sample, m_warning_sample);
    read_skin_child(p, k_warning_sprite, m_warning_sprite);
    if (m_warning_sprite) {
        if (m_warning_sprite->visibility() == Sprite::visible) {
            m_warning_sprite->set_hidden(true);
            m_warning_sprite->update_visible();
        }
        SpriteLogic* logic = m_warning_sprite->logic_for_edit();
        logic->event_socket.disconnect_owner(this);
        sign_deffered(logic->event_socket, this, [this, alive = m_alive](SpriteLogic::Event event) {
            if (*alive)
                end_warning(event);
        });
    }
    m_help_info.load(p + k_help_info);
    read_skin_child(p, k_reserve, m_reserve_sample);

    // Nine informers, fixed by their index: fewer would leave a null control, more would not fit.
    SkinChildIterator it(p, "informer");
    if (it.ids().size() != std::size_t(informer_count))
        TEV_THROW(Exception,
                  "Skin node " + m_path.str() + ": " + std::to_string(it.ids().size()) + " informers, " +
                      std::to_string(informer_count) + " needed.");
    for (int i = 0; it.valid(); it.next(), ++i) {
        Informer& informer = m_informers[std::size_t(i)];
        if (informer.control) {
            informer.control->m_click.disconnect_owner(this);
            informer.control->m_hover.disconnect_owner(this);
        }
        informer.control = SharedPtr<Control>(new Control(CIIndependent(it.path() + k_control)));
        read_skin_child(it.path(), k_talk, informer.talk);
        read_skin_child(it.path(), k_tooltip, informer.tooltip);
        read_skin_child(it.path(), k_profit, informer.profit);
        sign_deffered(informer.control->m_click, this, [this, alive = m_alive, i] {
            if (*alive)
                on_informer_click(i);
        });
        sign_deffered(informer.control->m_hover, this, [this, alive = m_alive, i](bool hovered) {
            if (*alive)
                on_informer_hover(hovered, i);
        });
    }
    if (!m_sprite || !m_sprite->find(k_indicator, false))
        log_error("Skin node " + m_path.str() + ": the frame sprite has no \"indicator\".", __FILE__, __LINE__);
}

// ---- level start ----------------------------------------------------------------------------------

SharedPtr<Field> GameFrame::take_saved_game()
{
    Profile* profile = Profile::current();
    std::vector<unsigned char> bytes;
    if (profile)
        bytes.swap(profile->m_saved_level);
    try {
        MemBuffer in(BM_READ);
        in.swap(bytes);
        BStream s(&in);
        Field* read = nullptr;
        read_shared(s, read);
        const SharedPtr<Field> field(read);
        if (!field)
            TEV_THROW(Exception, "no saved game.");
        GameData::mission(field->m_level);
        return field;
    } catch (const Exception& e) {
        log_error(std::string("The saved game cannot be resumed: ") + e.what(), __FILE__, __LINE__);
        return SharedPtr<Field>();
    }
}

bool GameFrame::tell_unplayable(Control* parent) const
{
    if (m_unplayable)
        show_unplayable(parent);
    return m_unplayable;
}

std::string GameFrame::map_of(int mission) { return "map " + quote_text("maps/m" + std::to_string(mission) + ".map"); }

void GameFrame::log_unplayable(int mission, const std::string& what, const std::string& cause)
{
    log_given_up("Level " + std::to_string(mission) + " cannot be played", what, cause);
}

void GameFrame::show_unplayable(Control* parent)
{
    Mainframe* mainframe = Mainframe::instance();
    if (!parent || !mainframe || mainframe->stopped())
        return;
    MessageDialog told(CIIndependent(SkinPath("dialogs.level_unplayable")));
    run_notice(told, parent);
}

void GameFrame::watched(LoadWatch::Sounds sounds, const std::string& blame, const std::function<void()>& work)
{
    run_watched(sounds, work, blame,
                [this](const std::string& what, const std::string& cause) { give_up(what, cause); });
}

void GameFrame::give_up(const std::string& what, const std::string& cause)
{
    if (m_unplayable)
        return;
    log_unplayable(m_mission, what, cause);
    m_unplayable = true;
    // Nothing of the level stays: no half level is saved on detach, the room looks as it did, and
    // a resumed level waits in the profile as it was.
    set_warning(false);
    const bool begun = m_field && m_field->m_state >= gs_play;
    const bool decided = m_field && m_field->m_state >= gs_fail;
    // A decided level keeps its outcome: a file that fails while a won board closes does not
    // take the win back.
    GameState outcome = m_result;
    if (outcome < gs_fail && decided)
        outcome = m_field->m_state == gs_fail ? gs_fail : gs_win;
    if (m_field) {
        disconnect_field();
        if (m_factors_applied)
            apply_factors(true);
        m_field = nullptr;
    }
    if (Profile* profile = Profile::current()) {
        if (!m_resumed.empty() && !decided)
            profile->m_saved_level = m_resumed;
        if (m_tags_at_start && !begun)
            profile->m_tags = *m_tags_at_start;
    }
    m_resumed.clear();
    m_tags_at_start.reset();
    leave_undecided();
    if (outcome >= gs_fail)
        m_result = outcome;
}

void GameFrame::leave_undecided()
{
    m_result = gs_play;
    // Nothing of the level is drawn again, its informers and panels neither, while the frame
    // waits to leave: what they would load may be missing too.
    hide();
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe)
        return;
    mainframe->add_task(
        [this, alive = m_alive] {
            if (*alive && m_manager && m_manager->contains(this))
                m_manager->pop(this, FrameFade());
        },
        owner_id(this), 0, Mainframe::run_once);
}

void GameFrame::start_level()
{
    // A frame whose own files could not be loaded plays nothing.
    if (m_unplayable) {
        leave_undecided();
        return;
    }
    // The game goes on whatever the start meets: the player is told, and is back where the mission
    // was started. Until the board has been read, a failure that names no file is the map's.
    std::string blame;
    watched(LoadWatch::sounds_fail, blame, [this, &blame] { begin_level(blame); });
}

void GameFrame::begin_level(std::string& blame)
{
    // A level start marks the profile (its prizes not yet taken): a level that cannot be played
    // before it has begun takes the marks back.
    if (const Profile* profile = Profile::current())
        m_tags_at_start = profile->m_tags;
    // The level, new or resumed.
    SharedPtr<Field> field;
    if (m_mission != 0) {
        m_resumed.clear();
        field = SharedPtr<Field>(new Field);
        blame = map_of(m_mission);
        field->load_level(m_mission);
        // A map that is not there leaves the board empty, which no level can be played on.
        if (field->m_grid.x <= 0 || field->m_grid.y <= 0)
            TEV_THROW(Exception, "file not found.");
        field->start_new();
        blame.clear();
    } else {
        // Kept until the level has gone: a resumed level that cannot be played stays saved.
        if (const Profile* profile = Profile::current())
            m_resumed = profile->m_saved_level;
        field = take_saved_game();
        if (!field) {
            m_resumed.clear();
            leave_undecided();
            return;
        }
        m_mission = field->m_level;
        field->resume();
    }
    disconnect_field();
    if (m_pressed_key != 0 && has_capture())
        release_capture();
    m_pressed_key = 0;
    m_field = field;
    ++m_level_count;

    m_talk_shown = false;
    m_result = gs_play;
    m_end_time = 0;
    const MissionData& mission = GameData::mission(m_mission);
    MusicRequest music;
    music.track = mission.m_music;
    music.position_ms = -2;
    set_music(music);

    // A level with its own backdrop hides the room for good.
    if (field->m_background)
        m_room = nullptr;
    if (m_room) {
        m_factors.clear();
        for (const auto& [name, value] : mission.m_factors)
            m_factors[name] = Factor{value, value};
        apply_factors(false);
    }

    // The fight's look: no powerups, no gold.
    const bool fight = field->m_rules == gr_fight;
    static const StrCache k_view("view"), k_fight("fight"), k_norm("norm");
    if (m_sprite)
        m_sprite->set_state(k_view, fight ? k_fight : k_norm);
    m_powerups.set_hidden(fight);
    m_main_panel.set_gold_hidden(fight);
    m_main_panel.set_caption(mission.m_desc);

    // The effects of an earlier level go.
    const Sprite::Children effects = m_layer.children();
    for (const SharedPtr<Sprite>& effect : effects) {
        if (effect)
            m_layer.remove_child(effect.get());
    }
    m_layer.stop_if_started();
    m_layer.reset_timer();
    m_layer.start();

    // The board keeps clear of the panel's corner always, the clock's (the lower left corner) in a
    // timed game.
    std::vector<Rect<float>> outline{Rect<float>(172, 0, 122, 154)};
    const Profile* profile = Profile::current();
    if (!fight && profile && profile->m_game_kind != gk_relaxed)
        outline.push_back(Rect<float>(0, 600, 204, 168));
    field->set_outline(outline);
    // A trail's board scrolls under its view: it is drawn only in its place, clear of the panels.
    field->set_place(field->m_rules == gr_trail ? Field::board_place : Rect<float>());

    // The panels and the informers are drawn by the control tree, outside the frame's watched
    // drawing: what they show is loaded with the level, where a missing file refuses it.
    for (Informer& informer : m_informers)
        if (informer.control)
            load_shown_files(*informer.control);
    load_shown_files(*this);

    update_lock();
    GameHost::play_sound(StrCache("game_start"));
    connect_field(*field);
    static const SkinPath k_getready("effects.getready");
    show_effect_at(k_getready, Vector2<float>(0.0f, 0.0f));
}

void GameFrame::connect_field(Field& field)
{
    // A call of an earlier level's field, or one pending when the frame goes, does nothing.
    const SharedPtr<bool> alive = m_alive;
    const int level = m_level_count;
    const auto current = [this, alive, level] { return *alive && m_level_count == level && m_field; };
    sign_deffered(field.m_state_changed, this, [this, current](GameState state) {
        if (current())
            on_game_state(state);
    });
    sign_deffered(field.m_powerup_mode_changed, this, [this, current](PowerupMode mode) {
        if (current())
            on_tool_changed(mode);
    });
    sign_deffered(field.m_halfway, this, [this, current](bool open) {
        if (current())
            on_lock_changed(open);
    });
    sign_deffered(field.m_cargo_given, this, [this, current](const Field::CargoInfo& info) {
        if (current())
            on_cargo_given(info);
    });
    sign_deffered(field.m_powerup_won, this, [this, current](Powerup p, int count, const Vector2<float>& position) {
        if (current())
            on_powerup_given(p, count, position);
    });
}

void GameFrame::disconnect_field()
{
    if (!m_field)
        return;
    m_field->m_state_changed.disconnect_owner(this);
    m_field->m_powerup_mode_changed.disconnect_owner(this);
    m_field->m_halfway.disconnect_owner(this);
    m_field->m_cargo_given.disconnect_owner(this);
    m_field->m_powerup_won.disconnect_owner(this);
}

void GameFrame::apply_factors(bool restore)
{
    if (!m_room || !m_room->sprite || m_factors.empty())
        return;
    Sprite& room = *m_room->sprite;
    m_factors_applied = !restore;
    for (auto& [name, factor] : m_factors) {
        if (restore) {
            room.set_state(name, factor.saved_value);
        } else {
            factor.saved_value = room.state(name);
            room.set_state(name, factor.mission_value);
        }
    }
    advance_room_sprite(*m_room, 5000);
}

// ---- clock and coordinates ----------------------------------------------------------------------

void GameFrame::update()
{
    watched(LoadWatch::sounds_silent, std::string(), [this] { advance_level(); });
}

void GameFrame::advance_level()
{
    if (m_room)
        advance_sprite_clock(*m_room, m_dt);
    if (!m_field)
        return;
    // Keep the field while it runs: a handler may not end it, but a level start may.
    const SharedPtr<Field> field = m_field;
    field->update(m_dt, talk_visible());
    // The warning runs while the time is short in a game going on with no talk over it.
    GameHost* game = GameHost::instance();
    const bool paused = game && game->shell().pause_count() > 0;
    if (field->is_time_short() && !paused && !talk_visible()) {
        if (!m_warning_on)
            set_warning(true);
    } else if (m_warning_on) {
        set_warning(false);
    }
    update_informers();
}

Vector2<float> GameFrame::frame_to_field(const Vector2<int>& p) const
{
    const Vector2<float> f(float(p.x), float(p.y));
    return m_field ? f + m_field->m_view_point : f;
}

Vector2<int> GameFrame::field_to_frame(const Vector2<float>& p) const
{
    const Vector2<float> f = m_field ? p - m_field->m_view_point : p;
    return {int(std::lround(f.x)), int(std::lround(f.y))};
}

// ---- input --------------------------------------------------------------------------------------

void GameFrame::on_mouse_move(const Vector2<int>& p)
{
    if (!m_field)
        return;
    m_field->set_cursor(Field::pixel_to_cell(frame_to_field(mouse_pos())));
    m_field->on_drag(m_pressed_key, frame_to_field(p));
}

bool GameFrame::on_button(Key key, KeyState state)
{
    if (state == ks_press)
        m_skip = true;
    // A press and its release that answered a talk over the board do not reach the board: a
    // press beside the balloon closes the talk, and in the computer's turn the board would answer
    // it with the talk again.
    if (m_field && !m_press_for_talk && (key == key_mouse_left || key == key_mouse_right)) {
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
    return PlayFrame::on_button(key, state);
}

void GameFrame::on_powerup_chosen(Powerup p)
{
    if (talk_visible() || !m_field)
        return;
    if (!m_field->activate_powerup(p))
        return;
    GameHost::play_sound(StrCache("bonus_select"));
    if (p == pu_clock) {
        Vector2<int> at = m_powerups.indicator_center(pu_clock);
        m_powerups.to_screen(at);
        static const SkinPath k_profit_time("effects.profit_time.start");
        show_effect_at(k_profit_time, Vector2<float>(float(at.x), float(at.y)));
    }
}

void GameFrame::on_tool_changed(PowerupMode mode)
{
    switch (mode) {
    case pm_hammer: m_powerups.set_selected(pu_hammer); break;
    case pm_bomb: m_powerups.set_selected(pu_bomb); break;
    case pm_nippers: m_powerups.set_selected(pu_nippers); break;
    case pm_shocker: m_powerups.set_selected(pu_shocker); break;
    default: m_powerups.set_selected(PowerupPanel::none); break;
    }
}

void GameFrame::read_hint_point(char code, TStream& text, std::vector<Vector2<int>>& points)
{
    if (code != 'b') {
        PlayFrame::read_hint_point(code, text, points);
        return;
    }
    Powerup p = pu_hammer;
    text.expect("(");
    text >> p;
    text.expect(")");
    Vector2<int> at = m_powerups.indicator_center(p);
    m_powerups.to_screen(at);
    points.push_back(at);
}

// ---- drawing ------------------------------------------------------------------------------------

StrCache GameFrame::cursor_id(GameState state, PowerupMode mode, const Profile* profile)
{
    static const StrCache k_stick("stick"), k_wait("wait"), k_default("default"), k_shocker("shocker");
    if (state == gs_opponent || state >= gs_fail)
        return k_wait;
    if (state != gs_play)
        return k_stick;
    // The armed tool's look by its level; one the player does not have shows the plain cursor.
    const auto by_level = [profile](Powerup p, const char* one, const char* two, const char* three) {
        const int level = profile ? profile->m_powerups[std::size_t(p)].level : 0;
        switch (level) {
        case 1: return StrCache(one);
        case 2: return StrCache(two);
        case 3: return StrCache(three);
        default: return StrCache("default");
        }
    };
    switch (mode) {
    case pm_none: return k_stick;
    case pm_hammer: return by_level(pu_hammer, "pick", "pick2", "pick3");
    case pm_bomb: return by_level(pu_bomb, "dinamite", "dinamite2", "dinamite3");
    case pm_nippers: return by_level(pu_nippers, "scissors", "nippers", "metalscissors");
    case pm_shocker: return k_shocker;
    case pm_turn: return k_wait;
    default: return k_default;
    }
}

void GameFrame::draw(Artist& artist)
{
    // A picture is loaded when it is first drawn.
    watched(LoadWatch::sounds_silent, std::string(), [this, &artist] { draw_level(artist); });
}

void GameFrame::draw_level(Artist& artist)
{
    if (m_room && m_room->sprite)
        m_room->sprite->draw(artist);
    if (m_field) {
        // A level without a backdrop of its own or a room's is shown on grey, never over the
        // screens beneath.
        if (!m_room && !m_field->m_background) {
            artist.reset_state();
            artist.fill_rect(Rect<float>(0, 0, 1024, 768), Color(0.5f, 0.5f, 0.5f, 1.0f));
        }
        m_cursors.select(cursor_id(m_field->m_state, m_field->m_powerup_mode, Profile::current()));
        m_field->draw(artist);
    }
    Control::draw(artist);
}

void GameFrame::draw_over(Artist& artist)
{
    watched(LoadWatch::sounds_silent, std::string(), [this, &artist] { draw_level_over(artist); });
}

void GameFrame::draw_level_over(Artist& artist)
{
    if (m_field) {
        // The overlay's effects stand at field pixels, like the board.
        artist.push_transform(-m_field->m_view_point);
        m_field->draw_overlay(artist);
        artist.pop_transform();
        if (timed_game())
            draw_clock(artist);
    }
    PlayFrame::draw_over(artist);
}

// ---- attach, detach, menu -------------------------------------------------------------------------

void GameFrame::hear_presses(bool on)
{
    if (on && !m_listening && ui()) {
        m_listening = ui();
        sign_instant(m_listening->m_key, this, [this](Key key, KeyState state) {
            if (state != ks_press)
                return;
            m_press_for_talk = talk_visible();
            if (m_skip_on_press && is_mouse_key(key))
                m_skip = true;
        });
    } else if (!on && m_listening) {
        m_listening->m_key.disconnect_owner(this);
        m_listening = nullptr;
    }
}

void GameFrame::on_attached()
{
    PlayFrame::on_attached();
    start_level();
    add_key_listener();
    hear_presses(true);
    if (TalkDlg* talk = talk_dialog())
        talk->set_in_game(true);
    for (Informer& informer : m_informers) {
        if (informer.control)
            attach(informer.control.get());
    }
    reset_informers();
}

void GameFrame::on_detach()
{
    for (Informer& informer : m_informers) {
        if (informer.control && informer.control->parent() == this)
            detach(informer.control.get());
    }
    if (TalkDlg* talk = talk_dialog())
        talk->set_in_game(false);
    // An undecided level waits in the profile for its resumption.
    if (m_field && m_field->m_state < gs_fail) {
        if (Profile* profile = Profile::current()) {
            settle_quietly(*m_field);
            MemBuffer out;
            BStream s(&out);
            write_shared(s, m_field.get());
            profile->m_saved_level = out.data();
        }
    }
    m_skip = true;
    m_effect_done = true;
    // A warning left ticking would outlive the screen.
    set_warning(false);
    skip_on_press(false);
    hear_presses(false);
    if (has_capture())
        release_capture();
    m_pressed_key = 0;
    PlayFrame::on_detach();
}

void GameFrame::show_menu()
{
    // On "menu" the level goes into the saved game as the frame is detached.
    static const SkinPath k_menu("dialogs.game_frame_menu");
    if (run_menu(k_menu, SavePoint::level_menu_left, false) != StrCache("abort") || !m_field ||
        m_field->m_state >= gs_fail)
        return;
    settle_quietly(*m_field);
    apply_factors(true);
    disconnect_field();
    m_field = nullptr;
    m_result = gs_fail;
    if (m_manager && m_manager->contains(this))
        m_manager->pop(this, FrameFade::cross_fade(1000));
}

} // namespace tev
