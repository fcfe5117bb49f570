#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "local_history.h"

namespace quellmark {

class HistoryAccess;

// Reads the open mission's history beside the window's thread: bringing a
// history that only reads up to date reads its log, and the list of a long
// history takes a while to copy. Neither holds up the window, and neither
// waits for the history's own thread to write.
class VersionsReader : public QObject
{
    Q_OBJECT

public:
    using Versions = std::shared_ptr<const std::vector<HistoryVersion>>;

    struct Read
    {
        // None when no mission folder is open.
        std::shared_ptr<LocalHistory> history;
        // Newest first; none when they are those listed as the read began.
        Versions versions;
        std::optional<HistoryProblem> problem;
    };

    // `listed` gives what the window lists as a read begins.
    VersionsReader(HistoryAccess &access, std::function<Versions()> listed, QObject *parent);

    // Asked while a read runs, it reads once more after that one.
    void read();
    bool isReading() const { return m_reading; }

signals:
    void versionsRead(const quellmark::VersionsReader::Read &read);

private:
    void finish(const std::shared_ptr<Read> &read);

    HistoryAccess &m_access;
    std::function<Versions()> m_listed;
    bool m_reading = false;
    bool m_readAgain = false;
};

} // namespace quellmark
