#pragma once

// A sprite that shows another sprite resource, its pattern. Every start builds a fresh deep copy
// of the pattern under an intermediate holder child, so one sprite file can be placed many times
// and each placement animates on its own. The pattern resource itself is never attached.

#include "engine/res/reshandle.h"
#include "engine/sprites/sprite.h"

namespace tev {

class ExternSprite : public Sprite {
public:
    enum : int { SP_PATTERN = 5000 };

    ExternSprite() = default;
    // Copies the pattern; the holder (and the copy it carries) is left behind.
    ExternSprite(const ExternSprite& other);

    // Version 0: the Sprite record without the holder, then the pattern handle.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The Sprite start, then a fresh copy of the pattern.
    void start() override;
    // The Sprite resources, then the pattern.
    void enum_resources(const ResourceVisitor& visitor) override;
    // 5000 "Pattern" (one ResHandle<Sprite>), then the Sprite ids.
    void property(int op, int id, void* data) override;

    const ResHandle<Sprite>& pattern() const { return m_pattern; }
    // A differing handle replaces the pattern and instantiates it at once.
    void set_pattern(const ResHandle<Sprite>& pattern);
    // Drops the current copy and adds a fresh one of the pattern (nothing without a pattern). A
    // pattern that cannot be loaded throws the manager's load error after the old copy is gone.
    void instantiate();
    // The child carrying the current copy; null before the first instantiation.
    Sprite* holder() const { return m_holder.get(); }

private:
    ResHandle<Sprite> m_pattern;
    SharedPtr<Sprite> m_holder;
};

void register_extern_sprite_types();

} // namespace tev

TEV_TYPE_NAME(tev::ExternSprite, "class tev::ExternSprite");
