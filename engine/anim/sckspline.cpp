/*
 * Evaluates a spline at the timer's coefficient and writes the result to a float or int property
 * of the parent. start takes back an earlier additive contribution and draws the random factors
 * before the base start triggers the first apply. On each update apply scales the spline value by
 * those factors, blends it with the property's present value, turns it into a change in additive
 * mode and writes it back. m_last_value links apply with remove_additive, and key edits go through
 * mutable_spline so that controllers sharing the spline are not changed.
 */
#include "engine/anim/sckspline.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/base/crtrand.h"
#include "engine/base/enumdesc.h"
#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

namespace {

using Linear = LinearSpline<float, VectorD<float>>;
using Cubic = CubicSpline<float, VectorD<float>>;
using Curve = CurveSpline<float, VectorD<float>>;

// More components than any property has: a broken owner must not make us allocate its count.
constexpr int max_components = 256;

float element_as_float(const rtti::TypeDesc& type, const void* element)
{
    const StrCache& name = type.name();
    if (name == rtti::TypeName<float>::get())
        return *static_cast<const float*>(element);
    if (name == rtti::TypeName<int>::get())
        return static_cast<float>(*static_cast<const int*>(element));
    if (name == rtti::TypeName<bool>::get())
        return *static_cast<const bool*>(element) ? 1.0f : 0.0f;
    // Another type: its first four bytes, when it has them.
    float f = 0.0f;
    // The size check keeps the copy from reading past a smaller element, which yields 0 instead.
    if (type.size() >= sizeof(float))
        std::memcpy(&f, element, sizeof(float));
    return f;
}

} // namespace

// Other methods dereference m_spline without a null check, so the controller starts with an empty
// spline and code replacing the pointer must keep it non-null.
SCKSpline::SCKSpline() : m_spline(new Linear) {}

// m_last_value is not copied because the new controller has added nothing yet; with a copied
// value, remove_additive would subtract an amount it never contributed.
SCKSpline::SCKSpline(const SCKSpline& other)
    : SCProperty(other),
      m_spline(other.m_spline),
      m_start_chaos(other.m_start_chaos),
      m_finish_chaos(other.m_finish_chaos),
      m_proportional(other.m_proportional),
      m_additive(other.m_additive),
      m_aspiration(other.m_aspiration)
{
}

// ---------------------------------------------------------------------------------------------
// Records

void SCKSpline::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 4);
    SCProperty::write(s);
    write_shared(s, m_spline);
    out << m_start_chaos << m_finish_chaos << m_proportional << m_additive << m_aspiration;
}

void SCKSpline::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 4);
    SCProperty::read(s);
    if (version >= 3) {
        SharedPtr<VectorSpline> spline;
        read_shared(s, spline);
        // A record without a spline still leaves the controller one to work on.
        m_spline = spline ? spline : SharedPtr<VectorSpline>(new Linear);
    } else {
        SharedPtr<VectorSpline> spline(new Linear);
        spline->read(s);
        // Assigned only after the read, so an exception in it leaves the previous spline in place.
        m_spline = spline;
    }
    // These steps must follow the order used by write. A version 2 record, for example, supplies
    // the chaos fields and m_additive but leaves m_aspiration untouched.
    if (version >= 1)
        in >> m_start_chaos >> m_finish_chaos >> m_proportional;
    if (version >= 2)
        in >> m_additive;
    if (version >= 4)
        in >> m_aspiration;
}

void SCKSpline::load(const SkinPath& path)
{
    SCProperty::load(path);
    SkinPath p(path);
    static const StrCache k_start_chaos("start_chaos");
    static const StrCache k_finish_chaos("finish_chaos");
    static const StrCache k_proportional("proportional");
    static const StrCache k_additive("additive");
    static const StrCache k_aspiration("aspiration");
    static const StrCache k_spline_type("spline_type");
    static const StrCache k_spline("spline");
    read_skin_child(p, k_start_chaos, m_start_chaos);
    read_skin_child(p, k_finish_chaos, m_finish_chaos);
    read_skin_child(p, k_proportional, m_proportional);
    read_skin_child(p, k_additive, m_additive);
    read_skin_child(p, k_aspiration, m_aspiration);
    SplineType type = linear;
    read_skin_child(p, k_spline_type, type);
    // The kind must be set before the text is parsed, because the spline object itself does the
    // parsing.
    set_spline_type(type);
    std::string text;
    read_skin_child(p, k_spline, text);
    StringStream stream(text);
    // The cast selects the text reader rather than the binary one used for records, and
    // mutable_spline keeps the parsed keys out of other controllers sharing the spline.
    static_cast<TextIO&>(mutable_spline()).read(stream.stream());
}

// ---------------------------------------------------------------------------------------------
// Running

void SCKSpline::start()
{
    // Done first so that the new run starts from the property's value without the previous run's
    // contribution.
    if (m_additive)
        remove_additive();
    // Both sets must be ready before the base start, since the apply it triggers already uses
    // them.
    draw_factors(m_start_factors, m_start_chaos);
    draw_factors(m_finish_factors, m_finish_chaos);
    SpriteController::start();
}

// Factors 1 - c + r * 2c / 32768: one draw for all components when proportional, else one each.
void SCKSpline::draw_factors(VectorD<float>& factors, float chaos)
{
    factors.resize(static_cast<u32>(component_count()));
    // Without chaos the factors are only resized, not filled; apply reads them under the same
    // chaotic() test.
    if (!chaotic())
        return;
    // With chaos 0.2, a draw of 0 gives 0.8 and a draw of 16384 gives 1.0. If only one end has
    // chaos, the other end's factors all come out as 1. Start and finish use separate draws even
    // when proportional.
    if (m_proportional) {
        const int r = crt_rand();
        for (u32 i = 0; i < factors.size(); ++i)
            factors[i] = 1.0f - chaos + static_cast<float>(r) * (2.0f * chaos) / 32768.0f;
    } else {
        for (u32 i = 0; i < factors.size(); ++i)
            factors[i] = 1.0f - chaos + static_cast<float>(crt_rand()) * (2.0f * chaos) / 32768.0f;
    }
}

void SCKSpline::apply()
{
    SpriteTimer* timer = effective_timer();
    if (!timer || m_spline->empty() || !m_parent)
        return;
    const float k = timer->coefficient();
    VectorD<float> v = m_spline->value(k);
    // Remembers how many components the spline supplied before the resize to the property's count,
    // so the tail can be restored from the property below.
    const u32 own = v.size();
    const int n = component_count();
    if (n <= 0)
        return;
    v.resize(static_cast<u32>(n));
    if (chaotic()) {
        for (u32 i = 0; i < v.size(); ++i) {
            // A missing factor counts as 1, for example when start ran without a parent and the
            // factor vectors were sized to 0.
            const float a = i < m_start_factors.size() ? m_start_factors[i] : 1.0f;
            const float b = i < m_finish_factors.size() ? m_finish_factors[i] : 1.0f;
            // The factor moves from its start value to its finish value with the coefficient: from
            // 0.8 to 1.2 at 0.25 it is 0.9, so a spline value of 100 becomes 90.
            v[i] *= a + (b - a) * k;
        }
    }
    VectorD<float> p;
    if (!read_property(n, p))
        return;
    const int elapsed = timer->elapsed();
    // The blend starts from what the property holds now, including the previous write. With an
    // aspiration of 200, a property at 10 and a target of 30, the update at 50 ms writes 15 and
    // one at 100 ms writes 22.5. The test for above 0 also prevents a division by zero.
    if (m_aspiration > 0 && elapsed < m_aspiration)
        v = p + (v - p) * (static_cast<float>(elapsed) / static_cast<float>(m_aspiration));
    if (m_additive) {
        // The first apply after a reset adds the whole value, later ones only the difference. For
        // spline values 3 and then 5, a property at 10 goes to 13; if other code adds 4 in
        // between, the next write gives 19, keeping that change.
        const VectorD<float> d = m_last_value.empty() ? v : v - m_last_value;
        m_last_value = v;
        v = p + d;
    }
    // What the spline does not drive stays as the property has it.
    for (u32 i = own; i < v.size(); ++i)
        v[i] = p[i];
    write_property(v);
}

void SCKSpline::remove_additive()
{
    if (m_last_value.empty())
        return;
    VectorD<float> p;
    // A property at 15 with a last value of 5 goes back to 10. The value is forgotten even when
    // the property cannot be read, so it is subtracted at most once.
    if (read_property(component_count(), p))
        write_property(p - m_last_value);
    m_last_value.resize(0);
}

// ---------------------------------------------------------------------------------------------
// Property access

int SCKSpline::component_count() const
{
    if (!m_parent)
        return 0;
    int n = 0;
    m_parent->property(PropertyOwner::PO_COUNT, m_property, &n);
    // Counts outside 1 to 256 become 0, which callers treat as nothing to drive. This bound also
    // matches the fixed int buffers used when reading and writing.
    return n > 0 && n <= max_components ? n : 0;
}

bool SCKSpline::read_property(int n, VectorD<float>& out) const
{
    if (!m_parent || n <= 0 || n > max_components)
        return false;
    StrCache type;
    m_parent->property(PropertyOwner::PO_TYPE, m_property, &type);
    out.resize(0);
    out.resize(static_cast<u32>(n));
    if (type == rtti::TypeName<float>::get()) {
        m_parent->property(PropertyOwner::PO_GET, m_property, out.data());
        return true;
    }
    if (type == rtti::TypeName<int>::get()) {
        // Sized for the largest accepted count, because the owner fills it through a bare pointer
        // and is not told its length.
        int values[max_components] = {};
        m_parent->property(PropertyOwner::PO_GET, m_property, values);
        for (int i = 0; i < n; ++i)
            out[static_cast<u32>(i)] = static_cast<float>(values[i]);
        return true;
    }
    return false;
}

// Dereferences m_parent without a check, so call it only after read_property has succeeded, as
// apply and remove_additive do.
void SCKSpline::write_property(const VectorD<float>& v) const
{
    StrCache type;
    m_parent->property(PropertyOwner::PO_TYPE, m_property, &type);
    if (type == rtti::TypeName<float>::get()) {
        // The property call takes a non-const pointer for reading and setting alike, hence the
        // cast.
        m_parent->property(PropertyOwner::PO_SET, m_property, const_cast<float*>(v.data()));
    } else if (type == rtti::TypeName<int>::get()) {
        int values[max_components] = {};
        // std::lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3, where a
        // plain cast would truncate.
        for (u32 i = 0; i < v.size() && i < static_cast<u32>(max_components); ++i)
            values[i] = static_cast<int>(std::lround(v[i]));
        m_parent->property(PropertyOwner::PO_SET, m_property, values);
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

void SCKSpline::set_key(float time, const KeyRecord& key)
{
    VectorD<float> value;
    // An untyped value leaves the vector empty, and the key is still added with no components.
    if (const rtti::TypeDesc* type = key.value.type()) {
        value.resize(key.value.size());
        for (u32 i = 0; i < key.value.size(); ++i)
            value[i] = element_as_float(*type, key.value.at(i));
    }
    add_key(time, value, key.number);
}

void SCKSpline::remove_key(float time) { mutable_spline().remove_key(time); }

void SCKSpline::clear_keys() { mutable_spline().clear(); }

void SCKSpline::move_key(float from, float to) { mutable_spline().move_key(from, to); }

void SCKSpline::key_times(std::set<float>& out) const
{
    VectorSpline::KeyMap keys;
    m_spline->get_keys(keys);
    insert_key_times(keys, out);
}

void SCKSpline::get_keys(KeyMap& out) const
{
    out.clear();
    VectorSpline::KeyMap keys;
    m_spline->get_keys(keys);
    const auto* curve = dynamic_cast<const Curve*>(m_spline.get());
    for (const auto& [time, value] : keys) {
        KeyRecord& record = out[time];
        // Values are handed out as float arrays even when the property is int; set_key accepts
        // them back, with the number serving as the curvature.
        record.value.assign(rtti::TypeName<float>::get(), value.data(), value.size());
        record.number = curve ? curve->curvature(time) : -1.0f;
    }
}

bool SCKSpline::has_keys() const { return !m_spline->empty(); }

void SCKSpline::key_value(float time, ValueArray& out) const
{
    // The empty case is handled before the spline is evaluated and clears out, unlike SCKMap,
    // which leaves it unchanged.
    if (m_spline->empty()) {
        out.clear();
        return;
    }
    const VectorD<float> v = m_spline->value(time);
    out.assign(rtti::TypeName<float>::get(), v.data(), v.size());
}

float SCKSpline::nearest_key(float time) const
{
    return m_spline->empty() ? -1.0f : m_spline->nearest_key(time);
}

// ---------------------------------------------------------------------------------------------
// The spline

SCKSpline::SplineType SCKSpline::spline_type() const
{
    // The kind is derived from the object rather than stored separately, so it stays right after a
    // record or a clone replaces the spline.
    const VectorSpline* s = m_spline.get();
    if (dynamic_cast<const Linear*>(s))
        return linear;
    if (dynamic_cast<const Cubic*>(s))
        return cubic;
    if (dynamic_cast<const Curve*>(s))
        return curve;
    log_error("Unreachable point in function enum tev::SCKSpline::SplineType __thiscall "
              "tev::SCKSpline::spline_type(void) const reached.",
              "sckspline", 93);
    return linear;
}

void SCKSpline::set_spline_type(SplineType type)
{
    // Returning early matters: rebuilding a spline of the same kind from its times and values
    // would lose its tangents or curvatures.
    if (type == spline_type())
        return;
    VectorSpline* made = nullptr;
    switch (type) {
    case linear: made = new Linear; break;
    case cubic: made = new Cubic; break;
    case curve: made = new Curve; break;
    }
    if (!made) {
        // The spline is left as it is: giving it its own keys back would reset its tangents or
        // curvatures.
        log_error("Unreachable point in function void __thiscall "
                  "tev::SCKSpline::set_spline_type(enum tev::SCKSpline::SplineType) reached.",
                  "sckspline", 119);
        return;
    }
    SharedPtr<VectorSpline> fresh(made);
    VectorSpline::KeyMap keys;
    m_spline->get_keys(keys);
    fresh->set_keys(keys);
    m_spline = fresh;
}

VectorSpline& SCKSpline::mutable_spline()
{
    // The clone keeps the spline's actual kind. Do not hold the returned reference while the
    // controller is copied or its spline replaced: after a copy, edits through it would reach both
    // controllers.
    if (m_spline.use_count() > 1)
        m_spline = SharedPtr<VectorSpline>(rtti::clone(m_spline.get()));
    return *m_spline;
}

void SCKSpline::add_key(float time, const VectorD<float>& value, float curvature)
{
    // Fetched before the cast, because a shared spline is replaced by its clone here and the key
    // must go into that new object.
    VectorSpline& s = mutable_spline();
    if (auto* c = dynamic_cast<Curve*>(&s))
        c->set_key(time, value, curvature);
    else
        s.set_key(time, value);
}

TStream& operator<<(TStream& s, SCKSpline::SplineType v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, SCKSpline::SplineType& v) { return rtti::read_enum(s, v); }

} // namespace tev
