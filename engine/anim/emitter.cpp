/*
 * Releases clones of a prototype sprite over time. Each update adds the timer's step to a store of
 * microseconds, and emit() spends that store one interval at a time: it draws a point in the local
 * rectangle, maps it to world space, tests it with accepts() and places a clone there. launch()
 * then gives the clone, or each of its children, its motion and attaches it to the sprite found by
 * receiver(). start() empties the store and the count, while records, skin keys and properties
 * supply the settings these steps draw from.
 */
#include "engine/anim/emitter.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/anim/animationcontroller.h"
#include "engine/anim/interpolatecontroller.h"
#include "engine/anim/movecontroller.h"
#include "engine/base/crtrand.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinreader.h"

namespace tev {

namespace {

// Radians in one degree: the skin gives angles in degrees but the fields hold radians, so 90 is
// stored as about 1.5708.
constexpr float k_degrees = 0.017453292f;

// A random value in [a, b): one draw of the run-time generator.
float draw_between(float a, float b) { return a + static_cast<float>(crt_rand()) * (b - a) / 32768.0f; }

// Particle grouping keys: one per emitter, far above the small orders screens give their sprites,
// and never -1 (no order).
constexpr i32 first_particle_order = 0x10000000;
// Shared by all emitters; both constructors draw from it, so a copy never takes over the key of
// its source.
i32 g_next_particle_order = first_particle_order;

// Hands out the current key and moves the counter on. After INT32_MAX it returns to the first key
// instead of overflowing, so keys stay positive and repeat only after a full round.
i32 next_particle_order()
{
    const i32 order = g_next_particle_order;
    g_next_particle_order = order == INT32_MAX ? first_particle_order : order + 1;
    return order;
}

} // namespace

// Shifts both ends by the same amount: [2, 6] has mean 4, so a new mean of 10 shifts it by 6 to
// [8, 12].
void EmitterSprite::Range::set_mean(float v)
{
    const float shift = v - mean();
    min += shift;
    max += shift;
}

// The mean is taken before either end changes, because mean() reads both. [2, 6] with width 2
// becomes [3, 5].
void EmitterSprite::Range::set_width(float w)
{
    const float m = mean();
    min = m - w * 0.5f;
    max = m + w * 0.5f;
}

EmitterSprite::EmitterSprite() : m_particle_order(next_particle_order()) {}

// A setting added to the class must be added to this list too, or clones silently get its default.
// m_target, m_accumulated and m_emitted are left at their defaults here, and ParticleTarget is
// built afresh rather than copied.
EmitterSprite::EmitterSprite(const EmitterSprite& other)
    : Sprite(other),
      ParticleTarget(),
      m_emission(other.m_emission),
      m_limited(other.m_limited),
      m_particle_limit(other.m_particle_limit),
      m_orientation(other.m_orientation),
      m_orientation_spread(other.m_orientation_spread),
      m_orientation_relative(other.m_orientation_relative),
      m_start_speed(other.m_start_speed),
      m_spin(other.m_spin),
      m_spin_spread(other.m_spin_spread),
      m_gravity(other.m_gravity),
      m_radial_acceleration(other.m_radial_acceleration),
      m_tangential_acceleration(other.m_tangential_acceleration),
      m_attraction_period(other.m_attraction_period),
      m_direction(other.m_direction),
      m_direction_relative(other.m_direction_relative),
      m_spread(other.m_spread),
      m_edge_only(other.m_edge_only),
      m_edge_width(other.m_edge_width),
      m_emit_mode(other.m_emit_mode),
      m_particle_order(next_particle_order())
{
    // Cloned rather than shared, so later changes to one emitter's prototype do not show up in the
    // other's.
    if (other.m_particle)
        m_particle = SharedPtr<Sprite>(rtti::clone(other.m_particle.get()));
}

EmitterSprite::~EmitterSprite() = default;

// ---------------------------------------------------------------------------------------------
// Records

void EmitterSprite::write(BStream& s) const
{
    AutoStream& out = s;
    // The order of the fields is the format: read() takes them back in the same sequence, and it
    // expects each later version's group after the older ones.
    write_version(s, 3);
    Sprite::write(s);
    out << m_emission << m_start_speed.min << m_start_speed.max << m_gravity.min << m_gravity.max
        << m_radial_acceleration.min << m_radial_acceleration.max << m_tangential_acceleration.min
        << m_tangential_acceleration.max << m_attraction_period << m_direction << m_direction_relative
        << m_spread;
    write_shared(s, m_particle);
    out << m_orientation << m_orientation_spread << m_orientation_relative << m_spin << m_spin_spread;
    out << m_edge_only << m_edge_width;
    out << m_emit_mode << m_limited << m_particle_limit;
}

void EmitterSprite::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 3);
    Sprite::read(s);
    in >> m_emission >> m_start_speed.min >> m_start_speed.max >> m_gravity.min >> m_gravity.max >>
        m_radial_acceleration.min >> m_radial_acceleration.max >> m_tangential_acceleration.min >>
        m_tangential_acceleration.max >> m_attraction_period >> m_direction >> m_direction_relative >>
        m_spread;
    {
        // A stream that names the emitter (or something holding it) as its prototype must not
        // destroy it under its own reader.
        ReadPin pin(*this);
        SpriteReadDepth depth(s);
        // Read into a local, so m_particle keeps the old prototype while the new one is being read
        // and checked.
        SharedPtr<Sprite> prototype;
        read_shared(s, prototype);
        // A prototype that is this emitter, or holds it, would clone the tree into itself; one with
        // a parent would drag that parent's tree into every particle.
        if (prototype) {
            bool holds = prototype.get() == this || is_descendant_of(prototype.get()) || prototype->parent();
            prototype->visit_sprites([&](Sprite* x) { holds = holds || x == this; }, VISIT_ALL);
            if (holds)
                s.error("bad object reference.");
        }
        m_particle = std::move(prototype);
    }
    if (version >= 1)
        in >> m_orientation >> m_orientation_spread >> m_orientation_relative >> m_spin >> m_spin_spread;
    if (version >= 2)
        in >> m_edge_only >> m_edge_width;
    if (version >= 3)
        in >> m_emit_mode >> m_limited >> m_particle_limit;
}

// Orientation, spin, edge, limit and emit mode have no key here and keep the values they had. The
// static key objects are built on the first call and reused afterwards.
void EmitterSprite::load(const SkinPath& path)
{
    Sprite::load(path);
    SkinPath p(path);
    static const StrCache k_emission("emission");
    static const StrCache k_speed_min("start_speed_min");
    static const StrCache k_speed_max("start_speed_max");
    static const StrCache k_gravity_min("gravity_min");
    static const StrCache k_gravity_max("gravity_max");
    static const StrCache k_radial_min("radial_acceleration_min");
    static const StrCache k_radial_max("radial_acceleration_max");
    static const StrCache k_tangential_min("tangential_acceleration_min");
    static const StrCache k_tangential_max("tangential_acceleration_max");
    static const StrCache k_attraction("attraction_period");
    static const StrCache k_direction("direction");
    static const StrCache k_direction_relative("direction_relative");
    static const StrCache k_spread("spread");
    static const StrCache k_particle("particle");

    read_skin_child(p, k_emission, m_emission);
    read_skin_child(p, k_speed_min, m_start_speed.min);
    read_skin_child(p, k_speed_max, m_start_speed.max);
    read_skin_child(p, k_gravity_min, m_gravity.min);
    read_skin_child(p, k_gravity_max, m_gravity.max);
    read_skin_child(p, k_radial_min, m_radial_acceleration.min);
    read_skin_child(p, k_radial_max, m_radial_acceleration.max);
    read_skin_child(p, k_tangential_min, m_tangential_acceleration.min);
    read_skin_child(p, k_tangential_max, m_tangential_acceleration.max);
    read_skin_child(p, k_attraction, m_attraction_period);
    float degrees = 0.0f;
    read_skin_child(p, k_direction, degrees);
    m_direction = degrees * k_degrees;
    read_skin_child(p, k_direction_relative, m_direction_relative);
    // Cleared so that the direction cannot carry over into the spread if the read leaves the
    // variable as it is.
    degrees = 0.0f;
    read_skin_child(p, k_spread, degrees);
    m_spread = degrees * k_degrees;
    read_skin_child(p, k_particle, m_particle);
}

// ---------------------------------------------------------------------------------------------
// Slots

void EmitterSprite::stop_all()
{
    Sprite::stop_all();
    // The local pointer keeps the prototype alive through the call, even if the call leads to
    // m_particle being replaced.
    if (SharedPtr<Sprite> prototype = m_particle)
        prototype->stop_all();
}

void EmitterSprite::start()
{
    Sprite::start();
    m_accumulated = 0;
    // Zeroing the count lets a limited emitter that had reached its limit emit again after a
    // restart.
    m_emitted = 0;
}

void EmitterSprite::update(const int& time)
{
    // The base update goes first, so the emission step places particles by the sprite's state
    // after this update.
    Sprite::update(time);
    emit(time);
}

void EmitterSprite::enum_resources(const ResourceVisitor& visitor)
{
    Sprite::enum_resources(visitor);
    if (SharedPtr<Sprite> prototype = m_particle)
        prototype->enum_resources(visitor);
}

Vector2<float> EmitterSprite::point(i32 index)
{
    (void)index;
    return world_position();
}

// Trims the store so that raising the rate causes no burst. With 900000 microseconds stored at
// rate 1, a change to 10 would make nine particles due at once; the cap of 100000 leaves one. A
// NaN fails the comparison and becomes 0, which also empties the store.
void EmitterSprite::set_emission(float rate)
{
    m_emission = rate > 0.0f ? rate : 0.0f;
    const i64 cap = m_emission > 0.0f ? static_cast<i64>(1000000.0 / static_cast<double>(m_emission)) : 0;
    if (m_accumulated > cap)
        m_accumulated = cap;
}

// ---------------------------------------------------------------------------------------------
// Emission

void EmitterSprite::emit(const int& time)
{
    // A negative rate (from a record or the skin) counts as 0; so does a rate that is no number.
    if (!m_particle || !(m_emission >= FLT_EPSILON))
        return;
    // Checked before time is gathered, so the store does not grow while the limit is reached.
    if (m_limited && m_emitted >= m_particle_limit)
        return;
    // Leaving here gathers no time, so a hidden spell is not made up for with a burst of particles
    // once the sprite shows again.
    if (m_visibility != visible)
        return;
    if (const Sprite* p = parent_sprite(); p && !p->is_visible(true))
        return;
    const SpriteTimer* timer = effective_timer();
    if (!timer)
        return;
    // Microseconds per particle, with the fraction dropped: rate 10 gives 100000, rate 3 gives
    // 333333. Above a million per second the interval would be 0 and the loop below could never
    // use up the store, so nothing is emitted.
    const double exact = 1000000.0 / static_cast<double>(m_emission);
    const i64 interval = exact < 1.0 ? 0 : static_cast<i64>(exact);
    if (interval == 0)
        return;

    // Milliseconds become microseconds, with the step cut to max_step first. At rate 10, steps of
    // 16 ms add 16000 each; the seventh brings 112000, which releases one particle and leaves
    // 12000 for later. A stall of 250 ms counts as 100 ms.
    m_accumulated += static_cast<i64>(std::min(timer->delta(), max_step)) * 1000;
    while (m_accumulated >= interval) {
        // Tested again on each pass, since one step can pay for several particles. Returning here
        // leaves the unspent time in the store.
        if (m_limited && m_emitted >= m_particle_limit)
            return;
        const Rect<float> r = local_rect();
        // Each draw takes the next number of the shared generator, so the order of the draws, here
        // and in launch(), decides which value gets which number. Reordering them changes the
        // outcome for a given seed.
        const float y = draw_between(r.y, r.y + r.height);
        const float x = draw_between(r.x, r.x + r.width);
        const Vector2<float> candidate = world_matrix().transform_point(Vector2<float>(x, y));
        // A rejected point is not drawn again and still costs its interval, so a shape that fills
        // little of its rectangle emits below the set rate.
        if (accepts(candidate)) {
            SharedPtr<Sprite> clone(rtti::clone(m_particle.get()));
            if (clone) {
                clone->set_order(m_particle_order);
                clone->set_position(candidate);
            }
            // Counts clones, not launched sprites: in mode 1 a clone with five children adds one
            // to the count that the limit is compared with.
            ++m_emitted;
            if (clone && m_emit_mode == 0) {
                launch(clone, time);
            } else if (clone && m_emit_mode == 1) {
                // A copy of the child list, because remove_child() changes the original during the
                // walk. The shared pointers also keep each part alive once it has left the clone.
                std::vector<SharedPtr<Sprite>> parts(clone->children().begin(), clone->children().end());
                for (const SharedPtr<Sprite>& part : parts) {
                    if (!part)
                        continue;
                    // Taken while the part still hangs under the clone, since its place depends on
                    // the parent's transformation until it is removed.
                    const Vector2<float> at = part->world_position();
                    clone->remove_child(part.get());
                    // With inheritance of the transformation switched off, the world position
                    // saved above can be set directly as the part's own position.
                    part->set_inherit_bits(IF_TRANSFORMATION, 0);
                    part->invalidate();
                    part->set_position(at);
                    // The part leaves the clone, which is dropped at the end of this pass, so a
                    // part without a timer gets its own copy of the clone's.
                    if (!part->timer() && clone->timer())
                        part->set_timer(new SpriteTimer(*clone->timer()));
                    launch(part, time);
                }
            }
        }
        m_accumulated -= interval;
    }
}

// The point has to hit the shape itself. With m_edge_only, an outline must also run between the
// probes half the edge width away on at least one axis: for width 16 they lie 8 units off, so a
// point 5 units inside a left edge misses on the left and hits on the right, and passes. Deep
// inside, both pairs agree and the point is refused.
bool EmitterSprite::accepts(Vector2<float> point)
{
    if (m_edge_only) {
        const float e = m_edge_width * 0.5f;
        if (hit_test(Vector2<float>(point.x - e, point.y)) == hit_test(Vector2<float>(point.x + e, point.y)) &&
            hit_test(Vector2<float>(point.x, point.y - e)) == hit_test(Vector2<float>(point.x, point.y + e)))
            return false;
    }
    return hit_test(point);
}

void EmitterSprite::launch(const SharedPtr<Sprite>& p, const int& time)
{
    p->set_transient(true);

    SharedPtr<MoveController> move;
    // A move controller that came with the prototype is reused, so the particle does not end up
    // with two; its target, speed, accelerations and attraction period are overwritten below.
    for (const SharedPtr<SpriteBase>& c : p->controllers()) {
        if ((move = dynamic_pointer_cast<MoveController>(c)))
            break;
    }
    if (!move) {
        move = SharedPtr<MoveController>(new MoveController);
        p->add_controller(move);
    }

    float d = m_direction;
    if (m_direction_relative)
        d += world_matrix().angle();
    // Centred on the direction: a spread of 1 radian turns it by -0.5 up to 0.5.
    d += draw_between(-m_spread * 0.5f, m_spread * 0.5f);

    float rotation = m_orientation - m_orientation_spread * 0.5f + draw_between(0.0f, m_orientation_spread);
    // Uses d after the random spread was added, so the particle is turned by the heading it really
    // flies, not by the configured one.
    if (m_orientation_relative)
        rotation += d;
    p->set_rotation(rotation);

    // The handle is resolved anew for each particle, so a target that has gone away simply makes
    // later ones fall back to the emitter.
    if (ParticleTarget* t = ParticleTarget::resolve(m_target))
        move->set_target(m_target, t->pick_point());
    else
        move->set_target(handle(), pick_point());

    const float s = draw_between(m_start_speed.min, m_start_speed.max);
    // One speed is drawn and split along the heading, so the vector's length is s: heading 0 and
    // speed 100 give (100, 0).
    move->set_speed(Vector2<float>(std::cos(d) * s, std::sin(d) * s));
    // Gravity acts along y only, whatever the particle's heading.
    move->set_acceleration(Vector2<float>(0.0f, draw_between(m_gravity.min, m_gravity.max)));
    move->set_radial_acceleration(draw_between(m_radial_acceleration.min, m_radial_acceleration.max));
    move->set_tangential_acceleration(draw_between(m_tangential_acceleration.min, m_tangential_acceleration.max));
    move->set_attraction_period(m_attraction_period);

    // With spin and spread both 0, no turn controller is added. Otherwise spin 2 with spread 1
    // gives speeds from 1.5 up to 2.5.
    if (m_spin != 0.0f || m_spin_spread != 0.0f) {
        SharedPtr<TurnController> turn(new TurnController);
        turn->set_speed(m_spin - m_spin_spread * 0.5f + draw_between(0.0f, m_spin_spread));
        p->add_controller(turn);
    }

    // Done before add_child(), so the particle has already had its first tick when it joins the
    // tree.
    tick(*p, time);
    receiver()->add_child(p);
}

// The search begins with the emitter itself, so an emitter with IF_ACCEPTOR set keeps its
// particles as its own children.
Sprite* EmitterSprite::receiver()
{
    for (Sprite* s = this; s; s = s->parent_sprite()) {
        if (s->inherit() & IF_ACCEPTOR)
            return s;
    }
    return root();
}

// ---------------------------------------------------------------------------------------------
// Properties

void EmitterSprite::property(int op, int id, void* data)
{
    using P = PropertyOwner;
    // The helpers pass on what answer() returns: true ends property(), false lets the next entry
    // be tried and finally the Sprite's own properties.
    auto plain = [&](int own, const char* name, float& field) {
        return P::answer<float>(op, id, data, own, name, 1, [&](float* v) { v[0] = field; },
                                [&](const float* v) { field = v[0]; });
    };
    auto mean = [&](int own, const char* name, Range& range) {
        return P::answer<float>(op, id, data, own, name, 1, [&](float* v) { v[0] = range.mean(); },
                                [&](const float* v) { range.set_mean(v[0]); });
    };
    auto width = [&](int own, const char* name, Range& range) {
        return P::answer<float>(op, id, data, own, name, 1, [&](float* v) { v[0] = range.width(); },
                                [&](const float* v) { range.set_width(v[0]); });
    };

    // Goes through set_emission() rather than the plain helper, so negative rates are clamped and
    // the stored time is trimmed.
    if (P::answer<float>(op, id, data, EP_EMISSION, "Emission", 1, [&](float* v) { v[0] = m_emission; },
                         [&](const float* v) { set_emission(v[0]); }))
        return;
    // Two properties edit one range: setting Speed keeps the spread and setting the spread keeps
    // the mean. Spin, orientation and direction instead hold centre and spread in separate fields,
    // which launch() combines.
    if (mean(EP_SPEED, "Speed", m_start_speed) || width(EP_SPEED_SPREAD, "Speed Spread", m_start_speed))
        return;
    if (plain(EP_SPIN, "Spin", m_spin) || plain(EP_SPIN_SPREAD, "Spin Spread", m_spin_spread))
        return;
    if (mean(EP_GRAVITY, "Gravity", m_gravity) || width(EP_GRAVITY_SPREAD, "Gravity Spread", m_gravity))
        return;
    if (plain(EP_ORIENTATION, "Orientation", m_orientation) ||
        plain(EP_ORIENTATION_SPREAD, "Orientation Spread", m_orientation_spread))
        return;
    if (mean(EP_RADIAL_ACC, "Radial Acc", m_radial_acceleration) ||
        width(EP_RADIAL_ACC_SPREAD, "Radial Acc Spread", m_radial_acceleration))
        return;
    if (mean(EP_TANGENTIAL_ACC, "Tangential Acc", m_tangential_acceleration) ||
        width(EP_TANGENTIAL_ACC_SPREAD, "Tangential Acc Spread", m_tangential_acceleration))
        return;
    if (plain(EP_DIRECTION, "Direction", m_direction) || plain(EP_DIRECTION_SPREAD, "Direction Spread", m_spread))
        return;
    Sprite::property(op, id, data);
}

// ---------------------------------------------------------------------------------------------

void register_motion_types()
{
    rtti::register_class<AlphaController, SpriteController>();
    rtti::register_class<ScaleController, SpriteController>();
    rtti::register_class<SpinController, SpriteController>();
    rtti::register_class<ColorController, SpriteController>();
    rtti::register_class<Color3Controller, SpriteController>();
    rtti::register_class<ShiftController, SpriteController>();
    rtti::register_class<MoveController, SpriteController>();
    rtti::register_class<TurnController, SpriteController>();
    rtti::register_class<AnimationController, SpriteController>();
    // Registered under Sprite, unlike the controllers above, because an emitter is itself a member
    // of the sprite tree.
    rtti::register_class<EmitterSprite, Sprite>();
}

} // namespace tev
