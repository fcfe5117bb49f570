#include "refusal.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

#include "win32_api.h"

namespace {

// A program of the windows subsystem gets no standard error from Explorer
// or from a console, only from whoever hands it one (a pipe, a file).
bool standardErrorLeadsSomewhere()
{
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    return error && error != INVALID_HANDLE_VALUE && ::GetFileType(error) != FILE_TYPE_UNKNOWN;
}

} // namespace

void showRefusal(const QString &text)
{
    if (standardErrorLeadsSomewhere()) {
        std::fputs(qUtf8Printable(text), stderr);
        return;
    }
    QMessageBox::critical(nullptr, QApplication::applicationName(), text.trimmed());
}
