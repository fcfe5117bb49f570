#include "recovery_copies.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "record_fields.h"
#include "sections.h"
#include "utf8.h"

namespace quellmark {

namespace {

constexpr std::string_view kFirstLine = "Quellmark recovery copy 1\n";
constexpr std::string_view kCopySuffix = ".recovery";

std::string hex(std::uint64_t value)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

// Header values are single lines: '%' and control bytes are escaped as %XX,
// as a path on Linux may hold a line break.
std::string escaped(std::string_view value)
{
    std::string out;
    for (const char c : value) {
        if (std::uint8_t(c) < 0x20 || c == '%' || c == 0x7F) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", unsigned(std::uint8_t(c)));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        unsigned code = 0;
        if (i + 2 >= value.size() || std::from_chars(value.data() + i + 1, value.data() + i + 3, code, 16).ptr
                != value.data() + i + 3)
            return std::nullopt;
        out += char(code);
        i += 2;
    }
    return out;
}

template<typename Number>
std::optional<Number> number(std::string_view digits, int base = 10)
{
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

// Kept readable in a file manager: letters, digits and a few marks.
std::string readableName(std::string_view folderKey)
{
    std::string_view name = folderKey;
    while (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        name.remove_suffix(1);
    name = name.substr(name.find_last_of("/\\:") + 1);
    std::string readable;
    for (const char c : name.substr(0, 40)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_';
        readable += plain ? c : '_';
    }
    return readable.empty() ? "mission" : readable;
}

// The slot that a file named `name` in a recovery folder is of the section
// `fileName`; none for any other name, "<file>.02.recovery" included.
std::optional<unsigned> slotOfName(std::string_view name, std::string_view fileName)
{
    if (!name.starts_with(fileName) || !name.ends_with(kCopySuffix))
        return std::nullopt;
    const std::string_view between = name.substr(fileName.size(), name.size() - fileName.size() - kCopySuffix.size());
    if (between.empty())
        return RecoveryCopies::kFirstSlot;
    if (between.size() < 2 || between.size() > 10 || between[0] != '.' || between[1] == '0')
        return std::nullopt;
    const auto slot = number<unsigned>(between.substr(1));
    return slot && *slot > RecoveryCopies::kFirstSlot ? slot : std::nullopt;
}

} // namespace

std::string encodeRecoveryCopy(const RecoveryCopyInfo &info, std::u16string_view text)
{
    const std::string body = encodeUtf8(text);
    std::string bytes(kFirstLine);
    bytes += "folder " + escaped(info.missionFolder) + '\n';
    bytes += "key " + escaped(info.folderKey) + '\n';
    bytes += "file " + escaped(info.fileName) + '\n';
    bytes += "started-from "
        + (info.startedFrom ? std::to_string(info.startedFrom->size) + ' ' + hex(info.startedFrom->hash) : "unknown")
        + '\n';
    bytes += "saved " + std::to_string(info.savedAt) + '\n';
    if (info.dropped)
        bytes += "dropped yes\n";
    bytes += "text " + std::to_string(body.size()) + '\n';
    bytes += body;
    bytes += '\n';
    bytes += "end " + hex(digestOf(bytes).hash) + '\n';
    return bytes;
}

std::optional<RecoveryCopy> decodeRecoveryCopy(std::string_view bytes)
{
    if (!bytes.starts_with(kFirstLine))
        return std::nullopt;
    std::size_t at = kFirstLine.size();
    RecoveryCopy copy;
    const auto folder = field(bytes, at, "folder");
    const auto key = folder ? field(bytes, at, "key") : std::nullopt;
    const auto file = key ? field(bytes, at, "file") : std::nullopt;
    const auto startedFrom = file ? field(bytes, at, "started-from") : std::nullopt;
    const auto saved = startedFrom ? field(bytes, at, "saved") : std::nullopt;
    // Only a dropped copy says so: the copies of edits kept for a crash read as before.
    const auto dropped = saved ? field(bytes, at, "dropped") : std::nullopt;
    const auto textSize = saved ? field(bytes, at, "text") : std::nullopt;
    if (!textSize)
        return std::nullopt;
    const auto missionFolder = unescaped(*folder);
    const auto folderKey = unescaped(*key);
    const auto fileName = unescaped(*file);
    const auto savedAt = number<std::int64_t>(*saved);
    const auto size = number<std::size_t>(*textSize);
    if (!missionFolder || !folderKey || !fileName || !savedAt || !size || *size > bytes.size() - at
        || (dropped && *dropped != "yes"))
        return std::nullopt;
    copy.info = {*missionFolder, *folderKey, *fileName, std::nullopt, *savedAt, dropped.has_value()};
    if (*startedFrom != "unknown") {
        const std::size_t space = startedFrom->find(' ');
        const auto fileSize = number<std::uint64_t>(startedFrom->substr(0, space));
        const auto hash = space == std::string_view::npos ? std::nullopt
                                                          : number<std::uint64_t>(startedFrom->substr(space + 1), 16);
        if (!fileSize || !hash)
            return std::nullopt;
        copy.info.startedFrom = ContentDigest{*fileSize, *hash};
    }
    const std::string_view body = bytes.substr(at, *size);
    at += *size;
    if (at == bytes.size() || bytes[at] != '\n')
        return std::nullopt;
    ++at;
    const std::string_view digested = bytes.substr(0, at);
    const auto end = field(bytes, at, "end");
    if (!end || at != bytes.size() || number<std::uint64_t>(*end, 16) != digestOf(digested).hash)
        return std::nullopt;
    // The inverse of encodeUtf8: lone surrogates keep their codes.
    auto text = decodeUtf8(body, Utf8Surrogates::Kept);
    if (!text)
        return std::nullopt;
    copy.text = std::move(*text);
    return copy;
}

std::string recoveryFolderOf(const std::string &dataFolder, const std::string &folderKey)
{
    return pathInFolder(dataFolder, readableName(folderKey) + '-' + hex(digestOf(folderKey).hash));
}

RecoveryCopies::RecoveryCopies(FileSystem &fs, std::string recoveryFolder)
    : m_fs(&fs)
    , m_folder(std::move(recoveryFolder))
{
}

std::string RecoveryCopies::pathOf(std::size_t section, unsigned slot) const
{
    std::string name(kSections[section].fileName);
    if (slot != kFirstSlot)
        name += '.' + std::to_string(slot);
    return pathInFolder(m_folder, name + std::string(kCopySuffix));
}

void RecoveryCopies::write(std::size_t section, const RecoveryCopyInfo &info, std::u16string_view text,
                           unsigned slot)
{
    saveFileSafely(*m_fs, pathOf(section, slot), encodeRecoveryCopy(info, text));
}

std::optional<RecoveryCopy> RecoveryCopies::read(std::size_t section, const std::string &folderKey,
                                                 unsigned slot) const
{
    std::string bytes;
    try {
        // Shared as far as the system allows: a look must not keep the copy
        // from being replaced or removed meanwhile.
        m_fs->peekFile(pathOf(section, slot), bytes);
    } catch (const IoError &) {
        // No copy, or none that can be read: nothing to offer.
        return std::nullopt;
    }
    auto copy = decodeRecoveryCopy(bytes);
    if (!copy || copy->info.folderKey != folderKey || copy->info.fileName != kSections[section].fileName)
        return std::nullopt;
    return copy;
}

void RecoveryCopies::remove(std::size_t section, unsigned slot)
{
    m_fs->removeQuietly(pathOf(section, slot));
}

std::vector<unsigned> RecoveryCopies::slotsOf(std::size_t section) const
{
    namespace fs = std::filesystem;
    std::vector<unsigned> slots;
    std::error_code error;
    // A folder that is missing or cannot be listed holds no copies to keep apart.
    for (fs::directory_iterator entry(fs::path(std::u8string(m_folder.begin(), m_folder.end())), error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::u8string name = entry->path().filename().u8string();
        const auto slot = slotOfName(std::string_view(reinterpret_cast<const char *>(name.data()), name.size()),
                                     kSections[section].fileName);
        if (slot)
            slots.push_back(*slot);
    }
    std::sort(slots.begin(), slots.end());
    return slots;
}

unsigned RecoveryCopies::freeSlot(std::size_t section) const
{
    unsigned slot = kFirstSlot;
    for (const unsigned taken : slotsOf(section)) {
        if (taken != slot)
            break;
        ++slot;
    }
    return slot;
}

std::optional<SlottedCopy> RecoveryCopies::newest(std::size_t section, const std::string &folderKey) const
{
    std::optional<SlottedCopy> newest;
    for (const unsigned slot : slotsOf(section)) {
        auto copy = read(section, folderKey, slot);
        if (copy && (!newest || copy->info.savedAt >= newest->copy.info.savedAt))
            newest = SlottedCopy{slot, std::move(*copy)};
    }
    return newest;
}

} // namespace quellmark
