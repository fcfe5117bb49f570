#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // how many sections it recorded, those not listed as versions of their
    // own included. 0 for the others.
    std::uint64_t compile = 0;
    std::size_t compileSections = 0;

    bool operator==(const HistoryVersion &) const = default;
};

// "Saved", "Changed on disk", "Compile failed (exit code 2)".
std::string eventCaption(const HistoryVersion &version);

bool isCompileEvent(HistoryEvent event);

// The highest number a record may have: a compile's records that follow it
// are numbered without wrapping to 0.
inline constexpr std::uint64_t kLastRecordNumber = ~std::uint64_t(0) - 8;

// A line of the log. A compile's section whose text is that section's
// newest version already is part of the compile without being listed as a
// version of its own.
struct HistoryRecord
{
    HistoryVersion version;
    bool listed = true;
};

// The record's line, its line end included.
std::string recordLineOf(const HistoryRecord &record);
// A record's line without its line end; none unless it is whole and checks.
std::optional<HistoryRecord> recordOf(std::string_view line);

// A short name for a line that is no record, to tell each one once.
std::string damagedLineName(std::string_view line);

// The records of a log, in the order of their numbers, each number taken
// once. A record is numbered as it was written; one whose number another
// record took already gets the next free number (which the log takes at
// its next rewrite), so that a number never hides a record. The same line
// again (written twice after a failure) counts once.
class RecordList
{
public:
    enum class Taken { Added, Renumbered, Repeated, Refused };

    Taken add(HistoryRecord record);
    void clear();

    // Listed versions, oldest first.
    const std::vector<HistoryVersion> &versions() const { return m_versions; }
    // A compile's sections that are no versions of their own, oldest first.
    const std::vector<HistoryVersion> &unlisted() const { return m_unlisted; }
    // 0 once the numbers are used up.
    std::uint64_t nextNumber() const { return m_highest < kLastRecordNumber ? m_highest + 1 : 0; }
    // Some records' numbers differ from those in the log.
    bool renumbered() const { return m_renumbered; }

    // The newest listed version of the section, if any.
    const HistoryVersion *newestOf(std::size_t section) const;
    // The number of the last compile that ended with exit code 0 and whose
    // records are all there; 0 when none.
    std::uint64_t lastGoodCompile() const;

    // Replaces the records with those kept: listed and unlisted, by number.
    void keepOnly(std::vector<HistoryVersion> versions, std::vector<HistoryVersion> unlisted);

private:
    const HistoryVersion *find(std::uint64_t number) const;
    void insert(std::vector<HistoryVersion> &into, HistoryVersion version);

    std::vector<HistoryVersion> m_versions;
    std::vector<HistoryVersion> m_unlisted;
    std::uint64_t m_highest = 0;
    bool m_renumbered = false;
};

} // namespace quellmark
