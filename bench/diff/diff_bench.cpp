// Comparing two sections of 10 MB (200 000 lines of about 50 characters):
// splitting both texts into lines and finding their differences, as a
// comparison does before it shows anything.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "charmap.h"
#include "section_text.h"
#include "text_diff.h"

using namespace quellmark;

namespace {

constexpr std::size_t kLines = 200'000;
constexpr std::size_t kSectionSize = 10'000'000;

std::vector<std::u16string> sectionLines(unsigned seed)
{
    const EditorText text = decodeSection(bench::generatedSection(kSectionSize, kSectionSize / kLines - 2, seed));
    std::vector<std::u16string> lines;
    for (std::u16string_view line : splitEditorLines(text.text()))
        lines.emplace_back(line);
    return lines;
}

std::u16string joined(const std::vector<std::u16string> &lines)
{
    std::u16string text;
    for (const std::u16string &line : lines)
        text.append(line).push_back(kEditorLineBreak);
    return text;
}

void compare(benchmark::State &state, const std::vector<std::u16string> &oldLines, const std::vector<std::u16string> &newLines)
{
    const std::u16string oldText = joined(oldLines);
    const std::u16string newText = joined(newLines);
    TextDiff diff;
    for (auto _ : state) {
        const std::vector<std::u16string_view> a = splitEditorLines(oldText);
        const std::vector<std::u16string_view> b = splitEditorLines(newText);
        diff = diffTexts(a, b);
        benchmark::DoNotOptimize(diff.blocks.data());
    }
    state.counters["lines"] = double(oldLines.size());
    state.counters["changes"] = double(diff.changes);
    state.counters["changed lines"] = double(diff.linesRemoved + diff.linesAdded);
}

// 100 lines, spread over the text, each with a character changed.
void ScatteredChanges(benchmark::State &state)
{
    const std::vector<std::u16string> oldLines = sectionLines(1);
    std::vector<std::u16string> newLines = oldLines;
    for (std::size_t i = 1'000; i < newLines.size(); i += newLines.size() / 100) {
        char16_t &c = newLines[i][newLines[i].size() / 2];
        c = c == u'#' ? u'*' : u'#';
    }
    compare(state, oldLines, newLines);
}

// 2 000 lines taken from near the start and put back near the end.
void BlockMove(benchmark::State &state)
{
    const std::vector<std::u16string> oldLines = sectionLines(1);
    std::vector<std::u16string> newLines = oldLines;
    std::rotate(newLines.begin() + 10'000, newLines.begin() + 12'000, newLines.begin() + 190'000);
    compare(state, oldLines, newLines);
}

// Every line with a character changed.
void EveryLineDifferent(benchmark::State &state)
{
    const std::vector<std::u16string> oldLines = sectionLines(1);
    std::vector<std::u16string> newLines = oldLines;
    for (std::u16string &line : newLines)
        line.front() = line.front() == u'#' ? u'*' : u'#';
    compare(state, oldLines, newLines);
}

// The hardest kind of text: lines that all repeat, so that none anchors the
// comparison, and differences everywhere; with state.range(0) parts, each
// between two lines that occur once. The limit of the work decides.
void FiveSymbols(benchmark::State &state)
{
    std::vector<std::u16string> oldLines;
    std::vector<std::u16string> newLines;
    unsigned seed = 1;
    const auto next = [&] {
        seed = seed * 1103515245 + 12345;
        return seed >> 16;
    };
    const std::size_t partLength = kLines / std::size_t(state.range(0));
    for (std::size_t i = 0; i < kLines; ++i) {
        if (i % partLength == 0) {
            oldLines.push_back(u"part " + std::u16string(1, char16_t(u'A' + i / partLength)));
            newLines.push_back(oldLines.back());
        }
        oldLines.emplace_back(1, char16_t(u'a' + next() % 5));
        newLines.push_back(next() % 4 == 0 ? std::u16string(1, char16_t(u'a' + next() % 5)) : oldLines.back());
    }
    compare(state, oldLines, newLines);
}

} // namespace

BENCHMARK(ScatteredChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BlockMove)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryLineDifferent)->Unit(benchmark::kMillisecond);
BENCHMARK(FiveSymbols)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
