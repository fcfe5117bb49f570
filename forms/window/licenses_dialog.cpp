/*
 * Builds a dialog with one read-only tab for each entry of a fixed table. The constructor
 * registers the resources, then reads each text whole into its own editor, so all of them are in
 * memory before the dialog is first shown. A resource that cannot be opened ends the program.
 */
#include "licenses_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

struct LicenseText
{
    const char *title;
    const char *resource;
};

// QT_TRANSLATE_NOOP only marks a title; tr() looks it up when the tab is added, so the context
// here must stay the class's name.
constexpr LicenseText kLicenseTexts[] = {
    {QT_TRANSLATE_NOOP("LicensesDialog", "Quellmark"), ":/licenses/LICENSE"},
    {QT_TRANSLATE_NOOP("LicensesDialog", "Qt"), ":/licenses/Qt.txt"},
    {QT_TRANSLATE_NOOP("LicensesDialog", "Qt's libraries"), ":/licenses/Qt-third-party.txt"},
    {QT_TRANSLATE_NOOP("LicensesDialog", "LGPL-3.0"), ":/licenses/LGPL-3.0.txt"},
    {QT_TRANSLATE_NOOP("LicensesDialog", "GPL-3.0"), ":/licenses/GPL-3.0.txt"},
    {QT_TRANSLATE_NOOP("LicensesDialog", "dtl"), ":/licenses/dtl.txt"},
    {QT_TRANSLATE_NOOP("LicensesDialog", "zlib"), ":/licenses/zlib.txt"},
};

QString resourceText(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // Built into the program: a failure here is a broken build.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing resource %s", path);
    return QString::fromUtf8(file.readAll());
}

} // namespace

LicensesDialog::LicensesDialog(QWidget *parent)
    : QDialog(parent)
{
    // Before the loop below: resources linked in from a static library may not register
    // themselves, and resourceText() would then abort.
    Q_INIT_RESOURCE(forms);
    setObjectName(QStringLiteral("LicensesDialog"));
    setWindowTitle(tr("Licenses"));

    auto *pages = new QTabWidget(this);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const LicenseText &license : kLicenseTexts) {
        auto *text = new QPlainTextEdit(resourceText(license.resource));
        text->setReadOnly(true);
        text->setFont(fixed);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The tab widget takes over the editor and deletes it.
        pages->addTab(text, tr(license.title));
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    resize(640, 480);
}
