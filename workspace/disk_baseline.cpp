#include "disk_baseline.h"

#include <array>
#include <bit>
#include <cstring>

#include "io_error.h"
#include "section_format.h"
#include "sections.h"

namespace quellmark {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;

std::uint64_t wordAt(const char *bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t mixIn(std::uint64_t lane, std::uint64_t word)
{
    return std::rotl(lane + word * kPrime2, 31) * kPrime1;
}

std::uint64_t avalanche(std::uint64_t hash)
{
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    return hash ^ (hash >> 32);
}

} // namespace

// Four independent lanes keep the processor busy: a 10 MB section is hashed
// in a few milliseconds.
ContentDigest digestOf(std::string_view bytes)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    std::array<std::uint64_t, 4> lanes{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    for (; end - at >= 32; at += 32) {
        for (std::size_t i = 0; i < lanes.size(); ++i)
            lanes[i] = mixIn(lanes[i], wordAt(at + 8 * i));
    }
    std::uint64_t hash = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12)
        + std::rotl(lanes[3], 18) + bytes.size();
    for (; end - at >= 8; at += 8)
        hash = std::rotl(hash ^ mixIn(0, wordAt(at)), 27) * kPrime1 + kPrime3;
    for (; at != end; ++at)
        hash = std::rotl(hash ^ (std::uint64_t(std::uint8_t(*at)) * kPrime3), 11) * kPrime1;
    return {bytes.size(), avalanche(hash)};
}

void DiskBaseline::record(const ContentDigest &loadedOrSaved)
{
    *this = DiskBaseline();
    m_known = true;
    m_loaded = loadedOrSaved;
}

void DiskBaseline::recordUnseen()
{
    *this = DiskBaseline();
    m_known = true;
}

void DiskBaseline::keepEditsOver(const ContentDigest &onDisk)
{
    m_kept = onDisk;
}

bool DiskBaseline::isOutsideChange(const ContentDigest &onDisk) const
{
    return m_known && onDisk != m_loaded && onDisk != m_kept;
}

DiskLook lookAtSectionFile(FileSystem &fs, const std::string &folder, const std::string &path,
                           const DiskBaseline &baseline, const std::optional<FileIdentity> &lastSeen,
                           const std::optional<FileIdentity> &settling, bool readAnyway)
{
    DiskLook look;
    look.identity = glanceAtFile(path);
    if (!look.identity) {
        if (namesNothing(path)) {
            look.found = DiskLook::Found::Missing;
            look.folderMissing = namesNothing(folder);
        }
        return look;
    }
    if (look.identity == lastSeen && !readAnyway) {
        look.found = DiskLook::Found::Untouched;
        return look;
    }
    if (look.identity != lastSeen && look.identity != settling) {
        look.found = DiskLook::Found::Moving;
        return look;
    }
    std::string bytes;
    try {
        fs.peekFile(path, bytes);
    } catch (const IoError &error) {
        // Deleted between the two steps: the next look tells whether for good.
        look.found = isMissingFile(error) ? DiskLook::Found::Moving : DiskLook::Found::Unknown;
        return look;
    }
    const std::optional<FileIdentity> after = glanceAtFile(path);
    if (after != look.identity) {
        look.identity = after;
        look.found = DiskLook::Found::Moving;
        return look;
    }
    look.digest = digestOf(bytes);
    if (!baseline.isOutsideChange(look.digest)) {
        look.found = DiskLook::Found::Same;
        return look;
    }
    look.found = DiskLook::Found::Changed;
    look.text = decodeSection(bytes);
    return look;
}

} // namespace quellmark
