#pragma once

// A manager over a temporary working folder, with a small text resource kind whose files name the
// resources they refer to, and loaders that refuse or fail on demand.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/res/resloader.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"

namespace tev::test {

// A text file: its first line is the text, every later line starting with '@' names a resource of
// the same kind it refers to.
class Note : public Resource {
public:
    ~Note() override { ++destroyed; }
    void load_references() override
    {
        for (ResHandle<Note>& ref : refs)
            ref.resolve();
    }
    void enum_resources(const EnumCallback& callback) override
    {
        for (ResHandle<Note>& ref : refs)
            callback(ref);
    }

    std::string text;
    std::vector<ResHandle<Note>> refs;
    static inline int destroyed = 0;
};

// Another kind, to show that types keep records apart.
class Picture : public Resource {
public:
    std::string text;
};

} // namespace tev::test

TEV_TYPE_NAME(tev::test::Note, "class tev::test::Note");
TEV_TYPE_NAME(tev::test::Picture, "class tev::test::Picture");

namespace tev::test {

inline std::string read_all(Buffer& buffer)
{
    std::string data(buffer.size(), '\0');
    if (!data.empty())
        data.resize(buffer.read(data.data(), static_cast<u32>(data.size())));
    return data;
}

// Reads "note" files; keeps its records loaded unless told otherwise.
class NoteLoader : public SimpleResLoader {
public:
    explicit NoteLoader(bool keep = true) : m_keep(keep) {}
    bool keep_loaded() override { return m_keep; }
    SharedPtr<Resource> load_from_file(const ResKey& key, const SharedPtr<ResFile>& file) override
    {
        ++loads;
        if (key_extension(key) != "note")
            return {};
        const std::string data = read_all(*file->buffer);
        if (data.rfind("THROW", 0) == 0)
            throw std::runtime_error("note reader broke");
        SharedPtr<Note> note(new Note);
        std::size_t start = 0;
        bool first = true;
        while (start <= data.size()) {
            std::size_t end = data.find('\n', start);
            if (end == std::string::npos)
                end = data.size();
            const std::string line = data.substr(start, end - start);
            if (first)
                note->text = line;
            else if (!line.empty() && line[0] == '@')
                note->refs.emplace_back(line.substr(1));
            first = false;
            start = end + 1;
        }
        return note;
    }

    int loads = 0;

private:
    bool m_keep;
};

// Reads any file as a Picture holding its bytes; dropped at its last handle.
class PictureLoader : public SimpleResLoader {
public:
    bool keep_loaded() override { return false; }
    SharedPtr<Resource> load_from_file(const ResKey&, const SharedPtr<ResFile>& file) override
    {
        SharedPtr<Picture> picture(new Picture);
        picture->text = read_all(*file->buffer);
        return picture;
    }
};

class RefusingLoader : public ResLoader {
public:
    SharedPtr<ResRecord> load(ResKey&) override
    {
        ++calls;
        return {};
    }
    bool store(const SharedPtr<ResRecord>&, const ResKey&) override { return false; }
    bool up_to_date(const SharedPtr<ResRecord>&, const ResKey&) override { return true; }
    int calls = 0;
};

class ThrowingLoader : public ResLoader {
public:
    SharedPtr<ResRecord> load(ResKey&) override
    {
        ++calls;
        throw std::runtime_error("loader exploded");
    }
    bool store(const SharedPtr<ResRecord>&, const ResKey&) override { return false; }
    bool up_to_date(const SharedPtr<ResRecord>&, const ResKey&) override { return true; }
    int calls = 0;
};

inline const StrCache& note_type() { return rtti::TypeName<Note>::get(); }
inline const StrCache& picture_type() { return rtti::TypeName<Picture>::get(); }

class ResFixture : public ::testing::Test {
protected:
    ResFixture() : cwd(dir.path()), res(new Res()) {}
    ~ResFixture() override { res = nullptr; }

    // Writes a file below the temporary folder, making its folders.
    void write(const std::string& name, const std::string& content)
    {
        const std::filesystem::path path = dir.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.path() / name); }

    // The working folder as the one source, and a note loader.
    SharedPtr<NoteLoader> use_notes(bool keep = true)
    {
        if (res->sources().empty())
            res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
        SharedPtr<NoteLoader> loader(new NoteLoader(keep));
        res->add_loader(note_type(), loader);
        return loader;
    }

    SharedPtr<ResRecord> load_note(const std::string& name, i32 number = 0)
    {
        ResKey key(note_type(), ResID(name, number));
        return res->load(key);
    }

    static Note* note_of(const SharedPtr<ResRecord>& record)
    {
        return record ? dynamic_cast<Note*>(record->resource.get()) : nullptr;
    }

    TempDir dir{"res"};
    CurrentDirGuard cwd;
    SharedPtr<Res> res;
};

// The message of the exception the call throws, or "" when it throws none.
template <class F>
std::string thrown_text(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace tev::test
