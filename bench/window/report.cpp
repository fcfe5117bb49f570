#include "report.h"

#include <algorithm>
#include <functional>

#include "text_table.h"

namespace quellmark::bench {

namespace {

using Measure = std::function<double(const Figures &)>;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGB = 1e9;

std::string verdict(bool met)
{
    return met ? "met" : "MISSED";
}

class Report
{
public:
    explicit Report(const std::vector<SizeFigures> &sizes)
        : m_sizes(sizes)
    {
        std::vector<std::string> header{"5 sections of", ""};
        for (const SizeFigures &size : sizes)
            header.push_back(size.label);
        header.insert(header.end(), {"target", "(" + sizes.back().label + ")"});
        m_table.addRow(header);
    }

    void figure(const std::string &label, const std::string &unit, int decimals, const Measure &measure)
    {
        m_table.addRow(row(label, unit, decimals, measure));
    }

    void ceiling(const std::string &label, const std::string &unit, int decimals, const Measure &measure,
                 double limit)
    {
        std::vector<std::string> cells = row(label, unit, decimals, measure);
        cells.insert(cells.end(), {"< " + fixed(limit, 0) + " " + unit, verdict(measure(largest()) < limit)});
        m_table.addRow(cells);
    }

    // A figure over its floor; the target is the most it may be.
    void ratio(const Measure &figure, const Measure &floor, double limit)
    {
        const Measure ratio = [&](const Figures &f) { return figure(f) / floor(f); };
        std::vector<std::string> cells = row("  ratio", "", 2, ratio);
        cells.insert(cells.end(), {"<= " + fixed(limit, 1), verdict(ratio(largest()) <= limit)});
        m_table.addRow(cells);
        m_table.addGap();
    }

    void gap() { m_table.addGap(); }
    std::string text() const { return m_table.text(); }

private:
    const Figures &largest() const { return m_sizes.back().figures; }

    std::vector<std::string> row(const std::string &label, const std::string &unit, int decimals,
                                 const Measure &measure) const
    {
        std::vector<std::string> cells{label, unit};
        for (const SizeFigures &size : m_sizes)
            cells.push_back(fixed(measure(size.figures), decimals));
        return cells;
    }

    const std::vector<SizeFigures> &m_sizes;
    TextTable m_table;
};

Measure named(const std::string &name)
{
    return [name](const Figures &figures) { return figures.at(name); };
}

Measure sum(const std::string &first, const std::string &second)
{
    return [=](const Figures &figures) { return figures.at(first) + figures.at(second); };
}

Measure quotient(const std::string &name, const std::string &first, const std::string &second)
{
    return [=](const Figures &figures) { return figures.at(name) / (figures.at(first) + figures.at(second)); };
}

Measure mebibytes(const std::string &name)
{
    return [name](const Figures &figures) { return figures.at(name) / kMiB; };
}

std::string codecTable(const CodecRates &codec)
{
    // Lines of about 40 and 10 000 characters in texts of 1 and 10 MB.
    const std::string columns[] = {"40/1", "10000/1", "40/10", "10000/10"};
    TextTable table;
    table.addRow({"Codec, one core, on a text of", "", "1 MB", "1 MB", "10 MB", "10 MB", "target"});
    table.addRow({"  in lines of", "", "40 chars", "10 000 chars", "40 chars", "10 000 chars", "(10 MB)"});
    const auto addRates = [&](const std::string &label, const std::string &name, bool targeted) {
        std::vector<std::string> cells{label, "GB/s"};
        double slowestAtTenMB = 1e300;
        for (const std::string &column : columns) {
            const double rate = codec.at(name + '/' + column) / kGB;
            cells.push_back(fixed(rate, 2));
            if (column.ends_with("/10"))
                slowestAtTenMB = std::min(slowestAtTenMB, rate);
        }
        if (targeted)
            cells.insert(cells.end(), {">= 1", verdict(slowestAtTenMB >= 1)});
        table.addRow(cells);
    };
    addRates("read: split and decode", "Decode", true);
    addRates("write: encode", "Encode", true);
    addRates("  split lines alone", "SplitLines", false);
    addRates("  memcpy of the same bytes", "Memcpy", false);
    return table.text();
}

std::string startUpTable(const StartUpFigures &startUps)
{
    const double ratio = startUps.missionMs / startUps.emptyWindowMs;
    TextTable table;
    table.addRow({"Start-up on the example mission", "ms", fixed(startUps.missionMs, 1), "target"});
    table.addRow({"  an empty Qt window's start-up", "ms", fixed(startUps.emptyWindowMs, 1)});
    table.addRow({"  ratio", "", fixed(ratio, 2), "<= 1.5", verdict(ratio <= 1.5)});
    // Any text on the screen starts the font system, which the empty window never does.
    table.addRow({"  a Qt window with one QLabel", "ms", fixed(startUps.oneLabelWindowMs, 1)});
    table.addRow({"    its ratio to the empty window", "", fixed(startUps.oneLabelWindowMs / startUps.emptyWindowMs, 2)});
    table.addRow({"  a Qt window with one QPlainTextEdit", "ms", fixed(startUps.oneEditorWindowMs, 1)});
    table.addRow({"    its ratio to the empty window", "", fixed(startUps.oneEditorWindowMs / startUps.emptyWindowMs, 2)});
    table.addRow({"    the mission's ratio to it", "", fixed(startUps.missionMs / startUps.oneEditorWindowMs, 2)});
    return table.text();
}

} // namespace

std::string reportTable(const std::vector<SizeFigures> &sizes, const StartUpFigures &startUps,
                        const CodecRates &codec)
{
    Report report(sizes);
    report.figure("Start-up load, to the first frame", "ms", 1, named("startUp"));
    report.figure("  until the history holds the loaded texts", "ms", 1, named("historyLoaded"));
    report.figure("  widget floor + I/O floor", "ms", 1, sum("fill", "read"));
    report.ratio(named("startUp"), sum("fill", "read"), 1.3);

    report.figure("Revert All", "ms", 1, named("revertAll"));
    report.figure("  until the history holds the texts before revert", "ms", 1, named("historyReverted"));
    report.figure("  widget floor + I/O floor", "ms", 1, sum("refill", "read"));
    report.ratio(named("revertAll"), sum("refill", "read"), 1.3);

    report.figure("Save All", "ms", 1, named("saveAll"));
    report.figure("  of which the check for other programs' changes", "ms", 1, named("outsideCheck"));
    report.figure("Save All, until the history holds the five versions", "ms", 1, named("historySaved"));
    report.figure("  I/O floor + text out of the widgets", "ms", 1, sum("writeSync", "textOut"));
    report.figure("  ratio, until the history holds them", "", 2, quotient("historySaved", "writeSync", "textOut"));
    report.ratio(named("saveAll"), sum("writeSync", "textOut"), 2);

    report.ceiling("Keystroke at a section's end, to its frame", "ms", 2, named("keystroke"), 2);
    report.figure("  of which the change handler", "ms", 3, named("changeHandler"));
    report.figure("  widget floor", "ms", 2, named("keystrokeFloor"));
    report.ratio(named("keystroke"), named("keystrokeFloor"), 1.2);
    report.ceiling("Keystroke while a copy of unsaved edits is written", "ms", 2, named("keystrokeCopying"), 2);
    report.ceiling("  the window's longest pause while a copy's text is taken", "ms", 1, named("copySnapshot"), 16);
    report.figure("Writing one copy of unsaved edits (on its own thread)", "ms", 1, named("copyWrite"));
    report.gap();

    report.ceiling("Find, a word on a section's last line, to its frame", "ms", 1, named("find"), 1000);
    report.ceiling("Replace All, a match per 100 bytes, to its frame", "ms", 1, named("replaceAll"), 2000);
    report.gap();

    report.figure("Start-up's peak memory, until the history holds the texts", "MiB", 0, mebibytes("peakStartUp"));
    report.figure("  widget floor's peak, the editors shown", "MiB", 0, mebibytes("peakStartUpFloor"));
    report.ratio(named("peakStartUp"), named("peakStartUpFloor"), 1.2);

    report.figure("Peak memory", "MiB", 0, mebibytes("peakWindow"));
    report.figure("  widget floor's peak", "MiB", 0, mebibytes("peakFloor"));
    report.ratio(named("peakWindow"), named("peakFloor"), 1.3);

    std::string text = report.text();
    if (!codec.empty())
        text += codecTable(codec) + '\n';
    text += startUpTable(startUps) + '\n';
    text += "The local history is on, as an author has it, and starts empty: the window hands it each text, and\n"
            "its own thread hashes, compresses and writes them; its rows say when it holds them all.\n";
    text += "Widget floor: QPlainTextEdit::setPlainText of the same texts, into empty editors for the start-up,\n"
            "over the same texts for Revert All; a keystroke at the end of one such editor's text; its peak:\n"
            "five such editors shown, their texts read out again.\n"
            "I/O floor: read(), or write() and fsync(), of the same bytes. Times are medians of several runs.\n";
    return text;
}

} // namespace quellmark::bench
