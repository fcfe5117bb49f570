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

#include "file_system.h"
#include "sections.h"

namespace quellmark {

// What brought a version of a section into the history.
enum class HistoryEvent {
    Saved,
    Loaded,
    ChangedOnDisk,
    BeforeRevert,
    BeforeReload,
    BeforeRestore,
    NotSaved,
    Compiled,
    CompileFailed,
};

// A text as the history keeps it: the bytes of a section file, exact, or,
// for editor text that no section file can hold, the editor's characters.
struct HistoryText
{
    enum class Form { SectionFile, EditorText };

    Form form = Form::SectionFile;
    // The file's bytes, or the editor's text in UTF-8 with lone surrogates
    // kept (see encodeUtf8).
    std::string bytes;

    // The text as an editor shows it.
    std::u16string editorText() const;

    bool operator==(const HistoryText &) const = default;
};

// The bytes that a save of `editorText` writes, when a section file can
// hold it; otherwise its characters.
HistoryText historyTextOf(std::u16string_view editorText);

// One version of one section.
struct HistoryVersion
{
    // Later versions have higher numbers.
    std::uint64_t number = 0;
    // Seconds since 1970-01-01 UTC.
    std::int64_t time = 0;
    std::size_t section = 0;
    HistoryEvent event = HistoryEvent::Saved;
    // Of a compile's end.
    std::int64_t exitCode = 0;
    std::uint64_t lines = 0;
    // The size of the text's bytes.
    std::uint64_t size = 0;
    // The text's name: versions with equal names have equal texts.
    std::string textName;
    // For the versions of one compile: the number of its first version, and
    // how many sections it recorded. 0 for the others.
    std::uint64_t compile = 0;
    std::size_t compileSections = 0;

    bool operator==(const HistoryVersion &) const = default;
};

// "Saved", "Changed on disk", "Compile failed (exit code 2)".
std::string eventCaption(const HistoryVersion &version);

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

// How much of the history pruning keeps: the newest versions of each
// section, every version of the last days, and those of the last good
// compile. Beyond those, the oldest versions go first until the history
// takes no more than `byteLimit` bytes.
struct HistoryRetention
{
    std::uint64_t byteLimit = 200 * 1024 * 1024;
    std::size_t newestPerSection = 100;
    std::int64_t keptSeconds = 7 * 24 * 60 * 60;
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
// (load, the records, retry, prune) take turns, so that a prune never runs
// in the middle of a record and a text recorded by two threads at once is
// written once; a record waits while a prune runs: both belong off the
// window's thread. Those that only look (versions, read, lastGoodCompile)
// wait for none of the hashing, compressing and writing, only for the
// moment a writer changes what they look at.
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

    // Reads the log again, with what another window wrote meanwhile. The
    // first record loads it too, when nothing did before.
    std::optional<HistoryProblem> load();
    // Brings the versions up to date with what another window appended to
    // the log since the last read. The history that writes knows its
    // versions already: it reads nothing.
    std::optional<HistoryProblem> refresh();

    // Records a section's text under `event`, any but the two of a compile:
    // the bytes of its file, or the editor's text. A Loaded text that the
    // section's history holds already adds nothing.
    std::optional<HistoryProblem> record(std::size_t section, HistoryEvent event, std::string_view fileBytes);
    std::optional<HistoryProblem> record(std::size_t section, HistoryEvent event, std::u16string_view editorText);
    // A compile's end: the files it started with (none for a section that
    // had no file) and its exit code.
    std::optional<HistoryProblem> recordCompile(const std::array<std::optional<std::string>, kSectionCount> &fileBytes,
                                                std::int64_t exitCode);
    // Writes the versions that a failed write left waiting.
    std::optional<HistoryProblem> retry();
    // The bytes of the texts that wait in memory for a write that failed.
    std::uint64_t waitingBytes() const { return m_waitingBytes.load(); }
    // From any thread, as the program leaves without waiting: nothing more
    // is written.
    void abandon() noexcept { m_abandoned = true; }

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

    // Removes what `retention` does not keep. Nothing while the history is
    // read-only.
    std::optional<HistoryProblem> prune(const HistoryRetention &retention);

private:
    struct Entry
    {
        HistoryVersion version;
        HistoryText text;
    };
    // Versions appended together: one, or the sections of a compile.
    using Batch = std::vector<Entry>;

    // With m_writeMutex held, as by every member below that writes.
    std::optional<HistoryProblem> loadLocked();
    std::optional<HistoryProblem> add(Batch batch);
    std::optional<HistoryProblem> writeWaiting();
    std::optional<HistoryProblem> firstOf(const std::optional<HistoryProblem> &loaded,
                                          const std::optional<HistoryProblem> &written);
    void writeBatch(Batch &batch);
    void writeText(const std::string &name, const HistoryText &text);
    std::optional<HistoryProblem> notWritten(const std::string &reason);
    std::uint64_t lastGoodCompileNumber() const;
    std::string logPath() const;
    std::uint64_t logBytesOnDisk() const;
    bool logChangedElsewhere() const;
    std::string textPath(const std::string &name) const;

    // Held by the members that write the history, all the while. Only they
    // touch the members below that m_mutex does not guard.
    std::mutex m_writeMutex;
    // Guards m_versions, m_toldDamage and m_damagedTexts: held by writers
    // while they change them, and by the members that only look.
    mutable std::mutex m_mutex;
    FileSystem &m_fs;
    std::string m_folder;
    Access m_access;
    Clock m_clock;
    // In the order of the log.
    std::vector<HistoryVersion> m_versions;
    // The log was read, or there is none yet.
    bool m_logKnown = false;
    std::uint64_t m_nextNumber = 1;
    // The log may end in a cut record, which the next record must not continue.
    bool m_logMayEndMidRecord = false;
    // The log holds lines that are no whole records: the next prune writes
    // it without them, so that a later start does not tell of them again.
    bool m_logHoldsDamage = false;
    // The log's size as this history last read or wrote it.
    std::uint64_t m_logBytes = 0;
    std::deque<Batch> m_waiting;
    std::atomic<std::uint64_t> m_waitingBytes = 0;
    std::atomic<bool> m_abandoned = false;
    bool m_toldNotWritten = false;
    std::set<std::string> m_toldDamage;
    std::set<std::string> m_damagedTexts;
};

} // namespace quellmark
