#pragma once

#include <map>
#include <string>
#include <vector>

namespace quellmark::bench {

// The medians that the window's measurements gave for one size of section,
// by name: times in ms, peaks in bytes.
using Figures = std::map<std::string, double>;

struct SizeFigures
{
    std::string label;
    Figures figures;
};

struct StartUpFigures
{
    double missionMs = 0;
    double emptyWindowMs = 0;
    double oneLabelWindowMs = 0;
    double oneEditorWindowMs = 0;
};

// Median bytes per second by benchmark name, as codec_bench reports them.
using CodecRates = std::map<std::string, double>;

// The table of all figures, with the ratios against the targets, which
// apply to the largest size.
std::string reportTable(const std::vector<SizeFigures> &sizes, const StartUpFigures &startUps,
                        const CodecRates &codec);

} // namespace quellmark::bench
