#include "globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <algorithm>

QString appDirPath;
QSettings *tradeSettings = nullptr;
QSettings *chartSettings = nullptr;

int starMarketEnabled = 0;
QString tdxDirPath;
QString quoteDriverDirPath;
int limitIncPercent = 0;
int downIncPercent = 0;
int ladderMinBoards = 0;
std::atomic<bool> wjfRealtimeEnabled{false};

double uiScaleFactor = 1.0;

int skinIndex = 1;
QColor accentColor(0, 168, 255);
QColor downColor(0, 230, 0);
QColor upColor(255, 60, 60);
QColor strongColor(255, 0, 255);
QColor limitColor(255, 0, 255);
QColor highlightColor(Qt::yellow);
QColor textColor(230, 230, 230);

QString currentDataDate;
QString loginUserName;
QString loginPassword;

std::atomic<bool> marketIsOpen{false};
qint32 marketMinutes = 0;

QString marketServerHost;

int limitupBoardMode = 0;
QString conceptLinkCode;
QString focusReason;
QString tacticCode;

static QSettings *openIni(const QString &dir, const char *name)
{
    auto *s = new QSettings(QDir(dir).filePath(QLatin1String(name)), QSettings::IniFormat);
    s->setIniCodec("UTF-8");
    return s;
}

void openSettings(const QString &dir)
{
    closeSettings();
    tradeSettings = openIni(dir, "config_trade.ini");
    chartSettings = openIni(dir, "config_chart.ini");
}

void closeSettings()
{
    delete tradeSettings;
    delete chartSettings;
    tradeSettings = nullptr;
    chartSettings = nullptr;
}

QString dataDirPath()
{
    return QDir(appDirPath).filePath(QStringLiteral("data"));
}

QString dataFilePath(const QString &name)
{
    return QDir(dataDirPath()).filePath(name);
}

double computeUiScale(double logicalDpi, int fontSizeChoice, double userScale)
{
    double scale = (logicalDpi > 0 ? logicalDpi : 96.0) / 96.0;
    switch (fontSizeChoice) {
    case 1: scale *= 1.1; break;
    case 2: scale *= 1.2; break;
    case 3: scale *= 0.95; break;
    default: break;
    }
    return scale * std::clamp(userScale, 0.5, 1.5);
}

void publishUiScale(double uiScale, double chartTextFactor)
{
    uiScaleFactor = uiScale;
    if (auto *app = QCoreApplication::instance()) {
        app->setProperty("uiScale", uiScale);
        app->setProperty("chartTextScaleFactor", std::clamp(chartTextFactor, 0.5, 1.5));
    }
}

void applySkinColors(int skin)
{
    skinIndex = (skin == 0 || skin == 2) ? skin : 1;
    limitColor = QColor(255, 0, 255);
    switch (skinIndex) {
    case 0: // light
        accentColor = QColor(72, 61, 139);
        downColor = QColor(Qt::darkGreen);
        upColor = QColor(Qt::red);
        strongColor = QColor(150, 0, 150);
        highlightColor = QColor(QStringLiteral("#3ea6ff"));
        textColor = QColor(80, 80, 80);
        break;
    case 2: // gray
        accentColor = QColor(0, 168, 255);
        downColor = QColor(0, 230, 0);
        upColor = QColor(255, 60, 60);
        strongColor = QColor(255, 0, 255);
        highlightColor = QColor(QStringLiteral("#3ea6ff"));
        textColor = QColor(212, 212, 212);
        break;
    default: // dark
        accentColor = QColor(0, 168, 255);
        downColor = QColor(0, 230, 0);
        upColor = QColor(255, 60, 60);
        strongColor = QColor(255, 0, 255);
        highlightColor = QColor(Qt::yellow);
        textColor = QColor(230, 230, 230);
        break;
    }
}
