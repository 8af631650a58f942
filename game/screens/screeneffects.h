#pragma once

// Effect sprites of the screens and panels: made from a skin path under "effects", merged into a
// sprite or put on a play frame's effects layer.

#include "engine/base/rtticlone.h"
#include "engine/base/sharedptr.h"
#include "engine/skin/skinpath.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"

namespace tev {

// The sprite the path describes; empty when the skin has no such node, so a missing effect plays
// nothing instead of failing the handler that wanted it.
inline SharedPtr<Sprite> effect_sprite(const SkinPath& path)
{
    if (!skin_node_exists(path, true))
        return SharedPtr<Sprite>();
    return SharedPtr<Sprite>(create_sprite<Sprite>(path));
}

// Merges the effect into the sprite; nothing when either is missing.
inline void merge_effect(Sprite* into, const SkinPath& path)
{
    if (!into)
        return;
    if (SharedPtr<Sprite> effect = effect_sprite(path))
        into->merge(effect);
}

// A copy of the sprite and its subtree alone: its parent is not copied with it.
inline SharedPtr<Sprite> clone_alone(const Sprite& source)
{
    rtti::CloneScope scope;
    rtti::CloneRegistry::reserve(source.parent());
    return SharedPtr<Sprite>(rtti::clone(&source));
}

} // namespace tev
