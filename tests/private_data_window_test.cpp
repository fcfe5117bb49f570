// What the program keeps for the author in their data folder (copies of
// unsaved edits, the local history, the mission's lock) and their settings
// are theirs alone, and nothing the environment says puts them in the
// mission folder.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>
#include <utility>

#include "local_history.h"
#include "posix_fixtures.h"
#include "recovery_copies.h"
#include "section_history.h"
#include "user_settings.h"
#include "window_fixtures.h"

using namespace quellmark;

namespace {

constexpr std::size_t kFunc = 2;
// Longer than a copy takes to follow the last edit.
constexpr int kCopiedWithinMs = 6000;
// Longer than the program takes to start and keep the loaded texts.
constexpr int kStartedWithinMs = 30000;

void typeAtStart(QObject *window, const char *editor, const QString &text)
{
    QTextCursor cursor(editorOf(window, editor)->document());
    cursor.insertText(text);
}

std::string recoveryFolderIn(const QString &dataFolder, const MissionFolder &mission)
{
    return recoveryFolderOf(QDir::toNativeSeparators(dataFolder + QStringLiteral("/Quellmark/recovery")).toStdString(),
                            missionFolderKey(mission.utf8()));
}

bool exists(const std::string &path)
{
    return std::filesystem::exists(std::filesystem::u8path(path));
}

// Each file and folder under `folder` whose mode is not the owner's alone,
// with its mode.
QStringList notPrivateUnder(const std::filesystem::path &folder)
{
    QStringList found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        const mode_t mode = modeOf(entry.path().string());
        if (mode != (entry.is_directory() ? 0700u : 0600u))
            found << QStringLiteral("%1 %2").arg(QString::fromStdString(entry.path().string())).arg(mode, 0, 8);
    }
    return found;
}

} // namespace

class PrivateDataWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void theAuthorsDataIsTheirsAloneWhateverTheUmask_data()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 0") << 0;
        QTest::newRow("umask 022") << 022;
    }

    void theAuthorsDataIsTheirsAloneWhateverTheUmask()
    {
        QFETCH(int, umask);
        const ScopedUmask mask{mode_t(umask)};
        MissionFolder mission;
        writeMissionSources(mission);
        const auto window = mission.openWindow();
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const std::string recovery = recoveryFolderIn(data, mission);

        typeAtStart(window.get(), "FUNCtxt", QStringLiteral("unsaved "));
        QTRY_VERIFY_WITH_TIMEOUT(exists(RecoveryCopies(nativeFileSystem(), recovery).pathOf(kFunc)), kCopiedWithinMs);
        typeAtStart(window.get(), "CRCtxt", QStringLiteral("saved "));
        trigger(window.get(), "SaveCRC");
        const std::shared_ptr<LocalHistory> history = window->findChild<SectionHistory *>()->history();
        // The five loaded texts and the saved one.
        QTRY_COMPARE(history->versions().size(), std::size_t(6));
        QVERIFY(exists(recovery + "/lock"));
        QVERIFY(exists(historyFolderOf(recovery) + "/versions.log"));

        const QString settings = UserSettings().fileName();
        QCOMPARE(modeOf(settings.toStdString()), 0600u);
        QCOMPARE(modeOf(QFileInfo(settings).path().toStdString()), 0700u);
        QCOMPARE(modeOf(data.toStdString()), 0700u);
        const QStringList notPrivate = notPrivateUnder(std::filesystem::u8path(data.toStdString()));
        QVERIFY2(notPrivate.isEmpty(), qPrintable(notPrivate.join(QStringLiteral(", "))));
    }

    // The program itself, started in the mission folder with a data or
    // configuration folder that the rules say to ignore: its lock, its
    // history and its settings go to the defaults in the home folder.
    void theEnvironmentPutsNothingInTheMissionFolder_data()
    {
        // A null value leaves the variable out.
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("configHome");
        QTest::newRow("a relative data folder") << QStringLiteral("share") << QString();
        QTest::newRow("a relative configuration folder") << QString() << QStringLiteral("config");
        QTest::newRow("empty folders") << QStringLiteral("") << QStringLiteral("");
    }

    void theEnvironmentPutsNothingInTheMissionFolder()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, configHome);
        const TestFolder home;
        MissionFolder mission;
        writeMissionSources(mission);
        const QString listing = QString::fromStdString(mission.listing());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.utf8()));
        for (const auto &[name, value] : {std::pair{QStringLiteral("XDG_DATA_HOME"), dataHome},
                                          std::pair{QStringLiteral("XDG_CONFIG_HOME"), configHome}}) {
            if (value.isNull())
                environment.remove(name);
            else
                environment.insert(name, value);
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QString::fromStdString(mission.utf8()));
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/" QUELLMARK_PROGRAM_FILE),
                      {QStringLiteral("-platform"), QStringLiteral("offscreen")});
        const auto stop = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished();
        });

        const std::string recovery = recoveryFolderIn(QString::fromStdString(home.file(".local/share")), mission);
        const auto keptAtHome = [&] {
            return exists(home.file(".config/Quellmark/Quellmark.ini")) && exists(recovery + "/lock")
                && exists(historyFolderOf(recovery) + "/versions.log");
        };
        QTRY_VERIFY_WITH_TIMEOUT(keptAtHome() || QString::fromStdString(mission.listing()) != listing,
                                 kStartedWithinMs);
        QCOMPARE(QString::fromStdString(mission.listing()), listing);
        QVERIFY(keptAtHome());
    }
};

QTEST_MAIN(PrivateDataWindowTest)
#include "private_data_window_test.moc"
