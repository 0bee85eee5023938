/*
 * Runs start-up steps that leave their results in program-wide state: the program folder, the
 * settings, the web-API base, the skin and Qt's translator. applyServerEndpoints and
 * applyStartupSkin take serverEndpoints and skinIndex as they stand, so both must be filled before
 * the calls.
 */
#include "startup.h"

#include "globals.h"
#include "netcomm.h"
#include "serverendpoints.h"
#include "skinsheet.h"
#include "skinsheets.h"
#include "skinstyle.h"
#include "startupsettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>
#include <QtDebug>

void openProgramSettings()
{
    // applicationDirPath() needs the application object, so one must exist before this runs.
    appDirPath = QCoreApplication::applicationDirPath();
    // The settings files belong to the working directory, not to the
    // program's folder: say where they are.
    openSettings(QDir::currentPath());
    qDebug().noquote() << "Settings:" << tradeSettings->fileName() << "and" << chartSettings->fileName();
    cleanTradeSettings();
    setupUiScale();
}

void applyServerEndpoints()
{
    accountServerAddresses.webApiBase = serverEndpoints.webApiBase;
}

bool applyStartupSkin()
{
    initSkinStyleSheets();
    // Comes before the sheet is read, so a false return does not undo the colours.
    applySkinColors(skinIndex);
    QString sheet;
    if (!readStyleSheet(skinStyleSheetPath(skinIndex), &sheet))
        return false;
    applySkinSheet(sheet);
    return true;
}

QTranslator *installQtTranslation(const QStringList &dirsIn)
{
    const QString file = QStringLiteral("qtbase_zh_CN.qm");
    // Folders passed in replace the two defaults; they are not searched in addition.
    QStringList dirs = dirsIn;
    if (dirs.isEmpty()) {
        dirs << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))
             << QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    }
    QCoreApplication *app = QCoreApplication::instance();
    for (const QString &dir : qAsConst(dirs)) {
        const QString path = QDir(dir).filePath(file);
        if (!QFileInfo(path).isFile())
            continue;
        auto *translator = new QTranslator(app);
        if (translator->load(path) && QCoreApplication::installTranslator(translator))
            return translator;
        qDebug().noquote() << "Qt translation could not be loaded:" << path;
        // Otherwise the application, its parent, would keep the failed translator; the search goes
        // on with the next folder.
        delete translator;
    }
    qDebug().noquote() << "Qt translation" << file << "not loaded from" << dirs.join(QStringLiteral(", "))
                       << "- Qt's dialogs stay in English";
    return nullptr;
}
