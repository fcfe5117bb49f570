// Any bytes as a compiler's output, arriving in pieces of any size, give the
// lines that a plain reading of the whole gives: cut at each line feed, a CR
// before it dropped, then into pieces of the longest line's length, or a
// character shorter where a UTF-8 character would be cut in two. A
// reference found in a line lies within it. The first byte of the input sets
// the size of the pieces.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console_text.h"
#include "output_log.h"
#include "sections.h"
#include "source_reference.h"

using namespace quellmark;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

// The lines of the whole output at once, without the log's bookkeeping.
std::vector<std::u16string> plainReading(std::string_view bytes)
{
    std::vector<std::u16string> lines;
    const auto addLine = [&](std::string_view line) {
        do {
            const std::size_t length = line.size() > OutputLog::kLongestLine
                ? characterSafeCut(line, OutputLog::kLongestLine)
                : line.size();
            lines.push_back(decodeConsoleLine(line.substr(0, length)));
            line.remove_prefix(length);
        } while (!line.empty());
    };
    for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos;) {
        addLine(bytes.substr(0, end > 0 && bytes[end - 1] == '\r' ? end - 1 : end));
        bytes.remove_prefix(end + 1);
    }
    if (!bytes.empty())
        addLine(bytes);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    OutputLog log;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        log.append(bytes.substr(at, piece));
    log.finish();
    const OutputLog::Batch batch = log.take();
    require(batch.finished && batch.waiting == 0 && batch.lineCount == batch.lines.size());

    require(batch.lines == plainReading(bytes));
    for (const std::u16string &line : batch.lines) {
        if (const std::optional<SourceReference> reference = findSourceReference(line)) {
            require(reference->section < kSectionCount);
            require(reference->start + reference->length <= line.size());
            require(reference->line >= 0 && reference->column >= 0);
        }
    }
    return 0;
}
