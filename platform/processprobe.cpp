/*
 * Lists running executables by walking the numeric folders of /proc on Linux; systems other than
 * Linux and Windows get an empty list. Each folder goes through executableOf, which reduces what
 * it finds to a file name with baseName. The probe in use is a process-wide pointer swapped by
 * install, with a static default behind it.
 */
#include "processprobe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

ProcessProbe *installedProbe = nullptr;

#if defined(__linux__)
// The executable of one /proc entry: the target of "exe" when it can be
// read (other users' processes hide it), else the first item of "cmdline".
// Not "comm": the kernel cuts it at 15 bytes.
QString executableOf(const QString &procDir)
{
    QString target = QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget();
    if (!target.isEmpty()) {
        // Linux adds this suffix to the link target when the file was removed or replaced while
        // running, as an upgrade does. Left on, it would spoil a comparison by name.
        const QString deleted = QStringLiteral(" (deleted)");
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        return ProcessProbe::baseName(target);
    }
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return QString();
    // Arguments are separated by NUL bytes, so "/usr/bin/app", NUL, "-x" gives "app". Kernel
    // threads have an empty cmdline and so yield an empty name.
    const QByteArray bytes = cmdline.read(4096);
    const int end = bytes.indexOf('\0');
    return ProcessProbe::baseName(QString::fromLocal8Bit(end < 0 ? bytes : bytes.left(end)));
}
#endif

} // namespace

#if !defined(_WIN32)
QStringList ProcessProbe::runningExecutableNames() const
{
    QStringList names;
#if defined(__linux__)
    const QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return names;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        // Process folders are named by number: "1234" converts, while "sys" or "self" does not and
        // is skipped.
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString name = executableOf(proc.filePath(entry));
        // The name is empty when a process ended after the listing or could not be read.
        if (!name.isEmpty())
            names << name;
    }
#endif
    return names;
}
#endif

ProcessProbe::~ProcessProbe() = default;

ProcessProbe &ProcessProbe::instance()
{
    static ProcessProbe systemProbe;
    return installedProbe ? *installedProbe : systemProbe;
}

ProcessProbe *ProcessProbe::install(ProcessProbe *probe)
{
    ProcessProbe *previous = installedProbe;
    installedProbe = probe;
    return previous;
}

QString ProcessProbe::baseName(const QString &path)
{
    // The later separator wins: in "C:\a/b.exe" they stand at 2 and 4, so the name starts at 5.
    // With neither, both searches give -1 and the whole text is kept.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1).trimmed();
}
