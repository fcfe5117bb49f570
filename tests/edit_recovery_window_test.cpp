#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "disk_baseline.h"
#include "recovery_copies.h"
#include "text_snapshot.h"
#include "window_fixtures.h"

using namespace quellmark;

namespace {

constexpr std::size_t kFunc = 2;
constexpr std::size_t kStart = 3;
constexpr std::size_t kSector = 4;
// Longer than a copy takes to follow the last edit.
constexpr int kCopiedWithinMs = 6000;

// The child process of the crash test: types into FUNC in the folder it is
// given, says so once the copy is kept, and waits to be killed.
constexpr char kTypeThenWait[] = "QUELLMARK_TEST_TYPE_THEN_WAIT";
constexpr char kParentsData[] = "QUELLMARK_TEST_PARENTS_DATA";

QString textOf(QObject *window, const char *editor)
{
    return editorOf(window, editor)->document()->toRawText();
}

void typeAtStart(QObject *window, const char *editor, const QString &text)
{
    QTextCursor cursor(editorOf(window, editor)->document());
    cursor.insertText(text);
}

// The copies this program keeps of the mission in `folder`.
RecoveryCopies copiesOf(const std::string &folder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quellmark/recovery");
    return RecoveryCopies(nativeFileSystem(), recoveryFolderOf(QDir::toNativeSeparators(data).toStdString(),
                                                               missionFolderKey(folder)));
}

std::optional<RecoveryCopy> copyOf(const MissionFolder &folder, std::size_t section,
                                   unsigned slot = RecoveryCopies::kFirstSlot)
{
    return copiesOf(folder.utf8()).read(section, missionFolderKey(folder.utf8()), slot);
}

// The text of the section's copy; empty when there is none.
QString copiedText(const MissionFolder &folder, std::size_t section, unsigned slot = RecoveryCopies::kFirstSlot)
{
    const auto copy = copyOf(folder, section, slot);
    return copy ? QString::fromUtf16(copy->text.data(), qsizetype(copy->text.size())) : QString();
}

// The section file's text as the editor holds it.
QString loadedText(const MissionFolder &folder, const char *file)
{
    return QString::fromStdString(folder.read(file)).replace(QStringLiteral("\r\n"), QStringLiteral("\u2029"));
}

// Two and a half slices of lines, a character pair across the first
// slice's end.
QString textOfSlices()
{
    QString text(TextSnapshot::kSliceCharacters - 1, u'a');
    text += QStringLiteral("\U0001F600\u2029");
    while (text.size() < TextSnapshot::kSliceCharacters * 5 / 2)
        text += QStringLiteral("line %1 \u4e2d\u2029").arg(text.size());
    return text;
}

// A lock written by Quellmark on another computer that shares the data folder.
const QByteArray kOtherComputersLock("4711\nquellmark\nother-computer\n0123456789abcdef\n0123456789abcdef\n");

// Where the lock of the mission in `folder` is kept.
QString lockOf(const std::string &folder)
{
    return QString::fromStdString(copiesOf(folder).folder()) + QStringLiteral("/lock");
}

const QString kMissionListing = QStringLiteral("SECTOR.txt crc.txt flgs.txt func.txt start.txt ");

int typeThenWait(const QString &folder)
{
    qputenv("XDG_DATA_HOME", qgetenv(kParentsData));
    QDir::setCurrent(folder);
    TForm1 window;
    window.show();
    typeAtStart(&window, "FUNCtxt", QStringLiteral("typed before the crash\u2029"));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (std::filesystem::exists(std::filesystem::u8path(copiesOf(folder.toStdString()).pathOf(kFunc)))) {
            std::cout << "kept" << std::endl;
            poll.stop();
        }
    });
    poll.start(50);
    return QApplication::exec();
}

} // namespace

class EditRecoveryWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_mission = std::make_unique<MissionFolder>();
        writeMissionSources(*m_mission);
    }

    void cleanup() { m_mission.reset(); }

    void aCopyFollowsTheEdits()
    {
        const std::string fileBefore = m_mission->read("func.txt");
        const auto window = m_mission->openWindow();
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("first "));
        QTRY_VERIFY_WITH_TIMEOUT(copyOf(*m_mission, kFunc), kCopiedWithinMs);
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("second "));
        QTRY_VERIFY_WITH_TIMEOUT(copiedText(*m_mission, kFunc).startsWith("second first line 1"), kCopiedWithinMs);
        const RecoveryCopy copy = *copyOf(*m_mission, kFunc);
        QCOMPARE(copiedText(*m_mission, kFunc), textOf(window.get(), "FUNCtxt"));
        QCOMPARE(copy.info.missionFolder, m_mission->utf8());
        QCOMPARE(copy.info.fileName, "func.txt");
        QVERIFY(copy.info.startedFrom == digestOf(fileBefore));
        QVERIFY2(!copyOf(*m_mission, kSector), "only edited sections have copies");
        QCOMPARE(QString::fromStdString(m_mission->listing()), kMissionListing);
    }

    void aCopyGoesWhenTheEditsAreSavedOrGivenUp_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("undoable");
        QTest::newRow("Save") << "SaveFUNC" << QList<int>{} << false;
        QTest::newRow("Revert") << "RevertFUNC" << QList<int>{} << true;
        QTest::newRow("Save All") << "saveall" << QList<int>{} << false;
        QTest::newRow("Revert All") << "revartall" << QList<int>{} << true;
        QTest::newRow("Quit without saving") << "Quit" << QList<int>{QMessageBox::Discard} << false;
        QTest::newRow("Open without saving") << "OpenMissionFolder" << QList<int>{QMessageBox::Discard} << false;
    }

    // A Revert taken back by Undo gives the edits back, and their copy.
    void aCopyGoesWhenTheEditsAreSavedOrGivenUp()
    {
        QFETCH(QString, command);
        QFETCH(QList<int>, answers);
        QFETCH(bool, undoable);
        MissionFolder other;
        writeMissionSources(other);
        // Open Mission Folder leaves the program in `other`, which must not be
        // the current folder when it goes.
        const auto leaveOther = qScopeGuard([] { QDir::setCurrent(QDir::tempPath()); });
        const auto window = m_mission->openWindowChoosing(other);
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("typed "));
        QTRY_VERIFY_WITH_TIMEOUT(copyOf(*m_mission, kFunc), kCopiedWithinMs);

        std::deque<QMessageBox::StandardButton> buttons;
        for (int answer : answers)
            buttons.push_back(QMessageBox::StandardButton(answer));
        BoxAnswerer answerer(buttons);
        trigger(window.get(), command.toLatin1().constData());
        QTRY_VERIFY(!copyOf(*m_mission, kFunc));
        QCOMPARE(answerer.boxes.size(), answers.size());
        if (!undoable)
            return;
        trigger(window.get(), "FUNC1");
        trigger(window.get(), "Undo");
        QTRY_COMPARE_WITH_TIMEOUT(copiedText(*m_mission, kFunc), textOf(window.get(), "FUNCtxt"), kCopiedWithinMs);
        QVERIFY(textOf(window.get(), "FUNCtxt").startsWith("typed line 1"));
    }

    void copiesLeftByACrashAreOfferedBack_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Restore") << int(QMessageBox::RestoreDefaults) << true << false;
        QTest::newRow("Discard") << int(QMessageBox::Discard) << false << false;
        QTest::newRow("Esc") << int(QMessageBox::Cancel) << false << true;
    }

    void copiesLeftByACrashAreOfferedBack()
    {
        QFETCH(int, answer);
        QFETCH(bool, restored);
        QFETCH(bool, kept);
        // FUNC's edits fit the format; SECTOR's hold a character it cannot store.
        const QString func = QStringLiteral("typed into FUNC\u2029");
        const QString sector = QStringLiteral("\u4e2d\U0001F600 typed into SECTOR\u2029");
        crashWithEdits({{kFunc, func}, {kSector, sector}});
        const QString funcBefore = loadedText(*m_mission, "func.txt");

        BoxAnswerer answerer({QMessageBox::StandardButton(answer), QMessageBox::Discard, QMessageBox::Discard});
        auto window = m_mission->openWindow();
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes[0].text, "Quellmark ended without saving edits in FUNC and SECTOR.");
        QVERIFY2(answerer.boxes[0].informativeText.endsWith("Restore them as unsaved edits?"),
                 qPrintable(answerer.boxes[0].informativeText));
        QVERIFY(!answerer.boxes[0].informativeText.contains("changed on disk"));
        QCOMPARE(QString::fromStdString(m_mission->listing()), kMissionListing);

        if (restored) {
            QVERIFY(textOf(window.get(), "FUNCtxt").startsWith(func + "line 1"));
            QVERIFY(textOf(window.get(), "SECTORtxt").startsWith(sector + "line 1"));
            QCOMPARE(enabledCommands(window.get()),
                     QStringList({"RevertFUNC", "revertSECTOR", "revartall", "SaveFUNC", "savesector", "saveall"}));
            trigger(window.get(), "SaveFUNC");
            QTRY_VERIFY(!copyOf(*m_mission, kFunc));
            QVERIFY(QString::fromStdString(m_mission->read("func.txt")).startsWith("typed into FUNC\r\nline 1"));
        } else {
            QCOMPARE(textOf(window.get(), "FUNCtxt"), funcBefore);
            QCOMPARE(enabledCommands(window.get()), QStringList());
        }
        QTRY_COMPARE(bool(copyOf(*m_mission, kSector)), restored || kept);
        QCOMPARE(bool(copyOf(*m_mission, kFunc)), kept);

        if (!kept)
            return;
        // Kept copies stay as they were while this window runs, even through
        // its "Quit without saving", and are offered again; new edits of their
        // sections get copies beside them.
        typeAtStart(window.get(), "SECTORtxt", QStringLiteral("later "));
        typeAtStart(window.get(), "CRCtxt", QStringLiteral("later "));
        QTRY_VERIFY_WITH_TIMEOUT(copyOf(*m_mission, 0), kCopiedWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(copiedText(*m_mission, kSector, 2), textOf(window.get(), "SECTORtxt"),
                                  kCopiedWithinMs);
        QCOMPARE(copiedText(*m_mission, kSector), sector + loadedText(*m_mission, "SECTOR.txt"));
        window->close();
        QCOMPARE(answerer.boxes.size(), 2);
        window.reset();
        QVERIFY(!copyOf(*m_mission, 0));
        QVERIFY(!copyOf(*m_mission, kSector, 2));
        const auto next = m_mission->openWindow();
        QTRY_COMPARE(answerer.boxes.size(), 3);
        QCOMPARE(answerer.boxes[2].text, answerer.boxes[0].text);
    }

    // After Esc, the edits of this run are copied beside the kept copies; a
    // start offers the newest copy of a section, the one kept at the start after.
    void editsAfterEscAreCopiedBesideTheKeptCopies()
    {
        const QString kept = QStringLiteral("kept at Esc\u2029");
        crashWithEdits({{kFunc, kept}});
        const QString funcBefore = loadedText(*m_mission, "func.txt");
        BoxAnswerer answerer({QMessageBox::Cancel, QMessageBox::RestoreDefaults, QMessageBox::RestoreDefaults});
        {
            const auto window = m_mission->openWindow();
            QTRY_COMPARE(answerer.boxes.size(), 1);
            typeAtStart(window.get(), "FUNCtxt", QStringLiteral("typed after Esc\u2029"));
            QTRY_COMPARE_WITH_TIMEOUT(copiedText(*m_mission, kFunc, 2), textOf(window.get(), "FUNCtxt"),
                                      kCopiedWithinMs);
            QCOMPARE(copiedText(*m_mission, kFunc), kept + funcBefore);
        }
        {
            const auto window = m_mission->openWindow();
            QTRY_COMPARE(answerer.boxes.size(), 2);
            QCOMPARE(textOf(window.get(), "FUNCtxt"), "typed after Esc\u2029" + funcBefore);
            trigger(window.get(), "SaveFUNC");
            QTRY_VERIFY(!copyOf(*m_mission, kFunc, 2));
            QCOMPARE(copiedText(*m_mission, kFunc), kept + funcBefore);
        }
        const auto window = m_mission->openWindow();
        QTRY_COMPARE(answerer.boxes.size(), 3);
        QCOMPARE(answerer.boxes[2].text, "Quellmark ended without saving edits in FUNC.");
        QVERIFY(answerer.boxes[2].informativeText.contains("The file of FUNC was changed on disk"));
        QCOMPARE(textOf(window.get(), "FUNCtxt"), kept + funcBefore);
    }

    // Whether the file changed before the start or while the question was
    // open, restored edits are not saved over it unasked.
    void aSectionWhoseFileChangedSinceItsEditsBeganIsNamed_data()
    {
        QTest::addColumn<bool>("whileAsked");
        QTest::newRow("before the start") << false;
        QTest::newRow("while the question is open") << true;
    }

    void aSectionWhoseFileChangedSinceItsEditsBeganIsNamed()
    {
        QFETCH(bool, whileAsked);
        const std::string outside = "changed by another program\r\n";
        crashWithEdits({{kFunc, QStringLiteral("typed\u2029")}});
        if (!whileAsked)
            m_mission->write("func.txt", outside);
        QString question;
        QTimer answering;
        connect(&answering, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !question.isEmpty())
                return;
            question = box->informativeText();
            if (whileAsked)
                m_mission->write("func.txt", outside);
            // Long enough for the untouched section to take the file's new text.
            QTimer::singleShot(whileAsked ? 2500 : 0, box, [box] { box->button(QMessageBox::RestoreDefaults)->click(); });
        });
        answering.start(5);
        const auto window = m_mission->openWindow();
        QTRY_VERIFY(!question.isEmpty());
        QTRY_VERIFY(!QApplication::activeModalWidget());
        answering.stop();
        QCOMPARE(question.contains("The file of FUNC was changed on disk after its edits began."), !whileAsked);
        QVERIFY(textOf(window.get(), "FUNCtxt").startsWith("typed\u2029"));

        BoxAnswerer answerer({QMessageBox::Cancel});
        trigger(window.get(), "SaveFUNC");
        QCOMPARE(answerer.texts(), QStringList({"These files changed on disk since Quellmark read them:"}));
        QCOMPARE(m_mission->read("func.txt"), outside);
    }

    void aSecondWindowOnTheFolderAsksAndKeepsNoCopies()
    {
        crashWithEdits({{kFunc, QStringLiteral("typed\u2029")}});
        BoxAnswerer answerer({QMessageBox::RestoreDefaults, QMessageBox::Cancel, QMessageBox::Open,
                              QMessageBox::Discard});
        const auto first = m_mission->openWindow();
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QVERIFY(m_mission->openWindow()->startRefused());
        QCOMPARE(answerer.boxes.size(), 2);
        QCOMPARE(answerer.boxes[1].text, QStringLiteral("The mission folder %1 is already open in another Quellmark "
                                                        "window.")
                                             .arg(QDir::toNativeSeparators(QString::fromStdString(m_mission->utf8()))));

        const auto second = m_mission->openWindow();
        QVERIFY(!second->startRefused());
        typeAtStart(second.get(), "SECTORtxt", QStringLiteral("second window\u2029"));
        QTest::qWait(2500);
        QCOMPARE(answerer.boxes.size(), 3); // no copies offered
        QVERIFY(!copyOf(*m_mission, kSector)); // none written
        second->close();
        QCOMPARE(answerer.boxes.size(), 4);
        QTest::qWait(100);
        QVERIFY(copyOf(*m_mission, kFunc)); // none removed
    }

    // Left empty by a power cut, garbled, or written on another computer
    // that shares the data folder: the lock goes over to this window, with
    // the copies, unasked or after "Open anyway".
    void aLockNoRunningProgramHereHoldsIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<QString>("question");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("garbled") << QByteArray("\x01\xfe\n\x00lock", 8) << QString();
        QTest::newRow("another computer's")
            << kOtherComputersLock << QStringLiteral("The mission folder %1 is already open in another Quellmark window on the computer "
                              "other-computer.");
    }

    void aLockNoRunningProgramHereHoldsIsTakenOver()
    {
        QFETCH(QByteArray, lock);
        QFETCH(QString, question);
        crashWithEdits({{kFunc, QStringLiteral("typed\u2029")}});
        QFile lockFile(lockOf(m_mission->utf8()));
        QVERIFY(lockFile.open(QIODevice::WriteOnly));
        lockFile.write(lock);
        lockFile.close();

        QStringList asked;
        std::deque<QMessageBox::StandardButton> answers{QMessageBox::RestoreDefaults};
        if (!question.isEmpty()) {
            asked << question.arg(QDir::toNativeSeparators(QString::fromStdString(m_mission->utf8())));
            answers.push_front(QMessageBox::Open);
        }
        BoxAnswerer answerer(answers);
        const auto window = m_mission->openWindow();
        asked << QStringLiteral("Quellmark ended without saving edits in FUNC.");
        QTRY_COMPARE(answerer.texts(), asked);
        QVERIFY(textOf(window.get(), "FUNCtxt").startsWith("typed\u2029line 1"));
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("more "));
        QTRY_VERIFY_WITH_TIMEOUT(copiedText(*m_mission, kFunc).startsWith("more typed"), kCopiedWithinMs);
    }

    // A lock that a running program holds stays with it, and so do the
    // copies: one that it is still writing, empty so far, and one of another
    // computer, where the author is told after "Open anyway".
    void aLockThatIsStillHeldStaysWithItsHolder_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("being written") << QByteArray()
                                       << QStringList{"The mission folder %1 is already open in another Quellmark "
                                                      "window."};
        QTest::newRow("another computer's")
            << kOtherComputersLock
            << QStringList{"The mission folder %1 is already open in another Quellmark window on the computer "
                           "other-computer.",
                           "Quellmark on the computer other-computer still holds the mission folder %1 open: its "
                           "unsaved edits are kept for a crash only there."};
    }

    void aLockThatIsStillHeldStaysWithItsHolder()
    {
#ifdef Q_OS_WIN
        QSKIP("A lock that a program holds cannot be rewritten here");
#endif
        QFETCH(QByteArray, lock);
        QFETCH(QStringList, texts);
        crashWithEdits({{kFunc, QStringLiteral("typed\u2029")}});
        QLockFile held(lockOf(m_mission->utf8()));
        QVERIFY(held.tryLock(0));
        QFile rewritten(lockOf(m_mission->utf8()));
        QVERIFY(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rewritten.write(lock);
        rewritten.close();

        BoxAnswerer answerer({QMessageBox::Open});
        const auto window = m_mission->openWindow();
        const QString folder = QDir::toNativeSeparators(QString::fromStdString(m_mission->utf8()));
        for (QString &text : texts)
            text = text.arg(folder);
        QTRY_COMPARE(answerer.texts(), texts);
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("more "));
        QTest::qWait(2500);
        QCOMPARE(answerer.texts(), texts); // no copies offered
        QVERIFY(copiedText(*m_mission, kFunc).startsWith("typed\u2029line 1")); // none written
    }

    // The window that held the folder ended while the question was open:
    // this one takes the lock over, and with it the copies.
    void aLockLetGoWhileAskedIsTakenOver()
    {
        crashWithEdits({{kFunc, QStringLiteral("typed\u2029")}});
        auto held = std::make_unique<QLockFile>(lockOf(m_mission->utf8()));
        QVERIFY(held->tryLock(0));
        QStringList texts;
        QTimer answering;
        connect(&answering, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            if (box->button(QMessageBox::Open)) {
                held.reset();
                box->button(QMessageBox::Open)->click();
            } else {
                box->button(QMessageBox::RestoreDefaults)->click();
            }
        });
        answering.start(5);
        const auto window = m_mission->openWindow();
        QTRY_COMPARE(texts.size(), 2);
        QCOMPARE(texts[1], QStringLiteral("Quellmark ended without saving edits in FUNC."));
        QVERIFY(textOf(window.get(), "FUNCtxt").startsWith("typed\u2029line 1"));
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("more "));
        QTRY_VERIFY_WITH_TIMEOUT(copiedText(*m_mission, kFunc).startsWith("more typed"), kCopiedWithinMs);
    }

    void aCopyIsOfferedThoughASectionFileIsMissing()
    {
        crashWithEdits({{kFunc, QStringLiteral("typed\u2029")}});
        std::filesystem::remove(m_mission->path() / "start.txt");
        BoxAnswerer answerer({QMessageBox::Ok, QMessageBox::RestoreDefaults});
        const auto window = m_mission->openWindow();
        QTRY_COMPARE(answerer.texts(),
                     QStringList({"File not found.", "Quellmark ended without saving edits in FUNC."}));
        QVERIFY(textOf(window.get(), "FUNCtxt").startsWith("typed\u2029line 1"));
    }

    // The start stops at a section it cannot read, and leaves the sections
    // after it unbound to their files: a copy of any of them waits, untouched,
    // for a start that loads it.
    void aCopyOfASectionTheStartDidNotLoadWaitsForOneThatDoes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Restore") << int(QMessageBox::RestoreDefaults);
        QTest::newRow("Discard") << int(QMessageBox::Discard);
    }

    void aCopyOfASectionTheStartDidNotLoadWaitsForOneThatDoes()
    {
        QFETCH(int, answer);
        const QString start = QStringLiteral("typed into START\u2029");
        const QString sector = QStringLiteral("typed into SECTOR\u2029");
        crashWithEdits({{kFunc, QStringLiteral("typed into FUNC\u2029")}, {kStart, start}, {kSector, sector}});
        const QString startBefore = loadedText(*m_mission, "start.txt");
        const QString sectorBefore = loadedText(*m_mission, "SECTOR.txt");
        const std::string startFile = m_mission->read("start.txt");
        std::filesystem::remove(m_mission->path() / "start.txt");

        BoxAnswerer answerer({QMessageBox::Ok, QMessageBox::StandardButton(answer), QMessageBox::Discard,
                              QMessageBox::RestoreDefaults});
        {
            const auto window = m_mission->openWindow();
            QTRY_COMPARE(answerer.texts(),
                         QStringList({"File not found.", "Quellmark ended without saving edits in FUNC."}));
            QCOMPARE(textOf(window.get(), "SECTORtxt"), QString());
            typeAtStart(window.get(), "SECTORtxt", QStringLiteral("typed with start.txt missing"));
            QTRY_VERIFY_WITH_TIMEOUT(copyOf(*m_mission, kSector, 2), kCopiedWithinMs);
            window->close();
            QCOMPARE(answerer.boxes.size(), 3);
        }
        QCOMPARE(copiedText(*m_mission, kStart), start + startBefore);
        QCOMPARE(copiedText(*m_mission, kSector), sector + sectorBefore);
        QVERIFY(!copyOf(*m_mission, kSector, 2));

        m_mission->write("start.txt", startFile);
        const auto window = m_mission->openWindow();
        QTRY_COMPARE(answerer.boxes.size(), 4);
        QCOMPARE(answerer.boxes[3].text, "Quellmark ended without saving edits in START and SECTOR.");
        QCOMPARE(textOf(window.get(), "STARTtxt"), start + startBefore);
        QCOMPARE(textOf(window.get(), "SECTORtxt"), sector + sectorBefore);
    }

    // Not this program's to delete: a copy that could not be read, held
    // open by a scanner for a moment or written by a later version.
    void aCopyThatCannotBeReadIsLeftAlone()
    {
        const std::string unread = copiesOf(m_mission->utf8()).pathOf(kFunc);
        QDir().mkpath(QFileInfo(QString::fromStdString(unread)).path());
        std::ofstream(std::filesystem::u8path(unread), std::ios::binary) << "Quellmark recovery copy 2\n";
        const auto window = m_mission->openWindow();
        typeAtStart(window.get(), "CRCtxt", QStringLiteral("typed"));
        QTRY_VERIFY_WITH_TIMEOUT(copyOf(*m_mission, 0), kCopiedWithinMs);
        trigger(window.get(), "saveall");
        QTRY_VERIFY(!copyOf(*m_mission, 0));
        QVERIFY(std::filesystem::exists(std::filesystem::u8path(unread)));
    }

    // A file stands where the mission's recovery folder would be made.
    void aCopyThatCannotBeWrittenIsToldOfOnce()
    {
        const std::string blocked = copiesOf(m_mission->utf8()).folder();
        QDir().mkpath(QFileInfo(QString::fromStdString(blocked)).path());
        QFile(QString::fromStdString(blocked)).open(QIODevice::WriteOnly);
        const auto unblock = qScopeGuard([&] { QFile::remove(QString::fromStdString(blocked)); });
        BoxAnswerer answerer;
        const auto window = m_mission->openWindow();
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("typed"));
        typeAtStart(window.get(), "SECTORtxt", QStringLiteral("typed"));
        QTRY_COMPARE_WITH_TIMEOUT(answerer.boxes.size(), 1, kCopiedWithinMs);
        QVERIFY2(answerer.boxes[0].text.startsWith("A copy of the unsaved edits in "), qPrintable(answerer.boxes[0].text));
        QVERIFY(answerer.boxes[0].text.contains(QString::fromStdString(blocked)));
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("more"));
        QTest::qWait(2500);
        QCOMPARE(answerer.boxes.size(), 1);
    }

    // The program is killed a few seconds after typing; started again, it
    // offers the edits back and takes over the lock that the dead one held.
    void editsSurviveAKilledProgram()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kTypeThenWait, QString::fromStdString(m_mission->utf8()));
        environment.insert(kParentsData, qEnvironmentVariable("XDG_DATA_HOME"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-platform"), QStringLiteral("offscreen")});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("kept"), 20000);
        child.kill();
        QVERIFY(child.waitForFinished());

        BoxAnswerer answerer({QMessageBox::RestoreDefaults});
        auto window = m_mission->openWindow();
        QTRY_COMPARE(answerer.texts(), QStringList({"Quellmark ended without saving edits in FUNC."}));
        QVERIFY(textOf(window.get(), "FUNCtxt").startsWith("typed before the crash\u2029line 1"));
        QCOMPARE(enabledCommands(window.get()), QStringList({"RevertFUNC", "revartall", "SaveFUNC", "saveall"}));
        trigger(window.get(), "SaveFUNC");
        QTRY_VERIFY(!copyOf(*m_mission, kFunc));
        // Nothing is left unsaved to ask about.
        QVERIFY(window->close());
        QCOMPARE(answerer.boxes.size(), 1);
        window.reset();
        const auto again = m_mission->openWindow();
        QTest::qWait(100);
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(QString::fromStdString(m_mission->listing()), kMissionListing);
    }

    void aLargeTextIsTakenWholeAsItStandsAtTheLastSlice_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char *edit : {"none", "typed at the start", "typed in what is taken", "typed beyond what is taken",
                                 "deleted across what is taken", "undone", "replaced", "cancelled"})
            QTest::newRow(edit) << QString::fromLatin1(edit);
    }

    void aLargeTextIsTakenWholeAsItStandsAtTheLastSlice()
    {
        QFETCH(QString, edit);
        QPlainTextEdit editor;
        editor.setPlainText(textOfSlices());
        QTextDocument *document = editor.document();
        QTextCursor(document).insertText(QStringLiteral("to be undone "));
        TextSnapshot snapshot(document, nullptr);
        QSignalSpy taken(&snapshot, &TextSnapshot::taken);
        snapshot.start();
        QVERIFY2(taken.isEmpty(), "taken in one go");

        QTextCursor cursor(document);
        const int sliceEnd = TextSnapshot::kSliceCharacters;
        if (edit == "typed at the start") {
            cursor.insertText(QStringLiteral("x"));
        } else if (edit == "typed in what is taken") {
            cursor.setPosition(sliceEnd / 2);
            cursor.insertText(QStringLiteral("x\u2029y"));
        } else if (edit == "typed beyond what is taken") {
            cursor.setPosition(sliceEnd * 2);
            cursor.insertText(QStringLiteral("x"));
        } else if (edit == "deleted across what is taken") {
            cursor.setPosition(sliceEnd - 10);
            cursor.setPosition(sliceEnd + 10, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else if (edit == "undone") {
            document->undo();
        } else if (edit == "replaced") {
            editor.setPlainText(QStringLiteral("short"));
        } else if (edit == "cancelled") {
            snapshot.cancel();
            QTest::qWait(100);
            QVERIFY(taken.isEmpty());
            return;
        }
        QTRY_COMPARE(taken.size(), 1);
        QCOMPARE(taken[0][0].toString(), document->toRawText());
    }

    // Saved while the copy's text is being taken, the section gets no copy
    // of the edits that are now in its file.
    void aSectionSavedWhileItsTextIsTakenGetsNoCopy()
    {
        std::string large;
        while (large.size() < TextSnapshot::kSliceCharacters * 5 / 2)
            large += "line " + std::to_string(large.size()) + "\r\n";
        m_mission->write("func.txt", large);
        const auto window = m_mission->openWindow();
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("typed "));
        const QList<TextSnapshot *> snapshots = window->findChildren<TextSnapshot *>();
        const auto taking = [&] {
            return std::any_of(snapshots.begin(), snapshots.end(), [](TextSnapshot *s) { return s->isTaking(); });
        };
        QElapsedTimer waited;
        waited.start();
        while (!taking() && !waited.hasExpired(kCopiedWithinMs))
            QCoreApplication::processEvents();
        QVERIFY(taking());
        trigger(window.get(), "SaveFUNC");
        QVERIFY(!taking());
        QTest::qWait(500);
        QVERIFY(!copyOf(*m_mission, kFunc));
    }

private:
    // Copies of the edits are kept, then the window goes without a word, as
    // in a crash.
    void crashWithEdits(const std::vector<std::pair<std::size_t, QString>> &edits)
    {
        const auto window = m_mission->openWindow();
        for (const auto &[section, text] : edits)
            typeAtStart(window.get(), kSections[section].editor.data(), text);
        for (const auto &[section, text] : edits)
            QTRY_VERIFY_WITH_TIMEOUT(copyOf(*m_mission, section), kCopiedWithinMs);
    }

    std::unique_ptr<MissionFolder> m_mission;
};

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(kTypeThenWait))
        return typeThenWait(qEnvironmentVariable(kTypeThenWait));
    EditRecoveryWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "edit_recovery_window_test.moc"
