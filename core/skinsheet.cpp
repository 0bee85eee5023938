#include "skinsheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString skinStyleSheetPath(int skin)
{
    switch (skin) {
    case 0: return QStringLiteral(":/uiQss_light.qss");
    case 1: return QStringLiteral(":/uiQss_dark.qss");
    case 2: return QStringLiteral(":/uiQss_gray.qss");
    default: return QString();
    }
}

QString resolveQssPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    if (QFileInfo(path).isFile())
        return path;
    const QString resourcePrefix = QStringLiteral(":/");
    if (!path.startsWith(resourcePrefix)) {
        const QString resource = resourcePrefix + path;
        return QFileInfo(resource).isFile() ? resource : path;
    }
    // A sheet left out of the resources can still be shipped as a file
    // beside the program, or dropped into the working directory.
    const QString name = path.mid(resourcePrefix.size());
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo(besideProgram).isFile())
        return besideProgram;
    const QString inWorkingDir = QDir::current().filePath(name);
    if (QFileInfo(inWorkingDir).isFile())
        return inWorkingDir;
    return path;
}
