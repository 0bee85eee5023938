#include "mainwindow.h"

#include "chartservice.h"
#include "chartview.h"
#include "globals.h"
#include "startup.h"
#include "startupsettings.h"

#include <QDate>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// A few hundred day bars of a random walk, the same on every start, until
// the pages bring real data.
KLineList sampleDayBars(int count)
{
    QRandomGenerator random(20240105);
    KLineList bars;
    bars.reserve(count);
    QDate day = QDate(2024, 12, 31).addDays(-count * 7 / 5);
    double close = 12.0;
    while (bars.size() < count) {
        day = day.addDays(1);
        if (day.dayOfWeek() > 5)
            continue;
        const double open = close * (1 + (random.generateDouble() - 0.5) * 0.02);
        close = std::max(1.0, open * (1 + (random.generateDouble() - 0.48) * 0.06));
        ChartShow::KLineData bar;
        bar.date = day.toString(QStringLiteral("yyyy-MM-dd"));
        bar.timeKey = day.year() * 10000 + day.month() * 100 + day.day();
        bar.open = float(open);
        bar.close = float(close);
        bar.high = float(std::max(open, close) * (1 + random.generateDouble() * 0.015));
        bar.low = float(std::min(open, close) * (1 - random.generateDouble() * 0.015));
        bar.volume = 100000 + random.bounded(900000);
        bar.amount = float(bar.volume * close);
        bars.append(bar);
    }
    return bars;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // loginWindow, built before this body, ran openProgramSettings.
    const StartupValues startup = readStartupSettings();
    tdxChartDriveEnabled = startup.tdxChartDriveEnabled;
    installedVersionText = startup.installedVersionText;
    applyServerEndpoints();
    applyStartupSkin();

    setWindowTitle(QStringLiteral("kelvane"));
    resize(1200, 760);

    // One chart view as a page gets it from its service, until the pages
    // come; it takes the sample bars as a page's history.
    auto *host = new QWidget(this);
    setCentralWidget(host);
    auto *service = new ChartService(this);
    ChartView *view = service->createView(QStringLiteral("demo_main"), host);
    view->setRealtimeFollow(true);
    view->setMinVisibleCount(80);
    view->setShowPeriodLabel(true);
    view->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
    view->setHistoryBars(sampleDayBars(300));

    // The first window on screen is the login window; this one stays hidden
    // until a login succeeds. Until the login flow talks to the account
    // server, a login request just opens this window and stores nothing.
    connect(&loginWindow, &LoginWindow::showmain, this, [this] {
        show();
        loginWindow.loginmsg(QString(), 1);
    });
    connect(&loginWindow, &LoginWindow::exitmain, this, &QWidget::close);
    loginWindow.loadRememberedLogin();
    loginWindow.show();
    loginWindow.setHelpLink(LoginWindow::helpPageUrl());
}
