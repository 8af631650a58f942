#pragma once

// Shared helpers of the skin tests: parsing a document text, writing a tree back, and a skin
// service standing alone (no Mainframe, no resource manager) for lookups and evaluation.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"

namespace tev::test {

// The root of the document text; failures pass on.
inline SharedPtr<SkinNode> parse_skin(const std::string& text)
{
    StringStream s(text);
    SkinDocument doc;
    doc.read_text(s.stream());
    return doc.root();
}

inline std::vector<u8> binary_of(const SharedPtr<SkinNode>& root)
{
    MemBuffer buffer;
    BStream s(&buffer);
    SkinDocument doc;
    doc.set_root(root);
    doc.write(s);
    return buffer.data();
}

inline SharedPtr<SkinNode> read_binary(std::vector<u8> data)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(data);
    BStream s(&buffer);
    SkinDocument doc;
    doc.read(s);
    return doc.root();
}

inline std::vector<std::string> names(const std::vector<StrCache>& ids)
{
    std::vector<std::string> out;
    for (const StrCache& id : ids)
        out.push_back(id.is_unique_address() ? "<unique>" : id.str());
    return out;
}

// A skin service of its own with the built-in functions, and a helper that attaches a document
// text straight to its root.
class SkinTest : public testing::Test {
protected:
    void SetUp() override
    {
        register_skin_types();
        skin = std::make_unique<Skin>();
        register_builtin_functions(*skin);
    }
    void TearDown() override { skin.reset(); }

    void attach(const std::string& text)
    {
        SharedPtr<SkinNode> root = parse_skin(text);
        skin->root().merge(*root);
    }

    std::string value(const char* path) { return skin_value(SkinPath(path)); }

    std::unique_ptr<Skin> skin;
};

} // namespace tev::test
