/*
 * Keeps a list of task lines in step with the text sprites hung under the notepad's own sprite.
 * Adding and removing change the list; draw then drops the lines whose time has run out and eases
 * the rest towards the places line_position gives them. Lines can be made only after read_skin has
 * found both sprites.
 */
#include "game/screens/notepad.h"

#include <cmath>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/textsprite.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/screens/screeneffects.h"

namespace tev {

namespace {

SkinPath task_key(const SkinPath& node) { return node + "task"; }

} // namespace

Notepad::Notepad(ControlIniter* initer) : Control(initer) {}

Notepad::~Notepad() { clear(); }

void Notepad::read_skin()
{
    Control::read_skin();
    // Cleared first, so a skin read again without the needed sprites stops new lines.
    m_can_show = false;
    if (!m_sprite) {
        log_error("Notepad [" + m_path.str() + "] has no sprite.", __FILE__, __LINE__);
        return;
    }
    const SkinPath key = task_key(m_path);
    // Made only to test its type; add_line creates a fresh sprite from the same key for each line.
    SharedPtr<Sprite> sample;
    if (skin_node_exists(key, true))
        sample = SharedPtr<Sprite>(create_sprite<Sprite>(key));
    if (!dynamic_cast<TextSprite*>(sample.get())) {
        log_error("Notepad [" + m_path.str() + "] has no text sprite \"task\".", __FILE__, __LINE__);
        return;
    }
    m_can_show = true;
}

Vector2<float> Notepad::line_position(int index) const
{
    const int n = static_cast<int>(m_lines.size());
    const float h = m_sprite ? m_sprite->size().y : 0.0f;
    float pitch = static_cast<float>(line_pitch);
    if (n > 0 && static_cast<float>(line_pitch * n) > h)
        pitch = std::ceil(h / static_cast<float>(n));
    return Vector2<float>(0.0f, static_cast<float>(index) * pitch);
}

int Notepad::add_line(StrCache task)
{
    if (!m_can_show || !m_sprite)
        return -1;
    const std::string* text = GameData::instance() ? GameData::task(task) : nullptr;
    if (!text)
        return -1;
    const int n = static_cast<int>(m_lines.size());
    SharedPtr<TextSprite> sprite(create_sprite<TextSprite>(task_key(m_path)));
    if (!sprite)
        return -1;
    // The new line is not in the list yet, so its place comes from the old count; layout_lines or
    // draw corrects it if the pitch shrinks.
    sprite->set_position(line_position(n));
    sprite->set_text("- " + *text);
    m_sprite->add_child(sprite);
    m_lines.push_back(Line{task, sprite, -1});
    return n;
}

void Notepad::on_task_added(StrCache task)
{
    const int i = add_line(task);
    if (i < 0)
        return;
    if (visible())
        merge_effect(m_lines[static_cast<std::size_t>(i)].sprite.get(), SkinPath("effects.task_appear"));
    else
        layout_lines();
}

void Notepad::on_task_removed(StrCache task)
{
    std::size_t i = 0;
    // A line already leaving is not the task's line any more.
    while (i < m_lines.size() && (m_lines[i].task != task || m_lines[i].remove_time != -1))
        ++i;
    if (i == m_lines.size())
        return;
    Line& line = m_lines[i];
    if (!visible()) {
        drop_line(i);
        layout_lines();
        return;
    }
    if (SharedPtr<Sprite> effect = effect_sprite(SkinPath("effects.task_disappear"))) {
        // The line runs on the effect's clock and goes by itself when it has run out.
        if (SpriteTimer* timer = effect->timer())
            line.sprite->set_timer(timer);
        line.sprite->set_transient(true);
        // The line's sprite has taken over the timer, so the effect lets go of it before the
        // merge.
        effect->set_timer(nullptr);
        line.sprite->merge(effect);
    }
    // Set even when there is no effect sprite: removed at clock 5000, the line goes at the first
    // draw from 6000 on.
    line.remove_time = clock_ms() + remove_delay;
}

void Notepad::drop_line(std::size_t index)
{
    Line& line = m_lines[index];
    if (line.sprite && m_sprite)
        m_sprite->remove_child(line.sprite.get());
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(index));
}

void Notepad::draw(Artist& artist)
{
    Control::draw(artist);
    const int now = clock_ms();
    // The index stays put after a drop, since the next line has moved into that slot.
    for (std::size_t i = 0; i < m_lines.size();) {
        if (m_lines[i].remove_time != -1 && m_lines[i].remove_time <= now)
            drop_line(i);
        else
            ++i;
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        TextSprite& sprite = *m_lines[i].sprite;
        const Vector2<float> at = sprite.position();
        const Vector2<float> to = line_position(static_cast<int>(i));
        // Each draw covers a tenth of what is left: from y = 32 towards 16 the line goes to 30.4,
        // then 28.96.
        if (at != to)
            sprite.set_position(at + (to - at) * ease);
    }
}

void Notepad::load()
{
    clear();
    if (const Profile* profile = Profile::current()) {
        for (const StrCache& task : profile->m_tasks)
            add_line(task);
    }
    // Lines were placed while the count was still growing; the final count may call for a smaller
    // pitch.
    layout_lines();
}

void Notepad::clear()
{
    for (Line& line : m_lines) {
        if (line.sprite && m_sprite)
            m_sprite->remove_child(line.sprite.get());
    }
    m_lines.clear();
}

void Notepad::layout_lines()
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Vector2<float> to = line_position(static_cast<int>(i));
        if (m_lines[i].sprite->position() != to)
            m_lines[i].sprite->set_position(to);
    }
}

} // namespace tev
