/*
 * Turns offsets in a row into x positions and back by adding up advances from the row's start. A
 * row of up to 256 code units is walked from its start; the first look at a longer one stores
 * marks, and the walks begin at the last mark before their target. Marks are kept by row number
 * alone, so a ruler must be given the same text for a row each time.
 */
#include "row_ruler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QString>

namespace quellmark {

namespace {

// Characters between marks: what a look at a row walks at most before the
// characters it asked for.
constexpr std::size_t kMarkSpacing = 256;
constexpr float kUnmeasured = -1;

bool isPair(std::u16string_view text, std::size_t offset)
{
    return offset + 1 < text.size() && QChar::isHighSurrogate(text[offset]) && QChar::isLowSurrogate(text[offset + 1]);
}

} // namespace

RowRuler::RowRuler(const QFont &font, qreal tabStop)
    : m_metrics(font)
    , m_tabStop(std::max(tabStop, qreal(1)))
    , m_advances(0x10000, kUnmeasured)
{
}

qreal RowRuler::advance(std::u16string_view text, std::size_t offset, qreal x, std::size_t *units)
{
    const char16_t c = text[offset];
    *units = 1;
    // A tab that stands on a stop takes a full one: with stops every 40, x 50 gives 30 and x 40
    // gives 40.
    if (c == u'\t')
        return (std::floor(x / m_tabStop) + 1) * m_tabStop - x;
    if (isPair(text, offset)) {
        *units = 2;
        return m_metrics.horizontalAdvance(QString(reinterpret_cast<const QChar *>(text.data() + offset), 2));
    }
    float &known = m_advances[c];
    if (known == kUnmeasured)
        known = float(m_metrics.horizontalAdvance(QChar(c)));
    return known;
}

const std::vector<RowRuler::Mark> &RowRuler::marksOf(int row, std::u16string_view text)
{
    auto [found, added] = m_marks.try_emplace(row);
    std::vector<Mark> &marks = found->second;
    if (!added)
        return marks;
    marks.reserve(text.size() / kMarkSpacing + 2);
    qreal x = 0;
    std::size_t units = 1;
    for (std::size_t offset = 0; offset < text.size(); offset += units) {
        // A pair can straddle the spacing: if units 255 and 256 are one, the mark goes to 257, not
        // into its middle.
        if (offset >= marks.size() * kMarkSpacing)
            marks.push_back({offset, x});
        x += advance(text, offset, x, &units);
    }
    // With the end marked too, width() of a long row needs no walk.
    marks.push_back({text.size(), x});
    return marks;
}

RowRuler::Mark RowRuler::markBefore(int row, std::u16string_view text, qreal x, std::size_t offset)
{
    if (text.size() <= kMarkSpacing)
        return {};
    const std::vector<Mark> &marks = marksOf(row, text);
    const auto after = std::partition_point(marks.begin(), marks.end(), [&](const Mark &mark) {
        return mark.x <= x && mark.offset <= offset;
    });
    return *(after - 1);
}

RowRuler::Run RowRuler::inSight(int row, std::u16string_view text, qreal left, qreal right)
{
    Mark at = markBefore(row, text, left, text.size());
    std::size_t units = 1;
    qreal step = 0;
    // Skips what ends at or before left: with characters 10 wide and left 25, the run starts at
    // offset 2, x 20.
    while (at.offset < text.size() && at.x + (step = advance(text, at.offset, at.x, &units)) <= left) {
        at.x += step;
        at.offset += units;
    }
    Run run{at.offset, at.offset, at.x};
    qreal x = at.x;
    while (run.end < text.size() && x < right) {
        x += advance(text, run.end, x, &units);
        run.end += units;
    }
    return run;
}

qreal RowRuler::xOf(int row, std::u16string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    // The largest x leaves the offset alone to choose the mark. An offset inside a pair gives the
    // x after the pair.
    Mark at = markBefore(row, text, std::numeric_limits<qreal>::max(), offset);
    std::size_t units = 1;
    while (at.offset < offset) {
        at.x += advance(text, at.offset, at.x, &units);
        at.offset += units;
    }
    return at.x;
}

std::size_t RowRuler::offsetAt(int row, std::u16string_view text, qreal x)
{
    return inSight(row, text, x, x).start;
}

qreal RowRuler::width(int row, std::u16string_view text)
{
    return xOf(row, text, text.size());
}

} // namespace quellmark
