// File > Compile, Launch and the help texts through the real window. A
// stand-in for Wine runs compile.bat; the test answers each dialog in turn.

#include <QDialogButtonBox>
#include <QLabel>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <optional>

#include "compile_destinations.h"
#include "compiler_stand_in.h"
#include "local_history.h"
#include "recovery_copies.h"
#include "user_settings.h"
#include "window_fixtures.h"

namespace fs = std::filesystem;
using quellmark::CompileDestinations;
using quellmark::UserSettings;

namespace {

// Compared word for word with what the message box shows, down to the two spaces between the
// sentences.
const QString kConfirmText = QStringLiteral("All files must be saved before compilation for the "
                                            "changes to take effect.  Continue anyway ?");

// Acts on each modal window as it opens, one step per window, and records
// what each showed. A window beyond the steps is closed as if by Esc, so
// that a test never hangs on one it did not expect. Whether the compiler is
// still running when the author has chosen is a race, so the wait for it is
// left alone unless a test asks for a step on it.
class ModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    // Make the driver before triggering the command. A modal dialog keeps the trigger from
    // returning, but its event loop still runs this timer, which is how the steps get their turn.
    // Steps are used up from front to back, one for each window that is not the wait for the
    // compiler.
    explicit ModalDriver(std::deque<Step> steps, Step onWait = {})
        : m_steps(std::move(steps))
        , m_onWait(std::move(onWait))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start(10);
    }

    // One entry for each window in the order of opening, with the wait for the compiler left out,
    // so a test can check the exact number of questions.
    QStringList seen;
    // Stays empty if the wait for the compiler was not seen.
    QString waitText;

private:
    void poll()
    {
        // A window counts as new once it has been hidden since it was last
        // handled; one that opened another stays handled underneath it.
        m_handled.removeIf([](const QPointer<QWidget> &window) {
            // A deleted window leaves a null pointer, and a hidden one may be shown again as a new
            // question, such as a save dialog that is used for each compile.
            return !window || !window->isVisible();
        });
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || m_handled.contains(modal))
            return;
        // Marked before its step runs, as the step is queued and the timer may fire again before
        // the window closes.
        m_handled << modal;
        // Called by name because a plain QWidget has no reject(); QDialog's slot is found at run
        // time.
        Step step = [](QWidget *window) { QMetaObject::invokeMethod(window, "reject"); };
        if (modal->objectName() == "CompilerWait") {
            waitText = named<QLabel>(modal, "CompilerWaitText")->text();
            // The window is already marked as handled and its text noted, so it is simply left to
            // close by itself.
            if (!m_onWait)
                return;
            step = m_onWait;
        } else {
            // Described before the step acts, while its text and the proposed file are still as
            // the author would first see them.
            seen << describe(modal);
            if (!m_steps.empty()) {
                step = std::move(m_steps.front());
                m_steps.pop_front();
            }
        }
        // Queued, so that a window the step opens is answered by this timer.
        QMetaObject::invokeMethod(this, [step, window = QPointer(modal)] {
            // The window may have closed between the timer's turn and this queued call.
            if (window)
                step(window);
        }, Qt::QueuedConnection);
    }

    // Gives "title: text" for a message box, "SaveDialog1 proposing /folder/s0.mis" for a file
    // dialog, and the class name for another kind of window. Tests compare these texts.
    static QString describe(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            return box->windowTitle() + QStringLiteral(": ") + box->text();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            return dialog->objectName() + QStringLiteral(" proposing ")
                + dialog->selectedFiles().value(0);
        }
        // Not an expected kind of window; its class name in a failure message tells what opened.
        return QString::fromLatin1(modal->metaObject()->className());
    }

    QTimer m_timer;
    // Guarded pointers, so that a new window at the address of a deleted one is not taken for it.
    QList<QPointer<QWidget>> m_handled;
    std::deque<Step> m_steps;
    // Not used up like the other steps: it serves each wait window that opens.
    Step m_onWait;
};

// Presses a standard button of a message box. The button has to be one that the box has, as
// button() returns null for others; boxes with buttons of their own, such as Move, are answered by
// their text instead.
ModalDriver::Step answer(QMessageBox::StandardButton button)
{
    return [button](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->button(button)->click();
    };
}

// Types the path into the dialog's file name box, then presses the button.
ModalDriver::Step typeInDialog(const QString &path, QDialogButtonBox::StandardButton button)
{
    // The name is put into the dialog's own edit box and its button clicked, so the dialog goes
    // through its checks and prompts as it does for an author. The edit box's object name belongs
    // to Qt's dialog, so this works only with native dialogs off.
    return [path, button](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            named<QLineEdit>(dialog, "fileNameEdit")->setText(path);
            dialog->findChild<QDialogButtonBox *>()->button(button)->click();
        }
    };
}

ModalDriver::Step choose(const QString &path)
{
    // Ends the dialog only if it accepts the name; before that it may ask to create or replace the
    // file, which needs a step of its own.
    return typeInDialog(path, QDialogButtonBox::Save);
}

ModalDriver::Step cancel()
{
    return [](QWidget *modal) { QMetaObject::invokeMethod(modal, "reject"); };
}

QString pathOf(const TestFolder &folder, const char *name)
{
    // The name may lead into a subfolder, as "out/first.mis" does, and nothing needs to exist
    // there.
    return QString::fromStdString(folder.file(name));
}

bool exists(const TestFolder &folder, const char *name)
{
    return fs::exists(folder.path() / name);
}

// Whether the save dialog, as the driver saw it, proposed s0.mis in `folder`.
bool proposesMissionIn(const QString &seen, const TestFolder &folder)
{
    // The folders are compared by their canonical paths, so a temporary folder reached through a
    // symbolic link still matches. The file itself need not exist, so its name is compared
    // separately.
    const QString prefix = QStringLiteral("SaveDialog1 proposing ");
    const QFileInfo proposed(seen.mid(prefix.size()));
    return seen.startsWith(prefix) && proposed.fileName() == "s0.mis"
        && QFileInfo(proposed.absolutePath()).canonicalFilePath()
        == QFileInfo(QString::fromStdString(folder.utf8())).canonicalFilePath();
}

// Sets an environment variable for as long as the object lives. Objects in one scope undo their
// changes in reverse order.
class ScopedEnvironment
{
public:
    // The old value is read in the initialisers, before the body overwrites it.
    ScopedEnvironment(const char *name, const std::string &value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedEnvironment()
    {
        // A variable that was not set is removed again rather than left empty, as programs may
        // tell the two apart.
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
    const char *m_name;
    QByteArray m_old;
    bool m_wasSet;
};

QWidget *outputWindowOf(QWidget *window)
{
    // Found as a child of the main window, whether it is shown or not.
    return named<QWidget>(window, "CompilerOutputWindow");
}

// Follows a line of the compiler's output as an author would.
void followLine(QPlainTextEdit *view, int line, bool byKey)
{
    const QTextCursor cursor(view->document()->findBlockByNumber(line));
    // Moving the cursor first scrolls the line into view, so that its rectangle is a place that
    // can be clicked. The double click then lands 20 pixels into the line's text.
    view->setTextCursor(cursor);
    if (byKey)
        QTest::keyClick(view, Qt::Key_Return);
    else
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->cursorRect(cursor).center() + QPoint(20, 0));
}

} // namespace

// Each test compiles with a compile.bat written for it by writeCompiler(). Dialogs are answered by
// a ModalDriver, and the files in the mission folder and in m_elsewhere show what came of the
// answers.
class CompileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The test drives Qt's own dialog, not the desktop's.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // Set once, before the first window is opened.
        QApplication::setApplicationName(QStringLiteral("Quellmark"));
    }

    void init()
    {
        m_mission.emplace();
        writeMissionSources(*m_mission);
        // A second folder to save missions in, so that a moved mission can be told from one left
        // in the mission folder.
        m_elsewhere.emplace();
        m_window = m_mission->openWindow();
    }

    void cleanup()
    {
        // The window goes before the folders that it works in.
        m_window.reset();
        m_mission.reset();
        m_elsewhere.reset();
    }

    void compilesWithoutAskingWhenEverythingIsSaved()
    {
        writeCompiler(*m_mission, Compiler::WritesMission);
        const QString destination = pathOf(*m_elsewhere, "first.mis");
        // The name is new, so the save dialog asks whether to create it and a second answer is
        // needed.
        ModalDriver driver({choose(destination), answer(QMessageBox::Yes)});
        trigger(m_window.get(), "Compile");

        // The trigger returns once the dialogs are answered and the mission is moved, so the
        // results can be read without waiting. Exactly two windows also means that no question
        // about saving came up.
        QCOMPARE(driver.seen.size(), 2);
        QVERIFY2(driver.seen[0].startsWith("SaveDialog1 proposing ")
                     && driver.seen[0].endsWith("/s0.mis"),
                 qPrintable(driver.seen[0]));
        QCOMPARE(driver.seen[1], "Select where the mission sould be saved: first.mis does not "
                                 "exist.\nDo you want to create it?");
        QCOMPARE(m_elsewhere->read("first.mis"), kCompiledMission);
        // The mission is moved, not copied.
        QVERIFY(!exists(*m_mission, "s0.mis"));

        // The window keeps its save dialog after use, so its settings can still be read here.
        auto *dialog = named<QFileDialog>(m_window.get(), "SaveDialog1");
        QCOMPARE(dialog->parent(), m_window.get());
        QCOMPARE(dialog->windowTitle(), "Select where the mission sould be saved");
        QCOMPARE(dialog->nameFilters(),
                 QStringList({"Vellarion mission files (*.mis)", "All files (*)"}));
        QCOMPARE(dialog->defaultSuffix(), "mis");
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // With this option off the dialog itself asks before a file is replaced.
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
    }

    // Each reply is a way to leave the question, and only OK goes on to compile. The closing row
    // saves everything first and expects no question at all.
    void unsavedEditsAreConfirmedFirst_data()
    {
        QTest::addColumn<bool>("saveAllFirst");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("compiles");
        QTest::newRow("OK") << false << "ok" << true;
        QTest::newRow("Cancel") << false << "cancel" << false;
        QTest::newRow("Esc") << false << "escape" << false;
        QTest::newRow("close box") << false << "close" << false;
        QTest::newRow("after Save All") << true << "" << true;
    }

    void unsavedEditsAreConfirmedFirst()
    {
        QFETCH(bool, saveAllFirst);
        QFETCH(QString, reply);
        QFETCH(bool, compiles);
        writeCompiler(*m_mission, Compiler::WritesMission);
        // One typed letter makes the editor's text an unsaved edit.
        QTest::keyClicks(editorOf(m_window.get(), "FLGStxt"), "x");
        if (saveAllFirst)
            trigger(m_window.get(), "saveall");

        // Filled while the message box is open, as the box may be gone once the trigger returns.
        struct Box
        {
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            QString defaultButton;
            QString escapeButton;
        } box;
        // Esc and the close box are used as an author would, rather than by pressing Cancel, to
        // show that both lead to the escape button.
        const ModalDriver::Step confirm = [&box, reply](QWidget *modal) {
            auto *message = qobject_cast<QMessageBox *>(modal);
            if (!message)
                return;
            box = {message->icon(), message->defaultButton()->text(),
                   message->escapeButton()->text()};
            if (reply == "ok")
                message->button(QMessageBox::Ok)->click();
            else if (reply == "cancel")
                message->button(QMessageBox::Cancel)->click();
            else if (reply == "escape")
                QTest::keyClick(message, Qt::Key_Escape);
            else
                message->close();
        };
        // Cancels the save dialog, which comes next if the compile goes ahead. The question about
        // unsaved edits comes before it when there is one; when the question is refused, this step
        // is left over.
        std::deque<ModalDriver::Step> steps{cancel()};
        if (!saveAllFirst)
            steps.push_front(confirm);
        ModalDriver driver(steps);
        trigger(m_window.get(), "Compile");

        QStringList expected;
        if (!saveAllFirst) {
            expected << "Confirm: " + kConfirmText;
            QCOMPARE(box.icon, QMessageBox::Question);
            QCOMPARE(box.defaultButton, "OK");
            QCOMPARE(box.escapeButton, "Cancel");
        }
        if (compiles) {
            // The question, if there was one, and the save dialog, and nothing more.
            QCOMPARE(driver.seen.size(), expected.size() + 1);
            QVERIFY(driver.seen.last().startsWith("SaveDialog1"));
            // With the save dialog cancelled the mission stays in the mission folder, which shows
            // that compile.bat ran. It may still be running, so the file is waited for.
            QTRY_VERIFY(exists(*m_mission, "s0.mis"));
        } else {
            QCOMPARE(driver.seen, expected);
            // A compile.bat started by mistake would have written by now.
            QTest::qWait(200);
            QVERIFY(!exists(*m_mission, "s0.mis"));
        }
    }

    void cancelsChangeNothingAndChoicesAreProposedAgain()
    {
        writeCompiler(*m_mission, Compiler::WritesMission);
        {
            // The path is typed and the dialog then cancelled: nothing may be written there, and
            // it may not be proposed later. The driver lives only in this block, since two at once
            // would both try to answer the next window.
            const QString typed = pathOf(*m_elsewhere, "typed.mis");
            ModalDriver driver({typeInDialog(typed, QDialogButtonBox::Cancel)});
            trigger(m_window.get(), "Compile");
            QVERIFY(driver.seen.value(0).endsWith("/s0.mis"));
        }
        // Cancelling the dialog does not stop the compiler, which goes on to write its mission
        // where it always does.
        QTRY_COMPARE(m_mission->read("s0.mis"), kCompiledMission);
        QCOMPARE(m_elsewhere->listing(), "");
        // Ended, or the next Compile would first offer to stop it.
        QTRY_VERIFY(named<QLabel>(outputWindowOf(m_window.get()), "CompilerEnd")
                        ->text()
                        .startsWith("compile.bat ended"));

        const QString first = pathOf(*m_elsewhere, "first.mis");
        {
            ModalDriver driver({choose(first), answer(QMessageBox::Yes)});
            trigger(m_window.get(), "Compile");
            // The cancelled "typed.mis" was not remembered, so the proposal is s0.mis again.
            QVERIFY(driver.seen.value(0).endsWith("/s0.mis"));
        }
        QCOMPARE(m_elsewhere->read("first.mis"), kCompiledMission);

        ModalDriver driver({cancel()});
        trigger(m_window.get(), "Compile");
        // Only an accepted choice is proposed again. The dialog gives its paths with forward
        // slashes, so the expected one is turned the same way.
        QCOMPARE(driver.seen.value(0), "SaveDialog1 proposing " + QDir::fromNativeSeparators(first));
    }

    // The place chosen for a mission, and the filter it was chosen in, are
    // proposed again for that mission, opened anew or after a restart, as
    // long as the place's folder is there; a mission never compiled starts
    // from s0.mis in its folder.
    void destinationIsRememberedForEachMissionFolder_data()
    {
        // The flags set how the mission is opened the second time: by a new window or from the
        // menu, the same mission or another, and with the chosen folder there or deleted.
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("otherMission");
        QTest::addColumn<bool>("destinationFolderGone");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("mission opened again") << false << false << false << true;
        QTest::newRow("another mission opened") << false << true << false << false;
        QTest::newRow("restart") << true << false << false << true;
        QTest::newRow("another mission after a restart") << true << true << false << false;
        QTest::newRow("destination's folder gone") << true << false << true << false;
    }

    void destinationIsRememberedForEachMissionFolder()
    {
        QFETCH(bool, restart);
        QFETCH(bool, otherMission);
        QFETCH(bool, destinationFolderGone);
        QFETCH(bool, remembered);
        MissionFolder other;
        writeMissionSources(other);
        writeCompiler(other, Compiler::WritesMission);
        writeCompiler(*m_mission, Compiler::WritesMission);
        // The window calls chooseOpened instead of asking for a folder, and gets whatever this
        // points to at that moment. Pointing it elsewhere is how the test picks the next mission.
        const TestFolder *opened = &*m_mission;
        const auto chooseOpened = [&](QWidget *, const QString &) {
            return QString::fromStdString(opened->utf8());
        };
        // A restart is a new window on the same settings.
        const auto startIn = [&](const TestFolder &folder) {
            m_window.reset();
            const fs::path previous = fs::current_path();
            // The new window takes the current folder as its mission, so the folder is changed
            // only while the window is made and put back at once. The old window is closed first,
            // as in a real restart.
            fs::current_path(folder.path());
            m_window = std::make_unique<TForm1>(nullptr, chooseOpened);
            fs::current_path(previous);
        };
        // Replaces the window from init(), which was not given chooseOpened.
        startIn(*m_mission);
        fs::create_directory(m_elsewhere->path() / "out");
        const QString chosen = pathOf(*m_elsewhere, "out/first.mis");
        const ModalDriver::Step chooseAmongAllFiles = [chosen](QWidget *modal) {
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                // Picks the filter that is not the default, so that remembering it can be told
                // from starting afresh.
                dialog->selectNameFilter("All files (*)");
                choose(chosen)(dialog);
            }
        };
        {
            ModalDriver driver({chooseAmongAllFiles, answer(QMessageBox::Yes)});
            trigger(m_window.get(), "Compile");
        }
        // The choice was accepted and the mission moved there, so there is a place to remember.
        QCOMPARE(m_elsewhere->read("out/first.mis"), kCompiledMission);
        if (destinationFolderGone)
            fs::remove_all(m_elsewhere->path() / "out");

        const TestFolder &next = otherMission ? other : *m_mission;
        if (restart) {
            // The settings on disk are all that the new window has to go by.
            startIn(next);
        } else {
            // The menu action asks chooseOpened for the folder, so the pointer has to be changed
            // before the trigger.
            opened = &next;
            trigger(m_window.get(), "OpenMissionFolder");
        }
        QString filter;
        // Reads the filter while the dialog is open, then closes it without a choice.
        const ModalDriver::Step look = [&filter](QWidget *modal) {
            if (auto *dialog = qobject_cast<QFileDialog *>(modal))
                filter = dialog->selectedNameFilter();
            QMetaObject::invokeMethod(modal, "reject");
        };
        ModalDriver driver({look});
        trigger(m_window.get(), "Compile");
        // The path and the filter are kept or dropped together: with another mission, or with the
        // folder gone, both are back at their defaults.
        if (remembered) {
            QCOMPARE(driver.seen.value(0), "SaveDialog1 proposing " + QDir::fromNativeSeparators(chosen));
            QCOMPARE(filter, "All files (*)");
        } else {
            QVERIFY2(proposesMissionIn(driver.seen.value(0), next), qPrintable(driver.seen.value(0)));
            QCOMPARE(filter, "Vellarion mission files (*.mis)");
        }
        // Ended before its folder goes.
        QTRY_VERIFY(named<QLabel>(outputWindowOf(m_window.get()), "CompilerEnd")
                        ->text()
                        .startsWith("compile.bat ended"));
    }

    // The settings keep the places of the missions compiled last, however
    // many missions were compiled before.
    void destinationsOfTheLatestMissionsAreKept()
    {
        // The mission folders are only names here; none is created.
        const auto mission = [this](int i) {
            return QString::fromStdString(m_elsewhere->file("mission " + std::to_string(i)));
        };
        const auto rememberFor = [&](CompileDestinations &destinations, int i) {
            destinations.remember(mission(i), {mission(i) + "/out.mis", "All files (*)"});
        };
        constexpr int kKept = CompileDestinations::kKept;
        {
            CompileDestinations destinations;
            // Remembers missions 0 to kKept, one more than is kept, so mission 0 drops out.
            for (int i = 0; i <= kKept; ++i)
                rememberFor(destinations, i);
            // Compiled again, the oldest left becomes the latest.
            rememberFor(destinations, 1);
            // One too many again. Mission 1 was just renewed, so the oldest is now mission 2, and
            // that one drops out.
            rememberFor(destinations, kKept + 1);
        }
        // A new object has only the settings to read, as after a restart.
        const CompileDestinations afterRestart;
        for (const int forgotten : {0, 2})
            QVERIFY2(!afterRestart.find(mission(forgotten)), qPrintable(mission(forgotten)));
        // Mission 1 is there because it was renewed, 3 is the oldest one left, and the last two
        // are the newest.
        for (const int kept : {1, 3, kKept, kKept + 1})
            QCOMPARE(afterRestart.find(mission(kept)).value_or(CompileDestinations::Destination{}).path,
                     mission(kept) + "/out.mis");
        UserSettings settings;
        // The stored list is cut as well, not only the one in memory.
        QCOMPARE(settings.beginReadArray("compileDestinations"), kKept);
        settings.endArray();

        // A size edited by hand reads no further than what is ever kept.
        settings.setValue("compileDestinations/size", 2000000000);
        // QSettings reads an array's length from its "size" key. Going by that number would mean
        // two thousand million entries, so the lookup has to stop at its own limit and still find
        // mission 1.
        settings.sync();
        QCOMPARE(CompileDestinations().find(mission(1)).value_or(CompileDestinations::Destination{}).path,
                 mission(1) + "/out.mis");
    }

    // Only Move goes on after a failure; Esc has to count as the refusal.
    void failedCompileAsksBeforeMoving_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("moves");
        QTest::newRow("exit code 0") << false << "" << true;
        QTest::newRow("Move") << true << "Move" << true;
        QTest::newRow("Don't move") << true << "Don't move" << false;
        QTest::newRow("Esc") << true << "Esc" << false;
    }

    void failedCompileAsksBeforeMoving()
    {
        QFETCH(bool, fails);
        QFETCH(QString, reply);
        QFETCH(bool, moves);
        writeCompiler(*m_mission, fails ? Compiler::WritesMissionAndFails : Compiler::WritesMission);
        QStringList buttons;
        QString defaultButton;
        QString escapeButton;
        // Notes the buttons before answering, as the box is gone afterwards. They have texts of
        // their own, so the reply is found by its text.
        const ModalDriver::Step answerFailure = [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            defaultButton = box->defaultButton()->text();
            escapeButton = box->escapeButton()->text();
            if (reply == "Esc") {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == reply)
                    button->click();
            }
        };
        // The third step is used only if the compile fails; with exit code 0 no question comes and
        // it is left over.
        ModalDriver driver({choose(pathOf(*m_elsewhere, "out.mis")), answer(QMessageBox::Yes), answerFailure});
        trigger(m_window.get(), "Compile");

        if (fails) {
            QCOMPARE(driver.seen.size(), 3);
            QCOMPARE(driver.seen[2], "Compile: compile.bat ended with exit code "
                                         + QString::number(kReportExitCode) + ".\nMove s0.mis anyway?");
            // The order of buttons in a message box differs from platform to platform, so they are
            // sorted before comparing.
            buttons.sort();
            QCOMPARE(buttons, QStringList({"Don't move", "Move"}));
            // Enter and Esc both leave the mission where it is; moving a mission from a failed
            // compile takes a deliberate click.
            QCOMPARE(defaultButton, "Don't move");
            QCOMPARE(escapeButton, "Don't move");
        } else {
            QCOMPARE(driver.seen.size(), 2);
        }
        if (moves)
            QCOMPARE(m_elsewhere->read("out.mis"), kCompiledMission);
        else
            QCOMPARE(m_elsewhere->listing(), "");
        // Refused, the mission stays in the mission folder; moved, it is gone from there.
        QCOMPARE(exists(*m_mission, "s0.mis"), !moves);
    }

    void aCompileIsKeptInTheHistory_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("event");
        QTest::newRow("exit code 0") << false << "Compiled";
        QTest::newRow("failed") << true << "Compile failed (exit code " + QString::number(kReportExitCode) + ")";
    }

    // The five files as compile.bat started, with how it ended.
    void aCompileIsKeptInTheHistory()
    {
        QFETCH(bool, fails);
        QFETCH(QString, event);
        writeCompiler(*m_mission, fails ? Compiler::WritesMissionAndFails : Compiler::WritesMission);
        // No step is given for the question after a failure, so the driver rejects it. The history
        // does not depend on that answer.
        ModalDriver driver({choose(pathOf(*m_elsewhere, "out.mis")), answer(QMessageBox::Yes)});
        trigger(m_window.get(), "Compile");
        // The window is closed first, so that what is read below is what it left on disk.
        m_window.reset();

        // The path is put together from the program's own helpers, with the mission folder's key,
        // so that it leads to the history the window wrote.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Quellmark/recovery");
        const std::string folder = quellmark::historyFolderOf(quellmark::recoveryFolderOf(
            QDir::toNativeSeparators(data).toStdString(), quellmark::missionFolderKey(m_mission->utf8())));
        // The history lies outside the test's folders, so nothing else here removes it. The guard
        // does so even if a check below fails and leaves the test early.
        const auto removeHistory = qScopeGuard([&] { QDir(QString::fromStdString(folder)).removeRecursively(); });
        quellmark::LocalHistory history(quellmark::nativeFileSystem(), folder,
                                        quellmark::LocalHistory::Access::ReadOnly);
        history.load();
        // The files are those loaded: the compile lists no version of its
        // own, and the last good one names all five.
        for (const quellmark::HistoryVersion &version : history.versions())
            QCOMPARE(version.compile, 0u);
        const std::optional<quellmark::CompiledVersions> good = history.lastGoodCompile();
        // A failed compile leaves no good one, as this history has no earlier compile.
        QCOMPARE(good.has_value(), !fails);
        // Without a good compile the loop ends before its first round, so the empty optional is
        // not read.
        for (std::size_t section = 0; good && section < quellmark::kSectionCount; ++section) {
            QCOMPARE(QString::fromStdString(eventCaption(*good->sections[section])), event);
            // The mission's five files hold the same lines.
            QCOMPARE(history.read(*good->sections[section]).text->bytes, m_mission->read("func.txt"));
        }
    }

    // A failed compile that wrote no mission has nothing to move: no
    // question, only the reason.
    void failedCompileWithoutMissionAsksNothing()
    {
        writeCompiler(*m_mission, Compiler::ReportsErrors);
        // The third window, with the reason, gets no step and is closed by the driver.
        ModalDriver driver({choose(pathOf(*m_elsewhere, "out.mis")), answer(QMessageBox::Yes)});
        trigger(m_window.get(), "Compile");

        // Save dialog, question about creating the file, reason: a question about moving would
        // have made four.
        QCOMPARE(driver.seen.size(), 3);
        QVERIFY2(driver.seen[2].contains("compile.bat ended without writing the mission"), qPrintable(driver.seen[2]));
        QCOMPARE(m_elsewhere->listing(), "");
    }

    // The move waits for the compiler. The author may cancel the wait,
    // leaving the compiler running, or stop a compiler that hangs from it,
    // with everything it started; nothing is moved then.
    void slowCompilerIsWaitedFor_data()
    {
        // The compiler is carried as a number and turned back into its enum in the test.
        QTest::addColumn<int>("compiler");
        QTest::addColumn<QString>("atTheWait");
        // A file the compiler makes once it waits, or none.
        QTest::addColumn<QString>("waitingMark");
        const int waits = int(Compiler::WaitsForRelease);
        QTest::newRow("compiler finishes") << waits << "release" << "";
        QTest::newRow("wait cancelled") << waits << "cancel" << "";
        QTest::newRow("compiler stopped") << waits << "stop" << "";
        QTest::newRow("compiler stopped with the child it waits for")
                << int(Compiler::StartsWaitingChild) << "stop" << "waiting";
        QTest::newRow("compiler stopped with the helper it left running")
                << int(Compiler::LeavesHelper) << "stop" << "running";
    }

    void slowCompilerIsWaitedFor()
    {
        QFETCH(int, compiler);
        QFETCH(QString, atTheWait);
        QFETCH(QString, waitingMark);
        writeCompiler(*m_mission, Compiler(compiler));
        const QString destination = pathOf(*m_elsewhere, "slow.mis");
        // The default is to let the compiler finish while the wait window is open.
        ModalDriver::Step step = [this](QWidget *) { m_mission->write("release", ""); };
        if (atTheWait == "cancel") {
            step = cancel();
        } else if (atTheWait == "stop") {
            step = [&](QWidget *wait) {
                // Makes sure that the child or helper is really running before the click. Stopped
                // any earlier, it might not have been started, and the test would show nothing.
                if (!waitingMark.isEmpty())
                    QTRY_VERIFY_WITH_TIMEOUT(exists(*m_mission, qPrintable(waitingMark)), 60000);
                QTest::mouseClick(named<QPushButton>(wait, "StopCompiler"), Qt::LeftButton);
            };
        }
        ModalDriver driver({choose(destination), answer(QMessageBox::Yes)}, step);
        trigger(m_window.get(), "Compile");

        // Stopping is no failure to report.
        QCOMPARE(driver.seen.size(), 2);
        QCOMPARE(driver.waitText, "Waiting for the mission compiler to finish...");
        if (atTheWait == "release") {
            // The wait ended by itself and the mission was moved before the trigger returned.
            QCOMPARE(m_elsewhere->read("slow.mis"), kCompiledMission);
            QVERIFY(!exists(*m_mission, "s0.mis"));
            return;
        }
        QVERIFY(!exists(*m_mission, "s0.mis"));
        // Lets anything still waiting go on. After a cancelled wait that is the compiler itself,
        // which then writes its mission; after a stop nothing may be left to take the release.
        m_mission->write("release", "");
        if (atTheWait == "cancel") {
            // The mission stays the compiler's, in the working folder.
            QTRY_COMPARE(m_mission->read("s0.mis"), kCompiledMission);
        } else {
            QTRY_COMPARE(named<QLabel>(outputWindowOf(m_window.get()), "CompilerEnd")->text(),
                         "compile.bat was stopped.");
            // The compiler, had it survived, would write the mission by now.
            QTest::qWait(1500);
            QVERIFY(!exists(*m_mission, "s0.mis"));
        }
        // Neither a cancelled wait nor a stop may put anything in the chosen place, not even
        // later.
        QCOMPARE(m_elsewhere->listing(), "");
    }

    // Once the mission is moved, the output ends with where it went, after
    // all the compiler wrote, whose lines still lead to their messages.
    void outputEndsWithWhereTheMissionWent_data()
    {
        QTest::addColumn<int>("compiler");
        QTest::newRow("silent compiler") << int(Compiler::WritesMission);
        QTest::newRow("after the compiler's messages") << int(Compiler::WritesMissionAndReportsErrors);
    }

    void outputEndsWithWhereTheMissionWent()
    {
        QFETCH(int, compiler);
        const bool reports = Compiler(compiler) == Compiler::WritesMissionAndReportsErrors;
        writeCompiler(*m_mission, Compiler(compiler));
        const QString destination = pathOf(*m_elsewhere, "m1.mis");
        // Presses Move when the compile failed. For the silent compiler, which ends well, no such
        // question comes.
        const ModalDriver::Step moveAnyway = [](QWidget *modal) {
            for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
                if (button->text() == "Move")
                    button->click();
            }
        };
        ModalDriver driver({choose(destination), answer(QMessageBox::Yes), moveAnyway});
        trigger(m_window.get(), "Compile");
        QCOMPARE(m_elsewhere->read("m1.mis"), kCompiledMission);

        // The expected output: the compiler's own lines, if it has any, with the line about the
        // move as the last.
        QStringList lines;
        if (reports) {
            for (const std::string &line : kCompilerReport)
                lines << QString::fromStdString(line);
        }
        lines << "s0.mis moved to " + QDir::toNativeSeparators(destination) + ".";
        auto *view = named<QPlainTextEdit>(outputWindowOf(m_window.get()), "CompilerOutputText");
        // The text is polled, as output may still be on its way when the trigger returns.
        QTRY_COMPARE(view->toPlainText(), lines.join('\n'));
        if (reports) {
            followLine(view, 1, true);
            QPlainTextEdit *func = editorOf(m_window.get(), "FUNCtxt");
            QCOMPARE(named<QTabWidget>(m_window.get(), "PageControl1")->currentWidget(), func->parentWidget());
            QCOMPARE(func->textCursor().blockNumber() + 1, 12);
        }
    }

    void failuresAreReported_data()
    {
        // In the messages "@/" stands for the mission folder with its separator, which differs for
        // each run and is filled in by the test.
        QTest::addColumn<bool>("hasCompiler");
        QTest::addColumn<bool>("earlierMission");
        QTest::addColumn<QString>("message");
#ifdef Q_OS_WIN
        // The reason comes from the system, so its words differ on Windows.
        const QString noSuchFile = "File not found.";
#else
        const QString noSuchFile = "the file does not exist.";
#endif
        QTest::newRow("no compile.bat")
                << false << false << "Could not start \"@/compile.bat\": " + noSuchFile;
        QTest::newRow("no mission written")
                << true << false << "compile.bat ended without writing the mission \"@/s0.mis\"";
        QTest::newRow("stale mission")
                << true << true
                << "compile.bat ended without writing the mission \"@/s0.mis\" anew: the file "
                   "there is left from an earlier compile and was not moved.";
    }

    void failuresAreReported()
    {
        QFETCH(bool, hasCompiler);
        QFETCH(bool, earlierMission);
        QFETCH(QString, message);
        // Without compile.bat nothing starts, so the error is the only window. With one, the save
        // dialog and its question come first.
        std::deque<ModalDriver::Step> steps{answer(QMessageBox::Ok)};
        if (hasCompiler) {
            writeCompiler(*m_mission, Compiler::WritesNothing);
            steps = {choose(pathOf(*m_elsewhere, "out.mis")), answer(QMessageBox::Yes),
                     answer(QMessageBox::Ok)};
        }
        // Left over from an earlier compile. Finding s0.mis is not enough: it has to have been
        // written by this run, or an old mission would be handed over as the new one.
        if (earlierMission)
            m_mission->write("s0.mis", "earlier\r\n");
        ModalDriver driver(steps);
        trigger(m_window.get(), "Compile");

        message.replace("@/", QString::fromStdString(m_mission->utf8()) + QDir::separator());
        QCOMPARE(driver.seen.last(), "Quellmark: " + message);
        QCOMPARE(m_elsewhere->listing(), "");
        // The old file is neither moved nor deleted, and where there was none, none appears.
        QCOMPARE(exists(*m_mission, "s0.mis"), earlierMission);
    }

    void missionGoesWhereTheAuthorChose_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("over an existing file") << "existing";
        QTest::newRow("after declining to create one") << "declined";
        QTest::newRow("past a missing folder") << "missing folder";
        QTest::newRow("onto another file system") << "tmpfs";
    }

    void missionGoesWhereTheAuthorChose()
    {
        QFETCH(QString, place);
        writeCompiler(*m_mission, Compiler::WritesMission);
        QString destination = pathOf(*m_elsewhere, "chosen.mis");
        std::deque<ModalDriver::Step> steps;
        QString prompt;
        // Replacing takes one question, as creating does, and the old content has to be gone
        // afterwards.
        if (place == "existing") {
            m_elsewhere->write("chosen.mis", "old\r\n");
            steps = {choose(destination), answer(QMessageBox::Yes)};
            prompt = "chosen.mis already exists.\nDo you want to replace it?";
        } else if (place == "declined") {
            // After No the same dialog is open again, so another name can be given and needs its
            // own answer.
            steps = {choose(pathOf(*m_elsewhere, "declined.mis")), answer(QMessageBox::No),
                     choose(destination), answer(QMessageBox::Yes)};
            prompt = "declined.mis does not exist.\nDo you want to create it?";
        } else if (place == "missing folder") {
            // The dialog refuses a folder that does not exist and lets the author try again; the
            // folder is not created.
            steps = {choose(pathOf(*m_elsewhere, "gone/x.mis")), answer(QMessageBox::Ok),
                     choose(destination), answer(QMessageBox::Yes)};
            prompt = "The folder " + QDir::toNativeSeparators(pathOf(*m_elsewhere, "gone"))
                + " does not exist.\nCheck the path and try again.";
        } else {
            // A file cannot simply be renamed onto another file system, so the mission has to get
            // there by copying. Where the test may not mount one, this row is skipped with the
            // reason.
            fs::create_directory(m_elsewhere->path() / "tmpfs");
            std::string why;
            if (!mountScratchFileSystem(m_elsewhere->file("tmpfs"), why))
                QSKIP(qPrintable("No second file system to move onto ("
                                 + QString::fromStdString(why) + ")"));
            destination = pathOf(*m_elsewhere, "tmpfs/chosen.mis");
            steps = {choose(destination), answer(QMessageBox::Yes)};
            prompt = "chosen.mis does not exist.\nDo you want to create it?";
        }
        // Set up before the compile, so that the file system is unmounted on each way out of the
        // test and before cleanup() drops the folder.
        const auto unmount = qScopeGuard([&] {
            if (place == "tmpfs")
                unmountScratchFileSystem(m_elsewhere->file("tmpfs"));
        });
        ModalDriver driver(steps);
        trigger(m_window.get(), "Compile");

        // The first window is the save dialog, so the prompt of interest is the second.
        QCOMPARE(driver.seen.value(1), "Select where the mission sould be saved: " + prompt);
        // Each step was used and no window came beyond them.
        QCOMPARE(driver.seen.size(), int(steps.size()));
        QFile chosen(destination);
        QVERIFY(chosen.open(QIODevice::ReadOnly));
        QCOMPARE(chosen.readAll(), kCompiledMission);
        QVERIFY(!exists(*m_mission, "s0.mis"));
    }

    void compilerOutputLeadsToTheLinesItNames()
    {
        // Shown, so that following a link can give an editor the focus.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Opened from the menu before anything was compiled, so the window has to show a text for
        // that case.
        trigger(m_window.get(), "CompilerOutput");
        QWidget *output = outputWindowOf(m_window.get());
        QVERIFY(output->isVisible());
        QVERIFY(output->isWindow());
        auto *view = named<QPlainTextEdit>(output, "CompilerOutputText");
        auto *end = named<QLabel>(output, "CompilerEnd");
        QCOMPARE(view->toPlainText(), "");
        QCOMPARE(end->text(), "compile.bat has not run yet.");
        // Closed here so that the check after the trigger shows that compiling opens it by itself.
        output->close();

        writeCompiler(*m_mission, Compiler::ReportsErrors);
        ModalDriver driver({cancel()});
        trigger(m_window.get(), "Compile");
        QVERIFY(output->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(end->text(), "compile.bat ended with exit code 3.", 60000);
        QStringList report;
        for (const std::string &line : kCompilerReport)
            report << QString::fromStdString(line);
        // The last lines may arrive after the end is shown, so the text is polled too.
        QTRY_COMPARE(view->toPlainText(), report.join('\n'));
        QVERIFY(view->isReadOnly());
        QVERIFY(!named<QLabel>(output, "DroppedLines")->isVisible());
        QVERIFY(!named<QPushButton>(output, "StopCompiler")->isEnabled());

        // Links look like links; look-alikes stay plain.
        QList<int> links;
        // Links are formats laid over a block's layout, not part of its text, so a block without
        // formats has no link.
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            if (!block.layout()->formats().isEmpty())
                links << block.blockNumber();
        }
        QCOMPARE(links, QList<int>({1, 3, 4}));

        // The line of output counts from 0, as blocks do; the line and column in the editor count
        // from 1, as compiler messages do.
        struct Jump
        {
            int outputLine;
            bool byKey;
            const char *editor;
            int line;
            int column;
        };
        const Jump jumps[] = {
            {1, false, "FUNCtxt", 12, 5},
            {3, true, "STARTtxt", 3, 1},
            // Past the end: the last line, empty after the last line break,
            // at its end.
            {4, false, "SECTORtxt", kSectionLines + 1, 1},
        };
        auto *pages = named<QTabWidget>(m_window.get(), "PageControl1");
        for (const Jump &jump : jumps) {
            followLine(view, jump.outputLine, jump.byKey);
            QPlainTextEdit *editor = editorOf(m_window.get(), jump.editor);
            // The page has to change along with the cursor, or the author would not see the line.
            QCOMPARE(pages->currentWidget(), editor->parentWidget());
            QCOMPARE(editor->textCursor().blockNumber() + 1, jump.line);
            QCOMPARE(editor->textCursor().positionInBlock() + 1, jump.column);
            QTRY_VERIFY(editor->hasFocus());
        }
        // Starts from a page to which none of the links leads, so that a jump from a plain line
        // would show as a change of page.
        trigger(m_window.get(), "CRC1");
        for (const int plain : {0, 2, 5, 6}) {
            followLine(view, plain, plain % 2 == 0);
            QCOMPARE(pages->currentWidget(), editorOf(m_window.get(), "CRCtxt")->parentWidget());
        }

        // Help > Compiler Output shows the last run's output again.
        output->close();
        trigger(m_window.get(), "CompilerOutput");
        QVERIFY(output->isVisible());
        QCOMPARE(view->toPlainText(), report.join('\n'));
        QCOMPARE(end->text(), "compile.bat ended with exit code 3.");
    }

    void longOutputKeepsItsLastLines()
    {
        writeCompiler(*m_mission, Compiler::PrintsLongOutput);
        ModalDriver driver({cancel()});
        trigger(m_window.get(), "Compile");

        QWidget *output = outputWindowOf(m_window.get());
        auto *view = named<QPlainTextEdit>(output, "CompilerOutputText");
        const QString last = "line " + QString::number(kLongOutputLines);
        // The window is driven while the output arrives, and never holds
        // more lines than it keeps.
        int most = 0;
        // The comma expression notes the largest number of lines at each poll, then tells whether
        // the last line has come.
        QTRY_VERIFY_WITH_TIMEOUT((most = std::max(most, view->blockCount()),
                                  view->document()->lastBlock().text() == last),
                                 60000);
        const int kept = 10'000;
        // Equal, not just below: the view filled up to its limit and did not go past it at any
        // poll.
        QCOMPARE(most, kept);
        QCOMPARE(view->blockCount(), kept);
        QCOMPARE(view->document()->firstBlock().text(),
                 "line " + QString::number(kLongOutputLines - kept + 1));
        auto *dropped = named<QLabel>(output, "DroppedLines");
        QVERIFY(dropped->isVisible());
        QCOMPARE(dropped->text(), QString::number(kLongOutputLines - kept) + " earlier lines were dropped.");
        QTRY_COMPARE(named<QLabel>(output, "CompilerEnd")->text(), "compile.bat ended with exit code 0.");
        // The view went along to the end, the notice above it shown.
        QScrollBar *scroll = view->verticalScrollBar();
        // A maximum above 0 shows that the view is laid out and really has to scroll; without
        // that, 0 would equal 0.
        QTRY_VERIFY(scroll->maximum() > 0 && scroll->value() == scroll->maximum());
    }

    void stopEndsTheCompilerWithWhatItStarted()
    {
        writeCompiler(*m_mission, Compiler::StartsWaitingChild);
        // The save dialog is cancelled and the compile goes on in the background, so the trigger
        // returns while it runs.
        ModalDriver driver({cancel()});
        trigger(m_window.get(), "Compile");

        QWidget *output = outputWindowOf(m_window.get());
        auto *stop = named<QPushButton>(output, "StopCompiler");
        auto *end = named<QLabel>(output, "CompilerEnd");
        QCOMPARE(end->text(), "compile.bat is still running.");
        QTRY_VERIFY_WITH_TIMEOUT(exists(*m_mission, "waiting"), 60000);
        QVERIFY(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_COMPARE(end->text(), "compile.bat was stopped.");
        // With nothing left to stop the button goes off again.
        QVERIFY(!stop->isEnabled());

        // Gives the child what it waits for. Only a process that outlived the stop can act on it.
        m_mission->write("release", "");
        // The waiting child, had it survived, would write the mission by now.
        QTest::qWait(1500);
        QVERIFY(!exists(*m_mission, "s0.mis"));
    }

    // Quitting while compile.bat runs asks first, before the unsaved edits'
    // question; only when both let the window close is the compile stopped.
    void quittingWhileCompilingAsksFirst()
    {
        startWaitingCompile();
        // An unsaved edit, so that closing has a second question to ask.
        QTest::keyClicks(editorOf(m_window.get(), "CRCtxt"), "x");
        auto *end = named<QLabel>(outputWindowOf(m_window.get()), "CompilerEnd");
        const QString leaveQuestion = QStringLiteral("Compile: compile.bat is still running.");
        {
            ModalDriver driver({answer(QMessageBox::Cancel)});
            QVERIFY(!m_window->close());
            // Cancel at the first question keeps the window open, and the unsaved edits are not
            // asked about.
            QCOMPARE(driver.seen, QStringList({leaveQuestion}));
        }
        {
            // Agreeing to leave is not enough: Cancel at the second question keeps the window, and
            // the compile must not have been stopped in between.
            ModalDriver driver({answer(QMessageBox::Yes), answer(QMessageBox::Cancel)});
            QVERIFY(!m_window->close());
            QCOMPARE(driver.seen.size(), 2);
        }
        QCOMPARE(end->text(), "compile.bat is still running.");
        {
            // Both answers allow the close, so now the compile is stopped.
            ModalDriver driver({answer(QMessageBox::Yes), answer(QMessageBox::Discard)});
            QVERIFY(m_window->close());
            QCOMPARE(driver.seen.size(), 2);
            QCOMPARE(driver.seen[0], leaveQuestion);
        }
        // Closing hides the window without deleting it, so its label can still be read.
        QTRY_COMPARE(end->text(), "compile.bat was stopped.");
        // The waiting child, had it survived, would write the mission by now.
        m_mission->write("release", "");
        QTest::qWait(1500);
        QVERIFY(!exists(*m_mission, "s0.mis"));
    }

    // A helper that compile.bat leaves running may still write s0.mis: the
    // move waits for it, a new Compile and quitting ask first, and Stop ends
    // it.
    void helperLeftRunningBelongsToTheCompile_data()
    {
        QTest::addColumn<int>("compiler");
        QTest::newRow("in the background") << int(Compiler::LeavesHelper);
        QTest::newRow("orphaned") << int(Compiler::LeavesOrphanedHelper);
        QTest::newRow("endless") << int(Compiler::LeavesEndlessHelper);
    }

    void helperLeftRunningBelongsToTheCompile()
    {
        QFETCH(int, compiler);
        writeCompiler(*m_mission, Compiler(compiler));
        bool waitedForHelper = false;
        // Tells waiting for the helper from waiting for compile.bat: the helper's file shows that
        // it runs, the second that follows lets compile.bat end, and the wait window has to be
        // open still.
        const ModalDriver::Step cancelOnceTheHelperRuns = [&](QWidget *wait) {
            QTRY_VERIFY_WITH_TIMEOUT(exists(*m_mission, "running"), 60000);
            // compile.bat ends as soon as it has started the helper.
            QTest::qWait(1000);
            waitedForHelper = wait->isVisible();
            QMetaObject::invokeMethod(wait, "reject");
        };
        {
            ModalDriver driver({choose(pathOf(*m_elsewhere, "out.mis")), answer(QMessageBox::Yes)},
                               cancelOnceTheHelperRuns);
            trigger(m_window.get(), "Compile");
            // Checked after the trigger, since the step only notes what it saw.
            QVERIFY(waitedForHelper);
        }
        QCOMPARE(m_elsewhere->listing(), "");
        {
            // The helper counts as the last compile still running. No leaves it alone and starts
            // nothing, so there is just this one question.
            ModalDriver driver({answer(QMessageBox::No)});
            trigger(m_window.get(), "Compile");
            QCOMPARE(driver.seen, QStringList{kStopQuestion});
        }
        {
            // Quitting asks about the helper in the same words as about compile.bat itself.
            ModalDriver driver({answer(QMessageBox::Cancel)});
            QVERIFY(!m_window->close());
            QCOMPARE(driver.seen, QStringList{"Compile: compile.bat is still running."});
        }
        QWidget *output = outputWindowOf(m_window.get());
        auto *end = named<QLabel>(output, "CompilerEnd");
        QCOMPARE(end->text(), "compile.bat is still running.");
        QTest::mouseClick(named<QPushButton>(output, "StopCompiler"), Qt::LeftButton);
        // Read without waiting: the stop is shown as soon as the click returns.
        QCOMPARE(end->text(), "compile.bat was stopped.");

        m_mission->write("release", "");
        // The helper, had it survived, would write the mission by now.
        QTest::qWait(1500);
        QVERIFY(!exists(*m_mission, "s0.mis"));
        QCOMPARE(m_elsewhere->listing(), "");
    }

    void runningCompileEndsBeforeTheNext()
    {
        startWaitingCompile();
        writeCompiler(*m_mission, Compiler::WritesMission);
        const QString destination = pathOf(*m_elsewhere, "second.mis");
        {
            // The question about stopping comes first, then the save dialog and its prompt as for
            // any compile.
            ModalDriver driver({answer(QMessageBox::Yes), choose(destination), answer(QMessageBox::Yes)});
            trigger(m_window.get(), "Compile");
            QCOMPARE(driver.seen.size(), 3);
            QCOMPARE(driver.seen[0], kStopQuestion);
        }
        auto *end = named<QLabel>(outputWindowOf(m_window.get()), "CompilerEnd");
        QCOMPARE(m_elsewhere->read("second.mis"), kCompiledMission);
        // The end shown belongs to the second compile, not to the first one that was stopped.
        QTRY_COMPARE(end->text(), "compile.bat ended with exit code 0.");
        // The first compiler's waiting child, had it survived, would write a
        // mission by now.
        m_mission->write("release", "");
        QTest::qWait(1500);
        // The second mission was moved away, so an s0.mis here could only come from the first
        // compile.
        QVERIFY(!exists(*m_mission, "s0.mis"));
    }

    // Every question is answered before the running compile is stopped.
    void runningCompileGoesOnUnlessEveryAnswerAllowsTheNext_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("stopReply");
        QTest::addColumn<bool>("unsavedEdits");
        // The second column adds an unsaved edit, and with it a second question whose Cancel takes
        // back the Yes to stopping.
        QTest::newRow("No to stopping") << QMessageBox::No << false;
        QTest::newRow("Yes to stopping, Cancel to unsaved edits") << QMessageBox::Yes << true;
    }

    void runningCompileGoesOnUnlessEveryAnswerAllowsTheNext()
    {
        QFETCH(QMessageBox::StandardButton, stopReply);
        QFETCH(bool, unsavedEdits);
        startWaitingCompile();
        if (unsavedEdits)
            QTest::keyClicks(editorOf(m_window.get(), "FLGStxt"), "x");
        {
            // The second answer is left over when the first is No.
            ModalDriver driver({answer(stopReply), answer(QMessageBox::Cancel)});
            trigger(m_window.get(), "Compile");
            QStringList asked{kStopQuestion};
            if (unsavedEdits)
                asked << "Confirm: " + kConfirmText;
            QCOMPARE(driver.seen, asked);
        }
        auto *end = named<QLabel>(outputWindowOf(m_window.get()), "CompilerEnd");
        // A Yes to stopping must not have acted at once, before the question after it was
        // answered.
        QCOMPARE(end->text(), "compile.bat is still running.");
        // Still running, it writes the mission once released.
        m_mission->write("release", "");
        QTRY_COMPARE(m_mission->read("s0.mis"), kCompiledMission);
        QTRY_COMPARE(end->text(), "compile.bat ended with exit code 0.");
    }

    // "@M" stands for the working folder, "@T" for the folder of the stand-ins.
    void outsideProgramsStartSilently_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("wine");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("record");
        const QString gameFolder = "@T/prefix/drive_c/Program Files/Dunmarrow/Vellarion";
        const QStringList game{gameFolder + "/vellarion.exe"};
        // The game starts in its own folder, not in the mission's, with its full path as the
        // argument.
        QTest::newRow("Launch") << "Launch" << game << "wine" << 1
                                << "wine in " + gameFolder + ": " + game[0] + "\n";
        QTest::newRow("Launch by wine64") << "Launch" << game << "wine64" << 1
                                          << "wine64 in " + gameFolder + ": " + game[0] + "\n";
        QTest::newRow("Launch, no game") << "Launch" << QStringList() << "wine" << 1 << "";
        // A mission may bring a vellarion.exe of its own.
        QTest::newRow("Launch, no game but the mission's")
                << "Launch" << QStringList{"@M/vellarion.exe", "@M/Vellarion.exe"} << "wine" << 1 << "";
        QTest::newRow("Launch, no Wine") << "Launch" << game << "" << 1 << "";
        // A second use starts the viewer again, so its line is recorded twice.
        QTest::newRow("How to use, twice")
                << "howtouse" << QStringList{"@M/help.txt"} << "wine" << 2
                << "xdg-open in @M: @M/help.txt\nxdg-open in @M: @M/help.txt\n";
        QTest::newRow("How to use, no text") << "howtouse" << QStringList() << "wine" << 1 << "";
        QTest::newRow("Compiler code")
                << "helpcode" << QStringList{"@M/compiler.txt"} << "wine" << 1
                << "xdg-open in @M: @M/compiler.txt\n";
    }

    void outsideProgramsStartSilently()
    {
#ifdef Q_OS_WIN
        QSKIP("Stand-ins for Wine and xdg-open are shell scripts; on Windows the shell starts the "
              "programs, which launch_tests cover");
#endif
        QFETCH(QString, command);
        QFETCH(QStringList, installed);
        QFETCH(QString, wine);
        QFETCH(int, times);
        QFETCH(QString, record);
        const TestFolder &tools = *m_elsewhere;
        // Works on a copy of the text, so the fetched column keeps its marks.
        const auto expand = [&](QString text) {
            return text.replace("@M", QString::fromStdString(m_mission->utf8()))
                .replace("@T", QString::fromStdString(tools.utf8()));
        };
        const std::string recorder = "#!/bin/sh\nprintf '%s in %s: %s\\n' \"${0##*/}\" \"$(pwd)\" "
                                     "\"$*\" >> '" + tools.file("record") + "'\n";
        QStringList programs{"xdg-open"};
        if (!wine.isEmpty())
            programs << wine;
        for (const QString &program : programs) {
            tools.write(program.toStdString(), recorder);
            fs::permissions(tools.path() / program.toStdString(), fs::perms::owner_all);
        }
        for (const QString &file : installed) {
            const fs::path path = expand(file).toStdString();
            fs::create_directories(path.parent_path());
            std::ofstream{path};
        }
        // Only the stand-ins: the machine may have a real Wine and xdg-open.
        const ScopedEnvironment path("PATH", tools.utf8());
        // Wine keeps its drive_c below this folder, which is where the test put the game.
        const ScopedEnvironment prefix("WINEPREFIX", tools.file("prefix"));

        // Has no steps, so a window that opens is closed and recorded, and the test then fails on
        // it instead of hanging.
        ModalDriver driver({});
        for (int i = 0; i < times; ++i)
            trigger(m_window.get(), qPrintable(command));

        // Silent means no window at all, even when the program or its file is not there.
        QVERIFY(driver.seen.isEmpty());
        if (record.isEmpty())
            QVERIFY(!fs::exists(tools.path() / "record"));
        else
            QTRY_COMPARE(QString::fromStdString(tools.read("record")), expand(record));
    }

private:
    // The title and the text as the driver describes the box, for comparing with an entry of its
    // record.
    inline static const QString kStopQuestion = QStringLiteral(
        "Compile: compile.bat is still running from the last compile.\nStop it and compile again?");

    // A compile whose compiler runs until the mission folder holds "release",
    // its save dialog cancelled.
    void startWaitingCompile()
    {
        writeCompiler(*m_mission, Compiler::StartsWaitingChild);
        ModalDriver driver({cancel()});
        trigger(m_window.get(), "Compile");
        // Returns once the child has reported that it waits, so a test that calls this finds the
        // compile under way and not just starting.
        QTRY_VERIFY_WITH_TIMEOUT(exists(*m_mission, "waiting"), 60000);
    }

    // Declared first, so it is there before the folders and windows of the tests and goes after
    // them.
    CompilerHost m_host;
    // Optional, so that init() can make a new folder for each test and cleanup() can drop it in a
    // set order.
    std::optional<MissionFolder> m_mission;
    std::optional<TestFolder> m_elsewhere;
    std::unique_ptr<TForm1> m_window;
};

// The class with Q_OBJECT is defined in this source file, so the moc output is included after it.
QTEST_MAIN(CompileTest)
#include "compile_test.moc"
