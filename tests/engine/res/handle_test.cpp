// Typed handles: counting, copying, renaming, comparing, their storage forms and descriptors.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/rttibase.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/res/reshandledesc.h"
#include "tests/engine/res/resfixture.h"
#include "tests/support/blocks.h"

namespace tev::test {
namespace {

using HandleTest = ResFixture;

TEST_F(HandleTest, TypeIsTheRegisteredNameOfTheClass)
{
    EXPECT_EQ(ResHandle<Note>().type(), note_type());
    EXPECT_EQ(std::string(rtti::TypeName<ResHandle<Note>>::get().c_str()),
              "class tev::ResHandle<class tev::test::Note>");
    // The name is normalised when the handle is built: the backslash becomes a slash and capitals
    // become small letters, so handles spelled differently can name the same resource. Building
    // one loads nothing.
    ResHandle<Note> h("Dir\\A.NOTE", 3);
    EXPECT_EQ(h.name().str(), "dir/a.note");
    EXPECT_EQ(h.number(), 3);
    EXPECT_FALSE(h.is_loaded());
}

TEST_F(HandleTest, EqualHandlesShareOneRecordAndCountIt)
{
    use_notes();
    write("a.note", "alpha");
    ResHandle<Note> first("a.note");
    ResHandle<Note> second("a.note");
    // Each handle adds one to the record's count at its own first use, so the two get() calls make
    // the count 2.
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(first.get(), second.get());
    // This pointer is no handle and is not counted. It lets the test read the count after a handle
    // has let go.
    SharedPtr<ResRecord> record = first.loaded();
    EXPECT_EQ(record->handles, 2);
    // Further uses count nothing more.
    first.get();
    first.resolve();
    EXPECT_EQ(record->handles, 2);
    first.release();
    EXPECT_EQ(record->handles, 1);
    EXPECT_FALSE(first.is_loaded());
    EXPECT_TRUE(second.is_loaded());
    EXPECT_EQ(first.name().str(), "a.note"); // the identity stays
}

TEST_F(HandleTest, CopiesCountOnlyWhenTheSourceIsLoaded)
{
    use_notes();
    write("a.note", "alpha");
    ResHandle<Note> unresolved("a.note");
    // An unresolved source has no record to share, so the copy takes the identity alone and no
    // count changes.
    ResHandle<Note> copy_of_unresolved(unresolved);
    EXPECT_FALSE(copy_of_unresolved.is_loaded());

    ResHandle<Note> loaded("a.note");
    loaded.get();
    ResHandle<Note> copy(loaded);
    EXPECT_TRUE(copy.is_loaded());
    EXPECT_EQ(loaded.loaded()->handles, 2);

    // Assignment releases first, then shares.
    ResHandle<Note> other("b.note");
    // No b.note file was written, so this also shows that assignment drops the target's old name
    // without trying to load it.
    other = loaded;
    EXPECT_EQ(other.name().str(), "a.note");
    EXPECT_EQ(loaded.loaded()->handles, 3);
    // With release coming first, self-assignment must still end with the same record and the count
    // at 3.
    other = other;
    EXPECT_EQ(loaded.loaded()->handles, 3);
    // The target gives up its share, taking the count from 3 to 2, and takes over only the name
    // and number.
    other = unresolved;
    EXPECT_FALSE(other.is_loaded());
    EXPECT_EQ(loaded.loaded()->handles, 2);
}

TEST_F(HandleTest, AssigningTheLastHandleOfADroppableRecordKeepsTheSourceUsable)
{
    res->add_source(1, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    res->add_loader(picture_type(), SharedPtr<ResLoader>(new PictureLoader));
    write("p.tga", "p");
    ResHandle<Picture> only("p.tga");
    ASSERT_NE(only.get(), nullptr);
    // The temporary is a second counted handle, so the record does not reach zero handles, and get
    // dropped, while the target releases its share. Once the temporary is gone the count is back
    // at 1.
    only = ResHandle<Picture>(only);
    EXPECT_TRUE(only.is_loaded());
    EXPECT_EQ(only.loaded()->handles, 1);
}

// A kind the record may come to hold that is no Note; its storage is large enough for a Note to
// be built at the same place afterwards.
class NotANote : public Resource {
public:
    char room[256] = {};
};

TEST_F(HandleTest, TypedAccessFollowsTheObjectTheRecordHolds)
{
    use_notes();
    write("a.note", "alpha");
    ResHandle<Note> h("a.note");
    EXPECT_EQ(h.loaded_get(), nullptr); // never loads
    EXPECT_FALSE(h.is_loaded());
    Note* first = h.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(h.loaded_get(), first);
    SharedPtr<ResRecord> record = h.loaded();

    // Another object, another kind, an empty record and back again: every access sees what the
    // record holds now, not what an earlier access found.
    const SharedPtr<Resource> keep = record->resource;
    record->resource = SharedPtr<Resource>(new Note);
    Note* second = h.get();
    // The first Note is still owned by keep, so the new one cannot have been given its address and
    // the two pointers must differ.
    EXPECT_NE(second, first);
    EXPECT_EQ(second, record->resource.get());
    record->resource = SharedPtr<Resource>(new NotANote);
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_EQ(h.loaded_get(), nullptr);
    record->resource.reset();
    EXPECT_EQ(h.get(), nullptr);
    record->resource = keep;
    EXPECT_EQ(h.get(), first);
    // A swap changes the held object without an assignment to the record's pointer, and the handle
    // must notice that too. The second swap brings the first Note back.
    SharedPtr<Resource> swapped(new Note);
    record->resource.swap(swapped);
    EXPECT_EQ(h.get(), record->resource.get());
    record->resource.swap(swapped);
    EXPECT_EQ(h.get(), first);
    const ResHandle<Note> copy(h);
    EXPECT_EQ(copy.loaded_get(), first);

    // An object of another kind built where the last one stood is not taken for it.
    alignas(std::max_align_t) unsigned char place[sizeof(NotANote) > sizeof(Note) ? sizeof(NotANote) : sizeof(Note)];
    Note* in_place = new (place) Note;
    // The object lives in a local buffer, so the deleter runs only the destructor and must not
    // free the memory.
    record->resource = SharedPtr<Resource>(in_place, [](void* p) { static_cast<Note*>(p)->~Note(); });
    EXPECT_EQ(h.get(), in_place);
    // This destroys the Note and leaves the buffer free for the next object, so it has to come
    // before the second placement new.
    record->resource.reset();
    NotANote* other = new (place) NotANote;
    record->resource = SharedPtr<Resource>(other, [](void* p) { static_cast<NotANote*>(p)->~NotANote(); });
    // The addresses are equal, so the null result below can only come from telling the kinds
    // apart, not from comparing pointers.
    EXPECT_EQ(static_cast<void*>(other), static_cast<void*>(in_place));
    EXPECT_EQ(h.get(), nullptr);
    // The buffer was declared after the handle and the record and goes away before them. Putting
    // the first Note back destroys the NotANote while its storage still exists.
    record->resource = keep;
}

TEST_F(HandleTest, SetNameKeepsAnEqualNameAndReleasesAnotherOne)
{
    use_notes();
    write("a.note", "alpha");
    write("b.note", "beta");
    ResHandle<Note> h("a.note", 0);
    ASSERT_EQ(h->text, "alpha");
    // The new name is compared after normalising, so A.NOTE equals a.note and the record is kept.
    h.set_name(FilePath("A.NOTE"));
    EXPECT_TRUE(h.is_loaded());
    h.set_name(FilePath("b.note"));
    EXPECT_FALSE(h.is_loaded());
    EXPECT_EQ(h->text, "beta");

    h.set_id(ResID("b.note", 0)); // releases even when equal
    EXPECT_FALSE(h.is_loaded());
    h.clear();
    EXPECT_TRUE(h.name().empty());
    EXPECT_EQ(h.number(), 0);
    EXPECT_EQ(h.get(), nullptr); // an empty name resolves to nothing, without an error
    h.set_name(FilePath("a.note"));
    EXPECT_EQ(h->text, "alpha");
}

// A handle keeps its answer between uses; the record's end takes the answer with it.
TEST_F(HandleTest, AnswerEndsWithTheRecord)
{
    use_notes();
    write("a.note", "alpha");
    ResHandle<Note> h("a.note");
    ResHandle<Note> other("a.note");
    ASSERT_EQ(h->text, "alpha");
    ASSERT_EQ(other->text, "alpha");
    other.release();
    EXPECT_EQ(h->text, "alpha");

    write("a.note", "beta");
    // The record is dropped although the handle still counts on it. The handle finds this out by
    // itself, and its next use reads the file again, which now says beta.
    res->unload(make_type_filter(note_type()));
    EXPECT_FALSE(h.is_loaded());
    EXPECT_EQ(h.loaded_get(), nullptr);
    EXPECT_EQ(h->text, "beta");

    // A record the handle never saw, filed in place of its own.
    SharedPtr<ResRecord> own(new ResRecord);
    own->resource = SharedPtr<Resource>(new Note);
    // Filing another record under the same key replaces the one the handle had resolved, and the
    // next get() must return the new record's object.
    res->insert_record(h.key(), own);
    EXPECT_EQ(h.get(), own->resource.get());
}

TEST_F(HandleTest, LoadFailurePassesThroughAndLeavesTheHandleUnloaded)
{
    use_notes();
    ResHandle<Note> h("late.note");
    EXPECT_NE(thrown_text([&] { h.get(); }).find("unable to load."), std::string::npos);
    EXPECT_FALSE(h.is_loaded());
    // The failure is not remembered: once the file exists, the same handle loads it at its next
    // use.
    write("late.note", "now here");
    EXPECT_EQ(h->text, "now here");
}

TEST_F(HandleTest, ComparesSharedRecordsOrIdentities)
{
    use_notes();
    write("a.note", "alpha");
    ResHandle<Note> note("a.note");
    ResHandle<Picture> picture("a.note");
    EXPECT_TRUE(note == picture); // types are not compared
    note.get();
    // One side is now loaded and the other is not, so there is no shared record and the name and
    // number decide.
    EXPECT_TRUE(note == picture);
    EXPECT_FALSE(note == ResHandle<Note>("a.note", 1));
    ResHandle<Note> copy(note);
    EXPECT_TRUE(copy == note);
}

TEST_F(HandleTest, HandlesOutlivingTheManagerOnlyLowerTheirCounts)
{
    use_notes();
    write("a.note", "alpha");
    auto h = std::make_unique<ResHandle<Note>>("a.note");
    ASSERT_NE(h->get(), nullptr);
    SharedPtr<ResRecord> record = h->loaded();
    res = nullptr;
    EXPECT_EQ(Res::instance(), nullptr);
    // The handle ends with no manager left to drop the record, so all it does is take the count
    // from 1 to 0.
    h.reset();
    EXPECT_EQ(record->handles, 0);
}

TEST_F(HandleTest, TextFormIsTheIdentityAndReadingDoesNotLoad)
{
    use_notes();
    write("a.note", "alpha");
    ResHandle<Note> h(FilePath::raw("x\"y"), 3);
    StringStream out;
    out.stream() << h;
    EXPECT_EQ(out.str(), "\"x\\\"y\" 3");

    ResHandle<Note> back("a.note");
    back.get();
    SharedPtr<ResRecord> record = back.loaded();
    StringStream in(out.str());
    // No file has the name being read, so a load here would throw. The old record is released,
    // taking its count from 1 to 0.
    in.stream() >> back;
    EXPECT_FALSE(back.is_loaded());
    EXPECT_EQ(record->handles, 0);
    EXPECT_EQ(back.name().str(), "x\"y");
    EXPECT_EQ(back.number(), 3);
}

std::vector<u8> binary_of(const ResHandleBase& h)
{
    MemBuffer buffer;
    BStream s(&buffer);
    s << h;
    return buffer.data();
}

TEST_F(HandleTest, BinaryForm)
{
    EXPECT_EQ(binary_of(ResHandle<Note>()), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The version byte and another zero byte come first, then a four-byte length with its low byte
    // first, the characters, and a four-byte number: 1 + 1 + 4 + 2 + 4 = 12 bytes.
    EXPECT_EQ(binary_of(ResHandle<Note>("ab", 1)), (std::vector<u8>{0, 0, 2, 0, 0, 0, 'a', 'b', 1, 0, 0, 0}));

    // The version byte is not checked.
    std::vector<u8> bytes{7, 0, 1, 0, 0, 0, 'q', 2, 0, 0, 0};
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    ResHandle<Note> h;
    s >> h;
    EXPECT_EQ(h.name().str(), "q");
    EXPECT_EQ(h.number(), 2);

    // A short read fails with the stream's error, the handle released and partly read.
    use_notes();
    write("a.note", "alpha");
    ResHandle<Note> loaded("a.note");
    loaded.get();
    const std::vector<u8> full = binary_of(ResHandle<Note>("longer.note", 5));
    // The full form is 1 + 1 + 4 + 11 + 4 = 21 bytes, so each length from 0 to 20 is short and
    // must throw.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<u8> cut(full.begin(), full.begin() + static_cast<long>(n));
        MemBuffer part(BM_READ);
        part.swap(cut);
        BStream ps(&part);
        ResHandle<Note> target(loaded);
        EXPECT_NE(thrown_text([&] { ps >> target; }).find("unexpected end of buffer."), std::string::npos) << n;
        // With no bytes at all the version byte cannot be read and the handle keeps its record.
        // From one byte on, the release has already happened when the read fails.
        EXPECT_EQ(target.is_loaded(), n == 0) << n;
    }
    // Each round raised the count to 2 with its copy, so a final 1 shows that no failed read
    // released twice or not at all.
    EXPECT_EQ(loaded.loaded()->handles, 1);
}

TEST(HandleDescriptors, BaseIsAbstractAndHandlesLinkToIt)
{
    test::register_blocks();
    rtti::Registry& registry = rtti::Registry::instance();
    rtti::TypeDesc* base = registry.find_type(StrCache("class tev::ResHandleBase"));
    ASSERT_NE(base, nullptr);
    // The base has a descriptor so that handle types can link to it, but asking for its size
    // throws.
    EXPECT_NE(thrown_text([&] { base->size(); }).find("is abstract type."), std::string::npos);

    rtti::ClassDesc<ResHandle<Note>>* desc = register_res_handle<Note>();
    ASSERT_EQ(registry.find_type(StrCache("class tev::ResHandle<class tev::test::Note>")), desc);
    EXPECT_TRUE(desc->is_a(StrCache("class tev::ResHandleBase")));
    EXPECT_EQ(register_res_handle<Note>(), desc); // get-or-create

    // The descriptor goes through the handle's own forms.
    alignas(ResHandle<Note>) unsigned char storage[sizeof(ResHandle<Note>)];
    void* object = desc->construct(storage);
    // The text holds one escaped backslash, and reading normalises the name as construction does,
    // so it is written back as some/name.note.
    StringStream in("\"Some\\\\Name.note\" 4");
    desc->load_text(in.stream(), object);
    StringStream out;
    desc->store_text(out.stream(), object);
    EXPECT_EQ(out.str(), "\"some/name.note\" 4");
    MemBuffer buffer;
    BStream bs(&buffer);
    desc->store_binary(bs, object);
    // The name some/name.note has 14 characters, which makes 24 bytes in all.
    EXPECT_EQ(buffer.size(), 1u + 1u + 4u + 14u + 4u);
    // The storage is a plain local array, so the handle built in it ends only through this call.
    desc->destroy(object);
}

} // namespace
} // namespace tev::test
