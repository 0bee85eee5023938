#pragma once

// Starting an outside program that lives on after us: the upgrade program,
// handed the downloaded package by the main window.
//
// ProcessLauncher::instance() starts the program through QProcess, detached,
// in the program's own folder. A test installs a FakeProcessLauncher, which
// starts nothing, records each request and answers as told.
//
// GUI thread only (install and instance).

#include <QList>
#include <QString>
#include <QStringList>

class ProcessLauncher
{
public:
    virtual ~ProcessLauncher();

    // Starts program (an absolute path) detached with arguments, working in
    // the program's folder; true when it was started.
    virtual bool startDetached(const QString &program, const QStringList &arguments = {});

    // The launcher in use: the installed one, else the system's.
    static ProcessLauncher &instance();
    // Makes launcher the one in use (not owned; null goes back to the
    // system's) and returns the one it replaces.
    static ProcessLauncher *install(ProcessLauncher *launcher);

    // The file name of the upgrade program in the program's folder:
    // "nvtupgrade.exe" on Windows, "nvtupgrade" elsewhere.
    static QString upgradeProgramName();
};

// Records what would have been started; starts nothing. It installs itself
// for its lifetime and puts back the launcher it replaced.
class FakeProcessLauncher : public ProcessLauncher
{
public:
    struct Launch
    {
        QString program;
        QStringList arguments;
    };

    FakeProcessLauncher();
    ~FakeProcessLauncher() override;
    FakeProcessLauncher(const FakeProcessLauncher &) = delete;
    FakeProcessLauncher &operator=(const FakeProcessLauncher &) = delete;

    bool startDetached(const QString &program, const QStringList &arguments = {}) override;

    // What startDetached answers (every request is recorded either way).
    bool succeed = true;
    QList<Launch> launches;

private:
    ProcessLauncher *previous = nullptr;
};
