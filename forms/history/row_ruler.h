#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QFontMetricsF>

namespace quellmark {

// Where a row's characters stand across a pane, found from each character's
// advance in the pane's font without laying the row out: a line of a
// million characters costs one pass over it, once, and then a few hundred
// characters' walk wherever it is looked at. Tabs reach the next tab stop
// from the row's start. Kerning is not counted, which moves a character by
// a fraction of a pixel at most.
class RowRuler
{
public:
    // Characters [start, end) of a row, the first standing at x.
    struct Run
    {
        std::size_t start = 0;
        std::size_t end = 0;
        qreal x = 0;
    };

    RowRuler(const QFont &font, qreal tabStop);

    // The characters that stand, whole or in part, between left and right.
    Run inSight(int row, std::u16string_view text, qreal left, qreal right);
    // Where the character at `offset` starts.
    qreal xOf(int row, std::u16string_view text, std::size_t offset);
    // The character under x; the row's length past its end.
    std::size_t offsetAt(int row, std::u16string_view text, qreal x);
    qreal width(int row, std::u16string_view text);

private:
    // Where the character at an offset stands.
    struct Mark
    {
        std::size_t offset = 0;
        qreal x = 0;
    };

    // The last mark at or before x, or before offset.
    Mark markBefore(int row, std::u16string_view text, qreal x, std::size_t offset);
    const std::vector<Mark> &marksOf(int row, std::u16string_view text);
    // The advance of the character at `offset` standing at x, and how many
    // code units it takes.
    qreal advance(std::u16string_view text, std::size_t offset, qreal x, std::size_t *units);

    QFontMetricsF m_metrics;
    qreal m_tabStop;
    std::vector<float> m_advances;
    // The marks of the rows longer than the spacing of marks, once looked at.
    std::unordered_map<int, std::vector<Mark>> m_marks;
};

} // namespace quellmark
