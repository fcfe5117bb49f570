#include "local_history.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "charmap.h"
#include "io_error.h"
#include "section_format.h"

namespace quellmark {

namespace {

constexpr std::string_view kLogName = "versions.log";

std::filesystem::path fsPath(const std::string &utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Name(const std::filesystem::path &path)
{
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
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

std::int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::string historyFolderOf(const std::string &recoveryFolder)
{
    return pathInFolder(recoveryFolder, "history");
}

LocalHistory::LocalHistory(FileSystem &fs, std::string folder, Access access, Clock clock)
    : m_fs(fs)
    , m_folder(std::move(folder))
    , m_access(access)
    , m_clock(clock ? std::move(clock) : Clock(secondsNow))
    , m_texts(m_fs, m_folder)
    , m_log(logPath())
{
}

std::string LocalHistory::logPath() const
{
    return pathInFolder(m_folder, kLogName);
}

// A reader never waits for a writer: the writer holds none of the locks
// below while it writes. A cut record is told only by the writer, which
// knows it is none of its own appends in the middle of being written.
std::optional<HistoryProblem> LocalHistory::load()
{
    if (isReadOnly())
        return catchUp(false);
    std::unique_lock writing(m_writeMutex, std::try_to_lock);
    return catchUp(writing.owns_lock());
}

std::optional<HistoryProblem> LocalHistory::refresh()
{
    return isReadOnly() ? catchUp(false) : std::nullopt;
}

// Takes what the log gained since the last read into the records.
std::optional<HistoryProblem> LocalHistory::catchUp(bool tellCutRecord)
{
    const std::lock_guard reading(m_logMutex);
    LogFollower::Piece piece;
    try {
        piece = m_log.readOn(m_fs);
    } catch (const IoError &error) {
        m_log.forget();
        m_logKnown = isMissingFile(error);
        m_logEndsMidRecord = false;
        const std::lock_guard lock(m_mutex);
        m_records.clear();
        if (m_logKnown || !m_toldDamage.insert("log").second)
            return std::nullopt;
        return HistoryProblem{HistoryProblem::Kind::NotRead,
                              "The local history in " + m_folder + " could not be read (" + error.what() + ")"};
    }
    m_logKnown = true;
    m_logEndsMidRecord = !piece.cutRecord.empty();
    if (tellCutRecord && !piece.cutRecord.empty())
        piece.damaged.push_back(damagedLineName(piece.cutRecord));

    const std::lock_guard lock(m_mutex);
    if (piece.whole) {
        m_records.clear();
        m_logHoldsDamage = false;
    }
    for (LogFollower::Line &line : piece.records) {
        const RecordList::Taken taken = m_records.add(std::move(line.record));
        if (taken == RecordList::Taken::Refused)
            piece.damaged.push_back(damagedLineName(line.line));
        m_logHoldsDamage = m_logHoldsDamage || taken != RecordList::Taken::Added;
    }
    m_logHoldsDamage = m_logHoldsDamage || !piece.damaged.empty();
    std::size_t newlyDamaged = 0;
    for (std::string &name : piece.damaged)
        newlyDamaged += m_toldDamage.insert(std::move(name)).second;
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
    version.textName = HistoryTextStore::nameOf(text);
    return add({Entry{{std::move(version)}, std::move(text)}});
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
    version.textName = HistoryTextStore::nameOf(text);
    return add({Entry{{std::move(version)}, std::move(text)}});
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
        version.textName = HistoryTextStore::nameOf(text);
        batch.push_back({{std::move(version)}, std::move(text)});
    }
    if (batch.empty())
        return std::nullopt;
    for (Entry &entry : batch)
        entry.record.version.compileSections = batch.size();
    return add(std::move(batch));
}

std::optional<HistoryProblem> LocalHistory::retry()
{
    const std::lock_guard writing(m_writeMutex);
    if (isReadOnly() || m_fs.isAbandoned())
        return std::nullopt;
    const std::optional<HistoryProblem> loaded = catchUp(true);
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

// The newest text of the section, those waiting to be written included.
std::optional<std::string> LocalHistory::newestTextOf(std::size_t section) const
{
    for (auto batch = m_waiting.rbegin(); batch != m_waiting.rend(); ++batch) {
        for (auto entry = batch->rbegin(); entry != batch->rend(); ++entry) {
            if (entry->record.listed && entry->record.version.section == section)
                return entry->record.version.textName;
        }
    }
    const std::lock_guard lock(m_mutex);
    const HistoryVersion *newest = m_records.newestOf(section);
    return newest ? std::optional(newest->textName) : std::nullopt;
}

// Whether a version of the section holds the text and stays at the next
// prune; one waiting to be written is the newest.
bool LocalHistory::keepsLoadedText(std::size_t section, const std::string &textName) const
{
    const auto sameText = [&](const HistoryVersion &v) { return v.section == section && v.textName == textName; };
    for (const Batch &batch : m_waiting) {
        if (std::any_of(batch.begin(), batch.end(), [&](const Entry &entry) { return sameText(entry.record.version); }))
            return true;
    }
    std::uint64_t lastGood = 0;
    const std::vector<HistoryRecord> records = recordsForRetention(lastGood);
    const auto listedSameText = [&](const HistoryRecord &r) { return r.listed && sameText(r.version); };
    if (std::none_of(records.begin(), records.end(), listedSameText))
        return false;
    const std::vector<bool> kept = retainedCandidates(retentionCandidates(records, lastGood), m_clock(), m_retention);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (kept[i] && listedSameText(records[i]))
            return true;
    }
    return false;
}

std::optional<HistoryProblem> LocalHistory::add(Batch batch)
{
    const std::lock_guard writing(m_writeMutex);
    if (m_fs.isAbandoned())
        return std::nullopt;
    // New records follow those on the disk.
    std::optional<HistoryProblem> loaded = catchUp(true);
    const HistoryVersion &first = batch.front().record.version;
    if (first.event == HistoryEvent::Loaded) {
        m_loadedTexts.emplace(first.section, first.textName);
        if (keepsLoadedText(first.section, first.textName))
            return firstOf(loaded, keepHeldText(batch.front()));
    } else {
        // What is its section's newest text already adds nothing; a
        // compile's section lists it as compiled all the same.
        for (Entry &entry : batch)
            entry.record.listed = newestTextOf(entry.record.version.section) != entry.record.version.textName;
        const bool compile = isCompileEvent(first.event);
        if (!compile && !batch.front().record.listed)
            return firstOf(loaded, keepHeldText(batch.front()));
    }
    const std::int64_t now = m_clock();
    for (Entry &entry : batch) {
        entry.record.version.time = now;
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

// A text that the history holds already adds no version, but its file must
// hold it: one that was removed or damaged since is written again.
std::optional<HistoryProblem> LocalHistory::keepHeldText(const Entry &entry)
{
    if (!m_logKnown)
        return std::nullopt;
    try {
        m_fs.createFolders(m_folder);
        m_texts.keep(entry.record.version.textName, entry.text);
    } catch (const std::exception &error) {
        if (m_fs.isAbandoned())
            return std::nullopt;
        return notWritten(error.what());
    }
    return std::nullopt;
}

std::optional<HistoryProblem> LocalHistory::writeWaiting()
{
    if (m_waiting.empty())
        return std::nullopt;
    std::optional<HistoryProblem> read;
    try {
        // Made again each time: whoever tidies the data folder may have removed it.
        m_fs.createFolders(m_folder);
        while (!m_waiting.empty() && !m_fs.isAbandoned()) {
            appendToLog(m_waiting.front());
            for (const Entry &entry : m_waiting.front())
                m_waitingBytes -= entry.text.bytes.size();
            m_waiting.pop_front();
            // The records just appended, read back: the next batch's numbers follow them.
            const std::optional<HistoryProblem> problem = catchUp(true);
            read = read ? read : problem;
        }
    } catch (const std::exception &error) {
        if (m_fs.isAbandoned())
            return std::nullopt;
        return firstOf(read, notWritten(error.what()));
    }
    m_toldNotWritten = false;
    return read;
}

std::optional<HistoryProblem> LocalHistory::notWritten(const std::string &reason)
{
    if (std::exchange(m_toldNotWritten, true))
        return std::nullopt;
    return HistoryProblem{HistoryProblem::Kind::NotWritten,
                          "The local history in " + m_folder + " could not be written (" + reason
                              + "); saving goes on, and the history is written again once it can be"};
}

// The texts first, each on the disk before a record names it; then the
// records, in one append. Those who only look go on meanwhile: they see the
// versions once the records are read back.
void LocalHistory::appendToLog(Batch &batch)
{
    for (const Entry &entry : batch)
        m_texts.keep(entry.record.version.textName, entry.text);
    std::uint64_t number = 0;
    {
        const std::lock_guard lock(m_mutex);
        number = m_records.nextNumber();
    }
    if (number == 0 || kLastRecordNumber - number < batch.size() - 1)
        throw std::runtime_error("its records' numbers are used up");
    const std::uint64_t compile = number;
    // A start on a line of its own: the last record may be cut.
    std::string records = m_logEndsMidRecord ? "\n" : "";
    for (Entry &entry : batch) {
        entry.record.version.number = number++;
        if (entry.record.version.compileSections != 0)
            entry.record.version.compile = compile;
        records += recordLineOf(entry.record);
    }
    const FileSystem::Handle log = m_fs.openToAppend(logPath());
    try {
        m_fs.write(log, records);
        m_fs.sync(log);
    } catch (...) {
        m_logEndsMidRecord = true;
        try {
            m_fs.close(log);
        } catch (...) {
            // The write's own error is the one to tell.
        }
        throw;
    }
    m_fs.close(log);
}

std::vector<HistoryVersion> LocalHistory::versions() const
{
    const std::lock_guard lock(m_mutex);
    const std::vector<HistoryVersion> &versions = m_records.versions();
    return std::vector<HistoryVersion>(versions.rbegin(), versions.rend());
}

LocalHistory::Read LocalHistory::read(const HistoryVersion &version)
{
    Read read;
    read.text = m_texts.read(version.textName);
    if (read.text)
        return read;
    const std::lock_guard lock(m_mutex);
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
    const std::uint64_t number = m_records.lastGoodCompile();
    if (number == 0)
        return std::nullopt;
    CompiledVersions compile;
    for (const std::vector<HistoryVersion> *list : {&m_records.versions(), &m_records.unlisted()}) {
        for (const HistoryVersion &version : *list) {
            if (version.compile == number) {
                compile.time = version.time;
                compile.sections[version.section] = version;
            }
        }
    }
    return compile;
}

// The listed versions and the last good compile's other records, by
// number: those that retention weighs. Older compiles' other records go
// at any prune.
std::vector<HistoryRecord> LocalHistory::recordsForRetention(std::uint64_t &lastGood) const
{
    const std::lock_guard lock(m_mutex);
    lastGood = m_records.lastGoodCompile();
    std::vector<HistoryRecord> records;
    records.reserve(m_records.versions().size());
    for (const HistoryVersion &version : m_records.versions())
        records.push_back({version, true});
    for (const HistoryVersion &version : m_records.unlisted()) {
        if (lastGood != 0 && version.compile == lastGood)
            records.insert(std::upper_bound(records.begin(), records.end(), version.number,
                                            [](std::uint64_t number, const HistoryRecord &r) {
                                                return number < r.version.number;
                                            }),
                           {version, false});
    }
    return records;
}

// The last good compile's records must stay, and of each text this
// history loaded, the newest version of its section that holds it.
std::vector<RetentionCandidate> LocalHistory::retentionCandidates(const std::vector<HistoryRecord> &records,
                                                                  std::uint64_t lastGood) const
{
    std::set<std::pair<std::size_t, std::string>> loadedFound;
    std::vector<RetentionCandidate> candidates(records.size());
    for (std::size_t i = records.size(); i-- > 0;) {
        const HistoryVersion &version = records[i].version;
        RetentionCandidate &candidate = candidates[i];
        candidate.section = version.section;
        candidate.time = version.time;
        candidate.textName = version.textName;
        candidate.textBytes = m_texts.storedSize(version.textName).value_or(version.size);
        candidate.recordBytes = recordLineOf(records[i]).size();
        const std::pair<std::size_t, std::string> text(version.section, version.textName);
        candidate.mustKeep = (lastGood != 0 && version.compile == lastGood)
            || (records[i].listed && m_loadedTexts.contains(text) && loadedFound.insert(text).second);
    }
    return candidates;
}

// Temporary files of writes that a kill cut short: nobody finishes them.
void LocalHistory::removeUnfinishedWrites()
{
    std::set<std::string> targets;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(fsPath(m_folder), error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = utf8Name(entry->path());
        const std::size_t temporary = name.find(".~qm-");
        if (temporary != std::string::npos) {
            targets.insert(name.substr(0, temporary));
            continue;
        }
        std::error_code sizeError;
        const std::uint64_t size = entry->file_size(sizeError);
        if (!sizeError && HistoryTextStore::isTextFileName(name))
            m_texts.countStored(HistoryTextStore::nameOfFile(name), size);
    }
    for (const std::string &target : targets) {
        for (const FileSystem::Leftover &leftover : m_fs.leftoversOf(pathInFolder(m_folder, target)))
            m_fs.removeQuietly(leftover.path);
    }
}

void LocalHistory::useRetention(const HistoryRetention &retention)
{
    const std::lock_guard writing(m_writeMutex);
    m_retention = retention;
}

std::optional<HistoryProblem> LocalHistory::prune(const HistoryRetention &retention)
{
    const std::lock_guard writing(m_writeMutex);
    if (isReadOnly() || m_fs.isAbandoned())
        return std::nullopt;
    m_retention = retention;
    // Only texts that no record names go: the records must be known.
    const std::optional<HistoryProblem> loaded = catchUp(true);
    if (!m_logKnown)
        return loaded;
    removeUnfinishedWrites();

    std::uint64_t lastGood = 0;
    const std::vector<HistoryRecord> records = recordsForRetention(lastGood);
    const std::vector<bool> kept = retainedCandidates(retentionCandidates(records, lastGood), m_clock(), retention);
    std::set<std::string> named;
    for (const Batch &batch : m_waiting) {
        for (const Entry &entry : batch)
            named.insert(entry.record.version.textName);
    }
    std::vector<HistoryVersion> listed;
    std::vector<HistoryVersion> unlisted;
    std::string log;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!kept[i])
            continue;
        named.insert(records[i].version.textName);
        (records[i].listed ? listed : unlisted).push_back(records[i].version);
        log += recordLineOf(records[i]);
    }

    try {
        bool rewrite = false;
        {
            const std::lock_guard lock(m_mutex);
            rewrite = m_logHoldsDamage || m_records.renumbered()
                || listed.size() + unlisted.size() != m_records.versions().size() + m_records.unlisted().size();
        }
        if (rewrite) {
            saveFileSafely(m_fs, logPath(), log);
            const std::lock_guard reading(m_logMutex);
            m_log.restartAfter(log);
            m_logEndsMidRecord = false;
            const std::lock_guard lock(m_mutex);
            m_records.keepOnly(std::move(listed), std::move(unlisted));
            m_logHoldsDamage = false;
        }
    } catch (const std::exception &failure) {
        if (m_fs.isAbandoned())
            return std::nullopt;
        return firstOf(loaded, notWritten(failure.what()));
    }
    std::error_code error;
    for (std::filesystem::directory_iterator entry(fsPath(m_folder), error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = utf8Name(entry->path());
        if (HistoryTextStore::isTextFileName(name) && !named.contains(HistoryTextStore::nameOfFile(name)))
            m_texts.remove(HistoryTextStore::nameOfFile(name));
    }
    return loaded;
}

} // namespace quellmark
