// Markup parsing speed: a large scene-like file (mesh arrays as encoded text) read as
// text and as compiled markup, beside a plain byte scan of the same text for reference.
#include "engine/markup/CompiledWriter.h"
#include "engine/markup/Document.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%";

// Encoded array text: 76-character lines of the mesh alphabet.
std::string EncodedArray(std::mt19937& random, std::size_t characters)
{
    std::string text;
    text.reserve(characters + characters / 76 + 1);
    for (std::size_t i = 0; i < characters; ++i) {
        text.push_back(ALPHABET[random() % 64]);
        if (i % 76 == 75)
            text.push_back('\n');
    }
    return text;
}

// A scene of `meshes` meshes, each with nodes, transforms, materials and about
// `arrayBytes` characters of encoded arrays, laid out as an exporter writes it.
std::string SceneText(int meshes, std::size_t arrayBytes)
{
    std::mt19937 random(1234);
    std::string text = "<tkml>\n<animation first-frame=0 last-frame=100 frame-rate=30 tick-rate=4800/>\n"
                       "<scene id=\"Scene Root\">\n<children>\n";
    for (int m = 0; m < meshes; ++m) {
        std::string id = "mesh" + std::to_string(m);
        text += "\t<geomobject id=\"Node " + std::to_string(m) + "\">\n\t\t<mesh id=" + id + "/>\n"
                "\t\t<transformation>\n\t\t\t<matrix id=node-tm>\n";
        for (int r = 0; r < 4; ++r)
            text += "\t\t\t\t<row number=" + std::to_string(r) + " column-0=0.5 column-1=-1.25 column-2=3.0/>\n";
        text += "\t\t\t</matrix>\n\t\t</transformation>\n"
                "\t\t<material>\n\t\t\t<diffuse r=0.8 g=0.7 b=0.6/>\n"
                "\t\t\t<texture channel=1 filename=\"gfx/bark.jpg\"/>\n\t\t</material>\n\t</geomobject>\n";
        text += "\t<mesh id=" + id + ">\n";
        const char* arrays[] = {"vertices", "faces", "uv-vertices", "uv-faces"};
        for (const char* array : arrays)
            text += std::string("\t\t<") + array + ">\n" + EncodedArray(random, arrayBytes / 4) + "\n\t\t</" + array + ">\n";
        text += "\t</mesh>\n";
    }
    text += "</children>\n</scene>\n</tkml>\n";
    return text;
}

const std::string& Scene()
{
    // About 8 MB: 40 meshes of 200 KB encoded arrays.
    static const std::string text = SceneText(40, 200000);
    return text;
}

void BM_ParseSceneText(benchmark::State& state)
{
    const std::string& text = Scene();
    for (auto _ : state) {
        tkml::CTKMLDocument document;
        benchmark::DoNotOptimize(document.LoadFromMemory(text.data(), text.size(), nullptr));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSceneText)->Unit(benchmark::kMillisecond);

void BM_ReadSceneCompiled(benchmark::State& state)
{
    const std::string& text = Scene();
    tkml::CTKMLDocument source;
    source.LoadFromMemory(text.data(), text.size(), nullptr);
    CByteBuffer compiled = tkml::WriteCompiledMarkup(*source.GetRoot());
    for (auto _ : state) {
        tkml::CTKMLDocument document;
        benchmark::DoNotOptimize(document.LoadFromMemory(compiled.GetData(), compiled.GetSize(), nullptr));
    }
    // Bytes of the text original, so that the two figures compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["compiled_bytes"] = static_cast<double>(compiled.GetSize());
}
BENCHMARK(BM_ReadSceneCompiled)->Unit(benchmark::kMillisecond);

void BM_WriteSceneCompiled(benchmark::State& state)
{
    const std::string& text = Scene();
    tkml::CTKMLDocument source;
    source.LoadFromMemory(text.data(), text.size(), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(tkml::WriteCompiledMarkup(*source.GetRoot()).GetSize());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteSceneCompiled)->Unit(benchmark::kMillisecond);

// Reference: touching every byte once and copying the words, the least a text reader does.
void BM_ReferenceByteScan(benchmark::State& state)
{
    const std::string& text = Scene();
    for (auto _ : state) {
        std::string word;
        std::size_t words = 0;
        for (char c : text) {
            if (c == ' ' || c == '<' || c == '>') {
                words += !word.empty();
                word.clear();
            } else {
                word.push_back(c);
            }
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReferenceByteScan)->Unit(benchmark::kMillisecond);

} // namespace
