#pragma once

// The spline-keyed property controller: drives one numbered property of its owner (the parent it
// is attached to) with a spline evaluated at the timer's coefficient. Options shape the written
// value: random factors drawn at each start (chaos, per component or proportional), a gradual
// approach from the property's own value over the first milliseconds of a run (aspiration), and an
// additive mode that adds only the change of the spline value to whatever the property holds.
//
// The spline may be shared by copies of one prototype; it is changed only through mutable_spline,
// which makes the controller's own copy first.
//
// Only float and int properties are driven (ints rounded). Components the spline does not have
// keep the property's value; components beyond the property's count are dropped.

#include "engine/anim/keycontroller.h"
#include "engine/anim/spline.h"
#include "engine/anim/vectord.h"
#include "engine/base/sharedptr.h"
#include "engine/base/typedesc.h"

namespace tev {

class TStream;

class SCKSpline : public SCProperty {
public:
    enum SplineType : i32 {
        linear = 0,
        cubic = 1,
        curve = 2,
    };

    // An empty linear spline, no chaos, proportional, not additive, no aspiration.
    SCKSpline();
    // Shares the spline; the run-time vectors start empty.
    SCKSpline(const SCKSpline& other);
    ~SCKSpline() override = default;

    // Version 4: the SCProperty record, the spline as a shared object (versions 0 to 2: a bare
    // linear spline record), start_chaos and finish_chaos and proportional (from 1), additive (from
    // 2), aspiration (from 4). Fields an older record lacks keep their values.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The SCProperty keys, then "start_chaos", "finish_chaos", "proportional", "additive",
    // "aspiration", "spline_type" and "spline" (the linear text form; the other kinds have none and
    // keep their keys), all mandatory.
    void load(const SkinPath& path) override;

    // Takes back an additive contribution, draws the chaos factors, then starts and applies once.
    void start() override;
    void apply() override;

    void set_key(float time, const KeyRecord& key) override;
    void remove_key(float time) override;
    void clear_keys() override;
    void move_key(float from, float to) override;
    void key_times(std::set<float>& out) const override;
    // Clears the map; the number is the curvature for a curve spline, -1 otherwise.
    void get_keys(KeyMap& out) const override;
    bool has_keys() const override;
    // A float array of the interpolated value; untyped without keys.
    void key_value(float time, ValueArray& out) const override;
    float nearest_key(float time) const override;

    // Subtracts the value last added from the property and forgets it.
    virtual void remove_additive();

    SplineType spline_type() const;
    // Carries the times and values over into a new spline of that kind (tangents and curvatures
    // are not carried). Other controllers sharing the old spline keep it.
    void set_spline_type(SplineType type);
    const VectorSpline& spline() const { return *m_spline; }
    // The spline, copied first when it is shared.
    VectorSpline& mutable_spline();
    // Curvature is used by a curve spline only; negative means none given.
    void add_key(float time, const VectorD<float>& value, float curvature);

    float start_chaos() const { return m_start_chaos; }
    void set_start_chaos(float c) { m_start_chaos = c; }
    float finish_chaos() const { return m_finish_chaos; }
    void set_finish_chaos(float c) { m_finish_chaos = c; }
    bool proportional() const { return m_proportional; }
    void set_proportional(bool on) { m_proportional = on; }
    bool additive() const { return m_additive; }
    void set_additive(bool on) { m_additive = on; }
    i32 aspiration() const { return m_aspiration; }
    void set_aspiration(i32 ms) { m_aspiration = ms; }

    const VectorD<float>& start_factors() const { return m_start_factors; }
    const VectorD<float>& finish_factors() const { return m_finish_factors; }
    const VectorD<float>& last_value() const { return m_last_value; }

private:
    bool chaotic() const { return m_start_chaos > 0.0f || m_finish_chaos > 0.0f; }
    void draw_factors(VectorD<float>& factors, float chaos);
    // The owner's component count for the property; 0 without an owner (an unknown id logs
    // "Property not found." through the owner).
    int component_count() const;
    // False when there is no owner or the property is neither float nor int.
    bool read_property(int n, VectorD<float>& out) const;
    void write_property(const VectorD<float>& v) const;

    SharedPtr<VectorSpline> m_spline;
    float m_start_chaos = 0.0f;
    float m_finish_chaos = 0.0f;
    bool m_proportional = true;
    bool m_additive = false;
    i32 m_aspiration = 0;

    VectorD<float> m_start_factors;
    VectorD<float> m_finish_factors;
    VectorD<float> m_last_value;
};

TStream& operator<<(TStream& s, SCKSpline::SplineType v);
TStream& operator>>(TStream& s, SCKSpline::SplineType& v);

} // namespace tev

TEV_TYPE_NAME(tev::SCKSpline, "class tev::SCKSpline");
TEV_TYPE_NAME(tev::SCKSpline::SplineType, "enum tev::SCKSpline::SplineType");
