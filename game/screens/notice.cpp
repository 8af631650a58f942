/*
 * Finds the root of the control's UI and runs the notice on it; a null control is passed on
 * unchanged.
 */
#include "game/screens/notice.h"

#include "engine/ui/control.h"
#include "engine/ui/dialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"

namespace tev {

StrCache run_notice(Dialog& notice, Control* over)
{
    Control* parent = over;
    if (over && over->ui() && over->ui()->root())
        parent = over->ui()->root();
    return notice.run_modal(parent);
}

} // namespace tev
