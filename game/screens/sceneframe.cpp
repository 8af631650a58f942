#include "game/screens/sceneframe.h"

#include <exception>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/base/signal.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"

namespace tev {

namespace {

const StrCache k_scene_state("state");
const StrCache k_phase("phase");
const StrCache k_swap("swap");

// The slide's picture as loaded, or null when its file gives no sprite (the loader has logged why).
SharedPtr<Sprite> picture_of(const ResHandle<Sprite>& handle)
{
    try {
        return handle.shared();
    } catch (const std::exception&) {
        return SharedPtr<Sprite>();
    }
}

// A copy of the picture with a state word of its own, restarted in the given state.
SharedPtr<Sprite> own_copy(const SharedPtr<Sprite>& picture, int state)
{
    SharedPtr<Sprite> copy(rtti::clone(picture.get()));
    if (!copy)
        return copy;
    copy->set_inherit_bits(IF_STATE, 0);
    copy->set_state(k_scene_state, 2);
    copy->set_state(k_scene_state, state);
    return copy;
}

} // namespace

SceneFrame::SceneFrame(ControlIniter* initer, int scene)
    : Frame(initer),
      m_skip(CIChild(this, StrCache("skip"))),
      m_scene(scene)
{
    sign_deffered(m_skip.m_click, this, [this] { finish(); });
    const SceneData* data = this->scene();
    if (!data) {
        log_error("Scene " + std::to_string(scene) + " is not in the game data; shown without slides.", __FILE__,
                  __LINE__);
        return;
    }
    MusicRequest music;
    music.track = data->m_music;
    set_music(music);
}

SceneFrame::~SceneFrame()
{
    *m_alive = false;
    m_skip.m_click.disconnect_owner(this);
    // The calls still pending run here and find the frame detached.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    detach_from_parent();
}

const SceneData* SceneFrame::scene() const
{
    const GameData* data = GameData::instance();
    if (!data || m_scene < 0 || static_cast<std::size_t>(m_scene) >= data->m_scenes.size())
        return nullptr;
    return &data->m_scenes[static_cast<std::size_t>(m_scene)];
}

void SceneFrame::read_skin()
{
    Frame::read_skin();
    static const StrCache k_slides("slides");
    static const StrCache k_blacker("blacker");
    m_slides = SharedPtr<Sprite>(m_sprite ? m_sprite->find(k_slides, false) : nullptr);
    m_blacker = SharedPtr<Sprite>();
    if (!m_slides) {
        log_error(m_path.str() + ": the sprite has no \"slides\"; no slide is shown.", __FILE__, __LINE__);
        return;
    }
    for (const SharedPtr<Sprite>& child : m_slides->children()) {
        if (child && child->name() == k_blacker) {
            m_blacker = child;
            break;
        }
    }
    if (!m_blacker)
        log_error(m_path.str() + ": \"slides\" has no \"blacker\"; no slide is shown.", __FILE__, __LINE__);
}

void SceneFrame::on_attached()
{
    if (GameHost* game = GameHost::instance())
        game->allow_talks(true);
    set_var("skip", "{#ui.skip}");
    m_can_advance = false;
    add_key_listener();
    // The push's fade-in plays out first; the player may skip meanwhile, which detaches the frame.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->wait(start_wait);
    if (is_attached())
        next_slide();
}

void SceneFrame::on_detach()
{
    remove_key_listener();
    Frame::on_detach();
    if (GameHost* game = GameHost::instance())
        game->allow_talks(false);
}

void SceneFrame::next_slide()
{
    // A call posted earlier runs when the frame's tasks go at its detach: it shows nothing then.
    if (!is_attached())
        return;
    const SceneData* data = scene();
    const bool stacked = m_slides && m_blacker;
    const std::size_t count = data && stacked ? data->m_slides.size() : 0;
    if (static_cast<std::size_t>(m_next) >= count) {
        set_var("skip", "{#ui.continue}");
        m_finished = true;
        return;
    }
    const SceneSlide& slide = data->m_slides[static_cast<std::size_t>(m_next)];
    if (!slide.m_text.empty()) {
        set_var("text", slide.m_text);
        set_bits(sb_all, true);
    }
    SharedPtr<Sprite> picture = own_copy(picture_of(slide.m_sprite), 0);
    if (picture) {
        // Each copy has a logic of its own, so the frame hears this picture alone. The sprite of an
        // event is looked at while it surely lives, and the event handled on a later step.
        Sprite* const own = picture.get();
        const SharedPtr<bool> alive = m_alive;
        sign_instant(picture->logic_for_edit()->event_socket, this, [this, alive, own](SpriteLogic::Event event) {
            if (!*alive || !event.sprite || (event.sprite != own && !event.sprite->is_descendant_of(own)))
                return;
            Mainframe* mainframe = Mainframe::instance();
            if (!mainframe)
                return;
            mainframe->add_task(
                [this, alive, own, event] {
                    if (*alive && m_slide.get() == own)
                        on_slide_event(event);
                },
                owner_id(this), 0, Mainframe::run_once_always);
        });
        picture->set_order(-1);
        m_slides->add_child(picture);
        picture->set_order(slide.m_order);
        m_slide = picture;
        m_phase = -1;
        // A caption held from an earlier slide is not this slide's.
        m_caption = own_copy(picture_of(slide.m_cap), 1);
        set_bits(sb_picture, true);
    } else {
        set_bits(sb_no_picture, true);
        m_can_advance = true;
    }
    ++m_next;
}

void SceneFrame::on_slide_event(const SpriteLogic::Event& event)
{
    if (!is_attached() || !m_slide)
        return;
    if (event.name == k_phase) {
        if (event.value == 1) {
            m_can_advance = true;
            m_phase = 1;
        } else if (event.value == 3) {
            next_slide();
        } else {
            m_phase = event.value;
        }
        return;
    }
    if (event.name != k_swap || !m_slides || !m_blacker)
        return;
    // Under the blacker, then back past every older slide of a greater order.
    m_slides->reorder_child(m_slide.get(), m_blacker.get());
    for (Sprite* prev = m_slides->prev_child(m_slide.get()); prev && prev->order() > m_slide->order();
         prev = m_slides->prev_child(m_slide.get()))
        m_slides->reorder_child(m_slide.get(), prev);
}

bool SceneFrame::on_button(Key key, KeyState state)
{
    if (state == ks_press) {
        if (m_finished) {
            post(0, &SceneFrame::finish);
        } else if (m_slide && m_phase == 1 && m_can_advance &&
                   (key == key_enter || key == key_space || key == key_mouse_left)) {
            advance();
        }
    }
    return Frame::on_button(key, state);
}

void SceneFrame::advance()
{
    const SceneData* data = scene();
    const std::size_t count = data ? data->m_slides.size() : 0;
    const bool more = static_cast<std::size_t>(m_next) < count;
    if (more && !picture_of(data->m_slides[static_cast<std::size_t>(m_next)].m_sprite)) {
        set_bits(sb_no_picture, false);
        post(text_delay, &SceneFrame::next_slide);
    } else {
        if (m_caption && m_slides && m_blacker) {
            m_caption->set_order(-1);
            m_slides->add_child(m_caption, m_blacker.get());
            m_caption->set_order(caption_order);
            // Added once: a later move on must not add it again.
            m_caption = SharedPtr<Sprite>();
        }
        if (m_slide)
            m_slide->set_state(k_scene_state, 1);
        set_bits(more ? unsigned(sb_all) : unsigned(sb_picture), false);
    }
    m_can_advance = false;
}

void SceneFrame::finish()
{
    // Heard twice (the skip button and a key at once), or after the frame has left: once only.
    if (!m_manager || !m_manager->contains(this))
        return;
    if (m_scene == 1) {
        // A sound that cannot play must not keep the player in the scene.
        try {
            GameHost::play_sound(StrCache("demon_alert"));
        } catch (const std::exception& e) {
            log_error(std::string("The scene's sound \"demon_alert\" does not play: ") + e.what(), __FILE__, __LINE__);
        }
        m_manager->pop(this, FrameFade::black_fade(3000, 500));
    } else {
        m_manager->pop(this, FrameFade::black_fade(1000, 500));
    }
}

void SceneFrame::set_bits(unsigned mask, bool on)
{
    if (m_sprite)
        m_sprite->set_state_bits(mask, on ? mask : 0u);
}

void SceneFrame::post(int ms, void (SceneFrame::*call)())
{
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe)
        return;
    const SharedPtr<bool> alive = m_alive;
    mainframe->add_task(
        [this, alive, call] {
            if (*alive)
                (this->*call)();
        },
        owner_id(this), ms, Mainframe::run_once);
}

} // namespace tev
