/*
 * Lays the share sprites side by side across the box and answers the variables their texts ask
 * for. A changed value, total or size ends in layout_shares, which recomputes every position from
 * the left, because each share starts where the one before it ends. Text look-ups run from the
 * specific to the general: share_var, then find_var, then the Control.
 */
#include "engine/ui/sharebox.h"

#include <string>

#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/skinlist.h"
#include "engine/sprites/textsprite.h"

namespace tev {

ShareBox::ShareBox(ControlIniter* initer) : Control(initer) {}

void ShareBox::read_skin()
{
    static const StrCache k_total_share("total_share"), k_share("share"), k_name("name"), k_sprite("sprite");
    Control::read_skin();
    SkinPath p(m_path);
    read_skin_child(p, k_total_share, m_total);
    SkinKey share_key(p, k_share);
    for (const StrCache& id : required_child_ids(p)) {
        SkinKey child(p, id);
        StrCache name;
        SharedPtr<Sprite> sprite;
        read_skin_child(p, k_name, name);
        read_skin_child(p, k_sprite, sprite);
        add_share(name, sprite);
    }
}

// Does not lay out: the new share has value 0 and gets its place at the next set_share of a known
// name, set_total or resize.
void ShareBox::add_share(StrCache name, const SharedPtr<Sprite>& sprite)
{
    const std::size_t index = m_shares.size();
    if (auto* text = dynamic_cast<TextSprite*>(sprite.get())) {
        // Captures the index and not a pointer to the share, since push_back may move the shares
        // in memory. The index stays right as long as shares are only appended.
        text->set_data_provider(
            [this, index](const std::string& var, std::string& value) { return share_var(index, var, value); });
        text->refresh();
    }
    m_shares.push_back(Share{name, 0, sprite});
}

void ShareBox::set_share(int value, StrCache name)
{
    if (Share* share = find_share(name)) {
        share->value = value;
        layout_shares();
    }
    if (m_sprite)
        m_sprite->refresh();
}

void ShareBox::reset_total() { set_total(100); }

void ShareBox::set_total(int total)
{
    m_total = total;
    layout_shares();
}

ShareBox::Share* ShareBox::find_share(StrCache name)
{
    for (Share& s : m_shares) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

void ShareBox::layout_shares()
{
    // A total of 0 has no unit: every share starts at 0 and takes no width.
    const float unit = m_total == 0 ? 0.0f : float(m_size.x) / float(m_total);
    const Recti r = local_rect();
    const float y = float(r.y);
    const float height = float(r.height);
    float x = 0.0f;
    // With a width of 200 and a total of 100 the unit is 2, so values 30 and 50 cover 0 to 60 and
    // 60 to 160, and the last 40 stay empty. Values adding up to more than the total run past the
    // right edge.
    for (const Share& s : m_shares) {
        const float x_end = float(s.value) * unit + x;
        if (Sprite* sprite = s.sprite.get()) {
            const Vector2<float> pos(x, y);
            const Vector2<float> size(x_end - x, height);
            if (sprite->position() != pos || sprite->size() != size) {
                sprite->set_position(pos);
                sprite->set_size(size);
                sprite->invalidate();
            }
            // Outside the check above, because a text can show a new value even when its rectangle
            // has not changed.
            sprite->refresh();
        }
        x = x_end;
    }
}

bool ShareBox::find_var(const std::string& name, std::string& value) const
{
    // Tested first, so "total" means the box's total even if a share has that name. Among shares
    // of equal name the first one answers.
    if (name == "total") {
        value = std::to_string(m_total);
        return true;
    }
    // Compared as text: a variable name is not interned for the look-up.
    for (const Share& s : m_shares) {
        if (!s.name.empty() && name == s.name.c_str()) {
            value = std::to_string(s.value);
            return true;
        }
    }
    return Control::find_var(name, value);
}

bool ShareBox::share_var(std::size_t index, const std::string& name, std::string& value) const
{
    // add_share refreshes the text before it stores the share, so the index can equal the size for
    // a moment; "share" is then looked up like any other name.
    if (name == "share" && index < m_shares.size()) {
        value = std::to_string(m_shares[index].value);
        return true;
    }
    return find_var(name, value);
}

void ShareBox::on_vars_changed()
{
    Control::on_vars_changed();
    for (const Share& s : m_shares) {
        if (s.sprite)
            s.sprite->refresh();
    }
}

void ShareBox::on_resized()
{
    Control::on_resized();
    layout_shares();
}

void ShareBox::draw(Artist& artist)
{
    Control::draw(artist);
    for (const Share& s : m_shares) {
        if (!s.sprite)
            continue;
        unsigned mask = 0;
        unsigned state = 0;
        sprite_state(s.sprite.get(), mask, state);
        s.sprite->set_state_bits(mask, state);
        s.sprite->draw(artist);
    }
}

} // namespace tev
