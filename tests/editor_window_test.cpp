/*
 * Drives the mission editor's main window as a user would: a test writes section files into a
 * mission folder, opens the window on it, types or triggers actions by object name, then compares
 * the editors, the enabled commands, the message boxes and the bytes on disk. A box answerer
 * stands in for the user wherever a box is expected, so it has to exist before the step that opens
 * the box. Sections come in the fixed order CRC, FLGS, FUNC, START, SECTOR, and the load, Revert
 * All and Save All checks depend on that order. One test works on a section editor alone, with no
 * window or folder.
 */
#include <QActionGroup>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>

#include "section_editor.h"
#include "window_fixtures.h"

namespace {

const QString kTitle = QStringLiteral("Quellmark for Vellarion mission compiler");

// The raw text separates blocks with U+2029 and keeps no-break spaces, which toPlainText would
// turn into plain spaces. A file that ends in CRLF therefore shows a trailing U+2029:
// "C1\r\nC2\r\n" reads as C1, U+2029, C2, U+2029.
QString textOf(QObject *window, const char *editor)
{
    return editorOf(window, editor)->document()->toRawText();
}

} // namespace

// Qt Test runs the private slots as tests, and a failed QCOMPARE or QVERIFY leaves its slot at
// once, so later steps in a slot may rely on the earlier checks. The window tests build their own
// folder and window, so none depends on what another left behind.
class EditorWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. The missing-file test compares a box title with this same
    // string, so the name has to be set before a window shows a box.
    void initTestCase() { QApplication::setApplicationName(kTitle); }

    void startsWithEveryFileLoadedAndNothingChanged()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        // Created before the window, so a box shown during the load would be recorded here and
        // fail the next check.
        BoxAnswerer boxes;
        const auto window = folder.openWindow();
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("C1\u2029C2\u2029"));
        QCOMPARE(textOf(window.get(), "SECTORtxt"), QStringLiteral("X1\u2029"));
        QCOMPARE(named<QTabWidget>(window.get(), "PageControl1")->currentWidget()->objectName(), "CRCsheet");
        QVERIFY(named<QAction>(window.get(), "CRC1")->isChecked());
        QCOMPARE(enabledCommands(window.get()), QStringList());
        // Filling the editors must leave no undo step, or the first Undo would empty a freshly
        // loaded section.
        QVERIFY(!editorOf(window.get(), "CRCtxt")->document()->isUndoAvailable());
    }

    // Guards the way from bytes to text and back: whatever byte a line can hold must come out of a
    // save as it went in.
    void everyByteSurvivesTheEditor()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const std::string file = everyByteALineCanHold() + "\r\n" + everyByteALineCanHold() + "\r\n";
        folder.write("func.txt", file);
        const auto window = folder.openWindow();
        QPlainTextEdit *editor = editorOf(window.get(), "FUNCtxt");
        // The four letters typed in a row merge into one undo step, so the single undo below
        // removes them all. Had any stayed, or had the edit altered other characters, the saved
        // file would differ.
        QTest::keyClicks(editor, "edit");
        editor->undo();
        trigger(window.get(), "SaveFUNC");
        QCOMPARE(folder.read("func.txt"), file);
    }

    // The load goes section by section and stops at the first file it cannot find. Here flgs.txt
    // is absent, so CRC is loaded, while FUNC stays empty although func.txt exists.
    void missingFileStopsTheLoadAndLaterSectionsStayUnbound()
    {
        MissionFolder folder;
        folder.write("crc.txt", "C1\r\nC2\r\n");
        folder.write("func.txt", "U1\r\n");
        // The load's error, then the question before Save All overwrites a changed file.
        BoxAnswerer boxes({QMessageBox::Ok, QMessageBox::Save});
        const auto window = folder.openWindow();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, kTitle);
        QCOMPARE(boxes.boxes[0].text, "File not found.");
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("C1\u2029C2\u2029"));
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QString());
        // The failed load leaves CRC's commands and both All commands enabled before anything is
        // typed. The comparison also checks the order of the names: reverts first, then saves.
        const QStringList crcChanged{"RevertCRC", "revartall", "SaveCRC", "saveall"};
        QCOMPARE(enabledCommands(window.get()), crcChanged);

        QTest::keyClicks(editorOf(window.get(), "CRCtxt"), "e");
        // Written after the load, so Save All finds the file different from what it read and asks
        // before overwriting it. That question is the second box, boxes[1].
        folder.write("crc.txt", "changed on disk\r\n");
        trigger(window.get(), "saveall");
        QCOMPARE(boxes.boxes[1].informativeText, "crc.txt\n\nSaving overwrites those changes.");
        // Save All writes CRC, goes on through FLGS, and then fails on a section that the load
        // never reached. The error comes after the sections before it are saved, so crc.txt holds
        // the typed "e" while func.txt keeps its U1.
        QCOMPARE(boxes.texts().last(), "I/O error 102.");
        QCOMPARE(folder.read("crc.txt"), "eC1\r\nC2\r\n");
        QCOMPARE(folder.read("flgs.txt"), "");
        QCOMPARE(folder.read("func.txt"), "U1\r\n");
        QCOMPARE(enabledCommands(window.get()), crcChanged);

        // Typing does not bind the section to its file: its own Save fails with the same error as
        // Save All did.
        QTest::keyClicks(editorOf(window.get(), "FUNCtxt"), "x");
        trigger(window.get(), "SaveFUNC");
        QCOMPARE(boxes.texts().last(), "I/O error 102.");
        // The four boxes are the load error, the overwrite question, and one I/O error each for
        // Save All and SaveFUNC.
        QCOMPARE(boxes.boxes.size(), 4);
    }

    // A section's own Revert and Save go off once it is saved, but the two All commands stay on
    // until Save All has run, even though no edit is left to save.
    void changesEnableTheirCommandsUntilSaved()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        QTest::keyClicks(editorOf(window.get(), "FUNCtxt"), "x");
        QCOMPARE(enabledCommands(window.get()), QStringList({"RevertFUNC", "revartall", "SaveFUNC", "saveall"}));

        trigger(window.get(), "SaveFUNC");
        QCOMPARE(folder.read("func.txt"), "xU1\r\n");
        // Compile still warns: saving one section leaves the unsaved indicator on.
        QCOMPARE(enabledCommands(window.get()), QStringList({"revartall", "saveall"}));

        trigger(window.get(), "saveall");
        QCOMPARE(enabledCommands(window.get()), QStringList());
    }

    // Qt Test calls this first and then runs the test of the same name once per row. The column
    // names and types must match the QFETCH lines there.
    void revertIsOneStepThatUndoTakesBack_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("changedAfterRevert");
        QTest::addColumn<QStringList>("undoneIn");
        const QStringList crcChanged{"RevertCRC", "revartall", "SaveCRC", "saveall"};
        // Revert touches START alone, so CRC's commands stay enabled and only START needs an Undo.
        // Revert All reloads both, so nothing is enabled afterwards and each of the two sections
        // needs its own Undo.
        QTest::newRow("Revert") << "revertstart" << crcChanged << QStringList{"START1"};
        QTest::newRow("Revert All") << "revartall" << QStringList() << QStringList{"START1", "CRC1"};
    }

    // Each section's reload is one step in its own editor: one Undo brings
    // its edits back, as edits, changed and unsaved again.
    void revertIsOneStepThatUndoTakesBack()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, changedAfterRevert);
        QFETCH(QStringList, undoneIn);
        MissionFolder folder;
        writeSampleMission(folder);
        // An empty file makes the reverted text empty, so the revert has to remove everything
        // typed and the undo has to bring all of it back.
        folder.write("start.txt", "");
        const auto window = folder.openWindow();
        QTest::keyClicks(editorOf(window.get(), "STARTtxt"), "typed");
        QTest::keyClicks(editorOf(window.get(), "CRCtxt"), "typed");

        trigger(window.get(), command.toLatin1().constData());
        QCOMPARE(textOf(window.get(), "STARTtxt"), QString());
        QCOMPARE(enabledCommands(window.get()), changedAfterRevert);

        for (const QString &select : undoneIn) {
            // Undo acts on one section at a time, so the section is selected first.
            trigger(window.get(), select.toLatin1().constData());
            trigger(window.get(), "Undo");
        }
        QCOMPARE(textOf(window.get(), "STARTtxt"), QStringLiteral("typed"));
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("typedC1\u2029C2\u2029"));
        QCOMPARE(enabledCommands(window.get()), QStringList({"RevertCRC", "revertstart", "revartall", "SaveCRC",
                                                             "savestart", "saveall"}));

        // The text is the author's again: a save asks before it writes over
        // another program's change to its file.
        folder.write("start.txt", "written elsewhere\r\n");
        // Only start.txt was changed from outside, so a single question is expected, although Save
        // All writes both sections.
        BoxAnswerer boxes({QMessageBox::Save});
        trigger(window.get(), "saveall");
        QCOMPARE(boxes.texts(), QStringList({"These files changed on disk since Quellmark read them:"}));
        // The editor holds "typed" with no line end after it; the save adds the closing CRLF.
        QCOMPARE(folder.read("start.txt"), "typed\r\n");
        QCOMPARE(folder.read("crc.txt"), "typedC1\r\nC2\r\n");
        QCOMPARE(enabledCommands(window.get()), QStringList());
    }

    void replacingTheTextChangesWhatDiffersInOneStep_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("caretOn");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("typed at the start") << QStringLiteral("xC1\u2029C2\u2029") << QStringLiteral("C1\nC2\n")
                                            << QStringLiteral("C2") << QStringLiteral("C2");
        // The caret starts on "d", the second line. Four characters go in before it, and "d"
        // becomes the fourth line, yet the caret has to stay on the second, now "b". The other
        // cursor has to move along with "d".
        QTest::newRow("lines gone in the middle") << QStringLiteral("a\u2029d") << QStringLiteral("a\nb\nc\nd")
                                                  << QStringLiteral("b") << QStringLiteral("d");
        // Both emoji are surrogate pairs with the same first half, D83D, and differ only in the
        // second, DE00 against DE01. A comparison by single QChar would find a change in the
        // middle of a character.
        QTest::newRow("a character made of two halves")
            << QStringLiteral("a\u2029\U0001F600b\u2029end") << QStringLiteral("a\n\U0001F601b\nend")
            << QStringLiteral("\U0001F601b") << QStringLiteral("end");
    }

    // Only what differs is replaced, in one step that Undo takes back: the
    // caret keeps its line (the second), and a place in the text after the
    // change stays on its text.
    void replacingTheTextChangesWhatDiffersInOneStep()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, caretOn);
        QFETCH(QString, lastLine);
        SectionEditor editor;
        // setPlainText clears the undo history, so the replacement below is the only step that can
        // be on it.
        editor.setPlainText(before);
        editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(1)));
        // find returns a cursor that selects the match. As a cursor of the document, it is moved
        // by Qt as text before it is inserted or removed, which shows whether the replacement left
        // the unchanged lines alone.
        const QTextCursor onLastLine(editor.document()->find(lastLine));
        editor.replaceAllText(after);
        QCOMPARE(editor.document()->toRawText(), QString(after).replace(u'\n', u'\u2029'));
        QCOMPARE(editor.textCursor().block().text(), caretOn);
        QCOMPARE(onLastLine.block().text(), lastLine);
        editor.undo();
        QCOMPARE(editor.document()->toRawText(), before);
        // Nothing left to undo after one undo proves that the whole replacement was a single step.
        QVERIFY(!editor.document()->isUndoAvailable());
    }

    // An error must not cost the author anything: after a failed save or revert the typed text is
    // still there and the section's commands stay enabled for another try.
    void failedSaveAndRevertKeepTheSectionChanged()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        BoxAnswerer boxes;

        QTest::keyClicks(editorOf(window.get(), "FLGStxt"), "x");
        std::filesystem::remove(folder.path() / "flgs.txt");
        // A folder with the file's name makes the write fail without any change to permissions.
        std::filesystem::create_directory(folder.path() / "flgs.txt");
        trigger(window.get(), "SaveFLGS");
        QCOMPARE(boxes.texts(), QStringList({"File access denied."}));
        QCOMPARE(textOf(window.get(), "FLGStxt"), QStringLiteral("xF1\u2029"));
        QVERIFY(named<QAction>(window.get(), "SaveFLGS")->isEnabled());

        QTest::keyClicks(editorOf(window.get(), "FUNCtxt"), "x");
        std::filesystem::remove(folder.path() / "func.txt");
        trigger(window.get(), "RevertFUNC");
        QCOMPARE(boxes.texts().last(), "File not found.");
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QStringLiteral("xU1\u2029"));
        // FLGS from the failed save and FUNC from the failed revert both still count as changed.
        QCOMPARE(enabledCommands(window.get()),
                 QStringList({"RevertFLGS", "RevertFUNC", "revartall", "SaveFLGS", "SaveFUNC", "saveall"}));
    }

    void aRevertThatCannotReadTheFileKeepsTheText_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("crcAfter");
        QTest::newRow("Revert, the file deleted") << "RevertFUNC" << false << "File not found."
                                                  << QStringLiteral("yC1\u2029C2\u2029");
        // Revert All takes CRC first, then fails at FUNC and never gets to SECTOR. CRC therefore
        // loses its "y" in this row, while in the row above, where only FUNC is reverted, it keeps
        // it.
        QTest::newRow("Revert All, a folder in the file's place")
            << "revartall" << true << "File access denied." << QStringLiteral("C1\u2029C2\u2029");
    }

    // The sections before the one that failed are reverted, those after it
    // untouched; the one that failed keeps its text, its undo steps and its
    // commands, as nothing was read into it.
    void aRevertThatCannotReadTheFileKeepsTheText()
    {
        QFETCH(QString, command);
        QFETCH(bool, folderInItsPlace);
        QFETCH(QString, message);
        QFETCH(QString, crcAfter);
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        QTest::keyClicks(editorOf(window.get(), "CRCtxt"), "y");
        QTest::keyClicks(editorOf(window.get(), "FUNCtxt"), "x");
        QTest::keyClicks(editorOf(window.get(), "SECTORtxt"), "z");
        std::filesystem::remove(folder.path() / "func.txt");
        if (folderInItsPlace)
            std::filesystem::create_directory(folder.path() / "func.txt");

        BoxAnswerer boxes;
        trigger(window.get(), command.toLatin1().constData());
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(textOf(window.get(), "CRCtxt"), crcAfter);
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QStringLiteral("xU1\u2029"));
        QCOMPARE(textOf(window.get(), "SECTORtxt"), QStringLiteral("zX1\u2029"));
        // The list is the same for both rows: after a Revert All that failed partway, CRC's
        // commands are still enabled although its text is already back to that of the file.
        QCOMPARE(enabledCommands(window.get()), QStringList({"RevertCRC", "RevertFUNC", "revertSECTOR", "revartall",
                                                             "SaveCRC", "SaveFUNC", "savesector", "saveall"}));
        // Undo still removes the typed "x", so the failed revert neither cleared the history nor
        // added a step to it.
        editorOf(window.get(), "FUNCtxt")->undo();
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QStringLiteral("U1\u2029"));
    }

    // A save cut short may have left the last text of a section only in its
    // temporary file: the author learns where it is, once.
    void aLeftoverThatMayHoldALaterTextIsNamedOnce()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const std::string leftover = goneWritersTemporary("crc.txt", 1);
        folder.write(leftover, "C1\r\nC2 later\r\n");
        // Makes crc.txt an hour older than the leftover, which is what lets the leftover count as
        // a possibly later text. Without it, the two times would depend on how fast the files were
        // written.
        std::filesystem::last_write_time(folder.path() / "crc.txt",
                                         std::filesystem::last_write_time(folder.path() / leftover) - std::chrono::hours(1));
        const auto window = folder.openWindow();
        BoxAnswerer boxes;

        QTest::keyClicks(editorOf(window.get(), "CRCtxt"), "x");
        trigger(window.get(), "SaveCRC");
        QCOMPARE(boxes.texts(),
                 QStringList({QStringLiteral("A save of CRC that did not finish left a file that may hold a later "
                                             "text than crc.txt had: %1. It stays there until CRC is saved again.")
                                  .arg(QString::fromStdString(folder.file(leftover)))}));
        // The first save reports the leftover but must not delete it, as the author has only just
        // learned where it is.
        QCOMPARE(folder.read(leftover), "C1\r\nC2 later\r\n");
        QCOMPARE(folder.read("crc.txt"), "xC1\r\nC2\r\n");

        QTest::keyClicks(editorOf(window.get(), "CRCtxt"), "y");
        trigger(window.get(), "saveall");
        // The second save shows no further box, and the listing below shows that it removed the
        // leftover, as the message had announced.
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(folder.listing(), "SECTOR.txt crc.txt flgs.txt func.txt start.txt ");
    }

    void aCharacterAFileCannotHoldIsRefusedAndNothingWritten_data()
    {
        QTest::addColumn<QString>("command");
        // The section is an index into the three parallel arrays in the test, so 4 is SECTOR and 2
        // is FUNC. The arrays must keep the same order.
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::newRow("Save of the section on screen")
            << "savesector" << 4
            << QStringLiteral("SECTOR was not saved: line 2, column 4 holds the character \u201c\u2192\u201d "
                              "(U+2192), which a section file cannot store.")
            << 2 << 4;
        QTest::newRow("Save All, the section on another tab")
            << "saveall" << 2
            << QStringLiteral("FUNC was not saved: line 2, column 4 holds the character \u201c\u2192\u201d "
                              "(U+2192), which a section file cannot store.")
            << 2 << 4;
    }

    // The message names the character's line and column, and the caret
    // waits on it, its tab in front.
    void aCharacterAFileCannotHoldIsRefusedAndNothingWritten()
    {
        QFETCH(QString, command);
        QFETCH(int, section);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(int, column);
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        BoxAnswerer boxes;
        const char *const editors[] = {"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt", "SECTORtxt"};
        const char *const files[] = {"crc.txt", "flgs.txt", "func.txt", "start.txt", "SECTOR.txt"};
        const char *const saves[] = {"SaveCRC", "SaveFLGS", "SaveFUNC", "savestart", "savesector"};
        const std::string before = folder.read(files[section]);
        QPlainTextEdit *editor = editorOf(window.get(), editors[section]);
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(QStringLiteral("go \u2192 north"));
        // Moves the caret away from the arrow, and the next step brings the CRC tab to the front.
        // The checks on caret and tab can then pass only if the refused save moved both.
        editor->moveCursor(QTextCursor::Start);
        trigger(window.get(), "CRC1");

        trigger(window.get(), command.toLatin1().constData());
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(folder.read(files[section]), before);
        QVERIFY(named<QAction>(window.get(), saves[section])->isEnabled());
        QCOMPARE(named<QTabWidget>(window.get(), "PageControl1")->currentWidget(), editor->parentWidget());
        const QTextCursor caret = editor->textCursor();
        // Blocks and positions count from 0, the line and column in the message from 1.
        QCOMPARE(caret.blockNumber() + 1, line);
        QCOMPARE(caret.positionInBlock() + 1, column);
        QCOMPARE(editor->document()->characterAt(caret.position()), QChar(0x2192));
    }

    // Shift+Enter puts a line separator, U+2028, inside the block instead of starting a new one.
    // The save has to write it as CRLF like any other line end, and keep byte A0 rather than turn
    // it into a space.
    void shiftEnterEndsALineAndNoBreakSpacesStay()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        // The literal is split because a hex escape takes every hex digit that follows: in one
        // piece, the "b" would become part of the number.
        folder.write("crc.txt", "a\xa0" "b\r\n");
        const auto window = folder.openWindow();
        QPlainTextEdit *editor = editorOf(window.get(), "CRCtxt");
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, "c");
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, "d");
        trigger(window.get(), "SaveCRC");
        QCOMPARE(folder.read("crc.txt"), "a\xa0" "b\r\nc\r\nd\r\n");
    }

    // The check mark follows the Select commands only. Changing the page by tab or keyboard leaves
    // it where the last Select put it.
    void selectMovesTheCheckMarkAndTabsDoNot()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        auto *pages = named<QTabWidget>(window.get(), "PageControl1");
        trigger(window.get(), "SECTOR1");
        QCOMPARE(pages->currentWidget()->objectName(), "SECTORSheet");
        QVERIFY(named<QAction>(window.get(), "SECTOR1")->isChecked());
        QVERIFY(!named<QAction>(window.get(), "CRC1")->isChecked());

        pages->setCurrentIndex(1);
        QCOMPARE(pages->currentWidget()->objectName(), "FLGSsheet");
        QVERIFY(named<QAction>(window.get(), "SECTOR1")->isChecked());

        pages->setCurrentIndex(4);
        // Ctrl+Tab on the last page wraps round to the first, and the step back below wraps from
        // the first to the last. Qt reports Tab with Shift as Key_Backtab, hence the different key
        // there.
        QTest::keyClick(editorOf(window.get(), "SECTORtxt"), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pages->currentWidget()->objectName(), "CRCsheet");
        QTest::keyClick(editorOf(window.get(), "CRCtxt"), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pages->currentWidget()->objectName(), "SECTORSheet");
        QVERIFY(named<QAction>(window.get(), "SECTOR1")->isChecked());
    }

    void resizingFollowsTheOuterSize()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        window->show();
        // resize sets the size without the frame, so the frame's share is measured on the shown
        // window and subtracted to get an outer size of exactly 800 by 600.
        const QSize frame = window->frameGeometry().size() - window->size();
        window->resize(QSize(800, 600) - frame);
        QCOMPARE(window->frameGeometry().size(), QSize(800, 600));
        // The tab widget is 12 narrower and 60 lower than the outer size, and the editor another
        // 13 and 38 smaller: 800 - 12 - 13 = 775 and 600 - 60 - 38 = 502.
        QCOMPARE(named<QTabWidget>(window.get(), "PageControl1")->size(), QSize(788, 540));
        QCOMPARE(editorOf(window.get(), "FUNCtxt")->size(), QSize(775, 502));

        // At 20 by 40 the same margins would give negative sizes, such as 40 - 60 for the tab
        // widget's height, and these have to end at 0.
        window->resize(QSize(20, 40) - frame);
        QCOMPARE(named<QTabWidget>(window.get(), "PageControl1")->height(), 0);
        QCOMPARE(editorOf(window.get(), "FUNCtxt")->size(), QSize(0, 0));
    }

    // close returns false when the window refuses to close. After a successful close the same
    // window is shown again with its text intact, so one window serves for all the answers in
    // turn.
    void quittingWithUnsavedEditsAsksFirst()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        window->show();
        QVERIFY(window->close());

        window->show();
        QTest::keyClicks(editorOf(window.get(), "CRCtxt"), "x");
        {
            // Each answerer lives in its own block, so its answers and recorded boxes belong to
            // one attempt to close.
            BoxAnswerer stay({QMessageBox::Cancel});
            QVERIFY(!window->close());
            QCOMPARE(stay.boxes.size(), 1);
        }
        {
            // Saving fails: the error shows and the window stays open.
            std::filesystem::remove(folder.path() / "crc.txt");
            std::filesystem::create_directory(folder.path() / "crc.txt");
            BoxAnswerer saveFails({QMessageBox::SaveAll});
            QVERIFY(!window->close());
            QCOMPARE(saveFails.texts().last(), "File access denied.");
            std::filesystem::remove(folder.path() / "crc.txt");
        }
        {
            BoxAnswerer save({QMessageBox::SaveAll});
            QVERIFY(window->close());
            QCOMPARE(folder.read("crc.txt"), "xC1\r\nC2\r\n");
        }
        window->show();
        QTest::keyClicks(editorOf(window.get(), "CRCtxt"), "y");
        BoxAnswerer discard({QMessageBox::Discard});
        QVERIFY(window->close());
        // Unchanged since the save before it: the discarded "y" never reached the file.
        QCOMPARE(folder.read("crc.txt"), "xC1\r\nC2\r\n");
    }

    void theQuestionBeforeLeavingNamesTheEditedSections_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<QStringList>("savedOneByOne");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("details");
        const QString beforeQuitting = QStringLiteral("Save all sections before quitting?");
        QTest::newRow("quit, one section") << "Quit" << QStringList{"FUNCtxt"} << QStringList()
                                           << "The edits in FUNC are not saved." << beforeQuitting;
        // SECTOR is edited before FUNC, but the question names them in section order, not in the
        // order of editing.
        QTest::newRow("open, two sections")
            << "OpenMissionFolder" << QStringList{"SECTORtxt", "FUNCtxt"} << QStringList()
            << "The edits in FUNC and SECTOR are not saved."
            << "Save all sections before opening another mission folder?";
        QTest::newRow("quit, three sections, one saved")
            << "Quit" << QStringList{"CRCtxt", "FLGStxt", "FUNCtxt", "SECTORtxt"} << QStringList{"SaveFLGS"}
            << "The edits in CRC, FUNC and SECTOR are not saved." << beforeQuitting;
        // Saved one by one: the All commands stay enabled, with nothing to lose.
        QTest::newRow("quit, every edit saved")
            << "Quit" << QStringList{"CRCtxt", "FUNCtxt"} << QStringList{"SaveCRC", "SaveFUNC"} << QString()
            << QString();
    }

    void theQuestionBeforeLeavingNamesTheEditedSections()
    {
        QFETCH(QString, leave);
        QFETCH(QStringList, edited);
        QFETCH(QStringList, savedOneByOne);
        QFETCH(QString, question);
        QFETCH(QString, details);
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        window->show();
        for (const QString &editor : edited)
            QTest::keyClicks(editorOf(window.get(), editor.toLatin1().constData()), "e");
        for (const QString &save : savedOneByOne)
            trigger(window.get(), save.toLatin1().constData());

        BoxAnswerer boxes({QMessageBox::Cancel});
        trigger(window.get(), leave.toLatin1().constData());
        // An empty question stands for the row where nothing is left to lose: no box may appear
        // and the window has to be gone. The checks after this branch would read a box that does
        // not exist.
        if (question.isEmpty()) {
            QVERIFY(boxes.boxes.isEmpty());
            QVERIFY(!window->isVisible());
            return;
        }
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, question);
        QCOMPARE(boxes.boxes[0].informativeText, details);
        QVERIFY(window->isVisible());
    }

    // Help > Licenses comes after the About box and shows each license,
    // read-only, from the program itself.
    void licensesFollowTheAboutBox()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        QStringList helpItems;
        for (const QAction *item : named<QMenu>(window.get(), "help")->actions())
            helpItems << item->objectName();
        QCOMPARE(helpItems,
                 QStringList({"howtouse", "helpcode", "CompilerOutput", "KeyboardShortcuts", "About", "Licenses"}));

        QStringList shown;
        // Triggering Licenses does not return while the modal dialog is open, so the inspection is
        // queued first and runs inside the dialog's own event loop. The reject at its end closes
        // the dialog and lets the trigger below return; only then is the collected list compared.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *pages = dialog->findChild<QTabWidget *>();
            for (int i = 0; i < pages->count(); ++i) {
                auto *text = qobject_cast<QPlainTextEdit *>(pages->widget(i));
                QVERIFY(text->isReadOnly());
                // Keeps the tab's title and the first line of its text, enough to tell that each
                // tab shows the right license.
                shown << pages->tabText(i) + ": " + text->toPlainText().section(QLatin1Char('\n'), 0, 0).trimmed();
            }
            dialog->reject();
        });
        trigger(window.get(), "Licenses");
        QCOMPARE(shown, QStringList({
            "Quellmark: MIT License",
            "Qt: Qt",
            "Qt's libraries: Libraries inside the static Qt of quellmark.exe, and their licenses,",
            "LGPL-3.0: GNU LESSER GENERAL PUBLIC LICENSE",
            "GPL-3.0: GNU GENERAL PUBLIC LICENSE",
            "dtl: dtl",
            "zlib: zlib",
        }));
    }
};

// Creates the QApplication that widgets need and runs the slots. As the class is declared in this
// source file, its moc output has to be included here, after the declaration.
QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
