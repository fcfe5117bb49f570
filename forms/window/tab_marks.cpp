#include "tab_marks.h"

#include <QAction>
#include <QTabBar>
#include <QTabWidget>

#include "latin1.h"
#include "mark_icons.h"
#include "outside_changes.h"

namespace quellmark {

TabMarks::TabMarks(QTabWidget *pages, const OutsideChanges &outsideChanges)
    : QObject(pages)
    , m_pages(pages)
    , m_outsideChanges(outsideChanges)
    , m_unsavedEdits(unsavedEditsMark())
    , m_outsideChange(outsideChangeMark())
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        m_sheets[i] = pages->findChild<QWidget *>(latin1(kSections[i].sheet));
        m_saveItems[i] = pages->window()->findChild<QAction *>(latin1(kSections[i].saveItem));
        connect(m_saveItems[i], &QAction::enabledChanged, this, &TabMarks::showMarks);
    }
    // No taller than the captions' letters: a marked tab is no taller than
    // the others, and the pages keep their height.
    const int side = pages->tabBar()->fontMetrics().height();
    pages->tabBar()->setIconSize(QSize(side, side));
    connect(&outsideChanges, &OutsideChanges::noticeShownChanged, this, &TabMarks::showMarks);
}

// A notice outweighs the dot: it waits for the author's answer.
void TabMarks::showMarks()
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const Mark mark = m_outsideChanges.noticeShown(i) ? Mark::OutsideChange
                          : m_saveItems[i]->isEnabled()   ? Mark::NotSaved
                                                          : Mark::None;
        if (mark == m_shown[i])
            continue;
        m_shown[i] = mark;
        m_pages->setTabIcon(m_pages->indexOf(m_sheets[i]), mark == Mark::OutsideChange ? m_outsideChange
                                                           : mark == Mark::NotSaved     ? m_unsavedEdits
                                                                                        : QIcon());
    }
}

} // namespace quellmark
