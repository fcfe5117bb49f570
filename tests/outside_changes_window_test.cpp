#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "section_editor.h"
#include "window_fixtures.h"

namespace {

enum class DiskEvent { RemadeOtherBytes, RemadeSameBytes, MissingAtStart, FolderAwayAndBack, SameTextOtherBytes, ChangedBeforeSaveAll };

const char *const kEditors[] = {"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt", "SECTORtxt"};
const char *const kFiles[] = {"crc.txt", "flgs.txt", "func.txt", "start.txt", "SECTOR.txt"};
// Longer than any change takes to show.
constexpr int kShowsWithinMs = 5000;
constexpr int kQuietMs = 2500;

// `count` numbered lines, in the section format and as the editor holds them.
std::string fileLines(const std::string &prefix, int count)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += prefix + std::to_string(i) + "\r\n";
    return bytes;
}

QString editorLines(const std::string &fileBytes)
{
    return QString::fromStdString(fileBytes).replace(QStringLiteral("\r\n"), QStringLiteral("\u2029"));
}

QString textOf(QPlainTextEdit *editor)
{
    return editor->document()->toRawText();
}

void replaceByRename(const MissionFolder &mission, const std::string &name, const std::string &bytes)
{
    mission.write(name + ".new", bytes);
    std::filesystem::rename(mission.path() / (name + ".new"), mission.path() / name);
}

// The notices that show over the editor or over the pages.
QList<QFrame *> shownNotices(QObject *window)
{
    QList<QFrame *> shown;
    for (QFrame *notice : window->findChildren<QFrame *>(QStringLiteral("outsideChangeNotice"))) {
        if (!notice->isHidden())
            shown << notice;
    }
    return shown;
}

QFrame *noticeOn(QPlainTextEdit *editor)
{
    QFrame *notice = editor->findChild<QFrame *>(QStringLiteral("outsideChangeNotice"));
    return notice && !notice->isHidden() ? notice : nullptr;
}

QString messageOf(QFrame *notice)
{
    return notice->findChild<QLabel *>()->text();
}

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

void typeAtStart(QPlainTextEdit *editor, const QString &text)
{
    QTextCursor cursor(editor->document());
    cursor.insertText(text);
}

} // namespace

class OutsideChangesWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_mission = std::make_unique<MissionFolder>();
        for (std::size_t i = 0; i < std::size(kFiles); ++i)
            m_mission->write(kFiles[i], fileLines(std::string(kEditors[i]) + " line ", 10));
        m_window = m_mission->openWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_mission.reset();
    }

    void untouchedSectionTakesTheNewTextAsOneUndoStep()
    {
        QPlainTextEdit *sector = editorOf(m_window.get(), "SECTORtxt");
        QPlainTextEdit *crc = editorOf(m_window.get(), "CRCtxt");
        QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
        const QString sectorBefore = textOf(sector);
        static_cast<SectionEditor *>(sector)->goToLine(6, 3);
        static_cast<SectionEditor *>(crc)->goToLine(9, 1);

        replaceByRename(*m_mission, "SECTOR.txt", fileLines("new sector ", 20));
        m_mission->write("crc.txt", fileLines("shorter crc ", 2));
        m_mission->write("func.txt", fileLines("first ", 3));
        m_mission->write("func.txt", fileLines("second ", 4));

        QTRY_COMPARE_WITH_TIMEOUT(textOf(sector), editorLines(fileLines("new sector ", 20)), kShowsWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(crc), editorLines(fileLines("shorter crc ", 2)), kShowsWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(func), editorLines(fileLines("second ", 4)), kShowsWithinMs);
        QCOMPARE(enabledCommands(m_window.get()), QStringList());
        QVERIFY(shownNotices(m_window.get()).isEmpty());
        // The caret keeps its line and column, as far as the new text reaches.
        QCOMPARE(sector->textCursor().blockNumber(), 5);
        QCOMPARE(sector->textCursor().positionInBlock(), 2);
        QCOMPARE(crc->textCursor().blockNumber(), 2);

        sector->undo();
        QCOMPARE(textOf(sector), sectorBefore);
        QCOMPARE(enabledCommands(m_window.get()),
                 QStringList({"revertSECTOR", "revartall", "savesector", "saveall"}));
        QVERIFY(!sector->document()->isUndoAvailable());
    }

    void sameBytesAndOwnSavesRaiseNothing()
    {
        using namespace std::chrono_literals;
        BoxAnswerer answerer;
        m_mission->write("crc.txt", m_mission->read("crc.txt"));
        replaceByRename(*m_mission, "flgs.txt", m_mission->read("flgs.txt"));
        const auto funcPath = m_mission->path() / "func.txt";
        std::filesystem::last_write_time(funcPath, std::filesystem::last_write_time(funcPath) + 1h);
        const auto startPath = m_mission->path() / "start.txt";
        std::filesystem::last_write_time(startPath, std::filesystem::last_write_time(startPath) - 24h);

        QPlainTextEdit *sector = editorOf(m_window.get(), "SECTORtxt");
        for (int save = 0; save < 50; ++save) {
            typeAtStart(sector, QStringLiteral("x"));
            trigger(m_window.get(), "savesector");
            QTest::qWait(10);
        }
        QTest::qWait(kQuietMs);
        // No reload: it would leave a step to undo.
        for (const char *name : {"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt"})
            QVERIFY2(!editorOf(m_window.get(), name)->document()->isUndoAvailable(), name);
        QCOMPARE(enabledCommands(m_window.get()), QStringList({"revartall", "saveall"}));
        QVERIFY(shownNotices(m_window.get()).isEmpty());
        QVERIFY(answerer.boxes.isEmpty());

        // A change right after the program's own save still shows.
        typeAtStart(sector, QStringLiteral("x"));
        trigger(m_window.get(), "savesector");
        m_mission->write("SECTOR.txt", "outside\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(sector), QStringLiteral("outside\u2029"), kShowsWithinMs);
    }

    // A section whose file could not be read has seen none of its bytes.
    void fileMissingAtLoadIsWatched()
    {
        m_window.reset();
        std::filesystem::remove(m_mission->path() / "flgs.txt");
        {
            BoxAnswerer notFound;
            m_window = m_mission->openWindow();
            QCOMPARE(notFound.texts(), QStringList({"File not found."}));
        }
        QPlainTextEdit *flgs = editorOf(m_window.get(), "FLGStxt");
        // A file that was never there did not go.
        QTest::qWait(2 * kQuietMs);
        QVERIFY(shownNotices(m_window.get()).isEmpty());
        QCOMPARE(enabledCommands(m_window.get()), QStringList({"RevertCRC", "revartall", "SaveCRC", "saveall"}));
        m_mission->write("flgs.txt", "made by another program\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(flgs), QStringLiteral("made by another program\u2029"), kShowsWithinMs);

        typeAtStart(flgs, QStringLiteral("edit "));
        m_mission->write("flgs.txt", "changed again\r\n");
        BoxAnswerer answerer({QMessageBox::Cancel});
        trigger(m_window.get(), "SaveFLGS");
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(m_mission->read("flgs.txt"), "changed again\r\n");
    }

    // Another program's change while the question is open is asked about too.
    void changeWhileTheQuestionIsOpen()
    {
        typeAtStart(editorOf(m_window.get(), "FUNCtxt"), QStringLiteral("edit "));
        typeAtStart(editorOf(m_window.get(), "STARTtxt"), QStringLiteral("edit "));
        m_mission->write("func.txt", "outside func\r\n");
        QStringList asked;
        QTimer answering;
        connect(&answering, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked << box->informativeText();
            if (asked.size() == 1) {
                m_mission->write("start.txt", "outside start\r\n");
                box->button(QMessageBox::Save)->click();
            } else {
                box->button(QMessageBox::Cancel)->click();
            }
        });
        answering.start(5);
        trigger(m_window.get(), "saveall");
        QCOMPARE(asked, QStringList({QStringLiteral("func.txt\n\nSaving overwrites those changes."),
                                     QStringLiteral("start.txt\n\nSaving overwrites those changes.")}));
        QCOMPARE(m_mission->read("func.txt"), "outside func\r\n");
        QCOMPARE(m_mission->read("start.txt"), "outside start\r\n");
    }

    void editedSectionKeepsItsEditsUnderANotice()
    {
        QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
        QPlainTextEdit *crc = editorOf(m_window.get(), "CRCtxt");
        crc->setFocus();
        const auto *pages = named<QTabWidget>(m_window.get(), "PageControl1");
        typeAtStart(func, QStringLiteral("edit "));
        const QString edited = textOf(func);
        const QRect place = func->geometry();

        replaceByRename(*m_mission, "func.txt", fileLines("outside ", 3));
        QTRY_VERIFY_WITH_TIMEOUT(noticeOn(func), kShowsWithinMs);
        QCOMPARE(messageOf(noticeOn(func)),
                 QStringLiteral("func.txt was changed by another program. The edits here are not saved."));
        QCOMPARE(textOf(func), edited);
        QCOMPARE(func->geometry(), place);
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), crc);
        QTest::qWait(kQuietMs);
        QVERIFY2(noticeOn(func), "the notice stays until answered");

        click(noticeOn(func), QStringLiteral("Reload"));
        QCOMPARE(textOf(func), editorLines(fileLines("outside ", 3)));
        QVERIFY(!named<QAction>(m_window.get(), "SaveFUNC")->isEnabled());
        QVERIFY(!noticeOn(func));
        func->undo();
        QCOMPARE(textOf(func), edited);
        QVERIFY(named<QAction>(m_window.get(), "SaveFUNC")->isEnabled());

        m_mission->write("func.txt", fileLines("again ", 3));
        QTRY_VERIFY_WITH_TIMEOUT(noticeOn(func), kShowsWithinMs);
        click(noticeOn(func), QStringLiteral("Keep my edits"));
        QVERIFY(!noticeOn(func));
        QTest::qWait(kQuietMs);
        QVERIFY(!noticeOn(func));
        QCOMPARE(textOf(func), edited);
        QVERIFY(named<QAction>(m_window.get(), "SaveFUNC")->isEnabled());

        m_mission->write("func.txt", fileLines("once more ", 3));
        QTRY_VERIFY_WITH_TIMEOUT(noticeOn(func), kShowsWithinMs);
        QCOMPARE(textOf(func), edited);
    }

    void deletedFilesAndFolder()
    {
        BoxAnswerer answerer;
        QPlainTextEdit *sector = editorOf(m_window.get(), "SECTORtxt");
        QPlainTextEdit *crc = editorOf(m_window.get(), "CRCtxt");
        const QString sectorText = textOf(sector);

        std::filesystem::remove(m_mission->path() / "SECTOR.txt");
        // Deleted and made again at once: a change, not a deletion.
        std::filesystem::remove(m_mission->path() / "crc.txt");
        QTest::qWait(100);
        m_mission->write("crc.txt", "made again\r\n");

        QTRY_COMPARE_WITH_TIMEOUT(textOf(crc), QStringLiteral("made again\u2029"), kShowsWithinMs);
        QTRY_VERIFY_WITH_TIMEOUT(noticeOn(sector), kShowsWithinMs);
        QCOMPARE(messageOf(noticeOn(sector)),
                 QStringLiteral("SECTOR.txt was deleted or moved by another program. Save writes it again."));
        QCOMPARE(textOf(sector), sectorText);
        QVERIFY(!noticeOn(crc));
        QCOMPARE(enabledCommands(m_window.get()),
                 QStringList({"revertSECTOR", "revartall", "savesector", "saveall"}));

        trigger(m_window.get(), "savesector");
        QCOMPARE(m_mission->read("SECTOR.txt"), fileLines("SECTORtxt line ", 10));
        QVERIFY(!noticeOn(sector));

        // A folder gone as a whole is one notice.
        const std::filesystem::path moved = m_mission->path().string() + "-moved";
        std::filesystem::rename(m_mission->path(), moved);
        QTRY_COMPARE_WITH_TIMEOUT(shownNotices(m_window.get()).size(), 1, kShowsWithinMs);
        QTest::qWait(kQuietMs);
        const QList<QFrame *> shown = shownNotices(m_window.get());
        std::filesystem::rename(moved, m_mission->path());
        QCOMPARE(shown.size(), 1);
        QVERIFY(messageOf(shown.front()).startsWith(QStringLiteral("The mission folder ")));
        QCOMPARE(enabledCommands(m_window.get()).size(), 12);
        QTRY_VERIFY_WITH_TIMEOUT(shownNotices(m_window.get()).isEmpty(), kShowsWithinMs);
        // Back as they were: the marks the folder's going set go with it.
        QTRY_COMPARE_WITH_TIMEOUT(enabledCommands(m_window.get()), QStringList(), kShowsWithinMs);

        // Back without one of its files: that file's own notice says so.
        std::filesystem::rename(m_mission->path(), moved);
        QTRY_COMPARE_WITH_TIMEOUT(shownNotices(m_window.get()).size(), 1, kShowsWithinMs);
        std::filesystem::remove(moved / "SECTOR.txt");
        std::filesystem::rename(moved, m_mission->path());
        QTRY_VERIFY_WITH_TIMEOUT(noticeOn(sector), kShowsWithinMs);
        QCOMPARE(messageOf(noticeOn(sector)),
                 QStringLiteral("SECTOR.txt was deleted or moved by another program. Save writes it again."));
        QTRY_COMPARE_WITH_TIMEOUT(shownNotices(m_window.get()).size(), 1, kShowsWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(enabledCommands(m_window.get()),
                                  QStringList({"revertSECTOR", "revartall", "savesector", "saveall"}), kShowsWithinMs);
        QVERIFY(answerer.boxes.isEmpty());
    }

    // A save waits for a file that another program is still writing, and
    // takes it whole: it neither takes half of it nor cuts the writer off.
    void aFileBeingWrittenIsTakenWholeBeforeASave()
    {
        QPlainTextEdit *crc = editorOf(m_window.get(), "CRCtxt");
        typeAtStart(editorOf(m_window.get(), "FUNCtxt"), QStringLiteral("edit "));
        const std::string written = fileLines("written slowly ", 20);
        std::thread writer([this] {
            std::ofstream out(m_mission->path() / "crc.txt", std::ios::binary | std::ios::trunc);
            for (int i = 1; i <= 20; ++i) {
                out << "written slowly " << i << "\r\n" << std::flush;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        QTest::qWait(300);
        BoxAnswerer answerer;
        trigger(m_window.get(), "saveall");
        writer.join();
        QVERIFY2(answerer.boxes.isEmpty(), qPrintable(answerer.texts().join(u'|')));
        QCOMPARE(m_mission->read("crc.txt"), written);
        QCOMPARE(textOf(crc), editorLines(written));
    }

    // A file that another program gave the edited text holds the edits: the
    // section is saved, with nothing to tell.
    void aFileThatGetsTheEditedTextIsNoNews()
    {
        QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
        typeAtStart(func, QStringLiteral("edit "));
        m_mission->write("func.txt", "edit " + fileLines("FUNCtxt line ", 10));
        QTRY_COMPARE_WITH_TIMEOUT(enabledCommands(m_window.get()), QStringList({"revartall", "saveall"}),
                                  kShowsWithinMs);
        QVERIFY(!noticeOn(func));
    }

    // Whatever another program does to the file of a section the author has
    // not edited, the section ends up holding the file's text, with nothing
    // marked, no notice and nothing asked.
    void untouchedSectionFollowsItsFile_data()
    {
        QTest::addColumn<int>("event");
        QTest::newRow("deleted, then made again with other bytes") << int(DiskEvent::RemadeOtherBytes);
        QTest::newRow("deleted, then made again with the same bytes") << int(DiskEvent::RemadeSameBytes);
        QTest::newRow("missing at start, then made") << int(DiskEvent::MissingAtStart);
        QTest::newRow("the folder moved away and back") << int(DiskEvent::FolderAwayAndBack);
        QTest::newRow("the same text in other bytes") << int(DiskEvent::SameTextOtherBytes);
        QTest::newRow("changed just before Save All") << int(DiskEvent::ChangedBeforeSaveAll);
    }

    void untouchedSectionFollowsItsFile()
    {
        QFETCH(int, event);
        const std::string sector = "SECTOR.txt";
        const std::string original = m_mission->read(sector);
        std::string expected = original;
        if (DiskEvent(event) == DiskEvent::MissingAtStart) {
            m_window.reset();
            std::filesystem::remove(m_mission->path() / sector);
            BoxAnswerer notFound;
            m_window = m_mission->openWindow();
            QCOMPARE(notFound.texts(), QStringList({"File not found."}));
        }
        QPlainTextEdit *editor = editorOf(m_window.get(), "SECTORtxt");
        static_cast<SectionEditor *>(editor)->goToLine(3, 2);
        // Edits elsewhere, for Save All to save.
        typeAtStart(editorOf(m_window.get(), "FUNCtxt"), QStringLiteral("edit "));
        const QStringList markedBefore = enabledCommands(m_window.get());
        BoxAnswerer answerer({QMessageBox::Cancel});

        switch (DiskEvent(event)) {
        case DiskEvent::RemadeOtherBytes:
        case DiskEvent::RemadeSameBytes:
            std::filesystem::remove(m_mission->path() / sector);
            QTRY_VERIFY_WITH_TIMEOUT(noticeOn(editor), kShowsWithinMs);
            if (DiskEvent(event) == DiskEvent::RemadeOtherBytes)
                expected = fileLines("checked out ", 12);
            m_mission->write(sector, expected);
            break;
        case DiskEvent::MissingAtStart:
            expected = fileLines("copied in ", 4);
            m_mission->write(sector, expected);
            break;
        case DiskEvent::FolderAwayAndBack: {
            const std::filesystem::path moved = m_mission->path().string() + "-away";
            std::filesystem::rename(m_mission->path(), moved);
            QTRY_COMPARE_WITH_TIMEOUT(shownNotices(m_window.get()).size(), 1, kShowsWithinMs);
            std::filesystem::rename(moved, m_mission->path());
            break;
        }
        case DiskEvent::SameTextOtherBytes:
            m_mission->write(sector, original + "\x1a" + "junk after the end");
            break;
        case DiskEvent::ChangedBeforeSaveAll:
            expected = fileLines("just now ", 3);
            m_mission->write(sector, expected);
            trigger(m_window.get(), "saveall");
            break;
        }
        if (DiskEvent(event) != DiskEvent::ChangedBeforeSaveAll) {
            QTRY_VERIFY_WITH_TIMEOUT(shownNotices(m_window.get()).isEmpty(), kShowsWithinMs);
            QTest::qWait(kQuietMs);
            QCOMPARE(enabledCommands(m_window.get()), markedBefore);
        }
        QVERIFY(shownNotices(m_window.get()).isEmpty());
        QCOMPARE(textOf(editor), editorLines(expected));
        const bool reloaded = expected != original;
        QCOMPARE(editor->document()->isUndoAvailable(), reloaded);
        if (!reloaded)
            QCOMPARE(editor->textCursor().blockNumber(), 2);

        trigger(m_window.get(), "saveall");
        QVERIFY2(answerer.boxes.isEmpty(), qPrintable(answerer.texts().join(u'|')));
        QCOMPARE(m_mission->read(sector), expected);
        QVERIFY(m_window->close());
        QVERIFY(answerer.boxes.isEmpty());
    }

    // Edits undone to the last text read or saved leave the author nothing
    // to keep: the section takes its file's new text, whether the change is
    // seen while the window waits or only when a save looks, and nothing is
    // asked or left marked.
    void aSectionWhoseEditsAreUndoneFollowsItsFile_data()
    {
        QTest::addColumn<bool>("seenBeforeTheSave");
        QTest::newRow("seen while the window waits") << true;
        QTest::newRow("seen by the save") << false;
    }

    void aSectionWhoseEditsAreUndoneFollowsItsFile()
    {
        QFETCH(bool, seenBeforeTheSave);
        QPlainTextEdit *sector = editorOf(m_window.get(), "SECTORtxt");
        typeAtStart(sector, QStringLiteral("edit "));
        sector->undo();
        QCOMPARE(enabledCommands(m_window.get()),
                 QStringList({"revertSECTOR", "revartall", "savesector", "saveall"}));
        const std::string checkedOut = fileLines("checked out ", 4);
        BoxAnswerer answerer({QMessageBox::Cancel});
        m_mission->write("SECTOR.txt", checkedOut);
        if (seenBeforeTheSave) {
            QTRY_COMPARE_WITH_TIMEOUT(textOf(sector), editorLines(checkedOut), kShowsWithinMs);
            QCOMPARE(enabledCommands(m_window.get()), QStringList({"revartall", "saveall"}));
            QVERIFY(shownNotices(m_window.get()).isEmpty());
        }
        trigger(m_window.get(), "saveall");
        QVERIFY2(answerer.boxes.isEmpty(), qPrintable(answerer.texts().join(u'|')));
        QCOMPARE(m_mission->read("SECTOR.txt"), checkedOut);
        QCOMPARE(textOf(sector), editorLines(checkedOut));
        QCOMPARE(enabledCommands(m_window.get()), QStringList());
    }

    void savesAskBeforeOverwritingOutsideChanges()
    {
        QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
        QPlainTextEdit *sector = editorOf(m_window.get(), "SECTORtxt");
        typeAtStart(func, QStringLiteral("edit "));
        typeAtStart(sector, QStringLiteral("edit "));
        m_mission->write("func.txt", "outside func\r\n");
        m_mission->write("SECTOR.txt", "outside sector\r\n");

        {
            BoxAnswerer answerer({QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::SaveAll, QMessageBox::Cancel});
            trigger(m_window.get(), "SaveFUNC");
            trigger(m_window.get(), "saveall");
            QVERIFY(!m_window->close());
            QCOMPARE(answerer.boxes.size(), 4);
            const ShownBox &question = answerer.boxes[0];
            QCOMPARE(question.text, QStringLiteral("These files changed on disk since Quellmark read them:"));
            QCOMPARE(question.informativeText, QStringLiteral("func.txt\n\nSaving overwrites those changes."));
            QCOMPARE(answerer.boxes[1].informativeText,
                     QStringLiteral("func.txt\nSECTOR.txt\n\nSaving overwrites those changes."));
            QCOMPARE(answerer.boxes[2].text, QStringLiteral("The edits in FUNC and SECTOR are not saved."));
            QCOMPARE(answerer.boxes[3].text, question.text);
        }
        QCOMPARE(m_mission->read("func.txt"), "outside func\r\n");
        QCOMPARE(m_mission->read("SECTOR.txt"), "outside sector\r\n");
        QCOMPARE(m_mission->read("crc.txt"), fileLines("CRCtxt line ", 10));
        QVERIFY(named<QAction>(m_window.get(), "SaveFUNC")->isEnabled());

        {
            BoxAnswerer answerer({QMessageBox::Save});
            trigger(m_window.get(), "SaveFUNC");
            QCOMPARE(answerer.boxes.size(), 1);
        }
        QCOMPARE(m_mission->read("func.txt"), "edit " + fileLines("FUNCtxt line ", 10));

        // A file that already holds what would be written asks nothing.
        m_mission->write("SECTOR.txt", "edit " + fileLines("SECTORtxt line ", 10));
        {
            BoxAnswerer answerer;
            trigger(m_window.get(), "savesector");
            QVERIFY(answerer.boxes.isEmpty());
        }
    }

private:
    std::unique_ptr<MissionFolder> m_mission;
    std::unique_ptr<TForm1> m_window;
};

QTEST_MAIN(OutsideChangesWindowTest)
#include "outside_changes_window_test.moc"
