// The talk dialog's layout of one phrase: face, balloon, picture, text, buttons and prompt; and
// the arrows from the balloon to what the phrase points at.
#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/anim/bezier.h"
#include "engine/anim/sckspline.h"
#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/sprites/canvassprite.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/shell.h"
#include "engine/ui/ui.h"
#include "engine/window/window.h"
#include "game/data/gamehost.h"
#include "game/screens/playframe.h"
#include "game/screens/talkdlg.h"

namespace tev {

namespace {

// Room between the text and the picture.
constexpr int picture_gap = 8;
// Room below the text for the reply buttons.
constexpr int buttons_room = 64;
// The least gap around the reply buttons when the balloon is widened to hold their row.
constexpr int button_margin = 8;

Vector2<int> pixel_size(const Sprite& s) { return {round_int(s.size().x), round_int(s.size().y)}; }

// A linear key spline on one property of the sprite, from `from` at the start to `to` at the end
// of the sprite's run.
void add_key_spline(Sprite& sprite, int property, Vector2<float> from, Vector2<float> to)
{
    SharedPtr<SCKSpline> spline(new SCKSpline);
    spline->set_property_id(property);
    spline->add_key(0.0f, VectorD<float>(from), -1.0f);
    spline->add_key(1.0f, VectorD<float>(to), -1.0f);
    sprite.add_controller(spline);
}

// The screen points of the names in a focus text. Only a play frame on top places names ("*" and
// a zone sprite, "!" and a thing, "m", ...); with any other frame on top a focus points nowhere.
std::vector<Vector2<int>> focus_points(const std::string& focus)
{
    std::vector<Vector2<int>> points;
    if (focus.empty())
        return points;
    if (PlayFrame* frame = top_play_frame())
        frame->parse_hint_points(focus, points);
    return points;
}

} // namespace

void TalkDlg::show_phrase(Phrase& entry)
{
    if (m_shown)
        return;
    m_shown = true;
    const TalkPhrase& phrase = entry.record;
    const Balloon::Parts& parts = m_balloon.parts();

    // The design screen, and which half the balloon hangs from.
    const Vector2<int> screen = (m_ui && m_ui->window()) ? m_ui->window()->design_size() : m_size;
    m_balloon.set_x_snap(phrase.m_align);
    const int phrase_y = phrase.m_y;
    const bool top = phrase_y < screen.y / 2;
    m_balloon.set_y_snap(top ? ys_top : ys_bottom);
    const int anchor = top ? phrase_y : screen.y - phrase_y;

    // The width the content may take: the screen, less the borders the content cannot reach into.
    CanvasSprite* canvas = parts.canvas;
    int budget = screen.x;
    if (canvas)
        budget += canvas->left_def() + canvas->right_def() - canvas->left() - canvas->right();

    // The face at its screen edge; the balloon starts where its pivot says the speaker is.
    int indent = 0;
    bool face = phrase.m_sprite && phrase.m_align != xs_center;
    if (face) {
        try {
            phrase.m_sprite->load_references();
        } catch (const std::exception& e) {
            // Said without its speaker rather than end the game when the face is first drawn.
            log_error(std::string("A talk's face is left out: ") + e.what(), __FILE__, __LINE__);
            face = false;
        }
    }
    if (face) {
        const Sprite& source = *phrase.m_sprite;
        m_face.set_hidden(false);
        m_face.set_x_snap(phrase.m_align);
        SharedPtr<Sprite> look(rtti::clone(phrase.m_sprite.get()));
        look->set_pivot(Vector2<float>(0.0f, 0.0f));
        m_face.set_sprite(look);
        const Vector2<int> size = pixel_size(source);
        m_face.set_size(size);
        m_face.set_position({0, phrase_y - round_int(source.pivot().y)});
        const int pivot_x = int(source.pivot().x);
        indent = phrase.m_align == xs_left ? pivot_x : size.x - pivot_x;
        budget -= indent;
    } else {
        m_face.set_hidden(true);
        m_balloon.set_x_snap(xs_center);
    }

    // The picture beside the text.
    static const StrCache k_picture("picture");
    Sprite* container = parts.picture_container;
    SharedPtr<Sprite> picture;
    Vector2<int> picture_size{0, 0};
    if (container) {
        container->for_each_child([container](Sprite* child) {
            if (child->name() == k_picture)
                container->remove_child(child);
        });
        if (entry.picture) {
            picture = SharedPtr<Sprite>(rtti::clone(entry.picture.get()));
            picture_size = pixel_size(*picture);
            budget -= picture_size.x + picture_gap;
            picture->set_name(k_picture);
            picture->add_inherit_flags(IF_TRANSFORMATION | IF_COLOR);
            container->add_child(picture);
        }
    }

    // The text, in a box of a pleasing shape, and the content it makes with the picture.
    TextSprite* text = parts.text;
    int w = 0;
    int h = 0;
    if (text) {
        text->set_text(phrase.m_text);
        text->fit_size(std::max(budget, 1), picture ? 7.0f : 9.0f);
        const Vector2<int> size = pixel_size(*text);
        w = size.x;
        h = size.y;
    }
    if (picture) {
        w += picture_size.x + picture_gap;
        h = std::max(h, picture_size.y);
    }
    // With the replies the balloon is at least as wide as their row with its gaps, so that every
    // button can be clicked; the room widens the content to the right.
    const bool replies_shown = !m_replies.empty() && m_phrases.size() == 1;
    const int content_h = replies_shown ? h + buttons_room : h;
    int content_w = w;
    if (replies_shown) {
        const int n = int(m_replies.size());
        const int row = n * m_balloon.button_width() + (n + 1) * button_margin;
        content_w = std::max(
            w, canvas ? row + canvas->left_def() + canvas->right_def() - canvas->left() - canvas->right() : row);
    }
    if (canvas)
        canvas->fit_content(float(content_w), float(content_h));

    // The balloon control around the canvas, its appearance played anew.
    m_balloon.set_position({indent, anchor});
    m_balloon.set_size(canvas ? pixel_size(*canvas) : Vector2<int>{content_w, content_h});
    if (Sprite* look = m_balloon.sprite().get())
        look->restart();

    m_balloon.clear_buttons();
    if (replies_shown) {
        const int n = int(m_replies.size());
        for (int i = 0; i < n; ++i) {
            const StrCache id = m_replies[std::size_t(i)].m_id;
            m_balloon.add_button(
                m_replies[std::size_t(i)].m_text, [this, id] { choose_reply(id); }, i, n);
        }
    }

    // The content anchored at the balloon's snapped corner or edge, so that the appearance grows
    // out of it; the content itself stays inside the canvas whatever the anchor.
    const Vector2<int> canvas_size = canvas ? pixel_size(*canvas) : Vector2<int>{content_w, content_h};
    int ax = w / 2, px = canvas_size.x / 2;
    if (m_balloon.x_snap() == xs_left)
        ax = 0, px = 0;
    else if (m_balloon.x_snap() == xs_right)
        ax = w, px = canvas_size.x;
    int ay = h / 2, py = canvas_size.y / 2;
    if (m_balloon.y_snap() == ys_top)
        ay = 0, py = 0;
    else if (m_balloon.y_snap() == ys_bottom)
        ay = h, py = canvas_size.y;
    if (canvas) {
        canvas->set_pivot(Vector2<int>{px, py});
        canvas->set_position(Vector2<int>{px, py});
    }
    if (text) {
        text->set_pivot(Vector2<int>{ax, ay - (h - round_int(text->size().y)) / 2});
        text->set_position(Vector2<int>{ax - px, ay - py});
    }
    if (picture) {
        const int text_w = text ? round_int(text->size().x) : 0;
        container->set_pivot(Vector2<int>{ax - (text_w + picture_gap), ay});
        container->set_position(Vector2<int>{ax - px, ay - py});
        picture->set_position(
            Vector2<int>{picture_size.x / 2 - int(container->pivot().x), h / 2 - int(container->pivot().y)});
    }

    // The click prompt at the balloon's bottom left, while a click is awaited.
    if (Sprite* mouse = parts.mouse) {
        mouse->set_position(Vector2<float>(0.0f, canvas ? canvas->size().y : float(h)));
        mouse->set_hidden(!(m_in_game || phrase.m_mouseprompt || m_phrases.size() > 1 || m_complete));
    }

    show_arrows(phrase.m_focus);
    if (!phrase.m_sound.empty())
        GameHost::play_sound(phrase.m_sound);
}

void TalkDlg::show_arrows(const std::string& focus) { show_arrows(focus_points(focus)); }

void TalkDlg::show_arrows(const std::vector<Vector2<int>>& points)
{
    static const StrCache k_head("head"), k_tail("tail");
    m_arrows.clear();
    const Vector2<int> at = m_balloon.position();
    const Vector2<int> size = m_balloon.size();
    const Vector2<int> c(at.x + (size.x - 1) / 2, at.y + (size.y - 1) / 2);
    for (Vector2<int> p : points) {
        to_local(p);
        const Vector2<int> d(p.x - c.x, p.y - c.y);
        SharedPtr<Sprite> arrow;
        try {
            arrow = SharedPtr<Sprite>(create_sprite<Sprite>(SkinPath("effects.arrow")));
        } catch (const std::exception&) {
            // The skin has logged what is missing.
        }
        if (!arrow) {
            log_error("Talk arrow: no sprite at effects.arrow.", __FILE__, __LINE__);
            return;
        }
        arrow->set_rotation(std::atan2(float(d.y), float(d.x)));
        Sprite* head = arrow->find(k_head, false);
        Sprite* tail = arrow->find(k_tail, false);
        const float dist = std::sqrt(float(d.x) * float(d.x) + float(d.y) * float(d.y));
        if (head && tail) {
            const float head_w = head->size().x;
            const float tail_h = tail->size().y;
            add_key_spline(*tail, SP_SIZE, {-head_w, tail_h}, {dist - head_w, tail_h});
            add_key_spline(*tail, SP_PIVOT, {0.0f, tail_h / 2}, {dist, tail_h / 2});
        } else {
            log_error("Talk arrow effects.arrow needs the sprites \"head\" and \"tail\".", __FILE__, __LINE__);
        }
        const std::vector<Bezier> path{
            Bezier::line(Vector2<float>(float(c.x), float(c.y)), Vector2<float>(float(p.x), float(p.y)))};
        attach_curve_motion(arrow.get(), path, arrow_speed, arrow_min_time, SpriteTimer::sin, 1000.0f);
        m_arrows.push_back(arrow);
    }
}

} // namespace tev
