#include "history_texts.h"

#include <charconv>

#include "charmap.h"
#include "deflate.h"
#include "io_error.h"
#include "record_fields.h"
#include "section_format.h"
#include "sections.h"
#include "sha256.h"
#include "utf8.h"

namespace quellmark {

namespace {

constexpr std::string_view kTextSuffix = ".text";
constexpr std::size_t kTextNameSize = 64;
constexpr std::string_view kTextFirstLine = "Quellmark history text 1\n";
// How a text's bytes are stored in its file: deflated, or whole, as files
// written before texts were compressed keep them.
constexpr std::string_view kStoredDeflated = "deflate";
constexpr std::string_view kStoredPlain = "plain";
// zlib's fastest level: a Save All of large sections waits for none of this,
// yet the history's thread should be done with it soon; the higher levels
// make the texts only a little smaller, at several times the cost.
constexpr int kDeflateLevel = 1;

std::optional<std::uint64_t> sizeField(std::string_view digits)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> bytesFromStored(std::string_view method, std::string_view stored, std::uint64_t size)
{
    if (method == kStoredDeflated)
        return inflated(stored, size);
    if (method == kStoredPlain && stored.size() == size)
        return std::string(stored);
    return std::nullopt;
}

std::string textFileOf(const HistoryText &text)
{
    std::string file(kTextFirstLine);
    file += text.form == HistoryText::Form::SectionFile ? "form file\n" : "form editor\n";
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
    const auto size = space == std::string_view::npos ? std::nullopt : sizeField(stored->substr(space + 1));
    auto bytes = size ? bytesFromStored(stored->substr(0, space), file.substr(at), *size) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    HistoryText text{*form == "file" ? HistoryText::Form::SectionFile : HistoryText::Form::EditorText,
                     std::move(*bytes)};
    if (HistoryTextStore::nameOf(text) != name)
        return std::nullopt;
    return text;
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

HistoryTextStore::HistoryTextStore(FileSystem &fs, std::string folder)
    : m_fs(fs)
    , m_folder(std::move(folder))
{
}

// Equal bytes of another form get a name of their own.
std::string HistoryTextStore::nameOf(const HistoryText &text)
{
    Sha256 hash;
    hash.add(text.form == HistoryText::Form::SectionFile ? "F" : "E");
    hash.add(text.bytes);
    return hash.hexDigest();
}

bool HistoryTextStore::isTextFileName(std::string_view fileName)
{
    return fileName.size() == kTextNameSize + kTextSuffix.size() && fileName.ends_with(kTextSuffix);
}

std::string HistoryTextStore::nameOfFile(std::string_view fileName)
{
    return std::string(fileName.substr(0, fileName.size() - kTextSuffix.size()));
}

std::string HistoryTextStore::pathOf(const std::string &name) const
{
    return pathInFolder(m_folder, name + std::string(kTextSuffix));
}

void HistoryTextStore::keep(const std::string &name, const HistoryText &text)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_checked.contains(name))
            return;
    }
    // A file left by an earlier session is read before it is relied on.
    if (read(name))
        return;
    const std::string file = textFileOf(text);
    saveFileSafely(m_fs, pathOf(name), file);
    const std::lock_guard lock(m_mutex);
    m_checked.insert(name);
    m_storedSizes[name] = file.size();
}

std::optional<HistoryText> HistoryTextStore::read(const std::string &name)
{
    std::optional<HistoryText> text;
    std::uint64_t stored = 0;
    try {
        std::string file;
        m_fs.peekFile(pathOf(name), file);
        stored = file.size();
        text = textFromFile(file, name);
    } catch (const IoError &) {
        // Missing or unreadable: either way the text is lost.
    }
    const std::lock_guard lock(m_mutex);
    if (!text) {
        m_checked.erase(name);
        return text;
    }
    m_checked.insert(name);
    m_storedSizes[name] = stored;
    return text;
}

void HistoryTextStore::remove(const std::string &name)
{
    m_fs.removeQuietly(pathOf(name));
    const std::lock_guard lock(m_mutex);
    m_checked.erase(name);
    m_storedSizes.erase(name);
}

std::optional<std::uint64_t> HistoryTextStore::storedSize(const std::string &name) const
{
    const std::lock_guard lock(m_mutex);
    const auto size = m_storedSizes.find(name);
    return size == m_storedSizes.end() ? std::nullopt : std::optional(size->second);
}

void HistoryTextStore::countStored(const std::string &name, std::uint64_t bytes)
{
    const std::lock_guard lock(m_mutex);
    m_storedSizes[name] = bytes;
}

} // namespace quellmark
