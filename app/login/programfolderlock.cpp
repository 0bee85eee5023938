/*
 * Claims a program folder through a lock file in its data subfolder. The constructor makes the one
 * attempt and leaves the outcome in held.
 */
#include "programfolderlock.h"

#include <QDir>
#include <QLockFile>
#include <QtDebug>

ProgramFolderLock::ProgramFolderLock(const QString &programDir)
    : dataDir(QDir(programDir).filePath(QStringLiteral("data")))
{
    QDir().mkpath(dataDir);
    lock = std::make_unique<QLockFile>(QDir(dataDir).filePath(QStringLiteral("kelvane.lock")));
    // Held as long as the program runs: never taken for stale by its age.
    lock->setStaleLockTime(0);
    // A wait of 0 makes a folder that is already held show at once instead of delaying the start.
    if (lock->tryLock(0)) {
        held = true;
        return;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, program;
        lock->getLockInfo(&pid, &host, &program);
        qWarning().noquote() << "The program folder" << dataDir << "is held by process" << pid << program << "on"
                             << host;
        return;
    }
    qWarning().noquote() << "No lock file can be made in" << dataDir << "(error" << int(lock->error())
                         << "); the start goes on";
    // From here held is true with no lock behind it: acquired() then means the start may go on.
    lock.reset();
    held = true;
}

// Defined here, where QLockFile is a complete type, as unique_ptr needs to delete it.
ProgramFolderLock::~ProgramFolderLock() = default;

QString ProgramFolderLock::folder() const
{
    return QDir::toNativeSeparators(dataDir);
}

QString ProgramFolderLock::refusalText() const
{
    return QStringLiteral("本程序已在运行，并正在使用数据文件夹：\n%1\n\n"
                          "同一文件夹只能运行一个程序，请切换到已打开的窗口。本次启动不读取也不写入任何数据。")
        .arg(folder());
}
