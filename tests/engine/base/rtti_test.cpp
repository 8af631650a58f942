/*
 * Exercises the runtime type registry: names, casts along base links, value operations,
 * enumerations, creation by name, cloning, and storing polymorphic objects in binary streams. The
 * small classes declared first get fixed names and are registered before each test; the registry
 * outlives the tests, so registration has to bear repetition. Cloned and read graphs hold raw
 * pointers that the tests free themselves, through delete_graph where objects are shared or form
 * cycles. Static counters record destructions, and tests compare them with a value taken
 * beforehand or reset first. The record tests compare exact bytes, so a change in field order or
 * id numbering shows up there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/abstractclass.h"
#include "engine/base/enumdesc.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "tests/support/blocks.h"
#include "tests/support/logcapture.h"

// A small class graph: a whole holding two parts (possibly one shared part) and a pointer back to
// itself; parts point at a peer part and at their owner. Copies clone every pointer, as the
// engine's sprite trees do.
namespace tev::rttitest {

class Whole;

// Owns nothing it points at: its destructor just counts. A graph of parts and wholes therefore has
// to be freed object by object, each one once.
class Part : public BinaryIO {
public:
    Part() = default;
    // Defined below Whole, because it clones `owner` and Whole is only declared at this point.
    Part(const Part& o);
    ~Part() override { ++destroyed; }

    // With both pointers null the record takes 13 bytes: 1 for the version, 4 for the value and 4
    // for each null reference. A pointer to an object not yet written puts that object's whole
    // record at this spot; a later one costs its id alone.
    void write(BStream& s) const override
    {
        write_version(s, 1);
        AutoStream& out = s;
        out << value;
        write_shared(s, peer);
        write_shared(s, owner);
    }
    // Takes the fields in the order write put them. `owner` may come back as an object whose own
    // read is still running further up the call stack, so the pointer may be stored here but its
    // fields are not ready for use.
    void read(BStream& s) override
    {
        read_version(s, 1);
        AutoStream& in = s;
        in >> value;
        read_shared(s, peer);
        read_shared(s, owner);
    }

    int value = 0;
    Part* peer = nullptr;
    Whole* owner = nullptr;
    // Counts derived objects too, since their Part base is destroyed with them. It is not reset,
    // so tests look at the difference.
    static inline int destroyed = 0;
};

class SpecialPart : public Part {
public:
    // The base record follows this class's version byte and begins with a version byte of its own:
    // 0 for this class, then 1 for Part. Both classes can thus change their layout separately, and
    // read has to nest the same way.
    void write(BStream& s) const override
    {
        write_version(s, 0);
        Part::write(s);
        static_cast<AutoStream&>(s) << extra;
    }
    void read(BStream& s) override
    {
        read_version(s, 0);
        Part::read(s);
        static_cast<AutoStream&>(s) >> extra;
    }
    float extra = 0;
};

class Whole : public BinaryIO {
public:
    Whole() = default;
    // Pointers go through rtti::clone and not through plain assignment. Within one clone call an
    // object met before yields its existing clone, so two members naming one part end up with one
    // copy, and `self` leads back to the object under construction.
    Whole(const Whole& o)
        : BinaryIO(o), label(o.label), a(rtti::clone(o.a)), b(rtti::clone(o.b)), self(rtti::clone(o.self))
    {
        ++copies;
    }
    ~Whole() override { ++destroyed; }

    void write(BStream& s) const override
    {
        write_version(s, 0);
        static_cast<AutoStream&>(s) << label;
        write_shared(s, a);
        write_shared(s, b);
        write_shared(s, self);
    }
    // The pointer `self` is read while this object is still being read, so its id must already be
    // bound to its address by then.
    void read(BStream& s) override
    {
        read_version(s, 0);
        static_cast<AutoStream&>(s) >> label;
        read_shared(s, a);
        read_shared(s, b);
        read_shared(s, self);
    }

    std::string label;
    Part* a = nullptr;
    Part* b = nullptr;
    Whole* self = nullptr;
    // Lets a test prove that a reserved Whole was not copied on the way.
    static inline int copies = 0;
    static inline int destroyed = 0;
};

// In a cyclic graph `owner` may receive the address of a Whole whose constructor has not finished,
// so the clone's fields must not be used here.
Part::Part(const Part& o) : BinaryIO(o), value(o.value), peer(rtti::clone(o.peer)), owner(rtti::clone(o.owner)) {}

// A copy that fails after its base part was built.
class Fragile : public Part {
public:
    Fragile() = default;
    // The Part base is complete and this body is not, so the language runs ~Part but not ~Fragile.
    // The separate counter below makes that difference visible.
    Fragile(const Fragile& o) : Part(o) { throw std::runtime_error("no copy"); }
    ~Fragile() override { ++fragile_destroyed; }
    static inline int fragile_destroyed = 0;
};

// Never registered.
class Stray : public Part {};

// The pure virtual function rules out any instance, so the class is registered as abstract and its
// descriptor has to refuse to create one.
class Shape : public BinaryIO {
public:
    virtual int corners() const = 0;
};

// The virtual destructor and the array give this base real size, which pushes the Part base of
// Mixed away from offset 0.
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {};
};

// Its Part base does not start at the object's start.
class Mixed : public Padding, public Part {};

// Carries both stream interfaces, so its descriptor has a text form to use where Part's has to
// refuse.
class Texty : public BinaryIO, public TextIO {
public:
    void write(BStream& s) const override { static_cast<AutoStream&>(s) << v; }
    void read(BStream& s) override { static_cast<AutoStream&>(s) >> v; }
    void write(TStream& s) const override { s << v; }
    void read(TStream& s) override { s >> v; }
    int v = 0;
};

class Shared : public SharedObject {
public:
    // The SharedObject part of the record names the object's count block. Handles read later find
    // that block by its id and join its count rather than start another.
    void write(BStream& s) const override
    {
        write_version(s, 0);
        SharedObject::write(s);
        static_cast<AutoStream&>(s) << v;
    }
    void read(BStream& s) override
    {
        read_version(s, 0);
        SharedObject::read(s);
        static_cast<AutoStream&>(s) >> v;
    }
    int v = 0;
};

// Refers to itself from inside its record; the handle read for that reference is kept outside it,
// as the sprite reader keeps the parents it met.
class Noted : public SharedObject {
public:
    ~Noted() override { ++destroyed; }
    void write(BStream& s) const override
    {
        write_version(s, 0);
        SharedObject::write(s);
        write_shared(s, back);
        static_cast<AutoStream&>(s) << v;
    }
    // The reference in the record points back to this very object, whose read is still running.
    // The handle goes into `kept` and `back` stays empty; otherwise the object would hold itself
    // alive.
    void read(BStream& s) override
    {
        read_version(s, 0);
        SharedObject::read(s);
        SharedPtr<Noted> handle;
        read_shared(s, handle);
        kept.push_back(handle);
        static_cast<AutoStream&>(s) >> v;
    }
    SharedPtr<Noted> back;
    int v = 0;
    // Outlives a failed read, which is the point of the test using it. Whoever fills it has to
    // clear it, or the objects stay alive into later tests.
    static inline std::vector<SharedPtr<Noted>> kept;
    static inline int destroyed = 0;
};

// A chain that owns its parts, so that a read failing anywhere leaves nothing behind.
class Branch : public BinaryIO {
public:
    Branch() = default;
    Branch(const Branch& o) : BinaryIO(o), label(o.label), left(rtti::clone(o.left)), next(rtti::clone(o.next)) {}
    // Memberwise assignment would leave two branches owning the same subtrees.
    Branch& operator=(const Branch&) = delete;
    // Deletes both subtrees, so a chain must contain no sharing and no cycle, or an object would
    // be deleted twice.
    ~Branch() override
    {
        delete left;
        delete next;
    }

    void write(BStream& s) const override
    {
        write_version(s, 0);
        static_cast<AutoStream&>(s) << label;
        write_shared(s, left);
        write_shared(s, next);
    }
    // If reading `next` fails, `left` is already attached and `next` is still null, so deleting
    // the half-read branch frees just what arrived.
    void read(BStream& s) override
    {
        read_version(s, 0);
        static_cast<AutoStream&>(s) >> label;
        read_shared(s, left);
        read_shared(s, next);
    }

    StrCache label;
    Part* left = nullptr;
    Branch* next = nullptr;
};

// Link tests: descriptors built by hand.
struct Plain : public BinaryIO {
    // Empty bodies make the link classes concrete, which lets them have ordinary class
    // descriptors; no test stores them.
    void write(BStream&) const override {}
    void read(BStream&) override {}
};
struct LinkA : Plain {};
struct LinkB : Plain {};
struct LinkC : Plain {};
struct ToEnum : Plain {};
struct Early : Plain {};
struct Late : Plain {};
struct Redef : Plain {};

enum TestAlign : int { align_begin = 0, align_center = 1, align_end = 2 };
enum TestSwap : int { swap_none = 0 };

} // namespace tev::rttitest

// The quoted text, not the C++ name, is the registry key and the class name written to streams:
// rttitest::Part is looked up and stored as "class tev::TestPart". Stray has no line here and
// reports its full C++ name instead.
TEV_TYPE_NAME(tev::rttitest::Part, "class tev::TestPart");
TEV_TYPE_NAME(tev::rttitest::SpecialPart, "class tev::TestSpecialPart");
TEV_TYPE_NAME(tev::rttitest::Whole, "class tev::TestWhole");
TEV_TYPE_NAME(tev::rttitest::Fragile, "class tev::TestFragile");
TEV_TYPE_NAME(tev::rttitest::Shape, "class tev::TestShape");
TEV_TYPE_NAME(tev::rttitest::Mixed, "class tev::TestMixed");
TEV_TYPE_NAME(tev::rttitest::Texty, "class tev::TestTexty");
TEV_TYPE_NAME(tev::rttitest::Shared, "class tev::TestShared");
TEV_TYPE_NAME(tev::rttitest::Noted, "class tev::TestNoted");
TEV_TYPE_NAME(tev::rttitest::Branch, "class tev::TestBranch");
TEV_TYPE_NAME(tev::rttitest::LinkA, "class tev::A");
TEV_TYPE_NAME(tev::rttitest::LinkB, "class tev::B");
TEV_TYPE_NAME(tev::rttitest::LinkC, "class tev::C");
TEV_TYPE_NAME(tev::rttitest::ToEnum, "class tev::TestToEnum");
TEV_TYPE_NAME(tev::rttitest::Early, "class tev::TestEarly");
TEV_TYPE_NAME(tev::rttitest::Late, "class tev::TestLate");
TEV_TYPE_NAME(tev::rttitest::Redef, "class tev::TestRedef");
TEV_TYPE_NAME(tev::rttitest::TestAlign, "enum tev::TestAlign");
TEV_TYPE_NAME(tev::rttitest::TestSwap, "enum tev::TestSwap");

namespace tev::rttitest {
namespace {

using rtti::ClassBase;
using rtti::Registry;
using rtti::TypeName;

// Runs before each test and again inside one, so each step must find what an earlier run made and
// leave it alone. The engine's blocks come first and supply types such as "int" that the tests
// look up.
void register_test_types()
{
    test::register_blocks();
    rtti::register_class<Part>();
    rtti::register_class<SpecialPart, Part>();
    rtti::register_class<Whole>();
    rtti::register_class<Fragile, Part>();
    rtti::register_abstract_class<Shape>();
    // Only Part is named as a base; Padding has no type name or descriptor to link to.
    rtti::register_class<Mixed, Part>();
    rtti::register_class<Texty>();
    rtti::register_class<Shared>();
    rtti::register_class<Noted>();
    // Asking for the descriptor is enough to create it and put it in the registry.
    rtti::ClassDesc<Branch>::instance();
    // Several names may share a value. Each of them reads back to it, while the one listed last is
    // used for writing: 0 is written as "top" and 2 as "bottom".
    rtti::register_enum<TestAlign>(
        {{"begin", 0}, {"center", 1}, {"end", 2}, {"left", 0}, {"top", 0}, {"right", 2}, {"bottom", 2}});
}

class Rtti : public ::testing::Test {
protected:
    void SetUp() override { register_test_types(); }
    // A clone scope left open would carry its entries into the next test, where a clone could be
    // answered with an object long deleted.
    void TearDown() override { EXPECT_EQ(rtti::CloneRegistry::depth(), 0); }
};

// Turns an exception into its text for an exact comparison. The fallback matches no expected
// error, so a missing exception fails the check; the truncation test uses it the other way round,
// to state that nothing was thrown. Exceptions outside std::exception pass through.
std::string message_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Built from a range, so zero bytes in the buffer do not end the text.
std::string bytes_of(const MemBuffer& b) { return std::string(b.data().begin(), b.data().end()); }

// Lays out the low byte first by shifting, whatever the byte order of the machine. The cast to
// unsigned keeps negative values well defined: -2 becomes fe ff ff ff.
std::string le32(i32 v)
{
    const u32 u = static_cast<u32>(v);
    const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    return std::string(b, 4);
}

// Sets a stream that was just written back to its start, so that the same BStream can read what it
// stored.
void rewind(Stream& s)
{
    const u32 origin = SO_BEGIN;
    s.seek(0, origin);
}

// Deletes every object of a graph once.
void delete_graph(std::initializer_list<BinaryIO*> roots)
{
    // First collects, then deletes: following a pointer out of an object already deleted would
    // read freed memory. The set doubles as the list of objects visited.
    std::set<BinaryIO*> all;
    std::vector<BinaryIO*> todo(roots);
    while (!todo.empty()) {
        BinaryIO* o = todo.back();
        todo.pop_back();
        // Null pointers end here, and so do objects seen before; without the second test a cycle
        // such as whole->self would keep the loop running forever.
        if (!o || !all.insert(o).second)
            continue;
        // Just these two families are followed further. Another class would be deleted, but what
        // it points at would not be found.
        if (auto* w = dynamic_cast<Whole*>(o)) {
            todo.push_back(w->a);
            todo.push_back(w->b);
            todo.push_back(w->self);
        } else if (auto* p = dynamic_cast<Part*>(o)) {
            todo.push_back(p->peer);
            todo.push_back(p->owner);
        }
    }
    for (BinaryIO* o : all)
        delete o;
}

// ---------------------------------------------------------------------------------------------
// Names and the registry

TEST_F(Rtti, TypeNamesAreTheFixedTexts)
{
    EXPECT_EQ(TypeName<int>::get().str(), "int");
    EXPECT_EQ(TypeName<float>::get().str(), "float");
    EXPECT_EQ(TypeName<bool>::get().str(), "bool");
    // The long text is spelled out, because the name must not depend on how the compiler at hand
    // prints the type.
    EXPECT_EQ(TypeName<std::string>::get().str(),
              "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >");
    EXPECT_EQ(TypeName<FilePath>::get().str(), "class tev::FilePath");
    EXPECT_EQ(TypeName<RefCounter>::get().str(), "struct tev::RefCounter");
    // Comparing addresses shows that repeated calls hand out one name object, not equal copies.
    EXPECT_EQ(&TypeName<int>::get(), &TypeName<int>::get());
    StrCache name;
    EXPECT_EQ(rtti::TypeName<float>::assign(name), StrCache("float"));

    EXPECT_EQ(rtti::template_type_name("class tev::ResHandle", {"class tev::Texture"}),
              "class tev::ResHandle<class tev::Texture>");
    // An argument that itself ends in '>' is followed by a space before the closing bracket,
    // giving "> >". The single argument above ends in a letter and gets none.
    EXPECT_EQ(rtti::template_type_name("class tev::LinearSpline",
                                       {"float", rtti::template_type_name("class tev::VectorD", {"float"})}),
              "class tev::LinearSpline<float,class tev::VectorD<float> >");
}

TEST_F(Rtti, ObjectsReportTheirMostDerivedClass)
{
    SpecialPart special;
    const Part* as_part = &special;
    // The object decides, not the pointer's type. With a null pointer there is no object to ask,
    // so the next check expects the static type's name.
    EXPECT_EQ(rtti::type_name_of(as_part), StrCache("class tev::TestSpecialPart"));
    EXPECT_EQ(rtti::type_name_of(static_cast<const Part*>(nullptr)), StrCache("class tev::TestPart"));
    int i = 0;
    EXPECT_EQ(rtti::type_name_of(&i), StrCache("int"));
    Stray stray;
    // Having a name does not require a descriptor: Stray is unregistered and still reports one.
    EXPECT_EQ(rtti::type_name_of(static_cast<Part*>(&stray)), StrCache("class tev::rttitest::Stray"));
}

// Answers are remembered per type: a name given after the type was asked for, or given again,
// must still be the one reported.
TEST_F(Rtti, ANameGivenLaterIsReported)
{
    // A local class that hides the namespace's Late. Nothing else can have named it, so the first
    // lookup of its runtime name must come back empty.
    struct Late : Part {};
    Late late;
    const Part* p = &late;
    rtti::Registry& registry = rtti::Registry::instance();
    EXPECT_TRUE(registry.runtime_name(typeid(Late)).empty());
    // Asked before a name is set, so that an answer is already remembered when set_runtime_name
    // has to override it.
    const StrCache unnamed = rtti::type_name_of(p);
    registry.set_runtime_name(typeid(Late), StrCache("class tev::rttitest::Late"));
    EXPECT_EQ(rtti::type_name_of(p), StrCache("class tev::rttitest::Late"));
    registry.set_runtime_name(typeid(Late), StrCache("class tev::rttitest::Renamed"));
    EXPECT_EQ(rtti::type_name_of(p), StrCache("class tev::rttitest::Renamed"));
    EXPECT_NE(unnamed, rtti::type_name_of(p));
}

TEST_F(Rtti, RegistrationIsGetOrCreate)
{
    Registry& r = Registry::instance();
    EXPECT_EQ(rtti::ClassDesc<Part>::instance(), rtti::ClassDesc<Part>::instance());
    EXPECT_EQ(rtti::FundamentalDesc<int>::instance(), rtti::FundamentalDesc<int>::instance());
    EXPECT_EQ(r.find_type(StrCache("class tev::TestPart")), rtti::ClassDesc<Part>::instance());
    EXPECT_EQ(r.find_class(StrCache("class tev::TestPart")), rtti::ClassDesc<Part>::instance());
    // find_class and find_enum are narrower than find_type: a name registered as another kind of
    // type gives null, not an error.
    EXPECT_EQ(r.find_class(StrCache("int")), nullptr);
    EXPECT_EQ(r.find_type(StrCache("int")), rtti::FundamentalDesc<int>::instance());
    EXPECT_EQ(r.find_enum(StrCache("int")), nullptr);

    // A second run adds no second link.
    register_test_types();
    EXPECT_EQ(rtti::ClassDesc<SpecialPart>::instance()->bases.size(), 1u);

    // An alias is one more key to the same descriptor, which keeps its own name. find_class does
    // not know aliases, so the last check expects null.
    rtti::register_type_alias("test_part_alias", rtti::ClassDesc<Part>::instance());
    EXPECT_EQ(r.find_type(StrCache("test_part_alias")), rtti::ClassDesc<Part>::instance());
    EXPECT_EQ(r.find_type(StrCache("test_part_alias"))->name(), StrCache("class tev::TestPart"));
    EXPECT_EQ(r.find_class(StrCache("test_part_alias")), nullptr);
}

TEST_F(Rtti, RegistryErrorsHaveTheirExactTexts)
{
    test::LogCapture errors("error");
    Registry& r = Registry::instance();
    EXPECT_EQ(message_of([&] { r.find_type_or_throw(StrCache("class tev::Never")); }),
              "RTTI: [\"class tev::Never\"]  unregistered.");
    EXPECT_EQ(message_of([&] { r.find_enum_or_throw(StrCache("int")); }),
              "RTTI: [\"int\"]  unregistered or not a enum.");
    // Both kinds of name may be wrong in a call; here the unknown first name is the one reported.
    EXPECT_EQ(message_of([&] { rtti::is_kind_of(StrCache("class tev::Never"), StrCache("int")); }),
              "RTTI: [\"class tev::Never\"]  unregistered.");
    EXPECT_TRUE(errors.contains("RTTI: [\"class tev::Never\"]  unregistered."));
    EXPECT_TRUE(errors.contains("unregistered or not a enum."));

    // A name taken by another kind of class descriptor.
    rtti::AbstractClassDesc<Redef>::instance();
    // The name already belongs to a descriptor of another kind, so asking for the ordinary one
    // throws. The check after it makes sure that the first descriptor still holds the name.
    EXPECT_EQ(message_of([] { rtti::ClassDesc<Redef>::instance(); }),
              "RTTI: [\"class tev::TestRedef\"] type redifinition.");
    EXPECT_NE(dynamic_cast<rtti::AbstractClassDesc<Redef>*>(r.find_class(StrCache("class tev::TestRedef"))), nullptr);
    EXPECT_TRUE(errors.contains("type redifinition."));
}

TEST_F(Rtti, IsAAndCastFollowTheLinksWithTheirOffsets)
{
    auto* a = rtti::ClassDesc<LinkA>::instance();
    auto* b = rtti::ClassDesc<LinkB>::instance();
    auto* c = rtti::ClassDesc<LinkC>::instance();
    // Made-up offsets that add up along the chain: C to B is 8 and B to A is 4, so a cast from C
    // to A moves the pointer by 12. They do not match the real classes, so the addresses are
    // compared and not used.
    b->add_base(a->name(), 4);
    c->add_base(b->name(), 8);
    EXPECT_TRUE(c->is_a(StrCache("class tev::C")));
    EXPECT_TRUE(c->is_a(StrCache("class tev::B")));
    EXPECT_TRUE(c->is_a(StrCache("class tev::A")));
    EXPECT_FALSE(c->is_a(StrCache("int")));
    EXPECT_FALSE(a->is_a(StrCache("class tev::C")));
    EXPECT_TRUE(rtti::is_kind_of(StrCache("class tev::C"), StrCache("class tev::A")));

    // Raw storage that merely gives the casts an address to move from; no object lives in it.
    char object[64];
    char* p = object;
    EXPECT_EQ(c->cast(p, StrCache("class tev::A")), p + 12);
    EXPECT_EQ(c->cast(p, StrCache("class tev::B")), p + 8);
    EXPECT_EQ(c->cast(p, StrCache("class tev::C")), p);
    EXPECT_EQ(c->cast(p, StrCache("class tev::TestPart")), nullptr);
    // Null has to stay null. Adding the offset to it would give a pointer that looks valid.
    EXPECT_EQ(c->cast(nullptr, StrCache("class tev::A")), nullptr);
    EXPECT_EQ(c->cast(nullptr, StrCache("class tev::C")), nullptr);
}

TEST_F(Rtti, RegisteredOffsetsAreTheLanguagesOwn)
{
    Mixed m;
    auto* desc = rtti::ClassDesc<Mixed>::instance();
    ASSERT_EQ(desc->bases.size(), 1u);
    // With an offset of 0 the cast check below would pass even if offsets were ignored.
    EXPECT_NE(desc->bases[0].offset, 0);
    EXPECT_EQ(desc->cast(&m, StrCache("class tev::TestPart")), static_cast<Part*>(&m));
    EXPECT_TRUE(desc->is_a(StrCache("class tev::TestPart")));
}

TEST_F(Rtti, UnresolvableLinksFailAndStayUnresolved)
{
    test::LogCapture errors("error");
    rtti::register_enum<TestSwap>({{"none", 0}});
    auto* desc = rtti::ClassDesc<ToEnum>::instance();
    // The link's name is registered, but as an enumeration, so looking it up succeeds and using it
    // as a base class must still fail.
    desc->add_base(TypeName<TestSwap>::get(), 0);
    const std::string expected = "RTTI: [\"enum tev::TestSwap\"] cannot get link to this class or type is not class.";
    EXPECT_EQ(message_of([&] { desc->is_a(StrCache("class tev::Anything")); }), expected);
    EXPECT_EQ(message_of([&] { desc->cast(desc, StrCache("class tev::Anything")); }), expected);
    // A failed lookup leaves the link open, so a later walk tries again instead of meeting a
    // stored failure.
    EXPECT_EQ(desc->bases[0].desc, nullptr);
    EXPECT_TRUE(errors.contains(expected));
    // Its own name is answered before any link is walked.
    EXPECT_TRUE(desc->is_a(StrCache("class tev::TestToEnum")));

    // A link may name a class registered after it.
    auto* early = rtti::ClassDesc<Early>::instance();
    early->add_base(StrCache("class tev::TestLate"), 0);
    // The name asked for is not the class's own, so the walk has to resolve the link, and the
    // linked class does not exist yet. Once it is registered, the same link resolves and remembers
    // its descriptor.
    EXPECT_THROW(early->is_a(StrCache("class tev::TestLate2")), rtti::RTTIException);
    rtti::ClassDesc<Late>::instance();
    EXPECT_TRUE(early->is_a(StrCache("class tev::TestLate")));
    EXPECT_EQ(early->bases[0].desc, rtti::ClassDesc<Late>::instance());
}

// ---------------------------------------------------------------------------------------------
// Value operations

TEST_F(Rtti, FundamentalsInTextAndBinary)
{
    // One value in three forms: text as a person may write it, the text written back, and the
    // exact stored bytes.
    struct Case {
        const char* type;
        const char* text_in;
        const char* text_out;
        std::string binary;
    };
    // What goes in need not come out: "10h" is hexadecimal and returns as 16, 0.1 is written with
    // nine digits, and a bool given as "yes" is false. A path is lowered and gets forward slashes,
    // so its 11 characters are stored as "maps/m1.map". Strings and paths carry a 4-byte length in
    // front.
    const Case cases[] = {
        {"int", "10h", "16", le32(16)},
        {"int", "-2", "-2", le32(-2)},
        {"float", "0.1", "0.100000001", std::string("\xcd\xcc\xcc\x3d", 4)},
        {"bool", "1", "true", std::string("\x01", 1)},
        {"bool", "yes", "false", std::string("\x00", 1)},
        {"class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >", "\"a\\\"b\"",
         "\"a\\\"b\"", le32(3) + "a\"b"},
        {"class tev::FilePath", "\"Maps\\\\M1.MAP\"", "\"maps/m1.map\"", le32(11) + "maps/m1.map"},
    };
    for (const Case& c : cases) {
        const rtti::TypeDesc& desc = Registry::instance().find_type_or_throw(StrCache(c.type));
        // Raw bytes, with no C++ object until construct makes one. The value must be ended through
        // destroy, since the vector frees the bytes without running a destructor, and a string
        // could lose its heap memory.
        std::vector<unsigned char> storage(desc.size() + 16);
        void* value = desc.construct(storage.data());
        StringStream in(c.text_in);
        desc.load_text(in, value);
        StringStream out;
        desc.store_text(out, value);
        EXPECT_EQ(out.str(), c.text_out) << c.type << " " << c.text_in;

        MemBuffer buffer;
        BStream bs(&buffer);
        desc.store_binary(bs, value);
        EXPECT_EQ(bytes_of(buffer), c.binary) << c.type;

        std::vector<unsigned char> other(desc.size() + 16);
        // The copy is made in separate storage and read back as text, which shows that it holds
        // the value by itself.
        void* copy = desc.copy(value, other.data());
        StringStream copied;
        desc.store_text(copied, copy);
        EXPECT_EQ(copied.str(), c.text_out) << c.type;
        desc.destroy(copy);
        desc.destroy(value);
    }
    // Null storage gives null back, and nothing is built.
    EXPECT_EQ(Registry::instance().find_type(StrCache("int"))->construct(nullptr), nullptr);
    EXPECT_EQ(Registry::instance().find_type(StrCache("int"))->copy(nullptr, nullptr), nullptr);
}

TEST_F(Rtti, FundamentalReadsFailCleanly)
{
    const rtti::TypeDesc& desc = *Registry::instance().find_type(StrCache("float"));
    float v = 7;
    MemBuffer buffer;
    BStream bs(&buffer);
    // Two bytes are there and a float needs four, so the load has to fail and not make up a value
    // from half of it.
    static_cast<AutoStream&>(bs) << u8(1) << u8(2);
    rewind(bs);
    EXPECT_EQ(message_of([&] { desc.load_binary(bs, &v); }), "Stream [memory buffer]: unexpected end of buffer.");
    StringStream empty("");
    EXPECT_NE(message_of([&] { desc.load_text(empty, &v); }).find("unexcepted end of file reached."), std::string::npos);
}

TEST_F(Rtti, CountBlockCopiesWithoutReferencesAndStoresNothing)
{
    const rtti::TypeDesc& desc = Registry::instance().find_type_or_throw(StrCache("struct tev::RefCounter"));
    ASSERT_NE(Registry::instance().find_class(StrCache("struct tev::RefCounter")), nullptr);
    EXPECT_EQ(desc.size(), sizeof(RefCounter));
    // The function and the address are mere marker values: the test compares them and neither
    // calls the deleter nor follows the pointer.
    RefCounter c{5, 3, &detail::delete_object<int>, &c};
    RefCounter fresh;
    desc.construct(&fresh);
    EXPECT_EQ(fresh.refs, 0);
    EXPECT_EQ(fresh.use, 0);
    EXPECT_EQ(fresh.deleter, nullptr);
    EXPECT_EQ(fresh.object, nullptr);
    RefCounter copy;
    desc.copy(&c, &copy);
    // A copy starts without references, so 5 becomes 0, while the use value 3, the deleter and the
    // object pointer are taken over.
    EXPECT_EQ(copy.refs, 0);
    EXPECT_EQ(copy.use, 3);
    EXPECT_EQ(copy.deleter, c.deleter);
    EXPECT_EQ(copy.object, &c);

    MemBuffer buffer;
    BStream bs(&buffer);
    desc.store_binary(bs, &c);
    StringStream text;
    desc.store_text(text, &c);
    EXPECT_TRUE(buffer.data().empty());
    EXPECT_EQ(text.str(), "");
    // The buffer is empty, yet the load succeeds, so it reads no bytes. It clears the use value
    // and the deleter but leaves the 5 references and the object pointer as they were.
    desc.load_binary(bs, &c);
    EXPECT_EQ(c.refs, 5);
    EXPECT_EQ(c.use, 0);
    EXPECT_EQ(c.deleter, nullptr);
    EXPECT_EQ(c.object, &c);
}

TEST_F(Rtti, ClassesWithoutTextFormRefuseIt)
{
    test::LogCapture errors("error");
    const rtti::TypeDesc& desc = *rtti::ClassDesc<Part>::instance();
    Part p;
    StringStream out;
    EXPECT_EQ(message_of([&] { desc.store_text(out, &p); }), "Core: class tev::TestPartunable to store this type to stream.");
    StringStream in("1");
    EXPECT_EQ(message_of([&] { desc.load_text(in, &p); }), "Core: class tev::TestPartunable to load this type from stream.");
    EXPECT_TRUE(errors.contains("Core: class tev::TestPartunable to store this type to stream."));
    // The refusal comes before any output, so the stream is not left with half a value.
    EXPECT_EQ(out.str(), "");

    // A class with TextIO uses it.
    const rtti::TypeDesc& texty = *rtti::ClassDesc<Texty>::instance();
    // The same two text calls that Part refused now go through the class's own TextIO functions,
    // so "42" comes back unchanged.
    Texty t;
    StringStream text_in("42");
    texty.load_text(text_in, &t);
    StringStream text_out;
    texty.store_text(text_out, &t);
    EXPECT_EQ(text_out.str(), "42");
}

TEST_F(Rtti, AbstractClassesRefuseEveryValueOperation)
{
    test::LogCapture errors("error");
    const rtti::TypeDesc& desc = *Registry::instance().find_type(StrCache("class tev::TestShape"));
    const std::string expected = "RTTI: [\"class tev::TestShape\"] is abstract type.";
    // Handed over only as an address; the descriptor has to refuse before it touches the bytes.
    char storage[64];
    EXPECT_EQ(message_of([&] { desc.construct(storage); }), expected);
    EXPECT_EQ(message_of([&] { desc.size(); }), expected);
    EXPECT_EQ(message_of([&] { desc.copy(storage, storage); }), expected);
    MemBuffer buffer;
    BStream bs(&buffer);
    EXPECT_EQ(message_of([&] { desc.store_binary(bs, storage); }), expected);
    EXPECT_EQ(message_of([&] { rtti::create<Shape>(StrCache("class tev::TestShape")); }), expected);
    // Unlike the errors for unregistered names, this one is thrown without an entry in the "error"
    // channel.
    EXPECT_FALSE(errors.contains("is abstract type."));
}

// ---------------------------------------------------------------------------------------------
// Enumerations

TEST_F(Rtti, EnumerationsMapNamesBothWays)
{
    const rtti::EnumBase& e = Registry::instance().find_enum_or_throw(StrCache("enum tev::TestAlign"));
    EXPECT_EQ(e.name_of(0), "top");
    EXPECT_EQ(e.name_of(1), "center");
    EXPECT_EQ(e.name_of(2), "bottom");
    EXPECT_EQ(e.value_of("begin"), 0);
    EXPECT_EQ(e.value_of("left"), 0);
    EXPECT_EQ(e.value_of("right"), 2);

    test::LogCapture errors("error");
    // Names are compared with their case: "top" is registered and "Top" is not.
    EXPECT_EQ(message_of([&] { e.value_of("Top"); }),
              "RTTI: [\"enum tev::TestAlign\"] enum string interpretation \"Top\" unregistered.");
    EXPECT_EQ(message_of([&] { e.name_of(3); }), "RTTI: [\"enum tev::TestAlign\"] enum value 3 unregistered.");
    EXPECT_EQ(errors.text(), ""); // these two are not logged

    // Each call takes one word off the stream. "left" and "center" are known, and the third word
    // is not, so the last call throws.
    StringStream in("left center Win");
    TestAlign v = align_end;
    rtti::read_enum(in.stream(), v);
    EXPECT_EQ(v, align_begin);
    rtti::read_enum(in.stream(), v);
    EXPECT_EQ(v, align_center);
    EXPECT_THROW(rtti::read_enum(in.stream(), v), rtti::RTTIException);
    StringStream out;
    rtti::write_enum(out.stream(), align_begin);
    EXPECT_EQ(out.str(), "top");
}

TEST_F(Rtti, EnumerationValuesInBinaryAndReplacement)
{
    const rtti::TypeDesc& desc = *Registry::instance().find_type(StrCache("enum tev::TestAlign"));
    EXPECT_EQ(desc.size(), 4u);
    // No name is registered for -1, so its text form would fail, while the binary form keeps the
    // plain integer. The enumeration has a fixed underlying type, which makes such a value legal.
    TestAlign v = static_cast<TestAlign>(-1);
    MemBuffer buffer;
    BStream bs(&buffer);
    desc.store_binary(bs, &v);
    EXPECT_EQ(bytes_of(buffer), std::string("\xff\xff\xff\xff", 4));
    rewind(bs);
    TestAlign back = align_center;
    desc.load_binary(bs, &back);
    EXPECT_EQ(back, v);
    // The first load took the four bytes that were stored, so a second one finds none.
    EXPECT_EQ(message_of([&] { desc.load_binary(bs, &back); }), "Stream [memory buffer]: unexpected end of buffer.");
    desc.construct(&back);
    EXPECT_EQ(back, align_begin);

    // A second descriptor under the same name replaces the first.
    Registry& r = Registry::instance();
    // Taken before the replacement and afterwards used just as an address to compare with.
    rtti::EnumBase* first = rtti::EnumDesc<TestSwap>::instance();
    auto* second = r.adopt(new rtti::EnumDesc<TestSwap>(TypeName<TestSwap>::get()));
    EXPECT_NE(first, second);
    EXPECT_EQ(r.find_enum(TypeName<TestSwap>::get()), second);
    EXPECT_EQ(r.find_type(TypeName<TestSwap>::get()), second);
    // instance() has to follow the registry here; an answer kept from the first call would still
    // give the old descriptor.
    EXPECT_EQ(rtti::EnumDesc<TestSwap>::instance(), second);
}

// ---------------------------------------------------------------------------------------------
// Creation

TEST_F(Rtti, CreatesByName)
{
    // Creates the named class and returns it as the base asked for. The caller owns the result and
    // deletes it.
    Part* p = rtti::create<Part>(StrCache("class tev::TestSpecialPart"));
    ASSERT_NE(dynamic_cast<SpecialPart*>(p), nullptr);
    EXPECT_EQ(rtti::type_name_of(p), StrCache("class tev::TestSpecialPart"));
    delete p;

    // A base part away from the object's start comes back at its own address.
    Part* m = rtti::create<Part>(StrCache("class tev::TestMixed"));
    // Going to the full object and back to its base must give the same address, which fails if
    // create returned the object's start as a Part.
    ASSERT_NE(dynamic_cast<Mixed*>(m), nullptr);
    EXPECT_EQ(static_cast<Part*>(dynamic_cast<Mixed*>(m)), m);
    delete m;

    int* i = rtti::create<int>(StrCache("int"));
    EXPECT_EQ(*i, 0);
    delete i;

    MemBuffer buffer;
    BStream bs(&buffer);
    // Only the class name is in the stream, with no object record behind it: create_from_stream
    // makes a default object and does not read its contents.
    static_cast<AutoStream&>(bs) << StrCache("class tev::TestWhole");
    rewind(bs);
    Whole* w = rtti::create_from_stream<Whole>(bs);
    EXPECT_NE(w, nullptr);
    delete w;
}

TEST_F(Rtti, CreationErrors)
{
    test::LogCapture errors("error");
    EXPECT_EQ(message_of([] { rtti::create<Part>(StrCache("class tev::Nope")); }),
              "RTTI: [\"class tev::Nope\"] type descriptor not found, unable to create instance.");
    EXPECT_TRUE(errors.contains("type descriptor not found, unable to create instance."));

    // The named class is no T: refused, and nothing is left behind.
    const int destroyed = Whole::destroyed;
    // Whether the class fits the type asked for is decided after the object was made, so the
    // refused Whole has to be destroyed again. The counter shows that this happens once.
    EXPECT_EQ(message_of([] { rtti::create<Part>(StrCache("class tev::TestWhole")); }),
              "RTTI: [\"class tev::TestWhole\"] is not a kind of class tev::TestPart, unable to create instance.");
    EXPECT_EQ(Whole::destroyed, destroyed + 1);
    // Fundamental types have no kinship either: an int is not turned into a float.
    EXPECT_THROW(rtti::create<float>(StrCache("int")), rtti::RTTIException);
}

// ---------------------------------------------------------------------------------------------
// Cloning

struct Graph {
    // The graph has a shared part and several cycles: the whole names one part twice and itself
    // once, the part names the special part and the whole, and the special part names the whole
    // again.
    Whole* whole = new Whole;
    Part* part = new Part;
    SpecialPart* special = new SpecialPart;
    Graph()
    {
        whole->label = "w";
        whole->a = part;
        whole->b = part; // shared
        whole->self = whole;
        part->value = 1;
        part->peer = special;
        part->owner = whole;
        special->value = 2;
        special->extra = 0.5f;
        special->owner = whole;
    }
    // Starting from the whole reaches the entire graph, including an object that a test hangs onto
    // it afterwards.
    ~Graph() { delete_graph({whole}); }
};

TEST_F(Rtti, CloneOfNullIsNull)
{
    EXPECT_EQ(rtti::clone(static_cast<const Part*>(nullptr)), nullptr);
    // The null case must not leave a clone scope open behind it.
    EXPECT_EQ(rtti::CloneRegistry::depth(), 0);
}

TEST_F(Rtti, CloningKeepsSharingAndCycles)
{
    Graph g;
    Whole* c = rtti::clone(g.whole);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, g.whole);
    EXPECT_EQ(c->label, "w");
    EXPECT_EQ(c->self, c);                 // the cycle points at the clone
    EXPECT_EQ(c->a, c->b);                 // the shared part stays shared
    EXPECT_NE(c->a, g.part);
    EXPECT_EQ(c->a->owner, c);             // a reference back into the graph
    auto* special = dynamic_cast<SpecialPart*>(c->a->peer);
    ASSERT_NE(special, nullptr);           // the dynamic type is kept
    EXPECT_NE(special, g.special);
    EXPECT_EQ(special->extra, 0.5f);
    EXPECT_EQ(special->owner, c);
    // The table of originals and clones is emptied when the outermost clone call ends. Were it
    // kept, the second clone below would return the first one's objects.
    EXPECT_EQ(rtti::CloneRegistry::size(), 0u);

    // A second clone is unrelated to the first.
    Whole* d = rtti::clone(g.whole);
    EXPECT_NE(d, c);
    EXPECT_NE(d->a, c->a);
    EXPECT_NE(d->a->peer, c->a->peer);
    // The two clones have no object in common, so each graph can be freed by itself.
    delete_graph({c});
    delete_graph({d});
}

TEST_F(Rtti, CloneThroughABaseAwayFromTheStart)
{
    Mixed m;
    m.value = 9;
    const Part* as_part = &m;
    // The pointer leads into the middle of a Mixed. The clone has to copy the full object from its
    // real start and return the address of the Part inside the copy.
    Part* c = rtti::clone(as_part);
    auto* mixed = dynamic_cast<Mixed*>(c);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(static_cast<Part*>(mixed), c);
    EXPECT_EQ(c->value, 9);
    delete c;
}

TEST_F(Rtti, ReservedParentIsNotCloned)
{
    Graph g;
    const int copies = Whole::copies;
    Part* child = nullptr;
    {
        // The outer scope keeps the entries alive after the clone call returns, so they can be
        // looked at below.
        rtti::CloneScope scope;
        // Enters the whole as known but without a clone, so a reference to it becomes null in the
        // copy. This way a part can be copied without pulling its owner along.
        rtti::CloneRegistry::reserve(g.whole);
        rtti::CloneRegistry::reserve(static_cast<Part*>(nullptr)); // ignored
        child = rtti::clone(g.part);
        EXPECT_EQ(rtti::CloneRegistry::depth(), 1);
        EXPECT_TRUE(rtti::CloneRegistry::contains(g.part));
        EXPECT_EQ(rtti::CloneRegistry::find(g.part), child);
        EXPECT_EQ(rtti::CloneRegistry::find(g.whole), nullptr);
    }
    EXPECT_EQ(rtti::CloneRegistry::depth(), 0);
    EXPECT_EQ(rtti::CloneRegistry::size(), 0u);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->owner, nullptr);
    EXPECT_EQ(child->peer->owner, nullptr);
    EXPECT_EQ(Whole::copies, copies);
    // With both owner pointers null, the copied part and its peer are the full result, and
    // deleting these two frees it.
    delete child->peer;
    delete child;
}

TEST_F(Rtti, FailedCopyFreesStorageWithoutDestroying)
{
    Fragile fragile;
    const int fragile_destroyed = Fragile::fragile_destroyed;
    const int part_destroyed = Part::destroyed;
    // Copying fails in Fragile's constructor, so there is storage to give back but no finished
    // object to destroy. The exception has to reach the caller unchanged.
    EXPECT_THROW(rtti::clone(static_cast<const Part*>(&fragile)), std::runtime_error);
    // The base part the failing constructor had built is unwound by the language; nothing else runs.
    EXPECT_EQ(Fragile::fragile_destroyed, fragile_destroyed);
    EXPECT_EQ(Part::destroyed, part_destroyed + 1);
    EXPECT_EQ(rtti::CloneRegistry::depth(), 0);
    EXPECT_EQ(rtti::CloneRegistry::size(), 0u);

    // Inside an outer scope the failed entry is forgotten, so a later clone does not find freed storage.
    {
        rtti::CloneScope scope;
        EXPECT_THROW(rtti::clone(&fragile), std::runtime_error);
        // The failing call closed its own level and left this scope open.
        EXPECT_EQ(rtti::CloneRegistry::depth(), 1);
        EXPECT_FALSE(rtti::CloneRegistry::contains(&fragile));
    }
}

TEST_F(Rtti, CloneOfAnUnregisteredClassFails)
{
    test::LogCapture errors("error");
    Stray stray;
    // Stray inherits from a registered class, but the clone goes by the object's own class.
    // Falling back to Part would cut the object down to its base.
    EXPECT_EQ(message_of([&] { rtti::clone(static_cast<Part*>(&stray)); }),
              "RTTI: [\"class tev::rttitest::Stray\"] type descriptor not found, unable to clone.");
    EXPECT_TRUE(errors.contains("unable to clone."));
    EXPECT_EQ(rtti::CloneRegistry::depth(), 0);
}

// ---------------------------------------------------------------------------------------------
// Polymorphic storage

TEST_F(Rtti, PolymorphicMembersRoundTripByTypeName)
{
    Graph g;
    Part* second = new Part; // another object of the class Part
    second->value = 3;
    // Now the graph holds two plain parts, so the name counts below can show that the second one
    // refers to the name already written. The graph's destructor frees this part too, as it is
    // reachable from the whole.
    g.special->peer = second;

    MemBuffer buffer;
    BStream out(&buffer);
    write_shared(out, g.whole);
    const std::string bytes = bytes_of(buffer);
    // Each class name is written once, whatever the number of its objects.
    auto count = [&](const std::string& piece) {
        // None of the three names is contained in another, so a plain search counts them
        // correctly.
        std::size_t n = 0;
        for (std::size_t at = bytes.find(piece); at != std::string::npos; at = bytes.find(piece, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("class tev::TestPart"), 1u);
    EXPECT_EQ(count("class tev::TestWhole"), 1u);
    EXPECT_EQ(count("class tev::TestSpecialPart"), 1u);
    // Objects and class names take their ids from one sequence: the whole gets 0 and its class
    // name 1.
    EXPECT_EQ(bytes.substr(0, 4), le32(0)); // the whole's id, then its name's id
    EXPECT_EQ(bytes.substr(4, 4), le32(1));

    // A known object costs its 4-byte id; a null pointer is -1 and takes no id.
    write_shared(out, g.whole);
    write_shared(out, static_cast<Part*>(nullptr));
    // The two extra references add 8 bytes, 4 for id 0 and 4 for the null.
    EXPECT_EQ(bytes_of(buffer), bytes + le32(0) + le32(-1));

    MemBuffer in_buffer;
    // The bytes move to a new buffer and a new stream. Reading thus begins with no ids known and
    // has to rebuild every object from the record.
    std::vector<u8> data = buffer.data();
    in_buffer.swap(data);
    BStream in(&in_buffer);
    Whole* w = nullptr;
    read_shared(in, w);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->label, "w");
    EXPECT_EQ(w->self, w);
    EXPECT_EQ(w->a, w->b);
    EXPECT_EQ(w->a->value, 1);
    EXPECT_EQ(w->a->owner, w);
    auto* special = dynamic_cast<SpecialPart*>(w->a->peer);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->value, 2);
    EXPECT_EQ(special->extra, 0.5f);
    ASSERT_NE(special->peer, nullptr);
    EXPECT_EQ(rtti::type_name_of(special->peer), StrCache("class tev::TestPart"));
    EXPECT_EQ(special->peer->value, 3);
    Whole* again = nullptr;
    // Resolves id 0 to the object made before, so the second pointer equals the first and no
    // second Whole exists.
    read_shared(in, again);
    EXPECT_EQ(again, w);
    // Starts out non-null, so the null reference has to overwrite it to pass.
    Part* none = g.part;
    read_shared(in, none);
    EXPECT_EQ(none, nullptr);
    delete_graph({w});
}

// The record of an object: its id, on the first occurrence its class name in the interned-string
// form and its own record; later the id alone. A second object of the class names it by its id.
TEST_F(Rtti, PolymorphicRecordBytes)
{
    Part first;
    first.value = 5;
    Part second;
    second.value = 6;
    MemBuffer buffer;
    BStream out(&buffer);
    write_shared(out, &first);
    write_shared(out, &second);
    write_shared(out, &first);
    write_shared(out, static_cast<Part*>(nullptr));
    const std::string name = "class tev::TestPart";
    // The ids run 0 for the first part, 1 for the class name and 2 for the second part, which
    // repeats name id 1 without the text. The first object takes 45 bytes: 32 for the id and the
    // name with its 19 characters, and 13 for its record. The second takes 21 and the two last
    // references 4 each, 74 in all.
    EXPECT_EQ(bytes_of(buffer),
              le32(0) + le32(1) + std::string(1, '\0') + le32(i32(name.size())) + name + // id, name
                  "\x01" + le32(5) + le32(-1) + le32(-1) +                             // record
                  le32(2) + le32(1) + "\x01" + le32(6) + le32(-1) + le32(-1) +           // second
                  le32(0) +                                                            // again
                  "\xff\xff\xff\xff");                                                 // null

    std::vector<u8> data = buffer.data();
    MemBuffer in_buffer;
    in_buffer.swap(data);
    BStream in(&in_buffer);
    Part *a = nullptr, *b = nullptr, *c = nullptr, *d = &first;
    read_shared(in, a);
    read_shared(in, b);
    read_shared(in, c);
    read_shared(in, d);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->value, 5);
    EXPECT_EQ(b->value, 6);
    EXPECT_EQ(c, a);
    EXPECT_EQ(d, nullptr);
    // Reaching the end shows that reading used up exactly what writing produced.
    EXPECT_TRUE(in.eof());
    delete a;
    delete b;
}

// Cut at every length, a record of nested polymorphic objects fails with the stream's short-read
// error; the objects read so far are deleted.
TEST_F(Rtti, TruncatedPolymorphicRecordFailsAtEveryLength)
{
    // Lives on the stack, and its destructor frees the parts and the branch attached below.
    Branch chain;
    chain.label = StrCache("first");
    chain.left = new Part;
    chain.left->value = 1;
    chain.next = new Branch;
    chain.next->label = StrCache("second");
    auto* special = new SpecialPart;
    special->value = 2;
    special->extra = 0.5f;
    // Nesting a derived part two levels down makes some cuts fall inside several unfinished reads
    // at once.
    chain.next->left = special;
    MemBuffer buffer;
    BStream out(&buffer);
    write_shared(out, &chain);
    const std::vector<u8> bytes = buffer.data();

    const int destroyed = Part::destroyed;
    // The last round, with n equal to the size, is the uncut record; it is the one that must
    // succeed.
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        std::vector<u8> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        MemBuffer in_buffer;
        in_buffer.swap(cut);
        BStream in(&in_buffer);
        Branch* back = nullptr;
        const std::string error = message_of([&] { read_shared(in, back); });
        if (n < bytes.size()) {
            EXPECT_EQ(error, "Stream [memory buffer]: unexpected end of buffer.") << n;
            // The caller's pointer is set only after the object was read in full, so a failure
            // leaves it null and there is nothing for the test to delete.
            EXPECT_EQ(back, nullptr) << n;
            continue;
        }
        EXPECT_EQ(error, "(nothing thrown)");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->label, StrCache("first"));
        EXPECT_EQ(back->left->value, 1);
        ASSERT_NE(back->next, nullptr);
        auto* s = dynamic_cast<SpecialPart*>(back->next->left);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->extra, 0.5f);
        EXPECT_EQ(back->next->next, nullptr);
        delete back;
    }
    // Every part made was destroyed again.
    EXPECT_GT(Part::destroyed, destroyed);
}

TEST_F(Rtti, PolymorphicReadErrors)
{
    test::LogCapture errors("error");
    // Builds the start of a record by hand, an object id and a class name, and lets the caller
    // append the bytes that stand for the object's own data.
    auto record = [](const std::string& name, const std::string& tail) {
        MemBuffer b;
        BStream s(&b);
        static_cast<AutoStream&>(s) << i32(0);
        static_cast<AutoStream&>(s) << StrCache(name);
        s.write(tail.data(), static_cast<u32>(tail.size()));
        return b.data();
    };
    // The delete is reached only if the read succeeds. After a failure the read itself has to
    // clean up, which the destruction counter below checks.
    auto read_as_part = [](std::vector<u8> data) {
        MemBuffer b;
        b.swap(data);
        BStream s(&b);
        Part* p = nullptr;
        read_shared(s, p);
        delete p;
    };
    EXPECT_EQ(message_of([&] { read_as_part(record("class tev::Nope", "")); }),
              "RTTI: [\"class tev::Nope\"] type descriptor not found, unable to create instance.");
    EXPECT_EQ(message_of([&] {
                  MemBuffer b;
                  std::vector<u8> data = record("class tev::TestShape", "");
                  b.swap(data);
                  BStream s(&b);
                  Shape* shape = nullptr;
                  read_shared(s, shape);
              }),
              "RTTI: [\"class tev::TestShape\"] is abstract type.");

    // The object's own read fails: it is deleted and the failure passes on.
    const int destroyed = Part::destroyed;
    // Version 1 is accepted, then one byte follows where the value needs four. The Part exists by
    // then, so its deletion is counted.
    EXPECT_EQ(message_of([&] { read_as_part(record("class tev::TestPart", std::string("\x01\x05", 2))); }),
              "Stream [memory buffer]: unexpected end of buffer.");
    EXPECT_EQ(Part::destroyed, destroyed + 1);
    // The version byte is 7, while Part's read asks for 1.
    EXPECT_EQ(message_of([&] { read_as_part(record("class tev::TestPart", std::string("\x07", 1))); }),
              "Stream [memory buffer]: unsupported version.");

    EXPECT_EQ(message_of([&] { read_as_part({0x00, 0x00}); }), "Stream [memory buffer]: unexpected end of buffer.");
    // The four bytes are -5, low byte first. A null reference is -1, so this is neither null nor
    // an id the stream has handed out.
    EXPECT_EQ(message_of([&] { read_as_part({0xfb, 0xff, 0xff, 0xff}); }), "Stream [memory buffer]: bad object reference.");

    // An id bound to an object of another class.
    Whole whole;
    MemBuffer b;
    BStream out(&b);
    write_shared(out, &whole);
    // The id 0 stands for the Whole just written. Read as a reference to a Part it must be
    // refused, as the two classes are unrelated and the pointer would have the wrong type.
    static_cast<AutoStream&>(out) << i32(0);
    std::vector<u8> data = b.data();
    MemBuffer in_buffer;
    in_buffer.swap(data);
    BStream in(&in_buffer);
    Whole* w = nullptr;
    read_shared(in, w);
    Part* p = nullptr;
    EXPECT_EQ(message_of([&] { read_shared(in, p); }), "Stream [memory buffer]: bad object reference.");
    delete w;
}

TEST_F(Rtti, UnregisteredClassesAreNotWritten)
{
    Stray stray;
    MemBuffer b;
    BStream out(&b);
    test::LogCapture errors("error");
    EXPECT_EQ(message_of([&] { write_shared(out, static_cast<Part*>(&stray)); }),
              "RTTI: [\"class tev::rttitest::Stray\"]  unregistered.");
    // The class is checked before the first byte goes out, so a refused object leaves no partial
    // record in the stream.
    EXPECT_TRUE(b.data().empty());
}

TEST_F(Rtti, SharedHandlesRoundTripWithOneCount)
{
    SharedPtr<Shared> one(new Shared);
    one->v = 7;
    SharedPtr<Shared> two = one;
    SharedPtr<Shared> empty;
    MemBuffer b;
    BStream out(&b);
    // Both handles share one object and one count block, so the second write has nothing but known
    // ids to store.
    write_shared(out, one);
    write_shared(out, two);
    write_shared(out, empty);

    std::vector<u8> data = b.data();
    MemBuffer in_buffer;
    in_buffer.swap(data);
    BStream in(&in_buffer);
    SharedPtr<Shared> a, c;
    // Holds an object beforehand, so reading the empty handle has to release it.
    SharedPtr<Shared> d(new Shared);
    read_shared(in, a);
    read_shared(in, c);
    read_shared(in, d);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->v, 7);
    EXPECT_EQ(a.get(), c.get());
    // Equal object pointers would not be enough. With two count blocks for one object, each would
    // reach zero by itself and the object would be deleted twice.
    EXPECT_EQ(a.counter(), c.counter());
    EXPECT_EQ(a.counter(), a->current_counter());
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_FALSE(d);
    // Does not keep the object alive, so it shows that the object is gone once the last of the two
    // handles lets go.
    WeakPtr<Shared> weak = a;
    a = nullptr;
    c = nullptr;
    EXPECT_TRUE(weak.expired());
}

TEST_F(Rtti, AFailedObjectThatAHandleAlreadyHoldsIsLeftToTheHandle)
{
    std::vector<u8> data;
    {
        SharedPtr<Noted> whole(new Noted);
        // Makes the object refer to itself, so its record contains its own id. The handle is taken
        // back after writing, or the cycle would keep the object from being freed.
        whole->back = whole;
        MemBuffer b;
        BStream out(&b);
        write_shared(out, whole);
        whole->back = nullptr;
        data = b.data();
    }
    // Set to zero after the writing side's object is gone, so that the counter covers the reading
    // side alone.
    Noted::destroyed = 0;
    // The last 8 bytes are two 4-byte fields. Without them the inner reference is still complete
    // and its handle is kept, and the failure comes right after that, at the value.
    data.resize(data.size() - 8); // the value and the outer handle's count block
    MemBuffer in_buffer;
    in_buffer.swap(data);
    BStream in(&in_buffer);
    SharedPtr<Noted> read;
    EXPECT_THROW(read_shared(in, read), Exception);
    ASSERT_EQ(Noted::kept.size(), 1u);
    EXPECT_EQ(Noted::destroyed, 0) << "freed while a handle holds it";
    // One holder is left, the kept handle; the outer handle was not filled.
    EXPECT_EQ(Noted::kept.front().use_count(), 1);
    Noted::kept.clear();
    EXPECT_EQ(Noted::destroyed, 1);
}

TEST_F(Rtti, TwoObjectsNamingOneCountBlockAreRefused)
{
    // A damaged record: a second object whose record names the first one's count block.
    MemBuffer b;
    BStream out(&b);
    SharedPtr<Shared> one(new Shared);
    write_shared(out, one);
    // The id under which the first object's count block went into the stream; the forged record
    // below refers to it again.
    const int block = out.find_id(one.counter());
    // Written by hand in the order of a real record: a fresh object id, the class name, version 0,
    // the count block, the value 5, and the handle's count block. A block keeps a single object
    // pointer, so it cannot serve two objects.
    out << i32(out.take_id()) << StrCache("class tev::TestShared") << u8(0) << i32(block) << i32(5)
        << i32(block);

    std::vector<u8> data = b.data();
    MemBuffer in_buffer;
    in_buffer.swap(data);
    BStream in(&in_buffer);
    SharedPtr<Shared> first, second;
    read_shared(in, first);
    EXPECT_EQ(message_of([&] { read_shared(in, second); }), "Stream [memory buffer]: bad object reference.");
    EXPECT_FALSE(second);
    // The refused second object must not disturb the first, whose handle still holds one reference
    // to the same block.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(first->current_counter(), first.counter());
}

} // namespace
} // namespace tev::rttitest
