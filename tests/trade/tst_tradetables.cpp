/*
 * Checks how positions and closed trades appear in their tables, how the order dialog edits, saves
 * and deletes a position, and how the small order box names a stock. The data starts in
 * TradeFixture, which holds a stock table and a book of positions. Models read live prices from
 * the stock table, while the dialog copies a record into its fields and on confirm or delete looks
 * at the book again before it emits a signal. Much of the dialog testing therefore changes the
 * book between opening and confirming. The box tests write a code list file and store its path
 * before building the box, since it is read on construction. Globals and fixture data are cleared
 * after each test.
 */
#include "testmain.h"

#include "globals.h"
#include "machinezone.h"
#include "orderbook.h"
#include "positionlist.h"
#include "scriptedprompts.h"
#include "tradebox.h"
#include "tradedialog.h"
#include "tradefixture.h"
#include "threaddriver.h"
#include "tradepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace {

// A record with round numbers that make results easy to check: 1000 shares at 10.00 cost 10000, so
// a change of 5 % is 500. Fields not named here, such as state, sell mode and stop price, keep the
// defaults of PositionRecord.
PositionRecord position(qint32 orderid, qint32 stockid, const QString &code)
{
    PositionRecord r;
    r.orderid = orderid;
    r.stockid = stockid;
    r.code = code;
    r.name = QStringLiteral("名");
    r.buyprice = 10;
    r.num = 1000;
    // A QDateTime without a zone is taken in the machine's zone. The tests that compare this value
    // with shanghaiTime thus need the process to be on the market's time when the record is built.
    r.buytime = QDateTime(QDate(2024, 6, 3), QTime(9, 31, 5)).toSecsSinceEpoch();
    return r;
}

// Prompts whose question runs what happens meanwhile (a box is a nested
// event loop: the driver, the shell and the book go on), then answers.
class BusyQuestionPrompts : public ScriptedPrompts
{
public:
    // May stay empty, in which case the question is simply answered. A test sets it to change the
    // book while the question is open.
    std::function<void()> meanwhile;
    bool confirm(QWidget *parent, const QString &title, const QString &text) override
    {
        // Runs before the answer is returned, so when the caller gets its yes the book has already
        // changed. That is the order in which a caller that checked only before asking would act
        // on old data.
        if (meanwhile)
            meanwhile();
        return ScriptedPrompts::confirm(parent, title, text);
    }
};

// 000001 平安银行 (id 8, at 11.00) beside the table's 600000.
void installSecondStock()
{
    // Needs 600000 to be installed already, as its stock is read back from the table and passed on
    // together with the new one. The record's stock keeps its id 7 while 000001 gets 8.
    Stock b = TradeFixture::stock(8, QStringLiteral("000001"), QStringLiteral("平安银行"));
    b.currentPrice = 11;
    TradeFixture::install({TradeFixture::read(QStringLiteral("600000")), b});
}

} // namespace

// What the position and closed-trade tables show.
class PositionTableTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The colours expected in the data rows below belong to this skin, so it is applied before
        // a model is asked for a colour.
        applySkinColors(1);
        Stock a = TradeFixture::stock(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        a.currentPrice = 10.5f;
        a.inc = 2.0f;
        Stock b = TradeFixture::stock(2, QStringLiteral("300750"), QStringLiteral("宁德时代"));
        b.currentPrice = 200;
        b.inc = -1.25f;
        // This stock gets neither a price nor a change, so it serves as the flat case whose live
        // change reads 0.00%.
        Stock c = TradeFixture::stock(3, QStringLiteral("000001"), QStringLiteral("平安银行"));
        TradeFixture::install({a, b, c});
    }
    void cleanup() { TradeFixture::clearTable(); }

    // Each row sets up one record, names one cell and gives its text and colour. The first column
    // chooses the closed-trade table or the position table, whose columns are numbered
    // differently: the sell mode is column 9 among the positions but 10 among the closed trades.
    void cells_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("stockid");
        QTest::addColumn<float>("inc");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("sellmode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color"); // invalid: not checked
        const QColor rise(255, 60, 60), fall(0, 230, 0), text(230, 230, 230), accent(0, 168, 255);
        QTest::newRow("300 board marked 创") << false << 2 << 0.0f << 0 << 0 << 0 << "创" << text;
        QTest::newRow("600000 unmarked") << false << 1 << 0.0f << 0 << 0 << 0 << "" << text;
        QTest::newRow("closed 300 board marked") << true << 2 << 0.0f << 0 << 0 << 0 << "创" << text;
        QTest::newRow("loss in the fall colour") << false << 1 << -1.5f << 1 << 0 << 3 << "-1.50%" << fall;
        QTest::newRow("gain in the rise colour") << true << 1 << 3.0f << 1 << 0 << 3 << "3.00%" << rise;
        QTest::newRow("no change in the text colour") << true << 1 << 0.0f << 1 << 0 << 3 << "0.00%" << text;
        QTest::newRow("sold: order id in the accent") << false << 1 << 0.0f << 2 << 0 << 1 << "2024060300" << accent;
        QTest::newRow("sold: state in the accent") << false << 1 << 0.0f << 2 << 0 << 7 << "已卖出" << accent;
        QTest::newRow("held: state in the rise colour") << false << 1 << 0.0f << 1 << 0 << 7 << "持仓中" << rise;
        QTest::newRow("submitted") << false << 1 << 0.0f << 0 << 0 << 7 << "已提交" << accent;
        // In the closed table the colour of the order id follows the state: red for state 1 and
        // slate for state 0. In the position table the same column is checked above for a sold
        // record, in the accent colour.
        QTest::newRow("closed, held: order id red") << true << 1 << 0.0f << 1 << 0 << 1 << "2024060300" << QColor(Qt::red);
        QTest::newRow("closed, other: order id slate") << true << 1 << 0.0f << 0 << 0 << 1 << "2024060300"
                                                       << QColor(72, 61, 139);
        QTest::newRow("sell mode 7 其它") << false << 1 << 0.0f << 0 << 7 << 9 << "其它" << text;
        QTest::newRow("closed, sell mode 7 empty") << true << 1 << 0.0f << 0 << 7 << 10 << "" << text;
        QTest::newRow("下破卖出") << false << 1 << 0.0f << 0 << 3 << 9 << "下破卖出" << text;
        QTest::newRow("live price, rising") << false << 1 << 0.0f << 0 << 0 << 10 << "10.50" << rise;
        // The text is the stock's own change of -1.25, not the record's inc, which is 0 in this
        // row.
        QTest::newRow("live change, falling") << false << 2 << 0.0f << 0 << 0 << 12 << "-1.25%" << fall;
        QTest::newRow("live change, flat: accent") << false << 3 << 0.0f << 0 << 0 << 12 << "0.00%" << accent;
        // No stock has id 9. The record's code is 600000, which is in the table under id 1, so the
        // empty cell shows that the price is not looked up by the code instead.
        QTest::newRow("no stock: no live price") << false << 9 << 0.0f << 0 << 0 << 10 << "" << text;
        // The default QColor is invalid, which makes the test skip the colour for this row and the
        // next.
        QTest::newRow("buy time") << false << 1 << 0.0f << 0 << 0 << 8 << "2024-06-03 09:31:05" << QColor();
        QTest::newRow("buy price") << true << 1 << 0.0f << 0 << 0 << 4 << "10.00" << QColor();
    }
    void cells()
    {
        QFETCH(bool, history);
        QFETCH(int, stockid);
        QFETCH(float, inc);
        QFETCH(int, state);
        QFETCH(int, sellmode);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        // The code has to match the stock id, since a record whose id leads to another stock shows
        // no live values. Id 9 falls to 600000 as well, which does not matter as no stock is found
        // for it.
        const QString code = stockid == 2   ? QStringLiteral("300750")
                             : stockid == 3 ? QStringLiteral("000001")
                                            : QStringLiteral("600000");
        PositionRecord r = position(2024060300, stockid, code);
        r.inc = inc;
        r.state = state;
        r.sellmode = sellmode;
        PositionList positions;
        HistradeList closed;
        // Both models are created and one is chosen through the common base. Casting one side is
        // what lets the conditional operator yield a reference to the base rather than fail on two
        // unrelated types.
        PositionRecordModel &model = history ? static_cast<PositionRecordModel &>(closed) : positions;
        model.setPositions({r});
        const QModelIndex index = model.index(0, column);
        QCOMPARE(index.data().toString(), text);
        if (color.isValid())
            QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), color);
        QCOMPARE(index.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    // The live columns follow the stock without a reset.
    void livePriceFollowsQuotes()
    {
        PositionList model;
        model.setPositions({position(1, 1, QStringLiteral("600000"))});
        // The spy is created after the positions are set, so the reset caused by that call is not
        // counted and 0 means that the edit of the stock caused none.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Changes the stock in the table only and does not touch the model. The cell must still
        // read 11.02, so the model has to fetch the price when asked instead of keeping a copy.
        TradeFixture::edit(QStringLiteral("600000"), [](Stock &s) { s.currentPrice = 11.02f; });
        QCOMPARE(model.index(0, 10).data().toString(), QStringLiteral("11.02"));
        QCOMPARE(reset.size(), 0);
    }

    // A position of 000001 whose id now leads to 600000 (the table was
    // reloaded under it) shows no price rather than 600000's.
    void livePriceOnlyOfThePositionsStock()
    {
        PositionList model;
        // Both records carry id 1, which is 600000 at 10.50. Only the second also names 600000, so
        // the first stays blank in columns 10 and 12 and the second shows 10.50 and 2.00%.
        model.setPositions({position(1, 1, QStringLiteral("000001")), position(2, 1, QStringLiteral("600000"))});
        QCOMPARE(model.index(0, 10).data().toString(), QString());
        QCOMPARE(model.index(0, 12).data().toString(), QString());
        QCOMPARE(model.index(1, 10).data().toString(), QStringLiteral("10.50"));
        QCOMPARE(model.index(1, 12).data().toString(), QStringLiteral("2.00%"));
    }

    void shapeHeadersAndTips()
    {
        PositionList positions;
        HistradeList closed;
        PositionRecord r = position(1, 1, QStringLiteral("600000"));
        r.tactics = QStringLiteral("一剑封喉");
        r.content = QStringLiteral("买入: 600000 浦发银行 一剑封喉");
        positions.setPositions({r, r});
        closed.setPositions({r});
        // The two more columns among the positions come with its live values, which a closed trade
        // has no use for: columns 10 and 12 are checked above as live price and live change.
        QCOMPARE(positions.columnCount(), 13);
        QCOMPARE(closed.columnCount(), 11);
        QCOMPARE(positions.rowCount(), 2);
        // A table has no children below its cells. Returning the row count for a valid parent as
        // well would make the model look like a tree that nests without end.
        QCOMPARE(positions.rowCount(positions.index(0, 0)), 0);
        QCOMPARE(positions.headerData(12, Qt::Horizontal).toString(), QStringLiteral("涨幅"));
        QCOMPARE(closed.headerData(9, Qt::Horizontal).toString(), QStringLiteral("卖出时间"));
        QCOMPARE(positions.headerData(0, Qt::Horizontal).toString(), QString());
        QVERIFY(!positions.headerData(1, Qt::Vertical).isValid());
        QVERIFY(!positions.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // The tip with the full text belongs to one column in each table, 6 among the positions
        // and 7 among the closed trades; the neighbouring column 7 of the positions must give
        // none.
        QCOMPARE(positions.index(0, 6).data(Qt::ToolTipRole).toString(), r.content);
        QVERIFY(!positions.index(0, 7).data(Qt::ToolTipRole).isValid());
        QCOMPARE(closed.index(0, 7).data(Qt::ToolTipRole).toString(), r.content);
        QVERIFY(!positions.index(0, 1).data(Qt::EditRole).isValid());
        // Row 5 of two rows gives an invalid index, and reading it must yield nothing rather than
        // reach behind the list.
        QVERIFY(!positions.index(5, 1).data().isValid());
    }
};
KELVANE_TEST(PositionTableTest)

// The order dialog: fields from a record, the checks and the write-back.
class TradeDialogTest : public QObject
{
    Q_OBJECT

    ScriptedPrompts *prompts = nullptr;

private slots:
    // QSignalSpy keeps signal arguments as QVariant, so the record type has to be registered
    // before the first spy on savepositions is made.
    void initTestCase() { qRegisterMetaType<PositionRecord>(); }
    void init()
    {
        prompts = new ScriptedPrompts;
        Stock a = TradeFixture::stock(7, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        a.currentPrice = 10.5f;
        TradeFixture::install({a});
        // A second position with the order id just below comes first in the book. An edit or
        // delete that went to the wrong entry, for instance the first, would show up on it.
        PositionRecord other = position(2024051599, 7, QStringLiteral("600000"));
        PositionRecord r = position(2024051600, 7, QStringLiteral("600000"));
        r.inc = 5;
        // The sell price, both rule prices and the bars get values other than their defaults, so
        // that the test of the confirm button can tell a reset from a field that was empty all
        // along.
        r.sellprice = 9;
        r.rulePriceA = 9.5f;
        r.rulePriceB = 10.2f;
        r.bars.resize(3);
        TradeFixture::setPositions({other, r});
    }
    void cleanup()
    {
        delete prompts;
        prompts = nullptr;
        TradeFixture::setPositions({});
        TradeFixture::clearTable();
    }

    void fieldsOfARecord()
    {
        TradeDialog dialog;
        dialog.setPosition(TradeFixture::positions().at(1));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("订单添加与修改"));
        QCOMPARE(dialog.orderIdEdit->text(), QStringLiteral("2024051600"));
        // 1000 shares at 10.00 with a change of 5 % make 500.00. The live price of 10.50 gives the
        // same sum, so the stored change and the market agree in this fixture.
        QCOMPARE(dialog.profitEdit->text(), QStringLiteral("500.00"));
        QCOMPARE(dialog.incEdit->text(), QStringLiteral("5.00%"));
        QCOMPARE(dialog.buyPriceEdit->text(), QStringLiteral("10.00"));
        QCOMPARE(dialog.buyTimeEdit->text(), QStringLiteral("2024-06-03 09:31:05"));
        // Only the mode without a sell rule says so.
        for (int i = 0; i < dialog.sellModeCombo->count(); ++i)
            QCOMPARE(dialog.sellModeCombo->itemData(i, Qt::ToolTipRole).toString().contains(QStringLiteral("没有卖出规则")),
                     i == 2);
    }

    // The buy and sell times read as the market's on a machine set to any
    // zone, and a time typed in is the market's: 确认 stores that instant.
    void timesAreTheMarketsInAnyZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        for (const QByteArray &zone : TestSupport::machineZones())
            QTest::newRow(zone.constData()) << zone;
    }
    void timesAreTheMarketsInAnyZone()
    {
        QFETCH(QByteArray, zone);
        // The zone changes after init has built the record, so the stored instant stays fixed and
        // only its display could go wrong. The object lives until the end of the test, so the
        // expected values at the end are computed in the foreign zone too.
        const TestSupport::MachineZone machine(zone);
        TradeDialog dialog;
        dialog.setPosition(TradeFixture::positions().at(1));
        QCOMPARE(dialog.buyTimeEdit->text(), QStringLiteral("2024-06-03 09:31:05"));
        // 02:30 of New York's spring-forward night is a time of the market.
        dialog.sellTimeEdit->setDate(QDate(2024, 3, 10));
        dialog.sellTimeEdit->setTime(QTime(2, 30));
        QCOMPARE(dialog.sellTimeEdit->text(), QStringLiteral("2024-03-10 02:30:00"));
        PositionRecord r;
        QVERIFY(dialog.collectPosition(&r));
        // The buy time was never touched, yet it goes from the record into the field and back. It
        // must return as the same second, without a shift by the machine's zone.
        QCOMPARE(r.buytime, TestSupport::shanghaiTime(QDate(2024, 6, 3), QTime(9, 31, 5)).toSecsSinceEpoch());
        QCOMPARE(r.selltime, TestSupport::shanghaiTime(QDate(2024, 3, 10), QTime(2, 30)).toSecsSinceEpoch());
    }

    // 确认 hands the shell the record of that order id with the fields
    // written over it, the sell price, the trail and the bars reset; the
    // position in memory waits for the file.
    void confirmHandsOverTheEdit()
    {
        TradeDialog dialog;
        dialog.setPosition(TradeFixture::positions().at(1));
        QSignalSpy saved(&dialog, &TradeDialog::savepositions);
        dialog.show();
        dialog.stateCombo->setCurrentIndex(1);
        dialog.sellModeCombo->setCurrentIndex(3);
        dialog.stopPriceEdit->setText(QStringLiteral("9.80"));
        dialog.contentEdit->setPlainText(QStringLiteral("手工"));
        // The slot is called directly, without a mouse click. The dialog was shown before, so that
        // its being hidden afterwards means it closed.
        dialog.onConfirmButtonClicked();
        QCOMPARE(saved.size(), 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const PositionRecord r = saved.at(0).at(0).value<PositionRecord>();
        QCOMPARE(r.orderid, 2024051600);
        QCOMPARE(r.state, 1);
        QCOMPARE(r.sellmode, 3);
        QCOMPARE(r.stopprice, 9.8f);
        QCOMPARE(r.content, QStringLiteral("手工"));
        // Stock id, quantity and buy time were not edited and must come over from the record
        // unchanged, while the sell price, rule prices and bars below go back to zero.
        QCOMPARE(r.stockid, 7);
        QCOMPARE(r.num, 1000);
        QCOMPARE(r.buytime, QDateTime(QDate(2024, 6, 3), QTime(9, 31, 5)).toSecsSinceEpoch());
        QCOMPARE(r.sellprice, 0.0f);
        QCOMPARE(r.rulePriceA, 0.0f);
        QCOMPARE(r.rulePriceB, 0.0f);
        QVERIFY(r.bars.empty());
        // The change is recomputed from the live price. It is compared as whole hundredths because
        // float arithmetic may land a hair beside 5.
        QCOMPARE(qRound(r.inc * 100), 500); // (10.50 - 10) / 10
        const PositionRecord held = TradeFixture::positions().at(1);
        QCOMPARE(held.state, 0);
        QCOMPARE(held.stopprice, 0.0f);
        QCOMPARE(held.sellprice, 9.0f);
        QCOMPARE(held.rulePriceA, 9.5f);
        QCOMPARE(held.bars.size(), size_t(3));
        QCOMPARE(TradeFixture::positions().at(0).orderid, 2024051599);
        QVERIFY(prompts->calls().isEmpty());
    }

    void changeWithoutBuyPriceIsZero()
    {
        TradeDialog dialog;
        dialog.setPosition(TradeFixture::positions().at(1));
        // A buy price of 0 would be the divisor of the change. The result has to be a plain 0, and
        // showing the record again proves that neither inf nor nan gets into the field.
        dialog.buyPriceEdit->setText(QStringLiteral("0"));
        PositionRecord edit;
        QVERIFY(dialog.collectPosition(&edit));
        QCOMPARE(edit.inc, 0.0f);
        dialog.setPosition(edit);
        QCOMPARE(dialog.incEdit->text(), QStringLiteral("0.00%"));
    }

    // The dialog belongs to the position it was opened for: another id
    // typed into the field neither overwrites nor deletes another one; a
    // dialog without a position saves nothing.
    void orderIdIsFixed()
    {
        TradeDialog dialog;
        dialog.setPosition(TradeFixture::positions().at(1));
        QVERIFY(dialog.orderIdEdit->isReadOnly());
        QSignalSpy saved(&dialog, &TradeDialog::savepositions);
        QSignalSpy deleted(&dialog, &TradeDialog::delpositions);
        // Read-only stops only the user's typing; setText still changes the field. This lets the
        // test show that the dialog goes by the order id it was opened with and not by the text in
        // the field.
        dialog.orderIdEdit->setText(QStringLiteral("2024051599"));
        dialog.numEdit->setText(QStringLiteral("2000"));
        PositionRecord edit;
        QVERIFY(dialog.collectPosition(&edit));
        QCOMPARE(edit.orderid, 2024051600);
        QCOMPARE(edit.num, 2000);
        // The answer has to be queued before the button is used, as the question is asked and
        // answered within the slot.
        prompts->queueConfirm(true);
        dialog.onDeleteButtonClicked();
        QCOMPARE(deleted.at(0).at(0).toInt(), 2024051600);

        // Code and quantity are filled with acceptable values, so the refusal can come only from
        // the missing position. The last check makes sure that the position named in the field
        // still has its 1000 shares and not 100.
        TradeDialog empty;
        empty.orderIdEdit->setText(QStringLiteral("2024051599"));
        empty.codeEdit->setText(QStringLiteral("600000"));
        empty.numEdit->setText(QStringLiteral("100"));
        QVERIFY(!empty.collectPosition(&edit));
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).last().text, QStringLiteral("订单号为空或者为非法订单号！"));
        QCOMPARE(TradeFixture::positions().at(0).num, 1000);
    }

    // What the dialog lets through: one stock by code and id, a quantity an
    // order can have. A refused record keeps the dialog open with the
    // user's edits and changes nothing.
    void impossibleOrdersRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("num");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("warning"); // empty: saved
        QTest::addColumn<int>("stockid");     // saved
        QTest::addColumn<int>("savedNum");
        const QString noStock = QStringLiteral("找不到对应的股票，位置ID无效，不能保存！");
        const QString notPositive = QStringLiteral("买入数量必须是大于0的整数！");
        const QString notHands = QStringLiteral("买入数量必须是100股的整数倍！");
        // The record begins as 600000 with id 7. Naming 000001 must bring id 8 with it, since a
        // new code with the old id would name two different stocks.
        QTest::newRow("code corrected: the id follows") << "000001" << "1000" << 1 << "" << 8 << 1000;
        QTest::newRow("code of no stock") << "600001" << "1000" << 1 << noStock << 0 << 0;
        QTest::newRow("no code") << "" << "1000" << 0 << noStock << 0 << 0;
        QTest::newRow("negative quantity") << "600000" << "-100" << 1 << notPositive << 0 << 0;
        QTest::newRow("zero quantity") << "600000" << "0" << 0 << notPositive << 0 << 0;
        QTest::newRow("quantity not a number") << "600000" << "1千" << 0 << notPositive << 0 << 0;
        QTest::newRow("buy of an odd lot") << "600000" << "1050" << 0 << notHands << 0 << 0;
        // The record holds 1000 shares. Growing to 1050 means buying 50, which is no whole hand,
        // whereas the next row goes down to 950 and is let through, as a part sale may leave an
        // odd remainder.
        QTest::newRow("held grows by an odd lot") << "600000" << "1050" << 1 << notHands << 0 << 0;
        QTest::newRow("held comes down to an odd remainder") << "600000" << "950" << 1 << "" << 7 << 950;
        QTest::newRow("buy of whole hands") << "600000" << "2000" << 0 << "" << 7 << 2000;
    }
    void impossibleOrdersRefused()
    {
        QFETCH(QString, code);
        QFETCH(QString, num);
        QFETCH(int, state);
        QFETCH(QString, warning);
        QFETCH(int, stockid);
        QFETCH(int, savedNum);
        installSecondStock();
        const std::vector<PositionRecord> before = TradeFixture::positions();
        TradeDialog dialog;
        dialog.setPosition(before.at(1));
        QSignalSpy saved(&dialog, &TradeDialog::savepositions);
        dialog.show();
        dialog.codeEdit->setText(code);
        dialog.numEdit->setText(num);
        dialog.stateCombo->setCurrentIndex(state);
        dialog.onConfirmButtonClicked();
        // Rows with a warning end in this block. The dialog must stay open with the typed
        // quantity, exactly one message must appear and the book must be as before.
        if (!warning.isEmpty()) {
            const PositionRecord after = TradeFixture::positions().at(1);
            QCOMPARE(saved.size(), 0);
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.numEdit->text(), num);
            const QList<ScriptedPrompts::Call> calls = prompts->calls(ScriptedPrompts::MessageCall);
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first().title, QStringLiteral("提示"));
            // Only the end of the message is compared, which leaves room for a beginning that
            // varies, such as the code.
            QVERIFY2(calls.first().text.endsWith(warning), qPrintable(calls.first().text));
            QCOMPARE(after.num, before.at(1).num);
            QCOMPARE(after.code, before.at(1).code);
            QCOMPARE(after.state, before.at(1).state);
            return;
        }
        QCOMPARE(saved.size(), 1);
        QVERIFY(prompts->calls().isEmpty());
        const PositionRecord after = saved.at(0).at(0).value<PositionRecord>();
        QCOMPARE(after.stockid, stockid);
        QCOMPARE(after.code, code);
        // The name is checked only for a new code. The fixture's record is called 名, not 浦发银行 as
        // the stock table has it, so checking an unchanged code against the table would fail.
        if (code != before.at(1).code)
            QCOMPARE(after.name, TradeFixture::read(code).name);
        QCOMPARE(after.num, savedNum);
        QCOMPARE(after.state, state);
    }

    // A position whose stock has left the table (the sale says "请手动处理"):
    // the user can still settle it. Only what would hand it to a sell rule
    // is refused, since no rule can judge it without the stock.
    void positionOfAGoneStockCanBeSettled_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("sellmode");
        QTest::addColumn<bool>("saved");
        // Taken together the rows say that a refusal needs both: the held state 1 and a sell mode
        // with a rule. Mode 2 has none, and in the states 0 and 2 no rule is run, so these are
        // saved.
        QTest::newRow("marked sold") << 2 << 0 << true;
        QTest::newRow("back to submitted") << 0 << 3 << true;
        QTest::newRow("held, mode without a rule") << 1 << 2 << true;
        QTest::newRow("held, safe mode: refused") << 1 << 0 << false;
        QTest::newRow("held, sell on break: refused") << 1 << 3 << false;
    }
    void positionOfAGoneStockCanBeSettled()
    {
        QFETCH(int, state);
        QFETCH(int, sellmode);
        QFETCH(bool, saved);
        // Neither id 999 nor code 600999 is in the stock table, where init put only 600000. The
        // record starts as held, so the refused rows leave it exactly as it was.
        PositionRecord gone = position(2024051601, 999, QStringLiteral("600999"));
        gone.name = QStringLiteral("退市股");
        gone.state = 1;
        TradeFixture::setPositions({TradeFixture::positions().at(0), gone});
        TradeDialog dialog;
        dialog.setPosition(gone);
        QSignalSpy saves(&dialog, &TradeDialog::savepositions);
        dialog.show();
        dialog.stateCombo->setCurrentIndex(state);
        dialog.sellModeCombo->setCurrentIndex(sellmode);
        dialog.onConfirmButtonClicked();

        if (!saved) {
            const PositionRecord after = TradeFixture::positions().at(1);
            QCOMPARE(saves.size(), 0);
            QVERIFY(dialog.isVisible());
            const QList<ScriptedPrompts::Call> calls = prompts->calls(ScriptedPrompts::MessageCall);
            QCOMPARE(calls.size(), 1);
            // Unlike a mistyped code, this gets a message that tells the user the ways out: mark
            // it as sold or delete it.
            QCOMPARE(calls.first().text,
                     QStringLiteral("代码600999找不到对应的股票，卖出模式无法执行，不能设为持仓中，请设为已卖出或删除！"));
            QCOMPARE(after.state, 1);
            QCOMPARE(after.sellmode, gone.sellmode);
            return;
        }
        QCOMPARE(saves.size(), 1);
        QVERIFY(prompts->calls().isEmpty());
        const PositionRecord after = saves.at(0).at(0).value<PositionRecord>();
        QCOMPARE(after.state, state);
        QCOMPARE(after.sellmode, sellmode);
        // It still names its own stock, by id and by code.
        QCOMPARE(after.stockid, 999);
        QCOMPARE(after.code, QStringLiteral("600999"));
        QCOMPARE(after.name, QStringLiteral("退市股"));
        QCOMPARE(after.inc, 0.0f);
    }

    // Typing a code shows the stock it names; the id is not typed.
    void idFollowsTheCode()
    {
        TradeDialog dialog;
        dialog.setPosition(TradeFixture::positions().at(1));
        QVERIFY(dialog.stockIdEdit->isReadOnly());
        dialog.codeEdit->clear();
        // Real key presses are sent because the lookup follows typing; text set by the program
        // leaves the id alone, as the fill test below shows. After five digits no stock matches,
        // so the id must be empty and not stay at 7.
        QTest::keyClicks(dialog.codeEdit, QStringLiteral("60000"));
        QVERIFY(dialog.stockIdEdit->text().isEmpty());
        QTest::keyClicks(dialog.codeEdit, QStringLiteral("0"));
        QCOMPARE(dialog.stockIdEdit->text(), QStringLiteral("7"));
        QCOMPARE(dialog.nameEdit->text(), QStringLiteral("浦发银行"));
    }

    // Two dialogs on one position: each writes only what its user changed,
    // over the position as the other's stored save left it; a stock the
    // first stored is not named back by the second, which still shows the
    // old one.
    void onlyChangedFieldsAreWritten_data()
    {
        QTest::addColumn<QString>("firstEdit");  // "stop", "content" or "code"
        QTest::addColumn<QString>("secondEdit");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("stockid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("stopprice");
        QTest::addColumn<QString>("content");
        QTest::newRow("stop price, then buy reason") << "stop" << "content" << "600000" << 7 << "名" << 9.6f << "补仓";
        // The second dialog still shows 600000 but changed only the stop price. Its save must keep
        // 000001 and id 8 from the first one, so fields count as edited only if they differ from
        // what the dialog was opened with.
        QTest::newRow("code, then stop price") << "code" << "stop" << "000001" << 8 << "平安银行" << 9.6f << "";
        QTest::newRow("stop price, then code") << "stop" << "code" << "000001" << 8 << "平安银行" << 9.6f << "";
    }
    void onlyChangedFieldsAreWritten()
    {
        QFETCH(QString, firstEdit);
        QFETCH(QString, secondEdit);
        QFETCH(QString, code);
        QFETCH(int, stockid);
        QFETCH(QString, name);
        QFETCH(float, stopprice);
        QFETCH(QString, content);
        installSecondStock();
        const auto edit = [](TradeDialog &dialog, const QString &field) {
            if (field == QLatin1String("stop")) {
                dialog.stopPriceEdit->setText(QStringLiteral("9.60"));
            } else if (field == QLatin1String("content")) {
                dialog.contentEdit->setPlainText(QStringLiteral("补仓"));
            } else {
                // The old code is selected first so that the typed digits replace it; otherwise
                // they would be added to 600000.
                dialog.codeEdit->selectAll();
                QTest::keyClicks(dialog.codeEdit, QStringLiteral("000001"));
            }
        };
        OrderBook book; // no file: every save is stored
        TradeDialog first;
        TradeDialog second;
        // Both dialogs are filled from the same record before either saves, so the second is out
        // of date by the time it collects.
        first.setPosition(TradeFixture::positions().at(1));
        second.setPosition(TradeFixture::positions().at(1));
        edit(first, firstEdit);
        edit(second, secondEdit);
        PositionRecord saved;
        // The order of these steps is the point. The first edit is stored before the second dialog
        // collects, so collectPosition has to start from the book as it is now. Starting from the
        // record it was opened with would undo the first save.
        QVERIFY(first.collectPosition(&saved));
        QVERIFY(book.savePosition(saved, nullptr));
        QVERIFY(second.collectPosition(&saved));
        QVERIFY(book.savePosition(saved, nullptr));
        const PositionRecord r = TradeFixture::positions().at(1);
        QCOMPARE(r.code, code);
        QCOMPARE(r.stockid, stockid);
        QCOMPARE(r.name, name);
        QCOMPARE(r.stopprice, stopprice);
        QCOMPARE(r.content, content);
        QVERIFY(prompts->calls().isEmpty());
    }

    // A stored sell mode no rule knows shows as such, not as 安全型, and 确认
    // refuses it until the user picks one of the four.
    void unknownSellModeIsShownAndRefused()
    {
        PositionRecord r = TradeFixture::positions().at(1);
        r.state = 1;
        // No sell rule belongs to 7. Showing it as one of the four known modes would let a confirm
        // silently change the mode, so the dialog adds an entry of its own with the number in it.
        r.sellmode = 7;
        TradeFixture::setPositions({TradeFixture::positions().at(0), r});
        TradeDialog dialog;
        dialog.setPosition(r);
        QCOMPARE(dialog.sellModeCombo->currentText(), QStringLiteral("其它（7）"));
        QSignalSpy saved(&dialog, &TradeDialog::savepositions);
        dialog.show();
        // This edit is made before the refusal and checked after the later save: 9.6 has to
        // survive the failed attempt.
        dialog.stopPriceEdit->setText(QStringLiteral("9.60"));
        dialog.onConfirmButtonClicked();
        QCOMPARE(saved.size(), 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).first().text,
                 QStringLiteral("卖出模式7没有对应的卖出规则，请选择卖出模式！"));

        dialog.sellModeCombo->setCurrentIndex(3);
        dialog.onConfirmButtonClicked();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).at(0).value<PositionRecord>().sellmode, 3);
        QCOMPARE(saved.at(0).at(0).value<PositionRecord>().stopprice, 9.6f);
        // Another position in the same dialog offers the four modes again.
        dialog.setPosition(TradeFixture::positions().at(0));
        // The added entry for mode 7 must go when another record is shown. Here the count is back
        // at 4 and the record's mode 0 selects the first entry.
        QCOMPARE(dialog.sellModeCombo->count(), 4);
        QCOMPARE(dialog.sellModeCombo->currentText(), QStringLiteral("安全型"));
    }

    // The driver sells the position while the dialog is open: 确认 must not
    // make it held again (the driver would sell it a second time).
    void driverSaleWhileOpenIsKept()
    {
        PositionRecord r = TradeFixture::positions().at(1);
        r.state = 1;
        r.sellmode = 3;
        // Held, mode 3 and a stop at 10.00: the fall to 9.90 further down breaks the stop and
        // makes the driver sell.
        r.stopprice = 10.0f;
        TradeFixture::setPositions({TradeFixture::positions().at(0), r});
        TradeDialog dialog;
        dialog.setPosition(r);
        QSignalSpy saved(&dialog, &TradeDialog::savepositions);
        dialog.show();
        // The user lowers the stop to 9.00, which 9.90 would not break. If this edit were stored
        // over the sale, the position would be held again with a stop the user believes to be in
        // force.
        dialog.stopPriceEdit->setText(QStringLiteral("9.00"));

        ThreadDriver driver;
        QSignalSpy sells(&driver, &ThreadDriver::selltrade);
        TradeFixture::edit(QStringLiteral("600000"), [](Stock &s) { s.currentPrice = 9.9f; });
        driver.commanddrv(2);
        QCOMPARE(sells.size(), 1);

        // The dialog still shows the position as held, while the book has it as sold. The confirm
        // has to notice that the state changed since the dialog was opened, refuse, and leave the
        // window up with its one message.
        dialog.onConfirmButtonClicked();
        QCOMPARE(saved.size(), 0);
        QVERIFY(dialog.isVisible());
        const QList<ScriptedPrompts::Call> calls = prompts->calls(ScriptedPrompts::MessageCall);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().text, QStringLiteral("此持仓的状态已改变（可能已被卖出），修改未保存，请重新打开！"));
        const PositionRecord after = TradeFixture::positions().at(1);
        QCOMPARE(after.state, 2);
        QCOMPARE(after.stopprice, 10.0f);
        // A second pass of the driver at the same price must not add a sale. This holds only if
        // the refused save left state 2 in the book.
        driver.commanddrv(2);
        QCOMPARE(sells.size(), 1);
    }

    void fillFromCode()
    {
        TradeDialog dialog;
        dialog.profitEdit->setText(QStringLiteral("12"));
        dialog.stopPriceEdit->setText(QStringLiteral("9.5"));
        dialog.codeEdit->setText(QStringLiteral("600000"));
        // Filling in does more than look up the stock: profit and stop price go back to 0, as they
        // belonged to whatever the dialog showed before. It works without a position having been
        // set.
        dialog.autofill();
        QCOMPARE(dialog.stockIdEdit->text(), QStringLiteral("7"));
        QCOMPARE(dialog.nameEdit->text(), QStringLiteral("浦发银行"));
        QCOMPARE(dialog.profitEdit->text(), QStringLiteral("0"));
        QCOMPARE(dialog.stopPriceEdit->text(), QStringLiteral("0"));
        QVERIFY(prompts->calls().isEmpty());

        dialog.codeEdit->setText(QStringLiteral("600001"));
        dialog.profitEdit->setText(QStringLiteral("12"));
        dialog.autofill();
        // For an unknown code the id and name stay as they were, so 7 is still shown, but the
        // profit is set to 0 all the same and one message appears.
        QCOMPARE(dialog.stockIdEdit->text(), QStringLiteral("7"));
        QCOMPARE(dialog.profitEdit->text(), QStringLiteral("0"));
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).first().text, QStringLiteral("找不到代码！"));
    }

    // 补充数据 finds the stock 确认 saves: a code with a stray space names
    // the same stock to both.
    void fillFindsWhatConfirmSaves_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::newRow("control: 600000") << "600000" << true;
        QTest::newRow("a space before") << " 600000" << true;
        QTest::newRow("a space after") << "600000 " << true;
        QTest::newRow("control: no such stock") << "600001" << false;
    }
    void fillFindsWhatConfirmSaves()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        TradeDialog dialog;
        dialog.setPosition(TradeFixture::positions().at(1));
        // setPosition has already put 7 into the field. It is emptied so that a 7 seen afterwards
        // can come only from the fill.
        dialog.stockIdEdit->clear();
        dialog.codeEdit->setText(code);
        dialog.autofill();
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).size(), found ? 0 : 1);
        QCOMPARE(dialog.stockIdEdit->text(), found ? QStringLiteral("7") : QString());
        PositionRecord r;
        // The same text is now given to the saving side. Found by one and refused by the other
        // would be the mismatch this test looks for.
        QCOMPARE(dialog.collectPosition(&r), found);
    }

    // The question of 删除 is a nested loop: the position may be sold and
    // booked (gone from the book) or marked sold by the driver while it is
    // open. Only a position the book still holds is deleted; one marked
    // sold is, as the user's delete wins over the sale.
    void deleteOnlyWhatTheBookStillHolds_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("control: nothing happens") << "" << true;
        QTest::newRow("sold and booked") << "gone" << false;
        QTest::newRow("the book read again without it") << "reloaded" << false;
        QTest::newRow("control: marked sold by the driver") << "marked" << true;
    }
    void deleteOnlyWhatTheBookStillHolds()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, deleted);
        // Created after the prompts of init, it takes their place for this test, so the messages
        // are read from it and not from the member.
        BusyQuestionPrompts asked;
        asked.queueConfirm(true);
        asked.meanwhile = [&meanwhile] {
            // Works on a copy of the book and puts it back whole. For the row where nothing
            // happens the same content is set again, which must not stop the delete.
            std::vector<PositionRecord> book = TradeFixture::positions();
            if (meanwhile == QLatin1String("gone"))
                book.erase(book.begin() + 1);
            else if (meanwhile == QLatin1String("reloaded"))
                book = {book.front()};
            else if (meanwhile == QLatin1String("marked"))
                book[1].state = 2, book[1].saleRaised = true;
            TradeFixture::setPositions(book);
        };
        TradeDialog dialog;
        dialog.setPosition(TradeFixture::positions().at(1));
        QSignalSpy deletes(&dialog, &TradeDialog::delpositions);
        dialog.show();
        dialog.onDeleteButtonClicked();
        // The position has to be looked up after the yes, because it was still there when the
        // button was pressed. If it is gone, no delete is emitted, the dialog stays open and one
        // message says so; a position merely marked sold is still in the book and is deleted.
        QCOMPARE(deletes.size(), deleted ? 1 : 0);
        QCOMPARE(dialog.isVisible(), !deleted);
        const QList<ScriptedPrompts::Call> said = asked.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(said.size(), deleted ? 0 : 1);
        if (!deleted)
            QCOMPARE(said.first().text, QStringLiteral("找不到此订单号的持仓！"));
    }

    void deleteAsksFirst()
    {
        TradeDialog dialog;
        dialog.setPosition(TradeFixture::positions().at(1));
        QSignalSpy deleted(&dialog, &TradeDialog::delpositions);
        dialog.show();
        // One answer is queued for each question. The no must leave the dialog open without a
        // signal, and the yes in the same dialog then deletes, so an earlier refusal has no
        // lasting effect.
        prompts->queueConfirm(false);
        dialog.onDeleteButtonClicked();
        QCOMPARE(deleted.size(), 0);
        QVERIFY(dialog.isVisible());
        prompts->queueConfirm(true);
        dialog.onDeleteButtonClicked();
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.at(0).at(0).toInt(), 2024051600);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(prompts->calls(ScriptedPrompts::ConfirmCall).first().text, QStringLiteral("确定要删除此订单吗?"));
    }

    // A double-click on a position row opens a dialog on that record; its
    // signals reach the shell through the page.
    void openedFromThePage()
    {
        TradePage page;
        page.positionModel->setPositions(TradeFixture::positions());
        QSignalSpy saves(&page, &TradePage::dosavepositions);
        QSignalSpy deletes(&page, &TradePage::dodelpositions);
        // Row 1 is the second position, and the column plays no part in choosing the record. The
        // dialog is not modal, so the page stays usable behind it, and as a child of the page it
        // cannot outlive it.
        TradeDialog *dialog = page.openPositionDialog(page.positionModel->index(1, 4));
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->parent(), &page);
        QCOMPARE(dialog->orderIdEdit->text(), QStringLiteral("2024051600"));
        // Nothing was edited, yet the confirm still emits the record. The spy sits on the page and
        // not on the dialog, so this checks that the page passes the signal on.
        dialog->onConfirmButtonClicked();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.at(0).at(0).value<PositionRecord>().orderid, 2024051600);
        prompts->queueConfirm(true);
        page.openPositionDialog(page.positionModel->index(0, 1))->onDeleteButtonClicked();
        QCOMPARE(deletes.at(0).at(0).toInt(), 2024051599);

        // Gone since the table was drawn: no dialog, and the user is told.
        TradeFixture::setPositions({});
        // The table still has the row, since only the book was emptied. The record is looked up by
        // its order id in the book, so a row drawn earlier yields null and a message rather than
        // an outdated dialog.
        QCOMPARE(page.openPositionDialog(page.positionModel->index(1, 4)), nullptr);
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).last().text, QStringLiteral("找不到此订单号的持仓！"));
    }
};
KELVANE_TEST(TradeDialogTest)

// The order box: its code list, the names it shows and its 仅填单 box.
class TradeBoxTest : public QObject
{
    Q_OBJECT
private slots:
    // The box writes the name and the fill-only mark into the global currentTrade, and the path
    // key would send a later box to a file of this test, so both are reset.
    void cleanup()
    {
        currentTrade = Trade();
        tradeSettings->remove(QStringLiteral("Trade/codelistpath"));
    }

    void namesFromTheCodeList()
    {
        const QString path = TestSupport::programDir() + QStringLiteral("/code.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text mixes what a real list may hold: both kinds of line end, a market prefix, more
        // fields after the name, a line without a name, an empty line and a last line without a
        // line end. Three entries must remain, with the prefix removed from their codes.
        file.write(QStringLiteral("SH600000|浦发银行|x|y\r\n"
                                  "000001|平安银行\n"
                                  "300750\n"
                                  "\n"
                                  "SZ300750|宁德时代")
                       .toUtf8());
        file.close();
        tradeSettings->setValue(QStringLiteral("Trade/codelistpath"), path);

        // The path is stored before this line because the box reads the list while it is
        // constructed; setting it later would have no effect on this box.
        TradeBox box;
        QCOMPARE(orderToolCodeList.size(), size_t(3)); // the line without a name is skipped
        QCOMPARE(orderToolCodeList.at(0).code, QStringLiteral("600000"));
        const QList<QPair<QString, QString>> cases = {
            {QStringLiteral("600000"), QStringLiteral("浦发银行")},
            {QStringLiteral("300750"), QStringLiteral("宁德时代")},
            {QStringLiteral("600001"), QStringLiteral("未知名称")},
        };
        for (const auto &c : cases) {
            currentTrade.code = c.first;
            // updatecode takes the code from currentTrade, looks up its name, and puts the result
            // both into currentTrade and on the labels. A code that is not in the list gets 未知名称
            // and does not keep the name of the case before it.
            box.updatecode();
            QCOMPARE(currentTrade.name, c.second);
            QCOMPARE(box.codeLabel->text(), c.first);
            QCOMPARE(box.nameLabel->text(), c.second);
        }
    }

    // The order tool lists indexes too: 上证指数 (SH000001) does not name
    // the order box's 平安银行.
    void anIndexOfTheCodeListNamesNoStock()
    {
        const QString path = TestSupport::programDir() + QStringLiteral("/code_index.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("SH000001|上证指数\nSH000688|科创50\nSZ000001|平安银行\n").toUtf8());
        file.close();
        tradeSettings->setValue(QStringLiteral("Trade/codelistpath"), path);
        TradeBox box;
        // The two lines with SH and a code starting with 000 are dropped, which leaves SZ000001.
        // Without its prefix SH000001 would be the same 000001, and being first in the file it
        // could name the stock wrongly. 000688 has no other line, so it stays unknown.
        QCOMPARE(orderToolCodeList.size(), size_t(1));
        for (const char *code : {"000001", "000688"}) {
            currentTrade.code = QLatin1String(code);
            box.updatecode();
            QCOMPARE(box.nameLabel->text(),
                     currentTrade.code == QLatin1String("000001") ? QStringLiteral("平安银行") : QStringLiteral("未知名称"));
        }
    }

    // A space around a line's code, as a hand edit leaves it, is no part
    // of the code.
    void spacesAroundTheCode_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("control: SH600000") << "SH600000|浦发银行" << "600000" << "浦发银行";
        QTest::newRow("a space after the code") << "SH600000 |浦发银行" << "600000" << "浦发银行";
        QTest::newRow("a tab after the code") << "600000\t|浦发银行" << "600000" << "浦发银行";
        QTest::newRow("control: a space before the code") << " 000001|平安银行" << "000001" << "平安银行";
        // The line is too short to hold a code, so the list ends up without it and the lookup of
        // 600000 finds no name.
        QTest::newRow("control: too short to be a code") << "0001|无" << "600000" << "未知名称";
    }
    void spacesAroundTheCode()
    {
        QFETCH(QString, line);
        QFETCH(QString, code);
        QFETCH(QString, name);
        const QString path = TestSupport::programDir() + QStringLiteral("/code_spaces.txt");
        QFile file(path);
        // The data rows share one file name, so the content of the row before has to be cut off
        // first. The file is removed at the end of each row that passes.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((line + QStringLiteral("\r\n")).toUtf8());
        file.close();
        tradeSettings->setValue(QStringLiteral("Trade/codelistpath"), path);
        TradeBox box;
        currentTrade.code = code;
        box.updatecode();
        QCOMPARE(box.nameLabel->text(), name);
        QFile::remove(path);
    }

    void missingListNamesNothing()
    {
        tradeSettings->setValue(QStringLiteral("Trade/codelistpath"), QString(TestSupport::programDir() + "/none.txt"));
        TradeBox box;
        // orderToolCodeList is a global that earlier boxes have filled. It must be emptied when
        // the file cannot be opened, or the names of the former list would go on being used.
        QVERIFY(orderToolCodeList.empty());
        currentTrade.code = QStringLiteral("600000");
        box.updatecode();
        QCOMPARE(box.nameLabel->text(), QStringLiteral("未知名称"));
    }

    void fillOnlyAndLook()
    {
        // Set before the box is built, so that the check after construction proves a reset and not
        // merely a default.
        currentTrade.fillOnly = true;
        TradeBox box;
        QVERIFY(!currentTrade.fillOnly); // a new box starts off
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(box.windowTitle(), QStringLiteral("下单"));
        auto *grid = box.findChild<QGridLayout *>();
        // The check box is found by its place in the grid, row 0 and column 6. Moving it in the
        // layout means changing this line too.
        auto *fillOnly = qobject_cast<QCheckBox *>(grid->itemAtPosition(0, 6)->widget());
        QVERIFY(fillOnly);
        fillOnly->setChecked(true);
        QVERIFY(currentTrade.fillOnly);
        // The slot is called with the middle state while the mark is on. It has to stay on, so
        // only the unchecked state may switch it off.
        box.onCheckboxStateChanged(Qt::PartiallyChecked);
        QVERIFY(currentTrade.fillOnly);
        fillOnly->setChecked(false);
        QVERIFY(!currentTrade.fillOnly);
    }

    void dragMovesTheBox()
    {
        TradeBox box;
        box.move(100, 100);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Read after the window is exposed, since a window manager may place it elsewhere than at
        // the requested 100, 100. The global positions of both events are built on it.
        const QPoint start = box.frameGeometry().topLeft();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(start + QPoint(10, 10)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &press);
        // A move event carries no button of its own, so the held left button is given in the set
        // of pressed buttons. From the press at 10, 10 to 60, 40 the pointer goes 50 right and 30
        // down, and the box must move by just that much.
        QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), QPointF(start + QPoint(60, 40)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &move);
        QCOMPARE(box.frameGeometry().topLeft(), start + QPoint(50, 30));
    }
};
KELVANE_TEST(TradeBoxTest)

#include "tst_tradetables.moc"
