/*
 * Turns an exception thrown by a command into a message box. The command runs to its end or stops
 * at the throw, and the exception's text, taken as UTF-8, goes to the box.
 */
#include "error_display.h"

#include <exception>

#include <QApplication>
#include <QMessageBox>

#include "io_error.h"

namespace quellmark {

void showErrorBox(QWidget *owner, const QString &message)
{
    const std::string text = withClosingPeriod(message.toStdString());
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    // Messages name files and folders, which are no markup.
    box.setTextFormat(Qt::PlainText);
    // Blocks until the box is closed, while a nested event loop keeps running.
    box.exec();
}

bool runReportingErrors(QWidget *owner, const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &error) {
        showErrorBox(owner, QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace quellmark
