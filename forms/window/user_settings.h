#pragma once

#include <QSettings>

namespace quellmark {

// The program's settings for the user who runs it: a file of their own
// configuration folder, never the mission's, and theirs alone. An INI file
// on every system, so that a test can put it in a folder of its own.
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
    void keepPrivate();

    bool m_synced = false;
};

// Takes out of the environment a user's data or configuration folder
// (XDG_DATA_HOME, XDG_CONFIG_HOME) that is empty or relative: the rules of
// those variables say to ignore such a value, and Qt would place the folder
// in the working folder, the mission's. The defaults, ~/.local/share and
// ~/.config, apply instead. Called first, before any thread starts.
void ignoreInvalidUserFolders();

} // namespace quellmark
