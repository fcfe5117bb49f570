#include "saved_comparison.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTextDocument>

#include "compare_window.h"
#include "error_display.h"
#include "io_error.h"
#include "latin1.h"
#include "workspace.h"

namespace quellmark {

SavedComparison::SavedComparison(QMainWindow *window, QMenu *fileMenu, QAction *before, const Workspace &workspace)
    : QObject(window)
    , m_window(window)
    , m_pages(window->findChild<QTabWidget *>(QStringLiteral("PageControl1")))
    , m_workspace(workspace)
{
    auto *item = new QAction(tr("Compare with Saved"), window);
    item->setObjectName(QStringLiteral("CompareWithSaved"));
    fileMenu->insertAction(before, item);
    connect(item, &QAction::triggered, this, &SavedComparison::compare);
}

void SavedComparison::compare()
{
    runReportingErrors(m_window, [this] {
        for (std::size_t i = 0; i < kSectionCount; ++i) {
            const Section &section = kSections[i];
            auto *editor = m_window->findChild<QPlainTextEdit *>(latin1(section.editor));
            if (!m_pages->currentWidget()->isAncestorOf(editor))
                continue;
            const QString fileName = latin1(section.fileName);
            std::string bytes;
            QString oldHeading = tr("%1 on disk").arg(fileName);
            try {
                m_workspace.file(i).peek(bytes);
            } catch (const IoError &error) {
                if (!isMissingFile(error))
                    throw;
                oldHeading = tr("%1 is not on disk: compared as empty").arg(fileName);
            }
            const EditorText decoded = decodeSection(bytes);
            const std::u16string_view onDisk = decoded.text();
            CompareWindow::open(editor, {tr("Compare - %1").arg(latin1(section.name)), oldHeading,
                                         tr("%1 in the editor").arg(latin1(section.name)),
                                         QString(reinterpret_cast<const QChar *>(onDisk.data()), qsizetype(onDisk.size())),
                                         editor->document()->toRawText()});
            return;
        }
    });
}

} // namespace quellmark
