#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace quellmark {

// The one place where errors reach the user: a modal box with the error icon
// and an OK button, titled with the application's title. A message gets a
// closing period when its last character sorts after '.'.
void showErrorBox(QWidget *owner, const QString &message);

// Runs one command and shows whatever it throws in the error box, so that no
// exception travels through the event loop. Returns whether it completed.
bool runReportingErrors(QWidget *owner, const std::function<void()> &command);

} // namespace quellmark
