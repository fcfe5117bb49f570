#pragma once

#include <array>
#include <memory>

#include <QMainWindow>

#include "change_tracking.h"
#include "mission_folder.h"
#include "workspace.h"

class QAction;
class QWidget;
class SectionEditor;
class TAboutBox;

namespace quellmark {
class CompileCommand;
class EditRecovery;
class RecentFolders;
class OutsideChanges;
class SectionHistory;
struct SourceReference;
}

namespace Ui {
class TForm1;
}

// The main window: five tabbed section editors and the menus that save,
// revert, compile and launch. Its slots are bound by name in editor11.ui.
class TForm1 : public QMainWindow, private quellmark::CommandStates
{
    Q_OBJECT

public:
    // Started in a folder without a section file, the window asks for the
    // mission folder through `chooseFolder` before loading.
    explicit TForm1(QWidget *parent = nullptr,
                    quellmark::FolderChooser chooseFolder = quellmark::askForMissionFolder);
    ~TForm1() override;

    void setAboutBox(TAboutBox *aboutBox);
    // Whether the author chose not to open the mission, which another window has open.
    bool startRefused() const;

public slots:
    void FormCreate();
    void openMissionFolder();

    void RevertCRCClick();
    void RevertFLGSClick();
    void RevertFUNCClick();
    void revertstartClick();
    void revertSECTORClick();
    void revartallClick();

    void SaveCRCClick();
    void SaveFLGSClick();
    void SaveFUNCClick();
    void savestartClick();
    void savesectorClick();
    void saveallClick();

    void CompileClick();
    void LaunchClick();
    void QuitClick();

    void CRC1Click();
    void FLGS1Click();
    void FUNC1Click();
    void START1Click();
    void SECTOR1Click();

    void howtouseClick();
    void helpcodeClick();
    void showCompilerOutput();
    void AboutClick();
    void showLicenses();

    void CRCtxtChange();
    void FLGStxtChange();
    void FUNCtxtChange();
    void STARTtxtChange();
    void SECTORtxtChange();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct SectionView
    {
        QWidget *sheet;
        SectionEditor *editor;
        QAction *select;
    };

    void FormResize();

    void openMission(const quellmark::FolderChooser &choose);
    bool enterChosenFolder(const quellmark::FolderChooser &choose);
    void takeWorkingFolder();
    void loadSections();

    void revertSection(std::size_t index);
    void saveSection(std::size_t index);
    void revertAll();
    void saveAll();
    void loadInto(std::size_t index);
    void reloadInto(std::size_t index);
    void writeFrom(std::size_t index);
    void sectionTextChanged(std::size_t index);
    void selectSection(std::size_t index);
    void showSourceReference(const quellmark::SourceReference &reference);
    bool maySaveBeforeQuitting();
    bool maySaveBeforeOpening();
    bool maySaveBefore(const QString &question, const QString &leaveWithoutSaving);

    void setEnabled(std::size_t row, quellmark::Command command, bool enabled) override;
    bool isEnabled(std::size_t row, quellmark::Command command) const override;

    std::unique_ptr<Ui::TForm1> ui;
    std::array<SectionView, quellmark::kSectionCount> m_sections{};
    // Per row (the five sections, then All): the Revert and the Save command.
    std::array<std::array<QAction *, 2>, quellmark::kSectionCount + 1> m_commands{};
    quellmark::FolderChooser m_chooseFolder;
    quellmark::Workspace m_workspace;
    quellmark::CompileCommand *m_compile = nullptr;
    quellmark::RecentFolders *m_recentFolders = nullptr;
    quellmark::OutsideChanges *m_outsideChanges = nullptr;
    quellmark::EditRecovery *m_recovery = nullptr;
    quellmark::SectionHistory *m_history = nullptr;
    TAboutBox *m_aboutBox = nullptr;
    bool m_loading = false;
};
