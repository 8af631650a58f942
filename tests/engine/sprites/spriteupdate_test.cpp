// The update walk visits only the children that wake (their state test holds, or they died) and
// keeps that list between frames, skipping those on it that have nothing to do. These tests change
// the tree between frames and inside updates and check that every sprite is updated exactly as a
// walk over all the children updates it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/sprites/spritenode.h"

namespace tev::test {
namespace {

using testing::ElementsAre;

// A tree of logging sprites and plain ones (which may have nothing to do) changed by seeded random
// steps, between frames and from inside the logging sprites' own updates. Two worlds built from the
// same seed take the same steps as long as they update the same sprites in the same order. A plain
// sprite skipped wrongly shows in its children's and controllers' journal lines, and in its started
// and prepared flags and its timer's time, which the shape holds.
class UpdateWorld {
public:
    // A sprite that may take a random step after its own update (its later siblings see it).
    class Busy : public NoteSprite {
    public:
        Busy(UpdateWorld& world, const std::string& tag) : NoteSprite(&world.journal, tag.c_str()), m_world(world) {}
        void update(const int& time) override
        {
            NoteSprite::update(time);
            if (m_world.meddling && m_world.pick(4) == 0)
                m_world.step(true);
        }

    private:
        UpdateWorld& m_world;
    };

    // full: every frame walks all the children (each child's state test is set again, unchanged,
    // before the frame, which makes every parent list its children anew).
    UpdateWorld(unsigned seed, bool full) : m_rng(seed), m_full(full)
    {
        add_node();
        for (int i = 0; i < 12; ++i)
            nodes[std::size_t(pick(int(nodes.size())))]->add_child(add_node());
    }

    void frame(int time)
    {
        if (m_full) {
            for (auto& n : nodes)
                n->set_state_condition(n->state_mask(), n->state_value());
        }
        meddling = true;
        SpriteBase::tick(*nodes[0], time);
        meddling = false;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // One change to a random sprite below the root. Inside an update only the state, the state
    // test, death, new children and the place change; between frames also order, parent,
    // visibility, timer, the inherited state, controllers and stops.
    void step(bool inside)
    {
        static constexpr int k_inside[] = {0, 1, 2, 3, 10};
        const int kind = inside ? k_inside[pick(5)] : pick(13);
        Sprite& s = *nodes[1 + std::size_t(pick(int(nodes.size()) - 1))];
        Sprite* parent = s.parent_sprite();
        switch (kind) {
        case 0:
            s.set_state_word(u32(pick(4)));
            break;
        case 1: {
            const u32 mask = u32(pick(3));
            s.set_state_condition(mask, mask & u32(pick(4)));
            break;
        }
        case 2:
            if (pick(6) == 0)
                s.kill();
            else
                s.set_state_bits(1, u32(pick(2)));
            break;
        case 3: {
            Sprite& to = *nodes[std::size_t(pick(int(nodes.size())))];
            Sprite* before = to.children().empty() || pick(2) ? nullptr : to.first_child();
            to.add_child(add_node(), before);
            break;
        }
        case 4:
            if (parent)
                parent->reorder_child(&s, pick(2) ? nullptr : parent->first_child());
            break;
        case 5:
            s.set_hidden(s.is_visible(false));
            break;
        case 6: {
            SharedPtr<Sprite> keep(&s);
            Sprite& to = *nodes[std::size_t(pick(int(nodes.size())))];
            if (&to == &s || to.is_descendant_of(&s))
                break;
            if (parent)
                parent->remove_child(&s);
            to.add_child(keep);
            break;
        }
        case 7:
            s.set_timer(make_timer(40, SpriteTimer::loop));
            break;
        case 8:
            s.set_inherit_bits(IF_STATE, pick(2) ? IF_STATE : 0);
            break;
        case 9:
            nodes[std::size_t(pick(int(nodes.size())))]->set_state_word(u32(pick(4)));
            break;
        case 10:
            s.set_position(Vector2<float>(float(pick(3)), 0.0f));
            break;
        case 11:
            s.add_controller(SharedPtr<SpriteBase>(new Probe(&journal, s.name().str() + "c")));
            break;
        default:
            s.stop_all();
            break;
        }
    }

    std::string shape(const Sprite& s) const
    {
        std::string out = s.name().str() + (s.is_dead() ? "+" : "") + (s.is_started() ? "" : "!") +
                          (s.is_prepared() ? "" : "~");
        if (const SpriteTimer* t = s.timer())
            out += "@" + std::to_string(t->current_time());
        out += "(";
        for (const SharedPtr<Sprite>& c : s.children())
            out += c ? shape(*c) : std::string("_");
        return out + ")";
    }

    std::vector<std::string> journal;
    std::vector<SharedPtr<Sprite>> nodes;
    bool meddling = false;

private:
    // The root logs; below it about half the sprites are plain.
    SharedPtr<Sprite> add_node()
    {
        const std::string tag = "n" + std::to_string(nodes.size());
        if (!nodes.empty() && pick(2) == 0) {
            nodes.push_back(SharedPtr<Sprite>(new Sprite));
            nodes.back()->set_name(StrCache(tag));
        } else {
            nodes.push_back(SharedPtr<Sprite>(new Busy(*this, tag)));
        }
        return nodes.back();
    }

    std::mt19937 m_rng;
    bool m_full;
};

TEST_F(SpriteNodeTest, UpdatesSkippingRestingChildrenMatchAWalkOverAllOfThem)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        UpdateWorld listed(seed, false);
        UpdateWorld full(seed, true);
        std::mt19937 frames(seed);
        for (int time = 1; time <= 40; ++time) {
            // Some frames pass with no change between them, so the kept lists are used.
            const int steps = frames() % 3 == 0 ? 0 : 1 + int(frames() % 3);
            for (int i = 0; i < steps; ++i) {
                listed.step(false);
                full.step(false);
            }
            listed.frame(time * 10);
            full.frame(time * 10);
            ASSERT_EQ(listed.journal, full.journal) << "seed " << seed << " time " << time;
            ASSERT_EQ(listed.shape(*listed.nodes[0]), full.shape(*full.nodes[0]))
                << "seed " << seed << " time " << time;
        }
    }
}

// Single changes, each after a frame that left the children listed: the next frame updates the
// child the change concerns as a full walk would.
TEST_F(SpriteNodeTest, AChildChangedAfterItsParentListedItsChildrenIsUpdatedAsBefore)
{
    struct Case {
        const char* what;
        std::function<void(Sprite& parent, NoteSprite& resting, NoteSprite& awake, SharedPtr<NoteSprite> spare)> change;
        std::vector<std::string> next;
    };
    const std::vector<Case> cases = {
        {"resting child's state test comes to hold",
         [](Sprite&, NoteSprite& r, NoteSprite&, auto) { r.set_state_word(1); },
         {"p:update@20", "r:update@20", "a:update@20"}},
        {"resting child's state test is dropped",
         [](Sprite&, NoteSprite& r, NoteSprite&, auto) { r.reset_state_condition(); },
         {"p:update@20", "r:update@20", "a:update@20"}},
        {"awake child's state test fails",
         [](Sprite&, NoteSprite&, NoteSprite& a, auto) { a.set_state_condition(2, 2); },
         {"p:update@20"}},
        {"the parent's state reaches an inheriting child",
         [](Sprite& p, NoteSprite& r, NoteSprite&, auto) {
             r.add_inherit_flags(IF_STATE);
             p.set_state_word(1);
         },
         {"p:update@20", "r:update@20", "a:update@20"}},
        {"awake child gets a timer",
         [](Sprite&, NoteSprite&, NoteSprite& a, auto) { a.set_timer(make_timer(40, SpriteTimer::loop)); },
         {"p:update@20", "a:start", "a:update@20"}},
        {"awake child is hidden, then shown",
         [](Sprite&, NoteSprite&, NoteSprite& a, auto) {
             a.set_hidden(true);
             a.set_hidden(false);
         },
         {"p:update@20", "a:update@20"}},
        {"awake child is killed",
         [](Sprite&, NoteSprite&, NoteSprite& a, auto) { a.kill(); },
         {"p:update@20", "a:stop"}},
        {"a child is added first",
         [](Sprite& p, NoteSprite&, NoteSprite&, SharedPtr<NoteSprite> s) { p.add_child(s, p.first_child()); },
         {"p:update@20", "s:start", "s:update@20", "a:update@20"}},
        {"awake child is moved before the resting one",
         [](Sprite& p, NoteSprite& r, NoteSprite& a, auto) { p.reorder_child(&a, &r); },
         {"p:update@20", "a:update@20"}},
        {"awake child is removed",
         [](Sprite& p, NoteSprite&, NoteSprite& a, auto) { p.remove_child(&a); },
         {"p:update@20"}},
        {"awake child is moved under the resting one",
         [](Sprite& p, NoteSprite& r, NoteSprite& a, auto) {
             SharedPtr<Sprite> keep(&a);
             p.remove_child(&a);
             r.add_child(keep);
             r.set_state_word(1);
         },
         {"p:update@20", "r:update@20", "a:start", "a:update@20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = note("p");
        auto r = note("r");
        r->set_state_condition(1, 1);
        auto a = note("a");
        p->add_child(r);
        p->add_child(a);
        SpriteBase::tick(*p, 10);
        p->update(15);
        take();
        c.change(*p, *r, *a, note("s"));
        take();
        p->update(20);
        EXPECT_EQ(take(), c.next);
    }
}

// Changes made by a child's update reach the rest of the same walk: a later sibling woken is
// updated, one put to rest is not.
TEST_F(SpriteNodeTest, AChildWokenOrPutToRestDuringTheWalkIsTreatedAsAFullWalkWould)
{
    struct Waker : NoteSprite {
        using NoteSprite::NoteSprite;
        void update(const int& time) override
        {
            NoteSprite::update(time);
            if (action)
                action();
        }
        std::function<void()> action;
    };
    auto p = note("p");
    SharedPtr<Waker> w(new Waker(&journal, "w"));
    auto later = note("later");
    later->set_state_condition(1, 1);
    auto other = note("other");
    p->add_child(w);
    p->add_child(later);
    p->add_child(other);
    SpriteBase::tick(*p, 10);
    p->update(15); // listed: w and other
    take();

    w->action = [&] { later->set_state_word(1); };
    p->update(20);
    EXPECT_THAT(take(), ElementsAre("p:update@20", "w:update@20", "later:start", "later:update@20", "other:update@20"));

    w->action = [&] { other->set_state_condition(1, 1); };
    p->update(30);
    EXPECT_THAT(take(), ElementsAre("p:update@30", "w:update@30", "later:update@30"));
    w->action = nullptr;
    p->update(40);
    EXPECT_THAT(take(), ElementsAre("p:update@40", "w:update@40", "later:update@40"));
}

} // namespace
} // namespace tev::test
