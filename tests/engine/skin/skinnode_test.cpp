// Lookups with inheritance, enumeration, merging and node paths over the skin tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/exception.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

using test::names;
using testing::HasSubstr;
using Names = std::vector<std::string>;

class SkinNodeTest : public test::SkinTest {
protected:
    SkinNode* find(const char* path, bool need_value = false) { return skin->find_node(SkinPath(path), need_value); }
    SkinNode* raw(const char* path) { return skin->root().find(SkinPath(path), false); }
    Names ids(const char* path, const std::string& filter = "")
    {
        std::vector<StrCache> out;
        skin->enum_ids(SkinPath(path), out, filter);
        return names(out);
    }
    std::string failure(const char* path)
    {
        try {
            value(path);
        } catch (const Exception& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(SkinNodeTest, InheritedChildrenAndValues)
{
    attach("a { x 1 }\n"
           "b : a { y 2 }\n"
           "c : a\n"
           "d : b { x 3 }\n");
    // Own children first, then the parents'.
    EXPECT_EQ(find("b.x", true), raw("a.x"));
    EXPECT_EQ(find("d.x", true), raw("d.x"));
    EXPECT_EQ(value("d.y"), "2");
    EXPECT_EQ(ids("b"), (Names{"x", "y"}));
    EXPECT_EQ(ids("d"), (Names{"x", "y"}));
    // A node that only names a parent takes the parent's value.
    attach("v 5\nw : v\n");
    EXPECT_EQ(find("w", true), raw("v"));
    EXPECT_EQ(find("w", false), raw("w"));
    EXPECT_EQ(value("w"), "5");
    // The empty path is the root.
    EXPECT_EQ(find(""), &skin->root());
}

TEST_F(SkinNodeTest, RelativeParentPathsResolveAgainstTheContainer)
{
    attach("a { b { c : .d\n d { k rel } }\n }\n"
           "d { k abs }\n"
           "e { f : d }\n");
    EXPECT_EQ(value("a.b.c.k"), "rel");
    EXPECT_EQ(value("e.f.k"), "abs");
    // Inside a parent's subtree, relative parents resolve where that subtree really is.
    attach("g { h : a.b.c }\n");
    EXPECT_EQ(value("g.h.k"), "rel");
}

TEST_F(SkinNodeTest, AParentThatLeadsNowhereIsLoggedAndSkipped)
{
    attach("p { x found }\nn : missing : p\n");
    test::LogCapture errors("error");
    EXPECT_EQ(value("n.x"), "found");
    EXPECT_THAT(errors.text(), HasSubstr("Invalid inheritance.\r\nNode path: n\r\nParent path: missing\r\n"
                                         "Result path: missing\r\n"));
    EXPECT_EQ(errors.text().find("Invalid inheritance."), errors.text().rfind("Invalid inheritance."));
}

TEST_F(SkinNodeTest, EnumerationFiltersByTagAndListsEachNameOnce)
{
    attach("base { one <option> 1\n plain 2\n shared <option> 3 }\n"
           "other { shared <option> 4\n two <option> 5 }\n"
           "menu : base : other { three <option> 6\n own 7 }\n");
    EXPECT_EQ(ids("menu", "option"), (Names{"one", "shared", "two", "three"}));
    EXPECT_EQ(ids("menu"), (Names{"one", "plain", "shared", "two", "three", "own"}));
    EXPECT_TRUE(ids("nowhere").empty());
}

TEST_F(SkinNodeTest, LookupsAreCachedAndFailuresRetried)
{
    attach("a : b\nb { x 1 }\n");
    EXPECT_EQ(find("a.y"), nullptr);
    attach("b { y 2 }\n");
    EXPECT_NE(find("a.y"), nullptr);
    // A found path is cached, until a merge adds an own node: then both kinds of lookup see it.
    SkinNode* inherited = find("a.x");
    EXPECT_EQ(inherited, raw("b.x"));
    EXPECT_EQ(find("a.x", true), inherited);
    attach("a { x 9 }\n");
    EXPECT_EQ(find("a.x"), raw("a.x"));
    EXPECT_NE(find("a.x"), inherited);
    EXPECT_EQ(find("a.x", true), raw("a.x"));
}

// A key is looked up from its parent's node; what is found, and in which order, is what a search
// from the root finds, also where only another route leads to the key (the parent of an ancestor,
// however far up) and where the parent's own key has no value. Asked twice, the answer stays.
TEST_F(SkinNodeTest, KeysFoundFromTheirParentAgreeWithASearchFromTheRoot)
{
    attach("base { inner { k 1\n m 4\n deeper { k2 6 } }\n n 5 }\n"
           "outer : base { inner { j 2\n m {}\n deeper { j2 8 } } }\n"
           "deep : outer\n"
           "plain { leaf 3 }\n");
    const struct {
        const char* path;
        bool need_value;
    } cases[] = {
        {"outer.inner.j", true},  {"outer.inner.k", true},  {"outer.inner.k", false}, {"outer.inner.m", false},
        {"outer.inner.m", true},  {"outer.n", true},        {"deep.inner.j", true},   {"deep.inner.k", true},
        {"deep.inner.m", true},   {"plain.leaf", true},     {"plain.none", false},    {"outer.inner.none", true},
        {"outer.inner.deeper.j2", true}, {"outer.inner.deeper.k2", true}, {"deep.inner.deeper.k2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SkinNode* from_root = skin->root().find(SkinPath(c.path), c.need_value);
        EXPECT_EQ(find(c.path, c.need_value), from_root);
        EXPECT_EQ(find(c.path, c.need_value), from_root);
    }
    EXPECT_EQ(value("deep.inner.k"), "1");
    EXPECT_EQ(value("outer.inner.m"), "4");
}

// Nodes that name the same parents and lack the key themselves are answered alike; each answer is
// still what a search from the root finds: own children first, the parents in their order, one
// parent path apart from two, a relative parent against where the node is, need_value apart.
TEST_F(SkinNodeTest, KeysReachedOnlyThroughParentsAgreeWithASearchFromTheRoot)
{
    attach("p { k 1\n holder { sub 1 } }\n"
           "q { k 2\n holder 3\n only_q 4 }\n"
           "a { b { k 5 }\n k 6 }\n"
           "b { k 10 }\n"
           "t { one : p\n two : p\n own : p { k 7 }\n pq : p : q\n qp : q : p\n dotted : a.b\n split : a : b\n"
           "    rel : .d\n d { k 8 } }\n"
           "u { rel : .d\n d { k 9 } }\n");
    const struct {
        const char* path;
        bool need_value;
        const char* value;
    } cases[] = {
        {"t.one.k", true, "1"},       {"t.two.k", true, "1"},         {"t.own.k", true, "7"},
        {"t.pq.k", true, "1"},        {"t.qp.k", true, "2"},          {"t.pq.holder", false, nullptr},
        {"t.pq.holder", true, "3"},   {"t.qp.only_q", true, "4"},     {"t.one.only_q", true, nullptr},
        {"t.two.only_q", false, nullptr}, {"t.dotted.k", true, "5"},  {"t.split.k", true, "6"},
        {"t.rel.k", true, "8"},       {"u.rel.k", true, "9"},         {"t.two.holder.sub", true, "1"},
    };
    // The searches from the root first: handing out the root for a search drops the lookups' memory.
    std::vector<SkinNode*> from_root;
    for (const auto& c : cases)
        from_root.push_back(skin->root().find(SkinPath(c.path), c.need_value));
    EXPECT_EQ(from_root[5], raw("p.holder"));
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(std::string(c.path) + (c.need_value ? " with value" : ""));
            EXPECT_EQ(find(c.path, c.need_value), from_root[i]);
            if (c.value)
                EXPECT_EQ(value(c.path), c.value);
            else if (c.need_value)
                EXPECT_EQ(from_root[i], nullptr);
        }

    // A parent that leads nowhere is logged for every node that names it.
    attach("n1 : missing : p\nn2 : missing : p\n");
    test::LogCapture errors("error");
    EXPECT_EQ(value("n1.k"), "1");
    EXPECT_EQ(value("n2.k"), "1");
    EXPECT_THAT(errors.text(), HasSubstr("Node path: n1\r\n"));
    EXPECT_THAT(errors.text(), HasSubstr("Node path: n2\r\n"));
}

TEST_F(SkinNodeTest, MergeUnitesChildrenAndRefusesDoubleValues)
{
    attach("a { b 1\n c { d 2 } }\n");
    attach("a { e 3\n c <t> : p { f 4 } }\n");
    EXPECT_EQ(ids("a"), (Names{"b", "c", "e"}));
    EXPECT_EQ(ids("a.c"), (Names{"d", "f"}));
    EXPECT_EQ(raw("a.c")->tags().count(StrCache("t")), 1u);
    EXPECT_EQ(raw("a.c")->parents(), std::vector<SkinPath>{SkinPath("p")});
    // The same parent merged again is not searched twice.
    attach("a { c : p : q }\n");
    EXPECT_EQ(raw("a.c")->parents(), (std::vector<SkinPath>{SkinPath("p"), SkinPath("q")}));

    test::LogCapture errors("error");
    try {
        attach("a { b 5 }\n");
        FAIL();
    } catch (const ServiceException& e) {
        EXPECT_EQ(std::string(e.what()), "SERVICE [skin]: double value in node a.b");
    }
    EXPECT_THAT(errors.text(), HasSubstr("SERVICE [skin]: double value in node a.b"));
    EXPECT_EQ(value("a.b"), "1");
}

// A copy shares the value and the children but owns its parent paths, directives and tags, so
// changing them on one node never shows on the other.
TEST(SkinNodeCopy, SharesChildrenAndOwnsParentsDirectivesAndTags)
{
    SkinNode source;
    source.value().set_atom(SharedPtr<ValueAtom>(new ConstantAtom("v")));
    source.add_child(StrCache("kid"), SharedPtr<SkinNode>(new SkinNode));
    source.parents().push_back(SkinPath("p"));
    source.directives().push_back("define A 1");
    source.tags().insert(StrCache("t"));

    SkinNode copy(source);
    SkinNode assigned;
    assigned.tags().insert(StrCache("old"));
    assigned = source;
    for (SkinNode* node : {&copy, &assigned}) {
        EXPECT_EQ(node->value().atom().get(), source.value().atom().get());
        ASSERT_EQ(node->children().size(), 1u);
        EXPECT_EQ(node->children()[0].node.get(), source.children()[0].node.get());
        EXPECT_EQ(std::as_const(*node).parents(), std::vector<SkinPath>{SkinPath("p")});
        EXPECT_EQ(std::as_const(*node).directives(), std::vector<std::string>{"define A 1"});
        EXPECT_EQ(std::as_const(*node).tags(), std::set<StrCache>{StrCache("t")});
        node->parents().push_back(SkinPath("q"));
        node->directives().clear();
        node->tags().insert(StrCache("u"));
    }
    EXPECT_EQ(std::as_const(source).parents(), std::vector<SkinPath>{SkinPath("p")});
    EXPECT_EQ(std::as_const(source).directives(), std::vector<std::string>{"define A 1"});
    EXPECT_EQ(std::as_const(source).tags(), std::set<StrCache>{StrCache("t")});

    // A plain node copied over one with all three leaves none.
    assigned = SkinNode();
    EXPECT_TRUE(std::as_const(assigned).parents().empty());
    EXPECT_TRUE(std::as_const(assigned).directives().empty());
    EXPECT_TRUE(std::as_const(assigned).tags().empty());
}

// Large nodes look their children up through an index; it must answer as the walk does while the
// children grow, are replaced and are cleared.
TEST(SkinNodeChildren, LookupsInLargeNodesFollowEveryChange)
{
    const auto kid = [](int i) { return StrCache("k" + std::to_string(i)); };
    const auto position = [](const SkinNode& node, StrCache name) {
        return static_cast<int>(node.find_child(name) - node.children().begin());
    };
    SkinNode node;
    for (int i = 0; i < 100; ++i)
        node.add_child(kid(i), SharedPtr<SkinNode>(new SkinNode));
    EXPECT_EQ(position(node, kid(70)), 70);
    EXPECT_EQ(node.find_child(StrCache("absent")), node.children().end());
    // Added after the first lookup, and a second child of a name already there: the first wins.
    node.add_child(kid(100), SharedPtr<SkinNode>(new SkinNode));
    node.add_child(kid(5), SharedPtr<SkinNode>(new SkinNode));
    EXPECT_EQ(position(node, kid(100)), 100);
    EXPECT_EQ(position(node, kid(5)), 5);

    // Another node's children taken over, in another order.
    SkinNode other;
    for (int i = 99; i >= 0; --i)
        other.add_child(kid(i), SharedPtr<SkinNode>(new SkinNode));
    node = other;
    EXPECT_EQ(position(node, kid(70)), 29);
    EXPECT_EQ(node.find_child(kid(100)), node.children().end());
    SkinNode copy(node);
    EXPECT_EQ(position(copy, kid(0)), 99);

    node.clear();
    EXPECT_EQ(node.find_child(kid(70)), node.children().end());
}

TEST_F(SkinNodeTest, NodePaths)
{
    attach("a { b { c 1 } }\n");
    EXPECT_EQ(node_path(raw("a.b.c")), SkinPath("a.b.c"));
    EXPECT_EQ(node_path(&skin->root()), SkinPath());
    SkinNode loose;
    SkinPath unattached = node_path(&loose);
    ASSERT_EQ(unattached.size(), 1u);
    EXPECT_EQ(unattached[0], StrCache("unattached node"));
}

TEST_F(SkinNodeTest, InheritanceCyclesFailNamingTheNode)
{
    attach("a : b\nb : a\nself : self\nloop : loop.y\nok { x 1 }\n");
    for (const char* path : {"a.x", "self.x", "loop.z"}) {
        test::LogCapture errors("error");
        EXPECT_THAT(failure(path), HasSubstr("SERVICE [skin]: circular or too deep inheritance at node ["))
            << path;
        EXPECT_THAT(errors.text(), HasSubstr("circular or too deep inheritance")) << path;
        // The guards are back at rest: an ordinary lookup works afterwards.
        EXPECT_EQ(value("ok.x"), "1");
    }
    try {
        std::vector<StrCache> out;
        skin->enum_ids(SkinPath("a"), out, "");
        FAIL();
    } catch (const ServiceException& e) {
        // Named where the search first came round to a place it was still inside of.
        EXPECT_THAT(std::string(e.what()), testing::EndsWith("circular or too deep inheritance at node [b]"));
    }
}

TEST_F(SkinNodeTest, LongInheritanceChainsWithinTheLimitWork)
{
    std::string text = "n0 { x end }\n";
    for (int i = 1; i <= 200; ++i)
        text += "n" + std::to_string(i) + " : n" + std::to_string(i - 1) + "\n";
    attach(text);
    EXPECT_EQ(value("n200.x"), "end");
}

// Two routes to the same node at each of 30 levels: a search that went every route again would
// take 2^30 steps, so these only finish if each place is searched once.
TEST_F(SkinNodeTest, ManyRoutesToOneNodeAreSearchedOnce)
{
    std::string diamonds = "n0 { x end\n tagged <t> 1 }\n";
    std::string own_and_parent = "a0 { x { y end } }\n";
    for (int i = 1; i <= 30; ++i) {
        const std::string k = std::to_string(i), j = std::to_string(i - 1);
        diamonds += "l" + k + " : n" + j + "\nr" + k + " : n" + j + "\nn" + k + " : l" + k + " : r" + k + "\n";
        // The child's parent and the node's parent lead to the same place.
        own_and_parent += "a" + k + " : a" + j + " { x : a" + j + ".x }\n";
    }
    attach(diamonds + own_and_parent);

    EXPECT_EQ(value("n30.x"), "end");
    EXPECT_EQ(find("n30.missing"), nullptr);
    EXPECT_EQ(find("n30.x.deeper"), nullptr);
    EXPECT_EQ(ids("n30"), (Names{"x", "tagged"}));
    EXPECT_EQ(ids("n30", "t"), (Names{"tagged"}));
    EXPECT_EQ(value("a30.x.y"), "end");
    EXPECT_EQ(find("a30.x.z"), nullptr);
    EXPECT_EQ(ids("a30.x"), (Names{"y"}));

    // Parents that lead nowhere, each one looked for by a lookup of its own at every level.
    std::string missing = "m0 { x end }\n";
    for (int i = 1; i <= 30; ++i) {
        const std::string j = std::to_string(i - 1);
        missing += "m" + std::to_string(i) + " : m" + j + ".gone : m" + j + ".lost : m" + j + "\n";
    }
    attach(missing);
    {
        test::LogCapture errors("error");
        EXPECT_EQ(value("m30.x"), "end");
        EXPECT_EQ(find("m30.y"), nullptr);
        EXPECT_THAT(errors.text(), HasSubstr("Invalid inheritance.\r\nNode path: m1\r\nParent path: m0.gone\r\n"));
    }

    // A cycle behind the diamonds is still found and reported.
    attach("n0 : n30\n");
    EXPECT_THAT(failure("n30.missing"), HasSubstr("circular or too deep inheritance at node ["));
}

} // namespace
} // namespace tev
