// Sprite files (.spr): one shared sprite handle on the identity-keeping binary stream, read by the
// resource manager's sprite loader. The tree inside holds children, controllers, deformers, timers
// and logic by polymorphic reference. A tree read whole is also cloned and written back, and the
// bytes written must read again.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/anim/sckspline.h"
#include "engine/base/buffer.h"
#include "engine/base/rtticlone.h"
#include "engine/base/stream.h"
#include "engine/res/resource.h"
#include "engine/sprites/controller.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritelogic.h"
#include "engine/sprites/spritetimer.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "sprite check failed: %s\n", what);
        std::abort();
    }
}

// An empty pointer is written too, as the "null.spr" seed does, and gives a file whose handle
// refers to nothing.
std::vector<u8> write_file(const SharedPtr<Sprite>& sprite)
{
    MemBuffer buffer;
    BStream s(&buffer);
    write_shared(s, sprite);
    return buffer.data();
}

// Puts the bytes in a ResFile and runs the sprite loader on it. Errors leave as exceptions, so
// callers wrap this in fuzz::guarded.
SharedPtr<Sprite> load(const std::vector<u8>& bytes, std::size_t* used = nullptr)
{
    // The raw pointer is kept beside the file's shared one, because the position is read from it
    // after loading. The file, still alive at that point, keeps the buffer alive.
    auto* buffer = new MemBuffer(BM_READ);
    // swap takes the contents away, and the caller's bytes are const, so a copy is given up
    // instead.
    std::vector<u8> copy = bytes;
    buffer->swap(copy);
    SharedPtr<ResFile> file(new ResFile);
    file->buffer = SharedPtr<Buffer>(buffer);
    SpriteLoader loader;
    SharedPtr<Resource> r = loader.load_from_file(ResKey(rtti::TypeName<Sprite>::get(), ResID("fuzz.spr")), file);
    // Moving by 0 from the current place gives the position, which is the number of bytes the
    // loader took. If loading throws, this is not reached and *used keeps the caller's value.
    if (used)
        *used = buffer->seek(0, SO_CURRENT);
    return dynamic_pointer_cast<Sprite>(r);
}

// The tree from the input; the bytes it took when it was read.
bool run(const std::uint8_t* data, std::size_t size, std::size_t* used = nullptr)
{
    // Stays empty when loading throws inside guarded, and also when the file holds a null handle.
    // Both count as refused below, though only the first is an error.
    SharedPtr<Sprite> sprite;
    fuzz::guarded([&] { sprite = load(std::vector<u8>(data, data + size), used); });
    if (fuzz::last_outcome() != fuzz::Outcome::accepted || !sprite)
        return false;
    check(sprite->parent() == nullptr, "a file's top has no parent");
    SharedPtr<Sprite> copy(rtti::clone(sprite.get()));
    check(copy && copy->parent() == nullptr, "the clone of a top has no parent");
    // What the writers make of an accepted tree reads again.
    SharedPtr<Sprite> again;
    // This replaces the outcome recorded for the first load, so that one has to be tested before
    // this call. The entry point sets the final outcome from run's result.
    fuzz::guarded([&] { again = load(write_file(sprite)); });
    check(fuzz::last_outcome() == fuzz::Outcome::accepted && again, "a tree written back reads again");
    return true;
}

// Returns a bare new object; each caller puts it in a SharedPtr at once.
Sprite* named(const char* name, float x, float y)
{
    auto* s = new Sprite;
    s->set_name(StrCache(name));
    s->set_position(Vector2<float>(x, y));
    s->set_size(Vector2<float>(16, 8));
    return s;
}

void seeds(fuzz::SeedSink& out)
{
    out.add("plain.spr", write_file(SharedPtr<Sprite>(named("plain", 0, 0))));
    out.add("null.spr", write_file(SharedPtr<Sprite>()));

    SharedPtr<Sprite> top(named("top", 1.5f, -2.5f));
    top->set_rotation(0.75f);
    top->set_color(Color(0.1f, 0.2f, 0.3f, 0.4f));
    top->set_render_state(0x105);
    top->set_order(3);
    top->set_pick_mode(2);
    top->set_shape(shape_ellipse);
    top->set_state_condition(0xF0, 0x10);
    auto* timer = new SpriteTimer;
    timer->set_period(120);
    timer->set_cyclic(SpriteTimer::pingpong);
    top->set_timer(timer);
    SpriteLogic* logic = top->logic_for_edit();
    // The event has two named states, so the seed also carries a nested list of names.
    logic->events().push_back(SpriteLogic::EventEntry{StrCache("mood"), 3, {StrCache("calm"), StrCache("angry")}, 2});
    SharedPtr<SpriteDeformer> deformer(new SpriteDeformer);
    deformer->set_state_condition(1, 0);
    top->set_deformer(deformer);
    top->add_controller(SharedPtr<SpriteBase>(new SpriteController));
    // The two splines differ in kind: this one keeps its default type and has two-component keys,
    // the next is a curve with one-component keys.
    SharedPtr<SCKSpline> spline(new SCKSpline);
    spline->set_property_id(1000);
    spline->add_key(0, VectorD<float>({0.f, 1.f}), -1);
    spline->add_key(1, VectorD<float>({10.f, 3.f}), -1);
    top->add_controller(spline);
    SharedPtr<SCKSpline> curve(new SCKSpline);
    curve->set_spline_type(SCKSpline::curve);
    curve->add_key(0, VectorD<float>({1.f}), 0.5f);
    curve->add_key(2, VectorD<float>({4.f}), 0.f);
    top->add_controller(curve);

    SharedPtr<Sprite> a(named("a", 7, 8));
    SharedPtr<Sprite> b(named("b", 9, 10));
    // The second reference to top's logic makes the writer and reader handle an object that is met
    // twice in one tree.
    b->set_logic(SharedPtr<SpriteLogic>(top->own_logic())); // one logic, named twice
    top->add_child(a);
    top->add_child(b);
    // A child of a child gives the tree a third level.
    a->add_child(SharedPtr<Sprite>(named("grandchild", 0, 1)));
    out.add("tree.spr", write_file(top));
}

// The loader takes one handle and leaves whatever follows it.
bool prefix_may_pass(const std::uint8_t* whole, std::size_t size, std::size_t prefix)
{
    // Starts above any possible prefix length, so if the whole file does not load, no prefix may
    // pass.
    std::size_t used = size + 1;
    run(whole, size, &used);
    // If the loader took 200 bytes of a 220-byte file, cuts to 200 or more still hold the full
    // handle, and shorter ones must fail.
    return prefix >= used;
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::animation_blocks(); }
TEV_FUZZ_TARGET_INFO("sprite", true, seeds, prefix_may_pass)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::set_outcome(run(data, size) ? fuzz::Outcome::accepted : fuzz::Outcome::refused);
    return 0;
}
