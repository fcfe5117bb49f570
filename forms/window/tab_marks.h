#pragma once

#include <array>

#include <QIcon>
#include <QObject>

#include "sections.h"

class QAction;
class QTabWidget;

namespace quellmark {

class OutsideChanges;

// Marks beside the tabs' captions, which stay as they are: a section that is
// not saved, as its Save command and quitting count it (edited, or its file
// gone), shows a dot, and one whose file another program changed shows the
// mark of the notice that says so, until the author answers it; so a change
// in a tab not on screen is seen too.
class TabMarks : public QObject
{
    Q_OBJECT

public:
    TabMarks(QTabWidget *pages, const OutsideChanges &outsideChanges);

private:
    enum class Mark { None, NotSaved, OutsideChange };

    void showMarks();

    QTabWidget *m_pages;
    const OutsideChanges &m_outsideChanges;
    std::array<QWidget *, kSectionCount> m_sheets{};
    std::array<QAction *, kSectionCount> m_saveItems{};
    std::array<Mark, kSectionCount> m_shown{};
    QIcon m_unsavedEdits;
    QIcon m_outsideChange;
};

} // namespace quellmark
