#pragma once

// The names of the programs running on this machine, for the check that the
// 网际风 quote program is up before its channel is switched on.
//
// ProcessProbe::instance() takes the list from the operating system:
// Windows through a Toolhelp process snapshot (processprobe_win.cpp), Linux
// through /proc. A test installs a FakeProcessProbe with the names it wants.
//
// GUI thread only (install and instance); the system probe itself keeps no
// state.

#include <QString>
#include <QStringList>

class ProcessProbe
{
public:
    virtual ~ProcessProbe();

    // The executable base names of the running processes ("网际风.exe"), in
    // no particular order; empty when the list cannot be taken.
    virtual QStringList runningExecutableNames() const;

    // The probe in use: the installed one, else the system's.
    static ProcessProbe &instance();
    // Makes probe the one in use (not owned; null goes back to the system's)
    // and returns the one it replaces.
    static ProcessProbe *install(ProcessProbe *probe);

    // The base name of a path written with "/" or "\" separators.
    static QString baseName(const QString &path);
};

// A probe that answers a fixed list (empty: a list that could not be taken).
class FakeProcessProbe : public ProcessProbe
{
public:
    explicit FakeProcessProbe(const QStringList &names = {}) : names(names) {}
    QStringList runningExecutableNames() const override { return names; }

    QStringList names;
};
