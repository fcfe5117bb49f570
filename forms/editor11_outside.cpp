#include "editor11.h"

#include "compile_command.h"
#include "error_display.h"
#include "shell_requests.h"

using namespace quellmark;

namespace {

std::uintptr_t ownerOf(QWidget *window)
{
    return std::uintptr_t(window->winId());
}

} // namespace

void TForm1::CompileClick()
{
    runReportingErrors(this, [this] {
        m_compile->run(m_workspace.workingFolder(), hasUnsavedEdits(*this));
    });
}

// The game and the help texts are the author's to have: when one is
// missing, or Wine is, nothing happens and nothing is said.
void TForm1::LaunchClick()
{
    shellRun(gameLaunchRequest(ownerOf(this)));
}

void TForm1::showCompilerOutput()
{
    m_compile->showOutput();
}

void TForm1::howtouseClick()
{
    shellRun(missionTextRequest(m_workspace.workingFolder(), "help.txt", ownerOf(this)));
}

void TForm1::helpcodeClick()
{
    shellRun(missionTextRequest(m_workspace.workingFolder(), "compiler.txt", ownerOf(this)));
}
