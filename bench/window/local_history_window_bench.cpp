// Times File > Local History... over a history of 100 000 versions, kept
// before the start: from the menu item to the first frame of the list that
// shows them, with the history loaded by its own thread as the mission
// opened, and for a second window on the mission, whose history only reads,
// with its log read as the window opens. Then the longest pause of the window's event loop
// while the history's thread flushes a record to a disk that takes 4 s a
// flush, the window opened and brought to front again and again meanwhile.
// Medians of a few runs, each with a main window and a history opened anew,
// on the offscreen platform.
//
//   local_history_window_bench [folder]
//
// folder: where the history is kept, filled by the first run that names it
// and read again by those after it; a temporary folder when none is named.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "history_access.h"
#include "local_history.h"
#include "local_history_command.h"
#include "local_history_window.h"
#include "probes.h"
#include "forwarding_file_system.h"
#include "section_editor.h"
#include "workspace.h"

using namespace quellmark;

namespace {

constexpr int kVersions = 100'000;
// Versions share texts, as saves of an unchanged section do: the log is long,
// the folder of texts short.
constexpr int kTexts = 100;
constexpr int kLinesPerText = 400;
constexpr int kRuns = 5;
constexpr int kFlushRuns = 3;
constexpr auto kFlush = std::chrono::seconds(4);

class StoreAccess : public HistoryAccess
{
public:
    explicit StoreAccess(std::shared_ptr<LocalHistory> store)
        : m_store(std::move(store))
    {
    }
    std::shared_ptr<LocalHistory> history() const override { return m_store; }
    void keepEditorText(std::size_t, HistoryEvent, const QString &) override {}

private:
    std::shared_ptr<LocalHistory> m_store;
};

// The system's files, with a flush that takes as long as asked: none while
// the history is filled, a slow disk's while a record is timed.
class FlushDelay : public ForwardingFileSystem
{
public:
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }

    void sync(Handle) override { std::this_thread::sleep_for(m_delay.load()); }

private:
    std::atomic<std::chrono::milliseconds> m_delay{};
};

std::string textOf(int text)
{
    std::string bytes;
    for (int line = 0; line < kLinesPerText; ++line)
        bytes += "text " + std::to_string(text) + " line " + std::to_string(line) + "\r\n";
    return bytes;
}

// Versions of every section, a minute apart, over several weeks.
void fillHistory(FileSystem &fs, const std::string &folder)
{
    std::int64_t now = 1'700'000'000;
    LocalHistory history(fs, folder, LocalHistory::Access::ReadWrite, [&now] { return now; });
    // No Loaded: a loaded text that the history holds already adds no version.
    const HistoryEvent events[] = {HistoryEvent::Saved, HistoryEvent::Saved, HistoryEvent::BeforeReload,
                                   HistoryEvent::BeforeRevert, HistoryEvent::ChangedOnDisk};
    std::vector<std::string> texts;
    for (int i = 0; i < kTexts; ++i)
        texts.push_back(textOf(i));
    for (int i = 0; i < kVersions; ++i) {
        history.record(std::size_t(i) % kSectionCount, events[std::size_t(i / 7) % std::size(events)],
                       std::string_view(texts[std::size_t(i) % texts.size()]));
        now += 60;
    }
}

// Notes the first frame of the list that shows versions: it is painted
// once the history was read beside the window's thread.
class ListedFrame : public QObject
{
public:
    explicit ListedFrame(QTableView *list)
        : m_list(list)
    {
        list->viewport()->installEventFilter(this);
    }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_list->model()->rowCount() > 0)
            m_painted = true;
        return false;
    }

private:
    QTableView *m_list;
    bool m_painted = false;
};

// A main window with the File menu and the five editors the history window looks for.
class MainWindow
{
public:
    explicit MainWindow(const std::shared_ptr<LocalHistory> &history)
        : m_access(history)
    {
        QMenu *file = m_window.menuBar()->addMenu(QStringLiteral("File"));
        QAction *after = file->addAction(QStringLiteral("Compile"));
        auto *editors = new QWidget(&m_window);
        for (const Section &section : kSections)
            (new SectionEditor(editors))->setObjectName(QString::fromLatin1(section.editor.data(), section.editor.size()));
        m_window.setCentralWidget(editors);
        m_window.show();
        bench::waitForPaint(&m_window);
        m_workspace.takeWorkingFolder();
        m_command = new LocalHistoryCommand(&m_window, file, after, m_workspace, m_access);
    }

    QMainWindow &window() { return m_window; }
    QAction *item() { return m_window.findChild<QAction *>(QStringLiteral("LocalHistory")); }
    LocalHistoryWindow *historyWindow() { return m_command->historyWindow(); }
    QTableView *list() { return historyWindow()->list(); }

private:
    QMainWindow m_window;
    Workspace m_workspace;
    StoreAccess m_access;
    LocalHistoryCommand *m_command = nullptr;
};

double openOnce(FileSystem &fs, const std::string &folder, LocalHistory::Access access)
{
    auto history = std::make_shared<LocalHistory>(fs, folder, access);
    // The history that writes is loaded on its own thread as the mission opens.
    if (access == LocalHistory::Access::ReadWrite)
        history->load();
    MainWindow main(history);
    const bench::Stopwatch clock;
    main.item()->trigger();
    const ListedFrame listed(main.list());
    while (!listed.painted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = clock.milliseconds();
    if (main.list()->model()->rowCount() < kVersions)
        std::fprintf(stderr, "the list shows %d versions, fewer than %d\n", main.list()->model()->rowCount(), kVersions);
    return ms;
}

// The window is opened, and the main window and it take turns in front,
// while another thread records a version through flushes of kFlush each.
double longestPauseWhileFlushing(FlushDelay &fs, const std::string &folder)
{
    auto history = std::make_shared<LocalHistory>(fs, folder, LocalHistory::Access::ReadWrite);
    history->load();
    MainWindow main(history);
    fs.setDelay(kFlush);
    std::atomic<bool> recorded = false;
    std::thread writer([&] {
        history->record(0, HistoryEvent::Saved, std::string_view(textOf(kTexts + 1)));
        recorded = true;
    });
    // Until the writer is surely in its first flush.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    qint64 longest = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    bool historyInFront = false;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        QElapsedTimer call;
        call.start();
        if (historyInFront)
            main.window().activateWindow();
        else
            main.item()->trigger();
        historyInFront = !historyInFront;
        longest = std::max(longest, call.elapsed());
    });
    sinceTick.start();
    tick.start(5);
    turn.start(50);
    while (!recorded)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    writer.join();
    fs.setDelay({});
    return double(longest);
}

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
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const std::string history = QDir(folder).filePath(QStringLiteral("history")).toStdString();
    FlushDelay fs;
    if (!QDir(QString::fromStdString(history)).exists())
        fillHistory(fs, history);
    std::vector<double> opened;
    std::vector<double> openedReadOnly;
    for (int run = 0; run < kRuns; ++run) {
        opened.push_back(openOnce(fs, history, LocalHistory::Access::ReadWrite));
        openedReadOnly.push_back(openOnce(fs, history, LocalHistory::Access::ReadOnly));
    }
    std::vector<double> pauses;
    for (int run = 0; run < kFlushRuns; ++run)
        pauses.push_back(longestPauseWhileFlushing(fs, history));
    std::printf("%-52s %10s %8s\n", "Local History window, 100 000 versions kept", "ms", "target");
    std::printf("%-52s %10.1f %8s\n", "opened, to the list's first frame", median(opened), "< 50");
    std::printf("%-52s %10.1f\n", "  a second window's, its log read on opening", median(openedReadOnly));
    std::printf("%-52s %10.0f %8s\n", "longest pause while a record is flushed (4 s)", median(pauses), "< 16");
    return 0;
}
