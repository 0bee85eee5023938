/*
 * Decides whether the web engine can start and with which settings. currentWebEngineEnvironment()
 * gathers the facts from the process, its variables and the disk; planWebEngineStart() turns them
 * into a plan without touching the system, so it can be run on made-up environments. Applying the
 * plan is left to the caller.
 */
#include "webenginestart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QStringList>

#include <cerrno>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the folder, not the file's path; earlier candidates win, and an empty result means none
// holds the file.
QString firstExisting(const QStringList &candidates, const QString &file)
{
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(QDir(candidate).filePath(file)))
            return candidate;
    }
    return QString();
}

bool sandboxSwitchedOffByUser()
{
    // Any non-empty value counts, even "0".
    if (!qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    const QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return flags.contains(QStringLiteral("--no-sandbox"));
}

bool seenAsRoot()
{
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    // Ids that cannot be read count as root.
    if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0)
        return true;
    // A set-uid start, such as real id 1000 with effective id 0, counts as root too.
    if (ruid != euid || ruid != suid || rgid != egid || rgid != sgid)
        return true;
    return ruid == 0;
}

// The test Chromium makes before it picks its sandbox: can a child enter a
// new user namespace?
bool canEnterUserNamespace()
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    // The child does the unshare, so this process keeps its own namespace; it also has a single
    // thread, without which CLONE_NEWUSER fails. _exit skips the exit handlers and buffers copied
    // from the parent.
    if (pid == 0)
        _exit(unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    // A signal may interrupt the wait; trying again still collects the child and its answer.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

WebEngineStartPlan planWebEngineStart(const WebEngineEnvironment &e)
{
    WebEngineStartPlan plan;
    if (e.processPath.isEmpty()) {
        plan.problem = QStringLiteral("the engine's helper program QtWebEngineProcess was not found "
                                      "(QTWEBENGINEPROCESS_PATH, or beside Qt's programs)");
        return plan;
    }
    if (e.resourcesPath.isEmpty()) {
        plan.problem = QStringLiteral("the engine's resources (qtwebengine_resources.pak) were not found "
                                      "in Qt's data folder");
        return plan;
    }
    // A sandbox the user has already switched off needs neither a change nor a namespace, so both
    // checks are skipped.
    if (!e.sandboxSwitchedOff) {
        if (e.root)
            plan.switchSandboxOff = true;
        else if (!e.userNamespaces)
            plan.problem = QStringLiteral("no usable sandbox (user namespaces are switched off); "
                                          "QTWEBENGINE_DISABLE_SANDBOX=1 starts the engine without one");
    }
    // Set even when the sandbox check found a problem; a caller has to look at problem first.
    plan.softwareScene = !e.glContext;
    return plan;
}

WebEngineEnvironment currentWebEngineEnvironment()
{
    WebEngineEnvironment e;
    e.root = seenAsRoot();
    e.sandboxSwitchedOff = sandboxSwitchedOffByUser();
    // The fork happens only when the answer matters: for root or a switched-off sandbox, true
    // means untested, and the plan does not read it.
    e.userNamespaces = e.root || e.sandboxSwitchedOff || canEnterUserNamespace();

    const QString appDir = QCoreApplication::applicationDirPath();
    const QString processName = QStringLiteral("QtWebEngineProcess");
    const QString fromEnv = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnv.isEmpty()) {
        // The engine looks only there when it is set.
        if (QFileInfo(fromEnv).isFile())
            e.processPath = fromEnv;
    } else {
        const QString folder =
            firstExisting({QLibraryInfo::location(QLibraryInfo::LibraryExecutablesPath), appDir}, processName);
        if (!folder.isEmpty())
            e.processPath = QDir(folder).filePath(processName);
    }

    const QString dataPath = QLibraryInfo::location(QLibraryInfo::DataPath);
    e.resourcesPath = firstExisting({dataPath + QStringLiteral("/resources"), dataPath, appDir,
                                     QDir::homePath() + QStringLiteral("/.") + QCoreApplication::applicationName()},
                                    QStringLiteral("qtwebengine_resources.pak"));

    // Null when no shared context was set up, which leads to software rendering.
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    e.glContext = shared && shared->isValid();
    return e;
}
