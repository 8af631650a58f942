#pragma once

// The bases of what is attached to a sprite to change it: controllers (driven over time by their
// parent's update) and deformers (handed each world-space vertex of their sprite's quads).
//
// Both live with the sprite tree rather than with the animation classes built on them, because a
// sprite holds its deformer and so needs them without the animation library.

#include "engine/base/typedesc.h"
#include "engine/sprites/spritebase.h"

namespace tev {

struct Vertex;

class SpriteController : public SpriteBase {
public:
    SpriteController() = default;
    // The SpriteBase copy, then both flags.
    SpriteController(const SpriteController& other) = default;
    ~SpriteController() override = default;

    // Version 2: the SpriteBase record, momentary (from 1), fleeting (from 2).
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The SpriteBase keys, then "momentary" and "fleeting" (both mandatory).
    void load(const SkinPath& path) override;

    // Transient, or the own state test fails: finished; else as SpriteBase.
    bool is_finished() override;
    // The controllers first, then apply unless momentary.
    void update(const int& time) override;
    // SpriteBase's start, then apply once.
    void start() override;
    // revert when fleeting.
    void stop() override;

    // Puts the effect on the sprite.
    virtual void apply() {}
    // Takes it away again.
    virtual void revert() {}

    bool momentary() const { return m_momentary; }
    void set_momentary(bool on) { m_momentary = on; }
    bool fleeting() const { return m_fleeting; }
    void set_fleeting(bool on) { m_fleeting = on; }

protected:
    // apply only at start.
    bool m_momentary = false;
    // Stopping reverts.
    bool m_fleeting = false;
};

class SpriteDeformer : public SpriteBase {
public:
    SpriteDeformer() = default;
    SpriteDeformer(const SpriteDeformer& other) = default;
    ~SpriteDeformer() override = default;

    // Version 0, then the SpriteBase record.
    void write(BStream& s) const override;
    void read(BStream& s) override;

    // Called by the sprite for each world-space vertex: deform when the own state test holds
    // (started, active and the parents are not looked at).
    virtual void apply(Vertex& vertex);
    // Changes the vertex in place.
    virtual void deform(Vertex& vertex) { (void)vertex; }
};

} // namespace tev

TEV_TYPE_NAME(tev::SpriteController, "class tev::SpriteController");
TEV_TYPE_NAME(tev::SpriteDeformer, "class tev::SpriteDeformer");
