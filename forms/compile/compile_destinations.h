#pragma once

#include <optional>

#include <QHash>
#include <QString>

namespace quellmark {

// Where the compiled mission of each mission folder was stored last, kept
// in the user's settings from one start to the next for the kKept folders
// compiled most recently. A folder is known by its canonical path.
class CompileDestinations
{
public:
    static constexpr int kKept = 50;

    struct Destination
    {
        QString path;
        // The save dialog's filter it was chosen in.
        QString nameFilter;
    };

    // The destination chosen last for `missionFolder`, if any. Throws when
    // the settings cannot be read.
    std::optional<Destination> find(const QString &missionFolder) const;
    // Keeps `destination` for `missionFolder`, which becomes the most
    // recent. Throws when the settings cannot be written; this run keeps
    // the destination all the same.
    void remember(const QString &missionFolder, const Destination &destination);

private:
    struct Entry
    {
        QString folder;
        Destination destination;
    };

    static QList<Entry> read();

    // The destinations chosen in this run, which a settings file that
    // cannot be written would otherwise lose.
    QHash<QString, Destination> m_chosen;
};

} // namespace quellmark
