#pragma once

// Real "disk full" conditions for writer tests.
//
// FileSizeLimit lowers RLIMIT_FSIZE of the whole test process for its
// lifetime (SIGXFSZ ignored, so a write past the limit fails with EFBIG
// instead of killing the process) and puts both back when destroyed. Keep
// its scope to the write under test: the test's own output may go to a file.
//
// SmallTmpfs mounts a tmpfs of a few kilobytes on a fresh folder, where a
// write really ends with ENOSPC. Mounting needs root (or CAP_SYS_ADMIN);
// isMounted() is false where the machine does not allow it, and the test
// skips that case.

#include "savefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>

namespace TestSupport {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        active = getrlimit(RLIMIT_FSIZE, &old) == 0;
        if (active) {
            rlimit lowered = old;
            lowered.rlim_cur = bytes;
            active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (active)
            setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isActive() const { return active; }

private:
    rlimit old{};
    void (*oldHandler)(int) = SIG_DFL;
    bool active = false;
};

class SmallTmpfs
{
public:
    explicit SmallTmpfs(int kilobytes = 64)
    {
        if (!base.isValid())
            return;
        const QByteArray where = QFile::encodeName(base.path());
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        mounted = ::mount("tmpfs", where.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallTmpfs()
    {
        if (mounted)
            ::umount2(QFile::encodeName(base.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;
    bool isMounted() const { return mounted; }
    QString path() const { return base.path(); }

private:
    QTemporaryDir base;
    bool mounted = false;
};

// A fault between the renames of writeFilesWhole: right before the file at
// path is renamed into place, it is replaced by a folder that is not empty,
// so that rename fails. With limitAfter >= 0 the process from then on
// cannot write files beyond that many bytes either (a disk that filled in
// between), until the object goes.
class RenameFault
{
public:
    explicit RenameFault(const QString &path, qint64 limitAfter = -1)
    {
        target() = path;
        limitBytes() = limitAfter;
        setBeforeRenameHook(&RenameFault::hook);
    }
    ~RenameFault()
    {
        setBeforeRenameHook(nullptr);
        limit().reset();
        target().clear();
    }
    RenameFault(const RenameFault &) = delete;
    RenameFault &operator=(const RenameFault &) = delete;

private:
    static void hook(const QString &path)
    {
        if (path != target())
            return;
        QFile::remove(path);
        QDir().mkpath(path + QStringLiteral("/in the way"));
        if (limitBytes() >= 0)
            limit() = std::make_unique<FileSizeLimit>(rlim_t(limitBytes()));
    }
    static QString &target()
    {
        static QString path;
        return path;
    }
    static qint64 &limitBytes()
    {
        static qint64 bytes = -1;
        return bytes;
    }
    static std::unique_ptr<FileSizeLimit> &limit()
    {
        static std::unique_ptr<FileSizeLimit> held;
        return held;
    }
};

// The names in folder, so a test sees that no temporary file was left.
inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

enum class DiskFull { SizeLimit, Tmpfs };

struct DiskFullResult
{
    bool skipped = false; // the machine does not allow this way
    QString fault;        // empty: the writer behaved
};

// Puts old at path, runs prepare, fills the disk the chosen way, runs write
// and looks:
// the call must report failure, the old file must be byte for byte as it
// was and no temporary file may be left beside it. The tmpfs is mounted on
// the target's folder, so that way is skipped when the folder holds anything
// but the target.
// SizeLimit lets a file grow to sizeLimit bytes.
inline DiskFullResult writerKeepsOldFile(DiskFull how, const QString &path, const QByteArray &old,
                                         const std::function<bool()> &write,
                                         const std::function<void()> &prepare = {}, rlim_t sizeLimit = 8)
{
    DiskFullResult result;
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    QFile::remove(path);
    struct Mount
    {
        QByteArray where;
        bool done = false;
        ~Mount()
        {
            if (done)
                ::umount2(where.constData(), MNT_DETACH);
        }
    } mount;
    if (how == DiskFull::Tmpfs) {
        if (!filesIn(folder).isEmpty() || !QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
            result.skipped = true;
            return result;
        }
        mount.where = QFile::encodeName(folder);
        // One page: the old file takes it, the new one gets nothing.
        mount.done = ::mount("tmpfs", mount.where.constData(), "tmpfs", 0, "size=4k") == 0;
        if (!mount.done) {
            result.skipped = true;
            return result;
        }
    }
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size() || !f.flush()) {
            result.fault = QStringLiteral("cannot put the old file in place");
            return result;
        }
    }
    if (prepare)
        prepare();
    const QStringList before = filesIn(folder);
    bool ok = false;
    if (how == DiskFull::SizeLimit) {
        FileSizeLimit limit(sizeLimit);
        ok = write();
    } else {
        ok = write();
    }
    QStringList faults;
    if (ok)
        faults << QStringLiteral("reported success");
    const QByteArray now = fileBytes(path);
    if (now != old)
        faults << QStringLiteral("old file changed (%1 bytes, was %2)").arg(now.size()).arg(old.size());
    if (filesIn(folder) != before)
        faults << QStringLiteral("folder holds ") + filesIn(folder).join(QLatin1Char(' '));
    result.fault = faults.join(QStringLiteral("; "));
    return result;
}

} // namespace TestSupport
