/*
 * Drives the alert settings dialog of the buy-point monitor by its fields and buttons, and checks
 * three places after each action: the prompts shown, the stock in memory and the row in the
 * database. Each test starts from a freshly opened stock database with three stocks in the reserve
 * pool and a new prompt recorder. Text fields take effect through 确定, while the switches write to
 * the stock as soon as they are clicked, so the tests treat the two differently.
 */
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
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include <memory>

using namespace MarketFixture;

namespace {

// Reads the saved values straight from the database, past the stock in memory. A failed query or
// an unknown id gives an empty list, whose value(i) is an invalid variant that reads as 0 or empty
// text.
QVariantList storedRow(int id)
{
    QSqlQuery q(stockDb);
    q.prepare(QStringLiteral("select openvol, alertprice, fightmode from stockinfo where id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {};
    return {q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toString()};
}

} // namespace

class FightAlertDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Each line is a market digit followed by the code. The order matters: with 688001 hidden,
        // 000001 is row 0 and 600000 is row 1.
        QVERIFY(openStockDatabase("1688001\n0000001\n1600000\n"));
        prompts = std::make_unique<ScriptedPrompts>(); // installs itself
    }
    void cleanup()
    {
        // The tests' pages and dialogs are locals and already gone here, so nothing of theirs
        // still uses the database when it closes.
        prompts.reset();
        StockSqlMng::closeDatabase();
    }

    // A double click edits the stock shown in the row (STAR stocks are
    // hidden), and only while the table shows 备标池.
    void opensForTheShownRow()
    {
        FightPage page;
        QCOMPARE(page.upperLeftModel->rowCount(), 2); // 688001 hidden
        // The caller owns the dialog. Declared after the page, it is destroyed before it.
        std::unique_ptr<FightAlertDialog> dialog(page.alertDialogFor(page.upperLeftModel->index(1, 1)));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("浦发银行 预警设置"));
        QCOMPARE(dialog->openVolEdit->text(), QStringLiteral("0"));
        QVERIFY(dialog->closeOnlyBox->isChecked()); // true after load
        // Row 5 lies beyond the two shown, so there is no stock to edit and the result is null.
        QVERIFY(!page.alertDialogFor(page.upperLeftModel->index(5, 0)));
        // Entry 0 is another list than 备标池; row 0 then gives no dialog either.
        page.upperSelector->setCurrentIndex(0);
        QVERIFY(!page.alertDialogFor(page.upperLeftModel->index(0, 0)));
    }

    void confirmWritesTheRowThenTheRecord()
    {
        FightPage page;
        Stock *s = loaded("600000");
        FightAlertDialog dialog(s, page.stockSqlMng, &page);

        // Bad numbers are refused; the dialog stays.
        for (const QString &bad : {QString(), QStringLiteral("abc"), QStringLiteral("1.5"), QStringLiteral("nan")}) {
            // "nan" is tried as the price beside a good volume of 100; the other texts are tried
            // as the volume beside a good price of 10.5. So "1.5" is refused because a volume has
            // to be a whole number.
            dialog.openVolEdit->setText(bad == QStringLiteral("nan") ? QStringLiteral("100") : bad);
            dialog.alertPriceEdit->setText(bad == QStringLiteral("nan") ? bad : QStringLiteral("10.5"));
            const int before = prompts->calls().size();
            dialog.okButton->click();
            QCOMPARE(prompts->calls().size(), before + 1);
            QCOMPARE(prompts->calls().last().text, QStringLiteral("请输入有效的数字！"));
            QCOMPARE(prompts->calls().last().title, QStringLiteral("错误"));
            // Rejected is also the result of a dialog that has not finished, so this shows that 确定
            // did not accept it.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        const int before = prompts->calls().size();
        // The refused attempts left the stock in memory untouched.
        QCOMPARE(s->openvol, 0);

        dialog.openVolEdit->setText(QStringLiteral("12000"));
        dialog.alertPriceEdit->setText(QStringLiteral("10.5"));
        dialog.limitBuyPriceEdit->setText(QStringLiteral("11"));
        dialog.breakBuyPriceEdit->setText(QStringLiteral("9.2"));
        dialog.fightmodeEdit->setText(QStringLiteral("强浪1"));
        dialog.okButton->click();
        // A successful save shows no prompt; the count is the one taken after the four refusals.
        QCOMPARE(prompts->calls().size(), before);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QVariantList row = storedRow(s->id);
        QCOMPARE(row.value(0).toInt(), 12000);
        // The column is read as a double but the stock keeps a float, so both sides are compared
        // as floats.
        QCOMPARE(float(row.value(1).toDouble()), 10.5f);
        QCOMPARE(row.value(2).toString(), QStringLiteral("强浪1"));
        QCOMPARE(s->openvol, 12000);
        QCOMPARE(s->alertprice, 10.5f);
        QCOMPARE(s->buyPriceCap, 11.f);
        QCOMPARE(s->breakDownPrice, 9.2f);
        QCOMPARE(s->fightmode, QStringLiteral("强浪1"));
    }

    // A database that refuses the write: "保存失败", the dialog stays, memory
    // keeps its values.
    void failedSaveChangesNothing()
    {
        FightPage page;
        Stock *s = loaded("600000");
        FightAlertDialog dialog(s, page.stockSqlMng, &page);
        // SQLite then refuses writes on this connection but still answers queries, so just the
        // saving fails.
        QSqlQuery(stockDb).exec(QStringLiteral("PRAGMA query_only = ON"));
        dialog.openVolEdit->setText(QStringLiteral("500"));
        dialog.okButton->click();
        QCOMPARE(prompts->calls().size(), 1);
        QCOMPARE(prompts->calls().last().text, QStringLiteral("保存失败"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(s->openvol, 0);
        // The typed text stays in the field, so the user can try again without entering it anew.
        QCOMPARE(dialog.openVolEdit->text(), QStringLiteral("500"));

        // Clearing writes to the database too, and reports the refusal with its own text.
        dialog.clearButton->click();
        QCOMPARE(prompts->calls().last().text, QStringLiteral("清除失败！"));
        QSqlQuery(stockDb).exec(QStringLiteral("PRAGMA query_only = OFF"));
    }

    // Tabbing on from the last field and pressing Return confirms what was
    // typed; it never reaches 清除全部, which asks nothing.
    void returnNeverClearsAll()
    {
        FightPage page;
        Stock *s = loaded("600000");
        Stock *other = loaded("000001");
        // A marker on a stock the dialog does not edit: 清除全部 would set it to 0, as
        // switchesAndClearAll shows.
        other->openvol = 300;
        FightAlertDialog dialog(s, page.stockSqlMng, &page);
        dialog.show();
        dialog.activateWindow();
        // Keys sent to the focus widget need an active window; without one there may be no focus
        // widget.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.openVolEdit->setText(QStringLiteral("12000"));
        // The first Tab reaches 确定 and the second wraps round to the volume field, so Return is
        // pressed in a text field, where a dialog triggers its default button.
        dialog.fightmodeEdit->setFocus();
        for (int key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return})
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key(key)); // to the focus widget
        QCOMPARE(other->openvol, 300);
        QCOMPARE(s->openvol, 12000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The switches act when clicked; 清除全部 keeps 限收盘 and the model.
    void switchesAndClearAll()
    {
        FightPage page;
        Stock *s = loaded("600000");
        Stock *other = loaded("000001");
        // Values on the second stock show that clearing covers the other stocks as well, not just
        // the one being edited.
        other->openvol = 300;
        other->upperAlerted = true;
        other->allowBuyOnVolume = true;
        s->fightmode = QStringLiteral("强浪1");
        {
            FightAlertDialog dialog(s, page.stockSqlMng, &page);
            // The box starts ticked after a load, so this click turns closeOnly off, while the
            // next one turns its switch on.
            dialog.closeOnlyBox->click();
            dialog.allowBreakBuyBox->click();
            QVERIFY(!s->closeOnly);
            QVERIFY(s->allowBuyOnBreakDown);
        } // closed without 确定: the ticks stay
        QVERIFY(!s->closeOnly && s->allowBuyOnBreakDown);

        FightAlertDialog dialog(s, page.stockSqlMng, &page);
        dialog.clearButton->click();
        QCOMPARE(prompts->calls().last().text, QStringLiteral("已清除所有设定的急拉数据和预警价格！"));
        QCOMPARE(prompts->calls().last().title, QStringLiteral("提示"));
        QCOMPARE(dialog.openVolEdit->text(), QStringLiteral("0"));
        QCOMPARE(dialog.breakBuyPriceEdit->text(), QStringLiteral("0"));
        // The field is emptied although the stock keeps its model, as checked below.
        QVERIFY(dialog.fightmodeEdit->text().isEmpty());
        QVERIFY(!dialog.allowBreakBuyBox->isChecked());
        QCOMPARE(other->openvol, 0);
        QVERIFY(!other->upperAlerted && !other->allowBuyOnVolume);
        QVERIFY(!s->allowBuyOnBreakDown);
        QCOMPARE(s->fightmode, QStringLiteral("强浪1"));
        // Still off from the click in the first dialog; clearing does not bring back the loaded
        // value of true.
        QVERIFY(!s->closeOnly);
    }

private:
    // Made anew for each test, so a test can count prompts from zero.
    std::unique_ptr<ScriptedPrompts> prompts;
};

KELVANE_TEST(FightAlertDialogTest)
#include "tst_fightalertdialog.moc"
