// The local history's cost: a Save All of five sections of 10 MB recorded
// in it (each text hashed, compressed, written and flushed, then its
// record), and the steps of that on one text, with zlib's levels beside the
// one the history uses. Two kinds of text: the generated one of the other
// benchmarks, whose random characters hardly compress and cost deflate the
// most, and lines of a mission's words, which compress as sources do. And a
// history of 100 000 versions: what its windows wait for to list them.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

#include "deflate.h"
#include "file_system.h"
#include "local_history.h"
#include "section_text.h"
#include "sections.h"
#include "sha256.h"

using namespace quellmark;

namespace {

constexpr std::size_t kSectionSize = 10'000'000;
constexpr std::size_t kLineLength = 40;

enum TextKind { RandomCharacters, MissionWords };

// Commands, names and numbers picked at random, in lines of a few words.
std::string missionWords(std::size_t size, unsigned seed)
{
    static const char *const kWords[] = {
        "SPAWN", "squad_a", "squad_b", "AT", "north_gate", "FUNC", "END", "IF", "ELSE", "WAIT", "MOVE", "TO",
        "ATTACK", "DEFEND", "reinforce", "bridge", "harbour", "ridge", "SET", "flag_alarm", "TRUE", "FALSE",
        "TIMER", "CALL", "player", "convoy", ";", "the", "enemy", "holds", "until", "dawn", "=", "+",
    };
    std::minstd_rand random(seed);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> number(0, 9999);
    std::uniform_int_distribution<int> words(2, 8);
    std::string text;
    text.reserve(size + 200);
    while (text.size() < size) {
        text += "  ";
        for (int i = words(random); i > 0; --i) {
            text.append(kWords[word(random)]).push_back(' ');
            if (i % 3 == 0)
                text.append(std::to_string(number(random))).push_back(' ');
        }
        text += "\r\n";
    }
    return text;
}

const std::array<std::string, kSectionCount> &sectionTexts(TextKind kind)
{
    static const auto made = [](TextKind k) {
        std::array<std::string, kSectionCount> texts;
        for (std::size_t section = 0; section < kSectionCount; ++section)
            texts[section] = k == RandomCharacters
                ? bench::generatedSection(kSectionSize, kLineLength, unsigned(section + 1))
                : missionWords(kSectionSize, unsigned(section + 1));
        return texts;
    };
    static const std::array<std::string, kSectionCount> random = made(RandomCharacters);
    static const std::array<std::string, kSectionCount> mission = made(MissionWords);
    return kind == RandomCharacters ? random : mission;
}

std::uint64_t procStatusKiB(const std::string &key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(key.size()));
    }
    return 0;
}

// From now on the process's peak is counted from what it holds now.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A Save All: the five sections' texts, each new to the history, recorded
// one after the other as the history's thread does. Each run starts in an
// empty history; the memory is the most the recording took above the texts.
void SaveAll(benchmark::State &state)
{
    std::array<std::string, kSectionCount> texts = sectionTexts(TextKind(state.range(0)));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quellmark-history-bench-" + std::to_string(getpid()));
    double mostMemory = 0;
    std::uint64_t stored = 0;
    for (std::size_t run = 0; state.KeepRunning(); ++run) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        for (std::string &text : texts)
            text.replace(0, 16, std::to_string(1'000'000'000'000'000 + run));
        LocalHistory history(nativeFileSystem(), folder.string(), LocalHistory::Access::ReadWrite);
        history.load();
        resetPeakMemory();
        const std::uint64_t heldBefore = procStatusKiB("VmRSS:");
        state.ResumeTiming();

        for (std::size_t section = 0; section < kSectionCount; ++section)
            history.record(section, HistoryEvent::Saved, std::string_view(texts[section]));

        state.PauseTiming();
        mostMemory = std::max(mostMemory, double(procStatusKiB("VmHWM:") - heldBefore) / 1024);
        stored = 0;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            stored += entry.file_size();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    state.SetBytesProcessed(std::int64_t(state.iterations() * kSectionCount * kSectionSize));
    state.counters["peak MiB"] = mostMemory;
    state.counters["stored %"] = 100.0 * double(stored) / double(kSectionCount * kSectionSize);
}

void Sha256Of10MB(benchmark::State &state)
{
    const std::string &text = sectionTexts(TextKind(state.range(0)))[0];
    for (auto _ : state) {
        Sha256 hash;
        hash.add(text);
        benchmark::DoNotOptimize(hash.hexDigest());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

// state.range(1): zlib's level.
void DeflateOf10MB(benchmark::State &state)
{
    const std::string &text = sectionTexts(TextKind(state.range(0)))[0];
    std::string out;
    for (auto _ : state) {
        out.clear();
        appendDeflated(out, text, int(state.range(1)));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
    state.counters["stored %"] = 100.0 * double(out.size()) / double(text.size());
}

void InflateOf10MB(benchmark::State &state)
{
    const std::string &text = sectionTexts(TextKind(state.range(0)))[0];
    std::string stream;
    appendDeflated(stream, text, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(inflated(stream, text.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

constexpr std::uint64_t kManyVersions = 100'000;

std::filesystem::path manyVersionsPath()
{
    return std::filesystem::temp_directory_path() / ("quellmark-history-bench-many-" + std::to_string(getpid()));
}

// A log of 100 000 versions, all of one small text, written as the history
// writes its records; the folder is made once per run of the program.
const std::filesystem::path &manyVersionsFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made = manyVersionsPath();
        std::filesystem::remove_all(made);
        LocalHistory history(nativeFileSystem(), made.string(), LocalHistory::Access::ReadWrite, [] { return 0; });
        history.record(0, HistoryEvent::Saved, std::string_view("text\r\n"));
        const HistoryVersion first = history.versions().front();
        std::ofstream log(made / "versions.log", std::ios::binary | std::ios::app);
        for (std::uint64_t number = 2; number <= kManyVersions; ++number) {
            HistoryVersion version = first;
            version.number = number;
            version.time = std::int64_t(number);
            version.section = number % kSectionCount;
            log << recordLineOf({version});
        }
        return made;
    }();
    return folder;
}

// The history's thread opening the mission: the whole log read.
void LoadOf100000Versions(benchmark::State &state)
{
    for (auto _ : state) {
        LocalHistory history(nativeFileSystem(), manyVersionsFolder().string(), LocalHistory::Access::ReadWrite);
        history.load();
        benchmark::DoNotOptimize(history.versions().size());
    }
}

// What the Local History window asks for as it opens and at each activation.
void VersionsOf100000(benchmark::State &state)
{
    LocalHistory history(nativeFileSystem(), manyVersionsFolder().string(), LocalHistory::Access::ReadWrite);
    history.load();
    for (auto _ : state) {
        history.refresh();
        benchmark::DoNotOptimize(history.versions().size());
    }
}

// A second window's activation after the first recorded a version.
void ReadOnlyRefreshOf100000Versions(benchmark::State &state)
{
    LocalHistory writer(nativeFileSystem(), manyVersionsFolder().string(), LocalHistory::Access::ReadWrite);
    LocalHistory reader(nativeFileSystem(), manyVersionsFolder().string(), LocalHistory::Access::ReadOnly);
    reader.refresh();
    for (std::size_t run = 0; state.KeepRunning(); ++run) {
        state.PauseTiming();
        writer.record(1, HistoryEvent::Saved, "text " + std::to_string(run) + "\r\n");
        state.ResumeTiming();
        reader.refresh();
        benchmark::DoNotOptimize(reader.versions().size());
    }
}

// The history's thread at a start: a loaded text that an old version holds,
// which retention is asked about.
void LoadedTextAt100000Versions(benchmark::State &state)
{
    LocalHistory history(nativeFileSystem(), manyVersionsFolder().string(), LocalHistory::Access::ReadWrite);
    history.load();
    for (auto _ : state)
        history.record(0, HistoryEvent::Loaded, std::string_view("text\r\n"));
}

} // namespace

// state.range(0): the kind of text.
BENCHMARK(SaveAll)->Arg(RandomCharacters)->Arg(MissionWords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sha256Of10MB)->Arg(RandomCharacters)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateOf10MB)
    ->ArgsProduct({{RandomCharacters, MissionWords}, {1, 2, 3, 6}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(InflateOf10MB)->Arg(RandomCharacters)->Arg(MissionWords)->Unit(benchmark::kMillisecond);

BENCHMARK(LoadOf100000Versions)->Unit(benchmark::kMillisecond);
BENCHMARK(VersionsOf100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOnlyRefreshOf100000Versions)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadedTextAt100000Versions)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(manyVersionsPath());
}
