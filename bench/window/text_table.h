#pragma once

#include <string>
#include <vector>

namespace quellmark::bench {

// Rows of cells printed in aligned columns: the first column to the left,
// the others to the right.
class TextTable
{
public:
    void addRow(std::vector<std::string> cells) { m_rows.push_back(std::move(cells)); }
    void addGap() { m_rows.emplace_back(); }
    std::string text() const;

private:
    std::vector<std::vector<std::string>> m_rows;
};

std::string fixed(double value, int decimals);

} // namespace quellmark::bench
