// The local history that the window keeps: what it records, when, and that
// a second window and a history that cannot be written take nothing away
// from a save.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>

#include <filesystem>

#include "local_history.h"
#include "recovery_copies.h"
#include "section_history.h"
#include "user_settings.h"
#include "window_fixtures.h"

using namespace quellmark;

namespace {

constexpr std::size_t kCrc = 0;
constexpr std::size_t kFunc = 2;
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
        for (QPushButton *button : noticeOn(window.get(), "FUNCtxt")->findChildren<QPushButton *>()) {
            if (button->text() == "Reload")
                button->click();
        }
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
