/*
 * Gives the sprite-node tests sprites whose behaviour can be observed from outside. The fixture
 * first registers the types, then its make builds a sprite with name, position and size, while its
 * note builds one that writes its hook calls into the fixture's journal. Quads are built in the
 * sprite's own coordinates, and deformers then shift their vertices in place. The type names at
 * the end must match the classes above them.
 */
#pragma once

// Pieces of the sprite-node tests: a sprite that logs its hooks, a sprite with one quad over its
// rectangle (as the image kinds build theirs), a deformer that moves vertices, and a fixture
// that registers them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/class.h"
#include "engine/base/registerall.h"
#include "engine/base/rtti.h"
#include "engine/render/artist.h"
#include "engine/sprites/sprite.h"
#include "tests/engine/sprites/spritetest.h"

namespace tev::test {

// Writes "<name>:<call>" into a shared journal.
class NoteSprite : public Sprite {
public:
    NoteSprite() = default;
    // Keeps the pointer and not a copy of the list, so the journal must outlive the sprite.
    NoteSprite(std::vector<std::string>* journal, const char* tag) : journal(journal)
    {
        set_name(StrCache(tag));
    }
    // A copy writes into the same journal as the original and also starts with the original's
    // prepare count.
    NoteSprite(const NoteSprite&) = default;

    void start() override
    {
        // Logged before the base runs, so this call stands ahead of whatever the base sets off.
        // update and on_visible_changed keep the same order.
        note("start");
        Sprite::start();
    }
    // Only logs, as on_kill does; neither passes the call on to the base, unlike the other hooks
    // here.
    void stop() override { note("stop"); }
    void update(const int& time) override
    {
        note("update@" + std::to_string(time));
        Sprite::update(time);
    }
    void on_kill() override { note("kill"); }
    void on_visible_changed(bool shown) override
    {
        note(shown ? "shown" : "unshown");
        Sprite::on_visible_changed(shown);
    }
    void prepare() override
    {
        // Counted and not logged, so the journal holds no prepare lines and a sprite without a
        // journal can still be counted.
        ++prepares;
        Sprite::prepare();
    }

    void note(const std::string& call)
    {
        // A default-built sprite has no journal and stays silent, so make<NoteSprite> gives one
        // that only counts.
        if (journal)
            journal->push_back(name().str() + ":" + call);
    }

    std::vector<std::string>* journal = nullptr;
    int prepares = 0;
};

// One quad over the own rectangle in the sprite's colour, submitted untextured.
class QuadSprite : public Sprite {
public:
    QuadSprite() = default;
    QuadSprite(const QuadSprite&) = default;

    void build_quads() override
    {
        SpriteQuad* q = set_quad_count(1);
        const Rect<float> r = local_rect();
        // The corners run around the rectangle, so v[0] and v[2] are opposite each other and are
        // enough to check position and size.
        q->v[0] = Vertex(r.x, r.y, m_color);
        q->v[1] = Vertex(r.x + r.width, r.y, m_color);
        q->v[2] = Vertex(r.x + r.width, r.y + r.height, m_color);
        q->v[3] = Vertex(r.x, r.y + r.height, m_color);
    }
    void draw_self(Artist& artist) override
    {
        Sprite::draw_self(artist);
        // Takes quad 0 without looking at the count, so the quads must have been built before the
        // sprite is drawn.
        artist.draw_quad(quads()[0].v);
    }
};

// Moves every vertex it deforms by the offset.
class ShiftDeformer : public SpriteDeformer {
public:
    ShiftDeformer() = default;
    explicit ShiftDeformer(Vector2<float> by) : offset(by) {}
    ShiftDeformer(const ShiftDeformer&) = default;

    void deform(Vertex& v) override
    {
        // Adds to what the vertex already holds, so a second pass over the same vertex shifts it
        // twice. It relies on build_quads writing fresh vertices first.
        v.x += offset.x;
        v.y += offset.y;
    }
    Vector2<float> offset;
};

void register_node_test_types();

inline constexpr float half_pi = 1.57079632679f;

// Both coordinates of a point within tol.
#define EXPECT_POINT_NEAR(actual, ex, ey, tol)                                                      \
    do {                                                                                           \
        const Vector2<float> p_ = (actual);                                                        \
        EXPECT_NEAR(p_.x, (ex), (tol));                                                            \
        EXPECT_NEAR(p_.y, (ey), (tol));                                                            \
    } while (0)

class SpriteNodeTest : public SpriteJournalTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the node types are added to what it has prepared.
        SpriteJournalTest::SetUp();
        register_node_test_types();
    }

    // T needs a default constructor, as everything else is set afterwards. The default size of 32
    // x 32 gives sprites an area that can be hit without further setup.
    template <class T = Sprite>
    static SharedPtr<T> make(const char* name = "", Vector2<float> position = {}, Vector2<float> size = {32, 32})
    {
        SharedPtr<T> s(new T);
        s->set_name(StrCache(name));
        s->set_position(position);
        s->set_size(size);
        return s;
    }

    // Unlike make, this sets neither position nor size; it serves tests of call order.
    SharedPtr<NoteSprite> note(const char* name)
    {
        return SharedPtr<NoteSprite>(new NoteSprite(&journal, name));
    }
};

inline std::vector<std::string> child_names(const Sprite& s)
{
    std::vector<std::string> out;
    for (const SharedPtr<Sprite>& c : s.children())
        out.push_back(c ? c->name().str() : "<empty>");
    return out;
}

} // namespace tev::test

// These lines stand outside the namespace and so spell the names in full. The text keeps the
// leading "class ", as type names in sprite records do.
TEV_TYPE_NAME(tev::test::NoteSprite, "class tev::test::NoteSprite");
TEV_TYPE_NAME(tev::test::QuadSprite, "class tev::test::QuadSprite");
TEV_TYPE_NAME(tev::test::ShiftDeformer, "class tev::test::ShiftDeformer");
