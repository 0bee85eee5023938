#include "testmain.h"

#include "chartservice.h"
#include "chartview.h"
#include "energylist.h"
#include "fakelinkpeer.h"
#include "followroles.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroypage.h"
#include "limituprow.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "skinsheet.h"
#include "tcpclientsocket.h"

#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// The training room in the main window: a followed stock reaches the chart
// and, through the shell, the local link.
class TrainingRoomTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;
    std::unique_ptr<FakeLinkPeer> peer;

private slots:
    void init()
    {
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
        peer = std::make_unique<FakeLinkPeer>();
        QVERIFY(peer->listen());
        MainWindow &w = h->window();
        w.setLanLinkPort(peer->port());
        linkServerIp = QStringLiteral("127.0.0.1");
        w.linktosrv(true);
        QVERIFY(peer->waitForClient());
        QVERIFY(QTest::qWaitFor([&w] { return w.lanLink()->isConnected() && lanLinkEnabled; }, 5000));
    }
    void cleanup()
    {
        h.reset();
        peer.reset();
        lanLinkEnabled = false;
        linkServerIp.clear();
        chartCmdWindowId.clear();
        tacticCode.clear();
    }

    void followedStockGoesToTheChartAndTheLink()
    {
        auto *room = h->window().findChild<HistroyPage *>();
        QVERIFY(room);
        room->onFocusedChartChanged(QStringLiteral("history_main"));
        auto *tree = room->findChild<QTreeWidget *>(QStringLiteral("followTree"));
        QVERIFY(tree);
        auto *item = new QTreeWidgetItem(tree, {QStringLiteral("平安银行")});
        item->setData(0, FollowRole::IsStock, true);
        item->setData(0, FollowRole::Code, QStringLiteral("000001'; x"));
        item->setData(0, FollowRole::Date, QStringLiteral("2024-01-10"));
        item->setData(0, FollowRole::Name, QStringLiteral("平安银行"));
        ChartView *main = room->chartServiceObject()->view(QStringLiteral("history_main"));
        QVERIFY(main);

        emit tree->itemPressed(item, 0); // a bad code: nowhere
        QTest::qWait(100);
        QVERIFY(peer->receivedText().isEmpty());
        QVERIFY(main->code().isEmpty());

        item->setData(0, FollowRole::Code, QStringLiteral("000001"));
        emit tree->itemPressed(item, 0);
        QTRY_COMPARE(peer->receivedText(), QStringLiteral("000001"));
        QCOMPARE(main->code(), QStringLiteral("000001"));
        QCOMPARE(main->name(), QStringLiteral("平安银行"));
        QCOMPARE(tacticCode, QStringLiteral("000001"));
    }

    // The whole room in each skin, for a person to look at (run under Xvfb
    // with KELVANE_SCREENSHOT_DIR set).
    void screenshotsOfTheThreeSkins()
    {
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR is not set");
        MainWindow &w = h->window();
        auto *room = w.findChild<HistroyPage *>();
        const struct
        {
            const char *code, *name, *date, *reason;
        } rows[] = {{"600519", "贵州茅台", "2024-01-10", "白酒 消费龙头"},
                    {"300750", "宁德时代", "2024-01-10", "锂电池 储能"},
                    {"002594", "比亚迪", "2024-01-10", "新能源车"},
                    {"601318", "中国平安", "2024-01-10", "金融科技"}};
        std::vector<LimitupRow> limitups;
        for (const auto &r : rows) {
            LimitupRow row;
            row.code = QString::fromUtf8(r.code);
            row.name = QString::fromUtf8(r.name);
            row.limitupdate = QString::fromUtf8(r.date);
            row.resons = QString::fromUtf8(r.reason);
            limitups.push_back(row);
        }
        std::vector<EnergyRow> days;
        for (int i = 0; i < 12; ++i) {
            EnergyRow e;
            e.date = QDate(2024, 1, 2).addDays(i).toString(QStringLiteral("yyyy-MM-dd"));
            e.hot1 = QStringLiteral("人工智能");
            e.hot2 = QStringLiteral("半导体");
            e.hot3 = QStringLiteral("汽车整车");
            e.hot1num = 12 - i % 5;
            e.hot2num = 6;
            e.hot3num = 3;
            e.total = 60 + i;
            e.up = 2500 + 37 * i;
            e.down = 2100;
            days.push_back(e);
        }
        w.resize(1600, 900);
        w.show();
        // Opening the room reloads its lists from the database: fill them after.
        w.findChild<QTabWidget *>()->setCurrentWidget(room);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        hisLimitupRows = limitups;
        room->hisLimitupModel->setRows(hisLimitupRows);
        room->energyModel->setRows(days);
        const char *const names[] = {"light", "dark", "gray"};
        for (int skin = 0; skin < 3; ++skin) {
            applySkinColors(skin);
            w.changeskin(skinStyleSheetPath(skin));
            QTest::qWait(200);
            QVERIFY(room->grab().save(QDir(shots).filePath(QStringLiteral("63-room-%1.png").arg(QLatin1String(names[skin])))));
        }
        hisLimitupRows.clear();
        applySkinColors(1);
    }
};

KELVANE_TEST(TrainingRoomTest)
#include "tst_trainingroom.moc"
