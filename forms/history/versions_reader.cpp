#include "versions_reader.h"

#include <utility>

#include <QThread>

#include "history_access.h"

namespace quellmark {

namespace {

// A thread of its own rather than a pool's, as the Compare window's: the
// static Windows Qt has no Qt Concurrent.
class ReadingThread : public QThread
{
public:
    ReadingThread(std::shared_ptr<VersionsReader::Read> read, VersionsReader::Versions listed)
        : m_read(std::move(read))
        , m_listed(std::move(listed))
    {
    }

protected:
    void run() override
    {
        VersionsReader::Read &read = *m_read;
        if (!read.history)
            return;
        read.problem = read.history->refresh();
        auto versions = std::make_shared<const std::vector<HistoryVersion>>(read.history->versions());
        if (!m_listed || *versions != *m_listed)
            read.versions = std::move(versions);
    }

private:
    const std::shared_ptr<VersionsReader::Read> m_read;
    const VersionsReader::Versions m_listed;
};

} // namespace

VersionsReader::VersionsReader(HistoryAccess &access, std::function<Versions()> listed, QObject *parent)
    : QObject(parent)
    , m_access(access)
    , m_listed(std::move(listed))
{
}

// The thread holds its own share of the history and the lists: a window
// closed meanwhile leaves it to finish and go.
void VersionsReader::read()
{
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    auto read = std::make_shared<Read>();
    read->history = m_access.history();
    auto *thread = new ReadingThread(read, m_listed());
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, read] { finish(read); });
    thread->start();
}

void VersionsReader::finish(const std::shared_ptr<Read> &read)
{
    m_reading = false;
    emit versionsRead(*read);
    if (std::exchange(m_readAgain, false))
        this->read();
}

} // namespace quellmark
