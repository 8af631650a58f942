// The field's delayed work: run-once scheduler tasks under the field's id.
#include <utility>

#include "engine/app/mainframe.h"
#include "game/field/field.h"

namespace tev {

namespace {

void add_field_task(const Field* field, int delay_ms, std::function<void()> work)
{
    // The game always runs a scheduler; without one there is nothing to run the work later.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->add_task(std::move(work), owner_id(field), delay_ms, Mainframe::run_once_always);
}

} // namespace

void Field::run_later(int delay_ms, std::function<void()> work)
{
    add_field_task(this, delay_ms, [alive = m_alive.flag, work = std::move(work)] {
        if (*alive)
            work();
    });
}

void Field::run_later_unguarded(int delay_ms, std::function<void()> work)
{
    add_field_task(this, delay_ms, std::move(work));
}

} // namespace tev
