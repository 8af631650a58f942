/*
 * Gives callers a non-null hit for every point, falling back to the root.
 */
#include "engine/ui/rootcontrol.h"

namespace tev {

RootControl::RootControl(UI* ui) : Control(nullptr) { m_ui = ui; }

Control* RootControl::hit_test(const Vector2<int>& p)
{
    Control* found = Control::hit_test(p);
    return found ? found : this;
}

} // namespace tev
