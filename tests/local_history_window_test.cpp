/*
 * Runs the Local History window under a real main window and checks its list, buttons, Compare
 * windows and status line against versions the test has recorded itself. A test first fills a
 * folder through m_writer, dating the records by setting m_now. openHistory() then opens the same
 * folder as a second LocalHistory, as after a restart, and hands it to the window through
 * m_access. From there the tests press buttons and keys by object name and read back rows, labels
 * and child windows. What goes through m_writer must be recorded before openHistory() is called,
 * since the window is given the other history.
 */
#include <QAccessible>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compare_window.h"
#include "history_access.h"
#include "history_model.h"
#include "local_history.h"
#include "local_history_command.h"
#include "local_history_window.h"
#include "forwarding_file_system.h"
#include "utf16_text.h"
#include "window_fixtures.h"
#include "workspace.h"

using namespace quellmark;

using CompiledFiles = std::array<std::optional<std::string>, kSectionCount>;
// QTest::addColumn() and QFETCH() carry values in a QVariant, which needs these types declared.
// The alias is there because the comma in std::array<T, N> would split the macro's argument in
// two.
Q_DECLARE_METATYPE(CompiledFiles)
Q_DECLARE_METATYPE(quellmark::LocalHistory::Access)

namespace {

// Places in the order CRC, FLGS, FUNC, START, SECTOR, which is also the order of the five texts
// recordCompile() takes. The window's section box has "all sections" at 0, so its index is one
// higher: FUNC is 2 here and 3 there.
constexpr std::size_t kCrc = 0;
constexpr std::size_t kFunc = 2;
constexpr std::size_t kStart = 3;
// In seconds, as the histories' clock counts.
constexpr std::int64_t kDay = 24 * 60 * 60;

// Numbered lines, in the section format.
std::string fileLines(int count, const std::string &word = "line")
{
    // The last line is ended as well: fileLines(2, "old") gives "old 1\r\nold 2\r\n", and a count
    // of 0 gives no bytes.
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += word + ' ' + std::to_string(i) + "\r\n";
    return bytes;
}

// What a save of the editor's text would write.
std::string savedBytes(const QString &editorText)
{
    // A document's raw text parts its paragraphs with U+2029 and not with CR LF, so it can't be
    // compared with fileLines() until historyTextOf() has turned it into bytes.
    return historyTextOf(viewOf(editorText)).bytes;
}

// Takes the raw text, since toPlainText() would turn some characters, such as no-break spaces,
// into plain ones and hide a difference.
QString editorText(QObject *window, const char *name)
{
    return editorOf(window, name)->document()->toRawText();
}

// Takes seconds since the epoch and gives local time, to be compared with the times in the
// window's texts.
QString clockTime(std::int64_t time, const char *format)
{
    return QDateTime::fromSecsSinceEpoch(time).toLocalTime().toString(QLatin1StringView(format));
}

// The open mission's history: a store the test fills, which the window is
// given anew as after a restart. What the window asks to keep is noted, and
// recorded as the real keeper would.
class FakeHistoryAccess : public HistoryAccess
{
public:
    // One request to keep an editor's text, with the text as it was at that moment: later edits in
    // the editor don't reach it.
    struct Kept
    {
        std::size_t section;
        HistoryEvent event;
        QString text;
    };

    // Null stands for no open mission folder. Tests put another history here while the window
    // exists, and history() gives out whichever is here when it is called.
    std::shared_ptr<LocalHistory> store;
    std::vector<Kept> kept;

    std::shared_ptr<LocalHistory> history() const override { return store; }
    void keepEditorText(std::size_t section, HistoryEvent event, const QString &text) override
    {
        // Noted apart from the store, so that a test can check the request itself with a read only
        // history too. A store must be set by then, as the next step uses it unchecked.
        kept.push_back({section, event, text});
        store->record(section, event, viewOf(text));
    }
};

// The system's files, with every flush held back until the test lets them
// go: a history's thread flushing a record to a slow disk. A flush let go
// of by nobody goes on after a few seconds, so that a window that waits
// for it fails its test instead of hanging.
class HeldFlushes final : public ForwardingFileSystem
{
public:
    // Returns once a flush has begun to wait in sync(). The flag is never cleared, so a later call
    // returns at once. There is no time limit here: some thread must be on its way to a flush.
    void waitUntilHolding()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding; });
    }

    // Lets go of the flush that waits and of those still to come, as m_released stays set: a later
    // sync() finds its condition true and passes straight through.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    // Reports that a flush has begun, then waits for release() or for five seconds. The wait gives
    // up the mutex meanwhile, without which release() could not take it to set its flag.
    void sync(Handle file) override
    {
        {
            std::unique_lock lock(m_mutex);
            m_holding = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_released; });
        }
        // The real flush runs after the inner block has unlocked the mutex, so a slow disk doesn't
        // hold up the other two methods.
        ForwardingFileSystem::sync(file);
    }

private:
    std::mutex m_mutex;
    // Serves both directions, the test waiting for a flush and the flush waiting for the test.
    // Each side waits on its own flag, so a wake-up meant for the other does no harm.
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
};

} // namespace

// QTest runs each test slot once for each row its _data slot adds, with init() before and
// cleanup() after each run, so no run sees the folders or windows of another.
class LocalHistoryWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_mission = std::make_unique<MissionFolder>();
        writeMissionSources(*m_mission);
        m_historyFolder = std::make_unique<TestFolder>();
        // Read once, so time stands still for the histories until a test moves it. That lets a
        // test work out the exact times it expects in the window.
        m_now = QDateTime::currentSecsSinceEpoch();
        // The clock reads m_now anew at each call, so setting m_now dates the records that follow
        // and leaves the earlier ones as they are.
        m_writer = std::make_unique<LocalHistory>(nativeFileSystem(), m_historyFolder->utf8(),
                                                  LocalHistory::Access::ReadWrite, [this] { return m_now; });
    }

    void cleanup()
    {
        // The order matters: the main window goes first, because the command made for it was
        // handed m_workspace and m_access. The histories go next, and the folders they work in
        // last.
        m_window.reset();
        m_workspace.reset();
        m_access.store.reset();
        // m_access lives as long as the test object, so requests left here would be counted in the
        // next run, where restoreThenUndo() expects exactly one.
        m_access.kept.clear();
        m_writer.reset();
        m_historyFolder.reset();
        m_mission.reset();
    }

    // Started again over a history kept before: newest first, one row per
    // section version, all sections or one of them; a second window on the
    // mission reads the same rows.
    void listAfterRestart_data()
    {
        // Rows are written as rowsOf() gives them, section, event and number of lines. The choice
        // is an index in the section box, 0 for all sections.
        QTest::addColumn<LocalHistory::Access>("access");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("rows");

        // The failed compile gives a row for each section that had a file, CRC and FUNC here, and
        // none for the three without. All records but the oldest carry the same time, so "newest
        // first" has to come from the order of recording and not from the time alone.
        const QStringList all{"START|Before revert|3", "FUNC|Compile failed (exit code 2)|2",
                              "CRC|Compile failed (exit code 2)|1", "FUNC|Saved|2", "FUNC|Loaded|1", "CRC|Loaded|1"};
        QTest::newRow("all sections") << LocalHistory::Access::ReadWrite << 0 << all;
        QTest::newRow("FUNC") << LocalHistory::Access::ReadWrite << 3
                              << QStringList{"FUNC|Compile failed (exit code 2)|2", "FUNC|Saved|2", "FUNC|Loaded|1"};
        // Index 5 is SECTOR, the one place the compile left empty and no other record filled,
        // along with FLGS.
        QTest::newRow("a section without versions") << LocalHistory::Access::ReadWrite << 5 << QStringList{};
        QTest::newRow("read only, all sections") << LocalHistory::Access::ReadOnly << 0 << all;
        QTest::newRow("read only, CRC")
            << LocalHistory::Access::ReadOnly << 1
            << QStringList{"CRC|Compile failed (exit code 2)|1", "CRC|Loaded|1"};
    }

    void listAfterRestart()
    {
        QFETCH(LocalHistory::Access, access);
        QFETCH(int, choice);
        QFETCH(QStringList, rows);
        // The clock is set back for the first record and then returned, so one row is dated three
        // days before the others.
        const std::int64_t today = m_now;
        m_now = today - 3 * kDay;
        m_writer->record(kCrc, HistoryEvent::Loaded, std::string_view("C\r\n"));
        m_now = today;
        m_writer->record(kFunc, HistoryEvent::Loaded, std::string_view("F\r\n"));
        m_writer->record(kFunc, HistoryEvent::Saved, std::string_view("F\r\nG\r\n"));
        // CRC has one line and FUNC two in this compile, which is where the counts 1 and 2 in its
        // expected rows come from.
        m_writer->recordCompile({"D\r\n", std::nullopt, "F\r\nH\r\n", std::nullopt, std::nullopt}, 2);
        m_writer->record(kStart, HistoryEvent::BeforeRevert, std::string_view(fileLines(3)));

        LocalHistoryWindow *history = openHistory(access);
        QVERIFY(history->isVisible());
        QVERIFY(history->isWindow());
        QVERIFY(!history->isModal());
        QCOMPARE(history->parentWidget(), m_window.get());
        QVERIFY(history->windowTitle().startsWith(QStringLiteral("Local History")));
        // The rows are compared right after this without a wait, so the choice has to take effect
        // at once.
        named<QComboBox>(history, "HistorySections")->setCurrentIndex(choice);
        QCOMPARE(rowsOf(history), rows);
        // Every column, the lines' too, in sight at the window's first size.
        QCOMPARE(history->list()->horizontalScrollBar()->maximum(), 0);

        // The time of a version of another day shows its date too.
        const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
        const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        HistoryModel *model = history->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString time = model->index(row, HistoryModel::Time).data().toString();
            // Only two times were recorded, today's and the one three days before, so a plain
            // comparison tells which of the two forms a row has to show.
            const bool older = model->versionAt(row).time != today;
            QVERIFY2((older ? dated : clock).match(time).hasMatch(), qPrintable(time));
        }
    }

    // At the window's first size every column is in view whole, its
    // heading and its cells, with no scrolling sideways; the time column
    // is no wider than its dates need.
    void columnsFitTheWindow_data()
    {
        // How many seconds before now the oldest version is recorded. With 0 no row needs a date,
        // so the time column can stay narrow.
        QTest::addColumn<qint64>("oldest");
        QTest::newRow("all of today") << qint64(0);
        QTest::newRow("one of another day") << qint64(40 * kDay);
    }

    void columnsFitTheWindow()
    {
        QFETCH(qint64, oldest);
        const std::int64_t today = m_now;
        m_now = today - oldest;
        // Six digits of line count, here and in the compile below, make the lines column need more
        // room than small files would.
        m_writer->record(kStart, HistoryEvent::Loaded, std::string_view(fileLines(120000)));
        m_now = today;
        m_writer->record(kFunc, HistoryEvent::Saved, std::string_view(fileLines(12)));
        m_writer->recordCompile({"C\r\n", std::nullopt, fileLines(12), fileLines(120000), std::nullopt}, 2);
        m_writer->record(kCrc, HistoryEvent::BeforeRevert, std::string_view(fileLines(3)));

        LocalHistoryWindow *history = openHistory();
        // Sizes are measured only once the window is on the screen, when its layout and font are
        // settled.
        QVERIFY(QTest::qWaitForWindowExposed(history));
        // Wider where the system's font needs it.
        QCOMPARE(history->height(), 480);
        QVERIFY(history->width() >= 640);
        QTableView *list = history->list();
        // What the cells need, as far as the view measures it.
        const QAbstractItemView *cells = list;
        QHeaderView *columns = list->horizontalHeader();
        // Tried for a while, as the columns may still be fitted after the window is first exposed.
        QTRY_COMPARE(list->horizontalScrollBar()->maximum(), 0);
        // The viewport leaves out the frame and a vertical scroll bar, so this is the width that
        // the columns can really use.
        const int room = list->viewport()->width();
        for (int column = 0; column < HistoryModel::ColumnCount; ++column) {
            const int left = columns->sectionViewportPosition(column);
            const int width = columns->sectionSize(column);
            const QByteArray name =
                history->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toUtf8();
            QVERIFY2(left >= 0 && left + width <= room, name);
            // Asked through the base class, because QTableView redeclares sizeHintForColumn() as
            // protected while QAbstractItemView has it public.
            QVERIFY2(width >= cells->sizeHintForColumn(column), name);
            QVERIFY2(width >= columns->sectionSizeHint(column), name);
        }
        const QString dated = QStringLiteral("8888-88-88 88:88:88");
        // Compares two yes-or-no answers: the column has room for a full date exactly when an
        // older version is listed. With oldest at 0 a column that wide fails the test, as it would
        // waste room. The eights stand in for any digits of a date.
        QCOMPARE(columns->sectionSize(HistoryModel::Time) >= list->fontMetrics().horizontalAdvance(dated), oldest != 0);
    }

    // Beside the main window where the screen has room for both, and the
    // Compare windows it opens within the screen.
    void opensBesideTheMainWindow()
    {
        m_writer->record(kFunc, HistoryEvent::Saved, std::string_view("a\r\n"));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Puts the main window in the screen's top left corner, to leave as much room as possible
        // on its right. The size is only a request, so the frame is read back below.
        LocalHistoryWindow *history
            = openHistory(LocalHistory::Access::ReadWrite, QRect(screen.topLeft(), QSize(100, 300)));
        QVERIFY(history);
        const QRect main = m_window->frameGeometry();
        // QRect::right() is the last column inside the rectangle, so the difference is the free
        // width. With a screen ending at 1919 and a main window ending at 99, columns 100 to 1919
        // are free, which is 1820.
        if (screen.right() - main.right() < history->frameGeometry().width())
            QSKIP("With this system's font the list is wider than the room beside the main window");
        QVERIFY(screen.contains(history->frameGeometry()));
        QVERIFY(!history->frameGeometry().intersects(main));
        QCOMPARE(history->frameGeometry().top(), main.top());

        selectRows(history, {0});
        click(history, "CompareVersions");
        auto *compare = m_window->findChild<CompareWindow *>();
        QVERIFY(compare);
        QVERIFY(compare->isVisible());
        QVERIFY(screen.contains(compare->frameGeometry()));
    }

    // The version's text goes into its section's editor as one edit that
    // Undo takes back; the editor's text is kept first.
    void restoreThenUndo_data()
    {
        QTest::addColumn<LocalHistory::Access>("access");
        QTest::newRow("read-write") << LocalHistory::Access::ReadWrite;
        QTest::newRow("read only") << LocalHistory::Access::ReadOnly;
    }

    void restoreThenUndo()
    {
        QFETCH(LocalHistory::Access, access);
        m_writer->record(kFunc, HistoryEvent::Saved, std::string_view(fileLines(3, "old")));
        m_writer->record(kCrc, HistoryEvent::Saved, std::string_view(fileLines(1, "crc")));
        LocalHistoryWindow *history = openHistory(access);
        QCOMPARE(rowsOf(history), (QStringList{"CRC|Saved|1", "FUNC|Saved|3"}));
        // Nothing is enabled before the restore, so the commands found enabled after it are its
        // doing.
        QVERIFY(enabledCommands(m_window.get()).isEmpty());
        // FUNC is row 1, because CRC was recorded after it and the newest stands first.
        selectRows(history, {1});

        click(history, "RestoreVersion");
        QCOMPARE(savedBytes(editorText(m_window.get(), "FUNCtxt")), fileLines(3, "old"));
        QCOMPARE(enabledCommands(m_window.get()),
                 (QStringList{"RevertFUNC", "revartall", "SaveFUNC", "saveall"}));
        // The restore also has to bring the section's page to the front, where the author sees
        // what changed.
        QCOMPARE(named<QTabWidget>(m_window.get(), "PageControl1")->currentWidget(),
                 named<QWidget>(m_window.get(), "FUNCsheet"));
        QCOMPARE(m_access.kept.size(), std::size_t(1));
        QCOMPARE(m_access.kept[0].section, kFunc);
        QCOMPARE(m_access.kept[0].event, HistoryEvent::BeforeRestore);
        // The kept text is the whole section as it was before, not the three restored lines, which
        // shows that it was kept before the editor was changed.
        QCOMPARE(savedBytes(m_access.kept[0].text), fileLines(kSectionLines));
        // The restore changes only the editor: the section's file stays as it was until a save.
        QCOMPARE(m_mission->read("func.txt"), fileLines(kSectionLines));

        // Undo is triggered once. If the restore were made of several edits, a single Undo would
        // leave a text in between.
        trigger(m_window.get(), "Undo");
        QCOMPARE(savedBytes(editorText(m_window.get(), "FUNCtxt")), fileLines(kSectionLines));
    }

    // One version against the editor's text of its section, or two versions
    // of one section, the older on the left; two sections don't compare.
    void compare_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("oldHeading");
        QTest::addColumn<QString>("newHeading");
        QTest::addColumn<QString>("summary");

        // Rows, newest first: CRC, FUNC "a B c" at 0:40, FUNC "a b" at 0:10.
        QTest::newRow("one version against the editor")
            << QList<int>{2} << "FUNC saved at %1" << "FUNC in the editor"
            << "1 change: 2 lines removed, 20 lines added";
        // The newer row is selected first, and still the older version must stand on the left.
        // From "a b" to "a B c" line a stays, b goes and B and c come: one line removed, two
        // added, in one change. The headings show seconds here, as both versions fall in the same
        // minute.
        QTest::newRow("two versions of one minute, the older left")
            << QList<int>{1, 2} << "FUNC saved at %1:10" << "FUNC saved at %1:40"
            << "1 change: 1 line removed, 2 lines added";
        // An empty summary means that no Compare window may open.
        QTest::newRow("two sections") << QList<int>{0, 1} << QString() << QString() << QString();
    }

    void compare()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, oldHeading);
        QFETCH(QString, newHeading);
        QFETCH(QString, summary);
        // The start of the minute before the current one, so that 10 and 40 seconds later lie in
        // the same minute and both in the past. For 1000 this gives 1000 - 40 - 60 = 900, a whole
        // 15 minutes.
        const std::int64_t minute = m_now - m_now % 60 - 60;
        m_now = minute + 10;
        m_writer->record(kFunc, HistoryEvent::Saved, std::string_view("a\r\nb\r\n"));
        m_now = minute + 40;
        m_writer->record(kFunc, HistoryEvent::Saved, std::string_view("a\r\nB\r\nc\r\n"));
        // Recorded at the same second as the version before it, yet later, so it becomes row 0.
        m_writer->record(kCrc, HistoryEvent::Saved, std::string_view("c\r\n"));
        LocalHistoryWindow *history = openHistory();
        selectRows(history, rows);

        auto *compareButton = named<QPushButton>(history, "CompareVersions");
        QCOMPARE(compareButton->isEnabled(), !summary.isEmpty());
        QVERIFY(QTest::qWaitForWindowActive(history));
        // Return in the list has to do what the button does, and nothing when the button is
        // disabled.
        QTest::keyClick(history->list(), Qt::Key_Return);
        if (summary.isEmpty()) {
            // That no window opens can't be waited for, so one is given a little time to appear
            // before the check.
            QTest::qWait(200);
            QVERIFY(!m_window->findChild<CompareWindow *>());
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return m_window->findChild<CompareWindow *>(); }));
        CompareWindow *compare = m_window->findChild<CompareWindow *>();
        // The comparison may still be running when the window appears, and the summary holds its
        // result only afterwards.
        QVERIFY(QTest::qWaitFor([&] { return !compare->isComparing(); }));
        const QString at = clockTime(minute, "HH:mm");
        QCOMPARE(compare->windowTitle(), QStringLiteral("Compare - FUNC"));
        // The heading "FUNC in the editor" has no %1, and arg() leaves it as it is.
        QCOMPARE(named<QLabel>(compare, "OldHeading")->text(), oldHeading.arg(at));
        QCOMPARE(named<QLabel>(compare, "NewHeading")->text(), newHeading.arg(at));
        QCOMPARE(named<QLabel>(compare, "CompareSummary")->text(), summary);
    }

    // Section by section, the editor's text against what the last compile
    // that ended with exit code 0 compiled.
    void changesSinceLastGoodCompile_data()
    {
        // The old headings are those of the Compare windows expected to open, one for each section
        // that changed. %1 stands for the time of the compile that ended well.
        QTest::addColumn<CompiledFiles>("compiled");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("oldHeadings");

        // The same text the editors start with, so a section that isn't edited counts as
        // unchanged. With FUNC and START edited, the status names the other three and two windows
        // open.
        const std::string lines = fileLines(kSectionLines);
        const CompiledFiles allFiles{lines, lines, lines, lines, lines};
        QTest::newRow("no compile ended well")
            << allFiles << 1 << QStringList{} << "No compile has ended with exit code 0 yet." << QStringList{};
        QTest::newRow("two sections edited since")
            << allFiles << 0 << QStringList{"FUNCtxt", "STARTtxt"}
            << "Unchanged since the compile at %1: CRC, FLGS, SECTOR."
            << QStringList{"FUNC compiled at %1", "START compiled at %1"};
        // SECTOR isn't edited, but its editor holds text where the compile had no file, so it
        // counts as changed and gets a window.
        QTest::newRow("a section that had no file")
            << CompiledFiles{lines, lines, lines, lines, std::nullopt} << 0 << QStringList{}
            << "Unchanged since the compile at %1: CRC, FLGS, FUNC, START."
            << QStringList{"SECTOR had no file at the compile at %1"};
        QTest::newRow("every section edited")
            << allFiles << 0 << QStringList{"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt", "SECTORtxt"}
            << "Every section changed since the compile at %1."
            << QStringList{"CRC compiled at %1", "FLGS compiled at %1", "FUNC compiled at %1", "START compiled at %1",
                           "SECTOR compiled at %1"};
    }

    void changesSinceLastGoodCompile()
    {
        QFETCH(CompiledFiles, compiled);
        QFETCH(int, exitCode);
        QFETCH(QStringList, edited);
        QFETCH(QString, status);
        QFETCH(QStringList, oldHeadings);
        // Two minutes back leaves room for the failed compile one minute later, still before the
        // present. A window that took the latest compile whatever its exit code would show the
        // wrong time and texts.
        const std::int64_t compileTime = m_now - 120;
        m_now = compileTime;
        m_writer->recordCompile(compiled, exitCode);
        // A compile that failed later changes nothing.
        m_now = compileTime + 60;
        m_writer->recordCompile({"failed\r\n", "failed\r\n", "failed\r\n", "failed\r\n", "failed\r\n"}, 2);
        LocalHistoryWindow *history = openHistory();
        for (const QString &name : edited)
            editorOf(m_window.get(), qPrintable(name))->appendPlainText(QStringLiteral("edited"));

        click(history, "ChangesSinceLastGoodCompile");
        const QString at = clockTime(compileTime, "HH:mm");
        // Uses replace() because the status of the first data row has no %1 to fill.
        QCOMPARE(named<QLabel>(history, "HistoryStatus")->text(), status.replace(QStringLiteral("%1"), at));
        QStringList headings;
        for (CompareWindow *compare : m_window->findChildren<CompareWindow *>()) {
            QVERIFY(compare->isVisible());
            headings << named<QLabel>(compare, "OldHeading")->text();
            // Ten characters are the length of "Compare - ", so the title "Compare - FUNC" leaves
            // "FUNC".
            QCOMPARE(named<QLabel>(compare, "NewHeading")->text(), compare->windowTitle().mid(10) + " in the editor");
        }
        // Each stands a title bar below the one opened before it.
        const QList<CompareWindow *> opened = m_window->findChildren<CompareWindow *>();
        // Starts at the second window, so with none or one open there is nothing to compare.
        for (qsizetype i = 1; i < opened.size(); ++i) {
            QVERIFY(opened[i]->frameGeometry().top() - opened[i - 1]->frameGeometry().top()
                    >= opened[i]->style()->pixelMetric(QStyle::PM_TitleBarHeight));
        }
        // Both lists are sorted, as the test asks which windows opened and not in what order.
        headings.sort();
        for (QString &heading : oldHeadings)
            heading = heading.arg(at);
        oldHeadings.sort();
        QCOMPARE(headings, oldHeadings);

        // Asked again, the new windows take the place of the first ones.
        click(history, "ChangesSinceLastGoodCompile");
        // The count has to come back to one window for each changed section: with two changed
        // sections it ends at 2, not 4. It is tried for a while, since the first windows may go a
        // little later.
        QTRY_COMPARE(m_window->findChildren<CompareWindow *>().size(), oldHeadings.size());
    }

    // Shown again, the window lists what was kept meanwhile, and after
    // another mission folder was opened, only that mission's versions.
    void shownAgainShowsTheHistoryAsItIsNow()
    {
        m_writer->record(kFunc, HistoryEvent::Saved, std::string_view("a\r\n"));
        LocalHistoryWindow *history = openHistory();
        QCOMPARE(rowsOf(history), QStringList{"FUNC|Saved|1"});
        QVERIFY(QTest::qWaitForWindowActive(history));
        // Escape hides the window and must not destroy it, since the same pointer is shown again
        // below.
        QTest::keyClick(history->list(), Qt::Key_Escape);
        QVERIFY(history->isHidden());

        // Recorded in the history the window is given, not through m_writer, which is another
        // LocalHistory over the same folder.
        m_access.store->record(kCrc, HistoryEvent::Saved, std::string_view("c\r\n"));
        QVERIFY(showAgain(history));
        QVERIFY(history->isVisible());
        QCOMPARE(rowsOf(history), (QStringList{"CRC|Saved|1", "FUNC|Saved|1"}));

        // Another mission, opened while the window is shown.
        selectRows(history, {1});
        TestFolder otherFolder;
        // Nothing tells the window of the change. It has to notice when the button is pressed, and
        // must not compare the selected version of the first mission with the editor of another.
        m_access.store = std::make_shared<LocalHistory>(nativeFileSystem(), otherFolder.utf8(),
                                                        LocalHistory::Access::ReadWrite);
        m_access.store->record(kStart, HistoryEvent::Loaded, std::string_view("s\r\n"));
        click(history, "CompareVersions");
        QVERIFY(!m_window->findChild<CompareWindow *>());
        QCOMPARE(named<QLabel>(history, "HistoryStatus")->text(),
                 QStringLiteral("Another mission folder was opened: the list shows its history now."));
        QTRY_COMPARE(rowsOf(history), QStringList{"START|Loaded|1"});
        // Checked a second time because the message has to outlast the reading of the new list.
        QCOMPARE(named<QLabel>(history, "HistoryStatus")->text(),
                 QStringLiteral("Another mission folder was opened: the list shows its history now."));
        // The row selected in the old list must not carry over to the new one, so there is nothing
        // to compare.
        QVERIFY(!named<QPushButton>(history, "CompareVersions")->isEnabled());

        // No mission folder open.
        m_access.store.reset();
        QVERIFY(showAgain(history));
        QCOMPARE(rowsOf(history), QStringList{});
        QCOMPARE(named<QLabel>(history, "HistoryStatus")->text(), QStringLiteral("No mission folder is open."));
        // With a mission open the title goes on after a dash, as announcedAsAWindowByItsTitle()
        // checks. With none the bare name is left.
        QCOMPARE(history->windowTitle(), QStringLiteral("Local History"));
        QVERIFY(!named<QPushButton>(history, "ChangesSinceLastGoodCompile")->isEnabled());
        click(history, "CloseHistory");
        QVERIFY(history->isHidden());
    }

    // Shown while the history's thread flushes a record, the window lists
    // what was recorded before it, without waiting for the flush.
    void neverWaitsForTheHistorysWrite()
    {
        m_writer->record(kFunc, HistoryEvent::Saved, std::string_view("a\r\n"));
        HeldFlushes disk;
        LocalHistoryWindow *history = openHistory(LocalHistory::Access::ReadWrite, {}, disk);
        // Closed, so that showing it again has to read the list while the flush is held.
        history->close();
        // Set by the writer's thread and read by this one, hence atomic.
        std::atomic<bool> recorded = false;
        std::thread writer([&] {
            m_access.store->record(kCrc, HistoryEvent::Saved, std::string_view("c\r\n"));
            recorded = true;
        });
        // From here on the record is surely in the middle of its flush, so the window is shown
        // during a write and not before it.
        disk.waitUntilHolding();

        // The results are only gathered until the writer is joined. A failed QVERIFY returns from
        // the function at once, and destroying a std::thread that is still joinable ends the whole
        // program.
        const bool listed = showAgain(history);
        // Read before release(): if the list came only once the write had ended, recorded would be
        // set and the check below would fail.
        const bool listedWhileWriting = !recorded;
        const QStringList rows = rowsOf(history);
        disk.release();
        writer.join();
        QVERIFY(listed);
        QVERIFY(listedWhileWriting);
        QVERIFY(history->isVisible());
        // The CRC record is still being written, so it isn't in this list. It appears when the
        // window is shown again after the join.
        QCOMPARE(rows, QStringList{"FUNC|Saved|1"});
        QVERIFY(showAgain(history));
        QCOMPARE(rowsOf(history), (QStringList{"CRC|Saved|1", "FUNC|Saved|1"}));
    }

    // What the line above the buttons says of an editor's text follows the
    // author's edits a moment later, and their undoing: an edit that
    // changes the text's length, and one that keeps it.
    void statusFollowsTheEditor_data()
    {
        // The holding text is expected after the command and again after the undo, the edited text
        // in between.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("keepsLength");
        QTest::addColumn<QString>("holding");
        QTest::addColumn<QString>("edited");

        const QString sinceCompile = QStringLiteral("ChangesSinceLastGoodCompile");
        const QString restore = QStringLiteral("RestoreVersion");
        const QString unchanged = QStringLiteral("Unchanged since the compile at %1: CRC, FLGS, FUNC, START, SECTOR.");
        const QString unchangedButFunc = QStringLiteral("Unchanged since the compile at %1: CRC, FLGS, START, SECTOR.");
        const QString restored
            = QStringLiteral("FUNC in the editor holds the version saved at %1 now: Undo takes it back, a save keeps it.");
        const QString noLonger = QStringLiteral("FUNC in the editor no longer holds the version saved at %1.");
        QTest::newRow("since the compile, a word typed") << sinceCompile << false << unchanged << unchangedButFunc;
        QTest::newRow("since the compile, a character replaced") << sinceCompile << true << unchanged << unchangedButFunc;
        QTest::newRow("restored, a word typed") << restore << false << restored << noLonger;
        QTest::newRow("restored, a character replaced") << restore << true << restored << noLonger;
    }

    void statusFollowsTheEditor()
    {
        QFETCH(QString, command);
        QFETCH(bool, keepsLength);
        QFETCH(QString, holding);
        QFETCH(QString, edited);
        const std::string lines = fileLines(kSectionLines);
        m_writer->recordCompile({lines, lines, lines, lines, lines}, 0);
        // Recorded after the compile, so this version is row 0, the one selected below.
        m_writer->record(kFunc, HistoryEvent::Saved, std::string_view(fileLines(3, "old")));
        LocalHistoryWindow *history = openHistory();
        selectRows(history, {0});
        click(history, qPrintable(command));
        // The status of a restored version gives its time with seconds, that of a compile without.
        const QString at = clockTime(m_now, command == QStringLiteral("RestoreVersion") ? "HH:mm:ss" : "HH:mm");
        auto *status = named<QLabel>(history, "HistoryStatus");
        QCOMPARE(status->text(), holding.arg(at));

        QTextDocument *func = editorOf(m_window.get(), "FUNCtxt")->document();
        QTextCursor cursor(func);
        if (keepsLength) {
            cursor.setPosition(1, QTextCursor::KeepAnchor);
            cursor.insertText(cursor.selectedText() == QStringLiteral("x") ? QStringLiteral("y") : QStringLiteral("x"));
        } else {
            cursor.insertText(QStringLiteral("word "));
        }
        QTRY_COMPARE(status->text(), edited.arg(at));
        // Replacing a selection is one undo step, so this takes back only the last edit. After a
        // restore the restored text stays, and the status has to say again that the editor holds
        // it.
        func->undo();
        QTRY_COMPARE(status->text(), holding.arg(at));
    }

    // A window of its own, which screen readers announce by its title.
    void announcedAsAWindowByItsTitle_data()
    {
        QTest::addColumn<LocalHistory::Access>("access");
        QTest::newRow("read-write") << LocalHistory::Access::ReadWrite;
        QTest::newRow("read only") << LocalHistory::Access::ReadOnly;
    }

    void announcedAsAWindowByItsTitle()
    {
        QFETCH(LocalHistory::Access, access);
        LocalHistoryWindow *history = openHistory(access);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(history);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Window);
        QVERIFY(history->windowTitle().startsWith(QStringLiteral("Local History - ")));
        QCOMPARE(accessible->text(QAccessible::Name), history->windowTitle());
    }

private:
    // Opens the test's history folder anew, builds the main window, puts a command over m_access
    // in place of the window's own and triggers it. The list has been read when this returns, so a
    // caller can compare rows at once. The result is null when the main window isn't exposed or
    // the list isn't read in time.
    LocalHistoryWindow *openHistory(LocalHistory::Access access = LocalHistory::Access::ReadWrite,
                                    const QRect &mainGeometry = {}, FileSystem &fs = nativeFileSystem())
    {
        m_access.store = std::make_shared<LocalHistory>(fs, m_historyFolder->utf8(), access,
                                                        [this] { return m_now; });
        // The history that writes is read by its own thread as the mission opens.
        if (access == LocalHistory::Access::ReadWrite)
            m_access.store->load();
        m_window = m_mission->openWindow();
        // The default rectangle is not valid, so without a geometry the main window is left as
        // openWindow() made it.
        if (mainGeometry.isValid()) {
            m_window->setGeometry(mainGeometry);
            m_window->show();
            if (!QTest::qWaitForWindowExposed(m_window.get()))
                return nullptr;
        }
        // The window's own workspace is private: one taken in the same folder names it alike.
        m_workspace = std::make_unique<Workspace>();
        // The workspace takes the process's current folder, so that is changed for the moment and
        // put back, or later code would run in the mission's folder.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(m_mission->path());
        m_workspace->takeWorkingFolder();
        std::filesystem::current_path(previous);
        // The window's own item opens the history its keeper writes; the test's opens the store it fills.
        delete named<QAction>(m_window.get(), "LocalHistory");
        // Made after the old item is deleted, so that the action named LocalHistory which
        // trigger() finds next is the one of this command.
        auto *command = new LocalHistoryCommand(m_window.get(), named<QMenu>(m_window.get(), "File1"),
                                                named<QAction>(m_window.get(), "Compile"), *m_workspace, m_access);
        trigger(m_window.get(), "LocalHistory");
        LocalHistoryWindow *history = command->historyWindow();
        return QTest::qWaitFor([history] { return !history->isReading(); }) ? history : nullptr;
    }

    // File > Local History... again, until the list is read.
    bool showAgain(LocalHistoryWindow *history)
    {
        trigger(m_window.get(), "LocalHistory");
        // False when the list isn't read within the wait's time, which is how
        // neverWaitsForTheHistorysWrite() notices a window that hangs on the flush.
        return QTest::qWaitFor([history] { return !history->isReading(); });
    }

    // Gives each row as "FUNC|Saved|2", read from the model in the order it lists them. The time
    // is left out, as it differs from run to run.
    static QStringList rowsOf(const LocalHistoryWindow *history)
    {
        const HistoryModel *model = history->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column : {HistoryModel::Section, HistoryModel::Event, HistoryModel::Lines})
                cells << model->index(row, column).data().toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Replaces the selection with the given rows, each selected whole. Going through the selection
    // model lets two rows be chosen without modifier keys.
    static void selectRows(LocalHistoryWindow *history, const QList<int> &rows)
    {
        QItemSelectionModel *selection = history->list()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(history->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Sends a real mouse press and release, so a disabled button does nothing, as for a user.
    static void click(QWidget *window, const char *button)
    {
        QTest::mouseClick(named<QPushButton>(window, button), Qt::LeftButton);
    }

    std::unique_ptr<MissionFolder> m_mission;
    std::unique_ptr<TestFolder> m_historyFolder;
    // Seconds since the epoch. m_writer and the history openHistory() makes both take their time
    // from here.
    std::int64_t m_now = 0;
    // The history as it was before the restart: it fills the folder and is never handed to the
    // window.
    std::unique_ptr<LocalHistory> m_writer;
    FakeHistoryAccess m_access;
    // Declared before m_window, so that it also outlives the window when the members are destroyed
    // in reverse order.
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<TForm1> m_window;
};

// Makes the application object that the widgets need and runs the test slots. The .moc file is
// included after it because a class with Q_OBJECT that is defined in a source file needs its
// generated code in the same place.
QTEST_MAIN(LocalHistoryWindowTest)
#include "local_history_window_test.moc"
