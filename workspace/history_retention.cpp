#include "history_retention.h"

#include <array>
#include <set>
#include <string_view>

#include "sections.h"

namespace quellmark {

std::vector<bool> retainedCandidates(const std::vector<RetentionCandidate> &oldestFirst, std::int64_t now,
                                     const HistoryRetention &rules)
{
    std::vector<std::size_t> mustKeep;
    std::vector<std::size_t> wanted;
    std::vector<std::size_t> others;
    std::array<std::size_t, kSectionCount> newer{};
    const std::int64_t keptSince = now - rules.keptSeconds;
    for (std::size_t i = oldestFirst.size(); i-- > 0;) {
        const RetentionCandidate &candidate = oldestFirst[i];
        const bool newest = newer[candidate.section]++ < rules.newestPerSection;
        if (candidate.mustKeep)
            mustKeep.push_back(i);
        else if (newest || candidate.time >= keptSince)
            wanted.push_back(i);
        else
            others.push_back(i);
    }

    std::vector<bool> kept(oldestFirst.size(), false);
    std::set<std::string_view> countedTexts;
    std::uint64_t total = 0;
    const auto keep = [&](std::size_t i, bool whateverItTakes) {
        const RetentionCandidate &candidate = oldestFirst[i];
        const bool newText = !countedTexts.contains(candidate.textName);
        const std::uint64_t cost = candidate.recordBytes + (newText ? candidate.textBytes : 0);
        if (!whateverItTakes && total + cost > rules.byteLimit)
            return false;
        kept[i] = true;
        total += cost;
        countedTexts.insert(candidate.textName);
        return true;
    };
    for (const std::size_t i : mustKeep)
        keep(i, true);
    for (const std::vector<std::size_t> *newestFirst : {&wanted, &others}) {
        for (const std::size_t i : *newestFirst) {
            if (!keep(i, false))
                return kept;
        }
    }
    return kept;
}

} // namespace quellmark
