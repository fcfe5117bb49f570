// The local history that the window keeps: what it records, when, that
// leaving loses nothing the author dropped, and that a second window and a
// history that cannot be written take nothing away from a save.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>
#include <QThread>

#include <filesystem>
#include <fstream>

#include "leaving_window.h"
#include "local_history.h"
#include "forwarding_file_system.h"
#include "recovery_copies.h"
#include "section_history.h"
#include "user_settings.h"
#include "window_fixtures.h"

using namespace quellmark;

namespace {

constexpr std::size_t kCrc = 0;
constexpr std::size_t kFlgs = 1;
constexpr std::size_t kFunc = 2;
constexpr std::size_t kSector = 4;
// Longer than another program's change takes to show.
constexpr int kShowsWithinMs = 5000;

void typeAtStart(QObject *window, const char *editor, const QString &text)
{
    QTextCursor cursor(editorOf(window, editor)->document());
    cursor.insertText(text);
}

std::string recoveryFolder(const MissionFolder &mission)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quellmark/recovery");
    return recoveryFolderOf(QDir::toNativeSeparators(data).toStdString(), missionFolderKey(mission.utf8()));
}

std::string historyFolder(const MissionFolder &mission)
{
    return historyFolderOf(recoveryFolder(mission));
}

// The mission's history as a later start reads it.
class KeptHistory
{
public:
    explicit KeptHistory(const MissionFolder &mission)
        : m_history(nativeFileSystem(), historyFolder(mission), LocalHistory::Access::ReadOnly)
    {
        m_history.load();
    }

    // "Saved", "Loaded", ... for the versions of one section, newest first.
    QStringList events(std::size_t section) const
    {
        QStringList events;
        for (const HistoryVersion &version : m_history.versions()) {
            if (version.section == section)
                events << QString::fromStdString(eventCaption(version));
        }
        return events;
    }

    // The text of the section's newest version under `event`, lines ended
    // by LF as the history gives them; none when there is no such version.
    std::optional<QString> text(std::size_t section, HistoryEvent event)
    {
        for (const HistoryVersion &version : m_history.versions()) {
            if (version.section == section && version.event == event) {
                const std::u16string chars = m_history.read(version).text->editorText();
                return QString::fromUtf16(chars.data(), qsizetype(chars.size()));
            }
        }
        return std::nullopt;
    }

    std::size_t size() const { return m_history.versions().size(); }

private:
    LocalHistory m_history;
};

QFrame *noticeOn(QObject *window, const char *editor)
{
    auto *notice = editorOf(window, editor)->findChild<QFrame *>(QStringLiteral("outsideChangeNotice"));
    return notice && !notice->isHidden() ? notice : nullptr;
}

void clickNotice(QObject *window, const char *editor, const QString &answer)
{
    for (QPushButton *button : noticeOn(window, editor)->findChildren<QPushButton *>()) {
        if (button->text() == answer)
            button->click();
    }
}

// A disk whose every flush takes a while: a slow network home, a busy disk.
class SlowFlushes : public ForwardingFileSystem
{
public:
    explicit SlowFlushes(int flushMs)
        : m_flushMs(flushMs)
    {
        SectionHistory::setFileSystem(*this);
    }
    ~SlowFlushes() override { SectionHistory::setFileSystem(privateFileSystem()); }

    void sync(Handle file) override
    {
        QThread::msleep(m_flushMs);
        ForwardingFileSystem::sync(file);
    }

private:
    int m_flushMs;
};

// The files in the history's folder that a write began and did not finish.
QStringList unfinishedFiles(const MissionFolder &mission)
{
    QStringList unfinished;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(historyFolder(mission))) {
        if (entry.path().filename().string().find("~qm-") != std::string::npos)
            unfinished << QString::fromStdString(entry.path().string());
    }
    return unfinished;
}

// Answers the window that shows while leaving waits for the history: with
// Leave Now, or by letting it close by itself once the history holds all.
class LeavingWindowWatch : public QObject
{
public:
    explicit LeavingWindowWatch(bool leaveNow)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, leaveNow] {
            auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!window || window->objectName() != "leavingWindow" || !texts.isEmpty())
                return;
            texts << window->findChild<QLabel *>()->text();
            if (leaveNow)
                window->findChild<QPushButton *>(QStringLiteral("leaveNow"))->click();
        });
        m_timer.start(20);
    }

    QStringList texts;

private:
    QTimer m_timer;
};

} // namespace

class SectionHistoryWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_mission = std::make_unique<MissionFolder>();
        writeMissionSources(*m_mission);
        m_listing = m_mission->listing();
    }

    void cleanup()
    {
        // Nothing of the history ever goes into the mission folder.
        QCOMPARE(m_mission->listing(), m_listing);
        QDir(QString::fromStdString(historyFolder(*m_mission))).removeRecursively();
        m_mission.reset();
    }

    void savedVersionsSurviveARestart()
    {
        auto window = m_mission->openWindow();
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("first "));
        trigger(window.get(), "SaveFUNC");
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("second "));
        trigger(window.get(), "saveall");
        window.reset();

        KeptHistory kept(*m_mission);
        QCOMPARE(kept.events(kFunc), QStringList({"Saved", "Saved", "Loaded"}));
        // Save All adds nothing to a section whose newest version holds its text.
        QCOMPARE(kept.events(kCrc), QStringList({"Loaded"}));
        QVERIFY(kept.text(kFunc, HistoryEvent::Saved)->startsWith("second first line 1\n"));
        QVERIFY(kept.text(kFunc, HistoryEvent::Loaded)->startsWith("line 1\n"));

        // A text the history holds already is not kept again as loaded.
        window = m_mission->openWindow();
        const std::shared_ptr<LocalHistory> history = window->findChild<SectionHistory *>()->history();
        QTRY_COMPARE(history->versions().size(), kept.size());
        window.reset();
        QCOMPARE(KeptHistory(*m_mission).size(), kept.size());
        // Where an author can see and change it.
        QCOMPARE(UserSettings().value("localHistory/sizeLimitMegabytes").toInt(), 200);
    }

    void whatIsDroppedIsKept_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("event");
        QTest::newRow("Revert") << "RevertFUNC" << QList<int>{} << int(HistoryEvent::BeforeRevert);
        QTest::newRow("Revert All") << "revartall" << QList<int>{} << int(HistoryEvent::BeforeRevert);
        QTest::newRow("Quit without saving") << "Quit" << QList<int>{QMessageBox::Discard}
                                             << int(HistoryEvent::NotSaved);
        QTest::newRow("Open without saving") << "OpenMissionFolder" << QList<int>{QMessageBox::Discard}
                                             << int(HistoryEvent::NotSaved);
    }

    void whatIsDroppedIsKept()
    {
        QFETCH(QString, command);
        QFETCH(QList<int>, answers);
        QFETCH(int, event);
        MissionFolder other;
        writeMissionSources(other);
        const auto leaveOther = qScopeGuard([] { QDir::setCurrent(QDir::tempPath()); });
        auto window = m_mission->openWindowChoosing(other);
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("dropped "));
        std::deque<QMessageBox::StandardButton> buttons;
        for (int answer : answers)
            buttons.push_back(QMessageBox::StandardButton(answer));
        BoxAnswerer answerer(buttons);
        trigger(window.get(), command.toLatin1().constData());
        window.reset();

        KeptHistory kept(*m_mission);
        QVERIFY(kept.text(kFunc, HistoryEvent(event))->startsWith("dropped line 1\n"));
        QVERIFY2(!kept.text(kCrc, HistoryEvent(event)), "an untouched section drops nothing");
        QDir(QString::fromStdString(historyFolder(other))).removeRecursively();
    }

    void theRecoveryQuestionKeepsWhatItReplacesOrDrops_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("text");
        // The text that Restore replaces is the loaded one, which the history holds already.
        QTest::newRow("Restore") << int(QMessageBox::RestoreDefaults) << int(HistoryEvent::Loaded) << "line 1\n";
        QTest::newRow("Discard") << int(QMessageBox::Discard) << int(HistoryEvent::NotSaved) << "crashed line 1\n";
    }

    void theRecoveryQuestionKeepsWhatItReplacesOrDrops()
    {
        QFETCH(int, answer);
        QFETCH(int, event);
        QFETCH(QString, text);
        // Gone without a word, as in a crash: the edits' copy stays.
        auto window = m_mission->openWindow();
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("crashed "));
        const RecoveryCopies copies(nativeFileSystem(), recoveryFolder(*m_mission));
        QTRY_VERIFY_WITH_TIMEOUT(copies.read(kFunc, missionFolderKey(m_mission->utf8()), RecoveryCopies::kFirstSlot),
                                 6000);
        window.reset();

        BoxAnswerer answerer({QMessageBox::StandardButton(answer)});
        window = m_mission->openWindow();
        QTRY_COMPARE(answerer.boxes.size(), 1);
        window.reset();
        QVERIFY(KeptHistory(*m_mission).text(kFunc, HistoryEvent(event))->startsWith(text));
    }

    // The dropped edits go ahead of the loaded texts, and leaving waits for
    // them however slow the disk; their copy goes only once they are kept.
    void quitWithoutSavingWaitsForTheDroppedEdits()
    {
        const SlowFlushes slow(300);
        auto window = m_mission->openWindow();
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("dropped "));
        const RecoveryCopies copies(nativeFileSystem(), recoveryFolder(*m_mission));
        QTRY_VERIFY_WITH_TIMEOUT(copies.read(kFunc, missionFolderKey(m_mission->utf8())), 6000);
        BoxAnswerer answerer({QMessageBox::Discard});
        const LeavingWindowWatch leaving(false);
        QVERIFY(window->close());
        QCOMPARE(leaving.texts, QStringList({"Keeping the local history: 1 MB left"}));
        QVERIFY(!copies.read(kFunc, missionFolderKey(m_mission->utf8())));
        window.reset();

        KeptHistory kept(*m_mission);
        QCOMPARE(kept.events(kFunc), QStringList({"Loaded", "Not saved"}));
        QVERIFY(kept.text(kFunc, HistoryEvent::NotSaved)->startsWith("dropped line 1\n"));
        QCOMPARE(kept.size(), 6u);
        QCOMPARE(unfinishedFiles(*m_mission), QStringList());
    }

    // Leaving at once leaves the dropped edits in their copy, whole, which
    // the next start keeps in the history without asking.
    void leavingAtOnceLeavesTheDroppedEditsForTheNextStart()
    {
        // Leaving at once does not wait for the history's thread, which may
        // still be in a flush of this disk afterwards: the disk outlives the test.
        static SlowFlushes slow(1500);
        SectionHistory::setFileSystem(slow);
        auto window = m_mission->openWindow();
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("dropped "));
        BoxAnswerer answerer({QMessageBox::Discard});
        {
            const LeavingWindowWatch leaving(true);
            QVERIFY(window->close());
            QCOMPARE(leaving.texts.size(), 1);
        }
        window.reset();
        SectionHistory::setFileSystem(privateFileSystem());
        QCOMPARE(unfinishedFiles(*m_mission), QStringList());
        const RecoveryCopies copies(nativeFileSystem(), recoveryFolder(*m_mission));
        const std::optional<RecoveryCopy> copy = copies.read(kFunc, missionFolderKey(m_mission->utf8()));
        QVERIFY(copy);
        QVERIFY(copy->info.dropped);
        QVERIFY(QString::fromStdU16String(copy->text).startsWith(u"dropped line 1\u2029"));

        window = m_mission->openWindow();
        QTRY_VERIFY(!copies.read(kFunc, missionFolderKey(m_mission->utf8())));
        window.reset();
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(KeptHistory(*m_mission).text(kFunc, HistoryEvent::NotSaved)->startsWith("dropped line 1\n"));
    }

    // Whole megabytes, rounded up: a last few bytes are not "0 MB left".
    void theLeavingWindowCountsWholeMegabytesLeft()
    {
        constexpr std::uint64_t kMegabyte = 1024 * 1024;
        const std::pair<std::uint64_t, QString> cases[] = {
            {1, "Keeping the local history: 1 MB left"},
            {kMegabyte, "Keeping the local history: 1 MB left"},
            {12 * kMegabyte, "Keeping the local history: 12 MB left"},
            {12 * kMegabyte + 1, "Keeping the local history: 13 MB left"},
        };
        for (const auto &[bytes, text] : cases)
            QCOMPARE(LeavingWindow::leftText(bytes), text);
    }

    // Whichever way a section's file reaches its editor, another program's
    // text is kept, even when the section took it before a look found it.
    void everyTextReadFromDiskIsKept_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("section");
        QTest::newRow("Revert") << "Revert" << int(kFlgs);
        QTest::newRow("Revert All") << "Revert All" << int(kFlgs);
        QTest::newRow("the notice's Reload") << "Reload" << int(kFlgs);
        QTest::newRow("an untouched section") << "untouched" << int(kFlgs);
        QTest::newRow("a returning folder") << "returning folder" << int(kFlgs);
        QTest::newRow("a late file") << "late file" << int(kSector);
    }

    void everyTextReadFromDiskIsKept()
    {
        QFETCH(QString, path);
        QFETCH(int, section);
        const char *editor = section == int(kSector) ? "SECTORtxt" : "FLGStxt";
        const char *file = section == int(kSector) ? "SECTOR.txt" : "flgs.txt";
        BoxAnswerer answerer;
        if (path == "late file")
            std::filesystem::remove(m_mission->path() / file);
        auto window = m_mission->openWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString outside = QStringLiteral("outside\u2029");
        if (path == "Revert" || path == "Revert All") {
            typeAtStart(window.get(), editor, QStringLiteral("edits "));
            m_mission->write(file, "outside\r\n");
            trigger(window.get(), path == "Revert" ? "RevertFLGS" : "revartall");
        } else if (path == "Reload") {
            typeAtStart(window.get(), editor, QStringLiteral("edits "));
            m_mission->write(file, "outside\r\n");
            QTRY_VERIFY_WITH_TIMEOUT(noticeOn(window.get(), editor), kShowsWithinMs);
            clickNotice(window.get(), editor, QStringLiteral("Reload"));
        } else if (path == "returning folder") {
            const std::filesystem::path away = m_mission->path().string() + "-away";
            std::filesystem::rename(m_mission->path(), away);
            QTest::qWait(2500);
            std::ofstream(away / file, std::ios::binary) << "outside\r\n";
            std::filesystem::rename(away, m_mission->path());
        } else {
            m_mission->write(file, "outside\r\n");
        }
        QTRY_COMPARE_WITH_TIMEOUT(editorOf(window.get(), editor)->document()->toRawText(), outside, kShowsWithinMs);
        window.reset();
        QCOMPARE(KeptHistory(*m_mission).text(std::size_t(section), HistoryEvent::ChangedOnDisk), "outside\n");
    }

    // Both texts of the notice: the one another program wrote, and the
    // edits that the notice's Reload drops.
    void reloadKeepsTheEditsItDrops()
    {
        auto window = m_mission->openWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("edits "));
        m_mission->write("func.txt", "outside\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(noticeOn(window.get(), "FUNCtxt"), kShowsWithinMs);
        clickNotice(window.get(), "FUNCtxt", QStringLiteral("Reload"));
        QCOMPARE(editorOf(window.get(), "FUNCtxt")->document()->toRawText(), "outside\u2029");
        window.reset();

        KeptHistory kept(*m_mission);
        QCOMPARE(kept.events(kFunc), QStringList({"Before reload", "Changed on disk", "Loaded"}));
        QVERIFY(kept.text(kFunc, HistoryEvent::BeforeReload)->startsWith("edits line 1\n"));
        QCOMPARE(kept.text(kFunc, HistoryEvent::ChangedOnDisk), "outside\n");
    }

    // As with the copies of unsaved edits, the window that holds the
    // mission's lock keeps its history.
    void aSecondWindowReadsTheHistoryAndWritesNone()
    {
        auto first = m_mission->openWindow();
        BoxAnswerer answerer({QMessageBox::Open});
        auto second = m_mission->openWindow();
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(second->findChild<SectionHistory *>()->history()->isReadOnly());
        typeAtStart(second.get(), "FUNCtxt", QStringLiteral("second window "));
        trigger(second.get(), "SaveFUNC");
        QVERIFY(m_mission->read("func.txt").starts_with("second window line 1"));
        second.reset();
        first.reset();

        KeptHistory kept(*m_mission);
        QCOMPARE(kept.events(kCrc), QStringList({"Loaded"}));
        QVERIFY(!kept.events(kFunc).contains("Saved"));
    }

    void aHistoryThatCannotBeWrittenIsToldOfOnceAndSavesGoOn()
    {
        // A file where the history's folder would be.
        const QString blocked = QString::fromStdString(historyFolder(*m_mission));
        QDir().mkpath(QFileInfo(blocked).path());
        QFile(blocked).open(QIODevice::WriteOnly);
        const auto unblock = qScopeGuard([&] { QFile::remove(blocked); });
        BoxAnswerer answerer;
        const auto window = m_mission->openWindow();
        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("saved "));
        trigger(window.get(), "SaveFUNC");
        QVERIFY(m_mission->read("func.txt").starts_with("saved line 1"));
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes[0].text.contains(QDir::toNativeSeparators(blocked)),
                 qPrintable(answerer.boxes[0].text));

        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("again "));
        trigger(window.get(), "saveall");
        QVERIFY(m_mission->read("func.txt").starts_with("again saved line 1"));
        QTest::qWait(500);
        QCOMPARE(answerer.boxes.size(), 1);
    }

private:
    std::unique_ptr<MissionFolder> m_mission;
    std::string m_listing;
};

QTEST_MAIN(SectionHistoryWindowTest)
#include "section_history_window_test.moc"
