/*
 * Renders the pool panel, the side pop-up and its tag with sample stocks, once in the dark and
 * once in the light skin, and saves the pictures as PNG files. Each test skips itself without a
 * target folder, then applies the skin, sets the stocks, empties the pools folder and the
 * settings, and writes its pools before it creates a widget. Drags are grabbed while the button is
 * still down and released afterwards. The style sheet belongs to the whole application, so a test
 * that reaches its end removes it again.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "pooltable.h"
#include "skinsheets.h"

#include <QFile>

using namespace WatchlistTest;

namespace {

// The skin and its style sheet of the data row.
bool useSkinOfRow()
{
    // QFETCH reads the current data row even from a helper, so a test that calls this needs the
    // columns skin and sheet.
    QFETCH(int, skin);
    QFETCH(QString, sheet);
    initSkinStyleSheets();
    applySkinColors(skin);
    QFile file(sheet);
    // A sheet that cannot be opened gives false, and the QVERIFY of the caller ends the test
    // before an unstyled picture is saved.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

// Known stocks with rising, falling and flat quotes.
void setShotStocks()
{
    // The percentages agree with the two prices after them: 8.10 against 8.0 is +1.25, and 11.82
    // against 11.92 is -0.84. Keep them in step when changing a stock.
    setStocks({{"600000", QStringLiteral("浦发银行"), 1.25f, 8.10f, 8.0f, QStringLiteral("银行")},
              {"000001", QStringLiteral("平安银行"), -0.84f, 11.82f, 11.92f, QStringLiteral("金融科技")},
              {"300750", QStringLiteral("宁德时代"), 3.41f, 212.30f, 205.30f, QStringLiteral("锂电池")},
              {"600519", QStringLiteral("贵州茅台"), -1.02f, 1689.00f, 1706.40f, QStringLiteral("白酒")},
              {"002594", QStringLiteral("比亚迪"), 0.00f, 245.60f, 245.60f, QStringLiteral("新能源车")},
              {"601318", QStringLiteral("中国平安"), 2.05f, 48.77f, 47.79f, QStringLiteral("保险")},
              {"000858", QStringLiteral("五粮液"), -2.60f, 142.15f, 145.94f, QStringLiteral("白酒")}});
}

} // namespace

// Pictures of the panel for a person to look at: written only when
// KELVANE_SHOTS names a folder (run under Xvfb).
class PanelShotsTest : public QObject
{
    Q_OBJECT
private slots:
    void shots_data()
    {
        // These two columns feed useSkinOfRow. The row's tag, dark or light, becomes part of the
        // file name, so the two skins do not overwrite each other.
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("dark") << 1 << ":/uiQss_dark.qss";
        QTest::newRow("light") << 0 << ":/uiQss_light.qss";
    }
    void shots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_SHOTS is not set");
        QVERIFY(useSkinOfRow());
        const QString tag = QTest::currentDataTag();

        setShotStocks();
        // The class has no init(), so each test clears the pools and settings itself; otherwise
        // those of the previous row would show in the picture.
        emptyPoolsFolder();
        tradeSettings->clear();
        writePool(QStringLiteral("qrfav_自选池"), {"600000", "000001", "300750", "600519", "002594", "601318", "000858"});
        writePool(QStringLiteral("qrfav_短线"), {"300750", "002594", "600519"});
        // 688981 is missing from the sample stocks on purpose of the picture: it shows a row
        // without known data.
        writePool(QStringLiteral("qrfav_观察"), {"601318", "000858", "600000", "688981"});
        writePool(QStringLiteral("qrfav_龙头"), {"002594"});
        // Stored before the panel is created, by the pool's file name and not by its title.
        tradeSettings->setValue("MainWindow/GlobalFavoriteActivePool", QStringLiteral("qrfav_短线"));

        auto panel = shownPanel(8, 1500);
        QVERIFY(panel);
        // Column widths must have settled before rows are located and grabbed; the short wait
        // after it gives the panel time to paint.
        QTRY_VERIFY(panel->sizesAreSettled());
        QTest::qWait(50);
        // A row of 自选池 dragged over 观察, between its first rows.
        FavoritePoolTableWidget *from = tableOf(*panel, 0);
        FavoritePoolTableWidget *to = tableOf(*panel, 2);
        // The point lies 5 pixels above the centre of row 1, which aims between rows 0 and 1. With
        // false the button stays down, so the picture shows the drag in progress.
        dragRow(from, 1, to->viewport(), rowCentre(to, 1) - QPoint(0, 5), false);
        QTest::qWait(50);
        QVERIFY(panel->grab().save(QDir(dir).filePath(QStringLiteral("66-panel-%1.png").arg(tag))));
        // The button goes up at a point of the source column, so the drag does not end over 观察.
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

    // The side tests use useSkinOfRow as well, so they share the same two rows.
    void sideShots_data() { shots_data(); }
    // The side pop-up of 短线 with a row being dragged, beside its tag
    // expanded, and the tag alone collapsed.
    void sideShots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_SHOTS is not set");
        QVERIFY(useSkinOfRow());
        const QString tag = QTest::currentDataTag();
        setShotStocks();
        emptyPoolsFolder();
        tradeSettings->clear();
        writePool(QStringLiteral("qrfav_短线"), {"300750", "002594", "600519", "000001", "600000", "688981"});

        QWidget host;
        // The name can be matched by an id selector of the sheet, and WA_StyledBackground makes a
        // plain QWidget paint the background a sheet gives it.
        host.setObjectName(QStringLiteral("centralWidget"));
        host.setAttribute(Qt::WA_StyledBackground);
        // Both widgets are children of host, which deletes them when it goes out of scope.
        auto *popup = new ActiveFavoriteSidePopup(&host);
        auto *dock = new ActiveFavoriteSideDockTag(&host);
        dock->setPoolName(QStringLiteral("短线"));
        popup->setPool(QStringLiteral("qrfav_短线"), QStringLiteral("短线"));
        const int w = popup->preferredWidth();
        // The pop-up takes the left side at full height, the tag stands to its right, centred
        // vertically, and 40 pixels stay free beside it. The height comes to 30 + 115 + 28 = 173.
        host.resize(w + dock->preferredWidth() + 40, 30 + 23 * 5 + 28);
        popup->setGeometry(0, 0, w, host.height());
        dock->setGeometry(w, (host.height() - dock->preferredHeight()) / 2, dock->preferredWidth(),
                          dock->preferredHeight());
        dock->setExpanded(true);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::qWait(50);
        QTableWidget *table = popup->table();
        const QPoint press = rowCentre(table, 0);
        sendMouse(table->viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // A move with the left button held and no release yet: the row from position 0 hangs 5
        // pixels below the centre of row 2 when the picture is taken.
        sendMouse(table->viewport(), QEvent::MouseMove, rowCentre(table, 2) + QPoint(0, 5), Qt::NoButton,
                  Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(host.grab().save(QDir(dir).filePath(QStringLiteral("71-side-expanded-%1.png").arg(tag))));
        // Released where it was pressed, over row 0, before the pop-up is hidden.
        sendMouse(table->viewport(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);

        popup->hide();
        dock->setExpanded(false);
        // The tag moves to the left edge at the same height, so that the narrow cut-out below
        // contains it.
        dock->move(0, dock->y());
        QTest::qWait(50);
        QVERIFY(host.grab(QRect(0, 0, dock->width() + 20, host.height()))
                    .save(QDir(dir).filePath(QStringLiteral("71-tag-collapsed-%1.png").arg(tag))));
        qApp->setStyleSheet(QString());
    }

    void sideSortedShots_data() { shots_data(); }
    // The side pop-up after the user chose 浦发银行 and clicked 涨幅: the
    // current row went with the stock.
    void sideSortedShots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_SHOTS is not set");
        QVERIFY(useSkinOfRow());
        setShotStocks();
        emptyPoolsFolder();
        tradeSettings->clear();
        writePool(QStringLiteral("qrfav_短线"), {"600000", "000001", "300750", "600519", "002594", "601318"});
        ActiveFavoriteSidePopup popup;
        popup.setPool(QStringLiteral("qrfav_短线"), QStringLiteral("短线"));
        popup.resize(popup.preferredWidth(), 30 + 23 * 6 + 28);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QTest::qWait(50);
        QTableWidget *table = popup.table();
        table->setFocus();
        table->setCurrentCell(0, 0);
        // selectRow marks the whole row in addition to the current cell, so the picture can show
        // the selection moving with the stock.
        table->selectRow(0);
        clickPctHeader(table);
        // Checked before the picture is saved. With the highest percentage first, 3.41 and 2.05
        // stand above the 1.25 of 600000, which would put it on row 2 instead of row 0.
        QCOMPARE(poolCodeAt(table, table->currentRow()), QStringLiteral("600000"));
        QTest::qWait(50);
        QVERIFY(popup.grab().save(
            QDir(dir).filePath(QStringLiteral("71-side-sorted-%1.png").arg(QTest::currentDataTag()))));
        qApp->setStyleSheet(QString());
    }
};
KELVANE_TEST(PanelShotsTest)

#include "tst_panelshots.moc"
