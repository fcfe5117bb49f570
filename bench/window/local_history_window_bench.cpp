// Times File > Local History... over a history of 1 000 versions, kept
// before the start: from the menu item to the first frame of the list,
// which includes reading the history's log. Medians of a few runs, each
// with a main window and a history opened anew, on the offscreen platform.
//
//   local_history_window_bench

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "history_access.h"
#include "local_history.h"
#include "local_history_command.h"
#include "local_history_window.h"
#include "probes.h"
#include "section_editor.h"
#include "workspace.h"

using namespace quellmark;

namespace {

constexpr int kVersions = 1'000;
constexpr int kLinesPerText = 400;
constexpr int kRuns = 7;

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

// Versions of every section, one text each, a minute apart, over several days.
void fillHistory(const std::string &folder)
{
    std::int64_t now = 1'700'000'000;
    LocalHistory history(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite, [&now] { return now; });
    const HistoryEvent events[] = {HistoryEvent::Saved, HistoryEvent::Saved, HistoryEvent::Loaded,
                                   HistoryEvent::BeforeRevert, HistoryEvent::ChangedOnDisk};
    for (int i = 0; i < kVersions; ++i) {
        std::string text;
        for (int line = 0; line < kLinesPerText; ++line)
            text += "version " + std::to_string(i) + " line " + std::to_string(line) + "\r\n";
        history.record(std::size_t(i) % kSectionCount, events[std::size_t(i / 7) % std::size(events)],
                       std::string_view(text));
        now += 60;
    }
}

// A main window with the File menu and the five editors the history window looks for.
double openOnce(const std::string &folder, const Workspace &workspace)
{
    QMainWindow window;
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("File"));
    QAction *after = file->addAction(QStringLiteral("Compile"));
    auto *editors = new QWidget(&window);
    for (const Section &section : kSections)
        (new SectionEditor(editors))->setObjectName(QString::fromLatin1(section.editor.data(), section.editor.size()));
    window.setCentralWidget(editors);
    window.show();
    bench::waitForPaint(&window);

    StoreAccess access(std::make_shared<LocalHistory>(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite));
    auto *command = new LocalHistoryCommand(&window, file, after, workspace, access);
    const bench::Stopwatch clock;
    window.findChild<QAction *>(QStringLiteral("LocalHistory"))->trigger();
    bench::waitForPaint(command->historyWindow()->list()->viewport());
    const double ms = clock.milliseconds();
    if (command->historyWindow()->list()->model()->rowCount() != kVersions)
        std::fprintf(stderr, "the list shows %d versions, not %d\n",
                     command->historyWindow()->list()->model()->rowCount(), kVersions);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const std::string history = QDir(folder.path()).filePath(QStringLiteral("history")).toStdString();
    fillHistory(history);
    Workspace workspace;
    workspace.takeWorkingFolder();
    std::vector<double> opened;
    for (int run = 0; run < kRuns; ++run)
        opened.push_back(openOnce(history, workspace));
    std::sort(opened.begin(), opened.end());
    std::printf("%-40s %10s %8s\n", "Local History window", "opened, ms", "target");
    std::printf("%-40s %10.0f %8s\n", "1 000 versions kept before the start", opened[opened.size() / 2], "< 300");
    return 0;
}
