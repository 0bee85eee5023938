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
#include <QSettings>
#include <QtDebug>

void openProgramSettings()
{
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
    applySkinColors(skinIndex);
    QString sheet;
    if (!readStyleSheet(skinStyleSheetPath(skinIndex), &sheet))
        return false;
    qApp->setStyleSheet(sheet);
    return true;
}
