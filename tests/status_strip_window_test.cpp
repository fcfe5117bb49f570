/*
 * Checks the strip that shows the mission's folder, the count of unsaved sections and the caret's
 * place, along with the marks and tooltips on the section tabs. Before each test a fresh window
 * opens on one of two small missions written to a temporary folder; the other is what the Open
 * command then gets. The helpers turn what the window shows into string lists, so a test edits,
 * saves or changes files and compares whole lists. Marks are listed in the order of kSections,
 * which is also the order of the tabs. Changes made to files from outside take time to show, so
 * those checks poll up to a limit.
 */
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <filesystem>

#include "mark_icons.h"
#include "section_editor.h"
#include "sections.h"
#include "window_fixtures.h"

using quellmark::kSections;

namespace {

// One entry for each section, in the order of kSections. marked() starts from this list and
// tabMarks() is compared with it whole, so its length has to match the number of sections.
const QStringList kNoMarks = {"", "", "", "", ""};
// Longer than any outside change takes to show.
constexpr int kShowsWithinMs = 5000;

// The mission is in a folder whose name says which one it is; the second
// one's name looks like markup where a folder's name may.
const char *const kFirstMission = "Dunes of Ash";
#ifdef Q_OS_WIN
// Windows allows no angle brackets in file names, so only the ampersand is tried there.
const char *const kSecondMission = "Second & mission";
#else
const char *const kSecondMission = "<b>Second & <i>mission";
#endif

std::string numberedLines(int count)
{
    std::string lines;
    for (int i = 1; i <= count; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    return lines;
}

QWidget *strip(QWidget *window)
{
    return named<QWidget>(window, "statusStrip");
}

// What the status line shows, left to right.
QStringList statusLine(QWidget *window)
{
    QStringList shown;
    // A part that is hidden or empty is left out rather than listed as empty, so positions shift:
    // with no unsaved edits the caret's place is the second entry, otherwise the third. Tests
    // therefore reach for first() and last().
    for (const char *part : {"statusFolder", "statusUnsaved", "statusCaret"}) {
        const auto *label = named<QLabel>(window, part);
        if (!label->isHidden() && !label->text().isEmpty())
            shown << label->text();
    }
    return shown;
}

// A tooltip as the author reads it: Qt takes one that looks like markup as markup.
QString shownTip(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    // Going through a document shows whether the name was escaped. Put in as it stands, "<b>Second
    // & <i>mission" would lose its tags here and no longer equal the folder's real path.
    QTextDocument shown;
    shown.setHtml(toolTip);
    return shown.toPlainText();
}

QStringList tabTips(const QTabWidget *pages)
{
    QStringList tips;
    for (int i = 0; i < pages->count(); ++i)
        tips << shownTip(pages->tabToolTip(i));
    return tips;
}

// The paths come in the order of kSections with the system's own separators, ready to compare with
// tabTips(), which goes by the order of the tabs.
QStringList sectionPaths(const std::string &folder)
{
    QStringList paths;
    for (const quellmark::Section &section : kSections)
        paths << QDir::toNativeSeparators(QString::fromStdString(folder + "/" + std::string(section.fileName)));
    return paths;
}

// The marks that a section's Save command calls for: one not saved shows a dot.
QStringList marksOfSaveCommands(QWidget *window)
{
    // This gives a dot or nothing, never "notice", so it can equal tabMarks() only while no tab
    // shows another program's change.
    QStringList marks;
    for (const quellmark::Section &section : kSections)
        marks << (named<QAction>(window, section.saveItem.data())->isEnabled() ? QStringLiteral("dot") : QString());
    return marks;
}

// QIcon has no comparison of its own, so icons are compared by their pixels. The fixed size and a
// device pixel ratio of 1 keep the images alike on any screen.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16), 1.0).toImage();
}

// The mark beside each tab's caption: "dot" for unsaved edits, "notice" for
// another program's change, "" for none.
QStringList tabMarks(QWidget *window)
{
    const auto *pages = named<QTabWidget>(window, "PageControl1");
    QStringList marks;
    // The tab is looked up by its section's sheet, not by its position, so each mark belongs to
    // the right section. An icon that is neither known mark becomes "other", which makes a
    // comparison fail instead of passing for no mark.
    for (const quellmark::Section &section : kSections) {
        const QIcon icon = pages->tabIcon(pages->indexOf(named<QWidget>(window, section.sheet.data())));
        if (icon.isNull())
            marks << QString();
        else if (imageOf(icon) == imageOf(quellmark::unsavedEditsMark()))
            marks << QStringLiteral("dot");
        else if (imageOf(icon) == imageOf(quellmark::outsideChangeMark()))
            marks << QStringLiteral("notice");
        else
            marks << QStringLiteral("other");
    }
    return marks;
}

// Builds the expected list from the few sections that carry a mark: {{2, "dot"}} gives {"", "",
// "dot", "", ""}. The numbers are positions in kSections, from 0 to 4.
QStringList marked(std::initializer_list<std::pair<int, const char *>> marks)
{
    QStringList all = kNoMarks;
    for (const auto &[section, mark] : marks)
        all[section] = QLatin1StringView(mark);
    return all;
}

// The name has to be one in kSections, spelled exactly so, because the search result is
// dereferenced as it is.
const quellmark::Section &sectionNamed(const QString &name)
{
    return *std::find_if(kSections.begin(), kSections.end(), [&](const quellmark::Section &section) {
        return name == QLatin1StringView(section.name.data());
    });
}

// isHidden() asks whether the notice itself was hidden, not whether it can be seen now. So a
// notice in a section whose tab is not on screen is found too.
QFrame *noticeOn(QPlainTextEdit *editor)
{
    auto *notice = editor->findChild<QFrame *>(QStringLiteral("outsideChangeNotice"));
    return notice && !notice->isHidden() ? notice : nullptr;
}

// The notice must not be null. A missing button fails the test, but QFAIL leaves only this
// function and the caller runs on, so later checks may fail as well.
void click(QFrame *notice, const QString &button)
{
    for (QPushButton *candidate : notice->findChildren<QPushButton *>()) {
        if (candidate->text() == button && !candidate->isHidden()) {
            QTest::mouseClick(candidate, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button ") + button));
}

// Gives the widget's place in the window's coordinates, so that widgets with different parents can
// be compared. The window has to be an ancestor of the widget, as mapTo() requires.
QRect inWindow(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

} // namespace

// Each test gets its own window and its own pair of missions, so edits, deleted files and resizing
// in one cannot reach the next.
class StatusStripWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolder>();
        // The second mission's sections are empty: loading them empties the
        // editors without a word of their carets.
        for (const char *mission : {kFirstMission, kSecondMission}) {
            std::filesystem::create_directory(m_folders->path() / mission);
            for (const quellmark::Section &section : kSections)
                m_folders->write(std::string(mission) + "/" + std::string(section.fileName),
                                 mission == kFirstMission ? numberedLines(20) : std::string());
        }
        // The window takes its first mission from the current folder, which is therefore switched
        // just for the construction and put back afterwards.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folders->path() / kFirstMission);
        const QString second = QString::fromStdString(m_folders->file(kSecondMission));
        // Stands in for the folder dialog: the Open command gets the second mission without
        // asking. The path is captured by value because the window keeps using the function after
        // init() has returned.
        m_window = std::make_unique<TForm1>(nullptr, [second](QWidget *, const QString &) { return second; });
        std::filesystem::current_path(previous);
        // Wide enough for every word of the line in any system's font;
        // what gives way in a narrow window is tried on its own.
        m_window->resize(1000, m_window->height());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_pages = named<QTabWidget>(m_window.get(), "PageControl1");
    }

    void cleanup()
    {
        // The window goes first, while the folder it works in still exists. m_pages points into
        // that window and is not valid again until the next init().
        m_window.reset();
        m_folders.reset();
    }

    void namesTheMissionFolder()
    {
        const auto *folder = named<QLabel>(m_window.get(), "statusFolder");
        QCOMPARE(statusLine(m_window.get()), QStringList({kFirstMission, "Ln 1, Col 1"}));
        QCOMPARE(shownTip(folder->toolTip()),
                 QDir::toNativeSeparators(QString::fromStdString(m_folders->file(kFirstMission))));

        QPlainTextEdit *crc = editorOf(m_window.get(), "CRCtxt");
        static_cast<SectionEditor *>(crc)->goToLine(5, 3);
        QTest::keyClicks(crc, "x");
        QCOMPARE(statusLine(m_window.get()), QStringList({kFirstMission, "1 section not saved", "Ln 5, Col 4"}));

        // Opening another mission with an edit pending asks once; Discard lets it go on. A second
        // question would show in the number of boxes.
        BoxAnswerer leaveEdits({QMessageBox::Discard});
        trigger(m_window.get(), "OpenMissionFolder");
        QCOMPARE(leaveEdits.boxes.size(), 1);
        QCOMPARE(statusLine(m_window.get()), QStringList({kSecondMission, "Ln 1, Col 1"}));
        QCOMPARE(shownTip(folder->toolTip()),
                 QDir::toNativeSeparators(QString::fromStdString(m_folders->file(kSecondMission))));
        // The tooltips have to follow to the new folder as well, and the discarded edit must leave
        // no mark behind.
        QCOMPARE(tabTips(m_pages), sectionPaths(m_folders->file(kSecondMission)));
        QCOMPARE(tabMarks(m_window.get()), kNoMarks);
    }

    void caretLineAndColumn_data()
    {
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("shown");
        QTestEventList none;
        QTest::newRow("at the start") << none << "Ln 1, Col 1";
        QTestEventList downAndEnd;
        downAndEnd.addKeyClick(Qt::Key_Down);
        downAndEnd.addKeyClick(Qt::Key_Down);
        downAndEnd.addKeyClick(Qt::Key_End);
        QTest::newRow("end of the third line") << downAndEnd << "Ln 3, Col 7";
        QTestEventList typed;
        typed.addKeyClicks("ab");
        QTest::newRow("after typing") << typed << "Ln 1, Col 3";
        QTestEventList newLine;
        newLine.addKeyClick(Qt::Key_End);
        newLine.addKeyClick(Qt::Key_Return);
        QTest::newRow("on a new line") << newLine << "Ln 2, Col 1";
        QTestEventList selectedUp;
        selectedUp.addKeyClick(Qt::Key_End, Qt::ControlModifier);
        selectedUp.addKeyClick(Qt::Key_Up, Qt::ShiftModifier);
        selectedUp.addKeyClick(Qt::Key_Right, Qt::ShiftModifier);
        QTest::newRow("where a selection ends") << selectedUp << "Ln 20, Col 2";
        QTestEventList lastLine;
        lastLine.addKeyClick(Qt::Key_End, Qt::ControlModifier);
        QTest::newRow("the empty line after the last") << lastLine << "Ln 21, Col 1";
    }

    void caretLineAndColumn()
    {
        QFETCH(QTestEventList, keys);
        QFETCH(QString, shown);
        // The keys go to the CRC editor, whose section is on screen when the window opens and
        // holds the 20 numbered lines.
        keys.simulate(editorOf(m_window.get(), "CRCtxt"));
        QCOMPARE(statusLine(m_window.get()).last(), shown);
    }

    // The caret shown is the one of the section on screen.
    void caretFollowsTheTabs()
    {
        auto *crc = static_cast<SectionEditor *>(editorOf(m_window.get(), "CRCtxt"));
        auto *func = static_cast<SectionEditor *>(editorOf(m_window.get(), "FUNCtxt"));
        crc->goToLine(7, 2);
        func->goToLine(12, 4);
        QCOMPARE(statusLine(m_window.get()).last(), "Ln 7, Col 2");
        m_pages->setCurrentIndex(2);
        QCOMPARE(statusLine(m_window.get()).last(), "Ln 12, Col 4");
        trigger(m_window.get(), "CRC1");
        QCOMPARE(statusLine(m_window.get()).last(), "Ln 7, Col 2");
        // Reverting loads FUNC's text again while CRC is on screen; whatever that does to FUNC's
        // caret must not reach the strip.
        trigger(m_window.get(), "RevertFUNC");
        QCOMPARE(statusLine(m_window.get()).last(), "Ln 7, Col 2");
    }

    // Steps: "type X" edits section X, on screen or not; "save X", "revert X"
    // and "undo X" are the menu's commands on X; "save all".
    void unsavedSectionsCountedAndMarked_data()
    {
        // The marks are given by position in kSections: 0 is CRC, 1 FLGS, 2 FUNC, 3 START and 4
        // SECTOR.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("nothing edited") << QStringList() << "" << kNoMarks;
        QTest::newRow("the section on screen") << QStringList({"type CRC"}) << "1 section not saved"
                                               << marked({{0, "dot"}});
        QTest::newRow("and one not on screen") << QStringList({"type CRC", "type FUNC"}) << "2 sections not saved"
                                               << marked({{0, "dot"}, {2, "dot"}});
        QTest::newRow("one of them saved") << QStringList({"type CRC", "type FUNC", "save FUNC"})
                                           << "1 section not saved" << marked({{0, "dot"}});
        QTest::newRow("all saved") << QStringList({"type CRC", "type SECTOR", "save all"}) << "" << kNoMarks;
        QTest::newRow("reverted") << QStringList({"type START", "type FLGS", "revert START"})
                                  << "1 section not saved" << marked({{1, "dot"}});
        // The program counts any change as an edit, as its Save command does.
        QTest::newRow("undone back to the saved text") << QStringList({"type CRC", "undo CRC"})
                                                       << "1 section not saved" << marked({{0, "dot"}});
        QTest::newRow("edited again after a save") << QStringList({"type FLGS", "save FLGS", "type FLGS"})
                                                   << "1 section not saved" << marked({{1, "dot"}});
    }

    void unsavedSectionsCountedAndMarked()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, count);
        QFETCH(QStringList, marks);
        const auto *sheets = m_pages->findChild<QStackedWidget *>();
        // Remembered before any mark appears, because an icon on a tab must not make the tab bar
        // taller and push the pages down.
        const QRect sheetsPlace = sheets->geometry();
        for (const QString &step : std::as_const(steps)) {
            // "type CRC" splits into the verb "type" and the object "CRC". "save all" is dealt
            // with before the lookup, as no section is named "all".
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString object = step.section(QLatin1Char(' '), 1);
            if (object == QStringLiteral("all")) {
                trigger(m_window.get(), "saveall");
                continue;
            }
            const quellmark::Section &section = sectionNamed(object);
            QPlainTextEdit *editor = editorOf(m_window.get(), section.editor.data());
            // A cursor on the document inserts at its start without needing focus, so it also
            // edits sections that are not on screen.
            if (verb == QStringLiteral("type"))
                QTextCursor(editor->document()).insertText(QStringLiteral("edit "));
            else if (verb == QStringLiteral("undo"))
                editor->undo();
            else
                trigger(m_window.get(),
                        verb == QStringLiteral("save") ? section.saveItem.data() : section.revertItem.data());
        }
        // An empty count stands for a part that is not shown, and statusLine() leaves such a part
        // out, so it is removed here too.
        QStringList expectedLine = {kFirstMission, count};
        expectedLine.removeAll(QString());
        // Only the folder and the count are compared, because the steps may also move the caret.
        QCOMPARE(statusLine(m_window.get()).mid(0, expectedLine.size()), expectedLine);
        QCOMPARE(tabMarks(m_window.get()), marks);
        // The marks are icons beside the captions; the captions themselves must stay the plain
        // section names.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(m_pages->tabText(i), QLatin1StringView(kSections[i].name.data()));
        QCOMPARE(sheets->geometry(), sheetsPlace);
    }

    // Another program's change to a section with edits shows on its tab,
    // on screen or not, until the author answers the notice.
    void outsideChangeMarksItsTab()
    {
        // FUNC is edited while CRC stays on screen, so everything below happens to a tab in the
        // background.
        QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
        QTextCursor(func->document()).insertText(QStringLiteral("edit "));
        QCOMPARE(tabMarks(m_window.get()), marked({{2, "dot"}}));

        m_folders->write(std::string(kFirstMission) + "/func.txt", "changed outside\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(tabMarks(m_window.get()), marked({{2, "notice"}}), kShowsWithinMs);
        // The change must neither switch the tab nor alter the count: the edits are still unsaved
        // although the notice has taken the dot's place.
        QCOMPARE(m_pages->currentIndex(), 0);
        QCOMPARE(statusLine(m_window.get()), QStringList({kFirstMission, "1 section not saved", "Ln 1, Col 1"}));
        // Keeping the edits answers the notice but saves nothing, so the dot comes back.
        click(noticeOn(func), QStringLiteral("Keep my edits"));
        QCOMPARE(tabMarks(m_window.get()), marked({{2, "dot"}}));

        // The text differs from the one just answered, so a new notice is due. Reload then drops
        // the edits, and both the mark and the count go.
        m_folders->write(std::string(kFirstMission) + "/func.txt", "changed again\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(tabMarks(m_window.get()), marked({{2, "notice"}}), kShowsWithinMs);
        click(noticeOn(func), QStringLiteral("Reload"));
        QCOMPARE(tabMarks(m_window.get()), kNoMarks);
        QCOMPARE(statusLine(m_window.get()), QStringList({kFirstMission, "Ln 1, Col 1"}));

        // A file deleted under a section without edits: its text is in no file.
        const std::string start = std::string(kFirstMission) + "/start.txt";
        const std::string startBytes = m_folders->read(start);
        std::filesystem::remove(m_folders->path() / start);
        QTRY_COMPARE_WITH_TIMEOUT(tabMarks(m_window.get()), marked({{3, "notice"}}), kShowsWithinMs);
        // Putting the same bytes back ends the difference, so the mark goes without anyone
        // answering the notice.
        m_folders->write(start, startBytes);
        QTRY_COMPARE_WITH_TIMEOUT(tabMarks(m_window.get()), kNoMarks, kShowsWithinMs);
    }

    // A section counts as not saved, on its tab and in the count, exactly
    // when its Save command and quitting say so: without edits too, when its
    // file is gone.
    void notSavedAsSaveAndQuitSay_data()
    {
        // whileOpen chooses between a file deleted under the open window and one missing from the
        // second mission before it is opened. The section column names the file that goes, which
        // need not be the section that ends up marked.
        QTest::addColumn<bool>("whileOpen");
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QString>("notSaved");
        QTest::newRow("file deleted, notice dismissed") << true << 4 << marked({{4, "dot"}}) << "SECTOR";
        // The load stops at the missing file: the lines read before it are
        // not taken for the file's.
        QTest::newRow("file missing when opened") << false << 2 << marked({{0, "dot"}}) << "CRC";
    }

    void notSavedAsSaveAndQuitSay()
    {
        QFETCH(bool, whileOpen);
        QFETCH(int, section);
        QFETCH(QStringList, marks);
        QFETCH(QString, notSaved);
        QPlainTextEdit *editor = editorOf(m_window.get(), kSections[section].editor.data());
        if (whileOpen) {
            std::filesystem::remove(m_folders->path() / kFirstMission / kSections[section].fileName);
            QTRY_VERIFY_WITH_TIMEOUT(noticeOn(editor), kShowsWithinMs);
            // While the notice shows, the tab carries its mark instead of the dot; dismissing it
            // lets the tab be compared with the Save command.
            click(noticeOn(editor), QStringLiteral("Dismiss"));
        } else {
            std::filesystem::remove(m_folders->path() / kSecondMission / kSections[section].fileName);
            // The second mission's files are empty, so CRC is given three lines. It is read before
            // the missing FUNC file and so has text that counts as not saved.
            m_folders->write(std::string(kSecondMission) + "/crc.txt", numberedLines(3));
            BoxAnswerer answerAll;
            trigger(m_window.get(), "OpenMissionFolder");
            // The mission counts as opened even though its load stopped part way.
            QCOMPARE(statusLine(m_window.get()).first(), kSecondMission);
        }
        QCOMPARE(tabMarks(m_window.get()), marks);
        QCOMPARE(marksOfSaveCommands(m_window.get()), marks);
        QCOMPARE(named<QLabel>(m_window.get(), "statusUnsaved")->text(), "1 section not saved");

        // Cancel keeps the window open, and the question's text shows which sections quitting
        // takes for unsaved: the same one that the tab and the Save command name.
        BoxAnswerer stay({QMessageBox::Cancel});
        m_window->close();
        QCOMPARE(stay.texts(), QStringList({"The edits in " + notSaved + " are not saved."}));
    }

    // The strip lies under the tabs, as wide as the pages, in the window's
    // first size and as it is resized; where the words don't all fit, the
    // count of unsaved sections gives way, as the tabs' marks say the same.
    void stripLiesUnderTheTabs_data()
    {
        QTest::addColumn<QSize>("outerSize");
        QTest::addColumn<bool>("countShown");
        QTest::newRow("first size") << QSize(544, 375) << true;
        QTest::newRow("larger") << QSize(900, 640) << true;
        QTest::newRow("narrow") << QSize(300, 200) << false;
    }

    void stripLiesUnderTheTabs()
    {
        QFETCH(QSize, outerSize);
        QFETCH(bool, countShown);
        QTextCursor(editorOf(m_window.get(), "FUNCtxt")->document()).insertText(QStringLiteral("edit "));
        // resize() takes the size without the frame, so the frame's share is taken off first. If
        // the frame added 16 by 39, an outer size of 544 by 375 would ask for 528 by 336.
        m_window->resize(outerSize - (m_window->frameGeometry().size() - m_window->size()));
        QTRY_COMPARE(m_window->frameGeometry().size(), outerSize);

        const QWidget *area = m_window->centralWidget();
        const QRect pages = m_pages->geometry();
        // A QRect made from two points includes both, and bottom() is the last row inside. The
        // strip thus starts on the row right after the pages and ends on the area's last row, with
        // no gap or overlap.
        QCOMPARE(strip(m_window.get())->geometry(),
                 QRect(QPoint(pages.left(), pages.bottom() + 1), QPoint(pages.right(), area->height() - 1)));
        // At the first size of 544 by 375 the pages measure 532 by 315, and the editor in the next
        // check 519 by 277.
        QCOMPARE(pages.size(), outerSize - QSize(12, 60));
        QCOMPARE(editorOf(m_window.get(), "CRCtxt")->size(), outerSize - QSize(25, 98));
        verifyWordsWhole(countShown ? 3 : 2);
        const QString folder = statusLine(m_window.get()).first();
        // In the narrow window the folder's name may be shortened with an ellipsis; at the other
        // sizes it has to be whole.
        QVERIFY2(folder == kFirstMission || (countShown == false && folder.contains(QChar(0x2026))), qPrintable(folder));
    }

    // Where the window's frame and menu bar leave no line's room under the
    // tabs, as on most desktops, the strip lies beside the last tab.
    void stripGoesBesideTheTabsWithoutRoomUnder()
    {
        m_window->resize(QSize(544, 375) - (m_window->frameGeometry().size() - m_window->size()));
        QTRY_COMPARE(m_window->frameGeometry().width(), 544);
        QTextCursor(editorOf(m_window.get(), "FUNCtxt")->document()).insertText(QStringLiteral("edit "));
        QMenuBar *menu = m_window->menuBar();
        // Taken while the strip still lies under the tabs. Making the menu bar taller by this much
        // uses up just the room the strip had, and the same number undoes it at the end.
        const int roomUnder = strip(m_window.get())->height();
        menu->setFixedHeight(menu->height() + roomUnder);
        // The new layout may come only with later events. The pages reaching the area's last row
        // shows that no room is left below them.
        QTRY_VERIFY(m_pages->geometry().bottom() >= m_window->centralWidget()->height() - 1);

        const QWidget *status = strip(m_window.get());
        const QTabBar *tabs = m_pages->tabBar();
        // tabRect() is in the tab bar's coordinates, so its corner is mapped to the window before
        // it is compared with the strip's place.
        const QRect lastTab(tabs->mapTo(m_window.get(), tabs->tabRect(tabs->count() - 1).topLeft()),
                            tabs->tabRect(tabs->count() - 1).size());
        const QRect place = inWindow(status, m_window.get());
        QVERIFY(inWindow(m_pages, m_window.get()).contains(place));
        QVERIFY(place.left() > lastTab.right());
        QCOMPARE(place.top(), lastTab.top());
        QVERIFY(!place.intersects(inWindow(m_pages->findChild<QStackedWidget *>(), m_window.get())));
        // The strip now overlaps the tab widget, so this checks that it lies on top: the widget
        // found at its centre has to be the folder's label.
        QCOMPARE(m_window->childAt(place.center()), named<QLabel>(m_window.get(), "statusFolder"));
        verifyWordsWhole(2);

        // With more width beside the tabs there may be room for the count again, so up to three
        // parts are allowed.
        m_window->resize(900, m_window->height());
        QTRY_COMPARE(m_window->width(), 900);
        verifyWordsWhole(3);
        QCOMPARE(statusLine(m_window.get()).first(), kFirstMission);
        QCOMPARE(statusLine(m_window.get()).last(), "Ln 1, Col 1");

        // Narrower, the caret's place gives way too, rather than show its end.
        static_cast<SectionEditor *>(editorOf(m_window.get(), "CRCtxt"))->goToLine(3, 5);
        m_window->resize(420, m_window->height());
        QTRY_COMPARE(m_window->width(), 420);
        verifyWordsWhole(1);

        // With the menu bar back at its old height the strip has to return below the tabs, at the
        // height it had there.
        menu->setFixedHeight(menu->height() - roomUnder);
        QTRY_COMPARE(strip(m_window.get())->height(), roomUnder);
    }

private:
    // At most so many parts show, as many as a system's font leaves room
    // for, each whole and inside the strip; the count gives way first.
    void verifyWordsWhole(int parts)
    {
        const QWidget *status = strip(m_window.get());
        const QStringList line = statusLine(m_window.get());
        // This is an upper limit, as fonts differ in width. A failed check here leaves only this
        // function, not the test that called it.
        QVERIFY2(line.size() <= parts, qPrintable(line.join('|')));
        // With two parts showing, the second has to be the caret's place, which proves that the
        // count was the one to give way.
        if (line.size() == 2)
            QVERIFY2(line.last().startsWith("Ln "), qPrintable(line.join('|')));
        for (const QLabel *label : status->findChildren<QLabel *>()) {
            if (label->isHidden() || label->text().isEmpty())
                continue;
            QVERIFY2(status->rect().contains(label->geometry()), qPrintable(label->text()));
            // A label can lie inside the strip and still cut its text, so the text's own width is
            // measured against the label's.
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
        }
    }

    std::unique_ptr<TestFolder> m_folders;
    std::unique_ptr<TForm1> m_window;
    // Not owned: the window deletes it, and init() sets it anew for each test.
    QTabWidget *m_pages = nullptr;
};

QTEST_MAIN(StatusStripWindowTest)
#include "status_strip_window_test.moc"
