#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "abandonable_file_system.h"
#include "file_system.h"
#include "history_log.h"
#include "history_records.h"
#include "history_retention.h"
#include "history_texts.h"
#include "sections.h"

namespace quellmark {

// Something the author is told of, once: the history could not be written,
// or part of it could not be read.
struct HistoryProblem
{
    enum class Kind { NotWritten, NotRead, DamagedRecords, DamagedText };

    Kind kind;
    // A whole sentence for the error display, without the closing period.
    std::string message;
};

// What a compile started with, per section: the versions it recorded.
struct CompiledVersions
{
    std::int64_t time = 0;
    std::array<std::optional<HistoryVersion>, kSectionCount> sections;
};

// The folder that keeps the history of the mission whose recovery copies
// are kept in `recoveryFolder`.
std::string historyFolderOf(const std::string &recoveryFolder);

// Every version of a mission's sections that the program saw, kept in a
// folder of the user's data folder: each text once, compressed, in a file of
// its own named after the SHA-256 of its bytes, and a log of versions that
// names the texts.
//
// Nothing is lost to a crash or a kill at any moment: a text is on the
// disk (written to a temporary file, flushed, renamed) before the record
// that names it is appended, and each record carries a checksum. A record
// or text that is cut or damaged is skipped and reported once.
//
// Writing never throws: a history that cannot be written (a full disk, a
// folder that may not be written) is reported once and written again with
// the next version or retry(); the versions waiting for that are kept in
// memory, the oldest dropped past a bound.
//
// Threads: any thread may call any member. Those that write the history
// (the records, retry, prune) take turns, so that a prune never runs in the
// middle of a record and a text recorded by two threads at once is written
// once; a record waits while a prune runs: both belong off the window's
// thread. Those that only look (versions, read, lastGoodCompile, refresh,
// load) wait for none of the hashing, compressing, writing and flushing,
// only for the moment a writer changes what they look at.
class LocalHistory
{
public:
    // A second window on a mission reads its history and writes none.
    enum class Access { ReadWrite, ReadOnly };
    // Seconds since 1970-01-01 UTC.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::uint64_t kWaitingByteLimit = 64 * 1024 * 1024;

    LocalHistory(FileSystem &fs, std::string folder, Access access, Clock clock = {});

    const std::string &folder() const { return m_folder; }
    bool isReadOnly() const { return m_access == Access::ReadOnly; }

    // Reads what the log gained since the last read (all of it, the first
    // time or when a prune wrote it anew), with what another window wrote
    // meanwhile. The first record loads it too, when nothing did before.
    std::optional<HistoryProblem> load();
    // Brings the versions up to date with what another window appended to
    // the log since the last read. The history that writes knows its
    // versions already: it reads nothing.
    std::optional<HistoryProblem> refresh();

    // Records a section's text under `event`, any but the two of a compile:
    // the bytes of its file, or the editor's text. A text that is the
    // section's newest version's adds nothing; a Loaded text adds nothing
    // while the history keeps it in a version of the section.
    std::optional<HistoryProblem> record(std::size_t section, HistoryEvent event, std::string_view fileBytes);
    std::optional<HistoryProblem> record(std::size_t section, HistoryEvent event, std::u16string_view editorText);
    // A compile's end: the files it started with (none for a section that
    // had no file) and its exit code. A file whose text is its section's
    // newest version's is part of the compile without being listed again.
    std::optional<HistoryProblem> recordCompile(const std::array<std::optional<std::string>, kSectionCount> &fileBytes,
                                                std::int64_t exitCode);
    // Writes the versions that a failed write left waiting.
    std::optional<HistoryProblem> retry();
    // The bytes of the texts that wait in memory for a write that failed.
    std::uint64_t waitingBytes() const { return m_waitingBytes.load(); }
    // From any thread, as the program leaves without waiting: nothing more
    // is written, and the temporary file of a text being written goes now.
    void abandon() noexcept { m_fs.abandon(); }

    // Newest first.
    std::vector<HistoryVersion> versions() const;
    struct Read
    {
        std::optional<HistoryText> text;
        std::optional<HistoryProblem> problem;
    };
    Read read(const HistoryVersion &version);
    // The versions of the last compile that ended with exit code 0.
    std::optional<CompiledVersions> lastGoodCompile() const;

    // Removes what `retention` does not keep; the texts this history
    // loaded stay. Nothing while the history is read-only.
    std::optional<HistoryProblem> prune(const HistoryRetention &retention);
    // The retention that later prunes will apply, so that a Loaded text is
    // weighed against it before the first prune.
    void useRetention(const HistoryRetention &retention);

private:
    struct Entry
    {
        HistoryRecord record;
        HistoryText text;
    };
    // Records appended together: one, or the sections of a compile.
    using Batch = std::vector<Entry>;

    std::optional<HistoryProblem> catchUp(bool tellCutRecord);
    std::optional<HistoryProblem> add(Batch batch);
    std::optional<HistoryProblem> writeWaiting();
    std::optional<HistoryProblem> keepHeldText(const Entry &entry);
    std::optional<HistoryProblem> firstOf(const std::optional<HistoryProblem> &loaded,
                                          const std::optional<HistoryProblem> &written);
    void appendToLog(Batch &batch);
    std::optional<HistoryProblem> notWritten(const std::string &reason);
    std::optional<std::string> newestTextOf(std::size_t section) const;
    bool keepsLoadedText(std::size_t section, const std::string &textName) const;
    std::vector<RetentionCandidate> retentionCandidates(const std::vector<HistoryRecord> &records,
                                                        std::uint64_t lastGood) const;
    std::vector<HistoryRecord> recordsForRetention(std::uint64_t &lastGood) const;
    void removeUnfinishedWrites();
    std::string logPath() const;

    AbandonableFileSystem m_fs;
    std::string m_folder;
    Access m_access;
    Clock m_clock;
    HistoryTextStore m_texts;

    // Held by the members that write the history, all the while. Only they
    // touch the members below it that no other mutex guards.
    std::mutex m_writeMutex;
    std::deque<Batch> m_waiting;
    std::atomic<std::uint64_t> m_waitingBytes = 0;
    bool m_toldNotWritten = false;
    // As the last prune was given it.
    HistoryRetention m_retention;
    // What this history loaded: kept while it runs.
    std::set<std::pair<std::size_t, std::string>> m_loadedTexts;

    // Held while the log is read; never while it is written.
    std::mutex m_logMutex;
    LogFollower m_log;
    // The log was read, or there is none yet.
    std::atomic<bool> m_logKnown = false;
    // The log ends in a cut record, which the next record must not continue.
    std::atomic<bool> m_logEndsMidRecord = false;

    // Held for the moment the records change or are looked at.
    mutable std::mutex m_mutex;
    RecordList m_records;
    // The log holds lines that are no whole records, or numbers that were
    // taken: the next prune writes it anew, so that a later start does not
    // tell of them again.
    bool m_logHoldsDamage = false;
    std::set<std::string> m_toldDamage;
};

} // namespace quellmark
