// Evaluation of atoms in their context, folding, and the built-in functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "tests/engine/skin/skintest.h"

namespace tev {
namespace {

using testing::HasSubstr;

// Checks how skin text becomes values. Each test attaches a small document to the fixture's skin,
// asks for values by path and compares the text, the error message or the kind of atom left in the
// node. Messages are caught by failure() so that they compare like values, while atom_at() reads
// the stored atom without evaluating it. Order matters in the folding test: definitions come
// before the first evaluation, and that evaluation may replace the stored atom.
class SkinAtomTest : public test::SkinTest {
protected:
    // Gives the message of the Exception that evaluating the path throws, or an empty string when
    // it throws none, so an expected message also proves that the evaluation failed.
    std::string failure(const char* path)
    {
        try {
            value(path);
        } catch (const Exception& e) {
            return e.what();
        }
        return "";
    }
    // The path must exist, because the result of find() is dereferenced unchecked. The pointer is
    // borrowed from the node: fetch it again after an evaluation, which may put another atom in
    // its place.
    const ValueAtom* atom_at(const char* path) { return skin->root().find(SkinPath(path), false)->value().atom().get(); }
};

TEST_F(SkinAtomTest, BuiltInFunctions)
{
    attach("cat3 =cat(a b c)\n"
           "cat0 =cat()\n"
           "or3 =or(1 2 4)\n"
           "orhex =or(0ffh 100h)\n"
           "or0 =or()\n"
           "orword =or(x 8)\n"
           "rep =repeat(ab 3)\n"
           "rep0 =repeat(ab 0)\n"
           "rep1 =repeat(ab)\n"
           "rand0 =rand()\n"
           "rand1 =rand(x)\n"
           "effects { pickup_thing { appear { s0 =step(0)\n s1 =step(-1)\n s2 =step(-2)\n s3 =step(1 2)\n"
           " last =step(-4) } } }\n");
    // The step keys have four names in their path. Counting starts at 0 from the front and at -1
    // from the back, so for effects.pickup_thing.appear.last index -4 is effects again. Two
    // arguments to step, or a repeat without a count, give empty text. For or, 0ffh and 100h are
    // 255 and 256, which join to 511, and the word x counts as 0.
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"cat3", "abc"},
        {"cat0", ""},
        {"or3", "7"},
        {"orhex", "511"},
        {"or0", "0"},
        {"orword", "8"},
        {"rep", "ababab"},
        {"rep0", ""},
        {"rep1", ""},
        {"rand0", ""},
        {"rand1", "x"},
        {"effects.pickup_thing.appear.s0", "effects"},
        {"effects.pickup_thing.appear.s1", "s1"},
        {"effects.pickup_thing.appear.s2", "appear"},
        {"effects.pickup_thing.appear.s3", ""},
        {"effects.pickup_thing.appear.last", "effects"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value(c.path), c.text) << c.path;
}

TEST_F(SkinAtomTest, StepAndRepeatRefuseOutOfRangeNumbers)
{
    // The path a.b.far has three names, so indexes -3 to 2 are in range; 3 and -4 are the nearest
    // ones outside on either side.
    attach("a { b { far =step(3)\n before =step(-4)\n neg =repeat(x -1)\n huge =repeat(xy 2000000000) } }\n"
           "orempty =or([] 1)\n");
    EXPECT_THAT(failure("a.b.far"), HasSubstr("step index 3 out of range at node [a.b.far]"));
    EXPECT_THAT(failure("a.b.before"), HasSubstr("step index -4 out of range at node [a.b.before]"));
    EXPECT_THAT(failure("a.b.neg"), HasSubstr("repeat count -1 out of range at node [a.b.neg]"));
    // The count fits a signed 32-bit number, but two letters repeated that often would need
    // 4000000000 bytes, so a check for negative counts alone would not do.
    EXPECT_THAT(failure("a.b.huge"), HasSubstr("repeat count 2000000000 out of range"));
    // Empty text is not read as 0, as the word x is in the test above; it fails when the key is
    // evaluated, not when the document is attached.
    EXPECT_THAT(failure("orempty"), HasSubstr("unexcepted end of file reached."));
}

TEST_F(SkinAtomTest, RandPicksEveryArgumentThroughTheRuntimeGenerator)
{
    attach("r =rand(a b c)\n");
    // The seed fixes the sequence, so no other draw may come between here and the loop. The picks
    // scale the number by the generator's range: 18467 * 3 / 32768 gives 1. A remainder would
    // differ at once, as 41 % 3 is 2.
    crt_srand(1);
    // 41, 18467, 6334, 26500, 19169: indexes 0, 1, 0, 2, 1.
    std::string picks;
    for (int i = 0; i < 5; ++i)
        picks += value("r");
    EXPECT_EQ(picks, "abacb");
    // Never folded: the atom is still the call.
    EXPECT_NE(dynamic_cast<const FuncAtom*>(atom_at("r")), nullptr);
}

TEST_F(SkinAtomTest, VariablesAndReferencesResolveFromTheContainer)
{
    // A leading dot means beside the key that holds the atom, so .d in a.b.c is a.b.d, while x.y
    // starts at the root. The * form gives the value found there, the & form the full path as
    // text.
    attach("a { b { c *.d\n d 42\n r &.d\n abs &x.y\n v *x.y } }\n"
           "x { y far }\n"
           "chain *a.b.c\n");
    EXPECT_EQ(value("a.b.c"), "42");
    EXPECT_EQ(value("a.b.r"), "a.b.d");
    EXPECT_EQ(value("a.b.abs"), "x.y");
    EXPECT_EQ(value("a.b.v"), "far");
    // Each link is resolved where it stands: chain leads to a.b.c, whose .d is a.b.d and not a key
    // d at the root.
    EXPECT_EQ(value("chain"), "42");
}

TEST_F(SkinAtomTest, InheritedValuesEvaluateInTheRequestedContext)
{
    // The atoms live in base but are evaluated under the path that was asked for. This is why a
    // call such as step(-2) must not be folded: a stored result would be wrong for the next node
    // that inherits it.
    attach("base { name =step(-2)\n ref &.width\n width 10 }\n"
           "derived : base { width 20 }\n"
           "uses_var : base { v *.width }\n");
    EXPECT_EQ(value("derived.name"), "derived");
    EXPECT_EQ(value("derived.ref"), "derived.width");
    // The variable becomes uses_var.width, which that node lacks, so the lookup goes on to the
    // parent and finds 10.
    EXPECT_EQ(value("uses_var.v"), "10");
}

TEST_F(SkinAtomTest, DefinitionsAndConstantCallsFoldAtFirstEvaluation)
{
    skin->define(StrCache("A"), "x");
    skin->define(StrCache("B"), "y");
    attach("d #A\n"
           "both =cat(#A #B)\n"
           "mixed =cat(#A *.d)\n");
    // Attaching alone does not fold; the definition is still in place until value() runs below.
    EXPECT_NE(dynamic_cast<const DefAtom*>(atom_at("d")), nullptr);
    EXPECT_EQ(value("d"), "x");
    EXPECT_NE(dynamic_cast<const ConstantAtom*>(atom_at("d")), nullptr);

    // Both arguments become constants and cat is a constant function, so the whole call can be
    // replaced by its result.
    EXPECT_EQ(value("both"), "xy");
    EXPECT_NE(dynamic_cast<const ConstantAtom*>(atom_at("both")), nullptr);

    // The variable keeps this call from folding as a whole, since its value depends on the
    // context. Only the definition inside the argument list is replaced.
    EXPECT_EQ(value("mixed"), "xx");
    const auto* call = dynamic_cast<const FuncAtom*>(atom_at("mixed"));
    ASSERT_NE(call, nullptr);
    EXPECT_NE(dynamic_cast<const ConstantAtom*>(call->args()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const VariableAtom*>(call->args()[1].get()), nullptr);
}

TEST_F(SkinAtomTest, EvaluationFailures)
{
    attach("f =nope(1)\n"
           "d #MISSING\n"
           "v *.zz\n"
           "holder { child 1 }\n"
           "novalue *holder\n");
    EXPECT_EQ(failure("f"), "SERVICE [skin]: using undefined function [nope]");
    EXPECT_EQ(failure("d"), "SERVICE [skin]: using undefined definition [MISSING]");
    // The message shows the resolved path, so .zz at the root is reported as zz.
    EXPECT_EQ(failure("v"), "SERVICE [skin]: node not found [zz]");
    // The node holder exists but has only a child. A variable needs a value, so this counts as not
    // found.
    EXPECT_EQ(failure("novalue"), "SERVICE [skin]: node not found [holder]");
    EXPECT_EQ(failure("missing.key"), "SERVICE [skin]: node not found [missing.key]");
    // A failed fold leaves the holder as it was.
    EXPECT_NE(dynamic_cast<const FuncAtom*>(atom_at("f")), nullptr);
    EXPECT_NE(dynamic_cast<const DefAtom*>(atom_at("d")), nullptr);
}

TEST_F(SkinAtomTest, VariablesThatReferToThemselvesFailNamingTheNode)
{
    // The loop between p and q runs through an argument of cat, so it must be noticed across
    // function calls as well as direct variables.
    attach("x *.x\n"
           "p *.q\n"
           "q =cat(a *.p)\n"
           "ok 1\n");
    EXPECT_EQ(failure("x"), "SERVICE [skin]: variable refers to itself at node [x]");
    EXPECT_EQ(failure("p"), "SERVICE [skin]: variable refers to itself at node [p]");
    EXPECT_EQ(failure("q"), "SERVICE [skin]: variable refers to itself at node [q]");
    // The failures above must leave no trace of an evaluation in progress, or later lookups would
    // be refused too.
    EXPECT_EQ(value("ok"), "1");
}

TEST_F(SkinAtomTest, LongVariableChainsAreLimited)
{
    // Each key refers to the one before it, so v200 passes through 200 variables, within the limit
    // of 256, and v300 through 300, beyond it.
    std::string text = "v0 end\n";
    for (int i = 1; i <= 300; ++i)
        text += "v" + std::to_string(i) + " *v" + std::to_string(i - 1) + "\n";
    attach(text);
    EXPECT_EQ(value("v200"), "end");
    EXPECT_THAT(failure("v300"), HasSubstr("variables nested deeper than 256 levels at node [v"));
}

TEST_F(SkinAtomTest, DefinitionsAndFunctionsTables)
{
    skin->define(StrCache("A"), "1");
    try {
        skin->define(StrCache("A"), "2");
        FAIL();
    } catch (const ServiceException& e) {
        EXPECT_EQ(std::string(e.what()), "SERVICE [skin]: redifinition of name [\"A\"]");
    }
    // The refused second definition leaves the first value in place.
    EXPECT_EQ(skin->definition(StrCache("A")), "1");
    skin->register_function(StrCache("two"), [](const auto&, const auto&) { return std::string("2"); }, false);
    EXPECT_FALSE(skin->is_constant_function(StrCache("two")));
    // Unlike a definition, a function may be registered again; the new entry replaces both the
    // code and the constant flag.
    skin->register_function(StrCache("two"), [](const auto&, const auto&) { return std::string("II"); }, true);
    EXPECT_TRUE(skin->is_constant_function(StrCache("two")));
    EXPECT_EQ(skin->call_function(StrCache("two"), {}, SkinPath()), "II");
    // An unknown name throws instead of answering false, so it can't pass for a function that
    // merely isn't constant.
    EXPECT_THROW(skin->is_constant_function(StrCache("three")), ServiceException);
}

TEST_F(SkinAtomTest, TextFormsOfTheAtoms)
{
    auto text_of = [](const SharedPtr<ValueAtom>& atom) {
        MemBuffer buffer;
        TStream s(&buffer);
        atom->write_text(s);
        return std::string(buffer.data().begin(), buffer.data().end());
    };
    std::vector<SharedPtr<ValueAtom>> args{SharedPtr<ValueAtom>(new ConstantAtom("a b")),
                                           SharedPtr<ValueAtom>(new VariableAtom(SkinPath(".v"))),
                                           SharedPtr<ValueAtom>(new DefAtom(StrCache("N")))};
    EXPECT_EQ(text_of(SharedPtr<ValueAtom>(new FuncAtom(StrCache("cat"), args))), "=cat([a b] *.v #\"N\")");
    EXPECT_EQ(text_of(SharedPtr<ValueAtom>(new RefAtom(SkinPath("x.y")))), "&x.y");
    // Without the brackets this constant would read back as a use of the definition x.
    EXPECT_EQ(text_of(SharedPtr<ValueAtom>(new ConstantAtom("#x"))), "[#x]");
    EXPECT_EQ(text_of(SharedPtr<ValueAtom>(new ConstantAtom("{"))), "![{]");
    // "<" opens a node's tag list where a value could start.
    EXPECT_EQ(text_of(SharedPtr<ValueAtom>(new ConstantAtom("<"))), "![<]");
    EXPECT_EQ(text_of(SharedPtr<ValueAtom>(new ConstantAtom("a [b] \"]\""))), "[a [b] \"]\"]");
    // Texts a bracket token cannot spell are written quoted, and read back whole.
    for (const char* text : {"open [", "close ] x", "quote \" [", "\\ \"", "]"}) {
        const std::string written = text_of(SharedPtr<ValueAtom>(new ConstantAtom(text)));
        EXPECT_EQ(written.front(), '"') << text;
        // The extra word shows that parsing stops right after the atom: it must still be the next
        // token once the text is read back.
        StringStream in(written + " next");
        SharedPtr<ValueAtom> back = ValueAtom::parse(in.stream());
        ASSERT_TRUE(back) << written;
        EXPECT_EQ(back->evaluate(SkinPath()), text) << written;
        EXPECT_TRUE(in.stream().is("next")) << written;
    }
    // A call's name is written bare when it is one word, and quoted when a bare name would read
    // back as other tokens.
    const SharedPtr<ValueAtom> arg(new ConstantAtom("x"));
    for (const char* name : {"cat", "", "two words", "f(x", "(", "a:b", "n.1-2"}) {
        const std::string written = text_of(SharedPtr<ValueAtom>(new FuncAtom(StrCache(name), {arg})));
        StringStream in(written + " next");
        SharedPtr<ValueAtom> back = ValueAtom::parse(in.stream());
        const auto* call = dynamic_cast<const FuncAtom*>(back.get());
        ASSERT_NE(call, nullptr) << written;
        EXPECT_EQ(call->name(), StrCache(name)) << written;
        ASSERT_EQ(call->args().size(), 1u) << written;
        EXPECT_EQ(call->args()[0]->evaluate(SkinPath()), "x") << written;
        EXPECT_TRUE(in.stream().is("next")) << written;
    }
    EXPECT_EQ(text_of(SharedPtr<ValueAtom>(new FuncAtom(StrCache("n.1-2"), {}))), "=n.1-2()");
    EXPECT_EQ(text_of(SharedPtr<ValueAtom>(new FuncAtom(StrCache("two words"), {}))), "=\"two words\"()");
}

} // namespace
} // namespace tev
