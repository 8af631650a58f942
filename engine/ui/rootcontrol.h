#pragma once

// The root of the control tree, owned by the UI. It is the one control that is attached without a
// parent, and its hit test catches every point that nothing else takes.

#include "engine/ui/control.h"

namespace tev {

class RootControl : public Control {
public:
    explicit RootControl(UI* ui);

    bool is_attached() const override { return true; }
    // What the tree gives, else the root itself.
    Control* hit_test(const Vector2<int>& p) override;
};

} // namespace tev
