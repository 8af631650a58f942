// Reading skin documents: a generated text document of about 10 MB parsed from memory, and its
// binary twin loaded from memory. Bytes processed are the text's size in both, so the two rates
// compare directly. Each benchmark reads its document once before timing: the first tree built in
// a process pays for fresh pages and empty pools, and a single cold iteration of one benchmark
// against warm ones of the other would compare the allocator, not the readers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skinnode.h"

namespace {

using namespace tev;

// Blocks of named children with the kinds of values skin documents hold: numbers, words, quoted
// and bracketed texts, definitions, variables, references and calls, with tags and parents.
std::string make_document(std::size_t target)
{
    std::string text = "#[define WIDTH 120]\n// generated for the benchmark\n\n";
    std::size_t block = 0;
    while (text.size() < target) {
        const std::string n = std::to_string(block++);
        text += "group_" + n + " <item visible> : styles.base_" + std::to_string(block % 7) + "\n{\n";
        for (int i = 0; i < 16; ++i) {
            const std::string k = std::to_string(i);
            text += "  key_" + k + " ";
            switch (i % 8) {
            case 0: text += std::to_string(block * 31 + i); break;
            case 1: text += "texture_" + n; break;
            case 2: text += "\"a quoted text " + k + "\""; break;
            case 3: text += "[(10, " + k + ")]"; break;
            case 4: text += "#\"WIDTH\""; break;
            case 5: text += "*.key_0"; break;
            case 6: text += "&sprites.frame_" + k; break;
            case 7: text += "=cat(a b " + k + ")"; break;
            }
            text += "\n";
        }
        text += "  child.inner\n  {\n    <option> first\n    <option> second\n    deep.leaf 1.5\n  }\n}\n";
    }
    return text;
}

const std::string& document()
{
    static const std::string text = make_document(10u << 20);
    return text;
}

void parse_text(const std::vector<u8>& bytes, SkinDocument& doc)
{
    MemBuffer buffer(BM_READ);
    std::vector<u8> copy = bytes;
    buffer.swap(copy);
    TStream s(&buffer);
    doc.read_text(s);
}

void load_binary(const std::vector<u8>& bytes, SkinDocument& doc)
{
    MemBuffer buffer(BM_READ);
    std::vector<u8> copy = bytes;
    buffer.swap(copy);
    BStream s(&buffer);
    doc.read(s);
}

void BM_SkinParseText(benchmark::State& state)
{
    const std::string& text = document();
    const std::vector<u8> bytes(text.begin(), text.end());
    {
        SkinDocument warm;
        parse_text(bytes, warm);
    }
    for (auto _ : state) {
        state.PauseTiming();
        MemBuffer buffer(BM_READ);
        std::vector<u8> copy = bytes;
        buffer.swap(copy);
        SkinDocument doc;
        state.ResumeTiming();
        TStream s(&buffer);
        doc.read_text(s);
        benchmark::DoNotOptimize(doc.root().get());
        state.PauseTiming();
        doc.set_root(nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_SkinLoadBinary(benchmark::State& state)
{
    register_skin_types();
    const std::string& text = document();
    std::vector<u8> twin;
    {
        SkinDocument doc;
        parse_text(std::vector<u8>(text.begin(), text.end()), doc);
        MemBuffer out;
        BStream b(&out);
        doc.write(b);
        twin = out.data();
    }
    {
        SkinDocument warm;
        load_binary(twin, warm);
    }
    state.counters["twin_bytes"] = static_cast<double>(twin.size());
    for (auto _ : state) {
        state.PauseTiming();
        MemBuffer buffer(BM_READ);
        std::vector<u8> copy = twin;
        buffer.swap(copy);
        SkinDocument doc;
        state.ResumeTiming();
        BStream s(&buffer);
        doc.read(s);
        benchmark::DoNotOptimize(doc.root().get());
        state.PauseTiming();
        doc.set_root(nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(BM_SkinParseText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinLoadBinary)->Unit(benchmark::kMillisecond);
