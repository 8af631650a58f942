// The extern sprite: a fresh copy of its pattern file at each start, the pattern property, copies
// and records that leave the current copy behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/base/rtticlone.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/sprites/externsprite.h"
#include "tests/engine/sprites/spritenode.h"
#include "tests/support/tempdir.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Writes two sprite files into a temporary directory and lets extern sprites load them by name, so
// every test runs through the real source, loader and record reader. A pattern set on the sprite
// becomes a copy under a holder child, and the tests follow that holder as it is replaced by a
// start, a restart or another pattern. Raw holder and copy pointers serve as identities: the same
// address means nothing was rebuilt. Clones and records are checked for the opposite, that pattern
// and own children travel while the holder stays behind.
class ExternSpriteTest : public SpriteNodeTest {
protected:
    void SetUp() override
    {
        SpriteNodeTest::SetUp();
        // The test handles are built from a name alone, so the manager with its source and loader
        // has to stand before a test resolves one.
        res = SharedPtr<Res>(new Res());
        res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
        // Registered under Sprite because the handles are ResHandle<Sprite>; the gem in the file
        // is still a QuadSprite and comes back as one.
        res->add_loader(rtti::TypeName<Sprite>::get(), SharedPtr<ResLoader>(new SpriteLoader));
        // A gem with a child and a timed controller: what each placement must own by itself.
        auto gem = make<QuadSprite>("gem", {1, 2}, {10, 10});
        gem->add_child(make("spark", {3, 3}));
        gem->add_controller(SharedPtr<SpriteBase>(new Probe(nullptr, "p")));
        save("gem.spr", gem);
        save("ring.spr", make("ring", {7, 7}));
    }

    // Stores the sprite as a shared record, which keeps its concrete kind, so loading through a
    // Sprite handle yields the derived type again.
    void save(const char* name, const SharedPtr<Sprite>& s)
    {
        const std::vector<u8> bytes = write_bytes([&](BStream& out) { write_shared(out, s); });
        // Binary mode matters: text mode could translate newline bytes on some platforms and
        // damage the record.
        std::ofstream f(dir.path() / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Sets the pattern through the property path, which instantiates at once. The returned sprite
    // therefore already has a holder although it has not been started.
    static SharedPtr<ExternSprite> placed(const char* pattern)
    {
        SharedPtr<ExternSprite> e(new ExternSprite);
        e->set_name(StrCache("place"));
        ResHandle<Sprite> h(pattern);
        e->property(PropertyOwner::PO_SET, ExternSprite::SP_PATTERN, &h);
        return e;
    }

    // The copy the holder carries.
    static Sprite* copy_of(ExternSprite& e)
    {
        // The holder sits between the extern sprite and the copy, so the copy is the holder's
        // first child; without a holder the result is null.
        return e.holder() ? e.holder()->first_child() : nullptr;
    }

    TempDir dir{"extern"};
    // Must be declared after dir: its initialiser reads dir.path(), and reverse destruction
    // releases the guard before the directory object goes.
    CurrentDirGuard cwd{dir.path()};
    SharedPtr<Res> res;
};

TEST_F(ExternSpriteTest, EachStartReplacesTheCopyWithAFreshCloneOfThePattern)
{
    SharedPtr<ExternSprite> e(new ExternSprite);
    e->add_child(make("own"));
    ResHandle<Sprite> gem("gem.spr");
    e->set_pattern(gem);
    // Leaves the sprite unstarted whatever setting the pattern did, so the tick below has to go
    // through a start.
    e->stop_if_started();

    SpriteBase::tick(*e, 0);
    ASSERT_NE(e->holder(), nullptr);
    Sprite* first = copy_of(*e);
    ASSERT_NE(first, nullptr);
    // The holder: last child, transient, taking every attribute from the extern sprite.
    EXPECT_EQ(e->children().back().get(), e->holder());
    EXPECT_TRUE(e->holder()->transient());
    // Masks the low eight bits, so higher inherit flags may hold anything without failing the
    // check.
    EXPECT_EQ(e->holder()->inherit() & 0xFFu, 0xFFu);
    EXPECT_EQ(e->holder()->children().size(), 1u);
    // A deep copy, never the loaded resource.
    Sprite* resource = gem.get();
    EXPECT_NE(first, resource);
    EXPECT_EQ(typeid(*first), typeid(QuadSprite));
    EXPECT_EQ(first->name(), StrCache("gem"));
    ASSERT_NE(first->first_child(), nullptr);
    // Comparing the children too rules out a shallow clone, which would have a new root but share
    // the spark with the resource.
    EXPECT_NE(first->first_child(), resource->first_child());
    EXPECT_EQ(first->controllers().size(), 1u);
    // The loaded pattern must stay outside the tree; hanging it under one holder would tie a
    // shared resource to that placement.
    EXPECT_EQ(resource->parent(), nullptr);

    // Changes to one copy reach neither the pattern nor the next copy.
    first->set_position(Vector2<float>(99, 99));
    // The first copy was moved to (99, 99); the copy made by this restart must be back at the
    // file's (1, 2).
    e->restart();
    SpriteBase::tick(*e, 10);
    Sprite* second = copy_of(*e);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->position(), Vector2<float>(1, 2));
    EXPECT_EQ(resource->position(), Vector2<float>(1, 2));
    // Two entries mean the old holder was removed before the new one was appended, and the
    // sprite's own child survived.
    EXPECT_THAT(child_names(*e), ElementsAre("own", ""));
}

// By the end the pattern has been instantiated by the property and by two starts; one child shows
// that each replaces the last.
TEST_F(ExternSpriteTest, StartingTwiceLeavesOneHolder)
{
    auto e = placed("gem.spr");
    e->start();
    e->start();
    EXPECT_EQ(e->children().size(), 1u);
    EXPECT_EQ(e->children().front().get(), e->holder());
}

TEST_F(ExternSpriteTest, PatternPropertyInstantiatesAtOnceOnlyWhenTheHandleDiffers)
{
    auto e = placed("gem.spr");
    EXPECT_FALSE(e->is_started());
    Sprite* holder = e->holder();
    ASSERT_NE(holder, nullptr);

    // A separate handle object with the same name: the comparison goes by what the handle names,
    // not by its address, so no rebuild follows.
    ResHandle<Sprite> same("gem.spr");
    e->property(PropertyOwner::PO_SET, ExternSprite::SP_PATTERN, &same);
    EXPECT_EQ(e->holder(), holder);

    ResHandle<Sprite> ring("ring.spr");
    e->property(PropertyOwner::PO_SET, ExternSprite::SP_PATTERN, &ring);
    EXPECT_NE(e->holder(), holder);
    EXPECT_EQ(e->children().size(), 1u);
    ASSERT_NE(copy_of(*e), nullptr);
    EXPECT_EQ(copy_of(*e)->name(), StrCache("ring"));

    ResHandle<Sprite> got;
    e->property(PropertyOwner::PO_GET, ExternSprite::SP_PATTERN, &got);
    EXPECT_EQ(got.name(), FilePath("ring.spr"));
    StrCache type;
    e->property(PropertyOwner::PO_TYPE, ExternSprite::SP_PATTERN, &type);
    EXPECT_EQ(type, rtti::TypeName<ResHandle<Sprite>>::get());
    std::vector<int> ids;
    const PropertyOwner::Lister lister = [&ids](int id) { ids.push_back(id); };
    // Listing needs no particular id, hence -1; the lister gets the class's own id first and the
    // inherited ones after it.
    e->property(PropertyOwner::PO_LIST, -1, const_cast<PropertyOwner::Lister*>(&lister));
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), ExternSprite::SP_PATTERN);
    EXPECT_EQ(ids[1], SP_POSITION);
}

// An empty pattern is a valid state that starts without error, while a named file that cannot load
// throws.
TEST_F(ExternSpriteTest, EmptyOrMissingPatterns)
{
    SharedPtr<ExternSprite> empty(new ExternSprite);
    empty->start();
    EXPECT_EQ(empty->holder(), nullptr);
    EXPECT_TRUE(empty->children().empty());

    // A pattern that cannot load fails after the old copy has gone.
    auto e = placed("gem.spr");
    ASSERT_NE(e->holder(), nullptr);
    ResHandle<Sprite> missing("missing.spr");
    try {
        e->set_pattern(missing);
        FAIL() << "no error";
    } catch (const Exception& ex) {
        EXPECT_THAT(ex.what(), HasSubstr("unable to load."));
    }
    // The holder pointer has to be cleared along with the child, or it would dangle after the
    // failed load.
    EXPECT_EQ(e->holder(), nullptr);
    EXPECT_TRUE(e->children().empty());
}

TEST_F(ExternSpriteTest, ACloneCopiesThePatternButNotTheCurrentCopy)
{
    auto e = placed("gem.spr");
    e->add_child(make("own"));
    e->start();
    ASSERT_EQ(e->children().size(), 2u);

    SharedPtr<ExternSprite> copy(rtti::clone(e.get()));
    EXPECT_EQ(copy->pattern().name(), FilePath("gem.spr"));
    // A clone starts without a holder and builds its own at its first start, so the two sprites
    // share no copy.
    EXPECT_EQ(copy->holder(), nullptr);
    EXPECT_THAT(child_names(*copy), ElementsAre("own"));
    copy->start();
    EXPECT_EQ(copy->children().size(), 2u);
    ASSERT_NE(copy_of(*copy), nullptr);
    EXPECT_NE(copy_of(*copy), copy_of(*e));
}

TEST_F(ExternSpriteTest, RecordsKeepThePatternAndLeaveTheHolderOut)
{
    auto e = placed("gem.spr");
    e->add_child(make("own"));
    e->start();
    Sprite* holder = e->holder();
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, e); });
    // Writing put the holder back where it was.
    EXPECT_EQ(e->children().back().get(), holder);
    EXPECT_EQ(e->children().size(), 2u);

    SharedPtr<ExternSprite> back;
    read_bytes(bytes, [&](BStream& s) { read_shared(s, back); });
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pattern().name(), FilePath("gem.spr"));
    EXPECT_EQ(back->name(), StrCache("place"));
    EXPECT_THAT(child_names(*back), ElementsAre("own"));
    back->start();
    EXPECT_EQ(back->children().size(), 2u);

    // The kind's own version byte, then the truncated handle.
    auto lone = placed("gem.spr");
    // Calls write directly, without the wrapper of write_shared, so byte 0 is the version.
    std::vector<u8> own = write_bytes([&](BStream& s) { lone->write(s); });
    ExternSprite fresh;
    // read_error returns an empty text when the read succeeds.
    EXPECT_EQ(read_error(own, [&](BStream& s) { fresh.read(s); }), "");
    EXPECT_EQ(fresh.pattern().name(), FilePath("gem.spr"));
    std::vector<u8> newer = own;
    newer[0] = 1;
    EXPECT_THAT(read_error(newer, [&](BStream& s) { fresh.read(s); }), HasSubstr("unsupported version."));
    // The handle ends the record, so dropping two bytes cuts into it; newer was copied before this
    // and stays whole.
    own.resize(own.size() - 2);
    EXPECT_THAT(read_error(own, [&](BStream& s) { fresh.read(s); }), HasSubstr("unexpected end of buffer."));
}

TEST_F(ExternSpriteTest, ResourcesListThePatternAndSkipTheCopy)
{
    auto e = placed("gem.spr");
    e->start();
    std::vector<std::string> names;
    e->enum_resources([&names](ResHandleBase& h) { names.push_back(h.name().str()); });
    // One name although the placed copy is in the tree: the walk does not descend into the holder.
    EXPECT_THAT(names, ElementsAre("gem.spr"));
}

} // namespace
} // namespace tev::test
