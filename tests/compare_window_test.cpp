/*
 * Checks the window that compares two texts side by side, both as the main window opens it and
 * built directly from texts given by the test. Tests of the first kind write a small mission
 * folder, open the real window on it, edit, trigger menu actions and read the headings, summary
 * and rows back. init() makes a fresh folder for each test and cleanup() closes the window before
 * dropping it. A comparison ends some time after its window opens, so tests wait for isComparing()
 * to turn false, or for compared(), before reading a pane. Placement and text measuring are tested
 * without a window, against worked figures and a Qt text layout.
 */
#include <QAccessible>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEngine>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <filesystem>

#include "beside_placement.h"
#include "compare_window.h"
#include "row_ruler.h"
#include "window_fixtures.h"

using quellmark::ComparePane;
using quellmark::CompareWindow;

// The data tables carry these standard types through QTest::addColumn and QFETCH, which identify a
// value by its metatype.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace {

// Position, then size, for failure messages: QRect(800, 0, 1000, 640) reads "800,0 1000x640".
QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The longest that the notice of an outside change may take to show, in milliseconds, before the
// test fails.
constexpr int kShowsWithinMs = 5000;

// Numbered lines, in the section format.
std::string fileLines(int count)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    return bytes;
}

// Lines as the editor holds them.
QString editorLines(const QStringList &lines)
{
    // U+2029 is what QTextDocument::toRawText() puts between blocks, and inserting it starts a new
    // block. There is none after the last line unless the list ends with an empty string.
    return lines.join(QChar(0x2029));
}

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

void putText(QPlainTextEdit *editor, const QString &text)
{
    // Editing through a cursor leaves the document modified and the change undoable, as typing
    // does; setPlainText() would clear both and the text would not count as an unsaved edit.
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    all.insertText(text);
}

// Each row as the pane shows it: the line number and the sign in the
// margin, then the text; a filler row has neither number nor text.
QStringList rowsOf(const ComparePane *pane)
{
    QStringList rows;
    for (int row = 0; row < pane->rowCount(); ++row) {
        // Line numbers start at 1, and 0 marks a filler row, which is then written without a
        // number.
        const int line = pane->lineNumberAt(row);
        // A changed second line "b" becomes "2~|b", an unchanged third line "3 |c" and a filler "
        // |". The three texts go into one arg() call, so a "%1" inside a row's own text is not
        // taken for a place to fill in.
        rows << QStringLiteral("%1%2|%3")
                    .arg(line ? QString::number(line) : QString(), QString(pane->signAt(row)), pane->rowText(row));
    }
    return rows;
}

QString textOf(const QLabel *label)
{
    return label->text();
}

// Waits for the comparison to end, so that callers can read the panes at once. Null means either
// that no compare window was opened or that its comparison did not end in time. The search is by
// type alone, so call it while the main window has just one compare window.
CompareWindow *comparedWindow(QObject *mainWindow)
{
    auto *compare = mainWindow->findChild<CompareWindow *>();
    if (compare && !QTest::qWaitFor([&] { return !compare->isComparing(); }))
        return nullptr;
    return compare;
}

// Looks for the button by its visible text. A notice may hold buttons that it hides, and those do
// not count; isHidden() tells this even while the notice itself is not on screen.
QPushButton *buttonOn(QFrame *notice, const QString &text)
{
    for (QPushButton *button : notice->findChildren<QPushButton *>()) {
        if (button->text() == text && !button->isHidden())
            return button;
    }
    return nullptr;
}

} // namespace

// A paint device that only counts the characters drawn on it.
class DrawnTextCount final : public QPaintDevice
{
public:
    explicit DrawnTextCount(QSize size)
        : m_size(size)
    {
    }
    // UTF-16 units, summed over all the text drawn since the device was made; nothing resets the
    // count, so use a new device for each drawing.
    qsizetype characters() const { return m_engine.characters; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // QPainter and the font code ask for these before drawing. A plain 96 dpi screen of 32 bits is
    // described, so that text is laid out at an ordinary size.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        // Qt divides this value by devicePixelRatioFScale(), so the scale itself stands for a
        // ratio of exactly 1.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    // Accepts whatever the painter sends and keeps only the length of the text items. Pixmaps,
    // paths and polygons are dropped, so backgrounds and lines do not disturb the count.
    struct Engine final : QPaintEngine
    {
        // The painter becomes active only if this succeeds.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { characters += item.text().size(); }
        Type type() const override { return User; }
        qsizetype characters = 0;
    };

    QSize m_size;
    // paintEngine() is const, yet it has to hand out an engine that changes while it counts.
    mutable Engine m_engine;
};

// Each test runs on its own mission folder. Tests that need the main window call openWindow()
// themselves; the others build a CompareWindow without a parent or call the helper under test
// directly.
class CompareWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The sources are written first, so that a window
    // opened later finds them to load.
    void init()
    {
        m_mission = std::make_unique<MissionFolder>();
        writeMissionSources(*m_mission);
    }

    void cleanup()
    {
        // The window goes first because it has the folder's files open for editing.
        m_window.reset();
        m_mission.reset();
    }

    void compareWithSaved_data()
    {
        QTest::addColumn<std::optional<std::string>>("onDisk");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("oldHeading");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("changes");

        const QStringList lines = numberedLines(kSectionLines);
        QTest::newRow("no differences")
            << std::optional(fileLines(kSectionLines)) << editorLines(lines) << "func.txt on disk"
            << "No differences." << 0;
        // Only a trailing blank differs, and it still counts. A changed line is one line removed
        // and one added, but a single change.
        QStringList oneChanged = lines;
        oneChanged[4] = QStringLiteral("line 5 ");
        QTest::newRow("a blank added to a line")
            << std::optional(fileLines(kSectionLines)) << editorLines(oneChanged) << "func.txt on disk"
            << "1 change: 1 line removed, 1 line added" << 1;
        QStringList removedAndAdded = lines;
        removedAndAdded.removeAt(2);
        removedAndAdded.insert(10, QStringLiteral("new a"));
        removedAndAdded.insert(11, QStringLiteral("new b"));
        QTest::newRow("removed and added")
            << std::optional(fileLines(kSectionLines)) << editorLines(removedAndAdded) << "func.txt on disk"
            << "2 changes: 1 line removed, 2 lines added" << 2;
        // An empty optional tells the test to delete the file. Nothing on the old side leaves both
        // editor lines as additions, in one change, with the plural kept for 0 lines.
        QTest::newRow("file missing") << std::optional<std::string>() << editorLines(lines.mid(0, 2))
                                      << "func.txt is not on disk: compared as empty"
                                      << "1 change: 0 lines removed, 2 lines added" << 1;
    }

    void compareWithSaved()
    {
        QFETCH(std::optional<std::string>, onDisk);
        QFETCH(QString, edited);
        QFETCH(QString, oldHeading);
        QFETCH(QString, summary);
        QFETCH(int, changes);
        openWindow();
        QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
        // The editor is changed first and the file afterwards, without saving, so the comparison
        // has to use the file as it is now and the editor's unsaved text, not what was loaded.
        putText(func, edited);
        if (onDisk)
            m_mission->write("func.txt", *onDisk);
        else
            std::filesystem::remove(m_mission->path() / "func.txt");
        // Brings the FUNC page to the front, as the compare command works on the page in front.
        trigger(m_window.get(), "FUNC1");

        trigger(m_window.get(), "CompareWithSaved");
        CompareWindow *compare = comparedWindow(m_window.get());
        QVERIFY(compare);
        // The main window is its parent, yet it stands as a window of its own, and the main window
        // can still be used beside it.
        QVERIFY(compare->isWindow());
        QVERIFY(!compare->isModal());
        QCOMPARE(compare->parentWidget(), m_window.get());
        const QRect available = m_window->screen()->availableGeometry();
        // As small as the screen, unless its headings in the system's font
        // need more.
        const QSize least = compare->minimumSizeHint();
        // The corner has to lie on the screen. The size may exceed the screen only as far as the
        // window's own minimum does, which depends on the system's font.
        QVERIFY2(available.contains(compare->frameGeometry().topLeft())
                     && compare->width() <= std::max(available.width(), least.width())
                     && compare->height() <= std::max(available.height(), least.height()),
                 qPrintable(QStringLiteral("%1 outside %2").arg(rectText(compare->frameGeometry()), rectText(available))));
        QVERIFY(compare->windowTitle().startsWith(QStringLiteral("Compare")));
        QCOMPARE(textOf(named<QLabel>(compare, "OldHeading")), oldHeading);
        QCOMPARE(textOf(named<QLabel>(compare, "NewHeading")), QStringLiteral("FUNC in the editor"));
        QCOMPARE(textOf(named<QLabel>(compare, "CompareSummary")), summary);
        QCOMPARE(int(compare->changeRows().size()), changes);
        // Filler rows make up the difference in lines, so both panes have the same number of rows
        // whatever the texts are.
        QCOMPARE(compare->oldPane()->rowCount(), compare->newPane()->rowCount());
        // Comparing only reads the editor: its text is still exactly what putText() put there.
        QCOMPARE(func->document()->toRawText(), edited);
    }

    // Filler rows keep the lines level; each side numbers its own lines, and
    // the margin signs each change.
    void fillerRowsKeepLinesLevel_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QStringList>("oldRows");
        QTest::addColumn<QStringList>("newRows");
        QTest::addColumn<QString>("summary");

        // "b" pairs with "X" as a change and "Y" is left over, so the old side gets a filler. "d"
        // has no partner and puts a filler on the new side, as "f" does on the old. That makes
        // three changes, with b and d removed and X, Y and f added.
        QTest::newRow("changed, removed and added")
            << "a\nb\nc\nd\ne\n" << editorLines({"a", "X", "Y", "c", "e", "f"})
            << QStringList{"1 |a", "2~|b", " |", "3 |c", "4-|d", "5 |e", " |"}
            << QStringList{"1 |a", "2~|X", "3+|Y", "4 |c", " |", "5 |e", "6+|f"}
            << "3 changes: 2 lines removed, 3 lines added";
        // An empty editor has no lines here, rather than one empty line: the new side is all
        // fillers, without a number.
        QTest::newRow("all removed") << "a\nb\n" << QString() << QStringList{"1-|a", "2-|b"}
                                     << QStringList{" |", " |"} << "1 change: 2 lines removed, 0 lines added";
        // The old text ends with a line break and the new one with an empty last block. Both mean
        // the same two lines.
        QTest::newRow("a line end at the very end adds no line")
            << "a\nb\n" << editorLines({"a", "b", ""}) << QStringList{"1 |a", "2 |b"} << QStringList{"1 |a", "2 |b"}
            << "No differences.";
    }

    void fillerRowsKeepLinesLevel()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QStringList, oldRows);
        QFETCH(QStringList, newRows);
        QFETCH(QString, summary);
        CompareWindow compare(nullptr, {QStringLiteral("Compare"), QStringLiteral("old"), QStringLiteral("new"),
                                        oldText, newText});
        // The comparison ends only after the constructor has returned, from the event loop; the
        // spy is connected by then and cannot miss the signal. The window need not be shown for
        // it.
        QSignalSpy compared(&compare, &CompareWindow::compared);
        QVERIFY(compared.wait());
        QCOMPARE(rowsOf(compare.oldPane()), oldRows);
        QCOMPARE(rowsOf(compare.newPane()), newRows);
        QCOMPARE(textOf(named<QLabel>(&compare, "CompareSummary")), summary);
    }

    // A screen reader finds the window by its title, and each pane's rows as
    // lines of text, the row it reads from described by its sign.
    void screenReadersReadEachPaneLineByLine()
    {
        // As with a screen reader listening: the panes tell it where their cursor goes.
        QAccessible::setActive(true);
        CompareWindow compare(nullptr, {QStringLiteral("Compare - FUNC"), QStringLiteral("func.txt on disk"),
                                        QStringLiteral("FUNC in the editor"), QStringLiteral("a\nb\nc\nd\ne\n"),
                                        editorLines({"a", "X", "Y", "c", "e", "f"})});
        compare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&compare));
        QTRY_VERIFY(!compare.isComparing());
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&compare);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Compare - FUNC"));

        QAccessibleInterface *old = QAccessible::queryAccessibleInterface(compare.oldPane());
        QAccessibleInterface *edited = QAccessible::queryAccessibleInterface(compare.newPane());
        QCOMPARE(old->text(QAccessible::Name), QStringLiteral("func.txt on disk"));
        QCOMPARE(edited->text(QAccessible::Name), QStringLiteral("FUNC in the editor"));
        QAccessibleTextInterface *oldText = old->textInterface();
        QAccessibleTextInterface *newText = edited->textInterface();
        QVERIFY(oldText && newText);
        // The seven rows are joined by line feeds. The filler in third place is an empty line, and
        // the filler at the end leaves the text ending in a line feed.
        QCOMPARE(oldText->text(0, oldText->characterCount()), QStringLiteral("a\nb\n\nc\nd\ne\n"));
        // The new side starts "a\nX\nY\n", so X stands at offset 2 and offset 6, the end, is not
        // included.
        QCOMPARE(newText->text(2, 6), QStringLiteral("X\nY\n"));

        struct Row
        {
            QAccessibleInterface *pane;
            int row;
            QString line;
            QString description;
        };
        for (const Row &row : {Row{old, 1, "b\n", "Line 2, changed"}, Row{old, 2, "\n", "No line on this side"},
                               Row{old, 4, "d\n", "Line 4, removed"}, Row{edited, 2, "Y\n", "Line 3, added"},
                               Row{edited, 6, "f", "Line 6, added"}, Row{edited, 0, "a\n", "Line 1, unchanged"}}) {
            QAccessibleTextInterface *text = row.pane->textInterface();
            const int start = static_cast<ComparePane *>(row.pane->object())->rowStart(row.row);
            // Puts the cursor behind the row's last character where a line feed follows: for "b\n"
            // that is one past the row's start. The pane has to bring it back to the start, since
            // its cursor stands on rows.
            text->setCursorPosition(start + int(row.line.size()) - 1);
            QCOMPARE(text->cursorPosition(), start);
            int from = -1;
            int to = -1;
            QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &from, &to), row.line);
            QCOMPARE(from, start);
            // The description belongs to the row with the cursor, so it is read after the cursor
            // has moved.
            QCOMPARE(row.pane->text(QAccessible::Description), row.description);
        }
        int from = -1;
        int to = -1;
        // Offset 0 is in row "a" and offset 4 in row "Y", so the line after the one and the line
        // before the other are both "X".
        QCOMPARE(newText->textAfterOffset(0, QAccessible::LineBoundary, &from, &to), QStringLiteral("X\n"));
        QCOMPARE(newText->textBeforeOffset(4, QAccessible::LineBoundary, &from, &to), QStringLiteral("X\n"));
        QCOMPARE(newText->textAtOffset(2, QAccessible::CharBoundary, &from, &to), QStringLiteral("X"));
        // Offsets 2 to 5 cover "X\nY" with the end left out. The pane's own selection and the one
        // told to the reader have to agree.
        newText->setSelection(0, 2, 5);
        QCOMPARE(compare.newPane()->selectedText(), QStringLiteral("X\nY"));
        newText->selection(0, &from, &to);
        QCOMPARE(newText->text(from, to), QStringLiteral("X\nY"));
    }

    // Whole rows are selected and copied as the side's lines, without the fillers.
    void rowsAreCopiedAsTheirSidesLines()
    {
        CompareWindow compare(nullptr, {QStringLiteral("Compare"), QStringLiteral("old"), QStringLiteral("new"),
                                        QStringLiteral("a\nb\nc\nd\ne\n"), editorLines({"a", "X", "Y", "c", "e", "f"})});
        compare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&compare));
        QTRY_VERIFY(!compare.isComparing());
        ComparePane *old = compare.oldPane();
        const int rowHeight = old->fontMetrics().lineSpacing();
        // The middle of a row's height, counted from the top of the viewport; this holds while the
        // pane is not scrolled.
        const auto rowPoint = [&](int row) { return QPoint(40, row * rowHeight + rowHeight / 2); };

        // Rows 1 to 3 are "b", a filler and "c". The filler lies inside the selection but leaves
        // no empty line in the copied text.
        QTest::mouseClick(old->viewport(), Qt::LeftButton, {}, rowPoint(1));
        QTest::mouseClick(old->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(3));
        QCOMPARE(old->selectedText(), QStringLiteral("b\nc"));
        QTest::keyClick(old, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b\nc"));

        QTest::keyClick(compare.newPane(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(compare.newPane(), Qt::Key_C, Qt::ControlModifier);
        // All seven rows are selected, and the filler between "c" and "e" is left out.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\nX\nY\nc\ne\nf"));
    }

    // F7 and Shift+F7 bring each change to the top of both panes, below a
    // few lines of what comes before it; scrolling one pane scrolls both.
    void keysGoFromChangeToChange()
    {
        QStringList oldLines = numberedLines(300);
        QStringList newLines = oldLines;
        // Makes the old side far wider than the new one, which the sideways scrolling below
        // depends on.
        oldLines[49] += QString(500, QLatin1Char('x'));
        newLines[49] = QStringLiteral("changed 50");
        newLines.insert(120, QStringLiteral("added"));
        newLines.removeAt(201);
        CompareWindow compare(nullptr, {QStringLiteral("Compare"), QStringLiteral("old"), QStringLiteral("new"),
                                        oldLines.join(QLatin1Char('\n')), editorLines(newLines)});
        compare.show();
        QVERIFY(QTest::qWaitForWindowActive(&compare));
        QTRY_VERIFY(!compare.isComparing());
        QCOMPARE(compare.changeRows(), (std::vector<int>{49, 120, 201}));

        // Three rows of context stay above a change, so the change at row 49 has row 46 at the
        // top. Both panes are checked, as they have to move together.
        const auto shows = [&](int change) {
            const int top = compare.changeRows()[std::size_t(change)] - 3;
            return compare.currentChange() == change && compare.oldPane()->firstShownRow() == top
                   && compare.newPane()->firstShownRow() == top;
        };
        QVERIFY2(shows(0), "the first change shows at once");
        // A further F7 at the last change stays there, and so does Shift+F7 at the first.
        for (int change : {1, 2, 2}) {
            QTest::keyClick(&compare, Qt::Key_F7);
            QVERIFY(shows(change));
        }
        QVERIFY(!named<QPushButton>(&compare, "NextChange")->isEnabled());
        for (int change : {1, 0, 0}) {
            QTest::keyClick(&compare, Qt::Key_F7, Qt::ShiftModifier);
            QVERIFY(shows(change));
        }
        QVERIFY(!named<QPushButton>(&compare, "PreviousChange")->isEnabled());
        QTest::mouseClick(named<QPushButton>(&compare, "NextChange"), Qt::LeftButton);
        QVERIFY(shows(1));

        // The scroll bar counts in rows, so its value is the first row shown.
        compare.oldPane()->verticalScrollBar()->setValue(250);
        QCOMPARE(compare.newPane()->firstShownRow(), 250);
        // Sideways the side with the shorter lines stops first; the other goes on.
        QScrollBar *oldSideways = compare.oldPane()->horizontalScrollBar();
        QScrollBar *newSideways = compare.newPane()->horizontalScrollBar();
        QVERIFY(oldSideways->maximum() > newSideways->maximum());
        // The old side can go all the way to its end although the new side has stopped at its own,
        // shorter one.
        oldSideways->setValue(oldSideways->maximum());
        QCOMPARE(oldSideways->value(), oldSideways->maximum());
        QCOMPARE(newSideways->value(), newSideways->maximum());
        oldSideways->setValue(0);
        QCOMPARE(newSideways->value(), 0);
        // The key goes to a pane, not to the window, and still closes the window.
        QTest::keyClick(compare.newPane(), Qt::Key_Escape);
        QVERIFY(compare.isHidden());
    }

    // Beside the main window, on the side with room for it; where neither
    // side has room, on the roomier one, within the screen.
    void placedBesideTheMainWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QRect screen(0, 0, 1920, 1040);
        // The main window ends at 800 and leaves 1120 pixels, enough for 1000.
        QTest::newRow("room on the right")
            << QSize(1000, 640) << QRect(0, 0, 800, 600) << screen << QRect(800, 0, 1000, 640);
        // Only 20 pixels are free on the right and 1000 on the left, so it stands at 1000 - 640 =
        // 360.
        QTest::newRow("room on the left only")
            << QSize(640, 480) << QRect(1000, 100, 900, 600) << screen << QRect(360, 100, 640, 480);
        // The right has 620 pixels against 100 on the left. The window is pushed back to end at
        // the screen's edge, 1920 - 1000 = 920, and covers part of the main window.
        QTest::newRow("no room, the right is roomier")
            << QSize(1000, 640) << QRect(100, 0, 1200, 800) << screen << QRect(920, 0, 1000, 640);
        // The left has 700 pixels; 700 - 1000 would be off the screen, so the window starts at 0.
        QTest::newRow("no room, the left is roomier")
            << QSize(1000, 640) << QRect(700, 0, 1200, 800) << screen << QRect(0, 0, 1000, 640);
        // Level with the main window it would end at 1280, so it moves up to 1040 - 480 = 560.
        QTest::newRow("main window low on the screen")
            << QSize(640, 480) << QRect(0, 800, 800, 600) << screen << QRect(800, 560, 640, 480);
        QTest::newRow("main window partly off the screen")
            << QSize(640, 480) << QRect(-300, -50, 800, 600) << screen << QRect(500, 0, 640, 480);
        // The size is cut to the screen in both directions.
        QTest::newRow("larger than the screen")
            << QSize(1000, 640) << QRect(0, 0, 544, 375) << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
        // The free area does not start at 0: positions are counted from its own left edge at 1968.
        QTest::newRow("a second screen, a bar on its left")
            << QSize(640, 480) << QRect(2000, 0, 800, 600) << QRect(1968, 0, 1920, 1040)
            << QRect(2800, 0, 640, 480);
    }

    void placedBesideTheMainWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, main);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(quellmark::placedBeside(QRect(QPoint(), size), main, available), placed);
    }

    // Several windows stand each a title bar below the last, within the
    // screen: their heights give way where the screen ends.
    void placedStepsDown_data()
    {
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QRect>("moved");
        const QRect screen(0, 0, 1920, 1040);
        QTest::newRow("the first stays") << QRect(800, 0, 1000, 640) << 0 << QRect(800, 0, 1000, 640);
        // Two steps of 30 go right and down alike, giving 860 and 60.
        QTest::newRow("the third, two steps down")
            << QRect(800, 0, 1000, 640) << 2 << QRect(860, 60, 1000, 640);
        // It touches the right edge already, 920 + 1000 = 1920, so it only moves down and keeps
        // its width.
        QTest::newRow("at the screen's right edge") << QRect(920, 0, 1000, 640) << 1 << QRect(920, 30, 1000, 640);
        // Four steps down leave 1040 - 120 = 920 of height, so the window gets shorter instead of
        // going below the screen.
        QTest::newRow("as high as the screen") << QRect(0, 0, 800, 1040) << 4 << QRect(120, 120, 800, 920);
    }

    void placedStepsDown()
    {
        QFETCH(QRect, placed);
        QFETCH(int, steps);
        QFETCH(QRect, moved);
        QCOMPARE(quellmark::placedStepsDown(placed, steps, 30, QRect(0, 0, 1920, 1040)), moved);
    }

    // Without a window manager, as with one, each window opened a step down
    // shows the titles of those before it.
    void windowsOpenedStepsDownShowEachTitle()
    {
        openWindow();
        QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
        std::vector<QRect> frames;
        for (int steps = 0; steps < 3; ++steps) {
            CompareWindow *compare = CompareWindow::open(
                func, {QStringLiteral("Compare"), QStringLiteral("old"), QStringLiteral("new"), QString(), QString()},
                {.stepsDown = steps});
            QVERIFY(QTest::qWaitForWindowExposed(compare));
            frames.push_back(compare->frameGeometry());
        }
        const QRect available = m_window->screen()->availableGeometry();
        for (std::size_t i = 1; i < frames.size(); ++i) {
            // Measured against the title bar height of the style, so that the title of the window
            // before stays in sight, and with each frame whole on the screen.
            QVERIFY2(frames[i].top() - frames[i - 1].top() >= func->style()->pixelMetric(QStyle::PM_TitleBarHeight)
                         && available.contains(frames[i]),
                     qPrintable(rectText(frames[i - 1]) + QStringLiteral(", then ") + rectText(frames[i])));
        }
    }

    // The new side follows the editor's edits; a comparison of two kept
    // versions stays as it was opened.
    void theEditorsSideFollowsItsEdits()
    {
        openWindow();
        QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
        trigger(m_window.get(), "FUNC1");
        trigger(m_window.get(), "CompareWithSaved");
        // Fetched before the second compare window is opened, while the search by type has only
        // one to find.
        CompareWindow *following = comparedWindow(m_window.get());
        QVERIFY(following);
        QCOMPARE(textOf(named<QLabel>(following, "CompareSummary")), QStringLiteral("No differences."));
        auto *still = CompareWindow::open(
            func, {QStringLiteral("Compare"), QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("a"),
                   QStringLiteral("b")},
            {.followsEditor = false});
        QTRY_VERIFY(!still->isComparing());

        QTextCursor fifth(func->document()->findBlockByNumber(4));
        fifth.movePosition(QTextCursor::EndOfBlock);
        fifth.insertText(QStringLiteral(" edited"));
        // The panes catch up some time after the edit, so the summary is polled.
        QTRY_COMPARE(textOf(named<QLabel>(following, "CompareSummary")),
                     QStringLiteral("1 change: 1 line removed, 1 line added"));
        QCOMPARE(following->newPane()->rowText(4), QStringLiteral("line 5 edited"));
        QCOMPARE(following->oldPane()->rowText(4), QStringLiteral("line 5"));
        QCOMPARE(textOf(named<QLabel>(following, "NewHeading")), QStringLiteral("FUNC in the editor"));
        // Checked after the other window has taken the edit: this one is tied to the same editor,
        // yet still holds the text it was opened with.
        QCOMPARE(rowsOf(still->newPane()), QStringList{"1~|b"});
    }

    // A byte that the editor shows as a symbol shows so on both sides.
    void bytesShowAsTheEditorShowsThem_data()
    {
        QTest::addColumn<std::string>("line");
        QTest::addColumn<QString>("shown");
        // The length is given because a plain literal would end at the NUL. The escape takes
        // exactly four hex digits, so the "b" after it is a letter of its own.
        QTest::newRow("NUL") << std::string("a\0b", 3) << QStringLiteral("a\u2400b");
        // Only "\r\n" ends a line, so a line feed by itself stays inside the line and is shown as
        // a symbol.
        QTest::newRow("lone line feed") << std::string("a\nb") << QStringLiteral("a\u240Ab");
    }

    void bytesShowAsTheEditorShowsThem()
    {
        QFETCH(std::string, line);
        QFETCH(QString, shown);
        // Written before the window opens, so that the editor loads the byte from the file.
        m_mission->write("crc.txt", line + "\r\nsaved\r\n");
        openWindow();
        QPlainTextEdit *crc = editorOf(m_window.get(), "CRCtxt");
        // Editing the second line gives the comparison a change while the first, with the symbol,
        // has to come out equal on both sides.
        QTextCursor end(crc->document()->findBlockByNumber(1));
        end.movePosition(QTextCursor::EndOfBlock);
        end.insertText(QStringLiteral(" edited"));

        trigger(m_window.get(), "CompareWithSaved");
        CompareWindow *compare = comparedWindow(m_window.get());
        QVERIFY(compare);
        QCOMPARE(rowsOf(compare->oldPane()), (QStringList{"1 |" + shown, "2~|saved"}));
        QCOMPARE(rowsOf(compare->newPane()), (QStringList{"1 |" + shown, "2~|saved edited"}));
    }

    // A row of a million characters is drawn as far as it is in sight, at
    // the start and scrolled far along; what is drawn is where a layout of
    // the whole row puts it.
    void aLongRowIsDrawnAsFarAsItIsInSight()
    {
        QString line;
        // Tabs and quotes in each piece keep the row from being one simple run of letters.
        for (int i = 0; line.size() < 1'000'000; ++i)
            line += QStringLiteral("step %1\t= \"gate\";").arg(i);
        CompareWindow compare(nullptr, {QStringLiteral("Compare"), QStringLiteral("old"), QStringLiteral("new"),
                                        QStringLiteral("a\n") + line, QStringLiteral("b\n") + line});
        compare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&compare));
        QTRY_VERIFY(!compare.isComparing());
        ComparePane *pane = compare.oldPane();
        // Halfway along, a pane that drew from the row's start would send hundreds of thousands of
        // characters.
        for (int scrolled : {0, pane->horizontalScrollBar()->maximum() / 2}) {
            pane->horizontalScrollBar()->setValue(scrolled);
            DrawnTextCount drawn(pane->viewport()->size());
            pane->viewport()->render(&drawn);
            // 16,384 characters are under two percent of the row, yet far more than a viewport
            // shows, so the limit does not depend on the font.
            QVERIFY2(drawn.characters() < 16 * 1024,
                     qPrintable(QStringLiteral("%1 characters drawn").arg(drawn.characters())));
        }
    }

    // The ruler finds the characters where a layout of the whole row puts
    // them: past tabs, past a pair of surrogates that straddles a mark, far
    // along a long row.
    void rulerAgreesWithALayoutOfTheWholeRow()
    {
        // Eleven UTF-16 units are repeated until the text passes 2000, which gives 2002. The last
        // character lies outside the basic plane and takes two of them.
        QString text;
        while (text.size() < 2000)
            text += QStringLiteral("ab\tcd\u2400e\t\t") + QString::fromUtf8("\xF0\x9F\x98\x80");
        QFont font = QApplication::font();
        // With kerning a character's advance depends on its neighbour, and pieces measured apart
        // would not add up to the whole row.
        font.setKerning(false);
        // The extra pixel keeps the tab stops off whole multiples of the letter's width.
        const qreal tabStop = 3 * QFontMetricsF(font).horizontalAdvance(QLatin1Char('a')) + 1;
        QTextLayout whole(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTabStopDistance(tabStop);
        whole.setTextOption(option);
        whole.beginLayout();
        const QTextLine line = whole.createLine();
        whole.endLayout();
        quellmark::RowRuler ruler(font, tabStop);
        // Only a view of the text's own buffer, so the text has to stay unchanged while the ruler
        // is used.
        const std::u16string_view row(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()));
        for (int offset : {0, 2, 3, 7, 9, 255, 256, 257, 1024, 1500, int(text.size())}) {
            if (offset < text.size() && text[offset].isLowSurrogate())
                continue;
            // Half a pixel is allowed for the rounding of summed widths.
            QVERIFY2(qAbs(ruler.xOf(0, row, std::size_t(offset)) - line.cursorToX(offset)) < 0.5,
                     qPrintable(QStringLiteral("offset %1: %2, laid out %3")
                                    .arg(offset)
                                    .arg(ruler.xOf(0, row, std::size_t(offset)))
                                    .arg(line.cursorToX(offset))));
            // A quarter pixel past a character's left edge is still on that character. The ruler
            // may answer with the end of the row, but not with the second half of a surrogate
            // pair.
            const std::size_t under = ruler.offsetAt(0, row, line.cursorToX(offset) + 0.25);
            QVERIFY(under == std::size_t(text.size()) || !text[qsizetype(under)].isLowSurrogate());
        }
        QVERIFY(qAbs(ruler.width(0, row) - line.naturalTextWidth()) < 0.5);
        // The run has to cover the whole span from 5000 to 5300, and still be short enough that
        // drawing it does not depend on the row's length.
        const quellmark::RowRuler::Run run = ruler.inSight(0, row, 5000, 5300);
        QVERIFY(ruler.xOf(0, row, run.start) <= 5000 && ruler.xOf(0, row, run.end) >= 5300);
        QVERIFY(run.end - run.start < 300);
    }

    void noticeComparesTheFilesNewTextWithTheEdits()
    {
        openWindow();
        QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
        // The editor has an unsaved edit when the file changes, so the program cannot just take
        // the new text and has to ask.
        putText(func, editorLines({"edited"}));
        m_mission->write("func.txt", "outside\r\n");
        QFrame *notice = nullptr;
        // The notice is looked up again at each try, since it may be made only once the change is
        // noticed.
        QTRY_VERIFY_WITH_TIMEOUT((notice = func->findChild<QFrame *>(QStringLiteral("outsideChangeNotice")))
                                     && !notice->isHidden(),
                                 kShowsWithinMs);

        QPushButton *compareButton = buttonOn(notice, QStringLiteral("Compare"));
        QVERIFY(compareButton);
        QTest::mouseClick(compareButton, Qt::LeftButton);
        CompareWindow *compare = comparedWindow(m_window.get());
        QVERIFY(compare);
        QCOMPARE(textOf(named<QLabel>(compare, "OldHeading")), QStringLiteral("func.txt on disk"));
        QCOMPARE(textOf(named<QLabel>(compare, "NewHeading")), QStringLiteral("FUNC in the editor"));
        // Both sides differ from the text first loaded, so neither pane can have taken its line
        // from there.
        QCOMPARE(rowsOf(compare->oldPane()), QStringList{"1~|outside"});
        QCOMPARE(rowsOf(compare->newPane()), QStringList{"1~|edited"});
        QVERIFY2(!notice->isHidden(), "the notice stays for the answer");
        QVERIFY(buttonOn(notice, QStringLiteral("Reload")));
        QVERIFY(buttonOn(notice, QStringLiteral("Keep my edits")));
    }

private:
    void openWindow()
    {
        m_window = m_mission->openWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Declared before the window, since members are destroyed in reverse order and the window has
    // to go first here too.
    std::unique_ptr<MissionFolder> m_mission;
    std::unique_ptr<TForm1> m_window;
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// below it.
QTEST_MAIN(CompareWindowTest)
#include "compare_window_test.moc"
