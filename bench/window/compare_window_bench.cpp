// Times the Compare window on two sections of 10 MB (200 000 lines): from
// opening it to its first frame, which says "Comparing...", and to the first
// frame that shows the differences; and the longest pauses of the event loop
// while the comparison runs on its thread and while the panes are filled.
// Then on a line of 1 000 000 characters: from opening to the first frame
// that shows the differences, and a step sideways to its frame. Medians of a
// few runs, on the offscreen platform.
//
//   compare_window_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "charmap.h"
#include "compare_window.h"
#include "probes.h"
#include "section_text.h"

using namespace quellmark;

namespace {

// Builds each pair of texts once, outside the timed part, then measures it in five runs, with a
// new CompareWindow in each. The measuring functions drive the event loop themselves: they show
// the window, process events until the comparison has ended, then wait for a paint of the new
// pane. Each run's figures go into one vector per column, and the medians are printed after a
// pair's last run.
constexpr std::size_t kSectionSize = 10'000'000;
constexpr std::size_t kLines = 200'000;
constexpr int kRuns = 5;
constexpr int kLongLine = 1'000'000;
constexpr int kSidewaysSteps = 20;

// Times in milliseconds. The pauses are running maxima, so they start at 0.
struct Figures
{
    double shownMs = 0;
    double comparedMs = 0;
    qint64 pauseComparing = 0;
    qint64 pauseFilling = 0;
};

QString textOf(const std::string &file)
{
    // Must stay alive until the return, as the view points into it; the QString then takes a copy
    // of its own.
    const EditorText decoded = decodeSection(file);
    const std::u16string_view text = decoded.text();
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

// 100 lines, spread over the text, each with a character changed.
QString withScatteredChanges(QString text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // With 200 000 lines the step is 2 000, so i takes 1 000, 3 000 and so on up to 199 000: 100
    // lines.
    for (qsizetype i = 1'000; i < lines.size() - 1; i += qsizetype(kLines / 100)) {
        QChar &c = lines[i][lines[i].size() / 2];
        // A '#' becomes '*', so the line differs even where it already held the mark.
        c = c == QLatin1Char('#') ? QLatin1Char('*') : QLatin1Char('#');
    }
    return lines.join(QChar(0x2029));
}

Figures measure(const ComparedTexts &texts)
{
    Figures figures;
    QElapsedTimer sinceTick;
    QTimer tick;
    bench::Stopwatch clock;
    // Built after the clock has started, so its construction counts in both times.
    CompareWindow window(nullptr, texts);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // A gap between ticks counts for the state at its end: one that begins while comparing and
        // ends after it goes to the filling.
        qint64 &longest = window.isComparing() ? figures.pauseComparing : figures.pauseFilling;
        // The gap includes the timer's own 5 ms, so an idle loop reads about 5, not 0.
        longest = std::max(longest, sinceTick.restart());
    });
    // Started before the first tick, since restart() needs a running timer.
    sinceTick.start();
    tick.start(5);
    window.show();
    bench::waitForPaint(&window);
    figures.shownMs = clock.milliseconds();
    while (window.isComparing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bench::waitForPaint(window.newPane()->viewport());
    figures.comparedMs = clock.milliseconds();
    return figures;
}

// A few short lines around one of a million characters, changed near its end.
ComparedTexts withLongLine()
{
    QString line;
    line.reserve(kLongLine);
    for (int i = 0; line.size() < kLongLine; ++i)
        line += QStringLiteral("Dialog %1 = \"Keep the gate shut\";\t").arg(i);
    // The last piece added may overshoot, so the line is cut to exactly 1 000 000 characters.
    line.truncate(kLongLine);
    QString changed = line;
    // Index 999 990. The repeated piece holds no '#', so this is sure to be a difference.
    changed[kLongLine - 10] = QLatin1Char('#');
    const QString before = QStringLiteral("first\nsecond\n");
    return {QStringLiteral("Compare"), QStringLiteral("old"), QStringLiteral("new"), before + line + QStringLiteral("\nlast"),
            before + changed + QStringLiteral("\nlast")};
}

struct LongLineFigures
{
    double comparedMs = 0;
    double stepMs = 0;
};

LongLineFigures measureLongLine(const ComparedTexts &texts)
{
    LongLineFigures figures;
    bench::Stopwatch clock;
    CompareWindow window(nullptr, texts);
    window.show();
    while (window.isComparing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bench::waitForPaint(window.newPane()->viewport());
    figures.comparedMs = clock.milliseconds();
    std::vector<double> steps;
    // The old pane's bar is moved but the new pane's paint awaited, so a step ends only when the
    // other pane is painted.
    QScrollBar *sideways = window.oldPane()->horizontalScrollBar();
    for (int step = 0; step < kSidewaysSteps; ++step) {
        const bench::Stopwatch stepClock;
        sideways->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        bench::waitForPaint(window.newPane()->viewport());
        steps.push_back(stepClock.milliseconds());
    }
    std::sort(steps.begin(), steps.end());
    // Of 20 sorted steps this is index 10, the upper of the two middle ones.
    figures.stepMs = steps[steps.size() / 2];
    return figures;
}

// Sorts its own copy, so the caller's order stays. The values must not be empty; five runs give
// index 2.
template<typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform plugin here, so the variable has to be set before.
    QApplication app(argc, argv);
    // The second argument comes to 10 000 000 / 200 000 - 2 = 48.
    const QString oldText = textOf(bench::generatedSection(kSectionSize, kSectionSize / kLines - 2, 1));
    const ComparedTexts texts{QStringLiteral("Compare"), QStringLiteral("old"), QStringLiteral("new"), oldText,
                              withScatteredChanges(oldText)};
    std::vector<double> shown;
    std::vector<double> compared;
    std::vector<qint64> pauseComparing;
    std::vector<qint64> pauseFilling;
    for (int run = 0; run < kRuns; ++run) {
        const Figures figures = measure(texts);
        shown.push_back(figures.shownMs);
        compared.push_back(figures.comparedMs);
        pauseComparing.push_back(figures.pauseComparing);
        pauseFilling.push_back(figures.pauseFilling);
    }
    std::printf("%-40s %10s %10s %10s %10s %8s\n", "Compare window, two sections of 10 MB", "shown,", "compared,",
                "pause,", "pause,", "target");
    std::printf("%-40s %10s %10s %10s %10s %8s\n", "", "ms", "ms", "comparing", "filling", "");
    std::printf("%-40s %10.0f %10.0f %10lld %10lld %8s\n", "100 scattered changed lines", median(shown),
                median(compared), static_cast<long long>(median(pauseComparing)),
                static_cast<long long>(median(pauseFilling)), "< 1000");
    std::vector<double> longCompared;
    std::vector<double> longStep;
    const ComparedTexts longTexts = withLongLine();
    for (int run = 0; run < kRuns; ++run) {
        const LongLineFigures figures = measureLongLine(longTexts);
        longCompared.push_back(figures.comparedMs);
        longStep.push_back(figures.stepMs);
    }
    std::printf("\n%-40s %10s %10s %8s\n", "Compare window, a line of 1 000 000", "compared,", "step,", "target");
    std::printf("%-40s %10s %10s %8s\n", "characters", "ms", "ms", "");
    std::printf("%-40s %10.0f %10.1f %8s\n", "one character changed near its end", median(longCompared),
                median(longStep), "100, 16");
    // The targets are only printed: a run that misses them returns 0 too.
    return 0;
}
