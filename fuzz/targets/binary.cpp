// The binary stream forms: plain values, strings, paths, interned strings, containers, typed
// value arrays, polymorphic shared objects, version bytes and resource identities. The input is a
// program: an operation byte, then the record that operation reads, until the buffer ends. Objects
// read stay alive until the stream is gone, as they do for every reader of the system.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/files.h"
#include "engine/base/geometry.h"
#include "engine/base/rtti.h"
#include "engine/base/sharedptr.h"
#include "engine/base/storage.h"
#include "engine/base/strcache.h"
#include "engine/base/stream.h"
#include "engine/base/valuearray.h"
#include "engine/res/resid.h"
#include "engine/skin/skinatom.h"
#include "engine/skin/skinnode.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// The values are part of the input format. Moving an entry changes what stored inputs mean, and a
// new one before op_count also changes the remainder that larger bytes fall on. Each entry needs a
// case in run.
enum Op : u8 {
    op_i32,
    op_u32,
    op_float,
    op_bool,
    op_u8,
    op_string,
    op_path,
    op_name,
    op_name_vector,
    op_name_set,
    op_string_vector,
    op_int_vector,
    op_pod_map,
    op_value_array,
    op_shared,
    op_version,
    op_res_id,
    op_pair_vector,
    op_geometry,
    op_count
};

// Takes the bytes by value because the buffer swaps them in. An exception from a read ends the
// program there and goes on to fuzz::guarded.
void run(std::vector<u8> bytes)
{
    // Declared before the stream so that it is destroyed after it: a later record may name an
    // earlier object by its id, and that object must still exist.
    std::vector<SharedPtr<SharedObject>> keep;
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    // The same stream under its base type, which the value operators are called on; the shared
    // object and version readers are given s itself.
    AutoStream& in = s;
    while (!s.eof()) {
        u8 op = 0;
        in >> op;
        // The remainder makes every byte a valid operation, so no default case is needed. With 19
        // operations, byte 33 gives 14, which is op_shared.
        switch (op % op_count) {
        // The values read are dropped at once in this and the following cases; the reading itself
        // is what is exercised.
        case op_i32: { i32 v; in >> v; break; }
        case op_u32: { u32 v; in >> v; break; }
        case op_float: { float v; in >> v; break; }
        case op_bool: { bool v; in >> v; break; }
        case op_u8: { u8 v; in >> v; break; }
        case op_string: { std::string v; in >> v; break; }
        case op_path: { FilePath v; in >> v; break; }
        case op_name: { StrCache v; in >> v; break; }
        case op_name_vector: { std::vector<StrCache> v; in >> v; break; }
        case op_name_set: { std::set<StrCache> v; in >> v; break; }
        case op_string_vector: { std::vector<std::string> v; in >> v; break; }
        case op_int_vector: { std::vector<i32> v; in >> v; break; }
        case op_pod_map: { std::map<int, float> v; read_pod_map(in, v); break; }
        case op_value_array: { ValueArray v; in >> v; break; }
        case op_shared: {
            SharedPtr<SharedObject> v;
            read_shared(s, v);
            // Null pointers are kept too, which does no harm; the shared seed contains one.
            keep.push_back(std::move(v));
            break;
        }
        // The plain seed writes version 2, which lies between the 3 and the 1 passed here.
        case op_version: (void)read_version(s, 3, 1); break;
        case op_res_id: { ResID v; in >> v; break; }
        case op_pair_vector: { std::vector<std::pair<StrCache, i32>> v; in >> v; break; }
        case op_geometry: {
            // The four values follow each other under one operation byte, in the same order as the
            // containers seed writes them.
            Vector2<float> a; Color b; Rect<float> c; Matrix3 d;
            in >> a >> b >> c >> d;
            break;
        }
        }
    }
}

// Seeds: each operation's record as the system's writers make it.
class Program {
public:
    // One stream serves the whole program, so names and shared objects written by one operation
    // are already known to it when the next one writes.
    Program() : m_stream(&m_buffer) {}
    template <class F>
    Program& op(Op code, F&& write)
    {
        // The cast to u8 makes the operation a single byte, as run reads it. Codes below op_count
        // pass through the remainder unchanged.
        static_cast<AutoStream&>(m_stream) << static_cast<u8>(code);
        write(m_stream);
        return *this;
    }
    // Gives a copy, so the program can still be extended afterwards.
    fuzz::Bytes bytes() const { return m_buffer.data(); }

private:
    // Must stay declared before m_stream, which is constructed with its address and has to be
    // destroyed first.
    MemBuffer m_buffer;
    BStream m_stream;
};

void seeds(fuzz::SeedSink& out)
{
    // Written several times by the names program, alone and inside containers, so that reading
    // meets names the stream has seen before.
    const StrCache name("gems.red");
    Program plain;
    // The type written in each lambda must be the one that run reads for that code; a mismatch
    // would shift all records after it.
    plain.op(op_i32, [](BStream& s) { static_cast<AutoStream&>(s) << i32(-2); })
        .op(op_u32, [](BStream& s) { static_cast<AutoStream&>(s) << u32(7); })
        .op(op_float, [](BStream& s) { static_cast<AutoStream&>(s) << 1.0f; })
        .op(op_bool, [](BStream& s) { static_cast<AutoStream&>(s) << true; })
        .op(op_u8, [](BStream& s) { static_cast<AutoStream&>(s) << u8(9); })
        .op(op_string, [](BStream& s) { static_cast<AutoStream&>(s) << std::string("abc"); })
        .op(op_path, [](BStream& s) { static_cast<AutoStream&>(s) << FilePath("data/skin/ui.sdt"); })
        .op(op_version, [](BStream& s) { write_version(s, 2); })
        .op(op_res_id, [](BStream& s) { static_cast<AutoStream&>(s) << ResID("data/a.png", 3); });
    out.add("plain.bin", plain.bytes());

    Program names;
    names.op(op_name, [&](BStream& s) { static_cast<AutoStream&>(s) << name; })
        .op(op_name, [&](BStream& s) { static_cast<AutoStream&>(s) << name; })
        .op(op_name, [](BStream& s) { static_cast<AutoStream&>(s) << StrCache::unique(); })
        .op(op_name_vector, [&](BStream& s) { static_cast<AutoStream&>(s) << std::vector<StrCache>{name, "b", name}; })
        .op(op_name_set, [&](BStream& s) { static_cast<AutoStream&>(s) << std::set<StrCache>{name, "c"}; })
        .op(op_pair_vector, [&](BStream& s) {
            static_cast<AutoStream&>(s) << std::vector<std::pair<StrCache, i32>>{{name, 1}, {"d", -1}};
        });
    out.add("names.bin", names.bytes());

    // The string list has an empty string in its middle. The map is listed with key 2 first, but
    // std::map orders its keys, so 1 comes first when it is iterated.
    Program containers;
    containers.op(op_string_vector, [](BStream& s) { static_cast<AutoStream&>(s) << std::vector<std::string>{"x", "", "yz"}; })
        .op(op_int_vector, [](BStream& s) { static_cast<AutoStream&>(s) << std::vector<i32>{1, 2, 3}; })
        .op(op_pod_map, [](BStream& s) { write_pod_map(s, std::map<int, float>{{2, 0.5f}, {1, 1.0f}}); })
        .op(op_geometry, [](BStream& s) {
            AutoStream& o = s;
            o << Vector2<float>{1, 2} << Color{} << Rect<float>{} << Matrix3{};
        });
    out.add("containers.bin", containers.bytes());

    // Typed arrays of the registered value types.
    Program arrays;
    // These are passed on as bare pointers, so the counts given to assign must be kept equal to
    // the array lengths by hand.
    const int ints[] = {1, -1, 7};
    const std::string strings[] = {"a", "bc"};
    const FilePath paths[] = {FilePath("data/x.png")};
    const bool bools[] = {true, false};
    // Element types are chosen by name. The name of std::string is asked from rtti::TypeName, as
    // its spelling differs between standard libraries. The last two records are an array created
    // but never assigned, and one with no type at all.
    arrays.op(op_value_array, [&](BStream& s) { ValueArray v; v.assign("int", ints, 3); static_cast<AutoStream&>(s) << v; })
        .op(op_value_array, [&](BStream& s) {
            ValueArray v;
            v.assign(rtti::TypeName<std::string>::get(), strings, 2);
            static_cast<AutoStream&>(s) << v;
        })
        .op(op_value_array, [&](BStream& s) { ValueArray v; v.assign("class tev::FilePath", paths, 1); static_cast<AutoStream&>(s) << v; })
        .op(op_value_array, [&](BStream& s) { ValueArray v; v.assign("bool", bools, 2); static_cast<AutoStream&>(s) << v; })
        .op(op_value_array, [&](BStream& s) { ValueArray v; v.create("float", 2); static_cast<AutoStream&>(s) << v; })
        .op(op_value_array, [&](BStream& s) { ValueArray v; static_cast<AutoStream&>(s) << v; });
    out.add("arrays.bin", arrays.bytes());

    // Shared objects: a node with an atom, then the same node again by its id.
    SharedPtr<SkinNode> node(new SkinNode);
    node->value().set_atom(SharedPtr<ValueAtom>(new ConstantAtom("5")));
    node->add_child("child", SharedPtr<SkinNode>(new SkinNode));
    // All four records share one stream, which is what lets the second refer back to the first.
    // The third is a null pointer, and the fourth is written through its base type, so the record
    // has to tell the real class.
    Program shared;
    shared.op(op_shared, [&](BStream& s) { write_shared(s, node); })
        .op(op_shared, [&](BStream& s) { write_shared(s, node); })
        .op(op_shared, [&](BStream& s) { write_shared(s, SharedPtr<SkinNode>()); })
        .op(op_shared, [&](BStream& s) { write_shared(s, SharedPtr<ValueAtom>(new ConstantAtom("text"))); });
    out.add("shared.bin", shared.bytes());
}

} // namespace

// Skin blocks, where the atlas targets take render blocks, because the shared objects in the seeds
// are skin nodes and atoms.
std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::skin_blocks(); }
// Not strict: a program cut at the end of a record is a shorter good program.
TEV_FUZZ_TARGET_INFO("binary", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}
