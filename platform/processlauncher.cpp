/*
 * Starts programs detached through QProcess, by way of one replaceable process-wide launcher:
 * instance() returns the installed one, or a static default while installedLauncher is null. The
 * fake takes that place on construction and restores the earlier pointer on destruction, so nested
 * fakes must go in reverse order.
 */
#include "processlauncher.h"

#include <QFileInfo>
#include <QProcess>

namespace {

ProcessLauncher *installedLauncher = nullptr;

} // namespace

ProcessLauncher::~ProcessLauncher() = default;

// A program "/opt/app/tool" runs with "/opt/app" as its working folder. True says only that the
// process was started, not how it fared afterwards.
bool ProcessLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    // The program as a path, never through a shell: no text of ours can
    // turn into a command.
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

ProcessLauncher &ProcessLauncher::instance()
{
    static ProcessLauncher system;
    return installedLauncher ? *installedLauncher : system;
}

ProcessLauncher *ProcessLauncher::install(ProcessLauncher *launcher)
{
    ProcessLauncher *old = installedLauncher;
    installedLauncher = launcher;
    return old;
}

QString ProcessLauncher::upgradeProgramName()
{
#if defined(_WIN32)
    return QStringLiteral("nvtupgrade.exe");
#else
    return QStringLiteral("nvtupgrade");
#endif
}

FakeProcessLauncher::FakeProcessLauncher()
    : previous(ProcessLauncher::install(this))
{
}

FakeProcessLauncher::~FakeProcessLauncher()
{
    ProcessLauncher::install(previous);
}

bool FakeProcessLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    launches.append({program, arguments});
    return succeed;
}
