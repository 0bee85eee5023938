#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidepopup.h"

#include <QSignalSpy>
#include <QVBoxLayout>

using namespace WatchlistTest;

namespace {

// A key typed where the keyboard focus is (the window itself when nothing
// in it has the focus).
void typeKey(QWidget *window, Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window, key);
}

// The panel below a page, as the main window docks it: closing the panel
// (its button, Ctrl+Z, the handle dragged down) sets its section to 0,
// which a splitter shows by moving the panel out of sight, not by hiding it.
struct DockedPanel
{
    QWidget window;
    QSplitter *splitter = nullptr;
    QWidget *page = nullptr;
    GlobalFavoritePanel *panel = nullptr;

    bool show()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        splitter = new QSplitter(Qt::Vertical, &window);
        layout->addWidget(splitter);
        page = new QWidget(splitter);
        page->setFocusPolicy(Qt::StrongFocus);
        panel = new GlobalFavoritePanel(splitter);
        splitter->addWidget(page);
        splitter->addWidget(panel);
        splitter->setCollapsible(0, false);
        splitter->setCollapsible(1, true);
        window.resize(900, 600);
        splitter->setSizes({300, 300});
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        panel->ensureLoaded();
        QApplication::processEvents();
        return true;
    }

    void closePanel() { splitter->setSizes({600, 0}); }
};

} // namespace

// A key acts only where the user can see it: a panel closed, or a pool
// column folded to its title strip, keeps no keyboard focus, so that a
// Delete or an arrow typed afterwards over the page removes or picks no
// watchlist stock out of sight.
class HiddenPanelKeysTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetWatchlist(); }
    void cleanup() { unpinClocks(); }

    void keysTypedAfterThePanelClosed_data()
    {
        QTest::addColumn<QString>("hide");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("activated");
        const QStringList both{"600000", "600001"};
        QTest::newRow("panel closed, Delete") << "panel" << int(Qt::Key_Delete) << both << 0;
        QTest::newRow("panel closed, Down") << "panel" << int(Qt::Key_Down) << both << 0;
        // Tab walks the focus chain, which takes widgets of no size too.
        QTest::newRow("panel closed, focus back by Tab, Delete") << "panel, tab" << int(Qt::Key_Delete) << both << 0;
        QTest::newRow("column folded, Delete") << "column" << int(Qt::Key_Delete) << both << 0;
        QTest::newRow("control: panel open, Delete") << "" << int(Qt::Key_Delete) << QStringList{"600001"} << 0;
        QTest::newRow("control: panel open, Down") << "" << int(Qt::Key_Down) << both << 1;
    }
    void keysTypedAfterThePanelClosed()
    {
        QFETCH(QString, hide);
        QFETCH(int, key);
        QFETCH(QStringList, left);
        QFETCH(int, activated);
        writePool("qrfav_a", {"600000", "600001"});
        writePool("qrfav_b", {"600002"});
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolOrder", QStringList{"qrfav_a", "qrfav_b"});
        DockedPanel docked;
        QVERIFY(docked.show());
        GlobalFavoritePanel *panel = docked.panel;
        FavoritePoolTableWidget *a = tableOf(*panel, 0);
        QCOMPARE(a->rowCount(), 2);
        // The user clicks 600000 in pool a.
        QTest::mouseClick(a->viewport(), Qt::LeftButton, {}, rowCentre(a, 0));
        QTRY_VERIFY(a->hasFocus());
        QCOMPARE(a->currentRow(), 0);
        if (hide.startsWith(QLatin1String("panel"))) {
            docked.closePanel();
            if (hide.endsWith(QLatin1String("tab")))
                a->setFocus(Qt::TabFocusReason);
        } else if (hide == QLatin1String("column")) {
            QSplitter *columns = panel->poolsSplitter();
            const int total = columns->width();
            columns->setSizes({panel->collapsedWidth(0), total - panel->collapsedWidth(0)});
        }
        QApplication::processEvents();
        QSignalSpy shown(panel, &GlobalFavoritePanel::stockActivated);
        typeKey(&docked.window, Qt::Key(key));
        QCOMPARE(loadPoolFile("qrfav_a", 0), left);
        QCOMPARE(shown.count(), activated);
    }

    // The side pop-up's side dragged to nothing: the main window gives the
    // pop-up the side's width, 0, and keeps it shown.
    void keysTypedAfterThePopupsSideClosed_data()
    {
        QTest::addColumn<bool>("folded");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("left");
        const QStringList both{"600000", "600001"};
        QTest::newRow("side dragged to nothing, Delete") << true << int(Qt::Key_Delete) << both;
        QTest::newRow("side dragged to nothing, Down") << true << int(Qt::Key_Down) << both;
        QTest::newRow("control: side open, Delete") << false << int(Qt::Key_Delete) << QStringList{"600001"};
    }
    void keysTypedAfterThePopupsSideClosed()
    {
        QFETCH(bool, folded);
        QFETCH(int, key);
        QFETCH(QStringList, left);
        writePool("qrfav_a", {"600000", "600001"});
        QWidget window;
        window.resize(600, 400);
        auto *popup = new ActiveFavoriteSidePopup(&window);
        popup->setGeometry(0, 0, 300, 400);
        popup->setPool("qrfav_a", "a");
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTableWidget *table = popup->table();
        QTRY_COMPARE(table->rowCount(), 2);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(table, 0));
        QTRY_VERIFY(table->hasFocus());
        QCOMPARE(table->currentRow(), 0);
        if (folded)
            popup->setGeometry(0, 0, 0, 400);
        QApplication::processEvents();
        QSignalSpy shown(popup, &ActiveFavoriteSidePopup::stockActivated);
        typeKey(&window, Qt::Key(key));
        QCOMPARE(loadPoolFile("qrfav_a", 0), left);
        if (folded)
            QCOMPARE(shown.count(), 0);
    }
};

KELVANE_TEST(HiddenPanelKeysTest)

#include "tst_hiddenpanelkeys.moc"
