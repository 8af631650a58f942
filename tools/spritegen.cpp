// tev_spritegen <program folder> [tools document...]: writes the program folder's sprite files, the
// ones whose state logic (named fields of the state word) the skin cannot describe. The fighters'
// pictures and the closed prize are built here in code; every other sprite file is a node of a
// tools document (tools/sprites/*.sdt, tools/spritefiles.h), made over the folder's own skin. A
// fighter's picture carries the named state fields the field drives: "aura" (its turn) and "shield"
// (off, appear, idle, reflect, disappear), and moves the shield on by itself: "appear" and
// "reflect" to "idle", "disappear" to "off". The closed mission prize (prize.spr) is a chest while
// its field "state" is 0; at 1 a star swells and fades over 800 ms and the logic tells "open" at
// its end. Everything is made before the first file is written, so a broken document leaves every
// file as it was.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/eventcontroller.h"
#include "engine/anim/interpolatecontroller.h"
#include "engine/anim/keycontroller.h"
#include "engine/anim/spline.h"
#include "engine/window/window.h"
#include "engine/base/registerall.h"
#include "engine/base/rtti.h"
#include "engine/base/tstream.h"
#include "engine/render/texture.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/skinatom.h"
#include "engine/sound/audio.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/spritebase.h"
#include "engine/sprites/spritelogic.h"
#include "engine/sprites/spritetimer.h"
#include "tools/genutil.h"
#include "tools/services.h"
#include "tools/spritefiles.h"

namespace tev {

namespace {

enum Shield : i32 { off = 0, appear = 1, idle = 2, reflect = 3, disappear = 4 };
constexpr i32 k_shield_shift = 4;
constexpr i32 k_aura_shift = 8;

// A named picture centred on its parent's place, taking its parent's transformation, state word
// and data.
SharedPtr<ImageSprite> picture(const std::string& name, const char* texture, const Vector2<float>& size,
                               const Color& colour = Color(1.0f, 1.0f, 1.0f, 1.0f))
{
    SharedPtr<ImageSprite> s(new ImageSprite);
    s->set_name(StrCache(name));
    s->set_inherit_bits(IF_ALL, IF_TRANSFORMATION | IF_STATE | IF_DATA);
    s->set_texture(ResHandle<Texture>(texture));
    s->set_placement(atp_full);
    s->set_size(size);
    s->set_pivot(size * 0.5f);
    s->set_color(colour);
    return s;
}

// A child shown while the shield field holds the value; with a next value it moves the field on
// after the period.
SharedPtr<Sprite> shield_state(Shield value, const Color& colour, int period, int next)
{
    SharedPtr<ImageSprite> s =
        picture("shield_" + std::to_string(value), "data/images/panel_glass.png", {150.0f, 150.0f}, colour);
    s->set_state_condition(7u << k_shield_shift, static_cast<u32>(value) << k_shield_shift);
    if (period > 0) {
        auto* timer = new SpriteTimer;
        timer->set_period(period);
        s->set_timer(timer);
    }
    if (next >= 0) {
        SharedPtr<EventController> done(new EventController);
        done->set_event_name(StrCache("shield"));
        KeyController::KeyRecord key;
        const i32 v = next;
        key.value.assign(StrCache("int"), &v, 1);
        done->set_key(1.0f, key);
        s->add_controller(done);
    }
    return s;
}

SharedPtr<Sprite> fighter(const char* portrait, const Vector2<float>& position)
{
    SharedPtr<Sprite> root(new Sprite);
    root->set_position(position);
    SpriteLogic* logic = root->logic_for_edit();
    SpriteLogic::EventEntry shield;
    shield.name = StrCache("shield");
    shield.width = 3;
    shield.shift = k_shield_shift;
    for (const char* name : {"off", "appear", "idle", "reflect", "disappear"})
        shield.value_names.emplace_back(name);
    SpriteLogic::EventEntry aura;
    aura.name = StrCache("aura");
    aura.width = 1;
    aura.shift = k_aura_shift;
    logic->events() = {shield, aura};

    SharedPtr<ImageSprite> glow =
        picture("aura", "data/images/panel_glass.png", {170.0f, 170.0f}, Color(1.0f, 0.85f, 0.3f, 0.6f));
    glow->set_state_condition(1u << k_aura_shift, 1u << k_aura_shift);
    root->add_child(glow);

    SharedPtr<ImageSprite> face = picture("portrait", portrait, {128.0f, 128.0f});
    root->add_child(face);

    root->add_child(shield_state(appear, Color(0.5f, 0.8f, 1.0f, 0.3f), 400, idle));
    root->add_child(shield_state(idle, Color(0.5f, 0.8f, 1.0f, 0.5f), 0, -1));
    root->add_child(shield_state(reflect, Color(1.0f, 1.0f, 1.0f, 0.8f), 300, idle));
    root->add_child(shield_state(disappear, Color(0.5f, 0.8f, 1.0f, 0.2f), 400, off));
    return root;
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

    SharedPtr<ImageSprite> chest = picture("chest", "data/images/panel_parchment.png", {52.0f, 52.0f});
    chest->set_state_condition(1, 0);
    top->add_child(chest);

    SharedPtr<ImageSprite> star = picture("opening", "data/atlas/icon_star.png", {52.0f, 52.0f});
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

} // namespace

} // namespace tev

int main(int argc, char** argv)
{
    using namespace tev;
    return tools::run_main("tev_spritegen", [&] {
        if (argc < 2)
            throw std::runtime_error("usage: tev_spritegen <program folder> [tools document...]");
        std::vector<std::filesystem::path> documents;
        for (int i = 2; i < argc; ++i)
            documents.push_back(std::filesystem::absolute(argv[i]));
        static const BlockEntry blocks[] = {
            {RegistrationBlock::skin, &register_skin_types},
            {RegistrationBlock::resources, &register_resource_types},
            {RegistrationBlock::render, &register_render_types},
            {RegistrationBlock::sprites, &register_sprite_types},
            {RegistrationBlock::animation, &register_animation_types},
            {RegistrationBlock::splines, &register_spline_types},
            {RegistrationBlock::sound, &register_sound_types},
            {RegistrationBlock::window, &register_window_types},
        };
        run_blocks(blocks);
        tools::Services services(argv[1]);
        std::vector<tools::SpriteFile> files = {
            {"data/field/fighter_enemy.spr", fighter("data/images/gems/purple.png", {874.0f, 150.0f})},
            {"data/field/fighter_player.spr", fighter("data/images/gems/green.png", {150.0f, 150.0f})},
            {"data/field/prize.spr", prize()},
        };
        for (const std::filesystem::path& document : documents) {
            for (const SkinPath& node : tools::attach_tools_document(document)) {
                try {
                    files.push_back(tools::sprite_file_from_node(node));
                } catch (const std::exception& e) {
                    throw std::runtime_error(document.string() + ": " + node.str() + ": " + e.what());
                }
            }
        }
        tools::write_sprite_files(files);
    });
}
