// Pictures for a person to look at, written only when KELVANE_SCREENSHOT_DIR
// names a folder (run under Xvfb).

#include "dragpayloads.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "kchartwidget_menu.h"
#include "scriptedprompts.h"
#include "skinsheets.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"
#include "webapistate.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QMimeData>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

using namespace FavFixture;

namespace {

// The variable is read anew on each call and comes back empty when it is unset, which init() takes
// as the sign to skip.
QString shotDir()
{
    return qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
}

// The skin must be 0 (light), 1 (dark) or 2 (gray), since it indexes the array directly; the names
// arrays in the tests keep the same order. The sheet and colours belong to the whole application,
// so they stay until cleanup() puts them back.
void applySkinSheet(int skin)
{
    initSkinStyleSheets();
    static const char *const sheets[] = {":/uiQss_light.qss", ":/uiQss_dark.qss", ":/uiQss_gray.qss"};
    QFile file(QLatin1String(sheets[skin]));
    file.open(QIODevice::ReadOnly);
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    applySkinColors(skin);
}

} // namespace

// Each test builds its own tree and store, shows the real widget or dialog and saves a PNG. What
// is checked is mostly that the window came up and the picture was written; whether it looks right
// is left to the person who opens it.
class TacticScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (shotDir().isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR is not set");
        // Both files go before each test, so a picture holds only the pools and stocks its own
        // test writes.
        QFile::remove(treeFile());
        QFile::remove(storeFile());
    }
    void cleanup()
    {
        closeFavDatabase();
        qApp->setStyleSheet(QString());
        applySkinColors(1);
    }

    // The tree in each skin: marks, node icons (shared, changed, open,
    // closed, stocks), guides, triangles and the drop line.
    void treeInEachSkin()
    {
        // The maps are the attributes written for a pool. The shared and marked ones start as
        // copies of the open one, so those pools are expanded as well; a pool given no map, such
        // as 收起的池, shows the closed state.
        const QVariantMap open = {{QStringLiteral("Expand"), 1}};
        QVariantMap shared = open;
        shared[QStringLiteral("Shared")] = 1;
        QVariantMap marked = open;
        marked[QStringLiteral("MarkColor")] = QStringLiteral("orange");
        // The first argument of pool() is the id that addRow() later uses to place a stock, so the
        // numbers here and below must agree: 首板战法 is 1 and 二板接力, inside the shared pool, is 3.
        writeTreeFile(treeXml(
            pool(0, QStringLiteral("短线龙头"),
                 pool(1, QStringLiteral("首板战法"), QByteArray(), marked) +
                     pool(2, QStringLiteral("分享的池"), pool(3, QStringLiteral("二板接力"), QByteArray(), open), shared) +
                     pool(4, QStringLiteral("收起的池"), pool(5, QStringLiteral("内层"))),
                 open) +
            pool(6, QStringLiteral("波段"))));
        openStore();
        const QStringList marks = {QString(), QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue"),
                                   QStringLiteral("purple")};
        // One stock for each mark, the first with none. For i = 2 this stores 600002, 股票2,
        // 2024-05-03 and green, and the leaf reads "2024-05-03 股票2", the text the drop line is
        // placed by further down.
        for (int i = 0; i < marks.size(); ++i)
            addRow(1, {QStringLiteral("%1").arg(600000 + i), QStringLiteral("股票%1").arg(i),
                       QStringLiteral("2024-05-0%1").arg(i + 1), QStringLiteral("2024-05-0%1").arg(i + 1), {}, {},
                       {}, marks.at(i)});
        addRow(3, {QStringLiteral("300750"), QStringLiteral("宁德时代"), {}, {}, {}, {}, {}, QStringLiteral("cyan")});
        // The skin is set before the host is made, and each round makes a new host, so nothing
        // drawn under the previous skin is left in the next picture.
        for (int skin : {0, 1, 2}) {
            applySkinSheet(skin);
            FavHost host;
            host.tree->refreshItemStyles();
            auto *low = find(host.tree, QStringLiteral("二板接力"));
            host.tree->markShareDirty(low); // 分享的池 shows it changed
            // The line is set by hand, as no drag is under way in this picture.
            host.tree->setDropLine(host.tree->indexFromItem(find(host.tree, QStringLiteral("2024-05-03 股票2"))),
                                   true);
            host.widget()->show();
            QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
            // Indexed by skin in the order of applySkinSheet(), so skin 0 writes
            // 46-tree-light.png.
            static const char *const names[] = {"light", "dark", "gray"};
            QVERIFY(host.widget()->grab().save(
                QDir(shotDir()).filePath(QStringLiteral("46-tree-%1.png").arg(QLatin1String(names[skin])))));
        }
    }

    // The add-stock dialog at scale 1 and 1.5, a code typed in.
    void addStockDialog()
    {
        StockDbFixture::create(TestSupport::programDir());
        // Opened through a temporary object and closed by the static call at the end, so the
        // connection outlives this statement and serves both rounds.
        StockSqlMng().openDatabase();
        applySkinSheet(1);
        for (double scale : {1.0, 1.5}) {
            // The scale is published before the host is made, so the tree and its dialog are built
            // at that size. It is global, hence the return to 1.0 after the loop.
            publishUiScale(scale, 1.0);
            ScriptedPrompts prompts;
            FavHost host;
            const QString path = QDir(shotDir()).filePath(
                QStringLiteral("47-add-stock-%1.png").arg(scale == 1.0 ? QStringLiteral("1") : QStringLiteral("1.5")));
            // The callback runs in place of the dialog's own event loop and its return value is
            // the dialog's result. QVERIFY cannot be used in it, because it returns without a
            // value, so a dialog that never appears is noticed by the check for the file after the
            // call.
            host.tree->onDialog = [&](QDialog *dialog) {
                dialog->show();
                if (!QTest::qWaitForWindowExposed(dialog))
                    return -1;
                // Keys are sent one by one, since setText() would not emit textEdited as real
                // typing does.
                QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("codeEdit")), QStringLiteral("600000"));
                dialog->findChild<QTextEdit *>(QStringLiteral("noteEdit"))
                    ->setPlainText(QStringLiteral("首板放量，次日低吸。"));
                dialog->grab().save(path);
                // Zero is QDialog::Rejected, so the dialog ends as if cancelled.
                return 0;
            };
            host.tree->showAddStockDialog();
            QVERIFY(QFile::exists(path));
        }
        publishUiScale(1.0, 1.0);
        StockSqlMng::closeDatabase();
    }

    // A stock from the chart hovering over a pool: the drop line under the
    // pool's row.
    void dropLineOverPool()
    {
        applySkinSheet(1);
        const QVariantMap open = {{QStringLiteral("Expand"), 1}};
        writeTreeFile(treeXml(pool(0, QStringLiteral("短线龙头"),
                                   pool(1, QStringLiteral("首板战法"), QByteArray(), open)
                                       + pool(2, QStringLiteral("二板接力"), QByteArray(), open),
                                   open)));
        openStore();
        addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), {}, {}, 1, {}});
        FavHost host;
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        // The data has the type and payload of a stock dragged from the chart. The event below
        // keeps only a pointer to it, so it has to live until the handler has returned.
        QMimeData mime;
        mime.setData(QLatin1String(FavStockMimeType), favStockPayload(QStringLiteral("300750"), QString(),
                                                                      QStringLiteral("2024-05-09")));
        // The event goes straight to the handler, without a real drag. Its position is the middle
        // of the row of 二板接力 in viewport coordinates, which are meaningful only once the tree has
        // been shown and laid out, hence the wait above.
        QDragMoveEvent move(host.tree->visualItemRect(find(host.tree, QStringLiteral("二板接力"))).center(),
                            Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        host.tree->dragMoveEvent(&move);
        // A refused move fails here, before a picture is taken.
        QVERIFY(move.isAccepted());
        QVERIFY(host.widget()->grab().save(QDir(shotDir()).filePath(QStringLiteral("56-drop-line.png"))));
    }

    // The share dialog in the dark skin, a summary and a password typed.
    void shareDialog()
    {
        applySkinSheet(1);
        writeTreeFile(treeXml(pool(0, QStringLiteral("打板策略"))));
        ScriptedPrompts prompts;
        FavHost host;
        // The token is global, so it is set only around the share and cleared as soon as
        // sharePool() returns.
        loginToken = QStringLiteral("t");
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("打板策略")));
        const QString path = QDir(shotDir()).filePath(QStringLiteral("57-share-dialog.png"));
        host.tree->onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog))
                return 0;
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("shareSummaryEdit"))
                ->setPlainText(QStringLiteral("首板放量，次日低吸。"));
            // The box is ticked before the password is typed, in the order a user would do it.
            dialog->findChild<QCheckBox *>(QStringLiteral("sharePasswordBox"))->setChecked(true);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("sharePasswordEdit")),
                             QStringLiteral("abc123"));
            dialog->grab().save(path);
            return 0;
        };
        host.tree->sharePool();
        loginToken.clear();
        QVERIFY(QFile::exists(path));
    }

    // The context menu over a green-marked pool with the 标注 swatches open,
    // and the edit-stock dialog, in each skin.
    void menuAndEditDialog()
    {
        StockDbFixture::create(TestSupport::programDir());
        StockSqlMng().openDatabase();
        const QVariantMap open = {{QStringLiteral("Expand"), 1}};
        QVariantMap green = open;
        green.insert(QStringLiteral("MarkColor"), QStringLiteral("green"));
        writeTreeFile(treeXml(pool(0, QStringLiteral("短线龙头"), pool(1, QStringLiteral("首板战法"), QByteArray(), green),
                                   open)));
        openStore();
        // The fifth value is the stock's trade text: b for a buy, then the minute, the price and
        // the quantity.
        addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), QStringLiteral("b|2024-05-06 09:35|10.5|10000"), {}, 1, {}});
        const char *const names[] = {"light", "dark", "gray"};
        for (int skin = 0; skin < 3; ++skin) {
            applySkinSheet(skin);
            ScriptedPrompts prompts;
            FavHost host;
            // The menu below opens at a fixed screen position and the picture is cut from the
            // screen's corner, so the window has to stand there too.
            host.widget()->move(0, 0);
            host.widget()->show();
            QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
            host.tree->setCurrentItem(find(host.tree, QStringLiteral("首板战法")));
            const QString menuPath =
                QDir(shotDir()).filePath(QStringLiteral("60-menu-%1.png").arg(QLatin1String(names[skin])));
            // The runner stands in for the menu's blocking call. popup() returns at once, which
            // leaves room to open the swatches beside the menu and grab both; a null result means
            // nothing was chosen.
            ChartMenus::setMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
                menu->popup(QPoint(330, 10));
                if (!QTest::qWaitForWindowExposed(menu))
                    return nullptr;
                QMenu *marks = host.tree->markMenu();
                const QRect markRow = menu->actionGeometry(marks->menuAction());
                // The submenu is placed by hand, overlapping the menu's right edge by 4 pixels and
                // level with its own row. In a menu 200 wide standing at 330, 10, a row at 120
                // puts it at 526, 130.
                marks->popup(menu->mapToGlobal(QPoint(menu->width() - 4, markRow.top())));
                if (!QTest::qWaitForWindowExposed(marks))
                    return nullptr;
                // Exposed does not yet mean painted, so the event loop gets a moment to draw both
                // menus.
                QTest::qWait(50);
                // The screen is grabbed, not a widget, because the window and the two menus are
                // separate top-level windows. Menus 200 and 120 wide give a picture 330 + 200 +
                // 120 + 10 = 660 wide, and its height is at least 420.
                QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 330 + menu->width() + marks->width() + 10,
                                                             qMax(420, menu->height() + 20))
                    .save(menuPath);
                marks->close();
                menu->close();
                return nullptr;
            });
            host.tree->popMenu({});
            // The runner holds references to this round's host and path, so it must be taken out
            // before they go out of scope.
            ChartMenus::setMenuRunner({});
            QVERIFY(QFile::exists(menuPath));

            const QString dialogPath =
                QDir(shotDir()).filePath(QStringLiteral("60-edit-stock-%1.png").arg(QLatin1String(names[skin])));
            // Another trade in the same text form, a sell this time, for the 粘贴记录 button clicked
            // in the dialog.
            chartTradeClipboard = QStringList({QStringLiteral("s|2024-05-07 10:02|11.2|10000")});
            host.tree->onDialog = [&](QDialog *dialog) {
                dialog->show();
                if (!QTest::qWaitForWindowExposed(dialog))
                    return 0;
                for (QPushButton *b : dialog->findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("粘贴记录"))
                        b->click();
                dialog->grab().save(dialogPath);
                // The dialog ends as cancelled, so the next skin finds the same stock with its one
                // stored trade.
                return 0;
            };
            host.tree->showEditStockDialog(find(host.tree, QStringLiteral("2024-05-06 浦发银行")));
            QVERIFY(QFile::exists(dialogPath));
        }
        chartTradeClipboard.clear();
        StockSqlMng::closeDatabase();
    }
};

KELVANE_TEST(TacticScreenshots)
#include "tst_screenshots.moc"
