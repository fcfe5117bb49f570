#include "local_history.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "charmap.h"
#include "deflate.h"
#include "disk_baseline.h"
#include "io_error.h"
#include "section_format.h"
#include "sha256.h"
#include "utf8.h"
#include "record_fields.h"

namespace quellmark {

namespace {

constexpr std::string_view kLogName = "versions.log";
constexpr std::string_view kTextSuffix = ".text";
constexpr std::string_view kTextFirstLine = "Quellmark history text 1\n";
// The first field of every record: the records' format.
constexpr std::string_view kRecordFormat = "1";
constexpr std::size_t kRecordFields = 11;
constexpr std::size_t kTextNameSize = 64;

constexpr std::array<std::string_view, 9> kEventWords{
    "saved",         "loaded",     "changed-on-disk", "before-revert",  "before-reload",
    "before-restore", "not-saved", "compiled",        "compile-failed",
};
constexpr std::array<std::string_view, 9> kEventCaptions{
    "Saved",          "Loaded",    "Changed on disk", "Before revert", "Before reload",
    "Before restore", "Not saved", "Compiled",        "Compile failed",
};

std::string_view formWord(HistoryText::Form form)
{
    return form == HistoryText::Form::SectionFile ? "file" : "editor";
}

std::filesystem::path fsPath(const std::string &utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Name(const std::filesystem::path &path)
{
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

std::string hex16(std::uint64_t value)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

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

// The name of a text: the SHA-256 of its form and its bytes, so that equal
// bytes of another form get a name of their own.
std::string textNameOf(const HistoryText &text)
{
    Sha256 hash;
    hash.add(text.form == HistoryText::Form::SectionFile ? "F" : "E");
    hash.add(text.bytes);
    return hash.hexDigest();
}

// How a text's bytes are stored in its file: deflated, or whole, as files
// written before texts were compressed keep them.
constexpr std::string_view kStoredDeflated = "deflate";
constexpr std::string_view kStoredPlain = "plain";
// zlib's fastest level: a Save All of large sections waits for none of this,
// yet the history's thread should be done with it soon; the higher levels
// make the texts only a little smaller, at several times the cost.
constexpr int kDeflateLevel = 1;

std::optional<std::string> bytesFromStored(std::string_view method, std::string_view stored, std::uint64_t size)
{
    if (method == kStoredDeflated)
        return inflated(stored, size);
    if (method == kStoredPlain && stored.size() == size)
        return std::string(stored);
    return std::nullopt;
}

// Lines as a save writes them: each line break ends one, and a last line
// without one is a line too.
std::uint64_t editorLineCount(std::u16string_view text)
{
    const auto breaks = std::uint64_t(std::count_if(text.begin(), text.end(), isEditorLineBreak));
    return breaks + (!text.empty() && !isEditorLineBreak(text.back()));
}

std::uint64_t fileLineCount(std::string_view bytes)
{
    std::uint64_t lines = 0;
    forEachSectionLine(bytes, [&](std::string_view) { ++lines; });
    return lines;
}

std::string recordOf(const HistoryVersion &version)
{
    const bool compiled = version.event == HistoryEvent::Compiled || version.event == HistoryEvent::CompileFailed;
    std::string line(kRecordFormat);
    line += ' ' + std::to_string(version.number);
    line += ' ' + std::to_string(version.time);
    line += ' ' + std::string(kSections[version.section].fileName);
    line += ' ' + std::string(kEventWords[std::size_t(version.event)]);
    line += ' ' + (compiled ? std::to_string(version.exitCode) : std::string("-"));
    line += ' '
        + (compiled ? std::to_string(version.compile) + '/' + std::to_string(version.compileSections)
                    : std::string("-"));
    line += ' ' + version.textName;
    line += ' ' + std::to_string(version.lines);
    line += ' ' + std::to_string(version.size);
    line += ' ' + hex16(digestOf(line).hash);
    line += '\n';
    return line;
}

// A record's line without its line end; none unless it is whole and checks.
std::optional<HistoryVersion> versionOf(std::string_view line)
{
    const std::size_t lastSpace = line.rfind(' ');
    if (lastSpace == std::string_view::npos
        || line.substr(lastSpace + 1) != hex16(digestOf(line.substr(0, lastSpace)).hash))
        return std::nullopt;
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        fields.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    if (fields.size() != kRecordFields || fields[0] != kRecordFormat)
        return std::nullopt;
    HistoryVersion version;
    const auto versionNumber = number<std::uint64_t>(fields[1]);
    const auto time = number<std::int64_t>(fields[2]);
    const auto section = std::find_if(kSections.begin(), kSections.end(),
                                      [&](const Section &s) { return s.fileName == fields[3]; });
    const auto event = std::find(kEventWords.begin(), kEventWords.end(), fields[4]);
    const auto lines = number<std::uint64_t>(fields[8]);
    const auto size = number<std::uint64_t>(fields[9]);
    if (!versionNumber || !time || section == kSections.end() || event == kEventWords.end() || !isTextName(fields[7])
        || !lines || !size)
        return std::nullopt;
    version.number = *versionNumber;
    version.time = *time;
    version.section = std::size_t(section - kSections.begin());
    version.event = HistoryEvent(event - kEventWords.begin());
    version.textName = std::string(fields[7]);
    version.lines = *lines;
    version.size = *size;
    const bool compiled = version.event == HistoryEvent::Compiled || version.event == HistoryEvent::CompileFailed;
    if (!compiled)
        return fields[5] == "-" && fields[6] == "-" ? std::optional(version) : std::nullopt;
    const std::size_t slash = fields[6].find('/');
    const auto exitCode = number<std::int64_t>(fields[5]);
    const auto compile = number<std::uint64_t>(fields[6].substr(0, slash));
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto compileSections = number<std::size_t>(fields[6].substr(slash + 1));
    if (!exitCode || !compile || !compileSections || *compileSections == 0 || *compileSections > kSectionCount
        || (*exitCode == 0) != (version.event == HistoryEvent::Compiled))
        return std::nullopt;
    version.exitCode = *exitCode;
    version.compile = *compile;
    version.compileSections = *compileSections;
    return version;
}

std::string textFileOf(const HistoryText &text)
{
    std::string file(kTextFirstLine);
    file += "form " + std::string(formWord(text.form)) + '\n';
    file += "stored " + std::string(kStoredDeflated) + ' ' + std::to_string(text.bytes.size()) + '\n';
    appendDeflated(file, text.bytes, kDeflateLevel);
    return file;
}

// None unless `file` is whole and holds the text named `name`.
std::optional<HistoryText> textFromFile(std::string_view file, const std::string &name)
{
    if (!file.starts_with(kTextFirstLine))
        return std::nullopt;
    std::size_t at = kTextFirstLine.size();
    const auto form = field(file, at, "form");
    const auto stored = form ? field(file, at, "stored") : std::nullopt;
    if (!stored || (*form != "file" && *form != "editor"))
        return std::nullopt;
    const std::size_t space = stored->find(' ');
    const auto size = space == std::string_view::npos ? std::nullopt : number<std::uint64_t>(stored->substr(space + 1));
    auto bytes = size ? bytesFromStored(stored->substr(0, space), file.substr(at), *size) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    HistoryText text{*form == "file" ? HistoryText::Form::SectionFile : HistoryText::Form::EditorText,
                     std::move(*bytes)};
    if (textNameOf(text) != name)
        return std::nullopt;
    return text;
}

bool isCompiled(const HistoryVersion &version)
{
    return version.event == HistoryEvent::Compiled;
}

std::int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::u16string HistoryText::editorText() const
{
    if (form == Form::SectionFile)
        return std::u16string(decodeSection(bytes).text());
    return decodeUtf8(bytes, Utf8Surrogates::Kept).value_or(std::u16string());
}

HistoryText historyTextOf(std::u16string_view editorText)
{
    try {
        return {HistoryText::Form::SectionFile, encodeSection(editorText)};
    } catch (const UnmappableCharacter &) {
        return {HistoryText::Form::EditorText, encodeUtf8(editorText)};
    }
}

std::string eventCaption(const HistoryVersion &version)
{
    std::string caption(kEventCaptions[std::size_t(version.event)]);
    if (version.event == HistoryEvent::CompileFailed)
        caption += " (exit code " + std::to_string(version.exitCode) + ')';
    return caption;
}

std::string historyFolderOf(const std::string &recoveryFolder)
{
    return pathInFolder(recoveryFolder, "history");
}

LocalHistory::LocalHistory(FileSystem &fs, std::string folder, Access access, Clock clock)
    : m_fs(fs)
    , m_folder(std::move(folder))
    , m_access(access)
    , m_clock(clock ? std::move(clock) : Clock(secondsNow))
{
}

std::string LocalHistory::logPath() const
{
    return pathInFolder(m_folder, kLogName);
}

std::uint64_t LocalHistory::logBytesOnDisk() const
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(fsPath(logPath()), error);
    return error ? 0 : bytes;
}

// Another history of this folder in this program wrote to the log: the
// last opening of a mission folder opened again, with a compile's end or a
// retry still to write. What it wrote is read before a record follows it
// or a prune writes the log anew.
bool LocalHistory::logChangedElsewhere() const
{
    return logBytesOnDisk() != m_logBytes;
}

std::string LocalHistory::textPath(const std::string &name) const
{
    return pathInFolder(m_folder, name + std::string(kTextSuffix));
}

std::optional<HistoryProblem> LocalHistory::load()
{
    const std::lock_guard writing(m_writeMutex);
    return loadLocked();
}

std::optional<HistoryProblem> LocalHistory::refresh()
{
    return isReadOnly() ? load() : std::nullopt;
}

std::optional<HistoryProblem> LocalHistory::loadLocked()
{
    std::string log;
    try {
        m_fs.peekFile(logPath(), log);
    } catch (const IoError &error) {
        const std::lock_guard lock(m_mutex);
        m_versions.clear();
        m_logKnown = isMissingFile(error);
        m_logBytes = 0;
        if (m_logKnown)
            return std::nullopt;
        if (!m_toldDamage.insert("log").second)
            return std::nullopt;
        return HistoryProblem{HistoryProblem::Kind::NotRead,
                              "The local history in " + m_folder + " could not be read (" + error.what() + ")"};
    }
    m_logBytes = log.size();
    std::vector<HistoryVersion> versions;
    std::set<std::uint64_t> numbers;
    std::vector<std::string> damagedRecords;
    const auto damaged = [&](std::string_view line) {
        damagedRecords.push_back("record " + hex16(digestOf(line).hash));
    };
    std::size_t at = 0;
    for (std::size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string_view line = std::string_view(log).substr(at, end - at);
        if (line.empty())
            continue;
        const std::optional<HistoryVersion> version = versionOf(line);
        if (!version)
            damaged(line);
        // A record written again after a failure that had written it after all.
        else if (numbers.insert(version->number).second)
            versions.push_back(*version);
    }
    // A record cut short: by a kill, or, for a reader, by the writer being
    // in the middle of it.
    m_logMayEndMidRecord = at != log.size();
    if (m_logMayEndMidRecord && m_access == Access::ReadWrite)
        damaged(std::string_view(log).substr(at));
    std::stable_sort(versions.begin(), versions.end(),
                     [](const HistoryVersion &a, const HistoryVersion &b) { return a.number < b.number; });
    const std::lock_guard lock(m_mutex);
    std::size_t newlyDamaged = 0;
    for (std::string &record : damagedRecords)
        newlyDamaged += m_toldDamage.insert(std::move(record)).second;
    m_versions = std::move(versions);
    m_logKnown = true;
    m_logHoldsDamage = !damagedRecords.empty();
    m_nextNumber = m_versions.empty() ? 1 : m_versions.back().number + 1;
    if (newlyDamaged == 0)
        return std::nullopt;
    return HistoryProblem{HistoryProblem::Kind::DamagedRecords,
                          newlyDamaged == 1 ? "A record of the local history in " + m_folder
                                      + " is damaged and was skipped"
                                            : std::to_string(newlyDamaged) + " records of the local history in "
                                      + m_folder + " are damaged and were skipped"};
}

std::optional<HistoryProblem> LocalHistory::record(std::size_t section, HistoryEvent event, std::string_view fileBytes)
{
    if (isReadOnly())
        return std::nullopt;
    HistoryText text{HistoryText::Form::SectionFile, std::string(fileBytes)};
    HistoryVersion version;
    version.section = section;
    version.event = event;
    version.lines = fileLineCount(fileBytes);
    version.size = fileBytes.size();
    version.textName = textNameOf(text);
    return add({Entry{std::move(version), std::move(text)}});
}

std::optional<HistoryProblem> LocalHistory::record(std::size_t section, HistoryEvent event,
                                                   std::u16string_view editorText)
{
    if (isReadOnly())
        return std::nullopt;
    HistoryText text = historyTextOf(editorText);
    HistoryVersion version;
    version.section = section;
    version.event = event;
    version.lines = editorLineCount(editorText);
    version.size = text.bytes.size();
    version.textName = textNameOf(text);
    return add({Entry{std::move(version), std::move(text)}});
}

std::optional<HistoryProblem> LocalHistory::recordCompile(
    const std::array<std::optional<std::string>, kSectionCount> &fileBytes, std::int64_t exitCode)
{
    if (isReadOnly())
        return std::nullopt;
    Batch batch;
    for (std::size_t section = 0; section < kSectionCount; ++section) {
        if (!fileBytes[section])
            continue;
        HistoryText text{HistoryText::Form::SectionFile, *fileBytes[section]};
        HistoryVersion version;
        version.section = section;
        version.event = exitCode == 0 ? HistoryEvent::Compiled : HistoryEvent::CompileFailed;
        version.exitCode = exitCode;
        version.lines = fileLineCount(text.bytes);
        version.size = text.bytes.size();
        version.textName = textNameOf(text);
        batch.push_back({std::move(version), std::move(text)});
    }
    if (batch.empty())
        return std::nullopt;
    for (Entry &entry : batch)
        entry.version.compileSections = batch.size();
    return add(std::move(batch));
}

std::optional<HistoryProblem> LocalHistory::retry()
{
    const std::lock_guard writing(m_writeMutex);
    if (isReadOnly())
        return std::nullopt;
    std::optional<HistoryProblem> loaded = m_logKnown && !logChangedElsewhere() ? std::nullopt : loadLocked();
    return firstOf(loaded, m_logKnown ? writeWaiting() : std::nullopt);
}

// A failed write told at the same time as another problem would go
// untold: it is told at its next failure.
std::optional<HistoryProblem> LocalHistory::firstOf(const std::optional<HistoryProblem> &loaded,
                                                    const std::optional<HistoryProblem> &written)
{
    if (!loaded)
        return written;
    if (written && written->kind == HistoryProblem::Kind::NotWritten)
        m_toldNotWritten = false;
    return loaded;
}

std::optional<HistoryProblem> LocalHistory::add(Batch batch)
{
    const std::lock_guard writing(m_writeMutex);
    // New records follow those on the disk.
    std::optional<HistoryProblem> loaded = m_logKnown && !logChangedElsewhere() ? std::nullopt : loadLocked();
    const Entry &first = batch.front();
    if (first.version.event == HistoryEvent::Loaded) {
        const auto sameText = [&](const HistoryVersion &v) {
            return v.section == first.version.section && v.textName == first.version.textName;
        };
        const bool kept = std::any_of(m_versions.begin(), m_versions.end(), sameText)
            || std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Batch &waiting) {
                   return std::any_of(waiting.begin(), waiting.end(),
                                      [&](const Entry &entry) { return sameText(entry.version); });
               });
        if (kept)
            return loaded;
    }
    const std::int64_t now = m_clock();
    for (Entry &entry : batch) {
        entry.version.time = now;
        m_waitingBytes += entry.text.bytes.size();
    }
    m_waiting.push_back(std::move(batch));
    // While the history cannot be written, the newest versions wait for it.
    while (m_waiting.size() > 1 && m_waitingBytes > kWaitingByteLimit) {
        for (const Entry &entry : m_waiting.front())
            m_waitingBytes -= entry.text.bytes.size();
        m_waiting.pop_front();
    }
    // A log that could not be read gets no records that might repeat its numbers.
    return firstOf(loaded, m_logKnown ? writeWaiting() : std::nullopt);
}

std::optional<HistoryProblem> LocalHistory::writeWaiting()
{
    if (m_waiting.empty())
        return std::nullopt;
    try {
        // Made again each time: whoever tidies the data folder may have removed it.
        m_fs.createFolders(m_folder);
        while (!m_waiting.empty() && !m_abandoned) {
            writeBatch(m_waiting.front());
            for (const Entry &entry : m_waiting.front())
                m_waitingBytes -= entry.text.bytes.size();
            m_waiting.pop_front();
        }
    } catch (const std::exception &error) {
        return notWritten(error.what());
    }
    m_toldNotWritten = false;
    return std::nullopt;
}

std::optional<HistoryProblem> LocalHistory::notWritten(const std::string &reason)
{
    if (std::exchange(m_toldNotWritten, true))
        return std::nullopt;
    return HistoryProblem{HistoryProblem::Kind::NotWritten,
                          "The local history in " + m_folder + " could not be written (" + reason
                              + "); saving goes on, and the history is written again once it can be"};
}

// Compressed and written while those who only look go on: they see the
// version once its record is written.
void LocalHistory::writeText(const std::string &name, const HistoryText &text)
{
    const std::string path = textPath(name);
    bool damaged = false;
    {
        const std::lock_guard lock(m_mutex);
        damaged = m_damagedTexts.contains(name);
    }
    std::error_code error;
    if (std::filesystem::is_regular_file(fsPath(path), error) && !damaged)
        return;
    saveFileSafely(m_fs, path, textFileOf(text));
    const std::lock_guard lock(m_mutex);
    m_damagedTexts.erase(name);
}

// The texts first, each on the disk before a record names it; then the
// records, in one append.
void LocalHistory::writeBatch(Batch &batch)
{
    for (const Entry &entry : batch)
        writeText(entry.version.textName, entry.text);
    std::uint64_t number = m_nextNumber;
    // A start on a line of its own: the last record may be cut.
    std::string records = m_logMayEndMidRecord ? "\n" : "";
    for (Entry &entry : batch) {
        entry.version.number = number++;
        if (entry.version.compileSections != 0)
            entry.version.compile = m_nextNumber;
        records += recordOf(entry.version);
    }
    const FileSystem::Handle log = m_fs.openToAppend(logPath());
    try {
        m_fs.write(log, records);
        m_fs.sync(log);
    } catch (...) {
        m_logMayEndMidRecord = true;
        try {
            m_fs.close(log);
        } catch (...) {
            // The write's own error is the one to tell.
        }
        m_logBytes = logBytesOnDisk();
        throw;
    }
    m_fs.close(log);
    m_logBytes += records.size();
    m_logMayEndMidRecord = false;
    m_nextNumber = number;
    const std::lock_guard lock(m_mutex);
    for (const Entry &entry : batch)
        m_versions.push_back(entry.version);
}

std::vector<HistoryVersion> LocalHistory::versions() const
{
    const std::lock_guard lock(m_mutex);
    return std::vector<HistoryVersion>(m_versions.rbegin(), m_versions.rend());
}

LocalHistory::Read LocalHistory::read(const HistoryVersion &version)
{
    Read read;
    try {
        std::string file;
        m_fs.peekFile(textPath(version.textName), file);
        read.text = textFromFile(file, version.textName);
    } catch (const IoError &) {
        // Missing or unreadable: either way the version's text is lost.
    }
    if (read.text)
        return read;
    const std::lock_guard lock(m_mutex);
    m_damagedTexts.insert(version.textName);
    if (m_toldDamage.insert("text " + version.textName).second)
        read.problem = HistoryProblem{HistoryProblem::Kind::DamagedText,
                                      "The text of a version of " + std::string(kSections[version.section].fileName)
                                          + " in the local history in " + m_folder
                                          + " is damaged or missing and was skipped"};
    return read;
}

std::optional<CompiledVersions> LocalHistory::lastGoodCompile() const
{
    const std::lock_guard lock(m_mutex);
    const std::uint64_t number = lastGoodCompileNumber();
    if (number == 0)
        return std::nullopt;
    CompiledVersions compile;
    for (const HistoryVersion &version : m_versions) {
        if (version.compile == number) {
            compile.time = version.time;
            compile.sections[version.section] = version;
        }
    }
    return compile;
}

// A compile whose records were cut short does not count.
std::uint64_t LocalHistory::lastGoodCompileNumber() const
{
    std::map<std::uint64_t, std::size_t, std::greater<>> found;
    std::map<std::uint64_t, std::size_t> recorded;
    for (const HistoryVersion &version : m_versions) {
        if (isCompiled(version)) {
            ++found[version.compile];
            recorded[version.compile] = version.compileSections;
        }
    }
    for (const auto &[number, count] : found) {
        if (count == recorded[number])
            return number;
    }
    return 0;
}

std::optional<HistoryProblem> LocalHistory::prune(const HistoryRetention &retention)
{
    const std::lock_guard writing(m_writeMutex);
    if (isReadOnly())
        return std::nullopt;
    // Only texts that no record names go: the records must be known.
    const std::optional<HistoryProblem> loaded = m_logKnown && !logChangedElsewhere() ? std::nullopt : loadLocked();
    if (!m_logKnown)
        return loaded;
    namespace fs = std::filesystem;

    // What the folder takes, without what killed writes left there.
    std::uint64_t total = 0;
    std::map<std::string, std::uint64_t> textSizes;
    std::set<std::string> unfinished;
    std::error_code error;
    for (fs::directory_iterator entry(fsPath(m_folder), error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        const std::string name = utf8Name(entry->path());
        const std::size_t temporary = name.find(".~qm-");
        if (temporary != std::string::npos) {
            unfinished.insert(name.substr(0, temporary));
            continue;
        }
        std::error_code sizeError;
        const std::uint64_t size = entry->file_size(sizeError);
        if (sizeError)
            continue;
        total += size;
        if (name.ends_with(kTextSuffix))
            textSizes[name.substr(0, name.size() - kTextSuffix.size())] = size;
    }
    for (const std::string &target : unfinished) {
        for (const FileSystem::Leftover &leftover : m_fs.leftoversOf(pathInFolder(m_folder, target)))
            m_fs.removeQuietly(leftover.path);
    }

    std::vector<bool> kept(m_versions.size(), false);
    std::array<std::size_t, kSectionCount> newer{};
    const std::int64_t keptSince = m_clock() - retention.keptSeconds;
    const std::uint64_t lastGood = lastGoodCompileNumber();
    std::map<std::string, std::size_t> references;
    for (std::size_t i = m_versions.size(); i-- > 0;) {
        const HistoryVersion &version = m_versions[i];
        kept[i] = newer[version.section]++ < retention.newestPerSection || version.time >= keptSince
            || (lastGood != 0 && version.compile == lastGood);
        ++references[version.textName];
    }
    for (const Batch &batch : m_waiting) {
        for (const Entry &entry : batch)
            ++references[entry.version.textName];
    }

    // Texts that no record names: their record was never written.
    std::vector<std::string> unnamed;
    for (const auto &[name, size] : textSizes) {
        if (!references.contains(name)) {
            unnamed.push_back(name);
            total -= size;
        }
    }
    std::vector<HistoryVersion> remaining;
    std::vector<std::string> dropped;
    for (std::size_t i = 0; i < m_versions.size(); ++i) {
        const HistoryVersion &version = m_versions[i];
        if (kept[i] || total <= retention.byteLimit) {
            remaining.push_back(version);
            continue;
        }
        total -= std::min<std::uint64_t>(total, recordOf(version).size());
        if (--references[version.textName] == 0) {
            dropped.push_back(version.textName);
            total -= std::min(total, textSizes[version.textName]);
        }
    }

    try {
        if (remaining.size() != m_versions.size() || m_logHoldsDamage) {
            std::string log;
            for (const HistoryVersion &version : remaining)
                log += recordOf(version);
            saveFileSafely(m_fs, logPath(), log);
            m_logBytes = log.size();
            const std::lock_guard lock(m_mutex);
            m_versions = std::move(remaining);
            m_logMayEndMidRecord = false;
            m_logHoldsDamage = false;
        }
    } catch (const std::exception &failure) {
        return firstOf(loaded, notWritten(failure.what()));
    }
    for (const std::string &name : unnamed)
        m_fs.removeQuietly(textPath(name));
    for (const std::string &name : dropped)
        m_fs.removeQuietly(textPath(name));
    return loaded;
}

} // namespace quellmark
