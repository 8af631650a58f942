#include "engine/base/registerall.h"

#include <string>

#include "engine/base/class.h"
#include "engine/base/files.h"
#include "engine/base/registerblocks.h"
#include "engine/base/sharedptr.h"

namespace tev {

namespace {
void run(void (*block)())
{
    if (block)
        block();
}
} // namespace

void register_foundation_types()
{
    using namespace rtti;
    FundamentalDesc<int>::instance();
    FundamentalDesc<float>::instance();
    FundamentalDesc<bool>::instance();
    FundamentalDesc<std::string>::instance();
    FundamentalDesc<FilePath>::instance();
    register_class<RefCounter>();
}

void register_all()
{
    run(&register_skin_types);
    register_foundation_types();
    run(&register_resource_types);
    run(&register_render_types);
    run(&register_sprite_types);
    run(&register_spline_types);
    run(&register_sound_types);
    run(&register_game_types);
    run(&register_field_types);
    run(&register_window_types);
    run(&register_ui_types);
}

} // namespace tev
