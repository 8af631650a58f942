/*
 * Puts a parsed skin tree to use and checks that it survives being written. The walk merges the
 * tree into a fresh Skin, runs the directives, then visits nodes breadth first, asking for values
 * and child ids by path and swallowing engine exceptions. The round trip serializes the same tree
 * and parses the result, and there an engine exception prints its message and aborts, because the
 * reader refused what the writer made.
 */
#include "fuzz/skinwalk.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"

namespace tev::fuzz {

namespace {

// Enough nodes to reach inheritance, variables and functions; few enough that one input stays fast.
constexpr std::size_t k_max_nodes = 128;

} // namespace

void walk_skin_tree(const SharedPtr<SkinNode>& root)
{
    Skin skin;
    register_builtin_functions(skin);
    skin.root().merge(*root);
    try {
        skin.root().apply_directives();
    } catch (const Exception&) {
    }
    std::deque<std::pair<SkinPath, const SkinNode*>> queue;
    queue.emplace_back(SkinPath(), &skin.root());
    std::size_t seen = 0;
    while (!queue.empty() && seen < k_max_nodes) {
        // The pair is moved out before pop_front destroys its slot. The node pointer does not own
        // anything: the tree inside skin keeps the node alive.
        auto [path, node] = std::move(queue.front());
        queue.pop_front();
        ++seen;
        // The root has the empty path, so it is asked for child ids but not for a value.
        if (!path.empty()) {
            try {
                std::string text;
                skin.value(text, path);
            } catch (const Exception&) {
            }
        }
        try {
            std::vector<StrCache> ids;
            skin.enum_ids(path, ids, "");
            std::vector<StrCache> tagged;
            if (!node->tags().empty())
                skin.enum_ids(path, tagged, node->tags().begin()->str());
        } catch (const Exception&) {
        }
        for (const SkinNode::Child& child : node->children()) {
            SkinPath next = path;
            next.push_back(child.name);
            queue.emplace_back(std::move(next), child.node.get());
        }
    }
}

void check_skin_round_trips(const SharedPtr<SkinNode>& root, bool text_too)
{
    // Without text_too the text is empty, so the read below still runs, on an empty document, and
    // must not throw.
    const std::string text = text_too ? skin_tree_text(*root) : std::string();
    try {
        StringStream in(text);
        SkinDocument doc;
        doc.read_text(in.stream());
    } catch (const Exception& e) {
        std::fprintf(stderr, "skin text written did not read back: %s\n--- text ---\n%s\n", e.what(), text.c_str());
        std::abort();
    }
    MemBuffer out;
    {
        // The stream is gone at the end of this scope, before the bytes are taken from out.
        BStream s(&out);
        SkinDocument doc;
        doc.set_root(root);
        doc.write(s);
    }
    std::vector<u8> bytes = out.data();
    try {
        MemBuffer in(BM_READ);
        in.swap(bytes);
        BStream s(&in);
        SkinDocument doc;
        doc.read(s);
    } catch (const Exception& e) {
        std::fprintf(stderr, "skin binary written did not read back: %s\n", e.what());
        std::abort();
    }
}

} // namespace tev::fuzz
