// Reading skin documents: a generated text document of about 10 MB parsed from memory, its binary
// twin loaded from memory, and, for comparison, TinyXML parsing the same content as XML. Only the
// reads are timed; the buffers are filled and the trees released outside the timing. Each
// benchmark reads its document once before timing: the first tree built in a process pays for
// fresh pages and empty pools, and a cold iteration of one benchmark against warm ones of another
// would compare the allocator, not the readers.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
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
// blocks gets their number, for the XML of the same content.
std::string make_document(std::size_t target, std::size_t& blocks)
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
    blocks = block;
    return text;
}

std::size_t g_blocks = 0;

const std::string& document()
{
    static const std::string text = make_document(10u << 20, g_blocks);
    return text;
}

// A parse of the skin text, or a load of its twin, into doc from a buffer filled beforehand: the
// time of the read alone, in ms.
double read_skin(const std::vector<u8>& from, bool binary, SkinDocument& doc)
{
    MemBuffer buffer(BM_READ);
    std::vector<u8> copy = from;
    buffer.swap(copy);
    const auto start = std::chrono::steady_clock::now();
    if (binary) {
        BStream s(&buffer);
        doc.read(s);
    } else {
        TStream s(&buffer);
        doc.read_text(s);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The same into a document of its own, released after the timing.
double timed_skin_read(const std::vector<u8>& from, bool binary)
{
    SkinDocument doc;
    const double ms = read_skin(from, binary, doc);
    benchmark::DoNotOptimize(doc.root().get());
    return ms;
}

std::vector<u8> text_bytes()
{
    const std::string& text = document();
    return std::vector<u8>(text.begin(), text.end());
}

std::vector<u8> make_twin()
{
    register_skin_types();
    SkinDocument doc;
    read_skin(text_bytes(), false, doc);
    MemBuffer out;
    BStream b(&out);
    doc.write(b);
    return out.data();
}

void set_rate(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_SkinParseText(benchmark::State& state)
{
    const std::vector<u8> bytes = text_bytes();
    timed_skin_read(bytes, false);
    for (auto _ : state)
        state.SetIterationTime(timed_skin_read(bytes, false) / 1000);
    set_rate(state, bytes.size());
}

// Rated on the text's size, so that its rate compares directly with the text parse.
void BM_SkinLoadBinary(benchmark::State& state)
{
    const std::vector<u8> twin = make_twin();
    timed_skin_read(twin, true);
    state.counters["twin_bytes"] = static_cast<double>(twin.size());
    for (auto _ : state)
        state.SetIterationTime(timed_skin_read(twin, true) / 1000);
    set_rate(state, document().size());
}

// The same content as XML, for TinyXML: the general-purpose text reader the skin text reader is
// measured against. Values become element texts, and what the skin syntax marks (tags, parents,
// definitions, variables, references, calls) become attributes and child elements. As many blocks
// as the skin text, each with the same keys and values (the XML is the longer text).
std::string make_xml(std::size_t blocks)
{
    std::string text = "<?xml version=\"1.0\"?>\n<!-- generated for the benchmark -->\n<skin define=\"WIDTH 120\">\n";
    std::size_t block = 0;
    while (block < blocks) {
        const std::string n = std::to_string(block++);
        text += "<group_" + n + " tags=\"item visible\" parent=\"styles.base_" + std::to_string(block % 7) + "\">\n";
        for (int i = 0; i < 16; ++i) {
            const std::string k = std::to_string(i);
            const std::string key = "key_" + k;
            text += "  <" + key;
            switch (i % 8) {
            case 0: text += ">" + std::to_string(block * 31 + i) + "</" + key + ">"; break;
            case 1: text += ">texture_" + n + "</" + key + ">"; break;
            case 2: text += ">a quoted text " + k + "</" + key + ">"; break;
            case 3: text += ">(10, " + k + ")</" + key + ">"; break;
            case 4: text += " define=\"WIDTH\"/>"; break;
            case 5: text += " variable=\".key_0\"/>"; break;
            case 6: text += " reference=\"sprites.frame_" + k + "\"/>"; break;
            case 7: text += " call=\"cat\"><arg>a</arg><arg>b</arg><arg>" + k + "</arg></" + key + ">"; break;
            }
            text += "\n";
        }
        text += "  <child><inner>\n    <first tags=\"option\"/>\n    <second tags=\"option\"/>\n"
                "    <deep><leaf>1.5</leaf></deep>\n  </inner></child>\n</group_" + n + ">\n";
    }
    return text + "</skin>\n";
}

const std::string& xml_document()
{
    document();
    static const std::string text = make_xml(g_blocks);
    return text;
}

// Bytes the allocator has handed out and not taken back.
std::size_t heap_in_use()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The memory a parsed tree holds against the size of its text: the heap in use with the tree
// alive, less before the parse, taken at the first parse of each kind in the process (the skin
// reader's pools keep their chunks for later trees, so a later parse would look free).
void BM_ParsedTreeMemory(benchmark::State& state)
{
    const std::vector<u8> bytes = text_bytes();
    const std::string& xml = xml_document();
    double skin_bytes = 0;
    double xml_bytes = 0;
    for (auto _ : state) {
        if (skin_bytes == 0) {
            const std::size_t before = heap_in_use();
            SkinDocument doc;
            state.SetIterationTime(read_skin(bytes, false, doc) / 1000);
            skin_bytes = double(heap_in_use() - before);
        }
        const std::size_t before = heap_in_use();
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        xml_bytes = double(heap_in_use() - before);
    }
    state.counters["blocks"] = double(g_blocks);
    state.counters["skin_text_MiB"] = double(bytes.size()) / (1 << 20);
    state.counters["skin_tree_MiB"] = skin_bytes / (1 << 20);
    state.counters["skin_tree_per_text_byte"] = skin_bytes / double(bytes.size());
    state.counters["xml_text_MiB"] = double(xml.size()) / (1 << 20);
    state.counters["xml_tree_MiB"] = xml_bytes / (1 << 20);
    state.counters["xml_tree_per_text_byte"] = xml_bytes / double(xml.size());
}

double timed_xml_parse(const std::string& text)
{
    TiXmlDocument doc;
    const auto start = std::chrono::steady_clock::now();
    doc.Parse(text.c_str());
    const auto took = std::chrono::steady_clock::now() - start;
    if (doc.Error())
        throw std::runtime_error(std::string("benchmark XML: ") + doc.ErrorDesc());
    benchmark::DoNotOptimize(doc.RootElement());
    return std::chrono::duration<double, std::milli>(took).count();
}

void BM_TinyXmlParse(benchmark::State& state)
{
    const std::string& text = xml_document();
    timed_xml_parse(text);
    for (auto _ : state)
        state.SetIterationTime(timed_xml_parse(text) / 1000);
    set_rate(state, text.size());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The text parse and the twin load taken in turn, each iteration one of each. On a shared machine
// the speed drifts by half within seconds, and benchmarks run apart compare the drift as much as
// the readers; taken in turn, both meet the same drift. "twin_ratio" is the median of the
// per-iteration ratios of the text time to the twin time.
void BM_SkinTextAndTwinInTurn(benchmark::State& state)
{
    const std::vector<u8> bytes = text_bytes();
    const std::vector<u8> twin = make_twin();
    timed_skin_read(bytes, false);
    timed_skin_read(twin, true);
    std::vector<double> text_ms, twin_ms, ratios;
    for (auto _ : state) {
        text_ms.push_back(timed_skin_read(bytes, false));
        twin_ms.push_back(timed_skin_read(twin, true));
        ratios.push_back(text_ms.back() / twin_ms.back());
        state.SetIterationTime((text_ms.back() + twin_ms.back()) / 1000);
    }
    state.counters["text_ms"] = median(text_ms);
    state.counters["twin_ms"] = median(twin_ms);
    state.counters["text_MiB/s"] = static_cast<double>(bytes.size()) / (1 << 20) / (median(text_ms) / 1000);
    state.counters["twin_ratio"] = median(ratios);
}

} // namespace

// First, so that its skin parse is the first of the process.
BENCHMARK(BM_ParsedTreeMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SkinParseText)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SkinLoadBinary)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TinyXmlParse)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SkinTextAndTwinInTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(8.0);
