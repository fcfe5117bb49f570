// Times the real main window on missions of 5 sections of 100 KB, 1 MB and
// 10 MB each, beside the floors that the disk and the text widget set on the
// same bytes, and prints one table with the ratios against the targets. The
// local history is on, in the children's own data folder, as an author has it.
//
//   window_bench [codec.csv]
//
// codec.csv: codec_bench's results (--benchmark_out_format=csv), whose
// medians join the table. Each measurement runs in a child process of this
// program on the offscreen platform.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "charmap.h"
#include "child_process.h"
#include "child_runs.h"
#include "report.h"
#include "section_text.h"
#include "sections.h"

using namespace quellmark;
using namespace quellmark::bench;

namespace {

// Each size is timed `runs` times over, in one child process, for medians.
struct SectionSize
{
    const char *label;
    std::size_t bytes;
    int runs;
};

constexpr SectionSize kSizes[] = {{"100 KB", 100'000, 7}, {"1 MB", 1'000'000, 5}, {"10 MB", 10'000'000, 3}};
constexpr int kStartUps = 15;

class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "quellmark-bench-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            throw std::runtime_error("no temporary folder");
        m_path = name;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    std::string make(const std::string &name) const
    {
        std::filesystem::create_directory(m_path / name);
        return (m_path / name).string();
    }

private:
    std::filesystem::path m_path;
};

void writeFile(const std::string &path, const void *data, std::size_t size)
{
    std::ofstream(path, std::ios::binary).write(static_cast<const char *>(data), std::streamsize(size));
}

// The five section files in `folder`, and their editor texts in UTF-16 in
// `textFolder` for the widget floor.
void writeMission(const std::string &folder, const std::string &textFolder, std::size_t bytes)
{
    unsigned seed = 1;
    for (const Section &section : kSections) {
        const std::string file = generatedSection(bytes, 40, seed++);
        writeFile(folder + '/' + std::string(section.fileName), file.data(), file.size());
        const EditorText decoded = decodeSection(file);
        const std::u16string_view text = decoded.text();
        writeFile(textFolder + '/' + std::string(section.fileName), text.data(), text.size() * sizeof(char16_t));
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        throw std::runtime_error("a measurement gave no figures");
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of the "name value" lines a child printed.
std::map<std::string, double> medians(const std::vector<std::string> &lines)
{
    std::map<std::string, std::vector<double>> values;
    for (const std::string &line : lines) {
        const std::size_t space = line.find(' ');
        values[line.substr(0, space)].push_back(std::stod(line.substr(space + 1)));
    }
    std::map<std::string, double> result;
    for (const auto &[name, figures] : values)
        result[name] = median(figures);
    return result;
}

Figures measureSize(const ScratchFolder &scratch, const SectionSize &size)
{
    const std::string folder = scratch.make("mission-" + std::to_string(size.bytes));
    const std::string textFolder = scratch.make("texts-" + std::to_string(size.bytes));
    writeMission(folder, textFolder, size.bytes);
    Figures figures = medians(runSelf({"time-workspace", folder, std::to_string(size.runs)}).lines);
    figures["peakWindow"] = medians(runSelf({"peak-window", folder}).lines).at("peak");
    figures["peakFloor"] = medians(runSelf({"peak-floor", textFolder}).lines).at("peak");
    figures["peakStartUp"] = medians(runSelf({"peak-start-up", folder}).lines).at("peak");
    figures["peakStartUpFloor"] = medians(runSelf({"peak-floor-shown", textFolder}).lines).at("peak");
    return figures;
}

// Wall time from starting the program until its first frame, the kinds of
// start taking turns.
StartUpFigures measureStartUps(const ScratchFolder &scratch)
{
    const std::string mission = scratch.make("example-mission");
    std::filesystem::copy(QUELLMARK_EXAMPLE_MISSION, mission);
    std::vector<double> withMission;
    std::vector<double> empty;
    std::vector<double> oneLabel;
    std::vector<double> oneEditor;
    for (int run = 0; run < kStartUps; ++run) {
        withMission.push_back(runSelf({"show-mission", mission}).firstLineMs);
        empty.push_back(runSelf({"show-empty"}).firstLineMs);
        oneLabel.push_back(runSelf({"show-one-label"}).firstLineMs);
        oneEditor.push_back(runSelf({"show-one-editor"}).firstLineMs);
    }
    return {median(withMission), median(empty), median(oneLabel), median(oneEditor)};
}

// Median bytes per second by benchmark name, from codec_bench's CSV.
CodecRates codecRates(const std::string &csvPath)
{
    CodecRates rates;
    std::ifstream csv(csvPath);
    const std::string suffix = "_median\"";
    for (std::string line; std::getline(csv, line);) {
        const std::size_t nameEnd = line.find(suffix);
        if (line.empty() || line[0] != '"' || nameEnd == std::string::npos)
            continue;
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            cells.push_back(line.substr(start, comma - start));
        // name, iterations, real_time, cpu_time, time_unit, bytes_per_second, ...
        rates[line.substr(1, nameEnd - 1)] = std::stod(cells.at(5));
    }
    return rates;
}

int measureAll(const std::vector<std::string> &arguments)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const ScratchFolder scratch;
    // The children's settings are their own: the user's neither count nor change.
    ::setenv("XDG_CONFIG_HOME", scratch.make("settings").c_str(), 1);
    ::setenv("XDG_DATA_HOME", scratch.make("data").c_str(), 1);
    std::vector<SizeFigures> sizes;
    for (const SectionSize &size : kSizes) {
        std::fprintf(stderr, "Measuring 5 sections of %s...\n", size.label);
        sizes.push_back({size.label, measureSize(scratch, size)});
    }
    std::fprintf(stderr, "Measuring start-ups...\n");
    const StartUpFigures startUps = measureStartUps(scratch);
    const CodecRates codec = arguments.empty() ? CodecRates{} : codecRates(arguments[0]);
    std::printf("%s", reportTable(sizes, startUps, codec).c_str());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string role = arguments.empty() ? "" : arguments[0];
    if (role == "time-workspace")
        return timeWorkspace(arguments.at(1), std::stoi(arguments.at(2)));
    if (role == "peak-window")
        return peakOfWindow(arguments.at(1));
    if (role == "peak-floor")
        return peakOfWidgetFloor(arguments.at(1), FloorPeak::TextsReadOut);
    if (role == "peak-start-up")
        return peakOfStartUp(arguments.at(1));
    if (role == "peak-floor-shown")
        return peakOfWidgetFloor(arguments.at(1), FloorPeak::Shown);
    if (role == "show-mission")
        return showMissionWindow(arguments.at(1));
    if (role == "show-empty")
        return showEmptyWindow();
    if (role == "show-one-label")
        return showOneLabelWindow();
    if (role == "show-one-editor")
        return showOneEditorWindow();
    try {
        return measureAll(arguments);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "window_bench: %s\n", error.what());
        return 1;
    }
}
