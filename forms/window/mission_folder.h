#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace quellmark {

// Asks the author for a mission folder, starting in `startFolder`. Returns
// the folder chosen, or an empty string when the author cancels.
using FolderChooser = std::function<QString(QWidget *owner, const QString &startFolder)>;

// The folder dialog of the desktop.
QString askForMissionFolder(QWidget *owner, const QString &startFolder);

// Whether anything bears the name of a section file in `folder`: a folder
// without one is no mission, and loading it would only report a missing file.
bool holdsAnySectionFile(const QString &folder);

// One spelling per folder, whichever way it was named: on Windows the case
// on disk, on both systems without links or dots; native separators.
QString canonicalFolder(const QString &folder);

// Makes the program's own folder the process's current one. Windows keeps
// the current folder open: left in the mission folder, the process would
// keep the author from renaming or deleting it, or from removing the drive
// that holds it. The program's folder is there as long as the program runs;
// nothing is looked up in the current folder.
void leaveMissionFolder();

} // namespace quellmark
