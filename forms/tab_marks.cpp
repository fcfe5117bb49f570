#include "tab_marks.h"

#include <QTabBar>
#include <QTabWidget>

#include "latin1.h"
#include "mark_icons.h"
#include "outside_changes.h"
#include "workspace.h"

namespace quellmark {

TabMarks::TabMarks(QTabWidget *pages, Workspace &workspace, const OutsideChanges &outsideChanges)
    : QObject(pages)
    , m_pages(pages)
    , m_workspace(workspace)
    , m_outsideChanges(outsideChanges)
    , m_unsavedEdits(unsavedEditsMark())
    , m_outsideChange(outsideChangeMark())
{
    for (std::size_t i = 0; i < kSectionCount; ++i)
        m_sheets[i] = pages->findChild<QWidget *>(latin1(kSections[i].sheet));
    // No taller than the captions' letters: a marked tab is no taller than
    // the others, and the pages keep their height.
    const int side = pages->tabBar()->fontMetrics().height();
    pages->tabBar()->setIconSize(QSize(side, side));
    workspace.addChangeListener([this] { showMarks(); });
    connect(&outsideChanges, &OutsideChanges::noticeShownChanged, this, &TabMarks::showMarks);
}

// A notice outweighs the dot: it waits for the author's answer.
void TabMarks::showMarks()
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const Mark mark = m_outsideChanges.noticeShown(i) ? Mark::OutsideChange
                          : m_workspace.isEdited(i)       ? Mark::UnsavedEdits
                                                          : Mark::None;
        if (mark == m_shown[i])
            continue;
        m_shown[i] = mark;
        m_pages->setTabIcon(m_pages->indexOf(m_sheets[i]), mark == Mark::OutsideChange ? m_outsideChange
                                                           : mark == Mark::UnsavedEdits ? m_unsavedEdits
                                                                                        : QIcon());
    }
}

} // namespace quellmark
