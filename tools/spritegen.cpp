// tev_spritegen <program folder>: writes the sprite files of data/sprites/, the pictures whose
// state word has named fields. Skin nodes describe most sprites, but a sprite's logic (the table
// of named fields a game sets, such as a prize's "state") comes only from sprite files, so those
// sprites are built here with the engine's own classes and stored with its own writer.
//
//   prize.spr   the closed mission prize: a chest while its field "state" is 0; at 1 a star
//               swells and fades over 800 ms and the logic tells "open" at its end.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/eventcontroller.h"
#include "engine/anim/interpolatecontroller.h"
#include "engine/anim/keycontroller.h"
#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/registerall.h"
#include "engine/base/rtti.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/render/texture.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/skinatom.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/spritebase.h"
#include "engine/sprites/spritetimer.h"

namespace {

using namespace tev;

SharedPtr<ImageSprite> picture(const char* name, const char* texture)
{
    SharedPtr<ImageSprite> s(new ImageSprite);
    s->set_name(StrCache(name));
    s->set_size(Vector2<int>(52, 52));
    s->set_pivot(Vector2<int>(26, 26));
    s->set_texture(ResHandle<Texture>(texture));
    s->set_placement(atp_full);
    return s;
}

template <class C>
SharedPtr<C> fade(float from, float to)
{
    SharedPtr<C> c(new C);
    c->set_start_value(from);
    c->set_end_value(to);
    return c;
}

SharedPtr<Sprite> prize()
{
    SharedPtr<Sprite> top(new Sprite);
    top->set_name(StrCache("prize"));
    SpriteLogic::EventEntry state;
    state.name = StrCache("state");
    state.width = 1;
    top->logic_for_edit()->events().push_back(state);

    SharedPtr<ImageSprite> chest = picture("chest", "data/images/panel_parchment.png");
    chest->set_state_condition(1, 0);
    top->add_child(chest);

    SharedPtr<ImageSprite> star = picture("opening", "data/atlas/icon_star.png");
    star->set_state_condition(1, 1);
    auto* timer = new SpriteTimer;
    timer->set_period(800);
    star->set_timer(timer);
    star->add_controller(fade<ScaleController>(0.6f, 2.4f));
    star->add_controller(fade<AlphaController>(1.0f, 0.0f));
    SharedPtr<EventController> open(new EventController);
    open->set_event_name(StrCache("open"));
    StringStream keys("{1, 1}");
    open->read_events(keys);
    star->add_controller(open);
    top->add_child(star);
    return top;
}

void write_sprite(const std::filesystem::path& file, const SharedPtr<Sprite>& sprite)
{
    MemBuffer buffer;
    {
        BStream s(&buffer);
        write_shared(s, sprite);
    }
    const std::vector<u8>& bytes = buffer.data();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tev_spritegen <program folder>\n");
        return 1;
    }
    try {
        const BlockEntry blocks[] = {{RegistrationBlock::skin, &register_skin_types},
                                     {RegistrationBlock::resources, &register_resource_types},
                                     {RegistrationBlock::render, &register_render_types},
                                     {RegistrationBlock::sprites, &register_sprite_types},
                                     {RegistrationBlock::animation, &register_animation_types}};
        run_blocks(blocks);
        const std::filesystem::path root = std::filesystem::path(argv[1]) / "data" / "sprites";
        write_sprite(root / "prize.spr", prize());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tev_spritegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
