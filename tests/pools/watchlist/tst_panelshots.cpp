#include "testmain.h"
#include "watchlistfixture.h"

#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "skinsheets.h"

#include <QFile>

using namespace WatchlistTest;

// Pictures of the panel for a person to look at: written only when
// KELVANE_SHOTS names a folder (run under Xvfb).
class PanelShotsTest : public QObject
{
    Q_OBJECT
private slots:
    void shots_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("dark") << 1 << ":/uiQss_dark.qss";
        QTest::newRow("light") << 0 << ":/uiQss_light.qss";
    }
    void shots()
    {
        QFETCH(int, skin);
        QFETCH(QString, sheet);
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_SHOTS is not set");
        initSkinStyleSheets();
        applySkinColors(skin);
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
        const QString tag = QTest::currentDataTag();

        setStocks({{"600000", QStringLiteral("浦发银行"), 1.25f, 8.10f, 8.0f, QStringLiteral("银行")},
                   {"000001", QStringLiteral("平安银行"), -0.84f, 11.82f, 11.92f, QStringLiteral("金融科技")},
                   {"300750", QStringLiteral("宁德时代"), 3.41f, 212.30f, 205.30f, QStringLiteral("锂电池")},
                   {"600519", QStringLiteral("贵州茅台"), -1.02f, 1689.00f, 1706.40f, QStringLiteral("白酒")},
                   {"002594", QStringLiteral("比亚迪"), 0.00f, 245.60f, 245.60f, QStringLiteral("新能源车")},
                   {"601318", QStringLiteral("中国平安"), 2.05f, 48.77f, 47.79f, QStringLiteral("保险")},
                   {"000858", QStringLiteral("五粮液"), -2.60f, 142.15f, 145.94f, QStringLiteral("白酒")}});
        emptyPoolsFolder();
        tradeSettings->clear();
        writePool(QStringLiteral("qrfav_自选池"), {"600000", "000001", "300750", "600519", "002594", "601318", "000858"});
        writePool(QStringLiteral("qrfav_短线"), {"300750", "002594", "600519"});
        writePool(QStringLiteral("qrfav_观察"), {"601318", "000858", "600000", "688981"});
        writePool(QStringLiteral("qrfav_龙头"), {"002594"});
        tradeSettings->setValue("MainWindow/GlobalFavoriteActivePool", QStringLiteral("qrfav_短线"));

        auto panel = shownPanel(8, 1500);
        QVERIFY(panel);
        QTRY_VERIFY(panel->sizesAreSettled());
        QTest::qWait(50);
        // A row of 自选池 dragged over 观察, between its first rows.
        FavoritePoolTableWidget *from = tableOf(*panel, 0);
        FavoritePoolTableWidget *to = tableOf(*panel, 2);
        dragRow(from, 1, to->viewport(), rowCentre(to, 1) - QPoint(0, 5), false);
        QTest::qWait(50);
        QVERIFY(panel->grab().save(QDir(dir).filePath(QStringLiteral("66-panel-%1.png").arg(tag))));
        sendMouse(from->viewport(), QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);

        // A narrow panel: the columns that do not fit collapse to their
        // title strips; a click on one opens it at a neighbour's expense.
        panel->resize(620, panel->height());
        panel->autoArrangeColumns();
        QTest::qWait(50);
        QVERIFY(panel->grab().save(QDir(dir).filePath(QStringLiteral("70-arranged-%1.png").arg(tag))));
        panel->poolRecords().at(3).label->onClicked();
        QTest::qWait(50);
        QVERIFY(panel->grab().save(QDir(dir).filePath(QStringLiteral("70-widened-%1.png").arg(tag))));
        qApp->setStyleSheet(QString());
    }
};
KELVANE_TEST(PanelShotsTest)

#include "tst_panelshots.moc"
