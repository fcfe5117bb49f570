// File > Recent Mission Folders: the folders opened, newest first, kept in
// the user's settings (here in a folder of the test's own).

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include <iterator>
#include <optional>

#include "user_settings.h"
#include "window_fixtures.h"

namespace fs = std::filesystem;

namespace {

// A folder's item: its full path, on Windows with backslashes; an
// ampersand doubled, which the menu would read as a shortcut's mark.
QString shown(const fs::path &folder)
{
    return QDir::toNativeSeparators(QFileInfo(QString::fromStdString(TestFolder::toUtf8(folder))).canonicalFilePath())
        .replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenu *recentMenu(QObject *window)
{
    return named<QMenu>(window, "RecentMissionFolders");
}

// The menu's folders, as it shows them when opened.
QStringList recentItems(QObject *window)
{
    QMenu *menu = recentMenu(window);
    emit menu->aboutToShow();
    QStringList items;
    for (const QAction *item : menu->actions()) {
        if (item->isSeparator())
            break;
        items << item->text();
    }
    return items;
}

void chooseRecent(QObject *window, const QString &folder)
{
    QMenu *menu = recentMenu(window);
    emit menu->aboutToShow();
    for (QAction *item : menu->actions()) {
        if (item->text() == folder) {
            item->trigger();
            return;
        }
    }
    QFAIL("the folder is not in the menu");
}

// A mission whose CRC section names it.
void writeMission(const fs::path &folder, const std::string &name)
{
    fs::create_directories(folder);
    for (const char *file : {"crc.txt", "flgs.txt", "func.txt", "start.txt", "SECTOR.txt"})
        std::ofstream(folder / file, std::ios::binary) << name << "\r\n";
}

QString crcText(QObject *window)
{
    return editorOf(window, "CRCtxt")->document()->toRawText();
}

} // namespace

class RecentFoldersWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Quellmark")); }

    void init()
    {
        quellmark::UserSettings().clear();
        m_root.emplace();
        m_previous = fs::current_path();
        m_chosen.clear();
        m_chooserCalls = 0;
    }

    void cleanup()
    {
        closeWindow();
        fs::current_path(m_previous);
        m_root.reset();
    }

    void newestFirstEachOnceAtMostEight()
    {
        std::vector<fs::path> missions;
        for (int i = 0; i < 10; ++i) {
            missions.push_back(m_root->path() / (i == 3 ? "R&D" : "mission " + std::to_string(i)));
            writeMission(missions.back(), std::to_string(i));
        }
        // Started without a mission, its chooser cancelled: nothing opened.
        const fs::path empty = m_root->path() / "empty";
        fs::create_directory(empty);
        openWindowIn(empty);
        QCOMPARE(recentItems(m_window.get()), QStringList());
        QVERIFY(!named<QAction>(m_window.get(), "ClearRecentMissionFolders")->isEnabled());

        openWindowIn(missions[0]);
        for (int i = 1; i < 10; ++i) {
            m_chosen = missions[std::size_t(i)];
            trigger(m_window.get(), "OpenMissionFolder");
        }
        m_chosen = missions[5];
        trigger(m_window.get(), "OpenMissionFolder");
        QStringList expected;
        for (const int i : {5, 9, 8, 7, 6, 4, 3, 2})
            expected << shown(missions[std::size_t(i)]);
        QCOMPARE(recentItems(m_window.get()), expected);
        QVERIFY(named<QAction>(m_window.get(), "ClearRecentMissionFolders")->isEnabled());
    }

    // The unsaved edits' question first, then the folder, without the chooser.
    void choosingOneOpensItAsOpenMissionFolderDoes()
    {
        const fs::path first = m_root->path() / "first";
        const fs::path second = m_root->path() / "second";
        writeMission(first, "first");
        writeMission(second, "second");
        openWindowIn(first);
        m_chosen = second;
        trigger(m_window.get(), "OpenMissionFolder");
        m_chosen.clear();
        m_chooserCalls = 0;
        QTest::keyClicks(editorOf(m_window.get(), "CRCtxt"), "x");
        {
            BoxAnswerer boxes({QMessageBox::Cancel});
            chooseRecent(m_window.get(), shown(first));
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(crcText(m_window.get()), QStringLiteral("xsecond\u2029"));
        }
        {
            BoxAnswerer boxes({QMessageBox::Discard});
            chooseRecent(m_window.get(), shown(first));
            QCOMPARE(boxes.boxes.size(), 1);
        }
        QCOMPARE(crcText(m_window.get()), QStringLiteral("first\u2029"));
        QCOMPARE(named<QTabWidget>(m_window.get(), "PageControl1")->tabToolTip(0),
                 QDir::toNativeSeparators(QString::fromStdString(TestFolder::toUtf8(first / "crc.txt"))));
        QCOMPARE(recentItems(m_window.get()), QStringList({shown(first), shown(second)}));
        QCOMPARE(m_chooserCalls, 0);
    }

    void aFolderThatIsGoneIsReportedAndTakenOff()
    {
        const fs::path gone = m_root->path() / "gone";
        const fs::path kept = m_root->path() / "kept";
        writeMission(gone, "gone");
        writeMission(kept, "kept");
        openWindowIn(gone);
        m_chosen = kept;
        trigger(m_window.get(), "OpenMissionFolder");
        const QString goneShown = shown(gone);
        fs::remove_all(gone);

        BoxAnswerer boxes;
        chooseRecent(m_window.get(), goneShown);
        QCOMPARE(boxes.texts(), QStringList({"The folder " + goneShown
                                             + " no longer exists. It was taken off the recent mission folders."}));
        QCOMPARE(recentItems(m_window.get()), QStringList({shown(kept)}));
        QCOMPARE(crcText(m_window.get()), QStringLiteral("kept\u2029"));
    }

    void theListIsKeptInTheSettingsBetweenRuns()
    {
        const fs::path first = m_root->path() / "first";
        const fs::path second = m_root->path() / "second";
        writeMission(first, "first");
        writeMission(second, "second");
        openWindowIn(first);
        openWindowIn(second);
        QCOMPARE(recentItems(m_window.get()), QStringList({shown(second), shown(first)}));
        // In the settings' folder, and nothing beside the mission.
        QVERIFY(fs::exists(settingsFolder().path() / "Quellmark" / "Quellmark.ini"));
        QCOMPARE(std::distance(fs::directory_iterator(second), fs::directory_iterator()), 5);

        trigger(m_window.get(), "ClearRecentMissionFolders");
        QCOMPARE(recentItems(m_window.get()), QStringList());
        openWindowIn(first);
        QCOMPARE(recentItems(m_window.get()), QStringList({shown(first)}));
    }

private:
    // A window started in `folder`, as the program is started there; the
    // last one goes first, as a program that quits.
    void openWindowIn(const fs::path &folder)
    {
        closeWindow();
        fs::current_path(folder);
        m_window = std::make_unique<TForm1>(nullptr, [this](QWidget *, const QString &) {
            ++m_chooserCalls;
            return m_chosen.empty() ? QString() : QString::fromStdString(TestFolder::toUtf8(m_chosen));
        });
    }

    void closeWindow()
    {
        if (m_window)
            m_window->close();
        m_window.reset();
    }

    std::optional<TestFolder> m_root;
    fs::path m_previous;
    fs::path m_chosen;
    int m_chooserCalls = 0;
    std::unique_ptr<TForm1> m_window;
};

QTEST_MAIN(RecentFoldersWindowTest)
#include "recent_folders_window_test.moc"
