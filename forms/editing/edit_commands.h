#pragma once

#include <QList>
#include <QObject>

#include "text_search.h"

class FindDialog;
class QAction;
class QMainWindow;
class QPlainTextEdit;
class QTabWidget;
class SectionEditor;

namespace Ui {
class TForm1;
}

// The Edit menu: its keys, and its commands on the current section's
// editor, enabled as that editor allows, or on all five when a search is to
// go through them all.
class EditCommands : public QObject
{
    Q_OBJECT

public:
    EditCommands(const Ui::TForm1 &ui, QMainWindow *window);

private:
    void bindKeys(const Ui::TForm1 &ui);
    void bindEditing(const Ui::TForm1 &ui);
    void bindSearching(const Ui::TForm1 &ui);
    void followEditorOnScreen();
    void enableEditingItems();
    FindDialog *findDialog();

    QList<QPlainTextEdit *> editors() const;
    SectionEditor *currentEditor() const;
    QList<QPlainTextEdit *> searchScope();

    bool queryReady();
    void find(quellmark::SearchDirection direction);
    void replace();
    void replaceAll();
    void goToLine();

    QMainWindow *m_window;
    QTabWidget *m_pages;
    QAction *m_undo;
    QAction *m_redo;
    QAction *m_cut;
    QAction *m_copy;
    QAction *m_findNext;
    QAction *m_findPrevious;
    FindDialog *m_findDialog = nullptr;
    quellmark::PendingMatches m_pendingMatches;
};
