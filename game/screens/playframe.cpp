/*
 * Runs what the play screens share: a clock, a layer of one-shot effects, hint flights, pickups
 * and the in-game menu. While the frame is attached, a periodic task advances the game time and
 * calls update, and draw_over plays the effects layer against that same time. Quest signals start
 * effects, and the sprite events those effects raise come back to on_effect_event, which shows a
 * hint's end or moves a pickup one stage on. Gold that has a source sprite is credited by its
 * pickup's completion, so a pickup has to reach its last stage; on_deactivate forces that for
 * those still under way.
 */
#include "game/screens/playframe.h"

#include <cmath>
#include <exception>
#include <iterator>
#include <set>

#include "engine/anim/bezier.h"
#include "engine/anim/eventcontroller.h"
#include "engine/app/mainframe.h"
#include "engine/base/buffer.h"
#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "engine/base/tstream.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/shell.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/screens/optionsdlg.h"
#include "game/screens/screeneffects.h"
#include "game/screens/sceneframe.h"
#include "game/screens/talkdlg.h"

namespace tev {

namespace {

const StrCache k_hint_finish("hint_finish");

Vector2<float> to_float_point(const Vector2<int>& p) { return {float(p.x), float(p.y)}; }

// A sprite from the skin path; null when the skin has none there (the skin has logged why).
template <class T>
SharedPtr<T> make_sprite(const SkinPath& path)
{
    try {
        return SharedPtr<T>(create_sprite<T>(path));
    } catch (const std::exception&) {
        return SharedPtr<T>();
    }
}

// Joins "effects", the group and the stage: "pickup_gold" with "fly" gives the path effects,
// pickup_gold, fly.
SkinPath effect_path(StrCache group, const char* stage)
{
    SkinPath path("effects");
    path.push_back(group);
    path.push_back(StrCache(stage));
    return path;
}

// A point at distance r from the origin in the direction b.
Vector2<float> polar(float r, float b) { return {std::cos(b) * r, std::sin(b) * r}; }

} // namespace

// The menu and layer connections are made here and cut in the destructor, so they last while the
// frame is detached and attached again, unlike the quest's connections.
PlayFrame::PlayFrame(ControlIniter* initer)
    : Frame(initer),
      m_cursors([this](UICursor& cursor) { set_cursor(cursor); }),
      m_main_panel(CIIndependent(SkinPath("panels.main")))
{
    attach(&m_main_panel);
    sign_deffered(m_main_panel.m_menu, this, [this] {
        // A call still pending when the frame leaves runs at its detach: no menu then.
        if (is_top())
            show_menu();
    });
    sign_instant(m_layer.logic_for_edit()->event_socket, this,
                 [this](SpriteLogic::Event event) { on_effect_event(event); });
}

PlayFrame::~PlayFrame()
{
    // Does nothing when on_detach has already run, since m_quest is null by then.
    disconnect_quest();
    m_main_panel.m_menu.disconnect_owner(this);
    if (SpriteLogic* logic = m_layer.own_logic())
        logic->event_socket.disconnect_owner(this);
    // Effects still on the layer keep their logic's connection to this frame: cut them.
    for (const SharedPtr<Sprite>& child : m_layer.children()) {
        if (child && child->own_logic())
            child->own_logic()->event_socket.disconnect_owner(this);
    }
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    // Detached by hand while the panel is still whole: as a member it is destroyed before the
    // Frame base, which would otherwise be left holding a dead child.
    detach(&m_main_panel);
    detach_from_parent();
}

// ---- the clock ------------------------------------------------------------------------------

void PlayFrame::on_attached()
{
    if (GameData* data = GameData::instance()) {
        Quest& quest = data->m_quest;
        m_quest = &quest;
        // The hint is handled later, from a posted call. The four connections below it run inside
        // the quest's emit, so their work is done before the emitter goes on.
        sign_deffered(quest.m_hint_shown, this, [this](const std::string& text) { on_hint_shown(text); });
        sign_instant(quest.m_token_introduced, this, [this](StrCache token) { on_token_introduced(token); });
        sign_instant(quest.m_gold_given, this,
                     [this](int amount, SharedPtr<Sprite> source) { on_gold_given(amount, source); });
        sign_instant(quest.m_show_scene, this, [this](int scene) { on_show_scene(scene); });
        sign_instant(quest.m_refresh_screen, this, [this] { on_refresh_screen(); });
    }
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->add_task([this] { tick(); }, owner_id(this), tick_period, Mainframe::periodic);
    // The clock starts afresh with each attachment. With the old m_last_time the first tick would
    // count all the time the frame was detached as one step.
    m_last_time = clock_ms();
    m_dt = 0;
    m_game_time = 0;
}

void PlayFrame::on_detach()
{
    // The tick goes; deferred calls still pending run now and find the frame off the stack.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    disconnect_quest();
    Frame::on_detach();
}

void PlayFrame::disconnect_quest()
{
    if (!m_quest)
        return;
    // The game data may have gone (and its quest with it) while the frame was attached.
    GameData* data = GameData::instance();
    // The stored pointer may outlive its quest, so it is compared with the live quest's address
    // first and followed after they match.
    if (data && &data->m_quest == m_quest) {
        m_quest->m_show_scene.disconnect_owner(this);
        m_quest->m_refresh_screen.disconnect_owner(this);
        m_quest->m_gold_given.disconnect_owner(this);
        m_quest->m_token_introduced.disconnect_owner(this);
        m_quest->m_hint_shown.disconnect_owner(this);
    }
    m_quest = nullptr;
}

void PlayFrame::tick()
{
    // Measured on every run, so that a pause never ends in one long step.
    m_dt = clock_ms() - m_last_time;
    // Adding the step gives exactly the clock value read above; a second read could lose the
    // milliseconds between the two. With m_last_time at 1000 and the clock at 1012, m_dt is 12 and
    // m_last_time becomes 1012.
    m_last_time += m_dt;
    if (Shell* shell = Shell::instance(); shell && shell->pause_count() > 0)
        return;
    if (!is_top())
        return;
    // The game time moves before update, so the step sees the time it ends at, and m_dt is the
    // part just added.
    m_game_time += m_dt;
    update();
}

// ---- effects --------------------------------------------------------------------------------

void PlayFrame::add_effect(const SharedPtr<Sprite>& sprite)
{
    if (!sprite)
        return;
    // Fleeting: the layer drops it once its own timer has run out, so the layer does not fill up
    // with effects that have played.
    sprite->set_transient(true);
    m_layer.add_child(sprite);
    if (SpriteLogic* logic = sprite->own_logic()) {
        // Cut before connecting, so that a sprite that already reports to this frame is connected
        // once; a doubled event would move its pickup on by two stages.
        logic->event_socket.disconnect_owner(this);
        sign_instant(logic->event_socket, this, [this](SpriteLogic::Event event) { on_effect_event(event); });
    }
}

SharedPtr<Sprite> PlayFrame::show_effect_at(const SkinPath& path, Vector2<float> position)
{
    SharedPtr<Sprite> sprite = make_sprite<Sprite>(path);
    if (!sprite)
        return sprite;
    if (sprite->position() != position)
        sprite->set_position(position);
    add_effect(sprite);
    return sprite;
}

SharedPtr<Sprite> PlayFrame::show_floating_text(Vector2<float> position, const std::string& text)
{
    SharedPtr<TextSprite> sprite = make_sprite<TextSprite>(SkinPath("effects.floating_text"));
    if (!sprite)
        return SharedPtr<Sprite>();
    sprite->set_position(position);
    sprite->set_text(text);
    sprite->center_pivot();
    sprite->set_color(Color(1.0f, 1.0f, 0.0f, 1.0f));
    add_effect(sprite);
    return sprite;
}

void PlayFrame::draw_over(Artist& artist)
{
    // The layer is advanced as it is drawn, to the game time and not the wall clock, so its
    // effects stand still whenever tick leaves that time unchanged.
    SpriteBase::tick(m_layer, m_game_time);
    m_layer.draw(artist);
}

// ---- hints ----------------------------------------------------------------------------------

void PlayFrame::on_hint_shown(const std::string& text)
{
    if (!is_top())
        return;
    std::vector<Vector2<int>> points;
    parse_hint_points(text, points);
    show_hint(points);
}

// Only the first character of each token counts; read_hint_point takes any further arguments from
// the stream itself. So "g p (10, 20)" gives the gold point (242, 118) and then (10, 20). The list
// is cleared first, so an empty text gives an empty list, for which show_hint shows nothing.
void PlayFrame::parse_hint_points(const std::string& text, std::vector<Vector2<int>>& points)
{
    points.clear();
    try {
        StringBuffer buffer(text);
        TStream stream(&buffer);
        while (!stream.eof()) {
            const std::string token = stream.read_token();
            if (!token.empty())
                read_hint_point(token[0], stream, points);
        }
    } catch (const std::exception& e) {
        // A damaged text gives the points read before the damage.
        log_error(std::string("Hint text \"") + text + "\" cut short: " + e.what(), __FILE__, __LINE__);
    }
}

void PlayFrame::read_hint_point(char code, TStream& text, std::vector<Vector2<int>>& points)
{
    Vector2<int> point;
    switch (code) {
    case '?': point = hint_button_centre().value_or(hint_button_point); break;
    case 'g': point = gold_point; break;
    case 'p': read_text(text, point); break;
    // An unknown code leaves without adding a point, and parsing goes on with the next token. A
    // failed read of a 'p' point throws before the push below, so no half-read point gets into the
    // list.
    default: log_error(std::string("Unknown hint code ") + code + ".", "playframe", 168); return;
    }
    points.push_back(point);
}

// A lone point gets a path of one line, from the hint button to the point. Several points start at
// the first, so three points give two lines and the button plays no part. The start effect is
// shown even when the flying sprite cannot be made.
void PlayFrame::show_hint(const std::vector<Vector2<int>>& points)
{
    if (points.empty())
        return;
    const bool lone = points.size() == 1;
    const std::optional<Vector2<int>> button = hint_button_centre();
    const Vector2<float> origin = button ? to_float_point(*button) : hint_origin;
    const Vector2<float> start = lone ? origin : to_float_point(points.front());
    show_effect_at(SkinPath("effects.hint_start"), start);
    std::vector<Bezier> path;
    Vector2<float> at = start;
    // A lone point begins at index 0 because the start is not in the list; otherwise the first
    // point is the start itself, and a line to it would have no length.
    for (std::size_t i = lone ? 0 : 1; i < points.size(); ++i) {
        const Vector2<float> next = to_float_point(points[i]);
        path.push_back(Bezier::line(at, next));
        at = next;
    }
    SharedPtr<Sprite> fly = make_sprite<Sprite>(SkinPath("effects.hint_fly"));
    if (!fly)
        return;
    std::set<float> times;
    attach_curve_motion(fly.get(), path, 500.0f, 750, SpriteTimer::cos, 100.0f, &times);
    SharedPtr<EventController> finish(new EventController);
    finish->set_event_name(k_hint_finish);
    // One key for each time the curve motion has put into the set. Each key raises "hint_finish",
    // so the finish effect can show at several places along a flight, wherever the sprite stands
    // at that moment.
    for (float t : times) {
        KeyController::KeyRecord key;
        const i32 one = 1;
        key.value.assign(StrCache("int"), &one, 1);
        finish->set_key(t, key);
    }
    // The controller goes on before add_effect, which connects only a logic the sprite owns at
    // that time.
    fly->add_controller(finish);
    add_effect(fly);
}

// ---- pickups --------------------------------------------------------------------------------

void PlayFrame::on_effect_event(const SpriteLogic::Event& event)
{
    // Told apart by name before the pickups are searched, because a hint's sprite belongs to no
    // pickup record.
    if (event.name == k_hint_finish) {
        if (event.sprite)
            show_effect_at(SkinPath("effects.hint_finish"), event.sprite->world_position());
        return;
    }
    if (!event.sprite)
        return;
    for (auto it = m_pickups.begin(); it != m_pickups.end(); ++it) {
        Sprite* shown = it->sprite.get();
        // An event counts for a pickup when it comes from the shown sprite or from a sprite
        // beneath it. Records without a sprite are passed over; they wait for on_deactivate.
        if (!shown || (event.sprite != shown && !event.sprite->is_descendant_of(shown)))
            continue;
        // Taken out while it runs, so that what its completion does to the list cannot upset it.
        const auto next = std::next(it);
        std::list<Pickup> one;
        one.splice(one.begin(), m_pickups, it);
        // A pickup still under way goes back to its old place. One that has ended stays in the
        // local list and is destroyed with it, along with its completion.
        if (advance_pickup(one.front()))
            m_pickups.splice(next, one);
        return;
    }
}

// Works on a copy that joins the list after its first stage, so an event raised during that stage
// finds no record to move on.
void PlayFrame::start_pickup(const Pickup& pickup)
{
    Pickup record = pickup;
    if (advance_pickup(record))
        m_pickups.push_back(record);
}

// Runs one stage and sets the state for the next call before it returns. The usual path is 0, 1,
// 2, one call for each sprite event. When the source is gone or cannot be cloned, state 0 jumps to
// 2 without a sprite; the result is still true, so the record is kept and its completion is not
// lost.
bool PlayFrame::advance_pickup(Pickup& pickup)
{
    switch (pickup.state) {
    case 0: {
        // The lock keeps the source alive until it has been cloned; the record itself holds it
        // weakly, so a pickup does not prolong the life of a scene's sprite.
        SharedPtr<Sprite> source = pickup.source.lock();
        if (!source) {
            log_error("Zone sprite or owner not exist.", "playframe", 373);
            pickup.state = 2;
            return true;
        }
        // The scene the source stands in is not copied with it.
        SharedPtr<Sprite> clone = clone_alone(*source);
        if (!clone) {
            pickup.state = 2;
            return true;
        }
        if (clone->visibility() != 0 && !clone->is_dead())
            clone->set_hidden(false);
        clone->reset_state_condition();
        // The scene's state word stays the clone's: the picture a state field chose leaves.
        clone->set_inherit_bits(IF_STATE, 0);
        add_effect(clone);
        const SharedPtr<Sprite> disappear = make_sprite<Sprite>(effect_path(pickup.effect, "disappear"));
        clone->merge(disappear);
        // A clone without a timer of its own plays out with the effect, and then leaves the layer.
        if (disappear && disappear->timer() && !clone->timer())
            clone->set_timer(new SpriteTimer(*disappear->timer()));
        pickup.sprite = clone;
        // Replaces the start the caller gave: the flight leaves from where the clone stands on the
        // layer.
        pickup.from = clone->world_position();
        pickup.state = 1;
        return true;
    }
    case 1: {
        SharedPtr<Sprite> fly = make_sprite<Sprite>(effect_path(pickup.effect, "fly"));
        // A cubic curve with two random inner points. Each lies at a distance from 10 up to 300,
        // within a quarter turn either side of the flight direction a: c2 ahead of the start, c1
        // behind the target, so the curve does not set off or arrive backwards. For a flight from
        // (0, 0) to (100, 0), four draws of 16384 give distances of 155 and angles of 0, hence c2
        // (155, 0) and c1 (-55, 0).
        const Vector2<float> d = pickup.to - pickup.from;
        const float a = std::atan2(d.y, d.x);
        const float half_turn = 3.14159265358979f;
        // r1 and b1 first, then r2 and b2.
        const float r1 = 10.0f + 290.0f * float(crt_rand()) / 32768.0f;
        const float b1 = a - half_turn / 2 + half_turn * float(crt_rand()) / 32768.0f;
        const float r2 = 10.0f + 290.0f * float(crt_rand()) / 32768.0f;
        const float b2 = a - half_turn / 2 + half_turn * float(crt_rand()) / 32768.0f;
        const Vector2<float> c1 = pickup.to - polar(r1, b1);
        const Vector2<float> c2 = pickup.from + polar(r2, b2);
        // Set ahead of the test for the sprite, so both ways out leave the pickup one step from
        // its completion.
        pickup.state = 2;
        if (!fly) {
            // Nothing flies: the pickup waits for the frame's next deactivation.
            pickup.sprite = nullptr;
            return true;
        }
        const std::vector<Bezier> path{Bezier(pickup.from, c2, c1, pickup.to)};
        attach_curve_motion(fly.get(), path, 300.0f * pickup.speed, 400, SpriteTimer::cos, 25.0f);
        add_effect(fly);
        // From here events of the clone no longer match this record; only those of the flying
        // sprite can finish it.
        pickup.sprite = fly;
        return true;
    }
    // The last stage needs neither the source nor a sprite, so on_deactivate can jump straight to
    // it from either earlier state.
    case 2:
        show_effect_at(effect_path(pickup.effect, "appear"), pickup.to);
        if (pickup.on_arrival)
            pickup.on_arrival();
        return false;
    default: return false;
    }
}

// ---- the quest's signals ----------------------------------------------------------------------

void PlayFrame::on_token_introduced(StrCache token) { (void)token; }

void PlayFrame::on_gold_given(int amount, const SharedPtr<Sprite>& source)
{
    // Covered play frames stay connected to the quest; without this test each of them would credit
    // the same gold.
    if (!is_top())
        return;
    // With nothing to fly from, the amount goes to the profile at once, through add_counter
    // instead of the add_cargo used on arrival.
    if (!source) {
        if (Profile* profile = Profile::current())
            profile->add_counter(ct_gold, amount);
        return;
    }
    Pickup pickup;
    pickup.effect = StrCache("pickup_gold");
    pickup.from = source->position();
    pickup.to = gold_target;
    pickup.source = source;
    // The profile is looked up when the gold arrives, not now, so the completion holds no pointer
    // to a profile that may be gone by then.
    pickup.on_arrival = [this, amount] {
        if (Profile* profile = Profile::current())
            profile->add_cargo(ct_gold, amount);
        m_main_panel.play_gold_arrival();
    };
    start_pickup(pickup);
    // The text appears at the source straight away, while the gold is still to arrive: an amount
    // of 25 shows as "+25".
    show_floating_text(source->world_position(), "+" + std::to_string(amount));
}

void PlayFrame::on_show_scene(int scene)
{
    if (!is_top())
        return;
    GameHost* game = GameHost::instance();
    if (!game)
        return;
    // The scene is set and the resources are updated before the frame is built, as its constructor
    // is handed a skin path and the scene. The host's scene goes back to -1 once push_modal
    // returns.
    game->set_scene(scene);
    game->update_resources();
    SharedPtr<SceneFrame> frame(new SceneFrame(CIIndependent(SkinPath("frames.scene_frame")), scene));
    game->shell().frame_manager().push_modal(FrameFade::black_fade(1000, 1000), frame);
    game->set_scene(-1);
}

// Calls update outside tick, so the game time does not move and dt() still gives the step of the
// last tick. An update that adds up dt() would count that step twice.
void PlayFrame::on_refresh_screen()
{
    if (!is_top())
        return;
    // A step that fails still shows what it got to; the error then goes on to the script.
    try {
        update();
    } catch (...) {
        if (m_ui)
            m_ui->draw();
        throw;
    }
    if (m_ui)
        m_ui->draw();
}

// ---- the menu -------------------------------------------------------------------------------

void PlayFrame::show_menu() { run_menu(SkinPath("dialogs.menu"), SavePoint::menu_left, true); }

void PlayFrame::reach(SavePoint point)
{
    if (GameHost* game = GameHost::instance())
        game->save_at(point);
}

// Without a shell or a root control it returns an empty result before the hider is shown. After
// that the hider is hidden exactly once, on the normal way out or in the catch. The result is the
// menu's own: "options" comes back however the options dialog ended.
StrCache PlayFrame::run_menu(const SkinPath& path, SavePoint leaving, bool relaxed_allowed)
{
    Shell* shell = Shell::instance();
    Control* root = m_ui ? m_ui->root() : nullptr;
    if (!shell || !root)
        return StrCache();
    shell->show_hider();
    StrCache result;
    try {
        MessageDialog menu{CIIndependent(path)};
        result = menu.run_modal(root);
        if (result == StrCache("menu")) {
            // The save point is reached before the pop, while the play frames are still on the
            // stack. With nothing above the bottom frame there is nothing to pop.
            reach(leaving);
            FrameManager& frames = shell->frame_manager();
            if (Frame* above = frames.above(frames.bottom()))
                frames.pop(above, FrameFade::black_fade_even(1000));
        } else if (result == StrCache("options")) {
            // The menu's modal run is over by now, though the object lives to the end of the
            // block. A cancelled options dialog notifies nobody.
            OptionsDlg options(false, relaxed_allowed, 100, CIIndependent(SkinPath("dialogs.options")));
            if (options.run_modal(root) == StrCache("ok"))
                notify_options_changed();
        }
    } catch (...) {
        shell->hide_hider();
        throw;
    }
    shell->hide_hider();
    return result;
}

void PlayFrame::notify_options_changed() { m_options_changed.emit(); }

// ---- Control and Frame ----------------------------------------------------------------------

bool PlayFrame::on_button(Key key, KeyState state) { return Frame::on_button(key, state); }

void PlayFrame::read_skin()
{
    Frame::read_skin();
    m_cursors.load(m_path);
}

// Forcing state 2 skips what is left of each flight and runs its completion, so gold on its way is
// credited whether or not its sprite still exists.
void PlayFrame::on_deactivate()
{
    if (GameHost* game = GameHost::instance()) {
        if (TalkDlg* talk = game->talk_dialog())
            talk->clear();
    }
    // Taken out first: a completion may start another pickup.
    std::list<Pickup> pickups;
    pickups.swap(m_pickups);
    for (Pickup& pickup : pickups) {
        pickup.state = 2;
        advance_pickup(pickup);
    }
    // Comes last, so that it also stops the "appear" effects the loop has just added.
    m_layer.stop_all();
}

PlayFrame* top_play_frame()
{
    Shell* shell = Shell::instance();
    return shell ? dynamic_cast<PlayFrame*>(shell->frame_manager().top()) : nullptr;
}

} // namespace tev
