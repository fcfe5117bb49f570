#pragma once

// What the kill tests of both systems share: the texts that the killed
// writers write, the moments they are killed at, the age of the temporary
// files they leave, and the recovery copies and history that they write.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "disk_baseline.h"
#include "file_system.h"
#include "local_history.h"
#include "recovery_copies.h"
#include "sections.h"

// Write k writes text k % 3 of these: three, so that what is on disk shows
// which write it comes from, the last one that returned or the one after it.
// Each has a size of its own, so that a cut or mixed file can't pass for one,
// and characters beyond ASCII that every store of the text must keep.
inline std::array<std::u16string, 3> rotatingTexts(std::size_t units)
{
    std::array<std::u16string, 3> texts;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::u16string line = u"\u00e9\u20ac" + std::u16string(60 + 7 * t, char16_t(u'a' + t)) + u'\n';
        while (texts[t].size() < units + units / 4 * t)
            texts[t] += line;
    }
    return texts;
}

// Random moments to kill a writer at, counted from when it begins writing:
// spread over about three writes' time, so that they fall in every part of a
// write and some after a few writes.
class KillMoments
{
public:
    explicit KillMoments(std::chrono::nanoseconds oneWrite)
        : m_seed(std::random_device()())
        , m_random(m_seed)
        , m_delay(0, 3 * std::chrono::duration_cast<std::chrono::microseconds>(oneWrite).count() + 100)
    {
    }

    std::chrono::microseconds next() { return std::chrono::microseconds(m_delay(m_random)); }
    // Told with a failure, to kill at the same moments again.
    std::random_device::result_type seed() const { return m_seed; }

private:
    std::random_device::result_type m_seed;
    std::mt19937 m_random;
    std::uniform_int_distribution<long long> m_delay;
};

// The temporary files of killed saves, each with the number of the last save
// that had returned when it was first seen.
class LeftoverAges
{
public:
    // The most saves that have returned, of those `returned` so far, since
    // one of the temporary files now in `folder` was left.
    long oldest(const std::filesystem::path &folder, long returned)
    {
        long oldest = 0;
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            const std::u8string name = entry.path().filename().u8string();
            if (name.find(u8".~qm-") != std::u8string::npos)
                oldest = std::max(oldest, returned - m_firstSeen.emplace(name, returned).first->second);
        }
        return oldest;
    }

private:
    std::map<std::u8string, long> m_firstSeen;
};

template<typename Write>
std::chrono::nanoseconds durationOf(Write write)
{
    const auto started = std::chrono::steady_clock::now();
    write();
    return std::chrono::steady_clock::now() - started;
}

// Write k of a killed writer of recovery copies: the copy of one section of
// the mission in `missionFolder`, kept in that same folder, with text k % 3.
class CopyWrites
{
public:
    explicit CopyWrites(const std::string &missionFolder)
        : m_missionFolder(missionFolder)
        , m_key(quellmark::missionFolderKey(missionFolder))
        , m_copies(quellmark::nativeFileSystem(), missionFolder)
        , m_texts(rotatingTexts(1'000'000))
    {
    }

    void write(long k) { m_copies.write(kSection, info(k), m_texts[std::size_t(k % 3)]); }

    // Which of writes `returned` and `returned` + 1 the copy read back is
    // wholly from; none when it is missing, cut or anything else.
    std::optional<long> writtenBy(long returned) const
    {
        const std::optional<quellmark::RecoveryCopy> copy = m_copies.read(kSection, m_key);
        for (const long k : {returned, returned + 1}) {
            if (copy && copy->info == info(k) && copy->text == m_texts[std::size_t(k % 3)])
                return k;
        }
        return std::nullopt;
    }

    std::string fileName() const
    {
        const std::string path = m_copies.pathOf(kSection);
        return path.substr(path.find_last_of("/\\") + 1);
    }

private:
    static constexpr std::size_t kSection = 2;

    quellmark::RecoveryCopyInfo info(long k) const
    {
        return {m_missionFolder, m_key, std::string(quellmark::kSections[kSection].fileName),
                quellmark::digestOf("begun\r\n"), k};
    }

    std::string m_missionFolder;
    std::string m_key;
    quellmark::RecoveryCopies m_copies;
    std::array<std::u16string, 3> m_texts;
};

// Write k of a killed writer of a local history kept in a folder: a text of
// its own for section k % 5, recorded at second k by a history opened as a
// start opens it; every fourth write then prunes it to the newest versions
// that fit in 64 KiB (a few dozen of these texts, which compress well).
class HistoryWrites
{
public:
    explicit HistoryWrites(const std::string &folder)
        : m_folder(folder)
    {
        std::ranges::transform(rotatingTexts(128 * 1024), m_texts.begin(), quellmark::encodeSection);
    }

    void write(long k)
    {
        quellmark::LocalHistory history(quellmark::nativeFileSystem(), m_folder,
                                        quellmark::LocalHistory::Access::ReadWrite, [k] { return std::int64_t(k); });
        // A record cut by the last kill is told of here; the writer goes on.
        history.load();
        if (const auto problem = history.record(sectionOf(k), quellmark::HistoryEvent::Saved, textOf(k)))
            throw std::runtime_error(problem->message);
        if (k % 4 == 0)
            prune(history);
    }

    void prune(quellmark::LocalHistory &history) const
    {
        quellmark::HistoryRetention retention;
        retention.byteLimit = 64 * 1024;
        retention.newestPerSection = 2;
        retention.keptSeconds = 0;
        if (const auto problem = history.prune(retention))
            throw std::runtime_error(problem->message);
    }

    // Which of writes `returned` and `returned` + 1 is the newest version in
    // the history, every version it lists read back whole as written; none
    // when it lost write `returned`, lists anything else or a text is lost.
    std::optional<long> newestWrite(long returned) const
    {
        quellmark::LocalHistory history(quellmark::nativeFileSystem(), m_folder,
                                        quellmark::LocalHistory::Access::ReadOnly);
        history.load();
        const std::vector<quellmark::HistoryVersion> versions = history.versions();
        for (const quellmark::HistoryVersion &version : versions) {
            const quellmark::LocalHistory::Read read = history.read(version);
            const long k = long(version.time);
            if (!read.text || read.text->bytes != textOf(k) || version.section != sectionOf(k))
                return std::nullopt;
        }
        const long newest = versions.empty() ? 0 : long(versions.front().time);
        if (newest != returned && newest != returned + 1)
            return std::nullopt;
        return newest;
    }

private:
    static std::size_t sectionOf(long k) { return std::size_t(k % 5); }
    std::string textOf(long k) const { return m_texts[std::size_t(k % 3)] + "write " + std::to_string(k) + "\r\n"; }

    std::string m_folder;
    std::array<std::string, 3> m_texts;
};
