#include "engine/base/registerall.h"

#include <string>

#include "engine/base/class.h"
#include "engine/base/files.h"
#include "engine/base/sharedptr.h"

namespace tev {

// Defined by libraries above this one; null when the program does not link them.
[[gnu::weak]] void register_skin_types();
[[gnu::weak]] void register_resource_types();
[[gnu::weak]] void register_render_types();
[[gnu::weak]] void register_sprite_types();
[[gnu::weak]] void register_spline_types();
[[gnu::weak]] void register_sound_types();
[[gnu::weak]] void register_game_types();
[[gnu::weak]] void register_field_types();
[[gnu::weak]] void register_window_types();
[[gnu::weak]] void register_ui_types();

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
