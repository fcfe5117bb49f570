#pragma once

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <deque>
#include <memory>

#include "editor11.h"
#include "test_folder.h"

// The program's settings live in a folder of the test's own, removed at its
// end: the settings of whoever runs the tests stay as they were.
inline const TestFolder &settingsFolder()
{
    static const TestFolder folder;
    return folder;
}

// So do the copies of unsaved edits, on Linux; on Windows the tests run in a
// Wine prefix of their own.
inline void keepSettingsInTestFolder()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(settingsFolder().utf8()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(settingsFolder().file("data")));
}
Q_COREAPP_STARTUP_FUNCTION(keepSettingsInTestFolder)

// What a message box showed.
struct ShownBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QString informativeText;
};

// Answers every message box that opens while it lives, with the given
// buttons in turn (then OK), and records what each showed.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> answers = {})
        : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::answer);
        m_timer.start(5);
    }

    QList<ShownBox> boxes;

    QStringList texts() const
    {
        QStringList result;
        for (const ShownBox &box : boxes)
            result << box.text;
        return result;
    }

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxes.append({box->windowTitle(), box->text(), box->icon(), box->informativeText()});
        QMessageBox::StandardButton button = QMessageBox::Ok;
        if (!m_answers.empty()) {
            button = m_answers.front();
            m_answers.pop_front();
        }
        QAbstractButton *answer = box->button(button);
        if (!answer)
            qFatal("The box \"%s\" has no button %d to answer with", qPrintable(box->text()), int(button));
        answer->click();
    }

    QTimer m_timer;
    std::deque<QMessageBox::StandardButton> m_answers;
};

// A mission folder to start the window in: the program takes the current
// directory as its working folder.
class MissionFolder : public TestFolder
{
public:
    std::unique_ptr<TForm1> openWindow() const
    {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(path());
        auto window = std::make_unique<TForm1>();
        std::filesystem::current_path(previous);
        return window;
    }

    // A window opened here whose Open Mission Folder chooses `chosen`.
    std::unique_ptr<TForm1> openWindowChoosing(const MissionFolder &chosen) const
    {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(path());
        auto window = std::make_unique<TForm1>(nullptr, [&chosen](QWidget *, const QString &) {
            return QString::fromStdString(chosen.utf8());
        });
        std::filesystem::current_path(previous);
        return window;
    }
};

// Five sections of kSectionLines numbered lines each ("line 1" ...).
inline constexpr int kSectionLines = 20;

inline void writeMissionSources(const MissionFolder &folder)
{
    std::string lines;
    for (int i = 1; i <= kSectionLines; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    for (const char *name : {"crc.txt", "flgs.txt", "func.txt", "start.txt", "SECTOR.txt"})
        folder.write(name, lines);
}

template<typename T>
T *named(QObject *window, const char *name)
{
    T *child = window->findChild<T *>(QLatin1StringView(name));
    if (!child)
        qFatal("no child named %s", name);
    return child;
}

inline QPlainTextEdit *editorOf(QObject *window, const char *name)
{
    return named<QPlainTextEdit>(window, name);
}

inline void trigger(QObject *window, const char *action)
{
    named<QAction>(window, action)->trigger();
}

// The names of the Save and Revert commands that are enabled, in menu order.
inline QStringList enabledCommands(QObject *window)
{
    static const char *const names[] = {
        "RevertCRC", "RevertFLGS", "RevertFUNC", "revertstart", "revertSECTOR", "revartall",
        "SaveCRC", "SaveFLGS", "SaveFUNC", "savestart", "savesector", "saveall",
    };
    QStringList enabled;
    for (const char *name : names) {
        if (named<QAction>(window, name)->isEnabled())
            enabled << QLatin1StringView(name);
    }
    return enabled;
}
