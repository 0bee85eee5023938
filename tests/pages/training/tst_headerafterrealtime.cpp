#include "testmain.h"

#include "histroypage.h"
#include "roomfixture.h"

#include <QLabel>
#include <QTest>

// The line above the charts names the main view's stock: after 实时 is
// turned off it follows the stocks the replay shows, whatever the live
// session was still waiting for.
class HeaderAfterRealtimeTest : public QObject
{
    Q_OBJECT

    static QString shown(const HistroyPage *page)
    {
        return QStringLiteral("%1 %2 %3").arg(page->headerLabels[0]->text(), page->headerLabels[1]->text(),
                                               page->headerLabels[2]->text());
    }

private slots:
    void headerNamesTheReplaysStock_data()
    {
        QTest::addColumn<bool>("liveFiguresCame");
        QTest::addColumn<QString>("openedBy");
        QTest::newRow("实时 off before the live stock's figures came, then 个股") << false << "个股";
        QTest::newRow("实时 off before the live stock's figures came, then a pool case") << false << "pool";
        QTest::newRow("control: they came first, then 个股") << true << "个股";
        QTest::newRow("control: they came first, then a pool case") << true << "pool";
    }
    void headerNamesTheReplaysStock()
    {
        QFETCH(bool, liveFiguresCame);
        QFETCH(QString, openedBy);
        RoomFixture room;
        QVERIFY(room.buildWithDays(5));
        const QString main = HistroyPage::mainViewId();
        // A replayed stock first: its figures are the ones left standing.
        room.page->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("600036"), QStringLiteral("招商银行"),
                                     QStringLiteral("SH"));
        room.page->onMainLatestDailyChanged(main, QStringLiteral("600036"), QStringLiteral("招商银行"), 30.0, 0.3,
                                            1.01);
        QCOMPARE(shown(room.page), QStringLiteral("600036 招商银行 30.00"));
        // 实时 on, and a stock asked for whose figures have not come yet.
        room.page->setRealtimeMode(true);
        room.page->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("600000"), QStringLiteral("浦发银行"),
                                     QStringLiteral("SH"));
        if (liveFiguresCame)
            room.page->onMainLatestDailyChanged(main, QStringLiteral("600000"), QStringLiteral("浦发银行"), 10.5,
                                                0.1, 0.96);
        room.page->setRealtimeMode(false);

        if (openedBy == QLatin1String("个股")) {
            room.page->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("000002"), QStringLiteral("万科A"),
                                         QStringLiteral("SZ"));
        } else {
            ChartCmd cmd;
            cmd.code = QStringLiteral("000002");
            cmd.name = QStringLiteral("万科A");
            cmd.date = QStringLiteral("2024-01-05");
            cmd.command = QStringLiteral("SHOW_HISTORY");
            room.page->handleChartCommand(main, cmd);
        }
        // The replayed view's latest bar, as the view reports it.
        room.page->onMainLatestDailyChanged(main, QStringLiteral("000002"), QStringLiteral("万科A"), 8.0, -0.1,
                                            -1.23);
        QCOMPARE(shown(room.page), QStringLiteral("000002 万科A 8.00"));
    }
};

KELVANE_TEST(HeaderAfterRealtimeTest)
#include "tst_headerafterrealtime.moc"
