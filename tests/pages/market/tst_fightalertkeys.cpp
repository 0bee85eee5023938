#include "testmain.h"

#include "fightalertdialog.h"
#include "fightmodel.h"
#include "fightpage.h"
#include "marketfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace MarketFixture;

// 预警设置 by the keyboard: Tab follows the rows (开盘成交量, 到量限买价,
// 上破预警价, 下破买入价, 买点模型, 确定), so what is typed after a Tab goes into
// the field the user sees next; the switches that arm a buy (both 允许买入,
// 限收盘) change by a click only and are never reached by Tab.
class FightAlertKeysTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<FightPage> page;
    std::unique_ptr<FightAlertDialog> dialog;
    Stock *stock = nullptr;

    // Typed to whatever has the focus, character by character (a blank is
    // the Space key).
    static void type(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *focus = QApplication::focusWidget();
            if (c.unicode() < 128)
                QTest::keyClick(focus, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

private slots:
    void init()
    {
        QVERIFY(openStockDatabase("1600000\n"));
        prompts = std::make_unique<ScriptedPrompts>();
        page = std::make_unique<FightPage>();
        stock = loaded("600000");
        dialog = std::make_unique<FightAlertDialog>(stock, page->stockSqlMng, page.get());
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    }
    void cleanup()
    {
        dialog.reset();
        page.reset();
        prompts.reset();
        StockSqlMng::closeDatabase();
    }

    // Tab from each field reaches the field of the next row, and never a
    // switch.
    void tabFollowsTheRows()
    {
        const QList<QWidget *> rows = {dialog->openVolEdit,       dialog->limitBuyPriceEdit, dialog->alertPriceEdit,
                                       dialog->breakBuyPriceEdit, dialog->fightmodeEdit,     dialog->okButton};
        dialog->openVolEdit->setFocus(Qt::MouseFocusReason);
        for (int i = 1; i < rows.size() * 2; ++i) {
            tab();
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(!qobject_cast<QCheckBox *>(focus), qPrintable(focus->objectName()));
            QCOMPARE(focus, rows.at(i % rows.size()));
        }
    }

    // 下破买入价, Tab, then the model "强浪 1": the model gets it and the space
    // arms nothing.
    void theModelAfterTheBreakPrice()
    {
        dialog->breakBuyPriceEdit->setFocus(Qt::MouseFocusReason);
        type(QStringLiteral("9.5"));
        tab();
        type(QStringLiteral("强浪 1"));
        QVERIFY(!stock->allowBuyOnVolume && !stock->allowBuyOnBreakDown);
        QVERIFY(!dialog->allowVolumeBuyBox->isChecked() && !dialog->allowBreakBuyBox->isChecked());
        QVERIFY(stock->closeOnly);
        QCOMPARE(dialog->fightmodeEdit->text(), QStringLiteral("强浪 1"));
    }

    // 开盘成交量, Tab, then the cap: it goes into 到量限买价, and 确定 stores it.
    void theCapAfterTheVolume()
    {
        dialog->openVolEdit->selectAll();
        dialog->openVolEdit->setFocus(Qt::MouseFocusReason);
        type(QStringLiteral("12000"));
        tab();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("10.8"));
        QCOMPARE(dialog->limitBuyPriceEdit->text(), QStringLiteral("10.8"));
        QCOMPARE(dialog->alertPriceEdit->text(), QStringLiteral("0"));
        dialog->okButton->click();
        QCOMPARE(stock->openvol, 12000);
        QCOMPARE(stock->buyPriceCap, 10.8f);
        QCOMPARE(stock->alertprice, 0.0f);
    }

    // Controls: a click arms 允许买入; typing into 买点模型 after that click
    // changes the switch no further.
    void aClickArmsTheSwitch()
    {
        QTest::mouseClick(dialog->allowVolumeBuyBox, Qt::LeftButton);
        QVERIFY(dialog->allowVolumeBuyBox->isChecked());
        QVERIFY(stock->allowBuyOnVolume);
        QTest::mouseClick(dialog->fightmodeEdit, Qt::LeftButton);
        type(QStringLiteral("强浪 1"));
        QCOMPARE(dialog->fightmodeEdit->text(), stock->fightmode + QStringLiteral("强浪 1"));
        QVERIFY(dialog->allowVolumeBuyBox->isChecked());
        QVERIFY(!dialog->allowBreakBuyBox->isChecked());
        QVERIFY(stock->allowBuyOnVolume && !stock->allowBuyOnBreakDown);
    }

    // With KELVANE_SHOTS naming a folder: the dialog, and the screen with
    // it: 166-alert-dialog*.png.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_SHOTS names no folder");
        QCoreApplication::processEvents();
        QVERIFY(dialog->grab().save(QDir(dir).filePath(QStringLiteral("166-alert-dialog.png"))));
        QVERIFY(dialog->screen()->grabWindow(0).save(QDir(dir).filePath(QStringLiteral("166-alert-dialog-screen.png"))));
    }
};

KELVANE_TEST(FightAlertKeysTest)

// The buy-point monitor's arming switches (both 执行 and 峰回路转) arm an
// automatic buy of a table's current stock: a click (or the table's own
// keys) arms them, never a Tab and a Space meant for something else.
class FightArmingKeysTest : public QObject
{
    Q_OBJECT
private slots:
    // The reserve pool (备标池) of the upper-left table holds two stocks.
    void init() { QVERIFY(openStockDatabase("0000001\n1600000\n")); }
    void cleanup() { StockSqlMng::closeDatabase(); }

    void tabNeverReachesAnArmingSwitch()
    {
        FightPage page;
        page.resize(1200, 800);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        const QList<QCheckBox *> arming = {page.upperExecuteBox, page.lowerExecuteBox, page.reversalBox};
        // From every control Tab can leave (the tables keep Tab for their
        // cells): the next one is never an arming switch.
        int tried = 0;
        for (QWidget *start : page.findChildren<QWidget *>()) {
            if (!start->isVisible() || !(start->focusPolicy() & Qt::TabFocus)
                || arming.contains(qobject_cast<QCheckBox *>(start)) || qobject_cast<QAbstractItemView *>(start))
                continue;
            start->setFocus(Qt::MouseFocusReason);
            if (!start->hasFocus())
                continue;
            ++tried;
            QTest::keyClick(start, Qt::Key_Tab);
            auto *box = qobject_cast<QCheckBox *>(QApplication::focusWidget());
            QVERIFY2(!arming.contains(box), qPrintable(start->metaObject()->className() + QStringLiteral(" ")
                                                       + start->objectName() + QStringLiteral(" → ")
                                                       + (box ? box->text() : QString())));
        }
        QVERIFY(tried > 0);
        // Control: a click arms 执行 of the current stock.
        page.upperLeftView->setCurrentIndex(page.upperLeftModel->index(0, 1));
        QTest::mouseClick(page.upperExecuteBox, Qt::LeftButton);
        QVERIFY(page.upperExecuteBox->isChecked());
    }
};
KELVANE_TEST(FightArmingKeysTest)
#include "tst_fightalertkeys.moc"
