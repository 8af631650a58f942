// Short-lived sprites the rules show over the board: effects and floating texts.
#include "engine/skin/skinreader.h"
#include "engine/sprites/textsprite.h"
#include "game/field/field.h"

namespace tev {

namespace {

// The sprite itself when it is a text sprite, else the first one below it.
TextSprite* text_sprite_of(Sprite& sprite)
{
    if (auto* text = dynamic_cast<TextSprite*>(&sprite))
        return text;
    for (Sprite* child = sprite.first_child(); child; child = sprite.next_child(child))
        if (TextSprite* text = text_sprite_of(*child))
            return text;
    return nullptr;
}

} // namespace

void Field::play_effect(const SkinPath& path, const Vector2<float>& position, int layer)
{
    SharedPtr<Sprite> effect(create_sprite<Sprite>(path));
    if (!effect)
        return;
    effect->set_position(position);
    effect->set_transient(true);
    m_layers[layer == 1 ? 1 : 0].add_child(effect);
}

void Field::floating_text(const Vector2<float>& position, const std::string& text, const Color& colour)
{
    if (text.empty())
        return;
    static const SkinPath k_floating("effects.floating_text");
    SharedPtr<Sprite> effect(create_sprite<Sprite>(k_floating));
    if (!effect)
        return;
    effect->set_position(position);
    effect->center_pivot();
    if (!(effect->color() == colour))
        effect->set_color(colour);
    if (TextSprite* label = text_sprite_of(*effect))
        label->set_text(text);
    effect->set_transient(true);
    m_layers[1].add_child(effect);
}

} // namespace tev
