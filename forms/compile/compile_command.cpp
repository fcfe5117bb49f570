#include "compile_command.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "compile.h"
#include "compiler_messages.h"
#include "compiler_wait.h"
#include "error_display.h"

namespace quellmark {

CompileCommand::CompileCommand(QWidget *window, CompilerMessages &messages)
    : QObject(window)
    , m_window(window)
    , m_messages(messages)
{
}

// Made at the first Compile, as it loads icons and starts watching folders:
// a third of the window's start-up otherwise.
QFileDialog *CompileCommand::saveDialog()
{
    if (!m_saveDialog) {
        m_saveDialog = new QFileDialog(m_window);
        m_saveDialog->setObjectName(QStringLiteral("SaveDialog1"));
        m_saveDialog->setWindowTitle(dialogTitle());
        m_saveDialog->setNameFilters({missionFilesFilter(), tr("All files (*)")});
        m_saveDialog->setDefaultSuffix(QStringLiteral("mis"));
        m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_saveDialog->setFileMode(QFileDialog::AnyFile);
    }
    return m_saveDialog;
}

// Made when first needed, as the save dialog is.
CompilerOutputWindow *CompileCommand::outputWindow()
{
    if (!m_outputWindow)
        m_outputWindow = new CompilerOutputWindow(m_window, m_messages);
    return m_outputWindow;
}

void CompileCommand::showOutput()
{
    outputWindow()->showAgain();
}

void CompileCommand::forgetMission()
{
    m_messages.restart();
    if (m_outputWindow)
        m_outputWindow->forgetMission();
}

QString CompileCommand::missionFilesFilter()
{
    return tr("Vellarion mission files (*.mis)");
}

QString CompileCommand::dialogTitle()
{
    return tr("Select where the mission sould be saved");
}

// Every question comes before anything is done, so that a No to the last
// leaves all as it was.
void CompileCommand::run(const std::string &workingFolder, bool unsavedEdits)
{
    const bool stopRunningCompile = m_lastRun && !m_lastRun->compilerHasEnded();
    if (stopRunningCompile && !confirmStoppingRunningCompile())
        return;
    if (unsavedEdits && !confirmCompilingUnsavedEdits())
        return;
    if (stopRunningCompile)
        m_lastRun->stop();
    // The output window keeps the run too, to show what it writes until the
    // next compile, and to stop it.
    const auto compile = std::make_shared<CompileRun>(workingFolder);
    m_lastRun = compile;
    emit started(compile);
    outputWindow()->follow(compile);
    const std::optional<QString> destination = chooseDestination(QString::fromStdString(workingFolder));
    if (!destination)
        return;
    // Cancelling the wait, stopping the compiler, or refusing a failed
    // compile's mission leaves the mission in the working folder, if any.
    if (CompilerWait(m_window, *compile).wait() != CompilerWait::Outcome::Ended || !mayMoveMissionOf(*compile))
        return;
    const QString path = QDir::toNativeSeparators(*destination);
    compile->moveMissionTo(path.toStdString());
    outputWindow()->endWith(tr("s0.mis moved to %1.").arg(path));
}

bool CompileCommand::confirmLeavingRunningCompile() const
{
    if (!m_lastRun || m_lastRun->compilerHasEnded())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Compile"), tr("compile.bat is still running."),
                    QMessageBox::Yes | QMessageBox::Cancel, m_window);
    box.button(QMessageBox::Yes)->setText(tr("Stop it"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

void CompileCommand::stopRunningCompile()
{
    if (m_lastRun && !m_lastRun->compilerHasEnded())
        m_lastRun->stop();
}

// Two compilers in one folder would write the same s0.mis, and one compile
// could move the other's: one still running ends first, if the author
// agrees.
bool CompileCommand::confirmStoppingRunningCompile() const
{
    return QMessageBox::question(
               m_window, tr("Compile"),
               tr("compile.bat is still running from the last compile.\nStop it and compile again?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool CompileCommand::confirmCompilingUnsavedEdits() const
{
    QMessageBox box(QMessageBox::Question, tr("Confirm"),
                    tr("All files must be saved before compilation for the changes to take "
                       "effect.  Continue anyway ?"),
                    QMessageBox::Ok | QMessageBox::Cancel, m_window);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

// A refused choice is proposed again; only a confirmed one is kept, also
// when the settings cannot keep it, for this run.
std::optional<QString> CompileCommand::chooseDestination(const QString &workingFolder)
{
    QFileDialog *dialog = saveDialog();
    CompileDestinations::Destination shown = proposalFor(workingFolder);
    for (;;) {
        const QFileInfo proposed(QDir::fromNativeSeparators(shown.path));
        dialog->setDirectory(proposed.absolutePath());
        dialog->selectNameFilter(dialog->nameFilters().contains(shown.nameFilter) ? shown.nameFilter
                                                                                  : missionFilesFilter());
        dialog->selectFile(proposed.fileName());
        if (dialog->exec() != QDialog::Accepted)
            return std::nullopt;
        const QString chosen = dialog->selectedFiles().value(0);
        shown = {QDir::toNativeSeparators(chosen), dialog->selectedNameFilter()};
        if (mayStoreAt(chosen)) {
            runReportingErrors(m_window, [&] { m_destinations.remember(workingFolder, shown); });
            return chosen;
        }
    }
}

// The place chosen last for the mission folder, while its folder is there
// to store into; s0.mis in the mission folder otherwise, as for a mission
// never compiled.
CompileDestinations::Destination CompileCommand::proposalFor(const QString &workingFolder) const
{
    std::optional<CompileDestinations::Destination> chosen;
    runReportingErrors(m_window, [&] { chosen = m_destinations.find(workingFolder); });
    if (chosen && QFileInfo(QDir::fromNativeSeparators(chosen->path)).absoluteDir().exists())
        return *chosen;
    return {QDir(QDir::fromNativeSeparators(workingFolder)).filePath(QStringLiteral("s0.mis")), missionFilesFilter()};
}

// The dialog has asked before replacing a file; what is left is to ask
// before creating one and to refuse a folder that does not exist. The
// dialog is closed by then, so the window owns the question.
bool CompileCommand::mayStoreAt(const QString &path) const
{
    const QFileInfo file(path);
    if (!file.absoluteDir().exists()) {
        QMessageBox::warning(m_window, dialogTitle(),
                             tr("The folder %1 does not exist.\nCheck the path and try again.")
                                 .arg(QDir::toNativeSeparators(file.absolutePath())));
        return false;
    }
    if (file.exists())
        return true;
    return QMessageBox::question(m_window, dialogTitle(),
                                 tr("%1 does not exist.\nDo you want to create it?")
                                     .arg(file.fileName()))
        == QMessageBox::Yes;
}

// A compiler that failed may have written a broken mission, or only part
// of it. A stopped one, or one that wrote none, is refused when its mission
// is moved, with the reason.
bool CompileCommand::mayMoveMissionOf(const CompileRun &compile) const
{
    if (compile.wasStopped() || compile.exitCode() == 0 || !compile.wroteMission())
        return true;
    const std::optional<int> code = compile.exitCode();
    const QString end = code ? tr("compile.bat ended with exit code %1.").arg(*code)
                             : tr("compile.bat ended without an exit code.");
    QMessageBox box(QMessageBox::Question, tr("Compile"), tr("%1\nMove s0.mis anyway?").arg(end),
                    QMessageBox::NoButton, m_window);
    const QPushButton *move = box.addButton(tr("Move"), QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(tr("Don't move"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == move;
}

} // namespace quellmark
