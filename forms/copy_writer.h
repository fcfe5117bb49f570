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

    // `text` is the editor's text when the copy was asked for; it is turned
    // into the copy's bytes here, away from the window.
    void write(const std::string &recoveryFolder, std::size_t section, const RecoveryCopyInfo &info,
               const QString &text);
    void remove(const std::string &recoveryFolder, std::size_t section);
    // The whole copies of the mission with `folderKey`, per section.
    std::array<std::optional<RecoveryCopy>, kSectionCount> find(const std::string &recoveryFolder,
                                                                const std::string &folderKey);

signals:
    // `failure` says why a copy was not written.
    void written(const std::string &recoveryFolder, std::size_t section, bool ok, const QString &failure);

private:
    FileSystem &m_fs;
};

} // namespace quellmark
