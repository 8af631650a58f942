// The sprite node: children and their order, merge, find, inherit flags, visibility, the update
// walk, properties, data requests, cloning and the links a dying parent leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/base/classbase.h"
#include "engine/base/enumdesc.h"
#include "engine/base/rtticlone.h"
#include "tests/engine/sprites/spritenode.h"
#include "tests/support/logcapture.h"
#include "tests/support/registry_names.h"

namespace tev::test {

// Registers the helper classes with their base, which lets the rtti system resolve them by type.
// It has external linkage, unlike the helpers in the unnamed namespace below, so other translation
// units can call it.
void register_node_test_types()
{
    rtti::register_class<NoteSprite, Sprite>();
    rtti::register_class<QuadSprite, Sprite>();
    rtti::register_class<ShiftDeformer, SpriteDeformer>();
}

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Builds a plain sprite that only the returned pointer holds. The order is set before the caller
// adds it, because add_child reads it to choose the place in the list.
SharedPtr<Sprite> ordered(const char* name, i32 order)
{
    SharedPtr<Sprite> s(new Sprite);
    s->set_name(StrCache(name));
    s->set_order(order);
    return s;
}

// Looks each class up twice: in the table of registered names, which gives its block and its
// base's name, and in the live registry, whose class must really derive from that base.
TEST_F(SpriteNodeTest, TheNodeIsRegisteredUnderItsNames)
{
    const rtti::Registry& r = rtti::Registry::instance();
    for (const char* name : {"class tev::Sprite", "class tev::ResHandle<class tev::Sprite>"}) {
        const RegisteredName* row = nullptr;
        for (const RegisteredName& n : registered_names()) {
            if (std::string(n.name) == name)
                row = &n;
        }
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->block, Block::sprites);
        rtti::ClassBase* c = r.find_class(StrCache::intern(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->is_a(StrCache::intern(row->base))) << name;
    }
    // Pins the numbers behind the names, so reordering the enumerators fails here: a stored 1 has
    // to go on meaning ellipse.
    const rtti::EnumBase* shape = r.find_enum(StrCache("enum tev::SpriteShape"));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->value_of("rectangle"), 0);
    EXPECT_EQ(shape->value_of("ellipse"), 1);
    EXPECT_EQ(shape->value_of("visible"), 2);
    EXPECT_EQ(shape->value_of("parent"), 3);

    // Creation by name returns a SpriteBase pointer, which tells nothing about what was made; the
    // dynamic_cast shows that the object is a Sprite.
    std::unique_ptr<SpriteBase> made(rtti::create<SpriteBase>(StrCache("class tev::Sprite")));
    EXPECT_NE(dynamic_cast<Sprite*>(made.get()), nullptr);
}

TEST_F(SpriteNodeTest, ConstructionDefaults)
{
    Sprite s;
    EXPECT_EQ(s.size(), Vector2<float>(32, 32));
    EXPECT_EQ(s.scale(), Vector2<float>(1, 1));
    EXPECT_EQ(s.color(), Color(1, 1, 1, 1));
    EXPECT_EQ(s.pick_mode(), 1);
    EXPECT_EQ(s.shape(), shape_rectangle);
    // 96 is 32 + 64, so two flag bits are set from the start. Later tests rely on the default
    // flags carrying IF_STATE and IF_DATA without setting them.
    EXPECT_EQ(s.inherit(), 96u);
    // Children left at this default are appended, which is why the later tests read default
    // children back in the sequence they were added.
    EXPECT_EQ(s.order(), -1);
    EXPECT_EQ(s.visibility(), 0);
    EXPECT_TRUE(s.shown());
    EXPECT_FALSE(s.is_prepared());
    EXPECT_EQ(s.quad_count(), 0u);
    // A sprite without a parent is its own root, so callers need no null check on root().
    EXPECT_EQ(s.sprite(), &s);
    EXPECT_EQ(s.root(), &s);
}

// The list is not sorted by order. A new child goes directly before the first sibling with an
// equal order and otherwise to the end, so the list runs a; a b; a c b; a d c b; a d c b e, with
// order 5 behind the 7s.
TEST_F(SpriteNodeTest, ChildrenGoByOrderOrBeforeAGivenChild)
{
    Sprite parent;
    parent.add_child(ordered("a", -1));
    parent.add_child(ordered("b", 7));
    parent.add_child(ordered("c", 7));
    parent.add_child(ordered("d", 7)); // before the first child of its order
    parent.add_child(ordered("e", 5)); // no child of order 5: appended
    EXPECT_THAT(child_names(parent), ElementsAre("a", "d", "c", "b", "e"));

    // The false means that state conditions are ignored. The result is a plain pointer that owns
    // nothing, so it is good only as long as the parent keeps the sprite.
    Sprite* b = parent.find(StrCache("b"), false);
    parent.add_child(ordered("f", 5), b); // before wins over the order
    Sprite stranger;
    parent.add_child(ordered("g", -1), &stranger); // not a child: appended
    EXPECT_THAT(child_names(parent), ElementsAre("a", "d", "c", "f", "b", "e", "g"));
    EXPECT_EQ(b->parent(), &parent);

    // A null second argument moves the child to the end, giving a d c f e g b. The next call then
    // takes a from the front and puts it before e, giving d c f a e g b.
    parent.reorder_child(b, nullptr);
    parent.reorder_child(parent.first_child(), parent.find(StrCache("e"), false));
    EXPECT_THAT(child_names(parent), ElementsAre("d", "c", "f", "a", "e", "g", "b"));
    EXPECT_EQ(parent.next_child(parent.first_child())->name(), StrCache("c"));
    EXPECT_EQ(parent.prev_child(b)->name(), StrCache("g"));
    // Both ends of the list answer null, and so does a sprite that is not in it, so a sibling loop
    // can simply run until null.
    EXPECT_EQ(parent.prev_child(parent.first_child()), nullptr);
    EXPECT_EQ(parent.next_child(b), nullptr);
    EXPECT_EQ(parent.next_child(&stranger), nullptr);

    // Bad arguments are logged as errors and otherwise ignored. The count of seven afterwards
    // shows that neither the null nor the stranger changed the list.
    LogCapture errors("error");
    parent.add_child(SharedPtr<Sprite>());
    parent.reorder_child(nullptr, nullptr);
    parent.reorder_child(&stranger, nullptr);
    EXPECT_TRUE(errors.contains("Can't add null sprite"));
    EXPECT_TRUE(errors.contains("Can't reorder null sprite"));
    EXPECT_TRUE(errors.contains("Can't reorder absent sprite"));
    EXPECT_EQ(parent.children().size(), 7u);

    // Removing a sprite that is not a child leaves the list alone; a child leaves detached.
    parent.remove_child(&stranger);
    EXPECT_EQ(parent.children().size(), 7u);
    // The test holds no SharedPtr to this sprite, so b must not be used after the removal.
    parent.remove_child(b);
    EXPECT_EQ(parent.children().size(), 6u);
}

// A sprite that became its own ancestor would make walks down the children and climbs to the root
// endless. The refusal covers a direct self-add as well as a longer loop, and it leaves both lists
// and the parent links as they were.
TEST_F(SpriteNodeTest, AChildAddedBelowItselfIsRefused)
{
    auto top = make("top");
    auto mid = make("mid");
    top->add_child(mid);
    LogCapture errors("error");
    mid->add_child(top);
    top->add_child(top);
    EXPECT_TRUE(mid->children().empty());
    EXPECT_EQ(top->children().size(), 1u);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_TRUE(errors.contains("Can't add sprite below itself"));
}

TEST_F(SpriteNodeTest, AddingAttachesAndRestartsOnlyANewChild)
{
    auto parent = note("p");
    auto child = note("c");
    // The child has to be running before it is added, otherwise there would be no stop to observe.
    SpriteBase::tick(*child, 10);
    ASSERT_TRUE(child->is_started());
    // take() hands over the journal and empties it, so the next check sees only what add_child
    // caused. The tests below use it in the same way to drop setup entries.
    take();
    parent->add_child(child);
    EXPECT_FALSE(child->is_started()); // restarted: stopped and rewound
    EXPECT_THAT(take(), ElementsAre("c:stop"));
    EXPECT_EQ(child->parent(), parent.get());
}

// Moves the contents of one sprite into another. What the source's timer and transient flag
// governed must behave the same without the source, so both are passed on to each moved object.
TEST_F(SpriteNodeTest, MergeTakesChildrenControllersAndDeformerWithTheSourcesTimer)
{
    auto source = make("source");
    source->set_timer(make_timer(300, SpriteTimer::loop));
    source->set_transient(true);
    auto a = make("a");
    auto b = make("b");
    // This child has a timer of its own, while a has none. The pair separates filling a missing
    // timer from overwriting an existing one.
    b->set_timer(make_timer(50));
    source->add_child(a);
    source->add_child(b);
    SharedPtr<SpriteController> ctrl(new SpriteController);
    source->add_controller(ctrl);
    SharedPtr<SpriteDeformer> deformer(new ShiftDeformer);
    source->set_deformer(deformer);
    SpriteBase::tick(*source, 5);

    Sprite target;
    target.add_child(make("own"));
    target.merge(source);

    EXPECT_THAT(child_names(target), ElementsAre("own", "a", "b"));
    EXPECT_TRUE(source->children().empty());
    EXPECT_TRUE(source->controllers().empty());
    EXPECT_FALSE(source->deformer());
    // Controller and deformer are treated like the children: new parent, transient flag and a
    // timer. The timer must be a different object from the source's, so that restarting or
    // changing one leaves the other alone.
    for (SpriteBase* o : std::vector<SpriteBase*>{a.get(), b.get(), ctrl.get(), deformer.get()}) {
        EXPECT_EQ(o->parent(), &target);
        EXPECT_TRUE(o->transient());
        ASSERT_NE(o->timer(), nullptr);
        EXPECT_NE(o->timer(), source->timer());
    }
    // a had no timer and so gets the source's settings, period 300 and looping.
    EXPECT_EQ(a->timer()->period(), 300);
    EXPECT_EQ(a->timer()->cyclic(), SpriteTimer::loop);
    EXPECT_EQ(b->timer()->period(), 50); // kept its own
    EXPECT_EQ(target.controllers().size(), 1u);
    EXPECT_EQ(target.deformer(), deformer);
}

TEST_F(SpriteNodeTest, FindIsDepthFirstAndFindRelativeLooksAtAncestorsAndTheirChildren)
{
    // root { a { x { target } } b { target y } c { cousin } }
    auto root = make("root");
    auto a = make("a");
    auto x = make("x");
    auto deep = make("target");
    auto b = make("b");
    auto near = make("target");
    auto c = make("c");
    auto cousin = make("cousin");
    root->add_child(a);
    a->add_child(x);
    x->add_child(deep);
    root->add_child(b);
    b->add_child(near);
    root->add_child(c);
    c->add_child(cousin);

    const StrCache target("target");
    EXPECT_EQ(root->find(target, false), deep.get());
    deep->set_state_condition(1, 1); // its own test fails now
    // With false the search still returns the first match in depth-first order, although that
    // sprite is inactive. With true it passes over it and goes on to the one below b.
    EXPECT_EQ(root->find(target, false), deep.get());
    EXPECT_EQ(root->find(target, true), near.get());
    EXPECT_EQ(root->find(StrCache("none"), false), nullptr);

    // From x: its subtree has only the inactive target; then a, a's children, root, root's
    // children... b's child is not a child of an ancestor.
    EXPECT_EQ(x->find_relative(target), nullptr);
    EXPECT_EQ(x->find_relative(StrCache("b")), b.get());
    EXPECT_EQ(x->find_relative(StrCache("root")), root.get());
    EXPECT_EQ(x->find_relative(StrCache("cousin")), nullptr);
    // From cousin the climb visits c and its children, then root and its children a, b and c. x
    // lies one level deeper, below a, so it is not seen, while a itself is.
    EXPECT_EQ(cousin->find_relative(StrCache("x")), nullptr);
    EXPECT_EQ(cousin->find_relative(StrCache("a")), a.get());
    EXPECT_EQ(near->find_relative(StrCache("c")), c.get());

    std::vector<std::string> seen;
    // With true the walk goes down the tree and reports each sprite before its own children. This
    // walker returns nothing, which counts as never asking to stop.
    root->for_each_child([&](Sprite* s) { seen.push_back(s->name().str()); }, true);
    EXPECT_THAT(seen, ElementsAre("a", "x", "target", "b", "target", "c", "cousin"));
    seen.clear();
    root->for_each_child([&](Sprite* s) { seen.push_back(s->name().str()); }, false);
    EXPECT_THAT(seen, ElementsAre("a", "b", "c"));

    // Backward, stopped by the walker; a child removed during the walk is skipped, not reached.
    seen.clear();
    // A walker that returns true ends the walk, and for_each_child passes that true on. Here a is
    // never reached, because going backward b comes before it.
    EXPECT_TRUE(root->for_each_child(
        [&](Sprite* s) {
            seen.push_back(s->name().str());
            return s == b.get();
        },
        false, Sprite::ChildOrder::backward));
    EXPECT_THAT(seen, ElementsAre("c", "b"));
    seen.clear();
    EXPECT_FALSE(root->for_each_child([&](Sprite* s) {
        seen.push_back(s->name().str());
        // Removes the very next sibling while the walk stands on a, so a walk that had already
        // stored its next position would still land on b. The local SharedPtr keeps b alive, which
        // leaves only the list membership to matter.
        if (s == a.get())
            root->remove_child(b.get());
        return false;
    }));
    EXPECT_THAT(seen, ElementsAre("a", "c"));
    EXPECT_EQ(root->children().size(), 2u);
}

// Checks three moments at which a parent hands values down: when a child is added, when the
// parent's state changes, and when the parent is prepared. Each child carries one flag, so a value
// that arrives without its flag shows up at once.
TEST_F(SpriteNodeTest, InheritFlagsHandRectangleColourAndStateDown)
{
    auto parent = make("parent", {0, 0}, {100, 60});
    parent->set_pivot(Vector2<float>(10, 5));
    parent->set_color(Color(0.5f, 0.25f, 1.0f, 0.75f));
    parent->set_state_word(0x30);

    auto rect = make("rect");
    // The first argument clears bits and the second sets them. Clearing with ~0u removes the
    // defaults, so rect inherits the rectangle and nothing else.
    rect->set_inherit_bits(~0u, IF_RECT);
    auto colour = make("colour");
    colour->set_inherit_bits(~0u, IF_COLOR);
    auto state = make("state"); // the default flags carry IF_STATE
    auto none = make("none");
    none->set_inherit_bits(~0u, IF_NONE);
    for (auto& c : {rect, colour, state, none})
        parent->add_child(c);

    // At add_child.
    EXPECT_EQ(rect->size(), Vector2<float>(100, 60));
    EXPECT_EQ(rect->pivot(), Vector2<float>(10, 5));
    EXPECT_EQ(colour->color(), Color(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_EQ(state->state(), 0x30u);
    EXPECT_EQ(none->state(), 0u);
    EXPECT_EQ(none->size(), Vector2<float>(32, 32));
    EXPECT_EQ(none->color(), Color(1, 1, 1, 1));

    // On the parent's state change.
    parent->set_state_word(0x31);
    // State reaches the child at once, with no prepare in between; none and rect stay at 0 because
    // they lack the flag.
    EXPECT_EQ(state->state(), 0x31u);
    EXPECT_EQ(none->state(), 0u);
    EXPECT_EQ(rect->state(), 0u); // rect has no IF_STATE

    // At each prepare of the parent.
    rect->set_size(Vector2<float>(1, 1));
    colour->set_color(Color(0, 0, 0, 1));
    state->set_state_word(7);
    none->set_state_word(7);
    parent->set_size(Vector2<float>(90, 40));
    parent->ensure_prepared();
    EXPECT_EQ(rect->size(), Vector2<float>(90, 40));
    EXPECT_EQ(colour->color(), Color(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_EQ(state->state(), 0x31u);
    EXPECT_EQ(none->state(), 7u);
    EXPECT_EQ(none->size(), Vector2<float>(32, 32));
}

TEST_F(SpriteNodeTest, DataRequestsClimbWhileIfDataHolds)
{
    auto top = make("top");
    auto mid = make("mid");
    auto leaf = make("leaf");
    top->add_child(mid);
    mid->add_child(leaf);
    // A provider returns false for a request it does not know, and that false is what the caller
    // gets once no further ancestor can answer.
    top->set_data_provider([](const std::string& request, std::string& answer) {
        if (request != "gold")
            return false;
        answer = "125";
        return true;
    });
    std::string answer;
    EXPECT_TRUE(leaf->query_data("gold", answer));
    EXPECT_EQ(answer, "125");
    EXPECT_FALSE(leaf->query_data("mana", answer));

    // The sprite's own provider is asked before the climb starts, so the answer of top no longer
    // gets through.
    leaf->set_data_provider([](const std::string&, std::string& out) {
        out = "own";
        return true;
    });
    EXPECT_TRUE(leaf->query_data("gold", answer));
    EXPECT_EQ(answer, "own");
    // An empty provider removes the one set above. Without this the leaf would answer for itself
    // and the next check would never reach mid.
    leaf->set_data_provider(Sprite::DataProvider());

    // The leaf's own flag still lets the request climb to mid. Mid has no provider and has now
    // lost the flag, so top is not asked.
    mid->set_inherit_bits(IF_DATA, 0); // the chain stops at mid
    // Emptied first, so that the check below would notice an answer written by a request that
    // failed.
    answer.clear();
    EXPECT_FALSE(leaf->query_data("gold", answer));
    EXPECT_EQ(answer, "");
}

TEST_F(SpriteNodeTest, RefreshInvalidatesTheIfDataSubtree)
{
    auto top = make("top");
    auto data = make("data");
    auto plain = make("plain");
    plain->set_inherit_bits(~0u, IF_NONE);
    top->add_child(data);
    top->add_child(plain);
    for (auto& s : {top, data, plain})
        s->ensure_prepared();
    // Setting a provider refreshes.
    top->set_data_provider([](const std::string&, std::string&) { return false; });
    EXPECT_FALSE(top->is_prepared());
    EXPECT_FALSE(data->is_prepared());
    EXPECT_FALSE(plain->is_prepared()); // invalidate reaches every prepared child
    plain->ensure_prepared();
    top->ensure_prepared();
    data->ensure_prepared();
    // A refresh works on the sprite and what lies below it, so the prepared parent stays prepared.
    data->refresh();
    EXPECT_TRUE(top->is_prepared());
    EXPECT_FALSE(data->is_prepared());
}

// Hiding is a flag on one sprite, but whether a sprite is shown depends on its ancestors too.
// Notices are sent when the shown result changes, not when a flag does.
TEST_F(SpriteNodeTest, VisibilityHideKillAndShown)
{
    auto parent = note("p");
    auto child = note("c");
    auto grandchild = note("g");
    parent->add_child(child);
    child->add_child(grandchild);
    SpriteBase::tick(*parent, 1);
    take();

    parent->set_hidden(true);
    EXPECT_THAT(take(), ElementsAre("p:unshown", "c:unshown", "g:unshown"));
    EXPECT_FALSE(grandchild->shown());
    // With false only the sprite's own flag counts, and it was never hidden. With true the
    // ancestors count as well, and the parent is hidden.
    EXPECT_TRUE(grandchild->is_visible(false));
    EXPECT_FALSE(grandchild->is_visible(true));
    parent->set_hidden(true);
    EXPECT_THAT(take(), IsEmpty());

    // Sends no notice, since the child was already unshown through its parent. When the parent
    // comes back, the child's own flag keeps it and the grandchild unshown, so p:shown is the only
    // entry.
    child->set_hidden(true);
    parent->set_hidden(false);
    EXPECT_THAT(take(), ElementsAre("p:shown"));
    EXPECT_FALSE(child->shown());

    // The second kill does nothing. No unshown entry follows either, because the child is hidden
    // at this point; a sprite killed while shown does get one, as the Spawner case below records.
    child->kill();
    child->kill();
    EXPECT_THAT(take(), ElementsAre("c:kill"));
    EXPECT_TRUE(child->is_dead());
    // Dead is final: set_hidden can move a sprite neither back to visible nor to hidden.
    child->set_hidden(false);
    EXPECT_EQ(child->visibility(), Sprite::dead);
    child->set_hidden(true);
    EXPECT_EQ(child->visibility(), Sprite::dead);
}

// One child for each case of the update walk: with a timer, without one, hidden, about to be
// killed, and with a state condition that fails. Hiding does not stop updates, but the failed
// condition keeps o from even starting.
TEST_F(SpriteNodeTest, UpdateDrivesChildrenAndDropsTheDead)
{
    auto parent = note("p");
    auto timed = note("t");
    timed->set_timer(make_timer(100, SpriteTimer::loop));
    auto plain = note("n");
    auto hidden = note("h");
    hidden->set_hidden(true);
    auto gone = note("d");
    auto off = note("o");
    off->set_state_condition(1, 1);
    for (auto& c : {timed, plain, hidden, gone, off})
        parent->add_child(c);
    take();

    SpriteBase::tick(*parent, 10);
    EXPECT_THAT(take(), ElementsAre("p:start", "p:update@10", "t:start", "t:update@10", "n:start", "n:update@10",
                                    "h:start", "h:update@10", "d:start", "d:update@10"));
    parent->update(10); // the same time: the timed child is skipped
    EXPECT_THAT(take(), ElementsAre("p:update@10", "n:update@10", "h:update@10", "d:update@10"));

    gone->kill();
    take();
    EXPECT_EQ(parent->children().size(), 5u); // still listed until the next update
    parent->update(20);
    // The dead child gets a stop in place of an update when the walk reaches its position, and
    // only then leaves the list. The SharedPtr held here is what keeps it readable for the parent
    // check.
    EXPECT_THAT(take(), ElementsAre("p:update@20", "t:update@20", "n:update@20", "h:update@20", "d:stop"));
    EXPECT_EQ(parent->children().size(), 4u);
    EXPECT_EQ(gone->parent(), nullptr);
}

// Changes the child list from inside the parent's own walk over it. A child appended on the way is
// updated in the same pass, while a killed one keeps its place until the next pass.
TEST_F(SpriteNodeTest, ChildrenAddedDuringTheWalkAreReachedAndKilledOnesWait)
{
    auto parent = note("p");
    SharedPtr<NoteSprite> late = note("late");
    // A child whose update adds a sibling and kills itself.
    class Spawner : public NoteSprite {
    public:
        using NoteSprite::NoteSprite;
        // The base update runs first so that the journal shows this sprite's update before the
        // results of the add and the kill.
        void update(const int& time) override
        {
            NoteSprite::update(time);
            if (extra) {
                parent_sprite()->add_child(extra);
                // Makes the spawn happen once. With extra still set, a later update would add the
                // sibling again.
                extra = nullptr;
                kill();
            }
        }
        // The sibling to add on the first update; null once it has been handed over.
        SharedPtr<Sprite> extra;
    };
    SharedPtr<Spawner> first(new Spawner(&journal, "first"));
    first->extra = late;
    parent->add_child(first);
    SpriteBase::tick(*parent, 1);
    EXPECT_THAT(take(), ElementsAre("p:start", "p:update@1", "first:start", "first:update@1", "first:kill",
                                    "first:unshown", "late:start", "late:update@1"));
    parent->update(2);
    // first is still in front of late, so its stop is written before late is updated, and only
    // late remains.
    EXPECT_THAT(take(), ElementsAre("p:update@2", "first:stop", "late:update@2"));
    EXPECT_THAT(child_names(*parent), ElementsAre("late"));
}

// The timer runs 50 from the tick at 0: the tick at 40 is inside it, the one at 60 is past it and
// marks the sprite dead. As with kill(), the parent drops it on the following pass, here at 70.
TEST_F(SpriteNodeTest, ATransientSpriteDiesWhenItsTimerIsOver)
{
    auto parent = make("p");
    auto flash = make("flash");
    flash->set_timer(make_timer(50));
    flash->set_transient(true);
    parent->add_child(flash);
    SpriteBase::tick(*parent, 0);
    SpriteBase::tick(*parent, 40);
    EXPECT_FALSE(flash->is_dead());
    SpriteBase::tick(*parent, 60);
    EXPECT_TRUE(flash->is_dead());
    EXPECT_TRUE(flash->is_finished());
    SpriteBase::tick(*parent, 70);
    EXPECT_TRUE(parent->children().empty());
}

TEST_F(SpriteNodeTest, DeepRewindKillsTransientChildrenAndStopAllDropsThem)
{
    auto parent = make("p");
    auto keep = make("keep");
    auto fleeting = make("fleeting");
    fleeting->set_transient(true);
    parent->add_child(keep);
    parent->add_child(fleeting);
    SpriteBase::tick(*parent, 1);
    // The deep form reaches the children. A transient child is killed, since it is not meant to
    // play again, and an ordinary one goes back to not started.
    parent->rewind(true);
    EXPECT_TRUE(fleeting->is_dead());
    EXPECT_FALSE(keep->is_started());

    auto other = make("other");
    other->set_transient(true);
    parent->add_child(other);
    SpriteBase::tick(*parent, 2);
    // stop_all removes a transient child at once, without waiting for another update as a killed
    // child does. The earlier fleeting is gone from the list by now too.
    parent->stop_all();
    EXPECT_EQ(other->parent(), nullptr);
    EXPECT_THAT(child_names(*parent), ElementsAre("keep"));
}

TEST_F(SpriteNodeTest, Properties)
{
    Sprite s;
    std::vector<int> ids;
    PropertyOwner::Lister lister = [&](int id) { ids.push_back(id); };
    // PO_LIST calls the lister once for each property, in ascending id order. The id argument
    // plays no part, hence the -1.
    s.property(PropertyOwner::PO_LIST, -1, &lister);
    EXPECT_THAT(ids, ElementsAre(1000, 1001, 1002, 1010, 1011, 1020, 1021, 1022, 1030));

    struct Row {
        int id;
        const char* name;
        int count;
        const char* type;
    };
    for (const Row& row : {Row{1000, "Position", 2, "float"}, Row{1001, "Rotation", 1, "float"},
                           Row{1002, "Scale", 2, "float"}, Row{1010, "Size", 2, "float"}, Row{1011, "Pivot", 2, "float"},
                           Row{1020, "Color", 3, "float"}, Row{1021, "Alpha", 1, "float"}, Row{1022, "Blend", 1, "int"},
                           Row{1030, "Visible", 1, "bool"}}) {
        std::string name;
        int count = 0;
        StrCache type;
        bool exists = false;
        // The pointer's meaning depends on the request: a string for the name, an int for the
        // count, a StrCache for the type, a bool for existence. Nothing checks it at compile time,
        // so the variable passed must match the request.
        s.property(PropertyOwner::PO_NAME, row.id, &name);
        s.property(PropertyOwner::PO_COUNT, row.id, &count);
        s.property(PropertyOwner::PO_TYPE, row.id, &type);
        s.property(PropertyOwner::PO_EXISTS, row.id, &exists);
        EXPECT_EQ(name, row.name);
        EXPECT_EQ(count, row.count) << row.name;
        EXPECT_EQ(type, StrCache(row.type)) << row.name;
        EXPECT_TRUE(exists);
    }

    const float pos[2] = {3, 4};
    // Values travel as a bare array whose length and element type are the count and type listed
    // above, two floats here. The cast is needed because the same parameter also receives output;
    // a set must only read it, since pos is const.
    s.property(PropertyOwner::PO_SET, SP_POSITION, const_cast<float*>(pos));
    EXPECT_EQ(s.position(), Vector2<float>(3, 4));

    s.set_color(Color(0.1f, 0.2f, 0.3f, 0.4f));
    float rgb[3] = {};
    s.property(PropertyOwner::PO_GET, SP_COLOR, rgb);
    EXPECT_FLOAT_EQ(rgb[2], 0.3f);
    float set_rgb[3] = {2.0f, -1.0f, 0.5f};
    s.property(PropertyOwner::PO_SET, SP_COLOR, set_rgb);
    // 2.0 is cut to 1 and -1.0 is raised to 0, while 0.5 passes unchanged.
    EXPECT_EQ(s.color(), Color(1.0f, 0.0f, 0.5f, 0.4f)); // clamped, alpha kept
    float alpha = 1.5f;
    s.property(PropertyOwner::PO_SET, SP_ALPHA, &alpha);
    EXPECT_EQ(s.color().a, 1.0f);

    // Blend touches only the blend bits, whatever value it is given.
    s.set_render_state(0x301);
    int blend = 0;
    s.property(PropertyOwner::PO_GET, SP_BLEND, &blend);
    EXPECT_EQ(blend, 1);
    blend = 2;
    s.property(PropertyOwner::PO_SET, SP_BLEND, &blend);
    EXPECT_EQ(s.render_state(), 0x302u);
    // Only the low three bits are taken: 0x10F & 7 is 7, so 0x302 becomes 0x307 and the 0x300 part
    // survives. -1 has those three bits set too and gives the same result.
    blend = 0x10F;
    s.property(PropertyOwner::PO_SET, SP_BLEND, &blend);
    EXPECT_EQ(s.render_state(), 0x307u);
    blend = -1;
    s.property(PropertyOwner::PO_SET, SP_BLEND, &blend);
    EXPECT_EQ(s.render_state(), 0x307u);

    bool visible = false;
    s.property(PropertyOwner::PO_SET, SP_VISIBLE, &visible);
    EXPECT_EQ(s.visibility(), Sprite::hidden);
    s.property(PropertyOwner::PO_GET, SP_VISIBLE, &visible);
    EXPECT_FALSE(visible);

    LogCapture errors("error");
    // Room for four floats, more than the longest property in the table needs. Id 1003 falls in
    // the gap between 1002 and 1010; reading it logs an error, while asking whether it exists just
    // answers false.
    float dummy[4] = {};
    s.property(PropertyOwner::PO_GET, 1003, dummy);
    EXPECT_TRUE(errors.contains("Property not found."));
    bool exists = false;
    s.property(PropertyOwner::PO_EXISTS, 1003, &exists);
    EXPECT_FALSE(exists);
}

TEST_F(SpriteNodeTest, SettersCompareBeforeTheyInvalidate)
{
    auto s = make<NoteSprite>("s", {5, 5});
    s->ensure_prepared();
    // Each call up to the check passes the value the sprite already has, so none may drop the
    // prepared state. The count of one also shows that ensure_prepared does nothing on a prepared
    // sprite.
    s->set_position(Vector2<float>(5, 5));
    s->set_color(Color(1, 1, 1, 1));
    s->set_rotation(0);
    s->rotate_by(0);
    s->set_scale(1.0f);
    s->set_render_state(0);
    EXPECT_TRUE(s->is_prepared());
    s->ensure_prepared();
    EXPECT_EQ(s->prepares, 1);

    // A scale component closer to zero than 0.001 is pushed out to 0.001 with its sign kept, so
    // the scale can never be zero. Negative zero does not compare below zero, which is why it ends
    // up positive.
    s->set_scale(Vector2<float>(0.0f, -0.0005f));
    EXPECT_EQ(s->scale(), Vector2<float>(0.001f, -0.001f));
    s->set_scale(Vector2<float>(-0.0f, 2.0f));
    EXPECT_EQ(s->scale(), Vector2<float>(0.001f, 2.0f));

    s->set_rotation(3.0f);
    // 3 + 1 = 4 lies beyond pi, so a full turn is subtracted and about -2.283 is stored.
    s->rotate_by(1.0f);
    EXPECT_NEAR(s->rotation(), 4.0f - 2.0f * 3.14159265f, 1e-5f);

    s->set_pivot(Vector2<float>(2, 3));
    // The rectangle gives the corner, but the position is where the pivot sits: 10 + 2 = 12 and 20
    // + 3 = 23. Rotation and scale are reset, since otherwise the sprite would not cover the
    // rectangle given.
    s->set_rect(Recti(10, 20, 30, 40));
    EXPECT_EQ(s->position(), Vector2<float>(12, 23));
    EXPECT_EQ(s->size(), Vector2<float>(30, 40));
    EXPECT_EQ(s->rotation(), 0.0f);
    EXPECT_EQ(s->scale(), Vector2<float>(1, 1));
    // The local rectangle starts at minus the pivot, so an origin of (-4, -6) means a pivot of (4,
    // 6).
    s->set_local_rect(Rectf(-4, -6, 8, 12));
    EXPECT_EQ(s->pivot(), Vector2<float>(4, 6));
    EXPECT_EQ(s->local_rect(), Rectf(-4, -6, 8, 12));
    s->set_alpha(0.5f);
    s->set_rgb(Color3(0, 1, 0));
    EXPECT_EQ(s->color(), Color(0, 1, 0, 0.5f));
    s->center_pivot();
    EXPECT_EQ(s->pivot(), Vector2<float>(4, 6));
}

// The parent link does not keep the parent alive, so a dying, cleared or replacing parent must
// reset it in whatever it lets go. Otherwise root(), query_data and world_position would follow a
// dangling pointer.
TEST_F(SpriteNodeTest, ChildrenHeldElsewhereLoseTheLinkToADeadParent)
{
    SharedPtr<Sprite> child = make("child", {5, 6});
    // These flags make both the position and the data depend on the parent, so the calls after the
    // block would go wrong if the link were left behind.
    child->set_inherit_bits(~0u, IF_TRANSFORMATION | IF_DATA);
    SharedPtr<SpriteDeformer> deformer(new ShiftDeformer);
    SharedPtr<SpriteController> ctrl(new SpriteController);
    {
        // The block holds the only SharedPtr to the parent, so it is destroyed at the closing
        // brace while child, deformer and controller live on.
        auto parent = make("parent", {100, 100});
        parent->add_child(child);
        parent->set_deformer(deformer);
        parent->add_controller(ctrl);
        parent->set_data_provider([](const std::string&, std::string&) { return true; });
        EXPECT_EQ(child->root(), parent.get());
    }
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(deformer->parent(), nullptr);
    EXPECT_EQ(ctrl->parent(), nullptr);
    EXPECT_EQ(child->root(), child.get());
    std::string answer;
    EXPECT_FALSE(child->query_data("x", answer));
    // With no parent left to transform it, the world position is simply the sprite's own.
    EXPECT_EQ(child->world_position(), Vector2<float>(5, 6));
    EXPECT_EQ(deformer->sprite(), nullptr);

    // Cleared and replaced ones are let go as well.
    auto holder = make("holder");
    holder->add_child(child);
    holder->set_deformer(deformer);
    SharedPtr<SpriteDeformer> other(new ShiftDeformer);
    holder->set_deformer(other);
    EXPECT_EQ(deformer->parent(), nullptr);
    holder->clear();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(other->parent(), nullptr);
    EXPECT_TRUE(holder->children().empty());

    // Clearing a running tree stops nothing: a fleeting controller is not reverted.
    auto running = make("running");
    SharedPtr<Probe> fleeting = probe(journal, "fleeting");
    fleeting->set_fleeting(true);
    SharedPtr<Sprite> kid(new NoteSprite(&journal, "kid"));
    running->add_controller(fleeting);
    running->add_child(kid);
    SpriteBase::tick(*running, 10);
    ASSERT_TRUE(fleeting->is_started());
    ASSERT_TRUE(kid->is_started());
    take();
    running->clear();
    // An empty journal means that clear() only unlinks. The controller is still started
    // afterwards, so a caller who wants things stopped has to do that before clearing.
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(running->controllers().empty());
    EXPECT_EQ(fleeting->parent(), nullptr);
    EXPECT_EQ(kid->parent(), nullptr);
    EXPECT_TRUE(fleeting->is_started());
}

// The source gets values that differ from the defaults, so a field the clone forgets shows up.
// Settings are copied, while running state, prepared quads and the data provider are not.
TEST_F(SpriteNodeTest, CloningCopiesTheTreeWithItsOwnLinks)
{
    auto top = make<QuadSprite>("top", {1, 2}, {30, 40});
    top->set_rotation(0.5f);
    top->set_depth(3);
    top->set_order(4);
    top->set_pick_mode(2);
    top->set_shape(shape_ellipse);
    top->set_render_state(0x102);
    top->set_timer(make_timer(80));
    top->logic_for_edit()->events().push_back(SpriteLogic::EventEntry{StrCache("mood"), 2, {}, 4});
    top->set_deformer(SharedPtr<SpriteDeformer>(new ShiftDeformer(Vector2<float>(1, 0))));
    auto a = make("a");
    auto b = make<QuadSprite>("b");
    b->set_hidden(true);
    top->add_child(a);
    top->add_child(b);
    a->add_controller(SharedPtr<SpriteBase>(new SpriteController));
    top->set_data_provider([](const std::string&, std::string&) { return true; });
    // Prepares and starts the source, so that the unprepared, unstarted copy is shown to begin
    // afresh and not to mirror an idle source.
    top->ensure_prepared();
    SpriteBase::tick(*top, 5);

    // The argument is typed as Sprite, yet the copy must have the source's real class. The
    // SharedPtr takes ownership of what clone returns.
    SharedPtr<Sprite> copy(rtti::clone(static_cast<Sprite*>(top.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(typeid(*copy), typeid(QuadSprite));
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->name(), StrCache("top"));
    EXPECT_EQ(copy->position(), Vector2<float>(1, 2));
    EXPECT_EQ(copy->rotation(), 0.5f);
    EXPECT_EQ(copy->depth(), 3.0f);
    EXPECT_EQ(copy->order(), 4);
    EXPECT_EQ(copy->pick_mode(), 2);
    EXPECT_EQ(copy->shape(), shape_ellipse);
    EXPECT_EQ(copy->render_state(), 0x102u);
    EXPECT_FALSE(copy->is_prepared());
    EXPECT_FALSE(copy->is_started());
    EXPECT_EQ(copy->quad_count(), 0u);
    ASSERT_NE(copy->timer(), nullptr);
    // The timer's settings come along but not its progress, so the copy plays from the beginning.
    EXPECT_FALSE(copy->timer()->is_started());
    std::string answer;
    EXPECT_FALSE(copy->query_data("x", answer)); // no provider
    ASSERT_NE(copy->own_logic(), nullptr);
    // Logic and deformer are separate objects in the copy. If they were shared, editing one sprite
    // would change the other, and the deformer could name only one parent.
    EXPECT_NE(copy->own_logic(), top->own_logic());
    EXPECT_EQ(copy->own_logic()->find_event(StrCache("mood")), 0);
    ASSERT_TRUE(copy->deformer());
    EXPECT_NE(copy->deformer(), top->deformer());
    EXPECT_EQ(copy->deformer()->parent(), copy.get());

    ASSERT_EQ(copy->children().size(), 2u);
    Sprite* ca = copy->first_child();
    Sprite* cb = copy->next_child(ca);
    EXPECT_NE(ca, a.get());
    EXPECT_EQ(ca->parent(), copy.get());
    EXPECT_EQ(cb->parent(), copy.get());
    EXPECT_EQ(cb->visibility(), Sprite::hidden);
    EXPECT_EQ(typeid(*cb), typeid(QuadSprite));
    ASSERT_EQ(ca->controllers().size(), 1u);
    // Links are rebuilt at each level: the copied controller points to the copied child, not to
    // the source's.
    EXPECT_EQ(ca->controllers().front()->parent(), ca);
    EXPECT_EQ(ca->logic(), copy->own_logic()); // shared down the copied subtree

    // Independent of the source.
    ca->set_position(Vector2<float>(50, 50));
    EXPECT_EQ(a->position(), Vector2<float>(0, 0));
}

TEST_F(SpriteNodeTest, VisitCoversChildrenAndTheDeformer)
{
    auto top = make("top");
    auto child = make("child");
    SharedPtr<SpriteController> ctrl(new SpriteController);
    SharedPtr<SpriteController> deformer_ctrl(new SpriteController);
    SharedPtr<SpriteDeformer> deformer(new ShiftDeformer);
    deformer->add_controller(deformer_ctrl);
    top->add_child(child);
    top->add_controller(ctrl);
    top->set_deformer(deformer);

    auto seen = [&](int flags) {
        std::vector<SpriteBase*> out;
        top->visit([&](SpriteBase* o) { out.push_back(o); }, flags);
        return out;
    };
    // The order is fixed as the sprite, its controllers, its children, then the deformer followed
    // by the deformer's own controllers.
    EXPECT_THAT(seen(7), ElementsAre(top.get(), ctrl.get(), child.get(), deformer.get(), deformer_ctrl.get()));
    EXPECT_THAT(seen(3), ElementsAre(top.get(), ctrl.get(), child.get(), deformer.get(), deformer_ctrl.get()));
    // Without bit 1 both top and the deformer itself are left out, yet what hangs below them is
    // still visited. Bit 1 alone reports top and goes no further.
    EXPECT_THAT(seen(2), ElementsAre(ctrl.get(), child.get(), deformer_ctrl.get()));
    EXPECT_THAT(seen(1), ElementsAre(top.get()));

    std::vector<Sprite*> sprites;
    // The same walk narrowed to sprites: controllers and the deformer are passed over.
    top->visit_sprites([&](Sprite* s) { sprites.push_back(s); }, 7);
    EXPECT_THAT(sprites, ElementsAre(top.get(), child.get()));
}

} // namespace
} // namespace tev::test
