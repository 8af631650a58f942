#pragma once

// Smears a moving sprite along its recent path, like a comet's tail. Each update records the
// sprite's world matrix, keeping a short history; each vertex is then drawn where its point of the
// sprite was some time ago, the delay growing with the vertex's distance from the pivot: the pivot
// shows the present, the farthest corner the state of trail_length milliseconds earlier.

#include <cstddef>
#include <deque>

#include "engine/base/geometry.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/sprites/controller.h"

namespace tev {

class TrailDeformer : public SpriteDeformer {
public:
    // How a vertex's distance from the pivot is measured.
    enum DistanceMode : i32 {
        euclidean = 0,
        horizontal = 1,
        vertical = 2,
    };

    struct Sample {
        // Milliseconds since the timer's start.
        i32 time = 0;
        Matrix3 matrix;
    };

    // The longest history kept, whatever the trail length and interval say (a trail of many
    // seconds sampled every frame would otherwise grow without end).
    static constexpr std::size_t max_samples = 4096;

    TrailDeformer() = default;
    // Every field, the samples and the extent included.
    TrailDeformer(const TrailDeformer& other) = default;
    ~TrailDeformer() override = default;

    // Version 1: the SpriteDeformer record, trail_length, sample_interval, distance_mode (from 1).
    // The samples and the extent are not stored.
    void write(BStream& s) const override;
    void read(BStream& s) override;

    // Starts, forgets the samples and measures the extent of the sprite's rectangle.
    void start() override;
    // The base update, then one recording step.
    void update(const int& time) override;
    // Places the vertex where its point of the sprite was, delayed by its distance.
    void deform(Vertex& vertex) override;

    // The distance of a local point from the pivot in the chosen measure; an unknown mode logs and
    // gives 0.
    float calculate_distance(Vector2<float> p) const;

    i32 trail_length() const { return m_trail_length; }
    void set_trail_length(i32 ms) { m_trail_length = ms; }
    i32 sample_interval() const { return m_sample_interval; }
    void set_sample_interval(i32 ms) { m_sample_interval = ms; }
    i32 distance_mode() const { return m_distance_mode; }
    void set_distance_mode(i32 mode) { m_distance_mode = mode; }
    const std::deque<Sample>& samples() const { return m_samples; }
    float extent() const { return m_extent; }

private:
    i32 m_trail_length = 500;
    i32 m_sample_interval = 10;
    i32 m_distance_mode = euclidean;
    std::deque<Sample> m_samples;
    float m_extent = 1.0f;
};

} // namespace tev

TEV_TYPE_NAME(tev::TrailDeformer, "class tev::TrailDeformer");
