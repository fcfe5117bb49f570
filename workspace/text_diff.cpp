#include "text_diff.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>

#include <dtl.hpp>

#include "charmap.h"

namespace quellmark {

namespace {

// How much work a comparison may take: lines looked at to find anchors, and
// points of dtl's searches for lines and for characters (about 50 ns each;
// one search stops by itself at 2 million). Together they take a second at
// most.
constexpr std::size_t kAnchorWork = 50'000'000;
constexpr std::size_t kLineSearchWork = 10'000'000;
constexpr std::size_t kCharSearchWork = 4'000'000;

// Changed characters this close together are marked as one run: a single
// equal character between two changes reads as chance, not as kept text.
constexpr std::size_t kShortestKeptRun = 3;

class WorkBudget
{
public:
    explicit WorkBudget(std::size_t steps)
        : m_left(steps)
    {
    }
    bool spent() const { return m_left == 0; }
    bool allows(std::size_t steps) const { return steps <= m_left; }
    void spend(std::size_t steps) { m_left -= std::min(m_left, steps); }

private:
    std::size_t m_left;
};

enum class Edit { Keep, Remove, Add };

// The most points dtl's search visits for sequences of these lengths: for p
// removals beyond the difference in length, (p + 1) * (|M - N| + p + 1), and
// past dtl::MAX_CORDINATES_SIZE it stops.
std::size_t searchPoints(std::size_t m, std::size_t n, std::size_t extraRemovals)
{
    const std::size_t sizeDifference = m > n ? m - n : n - m;
    const std::size_t most = std::size_t(dtl::MAX_CORDINATES_SIZE) + m + n;
    const std::size_t rows = extraRemovals + 1;
    const std::size_t columns = sizeDifference + extraRemovals + 1;
    return rows > most / columns ? most : std::min(most, rows * columns);
}

std::size_t mostSearchPoints(std::size_t m, std::size_t n)
{
    return searchPoints(m, n, std::min(m, n));
}

// dtl's shortest edit script of `a` into `b`, as runs: onRun(Edit, count).
// Past its limit of points, dtl removes and adds the rest whole. Returns the
// points its search visited.
template<typename Sequence, typename OnRun>
std::size_t shortestEdits(const Sequence &a, const Sequence &b, OnRun &&onRun)
{
    dtl::Diff<typename Sequence::value_type, Sequence> diff(a, b);
    // Past the limit, the rest whole, rather than a new search from where
    // the last one stopped.
    diff.onUnserious();
    diff.compose();
    Edit runEdit = Edit::Keep;
    std::size_t runLength = 0;
    std::size_t edits = 0;
    for (const auto &[element, info] : diff.getSes().getSequence()) {
        const Edit edit = info.type == dtl::SES_DELETE ? Edit::Remove : info.type == dtl::SES_ADD ? Edit::Add : Edit::Keep;
        if (edit != Edit::Keep)
            ++edits;
        if (edit != runEdit && runLength != 0) {
            onRun(runEdit, runLength);
            runLength = 0;
        }
        runEdit = edit;
        ++runLength;
    }
    if (runLength != 0)
        onRun(runEdit, runLength);
    const std::size_t sizeDifference = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    return searchPoints(a.size(), b.size(), std::min((edits - sizeDifference) / 2, std::min(a.size(), b.size())));
}

using LineId = std::uint32_t;

// Gives every distinct line a number, the same in both texts: the comparison
// then works on numbers. The hash only finds a line; its text tells it apart.
class LineNumbering
{
public:
    explicit LineNumbering(std::size_t lineCount)
        : m_slots(std::bit_ceil(std::max<std::size_t>(lineCount * 2, 16)))
    {
        m_lines.reserve(lineCount);
    }

    std::vector<LineId> numbers(TextLines lines)
    {
        std::vector<std::size_t> hashes(lines.size());
        std::transform(lines.begin(), lines.end(), hashes.begin(), std::hash<std::u16string_view>{});
        // The table of a large text is larger than the processor's caches:
        // a line's slot is asked for some lines before it is needed.
        constexpr std::size_t kAhead = 16;
        std::vector<LineId> ids(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i + kAhead < lines.size())
                __builtin_prefetch(&m_slots[hashes[i + kAhead] & (m_slots.size() - 1)]);
            ids[i] = number(lines[i], hashes[i]);
        }
        return ids;
    }

    std::size_t count() const { return m_lines.size(); }

private:
    LineId number(std::u16string_view line, std::size_t hash)
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.id == kFree) {
                slot = {std::uint32_t(hash), LineId(m_lines.size())};
                m_lines.push_back(line);
                return slot.id;
            }
            if (slot.hash == std::uint32_t(hash) && m_lines[slot.id] == line)
                return slot.id;
        }
    }

    static constexpr LineId kFree = std::numeric_limits<LineId>::max();
    struct Slot
    {
        std::uint32_t hash = 0;
        LineId id = kFree;
    };
    std::vector<Slot> m_slots;
    std::vector<std::u16string_view> m_lines;
};

// Collects runs of kept, removed and added lines into blocks: removals and
// additions between two kept runs make one block.
class BlockBuilder
{
public:
    void keep(std::size_t count)
    {
        if (count == 0)
            return;
        flushChange();
        if (!m_blocks.empty() && m_blocks.back().kind == DiffKind::Equal) {
            m_blocks.back().oldLines.count += count;
            m_blocks.back().newLines.count += count;
        } else {
            m_blocks.push_back({DiffKind::Equal, {m_oldAt, count}, {m_newAt, count}, {}});
        }
        m_oldAt += count;
        m_newAt += count;
    }
    void remove(std::size_t count) { m_removed += count; }
    void add(std::size_t count) { m_added += count; }

    std::vector<DiffBlock> finish()
    {
        flushChange();
        return std::move(m_blocks);
    }

private:
    void flushChange()
    {
        if (m_removed == 0 && m_added == 0)
            return;
        const DiffKind kind = m_added == 0 ? DiffKind::Removed : m_removed == 0 ? DiffKind::Added : DiffKind::Changed;
        m_blocks.push_back({kind, {m_oldAt, m_removed}, {m_newAt, m_added}, {}});
        m_oldAt += m_removed;
        m_newAt += m_added;
        m_removed = 0;
        m_added = 0;
    }

    std::vector<DiffBlock> m_blocks;
    std::size_t m_oldAt = 0;
    std::size_t m_newAt = 0;
    std::size_t m_removed = 0;
    std::size_t m_added = 0;
};

// Line numbers compared as patience diff does: lines that occur once in
// each stretch anchor it, in the longest run of them that keeps its order in
// both texts, and the stretches between anchors are compared the same way.
// A stretch without such lines gets dtl's shortest edit script.
class LineComparison
{
public:
    LineComparison(std::vector<LineId> oldIds, std::vector<LineId> newIds, std::size_t distinct, BlockBuilder &blocks)
        : m_old(std::move(oldIds))
        , m_new(std::move(newIds))
        , m_occurrences(distinct)
        , m_blocks(blocks)
    {
    }

    void run()
    {
        m_pending.push_back({0, m_old.size(), 0, m_new.size(), false});
        while (!m_pending.empty()) {
            const Part part = m_pending.back();
            m_pending.pop_back();
            if (part.equal)
                m_blocks.keep(part.oldEnd - part.oldStart);
            else
                compare(part);
        }
    }

private:
    // Lines [oldStart, oldEnd) against [newStart, newEnd), or lines known to
    // be equal. Parts wait on a stack, the next one on top: a recursion over
    // them could go as deep as the texts are long.
    struct Part
    {
        std::size_t oldStart;
        std::size_t oldEnd;
        std::size_t newStart;
        std::size_t newEnd;
        bool equal;
    };

    struct Occurrences
    {
        std::uint8_t inOld = 0; // counted up to 2: once, or more often
        std::uint8_t inNew = 0;
        std::uint32_t newAt = 0;
    };

    struct Match
    {
        std::size_t oldAt;
        std::size_t newAt;
    };

    enum class Anchoring { Anchored, NoAnchor, NothingShared };

    void compare(Part part)
    {
        std::size_t prefix = 0;
        while (part.oldStart < part.oldEnd && part.newStart < part.newEnd && m_old[part.oldStart] == m_new[part.newStart]) {
            ++part.oldStart;
            ++part.newStart;
            ++prefix;
        }
        m_blocks.keep(prefix);
        std::size_t suffix = 0;
        while (part.oldStart < part.oldEnd && part.newStart < part.newEnd && m_old[part.oldEnd - 1] == m_new[part.newEnd - 1]) {
            --part.oldEnd;
            --part.newEnd;
            ++suffix;
        }
        if (suffix != 0)
            m_pending.push_back({part.oldEnd, part.oldEnd + suffix, part.newEnd, part.newEnd + suffix, true});

        if (part.oldStart == part.oldEnd || part.newStart == part.newEnd || m_anchorWork.spent()) {
            m_blocks.remove(part.oldEnd - part.oldStart);
            m_blocks.add(part.newEnd - part.newStart);
            return;
        }
        switch (anchor(part)) {
        case Anchoring::Anchored:
            break;
        case Anchoring::NothingShared:
            m_blocks.remove(part.oldEnd - part.oldStart);
            m_blocks.add(part.newEnd - part.newStart);
            break;
        case Anchoring::NoAnchor:
            if (m_searchWork.allows(mostSearchPoints(part.oldEnd - part.oldStart, part.newEnd - part.newStart))) {
                editScript(part);
            } else {
                m_blocks.remove(part.oldEnd - part.oldStart);
                m_blocks.add(part.newEnd - part.newStart);
            }
            break;
        }
    }

    Anchoring anchor(const Part &part)
    {
        m_anchorWork.spend(2 * (part.oldEnd - part.oldStart + part.newEnd - part.newStart));
        for (std::size_t i = part.oldStart; i < part.oldEnd; ++i) {
            Occurrences &seen = m_occurrences[m_old[i]];
            if (seen.inOld < 2)
                ++seen.inOld;
        }
        for (std::size_t i = part.newStart; i < part.newEnd; ++i) {
            Occurrences &seen = m_occurrences[m_new[i]];
            if (seen.inNew < 2)
                ++seen.inNew;
            seen.newAt = std::uint32_t(i);
        }
        bool shared = false;
        m_matches.clear();
        for (std::size_t i = part.oldStart; i < part.oldEnd; ++i) {
            const Occurrences &seen = m_occurrences[m_old[i]];
            shared = shared || seen.inNew != 0;
            if (seen.inOld == 1 && seen.inNew == 1)
                m_matches.push_back({i, seen.newAt});
        }
        for (std::size_t i = part.oldStart; i < part.oldEnd; ++i)
            m_occurrences[m_old[i]] = {};
        for (std::size_t i = part.newStart; i < part.newEnd; ++i)
            m_occurrences[m_new[i]] = {};
        if (!shared)
            return Anchoring::NothingShared;
        if (m_matches.empty())
            return Anchoring::NoAnchor;

        // The stretches between anchors, last first, so that the first comes off
        // the stack first; anchors next to each other make one equal part.
        const std::vector<std::size_t> anchors = longestIncreasingRun();
        std::size_t oldEnd = part.oldEnd;
        std::size_t newEnd = part.newEnd;
        for (std::size_t k = anchors.size(); k-- > 0;) {
            const Match last = m_matches[anchors[k]];
            while (k > 0 && m_matches[anchors[k - 1]].oldAt + 1 == m_matches[anchors[k]].oldAt
                   && m_matches[anchors[k - 1]].newAt + 1 == m_matches[anchors[k]].newAt)
                --k;
            const Match first = m_matches[anchors[k]];
            pushDiffering(last.oldAt + 1, oldEnd, last.newAt + 1, newEnd);
            m_pending.push_back({first.oldAt, last.oldAt + 1, first.newAt, last.newAt + 1, true});
            oldEnd = first.oldAt;
            newEnd = first.newAt;
        }
        pushDiffering(part.oldStart, oldEnd, part.newStart, newEnd);
        return Anchoring::Anchored;
    }

    void pushDiffering(std::size_t oldStart, std::size_t oldEnd, std::size_t newStart, std::size_t newEnd)
    {
        if (oldStart != oldEnd || newStart != newEnd)
            m_pending.push_back({oldStart, oldEnd, newStart, newEnd, false});
    }

    // The matches, in the order of the old text, whose places in the new
    // text rise the longest way: their indices.
    std::vector<std::size_t> longestIncreasingRun() const
    {
        std::vector<std::size_t> tails;
        std::vector<std::size_t> previous(m_matches.size());
        for (std::size_t i = 0; i < m_matches.size(); ++i) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), m_matches[i].newAt,
                                             [&](std::size_t tail, std::size_t newAt) { return m_matches[tail].newAt < newAt; });
            previous[i] = at == tails.begin() ? i : *(at - 1);
            if (at == tails.end())
                tails.push_back(i);
            else
                *at = i;
        }
        std::vector<std::size_t> run(tails.size());
        std::size_t i = tails.empty() ? 0 : tails.back();
        for (std::size_t k = run.size(); k-- > 0;) {
            run[k] = i;
            i = previous[i];
        }
        return run;
    }

    void editScript(const Part &part)
    {
        const std::vector<LineId> a(m_old.begin() + std::ptrdiff_t(part.oldStart), m_old.begin() + std::ptrdiff_t(part.oldEnd));
        const std::vector<LineId> b(m_new.begin() + std::ptrdiff_t(part.newStart), m_new.begin() + std::ptrdiff_t(part.newEnd));
        m_searchWork.spend(shortestEdits(a, b, [&](Edit edit, std::size_t count) {
            switch (edit) {
            case Edit::Keep:
                m_blocks.keep(count);
                break;
            case Edit::Remove:
                m_blocks.remove(count);
                break;
            case Edit::Add:
                m_blocks.add(count);
                break;
            }
        }));
    }

    const std::vector<LineId> m_old;
    const std::vector<LineId> m_new;
    std::vector<Occurrences> m_occurrences;
    std::vector<Match> m_matches;
    std::vector<Part> m_pending;
    BlockBuilder &m_blocks;
    WorkBudget m_anchorWork{kAnchorWork};
    WorkBudget m_searchWork{kLineSearchWork};
};

// A stretch of changed characters in both lines, [start, end) in each.
struct CharChange
{
    std::size_t oldStart;
    std::size_t oldEnd;
    std::size_t newStart;
    std::size_t newEnd;
};

std::vector<CharChange> charChanges(std::u16string_view oldLine, std::u16string_view newLine, WorkBudget &budget)
{
    std::size_t prefix = 0;
    while (prefix < oldLine.size() && prefix < newLine.size() && oldLine[prefix] == newLine[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < oldLine.size() - prefix && suffix < newLine.size() - prefix
           && oldLine[oldLine.size() - 1 - suffix] == newLine[newLine.size() - 1 - suffix])
        ++suffix;
    const std::u16string_view oldMiddle = oldLine.substr(prefix, oldLine.size() - prefix - suffix);
    const std::u16string_view newMiddle = newLine.substr(prefix, newLine.size() - prefix - suffix);
    if (oldMiddle.empty() || newMiddle.empty() || !budget.allows(mostSearchPoints(oldMiddle.size(), newMiddle.size())))
        return {{prefix, prefix + oldMiddle.size(), prefix, prefix + newMiddle.size()}};

    std::vector<CharChange> changes;
    std::size_t oldAt = prefix;
    std::size_t newAt = prefix;
    budget.spend(shortestEdits(oldMiddle, newMiddle, [&](Edit edit, std::size_t count) {
        if (edit == Edit::Keep) {
            oldAt += count;
            newAt += count;
            return;
        }
        if (changes.empty() || changes.back().oldEnd + kShortestKeptRun <= oldAt)
            changes.push_back({oldAt, oldAt, newAt, newAt});
        (edit == Edit::Remove ? oldAt : newAt) += count;
        changes.back().oldEnd = oldAt;
        changes.back().newEnd = newAt;
    }));
    return changes;
}

ChangedLinePair compareChars(std::u16string_view oldLine, std::u16string_view newLine, WorkBudget &budget)
{
    ChangedLinePair pair;
    if (oldLine.size() > kLongestComparedLine || newLine.size() > kLongestComparedLine)
        return pair;
    pair.charsCompared = true;
    for (const CharChange &change : charChanges(oldLine, newLine, budget)) {
        if (change.oldEnd != change.oldStart)
            pair.oldChars.push_back({change.oldStart, change.oldEnd - change.oldStart});
        if (change.newEnd != change.newStart)
            pair.newChars.push_back({change.newStart, change.newEnd - change.newStart});
    }
    return pair;
}

} // namespace

std::vector<std::u16string_view> splitEditorLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isEditorLineBreak(text[i])) {
            lines.push_back(text.substr(lineStart, i - lineStart));
            lineStart = i + 1;
        }
    }
    if (lineStart != text.size())
        lines.push_back(text.substr(lineStart));
    return lines;
}

TextDiff diffTexts(TextLines oldLines, TextLines newLines)
{
    // Most comparisons are of texts alike at both ends; those lines are
    // not even numbered.
    const std::size_t shorter = std::min(oldLines.size(), newLines.size());
    std::size_t prefix = 0;
    while (prefix < shorter && oldLines[prefix] == newLines[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && oldLines[oldLines.size() - 1 - suffix] == newLines[newLines.size() - 1 - suffix])
        ++suffix;

    BlockBuilder builder;
    builder.keep(prefix);
    const TextLines oldMiddle = oldLines.subspan(prefix, oldLines.size() - prefix - suffix);
    const TextLines newMiddle = newLines.subspan(prefix, newLines.size() - prefix - suffix);
    LineNumbering numbering(oldMiddle.size() + newMiddle.size());
    std::vector<LineId> oldIds = numbering.numbers(oldMiddle);
    std::vector<LineId> newIds = numbering.numbers(newMiddle);
    LineComparison(std::move(oldIds), std::move(newIds), numbering.count(), builder).run();
    builder.keep(suffix);

    TextDiff diff;
    diff.blocks = builder.finish();
    WorkBudget charWork(kCharSearchWork);
    for (DiffBlock &block : diff.blocks) {
        if (block.kind == DiffKind::Equal)
            continue;
        ++diff.changes;
        diff.linesRemoved += block.oldLines.count;
        diff.linesAdded += block.newLines.count;
        if (block.kind != DiffKind::Changed || std::max(block.oldLines.count, block.newLines.count) > kLongestComparedBlock)
            continue;
        const std::size_t pairs = std::min(block.oldLines.count, block.newLines.count);
        block.linePairs.reserve(pairs);
        for (std::size_t i = 0; i < pairs; ++i)
            block.linePairs.push_back(compareChars(oldLines[block.oldLines.start + i], newLines[block.newLines.start + i], charWork));
    }
    return diff;
}

} // namespace quellmark
