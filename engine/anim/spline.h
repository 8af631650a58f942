#pragma once

// Splines: a float time mapped to a value by interpolating between keys. The family is the class
// template Spline<K, V>; its kinds are LinearSpline (straight interpolation), CubicSpline (Hermite
// segments with tangents cached from the values) and CurveSpline (each segment eased by the
// curvature of the key that ends it). The VectorD<float> instances are registered by name and
// stored polymorphically inside controller records; LinearSpline<float, Color> is the colour
// spline of the screen fades (colorspline.h).
//
// Binary records carry no version byte of their own: a 4-byte key count, then per key the time
// and the kind's key record. Only the linear kind has a text form; the others write and read
// nothing as text.
//
// Times are compared exactly. A NaN time is never stored: setters ignore it and readers refuse it.

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <type_traits>

#include "engine/anim/vectord.h"
#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/base/typedesc.h"

namespace tev {

template <class K, class V>
class Spline : public SharedObject, public TextIO {
public:
    using KeyMap = std::map<K, V>;

    // Evaluates a spline at rising times without searching its keys. It holds a plain pointer to
    // the spline, which must outlive it and keep the keys it has not passed yet.
    class Tracker {
    public:
        virtual ~Tracker() = default;
        virtual K time() const = 0;
        // The value at the current time.
        virtual const V& value() = 0;
        // The last key has been passed.
        virtual bool at_end() const = 0;
        virtual void advance(K step) = 0;
        virtual void set_time(K time) = 0;
    };

    Spline() = default;
    Spline(const Spline&) = default;
    ~Spline() override = default;

    void write(BStream& s) const override = 0;
    void read(BStream& s) override = 0;
    // No text form here: writes nothing, reads no token.
    void write(TStream& s) const override { (void)s; }
    void read(TStream& s) override { (void)s; }
    void write_text(TStream& s) const { write(s); }
    void read_text(TStream& s) { read(s); }

    // Without keys: the default value, times 0, and a tracker at its end with the default value.
    virtual V value(K time) const = 0;
    virtual SharedPtr<Tracker> tracker() const = 0;
    virtual K start_time() const = 0;
    virtual K end_time() const = 0;
    // The key nearest to the time; a tie goes to the earlier key.
    virtual K nearest_key(K time) const = 0;
    virtual bool empty() const = 0;
    virtual unsigned key_count() const = 0;
    // Exactly the spline's times and values (tangents and curvatures are not exported).
    virtual void get_keys(KeyMap& out) const = 0;
    virtual void set_keys(const KeyMap& in) = 0;
    // Adds a key or replaces the value at that time.
    virtual void set_key(K time, const V& value) = 0;
    // Erases the key at exactly that time; the number erased (0 or 1).
    virtual std::size_t remove_key(K time) = 0;
    virtual void clear() = 0;
    // Adds the offset to every key's value.
    virtual void shift_values(const V& offset) = 0;
    // The key's record moves to the other time, replacing a key there. From a time without a key,
    // the other time gets the kind's default record. Nothing when the times are equal.
    virtual void move_key(K from, K to) = 0;
};

// ---------------------------------------------------------------------------------------------
// How each value type is stored inside a spline record.

// Binary: VectorD<float> as count and components, Color as its 16 bytes. Text: VectorD<float> in
// braces, Color in its parenthesised form.
AutoStream& write_spline_value(AutoStream& s, const VectorD<float>& v);
AutoStream& read_spline_value(AutoStream& s, VectorD<float>& v);
AutoStream& write_spline_value(AutoStream& s, const Color& c);
AutoStream& read_spline_value(AutoStream& s, Color& c);
TStream& write_spline_value(TStream& s, const VectorD<float>& v);
TStream& read_spline_value(TStream& s, VectorD<float>& v);
TStream& write_spline_value(TStream& s, const Color& c);
TStream& read_spline_value(TStream& s, Color& c);

// Fewest bytes of a value's binary form.
template <class V>
struct SplineValueSize;
template <class T>
struct SplineValueSize<VectorD<T>> : std::integral_constant<u32, 4> {};
template <>
struct SplineValueSize<Color> : std::integral_constant<u32, 16> {};

// A key time read from a record: NaN would break the key order, so it is refused as damaged data.
void check_key_time(Stream& s, float time);

// ---------------------------------------------------------------------------------------------
// The common body of the kinds: the ordered map of key records and everything that only needs
// the value inside a record. R is the kind's key record (the value itself for the linear kind).

template <class K, class V, class R>
class KeyedSpline : public Spline<K, V> {
public:
    using typename Spline<K, V>::KeyMap;
    using typename Spline<K, V>::Tracker;
    using Records = std::map<K, R>;
    using Iterator = typename Records::const_iterator;
    using Spline<K, V>::write;
    using Spline<K, V>::read;

    static const V& value_of(const R& r)
    {
        if constexpr (std::is_same_v<R, V>)
            return r;
        else
            return r.value;
    }
    static V& value_of(R& r)
    {
        if constexpr (std::is_same_v<R, V>)
            return r;
        else
            return r.value;
    }

    const Records& records() const { return m_keys; }

    void write(BStream& s) const override
    {
        AutoStream& out = s;
        write_count(s, m_keys.size());
        for (const auto& [time, record] : m_keys) {
            out << time;
            write_record(s, record);
        }
    }

    // Erases every key first. A short record keeps the keys read before it.
    void read(BStream& s) override
    {
        AutoStream& in = s;
        m_keys.clear();
        changed();
        const u32 count = read_count(s, 4 + record_min_size());
        for (u32 i = 0; i < count; ++i) {
            K time;
            in >> time;
            check_key_time(s, time);
            auto it = m_keys.insert_or_assign(m_keys.end(), time, default_record());
            read_record(s, it->second);
        }
    }

    V value(K time) const override
    {
        if (m_keys.empty())
            return V();
        const auto next = m_keys.upper_bound(time);
        if (next == m_keys.begin())
            return value_of(next->second);
        if (next == m_keys.end())
            return value_of(std::prev(next)->second);
        return segment(std::prev(next), next, time);
    }

    SharedPtr<Tracker> tracker() const override { return SharedPtr<Tracker>(new MyTracker(this)); }

    K start_time() const override { return m_keys.empty() ? K() : m_keys.begin()->first; }
    K end_time() const override { return m_keys.empty() ? K() : std::prev(m_keys.end())->first; }

    K nearest_key(K time) const override
    {
        if (m_keys.empty())
            return K();
        const auto next = m_keys.upper_bound(time);
        if (next == m_keys.begin())
            return next->first;
        if (next == m_keys.end())
            return std::prev(next)->first;
        const auto before = std::prev(next);
        return std::abs(next->first - time) < std::abs(time - before->first) ? next->first : before->first;
    }

    bool empty() const override { return m_keys.empty(); }
    unsigned key_count() const override { return static_cast<unsigned>(m_keys.size()); }

    void get_keys(KeyMap& out) const override
    {
        out.clear();
        for (const auto& [time, record] : m_keys)
            out.emplace_hint(out.end(), time, value_of(record));
    }

    void set_keys(const KeyMap& in) override
    {
        clear();
        for (const auto& [time, value] : in)
            this->set_key(time, value);
    }

    std::size_t remove_key(K time) override
    {
        const std::size_t n = m_keys.erase(time);
        changed();
        return n;
    }

    void clear() override
    {
        m_keys.clear();
        changed();
    }

    void shift_values(const V& offset) override
    {
        for (auto& entry : m_keys)
            value_of(entry.second) += offset;
        changed();
    }

    void move_key(K from, K to) override
    {
        if (from == to || std::isnan(from) || std::isnan(to))
            return;
        auto source = m_keys.try_emplace(from, default_record()).first;
        m_keys.insert_or_assign(to, source->second);
        m_keys.erase(from);
        changed();
    }

protected:
    KeyedSpline() = default;
    KeyedSpline(const KeyedSpline&) = default;

    // The value inside the segment from p to n (p the key before n) at the time; the time may lie
    // outside the segment when a tracker extrapolates.
    virtual V segment(Iterator p, Iterator n, K time) const = 0;
    // The keys changed.
    virtual void changed() {}
    // What a key created without a value holds.
    virtual R default_record() const { return R(); }

    static u32 record_min_size()
    {
        if constexpr (std::is_same_v<R, V>)
            return SplineValueSize<V>::value;
        else
            return R::min_size;
    }
    static void write_record(BStream& s, const R& r)
    {
        if constexpr (std::is_same_v<R, V>)
            write_spline_value(s, r);
        else
            r.write(s);
    }
    static void read_record(BStream& s, R& r)
    {
        if constexpr (std::is_same_v<R, V>)
            read_spline_value(s, r);
        else
            r.read(s);
    }

    Records m_keys;

private:
    class MyTracker : public Tracker {
    public:
        explicit MyTracker(const KeyedSpline* spline) : m_spline(spline)
        {
            const Records& keys = spline->m_keys;
            m_cursor = keys.begin();
            if (m_cursor == keys.end())
                return;
            m_time = m_cursor->first;
            m_value = value_of(m_cursor->second);
            ++m_cursor;
        }

        K time() const override { return m_time; }
        bool at_end() const override { return m_cursor == m_spline->m_keys.end(); }
        void advance(K step) override
        {
            m_time += step;
            m_valid = false;
        }
        void set_time(K time) override
        {
            m_time = time;
            m_valid = false;
        }

        // The cursor only moves forward: a time that goes back is evaluated on the current segment
        // (extrapolating before its start), and once past the last key the value stays the last one.
        const V& value() override
        {
            if (m_valid)
                return m_value;
            m_valid = true;
            const Records& keys = m_spline->m_keys;
            if (m_cursor == keys.end())
                return m_value;
            while (m_cursor != keys.end() && m_time > m_cursor->first)
                ++m_cursor;
            if (m_cursor == keys.end())
                m_value = value_of(std::prev(m_cursor)->second);
            else
                m_value = m_spline->segment(std::prev(m_cursor), m_cursor, m_time);
            return m_value;
        }

    private:
        const KeyedSpline* m_spline;
        Iterator m_cursor;
        K m_time = K();
        V m_value = V();
        bool m_valid = true;
    };
};

// ---------------------------------------------------------------------------------------------

template <class K, class V>
class LinearSpline : public KeyedSpline<K, V, V> {
    using Base = KeyedSpline<K, V, V>;

public:
    using typename Base::Iterator;
    using typename Base::KeyMap;
    using Base::read;
    using Base::write;

    LinearSpline() = default;
    LinearSpline(const LinearSpline&) = default;
    ~LinearSpline() override = default;

    void set_keys(const KeyMap& in) override
    {
        this->m_keys.clear();
        for (const auto& [time, value] : in)
            set_key(time, value);
    }

    void set_key(K time, const V& value) override
    {
        if (!std::isnan(time))
            this->m_keys.insert_or_assign(time, value);
    }

    // "{", each key as its time, ", " and its value, a blank between keys, "}".
    void write(TStream& s) const override
    {
        s << "{";
        bool first = true;
        for (const auto& [time, value] : this->m_keys) {
            if (!first)
                s << " ";
            first = false;
            s << time << ", ";
            write_spline_value(s, value);
        }
        s << "}";
    }

    // Erases every key, passes over the opening token, then reads "time , value" pairs up to "}".
    // A repeated time keeps the value read last; keys read before a failure stay.
    void read(TStream& s) override
    {
        this->m_keys.clear();
        s.skip_token();
        while (!s.is("}")) {
            K time;
            s >> time;
            s.expect(",");
            V value;
            read_spline_value(s, value);
            if (std::isnan(time))
                s.error("invalid key time.");
            this->m_keys.insert_or_assign(time, std::move(value));
        }
        s.skip_token();
    }

protected:
    // a + ((b - a) * (t - t0)) / (t1 - t0).
    V segment(Iterator p, Iterator n, K time) const override
    {
        const V& a = p->second;
        const V& b = n->second;
        return a + ((b - a) * (time - p->first)) / (n->first - p->first);
    }
};

// ---------------------------------------------------------------------------------------------

// A cubic key: its value and the tangents of the segments that start (out) and end (in) at it.
// The tangents are a cache of the spline; only the value is stored.
template <class V>
struct CubicRecord : BinaryIO {
    static constexpr u32 min_size = SplineValueSize<V>::value;

    V value;
    mutable V out_tangent;
    mutable V in_tangent;

    CubicRecord() = default;
    explicit CubicRecord(const V& v) : value(v) {}

    void write(BStream& s) const override { write_spline_value(s, value); }
    void read(BStream& s) override { read_spline_value(s, value); }
};

template <class K, class V>
class CubicSpline : public KeyedSpline<K, V, CubicRecord<V>> {
    using Base = KeyedSpline<K, V, CubicRecord<V>>;

public:
    using ValueRecord = CubicRecord<V>;
    using typename Base::Iterator;
    using Base::read;
    using Base::write;

    CubicSpline() = default;
    CubicSpline(const CubicSpline&) = default;
    ~CubicSpline() override = default;

    // The value with empty tangents.
    void set_key(K time, const V& value) override
    {
        if (std::isnan(time))
            return;
        this->m_keys.insert_or_assign(time, ValueRecord(value));
        m_tangents_valid = false;
    }

    bool tangents_valid() const { return m_tangents_valid; }

protected:
    void changed() override { m_tangents_valid = false; }

    // The Hermite form over the segment's values and tangents, computed for every key first when
    // the cache is stale. The tangents are value differences, not scaled by the segment's length.
    V segment(Iterator p, Iterator n, K time) const override
    {
        if (!m_tangents_valid)
            compute_tangents();
        const float s = (time - p->first) / (n->first - p->first);
        const float s2 = s * s;
        const float s3 = s2 * s;
        const float h00 = 2 * s3 - 3 * s2 + 1;
        const float h10 = s3 - 2 * s2 + s;
        const float h01 = 3 * s2 - 2 * s3;
        const float h11 = s3 - s2;
        return p->second.value * h00 + p->second.out_tangent * h10 + n->second.value * h01 +
               n->second.in_tangent * h11;
    }

private:
    // First key: out = P1 - P0. Last key: in = Pn - Pn-1. Every other key: out = in =
    // D0 + 0.5 (D0 - D1), with D0 the difference to the key before and D1 to the key after.
    void compute_tangents() const
    {
        m_tangents_valid = true;
        const auto& keys = this->m_keys;
        if (keys.size() < 2)
            return;
        const auto first = keys.begin();
        const auto last = std::prev(keys.end());
        first->second.out_tangent = std::next(first)->second.value - first->second.value;
        last->second.in_tangent = last->second.value - std::prev(last)->second.value;
        for (auto it = std::next(first); it != last; ++it) {
            const V d0 = it->second.value - std::prev(it)->second.value;
            const V d1 = std::next(it)->second.value - it->second.value;
            it->second.out_tangent = d0 + (d0 - d1) * 0.5f;
            it->second.in_tangent = it->second.out_tangent;
        }
    }

    mutable bool m_tangents_valid = false;
};

// ---------------------------------------------------------------------------------------------

// A curve key: its value and the curvature of the segment that ends at it (0.5 straight, below it
// fast then slow, above it slow then fast; negative: none given).
template <class V>
struct CurveRecord : BinaryIO {
    static constexpr u32 min_size = SplineValueSize<V>::value + 4;

    V value;
    float curvature = -1.0f;

    CurveRecord() = default;
    CurveRecord(const V& v, float c) : value(v), curvature(c) {}

    void write(BStream& s) const override
    {
        write_spline_value(s, value);
        static_cast<AutoStream&>(s) << curvature;
    }
    void read(BStream& s) override
    {
        read_spline_value(s, value);
        static_cast<AutoStream&>(s) >> curvature;
    }
};

// The eased fraction of a curve segment at its fraction s: s / (k + (1 - k) s), k = tan(c pi / 2).
// A curvature outside 0 to 1 (none given, NaN, or one that would put a pole inside the segment) is
// taken as 0.5 below 0 and as 1 above; at 1 the segment holds its start value up to its end. Where
// the formula has no value (0 / 0 at the start of a segment of curvature 0) it gives 0.
float curve_fraction(float curvature, float s);

template <class K, class V>
class CurveSpline : public KeyedSpline<K, V, CurveRecord<V>> {
    using Base = KeyedSpline<K, V, CurveRecord<V>>;

public:
    using ValueRecord = CurveRecord<V>;
    using typename Base::Iterator;
    using Base::read;
    using Base::write;

    CurveSpline() = default;
    CurveSpline(const CurveSpline&) = default;
    ~CurveSpline() override = default;

    // The value with curvature 0.5.
    void set_key(K time, const V& value) override
    {
        if (!std::isnan(time))
            this->m_keys.insert_or_assign(time, ValueRecord(value, 0.5f));
    }

    // The key is found or made; its value is replaced; a key without curvature gets 0.5; then a
    // curvature of 0 or above replaces it (a negative one keeps what the key had).
    void set_key(K time, const V& value, float curvature)
    {
        if (std::isnan(time))
            return;
        ValueRecord& r = this->m_keys.try_emplace(time, default_record()).first->second;
        r.value = value;
        if (r.curvature < 0.0f)
            r.curvature = 0.5f;
        if (curvature >= 0.0f)
            r.curvature = curvature;
    }

    // The curvature of the key at that time; -1 without such a key.
    float curvature(K time) const
    {
        const auto it = this->m_keys.find(time);
        return it == this->m_keys.end() ? -1.0f : it->second.curvature;
    }

protected:
    // The one-component vector (0) without curvature.
    ValueRecord default_record() const override { return ValueRecord(V(0.0f), -1.0f); }

    V segment(Iterator p, Iterator n, K time) const override
    {
        const float s = (time - p->first) / (n->first - p->first);
        const float u = curve_fraction(n->second.curvature, s);
        const V& a = p->second.value;
        return a + (n->second.value - a) * u;
    }
};

extern template class KeyedSpline<float, VectorD<float>, VectorD<float>>;
extern template class KeyedSpline<float, VectorD<float>, CubicRecord<VectorD<float>>>;
extern template class KeyedSpline<float, VectorD<float>, CurveRecord<VectorD<float>>>;
extern template class LinearSpline<float, VectorD<float>>;
extern template class CubicSpline<float, VectorD<float>>;
extern template class CurveSpline<float, VectorD<float>>;

using VectorSpline = Spline<float, VectorD<float>>;

// The registration block of the splines over VectorD<float> (run by register_all).
void register_spline_types();

} // namespace tev

template <class K, class V>
struct tev::rtti::TypeNameText<tev::Spline<K, V>> {
    static std::string text()
    {
        return template_type_name("class tev::Spline", {TypeNameText<K>::text(), TypeNameText<V>::text()});
    }
};
template <class K, class V>
struct tev::rtti::TypeNameText<tev::LinearSpline<K, V>> {
    static std::string text()
    {
        return template_type_name("class tev::LinearSpline", {TypeNameText<K>::text(), TypeNameText<V>::text()});
    }
};
template <class K, class V>
struct tev::rtti::TypeNameText<tev::CubicSpline<K, V>> {
    static std::string text()
    {
        return template_type_name("class tev::CubicSpline", {TypeNameText<K>::text(), TypeNameText<V>::text()});
    }
};
template <class K, class V>
struct tev::rtti::TypeNameText<tev::CurveSpline<K, V>> {
    static std::string text()
    {
        return template_type_name("class tev::CurveSpline", {TypeNameText<K>::text(), TypeNameText<V>::text()});
    }
};
