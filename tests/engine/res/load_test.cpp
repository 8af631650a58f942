// Loading through the loaders, references and the circular report, failure handlers, release,
// unload, preload, flush and reload.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/exception.h"
#include "engine/base/tstream.h"
#include "tests/engine/res/resfixture.h"

namespace tev::test {
namespace {

using LoadTest = ResFixture;

const std::string k_no_loader_reason = "any loader cannot open file. Possible file absent or file type is incorrect.";

std::string expected_failure(const ResKey& key, const std::string& reason)
{
    return "Res: [" + typed_reference(key) + "] unable to load.\r\nReason: " + reason;
}

TEST_F(LoadTest, LoadsAFileOnceAndFindsItAgain)
{
    auto loader = use_notes();
    write("a.note", "alpha");
    LogCapture log("res");
    SharedPtr<ResRecord> record = load_note("A.NOTE");
    ASSERT_TRUE(record);
    ASSERT_NE(note_of(record), nullptr);
    EXPECT_EQ(note_of(record)->text, "alpha");
    EXPECT_EQ(record->handles, 0);
    EXPECT_EQ(record->loader.get(), loader.get());
    EXPECT_EQ(record->source.get(), res->sources().begin()->second.get());
    EXPECT_GT(record->time, 0);
    EXPECT_EQ(log.text(), "Loading \"class tev::test::Note\" \"a.note\" 0...\r\n");

    // The second load finds the record and logs nothing.
    EXPECT_EQ(load_note("a.note").get(), record.get());
    EXPECT_EQ(loader->loads, 1);
    EXPECT_EQ(log.text(), "Loading \"class tev::test::Note\" \"a.note\" 0...\r\n");

    // Another number is another resource.
    EXPECT_NE(load_note("a.note", 1).get(), record.get());
    EXPECT_EQ(loader->loads, 2);
}

TEST_F(LoadTest, EmptyTypeOrNameGivesNothingSilently)
{
    use_notes();
    LogCapture log("res");
    ResKey no_name(note_type(), ResID());
    EXPECT_FALSE(res->load(no_name));
    ResKey no_type(StrCache(), ResID("a.note"));
    EXPECT_FALSE(res->load(no_type));
    EXPECT_EQ(log.text(), "");
}

TEST_F(LoadTest, FailureReasons)
{
    LogCapture log("res");
    ResKey key(note_type(), ResID("a.note"));
    // No source at all.
    EXPECT_EQ(thrown_text([&] { res->load(key); }), expected_failure(key, "no resource source found."));
    EXPECT_TRUE(log.contains("fail. no resource source found.\r\n"));

    // A source, but no loader for the type.
    res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    EXPECT_EQ(thrown_text([&] { res->load(key); }), expected_failure(key, "suitable loader not found."));

    // A loader that does not take the file (missing, or an extension it refuses).
    use_notes();
    EXPECT_EQ(thrown_text([&] { res->load(key); }), expected_failure(key, k_no_loader_reason));
    write("a.png", "not a note");
    ResKey png(note_type(), ResID("a.png"));
    EXPECT_EQ(thrown_text([&] { res->load(png); }), expected_failure(png, k_no_loader_reason));

    // Nothing was filed for the failed keys.
    EXPECT_FALSE(res->find_record(key).lock());
    EXPECT_FALSE(res->find_record(png).lock());
}

TEST_F(LoadTest, FilesBeyondTheSizeLimitAreRefusedBeforeReading)
{
    auto loader = use_notes();
    write("big.note", "");
    std::filesystem::resize_file(dir.path() / "big.note", std::uintmax_t(k_max_file_size) + 1);
    const std::string text = thrown_text([&] { load_note("big.note"); });
    EXPECT_NE(text.find("Reason: Res: [" + typed_reference(ResKey(note_type(), ResID("big.note"))) +
                        "] \"big.note\" file is too large."),
              std::string::npos)
        << text;
    EXPECT_EQ(loader->loads, 0);
}

TEST_F(LoadTest, NextLoaderIsTriedWhenOneGivesNothing)
{
    SharedPtr<RefusingLoader> refusing(new RefusingLoader);
    res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    res->add_loader(note_type(), refusing);
    auto notes = use_notes();
    write("a.note", "alpha");
    SharedPtr<ResRecord> record = load_note("a.note");
    EXPECT_EQ(refusing->calls, 1);
    EXPECT_EQ(notes->loads, 1);
    ASSERT_TRUE(note_of(record));
    EXPECT_EQ(note_of(record)->text, "alpha");
}

TEST_F(LoadTest, ARemovedLoaderIsNotAskedAndItsRecordsStay)
{
    SharedPtr<RefusingLoader> refusing(new RefusingLoader);
    res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    res->add_loader(note_type(), refusing);
    auto notes = use_notes();
    write("a.note", "a");
    write("b.note", "b");
    SharedPtr<ResRecord> a = load_note("a.note");
    ASSERT_TRUE(note_of(a));

    // Only the named loader leaves; one that was never added changes nothing.
    NoteLoader stranger;
    res->remove_loader(note_type(), &stranger);
    res->remove_loader(note_type(), notes.get());
    EXPECT_EQ(res->find_record(ResKey(note_type(), ResID("a.note"))).lock().get(), a.get());
    const ResKey b(note_type(), ResID("b.note"));
    EXPECT_EQ(thrown_text([&] { load_note("b.note"); }), expected_failure(b, k_no_loader_reason));
    EXPECT_EQ(refusing->calls, 2);
    EXPECT_EQ(notes->loads, 1);

    res->remove_loader(note_type(), refusing.get());
    EXPECT_EQ(thrown_text([&] { load_note("b.note"); }), expected_failure(b, "suitable loader not found."));
}

TEST_F(LoadTest, AThrowingLoaderEndsTheAttemptWithItsText)
{
    res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    SharedPtr<ThrowingLoader> throwing(new ThrowingLoader);
    res->add_loader(note_type(), throwing);
    auto notes = use_notes();
    write("a.note", "alpha");
    ResKey key(note_type(), ResID("a.note"));
    EXPECT_EQ(thrown_text([&] { res->load(key); }), expected_failure(key, "loader exploded"));
    EXPECT_EQ(throwing->calls, 1);
    EXPECT_EQ(notes->loads, 0);

    // A reader's exception inside a simple loader is the reason too.
    SharedPtr<Res> other = res;
    res = nullptr;
    other = nullptr;
    res = SharedPtr<Res>(new Res());
    use_notes();
    write("b.note", "THROW");
    ResKey b(note_type(), ResID("b.note"));
    EXPECT_EQ(thrown_text([&] { res->load(b); }), expected_failure(b, "note reader broke"));
}

// A loader that makes nothing but says why: first it loads the note named in its key's file, as
// a loader that reads an index or an atlas of its own would, then it names the file at fault.
class ExplainingLoader : public ResLoader {
public:
    SharedPtr<ResRecord> load(ResKey& key) override
    {
        Res& res = *Res::instance();
        if (!inner.empty()) {
            ResKey part(note_type(), ResID(inner));
            try {
                res.load(part);
            } catch (const std::exception&) {}
        }
        if (!cause.empty())
            res.note_cause(key.id.name.str() + ": " + cause);
        return {};
    }
    bool store(const SharedPtr<ResRecord>&, const ResKey&) override { return false; }
    bool up_to_date(const SharedPtr<ResRecord>&, const ResKey&) override { return true; }
    std::string inner;
    std::string cause;
};

TEST_F(LoadTest, ALoaderThatSaysWhyNamesTheFileAtFault)
{
    res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    SharedPtr<ExplainingLoader> explaining(new ExplainingLoader);
    res->add_loader(picture_type(), explaining);
    ResKey key(picture_type(), ResID("p.png"));

    // Said why: that is the reason; the inner load's own failure (it has no loader) is not.
    explaining->inner = "index.note";
    explaining->cause = "its index \"index.note\" is missing";
    EXPECT_EQ(thrown_text([&] { res->load(key); }),
              expected_failure(key, "p.png: its index \"index.note\" is missing"));

    // Said nothing: the usual reason, with no cause left from before.
    explaining->cause.clear();
    EXPECT_EQ(thrown_text([&] { res->load(key); }), expected_failure(key, k_no_loader_reason));

    // A cause noted where no load runs goes nowhere; a loader after one that said why and threw
    // keeps its error.
    res->note_cause("stray");
    SharedPtr<ThrowingLoader> throwing(new ThrowingLoader);
    res->add_loader(picture_type(), throwing);
    explaining->cause = "said";
    EXPECT_EQ(thrown_text([&] { res->load(key); }), expected_failure(key, "loader exploded"));
}

TEST_F(LoadTest, CircularReferencesAreReportedAndLeaveNoTrace)
{
    use_notes();
    write("a.note", "A\n@sub/b.note");
    write("sub/b.note", "B\n@a.note");
    write("c.note", "C");
    // b names "a.note": looked for in sub/ first, then found at the top.
    LogCapture errors("error");
    LogCapture log("res");
    const ResKey a(note_type(), ResID("a.note"));
    const ResKey b(note_type(), ResID("sub/b.note"));
    const std::string text = thrown_text([&] { load_note("a.note"); });

    const std::string report = "circular resource dependency. Chain is:\r\n" + typed_reference(a) + "\r\n" +
                               typed_reference(b) + "\r\n";
    EXPECT_NE(text.find("Res: [" + typed_reference(a) + "] " + report), std::string::npos) << text;
    // The innermost report travels out as the reason of every load around it.
    EXPECT_EQ(text.rfind("Res: [" + typed_reference(a) + "] unable to load.\r\nReason: Res: [" +
                             typed_reference(b) + "] unable to load.\r\nReason: Res: [" + typed_reference(a) +
                             "] unable to load.\r\nReason: Res: [" + typed_reference(a) + "] circular",
                         0),
              0u)
        << text;
    EXPECT_TRUE(errors.contains(report));
    // The references were indented one step per level while they loaded.
    EXPECT_TRUE(log.contains("Loading " + typed_reference(a) + "...\r\n  Loading " + typed_reference(b) +
                             "...\r\n    Loading " + typed_reference(a) + "...\r\n"))
        << log.text();

    EXPECT_TRUE(res->chain().empty());
    EXPECT_TRUE(res->path_stack().empty());
    EXPECT_EQ(res->paths().size(), 1u);
    EXPECT_FALSE(res->find_record(a).lock());
    EXPECT_FALSE(res->find_record(b).lock());

    // An unrelated resource loads cleanly afterwards.
    SharedPtr<ResRecord> c = load_note("c.note");
    ASSERT_TRUE(note_of(c));
    EXPECT_EQ(note_of(c)->text, "C");
}

TEST_F(LoadTest, ReferencesAreLookedForInTheirResourcesFolderFirst)
{
    use_notes();
    write("doc/main.note", "main\n@part.note");
    write("doc/part.note", "doc part");
    write("part.note", "top part");
    SharedPtr<ResRecord> main = load_note("doc/main.note");
    ASSERT_TRUE(note_of(main));
    ASSERT_EQ(note_of(main)->refs.size(), 1u);
    Note* part = note_of(note_of(main)->refs[0].loaded());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->text, "doc part");
    EXPECT_EQ(note_of(main)->refs[0].loaded()->handles, 1);
    EXPECT_TRUE(res->path_stack().empty());
}

TEST_F(LoadTest, FailureHandlerOnTopDecides)
{
    use_notes();
    ResKey key(note_type(), ResID("missing.note"));
    std::vector<std::string> reasons;
    res->push_fallback([&](const ResKey& k, SharedPtr<ResRecord>& record, const std::string& reason) {
        EXPECT_TRUE(k == key);
        EXPECT_FALSE(record);
        reasons.push_back(reason);
        return true;
    });
    LogCapture log("res");
    EXPECT_FALSE(res->load(key));
    EXPECT_EQ(reasons, std::vector<std::string>{k_no_loader_reason});
    EXPECT_FALSE(log.contains("fail."));

    // A handler may supply a record; it is not filed.
    SharedPtr<ResRecord> stand_in(new ResRecord);
    res->push_fallback([&](const ResKey&, SharedPtr<ResRecord>& record, const std::string&) {
        record = stand_in;
        return true;
    });
    EXPECT_EQ(res->load(key).get(), stand_in.get());
    EXPECT_FALSE(res->find_record(key).lock());

    // An empty handler on top hides the ones below: the load throws.
    res->push_fallback(Res::Fallback());
    EXPECT_EQ(thrown_text([&] { res->load(key); }), expected_failure(key, k_no_loader_reason));
    res->pop_fallback();
    // A handler that declines lets the failure through.
    res->push_fallback([](const ResKey&, SharedPtr<ResRecord>&, const std::string&) { return false; });
    EXPECT_EQ(thrown_text([&] { res->load(key); }), expected_failure(key, k_no_loader_reason));

    res->pop_fallback();
    res->pop_fallback();
    res->pop_fallback();
    EXPECT_EQ(res->fallback_count(), 0u);
    res->pop_fallback(); // nothing on an empty stack
    EXPECT_EQ(res->fallback_count(), 0u);
}

TEST_F(LoadTest, FailureHandlerGetsTheRecordWhoseReferencesFailed)
{
    use_notes();
    write("a.note", "A\n@gone.note");
    SharedPtr<ResRecord> seen;
    res->push_fallback([&](const ResKey&, SharedPtr<ResRecord>& record, const std::string&) {
        // Only the outer load's handler call carries its record; the inner one for gone.note has none.
        if (record)
            seen = record;
        return false;
    });
    EXPECT_FALSE(thrown_text([&] { load_note("a.note"); }).empty());
    ASSERT_TRUE(note_of(seen));
    EXPECT_EQ(note_of(seen)->text, "A");
}

TEST_F(LoadTest, ReleasingTheLastHandleDropsOnlyWhatItsLoaderDoesNotKeep)
{
    use_notes(true);
    res->add_loader(picture_type(), SharedPtr<ResLoader>(new PictureLoader));
    write("a.note", "alpha");
    write("p.tga", "pixels");
    LogCapture log("res");
    {
        ResHandle<Note> note("a.note");
        ResHandle<Picture> picture("p.tga");
        ASSERT_NE(note.get(), nullptr);
        ASSERT_NE(picture.get(), nullptr);
        EXPECT_EQ(picture->text, "pixels");
        ResHandle<Picture> second("p.tga");
        EXPECT_EQ(second.get(), picture.get());
        EXPECT_EQ(picture.loaded()->handles, 2);
        second.release();
        EXPECT_EQ(picture.loaded()->handles, 1);
        EXPECT_TRUE(res->find_record(picture.key()).lock());
    }
    // The picture's loader does not keep it; the note's does.
    EXPECT_FALSE(res->find_record(ResKey(picture_type(), ResID("p.tga"))).lock());
    EXPECT_TRUE(res->find_record(ResKey(note_type(), ResID("a.note"))).lock());
    EXPECT_TRUE(log.contains("Resource \"p.tga\" 0 dropped.\r\n")) << log.text();
    EXPECT_FALSE(log.contains("\"a.note\" 0 dropped."));

    // A record filed without a loader stays, whatever its handles do.
    SharedPtr<ResRecord> made(new ResRecord);
    made->resource = SharedPtr<Resource>(new Picture);
    res->insert_record(ResKey(picture_type(), ResID("made.tga")), made);
    {
        ResHandle<Picture> h("made.tga");
        EXPECT_NE(h.get(), nullptr);
    }
    EXPECT_TRUE(res->find_record(ResKey(picture_type(), ResID("made.tga"))).lock());
}

TEST_F(LoadTest, DroppingAResourceReleasesTheHandlesItHolds)
{
    // Notes dropped at their last handle: dropping one drops what only it referred to, from
    // inside the drop of the first.
    use_notes(false);
    write("a.note", "A\n@b.note");
    write("b.note", "B\n@c.note");
    write("c.note", "C");
    {
        ResHandle<Note> a("a.note");
        ASSERT_NE(a.get(), nullptr);
        EXPECT_EQ(res->loaded().at(note_type()).size(), 3u);
    }
    EXPECT_EQ(res->loaded().at(note_type()).size(), 0u);
}

TEST_F(LoadTest, UnloadingAResourceThatHoldsTheLastHandleOfAnother)
{
    // Dropping a drops the last handle on b, whose loader does not keep it, while the walk over
    // the table is under way.
    use_notes(false);
    write("a.note", "A\n@b.note");
    write("b.note", "B\n@c.note");
    write("c.note", "C");
    load_note("a.note");
    ASSERT_EQ(res->loaded().at(note_type()).size(), 3u);
    LogCapture log("res");
    res->unload(make_record_filter(res->find_record(ResKey(note_type(), ResID("a.note"))).lock()));
    EXPECT_TRUE(res->loaded().at(note_type()).empty());
    EXPECT_TRUE(log.contains("Resource \"a.note\" 0 dropped."));
    EXPECT_TRUE(log.contains("Resource \"b.note\" 0 dropped."));
    EXPECT_TRUE(log.contains("Resource \"c.note\" 0 dropped."));

    load_note("a.note");
    res->unload(make_type_filter(note_type()));
    EXPECT_TRUE(res->loaded().at(note_type()).empty());
}

TEST_F(LoadTest, UnloadDropsWhatTheFilterAccepts)
{
    use_notes();
    res->add_loader(picture_type(), SharedPtr<ResLoader>(new PictureLoader));
    write("a.note", "a");
    write("b.note", "b");
    write("p.tga", "p");
    ResHandle<Note> a("a.note");
    a.get();
    load_note("b.note");
    SharedPtr<ResRecord> p;
    {
        ResKey key(picture_type(), ResID("p.tga"));
        p = res->load(key);
    }

    LogCapture log("res");
    res->unload([](const StrCache&, const ResID&, const SharedPtr<ResRecord>&) { return false; });
    EXPECT_EQ(log.text(), "Unload complete. Dropeed 0 files.\r\n");

    res->unload(make_type_filter(note_type()));
    EXPECT_TRUE(log.contains("Resource \"a.note\" 0 dropped.\r\nResource \"b.note\" 0 dropped.\r\n"
                             "Unload complete. Dropeed 2 files.\r\n"))
        << log.text();
    EXPECT_FALSE(a.is_loaded());
    EXPECT_TRUE(res->loaded().count(note_type())); // the type's entry stays, empty
    EXPECT_TRUE(res->find_record(ResKey(picture_type(), ResID("p.tga"))).lock());

    // A stale handle loads again on its next use.
    ASSERT_NE(a.get(), nullptr);
    EXPECT_EQ(a.loaded()->handles, 1);

    res->unload(make_record_filter(p));
    EXPECT_FALSE(res->find_record(ResKey(picture_type(), ResID("p.tga"))).lock());
    EXPECT_TRUE(a.is_loaded());
}

TEST_F(LoadTest, ManagedRegistryTakesTopLevelLoadsOnly)
{
    use_notes();
    write("files.reg", "");
    write("default.root", "SOURCE 100 FILE \"\"\nREGISTER \"files.reg\" MANAGE\n");
    res->read_root(FilePath("default.root"));
    write("a.note", "A\n@b.note");
    write("b.note", "B");
    load_note("a.note");
    EXPECT_EQ(res->registry().at(note_type()), (std::set<ResID>{ResID("a.note")}));
}

TEST_F(LoadTest, PreloadLoadsTheRegisteredAndReportsProgress)
{
    use_notes();
    write("files.reg",
          "TYPE \"class tev::test::Note\"\n"
          "RES \"a.note\" 0\nRES \"b.note\" 0\nRES \"missing.note\" 0\nRES \"c.note\" 0\n"
          "TYPE \"class tev::test::Picture\"\nRES \"skip.tga\" 0\n");
    write("a.note", "a");
    write("b.note", "b");
    write("c.note", "c");
    res->read_register(FilePath("files.reg"));
    load_note("b.note");

    const Res::Filter notes_only = make_type_filter(note_type());
    EXPECT_EQ(res->count_pending(notes_only), 3u);
    EXPECT_TRUE(res->has_pending(notes_only));
    EXPECT_EQ(res->count_pending(Res::Filter()), 4u);

    std::vector<float> progress;
    LogCapture log("res");
    res->preload(notes_only, [&](float f) {
        progress.push_back(f);
        return false;
    });
    // b was loaded already; the missing one gave nothing through the preload's handler, is told,
    // and leaves the register and the total: nothing stays pending for good.
    EXPECT_EQ(progress, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
    EXPECT_TRUE(log.contains("fail. \"class tev::test::Note\"")) << log.text();
    EXPECT_TRUE(log.contains("Files preloaded: 2 of 2\r\n")) << log.text();
    EXPECT_EQ(res->fallback_count(), 0u);
    EXPECT_TRUE(res->find_record(ResKey(note_type(), ResID("a.note"))).lock());
    EXPECT_TRUE(res->find_record(ResKey(note_type(), ResID("c.note"))).lock());
    EXPECT_EQ(res->count_pending(notes_only), 0u);
    EXPECT_FALSE(res->has_pending(notes_only));
    EXPECT_EQ(res->registry().at(note_type()).count(ResID("missing.note")), 0u);
    EXPECT_FALSE(res->has_pending(make_type_filter(StrCache("nothing"))));
}

TEST_F(LoadTest, PreloadStopsWhenProgressSaysSo)
{
    use_notes();
    write("files.reg", "TYPE \"class tev::test::Note\"\nRES \"a.note\" 0\nRES \"b.note\" 0\n");
    write("a.note", "a");
    write("b.note", "b");
    res->read_register(FilePath("files.reg"));
    int calls = 0;
    res->preload(Res::Filter(), [&](float) { return ++calls == 1; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(res->count_pending(Res::Filter()), 1u);
}

TEST_F(LoadTest, PreloadWithAnEmptyRegistry)
{
    LogCapture log("res");
    int calls = 0;
    res->preload(Res::Filter(), [&](float) { return ++calls, false; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log.text(), "Files preloaded: 0 of 0\r\n");
}

TEST_F(LoadTest, InnerEmptyHandlerKeepsThePreloadHandlerFromHidingInnerFailures)
{
    // A loader that shields its inner loads from outer handlers, as the texture loader does.
    class Shielding : public SimpleResLoader {
    public:
        SharedPtr<Resource> load_from_file(const ResKey&, const SharedPtr<ResFile>&) override
        {
            Res::instance()->push_fallback(Res::Fallback());
            struct Pop {
                ~Pop() { Res::instance()->pop_fallback(); }
            } pop;
            ResKey inner(rtti::TypeName<Note>::get(), ResID("absent.note"));
            Res::instance()->load(inner, true);
            return SharedPtr<Resource>(new Picture);
        }
    };
    use_notes();
    res->add_loader(picture_type(), SharedPtr<ResLoader>(new Shielding));
    write("files.reg", "TYPE \"class tev::test::Picture\"\nRES \"x.tga\" 0\n");
    write("x.tga", "x");
    res->read_register(FilePath("files.reg"));
    LogCapture log("res");
    res->preload(Res::Filter());
    // The inner failure fails the picture (the preload's handler then takes the picture's failure)
    // instead of giving a picture without its part.
    EXPECT_TRUE(log.contains("  fail. " + k_no_loader_reason)) << log.text();
    EXPECT_TRUE(log.contains("Files preloaded: 0 of 0\r\n")) << log.text();
    EXPECT_FALSE(res->find_record(ResKey(picture_type(), ResID("x.tga"))).lock());
    EXPECT_FALSE(res->has_pending(Res::Filter()));
    EXPECT_EQ(res->fallback_count(), 0u);
}

// A file whose reference cannot be loaded is not preloaded with a hole in it: it leaves the
// register, and a later load of it fails (and names the reference) where it is first needed.
TEST_F(LoadTest, PreloadFailsAFileWhoseReferenceCannotBeLoaded)
{
    use_notes();
    write("files.reg", "TYPE \"class tev::test::Note\"\nRES \"scene.note\" 0\nRES \"whole.note\" 0\n");
    write("scene.note", "scene\n@gone.note\n");
    write("whole.note", "whole\n@part.note\n");
    write("part.note", "part");
    res->read_register(FilePath("files.reg"));
    LogCapture log("res");
    res->preload(Res::Filter());
    EXPECT_TRUE(log.contains("Files preloaded: 1 of 1\r\n")) << log.text();
    EXPECT_FALSE(res->find_record(ResKey(note_type(), ResID("scene.note"))).lock());
    EXPECT_TRUE(res->find_record(ResKey(note_type(), ResID("whole.note"))).lock());
    EXPECT_FALSE(res->has_pending(Res::Filter()));
    EXPECT_EQ(res->fallback_count(), 0u);

    std::string failed;
    const Res::ScopedFallback watch(*res, [&failed](const ResKey& key, SharedPtr<ResRecord>&, const std::string&) {
        if (failed.empty())
            failed = key.id.name.str();
        return false;
    });
    ResKey scene(note_type(), ResID("scene.note"));
    EXPECT_THROW(res->load(scene, false), ResException);
    EXPECT_EQ(failed, "gone.note");
}

TEST_F(LoadTest, FlushFailures)
{
    use_notes();
    write("a.note", "a");
    const ResKey ref(note_type(), ResID("a.note"));
    LogCapture errors("error");

    EXPECT_EQ(thrown_text([&] { res->flush(SharedPtr<ResRecord>(), ref); }),
              "Res: [" + typed_reference(ref) +
                  "] unable to flush resource. ResRecord not initialized or data root has changed.");
    SharedPtr<ResRecord> made(new ResRecord);
    res->insert_record(ref, made);
    EXPECT_EQ(thrown_text([&] { res->flush(made, ref); }),
              "Res: [" + typed_reference(ref) +
                  "] unable to flush resource. ResRecord not initialized or data root has changed.");
    res->unload(Res::Filter());

    SharedPtr<ResRecord> record = load_note("a.note");
    EXPECT_EQ(thrown_text([&] { res->flush(record, ref); }),
              "Res: [" + typed_reference(ref) + "] unable to flush resource. Loader can not store.");
    res->unload(Res::Filter());
    EXPECT_EQ(thrown_text([&] { res->flush(record, ref); }),
              "Res: [" + typed_reference(ref) + "] unable to flush resource. ResRecord not in manager.");
    EXPECT_TRUE(errors.contains("unable to flush resource. ResRecord not in manager."));
}

TEST_F(LoadTest, KeyOfFindsWhereARecordIsFiled)
{
    use_notes();
    write("a.note", "a");
    SharedPtr<ResRecord> record = load_note("a.note", 4);
    const ResKey key = res->key_of(record);
    EXPECT_TRUE(key == ResKey(note_type(), ResID("a.note", 4)));
    const ResKey none = res->key_of(SharedPtr<ResRecord>(new ResRecord));
    EXPECT_TRUE(none.type.empty());
    EXPECT_TRUE(none.id.name.empty());
    EXPECT_EQ(none.id.number, 0);
}

TEST_F(LoadTest, ReloadReplacesChangedResources)
{
    auto loader = use_notes();
    write("a.note", "first");
    write("b.note", "steady");
    ResHandle<Note> a("a.note");
    ResHandle<Note> b("b.note");
    ASSERT_EQ(a->text, "first");
    ASSERT_EQ(b->text, "steady");
    SharedPtr<ResRecord> old = a.loaded();
    EXPECT_TRUE(loader->up_to_date(old, a.key()));

    write("a.note", "second");
    const auto later = std::filesystem::last_write_time(dir.path() / "a.note") + std::chrono::seconds(5);
    std::filesystem::last_write_time(dir.path() / "a.note", later);
    EXPECT_FALSE(loader->up_to_date(old, a.key()));

    LogCapture log("res");
    res->reload(Res::Filter());
    EXPECT_TRUE(log.contains("Resource " + typed_reference(a.key()) + " reloaded successfully.\r\n")) << log.text();
    EXPECT_FALSE(log.contains("\"b.note\" 0 reloaded"));
    // The handle of the old record is stale and reaches the new one on its next use.
    old = nullptr;
    EXPECT_FALSE(a.is_loaded());
    EXPECT_EQ(a->text, "second");
    EXPECT_TRUE(b.is_loaded());

    // A file that vanished counts as up to date.
    std::filesystem::remove(dir.path() / "a.note");
    EXPECT_TRUE(loader->up_to_date(a.loaded(), a.key()));
}

TEST_F(LoadTest, PrintTypeListsLoadedResources)
{
    use_notes();
    write("a.note", "a");
    write("b.note", "b");
    load_note("b.note", 2);
    load_note("a.note");
    StringStream out;
    res->print_type(note_type(), out.stream());
    EXPECT_EQ(out.str(), "\"a.note\" 0\r\n\"b.note\" 2\r\n");
    StringStream none;
    res->print_type(StrCache("class tev::Font"), none.stream());
    EXPECT_EQ(none.str(), "No resources of type \"class tev::Font\" found.\r\n");
}

TEST_F(LoadTest, UpdateKeyCopiesTheLoadersKeyBack)
{
    // A loader that files what it loads under a canonical name.
    class Renaming : public ResLoader {
    public:
        SharedPtr<ResRecord> load(ResKey& key) override
        {
            key.id = ResID("canonical.note", 9);
            SharedPtr<ResRecord> record(new ResRecord);
            record->resource = SharedPtr<Resource>(new Note);
            return record;
        }
        bool store(const SharedPtr<ResRecord>&, const ResKey&) override { return false; }
        bool up_to_date(const SharedPtr<ResRecord>&, const ResKey&) override { return true; }
    };
    res->add_source(1, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    res->add_loader(note_type(), SharedPtr<ResLoader>(new Renaming));
    ResKey plain(note_type(), ResID("alias.note"));
    SharedPtr<ResRecord> record = res->load(plain, false);
    EXPECT_EQ(plain.id.name.str(), "alias.note");
    EXPECT_TRUE(res->key_of(record) == ResKey(note_type(), ResID("canonical.note", 9)));
    ResKey updated(note_type(), ResID("other.note"));
    res->load(updated, true);
    EXPECT_TRUE(updated == ResKey(note_type(), ResID("canonical.note", 9)));
}

} // namespace
} // namespace tev::test
