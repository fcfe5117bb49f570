#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>

class QFileDialog;
class QWidget;

namespace quellmark {

class CompileRun;

// File > Compile: runs compile.bat, asks where the mission is to be stored
// and moves it there once the compiler has finished. Its save dialog,
// SaveDialog1, belongs to the window and proposes the last path chosen.
class CompileCommand : public QObject
{
    Q_OBJECT

public:
    explicit CompileCommand(QWidget *window);

    // Throws CompileError when compile.bat cannot be started, writes no
    // mission, or the mission cannot be moved.
    void run(const std::string &workingFolder, bool unsavedEdits);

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
    bool confirmCompilingUnsavedEdits() const;
    std::optional<QString> chooseDestination();
    bool mayStoreAt(const QString &path) const;
    bool waitForCompiler(CompileRun &compile) const;

    QWidget *m_window;
    QFileDialog *m_saveDialog = nullptr;
    Proposal m_proposal;
};

} // namespace quellmark
