/*
 * Turns history records into checksummed text lines and back, and keeps the parsed versions in two
 * lists, listed and unlisted, ordered by number. Writing and parsing mirror each other, so a
 * change to the fields has to be made in both. Adding a record settles a clash of numbers before
 * inserting it, and the lookups rely on the order this keeps. A compile's records may be spread
 * over both lists, so judging a compile takes both.
 */
#include "history_records.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>

#include "disk_baseline.h"
#include "sections.h"

namespace quellmark {

namespace {

// The first field of every record: a version, or a compile's section that
// is no version of its own.
constexpr std::string_view kListedFormat = "1";
constexpr std::string_view kUnlistedFormat = "2";
constexpr std::size_t kRecordFields = 11;
constexpr std::size_t kTextNameSize = 64;

// Indexed by the value of HistoryEvent, as the captions below are, so the orders must agree. A
// word may hold no space, which separates fields, and changing one makes recordOf refuse the lines
// already written with it.
constexpr std::array<std::string_view, 9> kEventWords{
    "saved",         "loaded",     "changed-on-disk", "before-revert",  "before-reload",
    "before-restore", "not-saved", "compiled",        "compile-failed",
};
constexpr std::array<std::string_view, 9> kEventCaptions{
    "Saved",          "Loaded",    "Changed on disk", "Before revert", "Before reload",
    "Before restore", "Not saved", "Compiled",        "Compile failed",
};

// Pads with zeros to sixteen digits, so 255 gives "00000000000000ff"; recordOf counts on that
// fixed width.
std::string hex16(std::uint64_t value)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

// The whole field must be the number: "12x" stops early, an empty field has no digits and a value
// too large for the type reports an error, and each gives none. A minus sign passes only for a
// signed type.
template<typename Number>
std::optional<Number> number(std::string_view digits)
{
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

bool isTextName(std::string_view name)
{
    return name.size() == kTextNameSize
        && std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// None unless the line has exactly as many fields as a record.
std::optional<std::array<std::string_view, kRecordFields>> fieldsOf(std::string_view line)
{
    std::array<std::string_view, kRecordFields> fields;
    std::size_t count = 0;
    // Running up to and including the line's size lets a trailing space count as one more, empty
    // field: "a b " has three.
    for (std::size_t at = 0; at <= line.size(); ++count) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        // Checked before the store, so that a surplus field never lands beyond the array.
        if (count == kRecordFields)
            return std::nullopt;
        fields[count] = line.substr(at, space - at);
        at = space + 1;
    }
    return count == kRecordFields ? std::optional(fields) : std::nullopt;
}

// A compile is named after its first record's number: never 0, never
// after its own records.
bool isInItsCompile(const HistoryVersion &version)
{
    return version.compile >= 1 && version.compile <= version.number;
}

bool byNumber(const HistoryVersion &a, const HistoryVersion &b)
{
    return a.number < b.number;
}

} // namespace

std::string eventCaption(const HistoryVersion &version)
{
    std::string caption(kEventCaptions[std::size_t(version.event)]);
    if (version.event == HistoryEvent::CompileFailed)
        caption += " (exit code " + std::to_string(version.exitCode) + ')';
    return caption;
}

bool isCompileEvent(HistoryEvent event)
{
    return event == HistoryEvent::Compiled || event == HistoryEvent::CompileFailed;
}

// Also serves as the identity of a record: add compares two records by their lines, so whatever is
// written here decides whether they are the same.
std::string recordLineOf(const HistoryRecord &record)
{
    const HistoryVersion &version = record.version;
    const bool compiled = isCompileEvent(version.event);
    std::string line(record.listed ? kListedFormat : kUnlistedFormat);
    line += ' ' + std::to_string(version.number);
    line += ' ' + std::to_string(version.time);
    line += ' ' + std::string(kSections[version.section].fileName);
    line += ' ' + std::string(kEventWords[std::size_t(version.event)]);
    line += ' ' + (compiled ? std::to_string(version.exitCode) : std::string("-"));
    // The compile's name and its number of sections, such as "7/3"; other events have "-" here and
    // in the exit code's place.
    line += ' '
        + (compiled ? std::to_string(version.compile) + '/' + std::to_string(version.compileSections)
                    : std::string("-"));
    line += ' ' + version.textName;
    line += ' ' + std::to_string(version.lines);
    line += ' ' + std::to_string(version.size);
    // The digest is taken before this space is appended, so it covers the ten fields up to the
    // last space, just what recordOf hashes again.
    line += ' ' + hex16(digestOf(line).hash);
    line += '\n';
    return line;
}

std::optional<HistoryRecord> recordOf(std::string_view line)
{
    const std::size_t lastSpace = line.rfind(' ');
    if (lastSpace == std::string_view::npos)
        return std::nullopt;
    std::uint64_t checksum = 0;
    const std::string_view written = line.substr(lastSpace + 1);
    const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), checksum, 16);
    // Comparing with hex16 also refuses capital digits, which from_chars would take, so a checksum
    // has a single valid spelling.
    if (written.size() != 16 || error != std::errc() || end != written.data() + written.size()
        || checksum != digestOf(line.substr(0, lastSpace)).hash || written != hex16(checksum))
        return std::nullopt;
    const auto parsed = fieldsOf(line);
    if (!parsed)
        return std::nullopt;
    const std::array<std::string_view, kRecordFields> &fields = *parsed;
    if (fields[0] != kListedFormat && fields[0] != kUnlistedFormat)
        return std::nullopt;
    HistoryRecord record;
    record.listed = fields[0] == kListedFormat;
    HistoryVersion &version = record.version;
    const auto versionNumber = number<std::uint64_t>(fields[1]);
    const auto time = number<std::int64_t>(fields[2]);
    const auto section = std::find_if(kSections.begin(), kSections.end(),
                                      [&](const Section &s) { return s.fileName == fields[3]; });
    const auto event = std::find(kEventWords.begin(), kEventWords.end(), fields[4]);
    const auto lines = number<std::uint64_t>(fields[8]);
    const auto size = number<std::uint64_t>(fields[9]);
    if (!versionNumber || *versionNumber == 0 || *versionNumber > kLastRecordNumber || !time || section == kSections.end()
        || event == kEventWords.end() || !isTextName(fields[7]) || !lines || !size)
        return std::nullopt;
    version.number = *versionNumber;
    version.time = *time;
    version.section = std::size_t(section - kSections.begin());
    version.event = HistoryEvent(event - kEventWords.begin());
    version.textName = std::string(fields[7]);
    version.lines = *lines;
    version.size = *size;
    // An event that is no compile must be listed and have "-" in both compile fields; only compile
    // events may be unlisted.
    if (!isCompileEvent(version.event))
        return record.listed && fields[5] == "-" && fields[6] == "-" ? std::optional(record) : std::nullopt;
    const std::size_t slash = fields[6].find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto exitCode = number<std::int64_t>(fields[5]);
    const auto compile = number<std::uint64_t>(fields[6].substr(0, slash));
    const auto compileSections = number<std::size_t>(fields[6].substr(slash + 1));
    // Exit code 0 goes with "compiled" and any other with "compile-failed"; a line where the two
    // disagree is refused.
    if (!exitCode || !compile || !compileSections || *compileSections > kSectionCount
        || (*exitCode == 0) != (version.event == HistoryEvent::Compiled))
        return std::nullopt;
    version.exitCode = *exitCode;
    version.compile = *compile;
    version.compileSections = *compileSections;
    return isInItsCompile(version) ? std::optional(record) : std::nullopt;
}

// Named by the digest of its text, so the same damaged line gets the same name each time the log
// is read.
std::string damagedLineName(std::string_view line)
{
    return "record " + hex16(digestOf(line).hash);
}

RecordList::Taken RecordList::add(HistoryRecord record)
{
    HistoryVersion &version = record.version;
    Taken taken = Taken::Added;
    // Records come in the order of their numbers: most are new.
    if (const HistoryVersion *holder = version.number > m_highest ? nullptr : find(version.number)) {
        // A version does not say whether it is listed, so the list whose storage holds it tells.
        // The flag is part of the line compared next.
        const bool holderListed = holder >= m_versions.data() && holder < m_versions.data() + m_versions.size();
        if (recordLineOf({*holder, holderListed}) == recordLineOf(record))
            return Taken::Repeated;
        // recordOf refuses numbers above this limit, so a record renumbered past it could not be
        // read back. Nothing has been changed yet at this point.
        if (m_highest >= kLastRecordNumber)
            return Taken::Refused;
        // A compile keeps its name, which its other records carry too.
        version.number = m_highest + 1;
        // With 9 as the highest number, a different record that also claims 5 becomes 10. Numbers
        // only grow this way, so its compile's name still is no greater than its number. The flag
        // stays set after this call; keepOnly resets it.
        m_renumbered = true;
        taken = Taken::Renumbered;
    }
    m_highest = std::max(m_highest, version.number);
    insert(record.listed ? m_versions : m_unlisted, std::move(version));
    return taken;
}

void RecordList::clear()
{
    *this = RecordList();
}

// A binary search in each list, right only while both are ordered by number. The pointer leads
// into a vector, so adding a record or replacing the lists may invalidate it.
const HistoryVersion *RecordList::find(std::uint64_t number) const
{
    for (const std::vector<HistoryVersion> *list : {&m_versions, &m_unlisted}) {
        const auto at = std::partition_point(list->begin(), list->end(),
                                             [&](const HistoryVersion &v) { return v.number < number; });
        if (at != list->end() && at->number == number)
            return &*at;
    }
    return nullptr;
}

// Records come in the order of their numbers, but for those another
// history of the folder appended meanwhile.
void RecordList::insert(std::vector<HistoryVersion> &into, HistoryVersion version)
{
    if (into.empty() || into.back().number < version.number)
        into.push_back(std::move(version));
    else
        into.insert(std::upper_bound(into.begin(), into.end(), version, byNumber), std::move(version));
}

// Searches from the back, where the highest numbers are, and in the listed versions only; null
// when the section has none.
const HistoryVersion *RecordList::newestOf(std::size_t section) const
{
    const auto newest = std::find_if(m_versions.rbegin(), m_versions.rend(),
                                     [&](const HistoryVersion &v) { return v.section == section; });
    return newest == m_versions.rend() ? nullptr : &*newest;
}

// A compile whose records were cut short does not count.
std::uint64_t RecordList::lastGoodCompile() const
{
    // Ordered from the highest compile down, so the first complete one met below is the latest.
    std::map<std::uint64_t, std::size_t, std::greater<>> found;
    std::map<std::uint64_t, std::size_t> recorded;
    for (const std::vector<HistoryVersion> *list : {&m_versions, &m_unlisted}) {
        for (const HistoryVersion &version : *list) {
            if (version.event == HistoryEvent::Compiled) {
                ++found[version.compile];
                recorded[version.compile] = version.compileSections;
            }
        }
    }
    for (const auto &[number, count] : found) {
        // A compile recorded with 3 sections but found with 2 good records was cut short or had a
        // failure, and the next older one is tried. The 0 returned at the end can't be mistaken
        // for a compile, as names start at 1.
        if (count == recorded[number])
            return number;
    }
    return 0;
}

// Both lists must come ordered by number, since they are not sorted here. The highest number stays
// as it was, so a later renumbering does not hand out the number of a dropped record again.
void RecordList::keepOnly(std::vector<HistoryVersion> versions, std::vector<HistoryVersion> unlisted)
{
    m_versions = std::move(versions);
    m_unlisted = std::move(unlisted);
    m_renumbered = false;
}

} // namespace quellmark
