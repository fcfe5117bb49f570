// Reading and writing section text, in section-file bytes per second, beside
// memcpy of the same number of bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "charmap.h"
#include "section_format.h"
#include "section_text.h"

using namespace quellmark;

namespace {

// A section file by the benchmark's arguments: the length of its lines and
// its size in MB. A text of 1 MB and what is made of it mostly stay in the
// processor's caches; with 10 MB the memory's own speed counts too.
const std::string &file(const benchmark::State &state)
{
    static std::map<std::pair<std::int64_t, std::int64_t>, std::string> files;
    const auto [lineLength, megabytes] = std::pair(state.range(0), state.range(1));
    std::string &bytes = files[{lineLength, megabytes}];
    if (bytes.empty())
        bytes = bench::generatedSection(std::size_t(megabytes) * 1000 * 1000, std::size_t(lineLength));
    return bytes;
}

void setRate(benchmark::State &state, std::size_t bytes)
{
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

void Memcpy(benchmark::State &state)
{
    const std::string &bytes = file(state);
    std::string copy(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    setRate(state, bytes.size());
}

void SplitLines(benchmark::State &state)
{
    const std::string &bytes = file(state);
    for (auto _ : state) {
        std::size_t lines = 0;
        forEachSectionLine(bytes, [&](std::string_view line) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
        });
        benchmark::DoNotOptimize(lines);
    }
    setRate(state, bytes.size());
}

void Decode(benchmark::State &state)
{
    const std::string &bytes = file(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeSection(bytes));
    setRate(state, bytes.size());
}

void Encode(benchmark::State &state)
{
    const std::string &bytes = file(state);
    const EditorText decoded = decodeSection(bytes);
    const std::u16string_view text = decoded.text();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeSection(text));
    setRate(state, bytes.size());
}

} // namespace

// Lines of about 40 and of 10 000 characters, in texts of 1 and 10 MB.
BENCHMARK(Memcpy)->ArgsProduct({{40, 10000}, {1, 10}});
BENCHMARK(SplitLines)->ArgsProduct({{40, 10000}, {1, 10}});
BENCHMARK(Decode)->ArgsProduct({{40, 10000}, {1, 10}});
BENCHMARK(Encode)->ArgsProduct({{40, 10000}, {1, 10}});

BENCHMARK_MAIN();
