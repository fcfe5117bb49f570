#pragma once

#include <QSettings>

namespace quellmark {

// The program's settings for the user who runs it: a file of their own
// configuration folder, never the mission's. An INI file on every system,
// so that a test can put it in a folder of its own.
class UserSettings : public QSettings
{
public:
    UserSettings();

    // Throws when the file could not be read, or written by the last
    // sync(), naming it.
    void check() const;
};

} // namespace quellmark
