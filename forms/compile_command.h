#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "compiler_output_window.h"

class QFileDialog;
class QWidget;

namespace quellmark {

class CompileRun;

// File > Compile: runs compile.bat, shows what it writes, asks where the
// mission is to be stored and moves it there once the compiler has
// finished. Its save dialog, SaveDialog1, belongs to the window and
// proposes the last path chosen; its output window follows a message's
// link with `goTo`.
class CompileCommand : public QObject
{
    Q_OBJECT

public:
    CompileCommand(QWidget *window, CompilerOutputWindow::GoTo goTo);

    // Throws CompileError when compile.bat cannot be started, is stopped,
    // writes no mission, or the mission cannot be moved.
    void run(const std::string &workingFolder, bool unsavedEdits);
    // The last compile's output, again.
    void showOutput();

private:
    // What the save dialog proposes; only a confirmed choice changes it.
    struct Proposal
    {
        QString folder;
        QString file;
        QString nameFilter;
    };

    static QString missionFilesFilter();
    static QString dialogTitle();

    QFileDialog *saveDialog();
    CompilerOutputWindow *outputWindow();
    bool mayEndRunningCompile();
    bool confirmCompilingUnsavedEdits() const;
    std::optional<QString> chooseDestination();
    bool mayStoreAt(const QString &path) const;
    bool waitForCompiler(CompileRun &compile) const;

    QWidget *m_window;
    QFileDialog *m_saveDialog = nullptr;
    Proposal m_proposal;
    CompilerOutputWindow::GoTo m_goTo;
    CompilerOutputWindow *m_outputWindow = nullptr;
    std::shared_ptr<CompileRun> m_lastRun;
};

} // namespace quellmark
