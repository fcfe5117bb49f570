#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>

#include "window_fixtures.h"

namespace {

const QString kTitle = QStringLiteral("Quellmark for Vellarion mission compiler");
const char *const kEditors[] = {"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt", "SECTORtxt"};
const char *const kFiles[] = {"crc.txt", "flgs.txt", "func.txt", "start.txt", "SECTOR.txt"};

QString textOf(QObject *window, const char *editor)
{
    return editorOf(window, editor)->document()->toRawText();
}

QString qPath(const TestFolder &folder)
{
    return QString::fromStdString(folder.utf8());
}

// The five sections' texts, joined.
QString allTexts(QObject *window)
{
    QStringList texts;
    for (const char *editor : kEditors)
        texts << textOf(window, editor);
    return texts.join(QLatin1Char('|'));
}

QStringList tabToolTips(QObject *window)
{
    const auto *pages = named<QTabWidget>(window, "PageControl1");
    QStringList tips;
    for (int i = 0; i < pages->count(); ++i)
        tips << pages->tabToolTip(i);
    return tips;
}

QStringList sectionPaths(const TestFolder &folder)
{
    QStringList paths;
    for (const char *file : kFiles)
        paths << QDir::toNativeSeparators(QString::fromStdString(folder.file(file)));
    return paths;
}

bool isFolder(const QString &path, const TestFolder &folder)
{
    return QFileInfo(path).canonicalFilePath() == QFileInfo(qPath(folder)).canonicalFilePath();
}

// Where the window leaves the process once a mission is taken: in the
// program's own folder, never in the mission's.
bool inProgramFolder()
{
    return QFileInfo(QDir::currentPath()).canonicalFilePath()
        == QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
}

// Windows refuses to rename a folder that a process holds as its current one.
bool renamesAndBack(const std::filesystem::path &folder)
{
    std::filesystem::path renamed = folder;
    renamed += " renamed";
    std::error_code error;
    std::filesystem::rename(folder, renamed, error);
    if (error)
        return false;
    std::filesystem::rename(renamed, folder, error);
    return !error;
}

// Stands in for the folder dialog: answers with `answer` (empty: cancelled)
// and records the folders it was opened on.
struct FakeFolderDialog
{
    QString answer;
    QStringList openedOn;

    quellmark::FolderChooser chooser()
    {
        return [this](QWidget *, const QString &startFolder) {
            openedOn << startFolder;
            return answer;
        };
    }
};

// Starts the window in `start`. The current folder is left as the window
// leaves it, since opening a mission changes it: see CurrentFolderGuard.
std::unique_ptr<TForm1> openWindowIn(const TestFolder &start, FakeFolderDialog &dialog)
{
    std::filesystem::current_path(start.path());
    return std::make_unique<TForm1>(nullptr, dialog.chooser());
}

// Puts the process's current folder back, so that the test's folders can be removed.
class CurrentFolderGuard
{
public:
    ~CurrentFolderGuard() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous = std::filesystem::current_path();
};

} // namespace

class MissionFolderWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(kTitle); }

    void startingWithoutAMission_data()
    {
        QTest::addColumn<QStringList>("startEntries");
        QTest::addColumn<bool>("dialogChoosesMission");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<bool>("inMission");

        const QString emptyTexts = QStringLiteral("||||");
        const QString missionTexts = QStringLiteral("C1\u2029C2\u2029|F1\u2029|U1\u2029|S1\u2029|X1\u2029");
        QTest::newRow("empty folder, mission chosen")
            << QStringList() << true << true << QStringList() << missionTexts << QStringList() << true;
        QTest::newRow("empty folder, dialog cancelled")
            << QStringList() << false << true << QStringList() << emptyTexts << QStringList() << false;
        QTest::newRow("other files only, dialog cancelled")
            << QStringList({"help.txt", "compile.bat", "s0.mis"}) << false << true << QStringList() << emptyTexts
            << QStringList() << false;
        // A folder with any section file is the mission, and loads as ever.
        QTest::newRow("one section file")
            << QStringList({"SECTOR.txt"}) << true << false << QStringList({"File not found."}) << emptyTexts
            << QStringList() << false;
        QTest::newRow("a folder named like a section")
            << QStringList({"func.txt/"}) << true << false << QStringList({"File not found."}) << emptyTexts
            << QStringList() << false;
    }

    void startingWithoutAMission()
    {
        QFETCH(QStringList, startEntries);
        QFETCH(bool, dialogChoosesMission);
        QFETCH(bool, asked);
        QFETCH(QStringList, shown);
        QFETCH(QString, texts);
        QFETCH(QStringList, enabled);
        QFETCH(bool, inMission);

        TestFolder start;
        MissionFolder mission;
        writeSampleMission(mission);
        for (const QString &entry : startEntries) {
            if (entry.endsWith(QLatin1Char('/')))
                std::filesystem::create_directory(start.path() / entry.chopped(1).toStdString());
            else
                start.write(entry.toStdString(), "line\r\n");
        }
        FakeFolderDialog dialog;
        if (dialogChoosesMission)
            dialog.answer = qPath(mission);

        const CurrentFolderGuard guard;
        BoxAnswerer boxes;
        const auto window = openWindowIn(start, dialog);
        QCOMPARE(dialog.openedOn.size(), asked ? 1 : 0);
        if (asked)
            QVERIFY(isFolder(dialog.openedOn[0], start));
        QCOMPARE(boxes.texts(), shown);
        QCOMPARE(allTexts(window.get()), texts);
        QCOMPARE(enabledCommands(window.get()), enabled);
        QVERIFY(inProgramFolder());
        QCOMPARE(tabToolTips(window.get()), sectionPaths(inMission ? mission : start));
        QCOMPARE(named<QTabWidget>(window.get(), "PageControl1")->currentWidget()->objectName(), "CRCsheet");
    }

    // Cancelled at start, the window is as after a failed load: an edit
    // enables its commands and its section cannot be saved anywhere.
    void cancelledStartLeavesTheSectionsUnbound()
    {
        TestFolder start;
        FakeFolderDialog dialog;
        const CurrentFolderGuard guard;
        BoxAnswerer boxes;
        const auto window = openWindowIn(start, dialog);
        QTest::keyClicks(editorOf(window.get(), "FLGStxt"), "x");
        QCOMPARE(enabledCommands(window.get()), QStringList({"RevertFLGS", "revartall", "SaveFLGS", "saveall"}));
        trigger(window.get(), "SaveFLGS");
        QCOMPARE(boxes.texts(), QStringList({"I/O error 102."}));
        QCOMPARE(start.listing(), "");
    }

    void openingWithUnsavedEditsAsksFirst_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<std::string>("savedCrc");
        QTest::addColumn<bool>("switched");
        QTest::newRow("cancel") << QMessageBox::Cancel << std::string("C1\r\nC2\r\n") << false;
        QTest::newRow("save all") << QMessageBox::SaveAll << std::string("xC1\r\nC2\r\n") << true;
        QTest::newRow("open without saving") << QMessageBox::Discard << std::string("C1\r\nC2\r\n") << true;
    }

    void openingWithUnsavedEditsAsksFirst()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(std::string, savedCrc);
        QFETCH(bool, switched);

        MissionFolder first;
        MissionFolder second;
        writeSampleMission(first);
        second.write("crc.txt", "second\r\n");
        for (const char *file : {"flgs.txt", "func.txt", "start.txt", "SECTOR.txt"})
            second.write(file, "");
        FakeFolderDialog dialog{qPath(second), {}};
        const CurrentFolderGuard guard;
        const auto window = openWindowIn(first, dialog);
        QTest::keyClicks(editorOf(window.get(), "CRCtxt"), "x");

        BoxAnswerer boxes({answer});
        trigger(window.get(), "OpenMissionFolder");
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, kTitle);
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(first.read("crc.txt"), savedCrc);
        QCOMPARE(dialog.openedOn.size(), switched ? 1 : 0);
        QCOMPARE(textOf(window.get(), "CRCtxt"),
                 switched ? QStringLiteral("second\u2029") : QStringLiteral("xC1\u2029C2\u2029"));
        QCOMPARE(enabledCommands(window.get()).isEmpty(), switched);
        QCOMPARE(tabToolTips(window.get()), sectionPaths(switched ? second : first));
        QVERIFY(inProgramFolder());
    }

    void openingAnotherMissionLoadsAsAtStartUp_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QStringList>("secondFiles");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QStringList>("enabled");
        const QString firstTexts = QStringLiteral("C1\u2029C2\u2029|F1\u2029|U1\u2029|S1\u2029|X1\u2029");
        QTest::newRow("dialog cancelled")
            << true << QStringList(kFiles, kFiles + 5) << QStringList() << firstTexts << QStringList();
        QTest::newRow("every section there")
            << false << QStringList(kFiles, kFiles + 5) << QStringList()
            << QStringLiteral("crc.txt\u2029|flgs.txt\u2029|func.txt\u2029|start.txt\u2029|SECTOR.txt\u2029")
            << QStringList();
        // The sections after the missing one are emptied and left unbound.
        QTest::newRow("FLGS missing")
            << false << QStringList({"crc.txt", "func.txt", "start.txt", "SECTOR.txt"})
            << QStringList({"File not found."}) << QStringLiteral("crc.txt\u2029||||")
            << QStringList({"RevertCRC", "revartall", "SaveCRC", "saveall"});
    }

    void openingAnotherMissionLoadsAsAtStartUp()
    {
        QFETCH(bool, cancelled);
        QFETCH(QStringList, secondFiles);
        QFETCH(QStringList, shown);
        QFETCH(QString, texts);
        QFETCH(QStringList, enabled);

        MissionFolder first;
        TestFolder second;
        writeSampleMission(first);
        for (const QString &file : secondFiles)
            second.write(file.toStdString(), file.toStdString() + "\r\n");
        FakeFolderDialog dialog;
        const CurrentFolderGuard guard;
        const auto window = openWindowIn(first, dialog);
        named<QTabWidget>(window.get(), "PageControl1")->setCurrentIndex(3);
        if (!cancelled)
            dialog.answer = qPath(second);

        BoxAnswerer boxes;
        trigger(window.get(), "OpenMissionFolder");
        QCOMPARE(dialog.openedOn.size(), 1);
        QVERIFY(isFolder(dialog.openedOn[0], first));
        QCOMPARE(boxes.texts(), shown);
        QCOMPARE(allTexts(window.get()), texts);
        QCOMPARE(enabledCommands(window.get()), enabled);
        QCOMPARE(named<QTabWidget>(window.get(), "PageControl1")->currentIndex(), cancelled ? 3 : 0);
        QVERIFY(!editorOf(window.get(), "CRCtxt")->document()->isUndoAvailable());
        if (cancelled)
            return;
        QTest::keyClicks(editorOf(window.get(), "FUNCtxt"), "y");
        trigger(window.get(), "SaveFUNC");
        QCOMPARE(boxes.texts().size(), shown.size() + (secondFiles.size() < 5 ? 1 : 0));
        QCOMPARE(first.read("func.txt"), "U1\r\n");
        if (secondFiles.size() == 5)
            QCOMPARE(second.read("func.txt"), "yfunc.txt\r\n");
        else
            QCOMPARE(boxes.texts().last(), "I/O error 102.");
    }

    // Once a mission is open, the process is no longer in its folder: the
    // author can rename it, and the next Open Mission Folder starts there all
    // the same.
    void theOpenMissionFolderIsLeftFree()
    {
        TestFolder root;
        const std::filesystem::path first = root.path() / "first";
        const std::filesystem::path second = root.path() / "second";
        for (const std::filesystem::path &folder : {first, second}) {
            std::filesystem::create_directory(folder);
            for (const char *file : kFiles)
                root.write(TestFolder::toUtf8(folder.filename() / file), TestFolder::toUtf8(folder.filename()) + "\r\n");
        }
        FakeFolderDialog dialog{QString::fromStdString(TestFolder::toUtf8(second)), {}};
        const CurrentFolderGuard guard;
        std::filesystem::current_path(first);
        const auto window = std::make_unique<TForm1>(nullptr, dialog.chooser());
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("first\u2029"));
        QVERIFY(inProgramFolder());
        QVERIFY(renamesAndBack(first));

        trigger(window.get(), "OpenMissionFolder");
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("second\u2029"));
        QCOMPARE(QFileInfo(dialog.openedOn.value(0)).canonicalFilePath(),
                 QFileInfo(QString::fromStdString(TestFolder::toUtf8(first))).canonicalFilePath());
        QVERIFY(inProgramFolder());
        QVERIFY(renamesAndBack(second));
    }

    // The new items come first, set apart; the real dialog opens on the
    // mission's folder, wherever the process is.
    void theFileMenuStartsWithOpenMissionFolder()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        QStringList items;
        for (const QAction *item : named<QMenu>(window.get(), "File1")->actions())
            items << item->text();
        QCOMPARE(items, QStringList({"Open Mission Folder...", "Recent Mission Folders", "", "Revert", "Save",
                                     "Compare with Saved", "Local History...", "Compile", "Launch Vellarion", "Quit"}));

        QString openedOn;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            openedOn = dialog->directory().absolutePath();
            dialog->reject();
        });
        trigger(window.get(), "OpenMissionFolder");
        QVERIFY(isFolder(openedOn, folder));
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("C1\u2029C2\u2029"));
    }
};

QTEST_MAIN(MissionFolderWindowTest)
#include "mission_folder_window_test.moc"
