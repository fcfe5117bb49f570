#pragma once

#include <array>

#include <QIcon>
#include <QObject>

#include "sections.h"

class QTabWidget;

namespace quellmark {

class OutsideChanges;
class Workspace;

// Marks beside the tabs' captions, which stay as they are: a section with
// edits that are not saved shows a dot, and one whose file another program
// changed shows the mark of the notice that says so, until the author
// answers it; so a change in a tab not on screen is seen too.
class TabMarks : public QObject
{
    Q_OBJECT

public:
    TabMarks(QTabWidget *pages, Workspace &workspace, const OutsideChanges &outsideChanges);

private:
    enum class Mark { None, UnsavedEdits, OutsideChange };

    void showMarks();

    QTabWidget *m_pages;
    const Workspace &m_workspace;
    const OutsideChanges &m_outsideChanges;
    std::array<QWidget *, kSectionCount> m_sheets{};
    std::array<Mark, kSectionCount> m_shown{};
    QIcon m_unsavedEdits;
    QIcon m_outsideChange;
};

} // namespace quellmark
