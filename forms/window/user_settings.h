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

    // Writes what was set to the file, as QSettings::sync() does.
    void sync();
    // Throws when the file could not be written by the last sync(), or
    // could not be read, naming it. A file that could not be read is told
    // of once per run: each part of the program reads it at the start.
    void check() const;

private:
    bool m_synced = false;
};

} // namespace quellmark
