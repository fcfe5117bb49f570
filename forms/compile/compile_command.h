#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "compile_destinations.h"
#include "compiler_output_window.h"

class QFileDialog;
class QWidget;

namespace quellmark {

class CompileRun;
class CompilerMessages;

// File > Compile: runs compile.bat, shows what it writes, asks where the
// mission is to be stored and moves it there once the compiler has
// finished. Its save dialog, SaveDialog1, belongs to the window and
// proposes the last path chosen for the mission folder, in this run or an
// earlier one, s0.mis in it until one is; its output window reads the
// compiler's messages into `messages` and ends with where the mission went.
class CompileCommand : public QObject
{
    Q_OBJECT

public:
    CompileCommand(QWidget *window, CompilerMessages &messages);

    // Throws CompileError when compile.bat cannot be started, is stopped,
    // writes no mission, or the mission cannot be moved.
    void run(const std::string &workingFolder, bool unsavedEdits);
    // The last compile's output, again.
    void showOutput();
    // Quitting or opening another mission would leave compile.bat with no
    // one to read what it writes: while it, or a program it started, runs,
    // the author is asked first. True when nothing runs, or when the author
    // chooses to stop it.
    bool confirmLeavingRunningCompile() const;
    // Ends a compile that still runs, as Stop does; nothing is moved.
    void stopRunningCompile();
    // A mission folder was opened, another or the same again: the last
    // compile's messages name the lines of the one open before.
    void forgetMission();

signals:
    // compile.bat was started in the working folder.
    void started(const std::shared_ptr<quellmark::CompileRun> &compile);

private:
    static QString missionFilesFilter();
    static QString dialogTitle();

    QFileDialog *saveDialog();
    CompilerOutputWindow *outputWindow();
    bool confirmStoppingRunningCompile() const;
    bool confirmCompilingUnsavedEdits() const;
    std::optional<QString> chooseDestination(const QString &workingFolder);
    CompileDestinations::Destination proposalFor(const QString &workingFolder) const;
    bool mayStoreAt(const QString &path) const;
    bool mayMoveMissionOf(const CompileRun &compile) const;

    QWidget *m_window;
    QFileDialog *m_saveDialog = nullptr;
    CompileDestinations m_destinations;
    CompilerMessages &m_messages;
    CompilerOutputWindow *m_outputWindow = nullptr;
    std::shared_ptr<CompileRun> m_lastRun;
};

} // namespace quellmark
