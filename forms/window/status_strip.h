#pragma once

#include <array>

#include <QWidget>

#include "sections.h"

class QAction;
class QLabel;
class QTabWidget;
class SectionEditor;

namespace Ui {
class TForm1;
}

namespace quellmark {

class Workspace;

// One line that says where the author is: the mission folder's name (its
// full path as the tooltip), how many sections are not saved, as their Save
// commands and quitting count them (nothing when none are), and the caret's
// line and column in the section on screen. It lies in the strip that the
// window leaves under the tabs, as wide as the tabs' pages; where the
// window's frame and menu bar leave that strip no room for a line, it lies
// beside the tabs. Either way it takes no room from the editors.
class StatusStrip : public QWidget
{
    Q_OBJECT

public:
    StatusStrip(const Ui::TForm1 &ui, Workspace &workspace);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFolder();
    void showUnsaved();
    void showCaret();
    void place();
    void arrange();
    SectionEditor *currentEditor() const;

    const Workspace &m_workspace;
    std::array<QAction *, kSectionCount> m_saveItems{};
    QTabWidget *m_pages;
    QLabel *m_folder;
    QLabel *m_unsaved;
    QLabel *m_caret;
    QString m_folderName;
};

} // namespace quellmark
