#pragma once

// A settings file that refuses writes, as root too (a read-only mode does
// not stop root): for its lifetime the two settings objects live in a folder
// of their own; block() moves that folder aside and puts a plain file in its
// place, so every write fails while what was written before stays on disk;
// unblock() puts the folder back. The program's folder is reopened at the end.

#include "globals.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

class BlockedSettings
{
public:
    BlockedSettings()
        : folder(base.filePath(QStringLiteral("cfg")))
        , aside(base.filePath(QStringLiteral("cfg.aside")))
    {
        QDir().mkpath(folder);
        openSettings(folder);
    }
    ~BlockedSettings()
    {
        unblock();
        openSettings(appDirPath);
    }
    BlockedSettings(const BlockedSettings &) = delete;
    BlockedSettings &operator=(const BlockedSettings &) = delete;

    bool block()
    {
        if (blocked)
            return true;
        if (!QDir().rename(folder, aside))
            return false;
        QFile plain(folder);
        blocked = plain.open(QIODevice::WriteOnly);
        return blocked;
    }
    void unblock()
    {
        if (!blocked)
            return;
        QFile::remove(folder);
        QDir().rename(aside, folder);
        blocked = false;
    }

    // What a fresh start would read from the trade or chart file.
    QVariant storedTrade(const QString &key) const { return stored(QStringLiteral("config_trade.ini"), key); }
    QVariant storedChart(const QString &key) const { return stored(QStringLiteral("config_chart.ini"), key); }

private:
    QVariant stored(const QString &file, const QString &key) const
    {
        QSettings reread(QDir(blocked ? aside : folder).filePath(file), QSettings::IniFormat);
        reread.setIniCodec("UTF-8");
        return reread.value(key);
    }

    QTemporaryDir base;
    QString folder;
    QString aside;
    bool blocked = false;
};

} // namespace TestSupport
