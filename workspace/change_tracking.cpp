#include "change_tracking.h"

namespace quellmark {

namespace {

void setRow(CommandStates &states, std::size_t row, bool enabled)
{
    states.setEnabled(row, Command::Revert, enabled);
    states.setEnabled(row, Command::Save, enabled);
}

void markSectionsClean(CommandStates &states)
{
    for (std::size_t row = 0; row < kSectionCount; ++row)
        setRow(states, row, false);
}

} // namespace

void markChanged(CommandStates &states, std::size_t row)
{
    states.setEnabled(row, Command::Save, true);
    states.setEnabled(row, Command::Revert, true);
    states.setEnabled(kAllRow, Command::Save, true);
    states.setEnabled(kAllRow, Command::Revert, true);
}

void markSectionClean(CommandStates &states, std::size_t row)
{
    setRow(states, row, false);
}

void markLoaded(CommandStates &states)
{
    markSectionsClean(states);
    setRow(states, kAllRow, false);
}

void markAllClean(CommandStates &states)
{
    markSectionsClean(states);
    states.setEnabled(kAllRow, Command::Save, false);
    states.setEnabled(kAllRow, Command::Revert, false);
}

void markReloaded(CommandStates &states, std::size_t row, bool allWasChanged)
{
    setRow(states, row, false);
    setRow(states, kAllRow, allWasChanged);
}

bool hasUnsavedEdits(const CommandStates &states)
{
    return states.isEnabled(kAllRow, Command::Revert);
}

} // namespace quellmark
