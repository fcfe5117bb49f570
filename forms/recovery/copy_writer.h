#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "recovery_copies.h"
#include "sections.h"

namespace quellmark {

// Writes and removes recovery copies on a thread of its own, in the order
// asked, so that writing a large copy never holds up typing.
class CopyWriter : public QObject
{
    Q_OBJECT

public:
    explicit CopyWriter(FileSystem &fs);

    // What the recovery folder holds of a section: the copy that an earlier
    // run saved last, and a slot that none holds.
    struct Found
    {
        std::optional<SlottedCopy> newest;
        unsigned freeSlot = RecoveryCopies::kFirstSlot;
    };

    // `text` is the editor's text when the copy was asked for; it is turned
    // into the copy's bytes here, away from the window.
    void write(const std::string &recoveryFolder, std::size_t section, unsigned slot, const RecoveryCopyInfo &info,
               const QString &text);
    void remove(const std::string &recoveryFolder, std::size_t section, unsigned slot);
    // Per section, of the mission with `folderKey`.
    std::array<Found, kSectionCount> find(const std::string &recoveryFolder, const std::string &folderKey);

signals:
    // `failure` says why a copy was not written.
    void written(const std::string &recoveryFolder, std::size_t section, bool ok, const QString &failure);

private:
    FileSystem &m_fs;
};

} // namespace quellmark
