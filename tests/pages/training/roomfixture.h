#pragma once

// A training room in a window of its own, its K-line gateway a fake on
// 127.0.0.1, its chart views either the real ones or recording ones.

#include "chartcmd.h"
#include "fakeklinegateway.h"
#include "globals.h"
#include "histroypage.h"
#include "recordingpairview.h"
#include "serverendpoints.h"
#include "skinsheet.h"
#include "skinsheets.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

struct RoomFixture
{
    FakeKlineGateway gateway;
    std::unique_ptr<QWidget> window;
    HistroyPage *page = nullptr;
    QHash<QString, RecordingPairView *> views;
    // The 网际风 requests the page made: code|period|consumer|count.
    QStringList wjfRequests;
    bool wjfRequestsGoOut = true;

    ~RoomFixture()
    {
        window.reset();
        // The page saved its state as it went: the next room starts afresh.
        if (chartSettings) {
            for (const char *key : {"StoneRoom/ViewMode", "StoneRoom/FocusedViewId", "StoneRoom/ChartState",
                                    "StoneRoom/HistoryChartSplitSizes"})
                chartSettings->remove(QLatin1String(key));
        }
        serverEndpoints = ServerEndpoints();
        chartCmdWindowId.clear();
        tacticCode.clear();
        tacticIsStock = false;
        wjfRealtimeEnabled = false;
        currentDataDate.clear();
    }

    // recording: the page drives RecordingPairViews instead of chart views.
    bool build(bool recording = true)
    {
        if (!gateway.listen())
            return false;
        marketServerHost.clear();
        serverEndpoints.gatewayHost = QStringLiteral("127.0.0.1");
        serverEndpoints.gatewayPort = gateway.port();
        HistroyPage::Seams seams;
        if (recording) {
            seams.makeView = [this](HistroyPage *, const QString &viewId, QWidget *host) {
                auto *view = new RecordingPairView(viewId, host);
                auto *layout = host->layout() ? host->layout() : new QVBoxLayout(host);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(view->widget());
                views.insert(viewId, view);
                return view;
            };
        }
        seams.requestChartData = [this](const QString &code, const QString &period, bool, const QString &consumer,
                                        int count) {
            wjfRequests << QStringLiteral("%1|%2|%3|%4").arg(code, period, consumer).arg(count);
            return wjfRequestsGoOut;
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new HistroyPage(window.get(), seams);
        layout->addWidget(page);
        window->resize(1400, 800);
        return true;
    }

    // build(), then the window on screen; active: the active window too
    // (the room's shortcuts act only there).
    bool buildShown(bool active = false)
    {
        if (!build())
            return false;
        window->show();
        if (!active)
            return QTest::qWaitForWindowExposed(window.get());
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }

    // n trading days (Monday to Friday) from first on, "yyyy-MM-dd".
    static QStringList tradingDays(const QDate &first, int n)
    {
        QStringList days;
        for (QDate d = first; days.size() < n; d = d.addDays(1)) {
            if (d.dayOfWeek() <= 5)
                days << d.toString(QStringLiteral("yyyy-MM-dd"));
        }
        return days;
    }

    // Recording views with n trading days each from 2024-01-02 on, the main
    // view focused as after the page was first shown.
    bool buildWithDays(int n)
    {
        if (!build())
            return false;
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        main()->setDays(tradingDays(QDate(2024, 1, 2), n));
        sub()->setDays(tradingDays(QDate(2024, 1, 2), n));
        return true;
    }

    // The program's skin: its colours and style sheet (for screenshots; an
    // empty sheet is put back by skin -1).
    static bool useSkin(int skin)
    {
        if (skin < 0) {
            qApp->setStyleSheet(QString());
            applySkinColors(1);
            return true;
        }
        initSkinStyleSheets();
        applySkinColors(skin);
        QFile sheet(skinStyleSheetPath(skin));
        if (!sheet.open(QIODevice::ReadOnly))
            return false;
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        return true;
    }

    // A pool's SHOW_HISTORY of 浦发银行's name for code at date, on the
    // period named ("MIN1" .. "YEAR"; empty: the view's own).
    static ChartCmd showCommand(const QString &code, const QString &date, const QString &period = QString())
    {
        ChartCmd cmd;
        cmd.code = code;
        cmd.name = QStringLiteral("浦发银行");
        cmd.date = date;
        cmd.period = period;
        cmd.command = QStringLiteral("SHOW_HISTORY");
        return cmd;
    }

    RecordingPairView *main() const { return views.value(QStringLiteral("history_main")); }
    RecordingPairView *sub() const { return views.value(QStringLiteral("history_sub")); }
};
