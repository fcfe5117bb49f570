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

} // namespace quellmark
