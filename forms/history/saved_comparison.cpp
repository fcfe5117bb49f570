/*
 * Adds a File menu item that compares the section on the current page with its file. Triggering it
 * finds the section through its editor, reads and decodes the file's bytes, and opens a compare
 * window on both texts.
 */
#include "saved_comparison.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTextDocument>

#include "compare_window.h"
#include "error_display.h"
#include "io_error.h"
#include "utf16_text.h"
#include "latin1.h"
#include "workspace.h"

namespace quellmark {

// The tab widget is looked up here, once, so it must already exist in the window under that object
// name.
SavedComparison::SavedComparison(QMainWindow *window, QMenu *fileMenu, QAction *before, const Workspace &workspace)
    : QObject(window)
    , m_window(window)
    , m_pages(window->findChild<QTabWidget *>(QStringLiteral("PageControl1")))
    , m_workspace(workspace)
{
    auto *item = new QAction(tr("Compare with Saved"), window);
    item->setObjectName(QStringLiteral("CompareWithSaved"));
    fileMenu->insertAction(before, item);
    connect(item, &QAction::triggered, this, &SavedComparison::compareShownSection);
}

void SavedComparison::compareShownSection()
{
    runReportingErrors(m_window, [this] {
        for (std::size_t i = 0; i < kSectionCount; ++i) {
            auto *editor = m_window->findChild<QPlainTextEdit *>(latin1(kSections[i].editor));
            // The editor may sit deeper in the page than a direct child. The first section that
            // matches is compared; with none, nothing opens.
            if (m_pages->currentWidget()->isAncestorOf(editor)) {
                compareSection(i, editor);
                return;
            }
        }
    });
}

void SavedComparison::compareSection(std::size_t section, QPlainTextEdit *editor)
{
    const QString fileName = latin1(kSections[section].fileName);
    const QString name = latin1(kSections[section].name);
    QString oldHeading = tr("%1 on disk").arg(fileName);
    std::string bytes;
    try {
        m_workspace.file(section).peek(bytes);
    } catch (const IoError &error) {
        // Only a missing file may pass for an empty one; any other read error leaves before a
        // window opens.
        if (!isMissingFile(error))
            throw;
        oldHeading = tr("%1 is not on disk: compared as empty").arg(fileName);
    }
    const EditorText decoded = decodeSection(bytes);
    const std::u16string_view onDisk = decoded.text();
    // The raw text keeps no-break spaces, which toPlainText() would turn into blanks and so show
    // as differences from the file.
    CompareWindow::open(editor, {tr("Compare - %1").arg(name), oldHeading, tr("%1 in the editor").arg(name),
                                 stringOf(onDisk),
                                 editor->document()->toRawText()});
}

} // namespace quellmark
