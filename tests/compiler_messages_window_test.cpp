// The compiler's messages in the editors: marks in the line-number margin
// that follow their lines, and F4 through the messages. A stand-in for Wine
// runs a compile.bat that writes a report.

#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include <climits>
#include <optional>

#include "compiler_stand_in.h"
#include "line_marks.h"
#include "section_editor.h"
#include "window_fixtures.h"

using quellmark::MessageSeverity;

namespace {

const std::vector<std::string> kReport = {
    "Compiling the mission...",
    "func.txt(12,5): error E12: unknown function",
    "func.txt(12,6): warning W3: the result is not used",
    "START.TXT line 3: warning W2: flag never set",
    "crc.txt:2: fatal: cannot go on",
    "sector.txt:999: error E7: past the end",
    "3 errors, 2 warnings",
};

using Marks = QMap<int, MessageSeverity>;

SectionEditor *sectionEditor(QObject *window, const char *name)
{
    return named<SectionEditor>(window, name);
}

// The marked lines, 1-based, with the gravest mark on each.
Marks marksOf(QObject *window, const char *editor)
{
    Marks marks;
    const QHash<int, MessageSeverity> marked = sectionEditor(window, editor)->marks().severitiesBetween(0, INT_MAX);
    for (auto mark = marked.cbegin(); mark != marked.cend(); ++mark)
        marks.insert(mark.key() + 1, mark.value());
    return marks;
}

// Cancels each dialog that opens while it lives: the compile's save dialog
// leaves the mission where the compiler wrote it.
class DialogCanceller : public QObject
{
public:
    DialogCanceller()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

QWidget *outputWindowOf(QWidget *window)
{
    return named<QWidget>(window, "CompilerOutputWindow");
}

// The main window's gutter beside `line` of the editor, and where the line
// stands in it.
QWidget *gutterAt(SectionEditor *editor, int line, QPoint &point)
{
    const QTextBlock block = editor->document()->findBlockByNumber(line - 1);
    point = QPoint(2, editor->cursorRect(QTextCursor(block)).center().y());
    return editor->childAt(editor->contentsRect().topLeft() + point);
}

} // namespace

class CompilerMessagesWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Quellmark")); }

    void init()
    {
        m_mission.emplace();
        writeMissionSources(*m_mission);
        writeReportingCompiler(*m_mission, kReport);
        m_window = m_mission->openWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_mission.reset();
    }

    void marksFollowTheirLinesUntilTheNextCompile()
    {
        compile();
        QCOMPARE(marksOf(m_window.get(), "FUNCtxt"), Marks({{12, MessageSeverity::Error}}));
        QCOMPARE(marksOf(m_window.get(), "STARTtxt"), Marks({{3, MessageSeverity::Warning}}));
        QCOMPARE(marksOf(m_window.get(), "CRCtxt"), Marks({{2, MessageSeverity::Error}}));
        // Past the end: the last line, empty after the last line break.
        QCOMPARE(marksOf(m_window.get(), "SECTORtxt"), Marks({{kSectionLines + 1, MessageSeverity::Error}}));
        QCOMPARE(marksOf(m_window.get(), "FLGStxt"), Marks());

        // Lines added above one mark, one taken away above another, text
        // typed below a third.
        SectionEditor *func = sectionEditor(m_window.get(), "FUNCtxt");
        func->moveCursor(QTextCursor::Start);
        QTest::keyClicks(func, "new");
        QTest::keyClick(func, Qt::Key_Return);
        QTest::keyClick(func, Qt::Key_Return);
        SectionEditor *start = sectionEditor(m_window.get(), "STARTtxt");
        QTextCursor firstLine(start->document());
        firstLine.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        firstLine.removeSelectedText();
        SectionEditor *crc = sectionEditor(m_window.get(), "CRCtxt");
        crc->setTextCursor(QTextCursor(crc->document()->findBlockByNumber(5)));
        QTest::keyClick(crc, Qt::Key_Return);
        QCOMPARE(marksOf(m_window.get(), "FUNCtxt"), Marks({{14, MessageSeverity::Error}}));
        QCOMPARE(marksOf(m_window.get(), "STARTtxt"), Marks({{2, MessageSeverity::Warning}}));
        QCOMPARE(marksOf(m_window.get(), "CRCtxt"), Marks({{2, MessageSeverity::Error}}));

        // Going to a message goes where its mark went.
        QTest::keyClick(crc, Qt::Key_F4);
        QCOMPARE(func->textCursor().blockNumber() + 1, 14);
        QCOMPARE(func->textCursor().positionInBlock() + 1, 5);

        // Loaded again, the section has its marks where the messages say.
        trigger(m_window.get(), "RevertFUNC");
        QCOMPARE(marksOf(m_window.get(), "FUNCtxt"), Marks({{12, MessageSeverity::Error}}));

        trigger(m_window.get(), "saveall");
        writeCompiler(*m_mission, Compiler::WaitsForRelease);
        compile(false);
        for (const char *editor : {"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt", "SECTORtxt"})
            QCOMPARE(marksOf(m_window.get(), editor), Marks());
        m_mission->write("release", "");
    }

    void marksShowInTheMarginWithTheirMessages()
    {
        compile();
        trigger(m_window.get(), "FUNC1");
        SectionEditor *func = sectionEditor(m_window.get(), "FUNCtxt");
        QPoint error;
        QWidget *gutter = gutterAt(func, 12, error);
        QVERIFY(gutter);
        QVERIFY(gutter != func->viewport());
        QPoint plain;
        gutterAt(func, 1, plain);
        QImage painted = gutter->grab().toImage();
        const qreal scale = painted.devicePixelRatio();
        const auto colourAt = [&](QPoint point) { return painted.pixelColor(point * scale); };
        QVERIFY2(colourAt(error) == QColor(0xc6, 0x28, 0x28), qPrintable(colourAt(error).name()));
        QCOMPARE(colourAt(plain), func->palette().color(QPalette::Window));

        trigger(m_window.get(), "START1");
        SectionEditor *start = sectionEditor(m_window.get(), "STARTtxt");
        QPoint warning;
        painted = gutterAt(start, 3, warning)->grab().toImage();
        QVERIFY2(colourAt(warning) == QColor(0xf5, 0xb3, 0x00), qPrintable(colourAt(warning).name()));

        // Both messages of a line, one a line; nothing beside an unmarked one.
        trigger(m_window.get(), "FUNC1");
        QHelpEvent overMark(QEvent::ToolTip, error, gutter->mapToGlobal(error));
        QApplication::sendEvent(gutter, &overMark);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString::fromStdString(kReport[1] + '\n' + kReport[2]));
        QHelpEvent overPlainLine(QEvent::ToolTip, plain, gutter->mapToGlobal(plain));
        QApplication::sendEvent(gutter, &overPlainLine);
        QTRY_VERIFY(!QToolTip::isVisible());

        // Typed before, the mark moves along its line; painting that line
        // alone, as typing and the caret do, keeps its colour.
        func->setTextCursor(QTextCursor(func->document()->findBlockByNumber(11)));
        QTest::keyClick(func, Qt::Key_Space);
        const QImage line = gutter->grab(QRect(0, error.y() - 1, gutter->width(), 3)).toImage();
        const QColor lineColour = line.pixelColor(QPoint(error.x(), 1) * scale);
        QVERIFY2(lineColour == QColor(0xc6, 0x28, 0x28), qPrintable(lineColour.name()));
    }

    // The marks of one mission's compile don't carry over to the next mission.
    void openingAMissionFolderDropsTheMarks()
    {
        compile();
        QVERIFY(!marksOf(m_window.get(), "FUNCtxt").isEmpty());
        QMenu *recent = named<QMenu>(m_window.get(), "RecentMissionFolders");
        emit recent->aboutToShow();
        QAction *mission = recent->actions().constFirst();
        QVERIFY(!mission->isSeparator());
        // Opening a mission makes its folder the current one; the test's folder
        // is removed afterwards.
        const auto previous = std::filesystem::current_path();
        mission->trigger();
        std::filesystem::current_path(previous);
        for (const char *editor : {"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt", "SECTORtxt"})
            QCOMPARE(marksOf(m_window.get(), editor), Marks());
    }

    // Opening another mission while the last compile's output still streams:
    // the compile is stopped, and what the output window has yet to show of
    // it names the last mission's lines, not this one's.
    void anotherMissionGetsNothingOfTheRunningCompile()
    {
        MissionFolder other;
        writeMissionSources(other);
        writeReportingCompiler(other, kReport);
        std::vector<std::string> longReport;
        for (int i = 0; i < 1000; ++i)
            longReport.insert(longReport.end(), kReport.begin(), kReport.end());
        writeRepeatingCompiler(*m_mission, longReport);
        const auto previous = std::filesystem::current_path();
        const auto restore = qScopeGuard([&] {
            m_mission->write("release", "");
            m_window.reset();
            std::filesystem::current_path(previous);
        });
        m_window.reset();
        std::filesystem::current_path(m_mission->path());
        m_window = std::make_unique<TForm1>(nullptr, [&](QWidget *, const QString &) {
            return QString::fromStdString(other.utf8());
        });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        compile(false);
        QTRY_VERIFY_WITH_TIMEOUT(!marksOf(m_window.get(), "FUNCtxt").isEmpty(), 60000);
        QWidget *output = outputWindowOf(m_window.get());
        {
            BoxAnswerer stopIt({QMessageBox::Yes});
            trigger(m_window.get(), "OpenMissionFolder");
            QCOMPARE(stopIt.texts(), QStringList({"compile.bat is still running."}));
        }
        // The output window shows the rest of the stopped compile's output,
        // until nothing more comes.
        auto *view = named<QPlainTextEdit>(output, "CompilerOutputText");
        QSignalSpy shown(view->document(), &QTextDocument::contentsChanged);
        QTRY_COMPARE(named<QLabel>(output, "CompilerEnd")->text(), "compile.bat was stopped.");
        qsizetype changes = -1;
        QTRY_VERIFY(std::exchange(changes, shown.count()) == shown.count());
        QVERIFY(shown.count() > 0);

        for (const char *editor : {"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt", "SECTORtxt"})
            QCOMPARE(marksOf(m_window.get(), editor), Marks());
        QVERIFY(!named<QPushButton>(output, "NextMessage")->isEnabled());
        QVERIFY(!named<QPushButton>(output, "PreviousMessage")->isEnabled());
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
        const QString before = where();
        pressInTheEditor(Qt::Key_F4);
        QCOMPARE(where(), before);
        QVERIFY(before.startsWith("CRCtxt 1:1"));
        // The output window says whose output it shows.
        QVERIFY(named<QLabel>(output, "EarlierMission")->isVisible());

        // This mission's compile has its messages again.
        compile();
        QVERIFY(!named<QLabel>(output, "EarlierMission")->isVisible());
        QCOMPARE(marksOf(m_window.get(), "FUNCtxt"), Marks({{12, MessageSeverity::Error}}));
        pressInTheEditor(Qt::Key_F4);
        QCOMPARE(where(), QStringLiteral("FUNCtxt 12:5 ") + QString::fromStdString(kReport[1]));
    }

    void f4GoesThroughTheMessagesAndAround()
    {
        // Before a compile there is nothing to go to.
        QTest::keyClick(editorOf(m_window.get(), "CRCtxt"), Qt::Key_F4);
        QCOMPARE(where(), "CRCtxt 1:1");

        compile();
        QWidget *output = outputWindowOf(m_window.get());
        auto *view = named<QPlainTextEdit>(output, "CompilerOutputText");
        const auto at = [](const char *editor, const char *place, std::size_t outputLine) {
            return QStringLiteral("%1 %2 %3").arg(editor, place, QString::fromStdString(kReport[outputLine]));
        };
        const QStringList messages{at("FUNCtxt", "12:5", 1), at("FUNCtxt", "12:6", 2), at("STARTtxt", "3:1", 3),
                                   at("CRCtxt", "2:1", 4), at("SECTORtxt", "21:1", 5)};
        QStringList visited;
        for (int i = 0; i < 6; ++i) {
            pressInTheEditor(Qt::Key_F4);
            visited << where();
        }
        QCOMPARE(visited, messages + QStringList{messages[0]});
        pressInTheEditor(Qt::Key_F4, Qt::ShiftModifier);
        QCOMPARE(where(), messages[4]);
        pressInTheEditor(Qt::Key_F4, Qt::ShiftModifier);
        QCOMPARE(where(), messages[3]);

        // From the output window: its keys and its buttons.
        output->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(output));
        QTest::keyClick(view, Qt::Key_F4);
        QCOMPARE(where(), messages[4]);
        QTest::mouseClick(named<QPushButton>(output, "NextMessage"), Qt::LeftButton);
        QCOMPARE(where(), messages[0]);
        QTest::mouseClick(named<QPushButton>(output, "PreviousMessage"), Qt::LeftButton);
        QCOMPARE(where(), messages[4]);

        // A message followed by its link is where F4 goes on from.
        view->setTextCursor(QTextCursor(view->document()->findBlockByNumber(3)));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(where(), messages[2]);
        pressInTheEditor(Qt::Key_F4);
        QCOMPARE(where(), messages[3]);
    }

private:
    QPlainTextEdit *currentEditor() const
    {
        return named<QTabWidget>(m_window.get(), "PageControl1")->currentWidget()->findChild<QPlainTextEdit *>();
    }

    void pressInTheEditor(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(currentEditor(), key, modifiers);
    }

    // The editor in front, its caret's line and column, and the line
    // selected in the output window.
    QString where() const
    {
        const QPlainTextEdit *editor = currentEditor();
        QString place = QStringLiteral("%1 %2:%3")
                            .arg(editor->objectName())
                            .arg(editor->textCursor().blockNumber() + 1)
                            .arg(editor->textCursor().positionInBlock() + 1);
        if (auto *output = m_window->findChild<QWidget *>(QStringLiteral("CompilerOutputWindow")))
            place += ' ' + named<QPlainTextEdit>(output, "CompilerOutputText")->textCursor().selectedText();
        return place;
    }

    // Compiles, the save dialog cancelled; waits for the compiler's end.
    void compile(bool waitForTheEnd = true)
    {
        {
            DialogCanceller canceller;
            trigger(m_window.get(), "Compile");
        }
        if (waitForTheEnd) {
            QWidget *output = outputWindowOf(m_window.get());
            QTRY_COMPARE_WITH_TIMEOUT(named<QLabel>(output, "CompilerEnd")->text(),
                                      "compile.bat ended with exit code 1.", 60000);
            // The last lines may come after the end is known.
            QTRY_VERIFY(named<QPlainTextEdit>(output, "CompilerOutputText")
                            ->toPlainText()
                            .endsWith(QString::fromStdString(kReport.back())));
        }
        // The main window in front again, for its keys.
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
    }

    CompilerHost m_host;
    std::optional<MissionFolder> m_mission;
    std::unique_ptr<TForm1> m_window;
};

QTEST_MAIN(CompilerMessagesWindowTest)
#include "compiler_messages_window_test.moc"
