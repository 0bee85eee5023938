/*
 * Reads the market tables' models cell by cell and checks which rows they keep, which texts, fonts
 * and colours they give, and how they follow a reload of the stock table. The helpers build
 * records and rows by hand, feed either kind of model through fill() and read cells back through
 * data() as a view would. Before each test function and each data row Qt Test runs init(), which
 * puts the shared filters, skin and scale back and installs the same four stocks. Row filters must
 * be set before setRows(), which picks the rows; marks, modes and flags of a record are read when
 * a cell is asked for, so tests change those with the rows in place.
 */
#include "testmain.h"

#include "conindumodel.h"
#include "fightmodel.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "limitupmodel.h"
#include "breadth.h"
#include "marketstate.h"
#include "modelmodel.h"
#include "realpricemodel.h"
#include "stocktable.h"
#include "toplist.h"
#include "updownmodel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>

namespace {

// The prices are fixed at 10 whatever the change is, so a test may set inc freely but must not
// expect it to follow from the prices. The industry and concept are the same for each stock until
// a test replaces them.
Stock stock(const QString &code, float inc, int id = 0)
{
    Stock s;
    s.id = id;
    s.code = code;
    s.name = QStringLiteral("股") + code;
    s.inc = inc;
    s.price = 10.f;
    s.currentPrice = 10.f;
    // The code's prefix decides the board: 30 gives 1, 68 gives 2, the rest 0.
    s.market = code.startsWith(QLatin1String("30")) ? 1 : code.startsWith(QLatin1String("68")) ? 2 : 0;
    // Boards 1 and 2 need more than 19.9, board 0 more than 9.9: 600000 at 9.95 is at its limit,
    // 300750 at 15 is not. ST names get no band of their own here, so a test that needs one sets
    // the flag itself.
    s.atLimitUp = inc > (s.market ? 19.9f : 9.9f);
    s.industry = QStringLiteral("银行");
    s.nvt2arrs = QStringLiteral("金融");
    return s;
}

// Installs records as the stock table, as a reload does.
void installStocks(const std::vector<Stock> &stocks)
{
    // One past the highest id: ids 1 to 4 give 5, and an empty table gives 0.
    size_t ids = 0;
    for (const Stock &s : stocks)
        ids = std::max(ids, size_t(s.id) + 1);
    replaceStockTable(stocks, ids);
}

// Gives the table's own record, not a copy, so what a test changes through the pointer is what the
// models then show. The code must be in the table.
Stock *loaded(const QString &code)
{
    return &stockMap.at(code);
}

// The name takes the last six characters, so "SZ300750" and "300750" give the same name while the
// code keeps its prefix. stockIndex is left as the row type sets it; a test that wants the row
// tied to a stock sets the position itself.
LimitupRow limitupRow(const QString &code, int boards, float inc = 10.f)
{
    LimitupRow r;
    r.code = code;
    r.name = QStringLiteral("股") + code.right(6);
    r.inc = inc;
    r.boardCount = boards;
    r.boards = QStringLiteral("%1 ↑").arg(boards);
    r.resons = QStringLiteral("机器人");
    r.reason2 = QStringLiteral("人工智能");
    r.time = QStringLiteral("09:31");
    r.limitupdate = QStringLiteral("2024-03-01");
    return r;
}

// A role the model has nothing for comes back as an invalid QVariant, so tests can tell "no value"
// from an empty one with isValid().
QVariant cell(const QAbstractItemModel &m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role);
}

// Where the model gives no font this is a default QFont, so a check for "not bold" also holds for
// a cell without a font.
QFont fontOf(const QAbstractItemModel &m, int row, int column)
{
    return cell(m, row, column, Qt::FontRole).value<QFont>();
}

// Where the model gives no colour this is QColor(), which is invalid and differs from each real
// colour.
QColor colorOf(const QAbstractItemModel &m, int row, int column, int role = Qt::ForegroundRole)
{
    return cell(m, row, column, role).value<QColor>();
}

// Texts in the model's row order, so one comparison checks which rows were kept and how they are
// ordered.
QStringList column(const QAbstractItemModel &m, int col)
{
    QStringList texts;
    for (int r = 0; r < m.rowCount(); ++r)
        texts << cell(m, r, col).toString();
    return texts;
}

// All models, as the pages make them.
std::vector<std::unique_ptr<MarketTableModel>> allModels()
{
    std::vector<std::unique_ptr<MarketTableModel>> models;
    // ConInduModel has no header for column 4 until it is given a kind.
    auto coninduModel = std::make_unique<ConInduModel>();
    coninduModel->setKind(3);
    models.push_back(std::move(coninduModel));
    models.push_back(std::make_unique<FightModel>());
    models.push_back(std::make_unique<ModelModel>());
    models.push_back(std::make_unique<RealPriceModel>());
    models.push_back(std::make_unique<UpDownModel>());
    models.push_back(std::make_unique<LimitupModel>());
    models.push_back(std::make_unique<HisLimitupModel>());
    models.push_back(std::make_unique<Toplist>());
    return models;
}

// The models have one of two bases with different row types; the cast picks the setter, and the
// argument for the other kind is ignored.
void fill(MarketTableModel *m, const StockPtrList &stocks, const std::vector<LimitupRow> &rows)
{
    if (auto *s = qobject_cast<StockRowModel *>(m))
        s->setRows(stocks);
    else if (auto *l = qobject_cast<LimitupRowModel *>(m))
        l->setRows(rows);
}

} // namespace

class TableModelsTest : public QObject
{
    Q_OBJECT
private slots:
    // Also called by hand inside a test to bring the stock table back. Board filter 2 lets every
    // board through, while starMarketEnabled 0 makes several models drop the 68 stocks, so such a
    // model shows three of the four stocks unless a test changes it.
    void init()
    {
        applySkinColors(1);
        marketBoardFilter = 2;
        starMarketEnabled = 0;
        fightMarketFilterOn = fightStopFallFilterOn = false;
        firstBoardFilterOn = energyFilterOn = false;
        limitupBoardMode = 0;
        ladderMinBoards = 0;
        conceptLinkCode.clear();
        tacticCode.clear();
        uiScaleFactor = 1.0;
        // Tests rely on this order: position 0 is 600000 and position 1 is 300750, which is what
        // they write into stockIndex. 600000 alone is at its limit, since 15 and 12 stay under the
        // 19.9 of their boards.
        installStocks({stock("600000", 9.95f, 1), stock("300750", 15.f, 2), stock("688001", 12.f, 3),
                       stock("000001", -2.f, 4)});
    }
    // Leaves no stocks in the shared table when the last test has run.
    void cleanupTestCase() { installStocks({}); }

    // Takes each model through filling, a reload, emptying and filling again while Qt's own
    // checker listens to its signals.
    void everyModelPassesTheTester()
    {
        std::vector<LimitupRow> rows = {limitupRow("600000", 3), limitupRow("SZ300750", 2, 0.f),
                                        limitupRow("002002", 5, -1.f)};
        // Two rows point at their stocks; the third, 002002, has none in the table, so rows
        // without a stock are covered too.
        rows[0].stockIndex = 0;
        rows[1].stockIndex = 1;
        for (auto &m : allModels()) {
            // Made before the first fill, so that it sees the reset that fill causes. In this mode
            // a broken model rule is reported as a failure of the test.
            QAbstractItemModelTester tester(m.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            fill(m.get(), stockList, rows);
            QVERIFY(m->rowCount() > 0);
            if (auto *l = qobject_cast<LimitupModel *>(m.get())) {
                // The white-line filter is a second way to pick rows, so the rows are set again
                // with it on under the checker's eyes.
                l->setOnlyWhiteLine(true);
                l->setRows(rows);
            }
            // A reload: the models drop the rows whose code left.
            installStocks({stock("688001", 1.f, 1), stock("600000", 2.f, 2)});
            // No rows must leave an empty model, not the previous rows.
            fill(m.get(), {}, {});
            QCOMPARE(m->rowCount(), 0);
            fill(m.get(), stockList, rows);
            // Brings the four stocks back for the next model, because positions 0 and 1 in rows
            // count on them. This model is still alive, so it goes through one more reload here.
            init();
        }
    }

    // What the shared frame of the tables promises for each model, whatever its columns: a flat
    // table, a header text for its columns, nothing for an invalid index, and centred cells.
    void frameRules()
    {
        std::vector<LimitupRow> rows = {limitupRow("600000", 3)};
        for (auto &m : allModels()) {
            fill(m.get(), stockList, rows);
            const char *name = m->metaObject()->className();
            QVERIFY2(m->rowCount() > 0, name);
            // A cell has no children; a model that returned its row count here would look like a
            // tree to a view.
            QCOMPARE(m->rowCount(m->index(0, 0)), 0);
            QVERIFY2(!m->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid(), name);
            QVERIFY2(!m->headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid(), name);
            // Columns run from 0 to columnCount() - 1, so these two ask just past each end.
            QVERIFY2(!m->headerData(m->columnCount(), Qt::Horizontal).isValid(), name);
            QVERIFY2(!m->headerData(-1, Qt::Horizontal).isValid(), name);
            QVERIFY2(m->headerData(1, Qt::Horizontal).isValid(), name);
            QVERIFY2(!m->data(QModelIndex(), Qt::DisplayRole).isValid(), name);
            QVERIFY2(!m->data(QModelIndex(), Qt::TextAlignmentRole).isValid(), name);
            QVERIFY2(!cell(*m, 0, 0, Qt::DecorationRole).isValid(), name);
            // 0x84 is Qt::AlignCenter: AlignVCenter (0x80) with AlignHCenter (0x04).
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    QCOMPARE(cell(*m, r, c, Qt::TextAlignmentRole).toInt(), 0x84);
        }
    }

    // The three sizes come out as whole pixels at a scale of 1.25, and cells must use those same
    // sizes: column 0 medium, column 2 big, column 4 small.
    void fontSizesFollowTheScale()
    {
        uiScaleFactor = 1.25;
        ConInduModel m;
        QCOMPARE(m.fontPixelSize(MarketTableModel::Small), 15);
        QCOMPARE(m.fontPixelSize(MarketTableModel::Medium), 17);
        QCOMPARE(m.fontPixelSize(MarketTableModel::Big), 20);
        m.setRows(stockList);
        QCOMPARE(fontOf(m, 0, 0).pixelSize(), 17);
        // 75 is QFont::Bold on the weight scale from 0 to 99.
        QCOMPARE(fontOf(m, 0, 0).weight(), 75);
        QCOMPARE(fontOf(m, 0, 2).pixelSize(), 20);
        QCOMPARE(fontOf(m, 0, 4).pixelSize(), 15);
        QCOMPARE(fontOf(m, 0, 4).weight(), int(QFont::Normal));
    }

    // Each row gives one change and the two colours it must have, once as the day's change and
    // once as the opening change. The two differ for a clear rise below the limit ("up" against
    // "strong") and for no change ("text" against "accent"), but not for a small rise of 2%. The
    // limit depends on the code and the name: 9.95 is one for a 60 stock, 4.95 for an ST stock,
    // while a new listing has none even at 30.
    void changeColours_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("inc");
        QTest::addColumn<QString>("change");   // foreground of the change
        QTest::addColumn<QString>("opening");  // foreground of the same value as opening change
        QTest::newRow("30 stock at +15% is no limit") << "300750" << 15.f << "up" << "strong";
        QTest::newRow("30 stock at +19.95% is") << "300750" << 19.95f << "limit" << "limit";
        QTest::newRow("60 stock at +9.95%") << "600000" << 9.95f << "limit" << "limit";
        QTest::newRow("60 stock at +9.9% is no limit") << "600000" << 9.9f << "up" << "strong";
        QTest::newRow("68 stock at +12% is no limit") << "688001" << 12.f << "up" << "strong";
        QTest::newRow("68 stock at +19.95% is") << "688001" << 19.95f << "limit" << "limit";
        QTest::newRow("ST stock at +4.95% is") << "600001 *ST甲" << 4.95f << "limit" << "limit";
        QTest::newRow("ST stock at +4.8% is no limit") << "600001 *ST甲" << 4.8f << "up" << "strong";
        QTest::newRow("new listing at +30% has no limit") << "301001 N乙" << 30.f << "up" << "strong";
        QTest::newRow("rise of 2%") << "600000" << 2.f << "up" << "up";
        QTest::newRow("unchanged") << "600000" << 0.f << "text" << "accent";
        QTest::newRow("fall") << "600000" << -3.f << "down" << "down";
        QTest::newRow("not a number") << "600000" << std::numeric_limits<float>::quiet_NaN() << "none" << "none";
    }
    void changeColours()
    {
        QFETCH(QString, code);
        QFETCH(float, inc);
        QFETCH(QString, change);
        QFETCH(QString, opening);
        // The short names stand for skin colours so that the data rows need not know the skin. The
        // map is const, so a name it lacks gives QColor(), the same as "none".
        const QMap<QString, QColor> colours = {{"up", skinColorTable.riseColor},         {"limit", skinColorTable.highlightColor},
                                               {"strong", skinColorTable.secondHighlightColor}, {"text", skinColorTable.neutralTextColor},
                                               {"accent", skinColorTable.codeColor}, {"down", skinColorTable.fallColor},
                                               {"none", QColor()}};
        // "code name" where the name matters (ST, a new listing).
        Stock s = stock(code.section(QLatin1Char(' '), 0, 0), inc);
        // The part after the first blank replaces the made-up name: "600001 *ST甲" gives code
        // 600001 and name *ST甲.
        if (code.contains(QLatin1Char(' ')))
            s.name = code.section(QLatin1Char(' '), 1);
        s.openinc = inc;
        // stock() sets this flag for a change such as 9.95. Cleared, it proves that the colour is
        // worked out from the change, the code and the name.
        s.atLimitUp = false;
        ConInduModel m;
        // The model keeps the pointer, not a copy, so the record must outlive it; being declared
        // first, it is destroyed last. The other tests with local records depend on the same
        // order.
        m.setRows({&s});
        QCOMPARE(colorOf(m, 0, 2), colours[change]);
        QCOMPARE(colorOf(m, 0, 5), colours[opening]);
        // For "none" the model must give no value at all; an invalid colour inside a valid
        // QVariant would pass the comparisons above.
        QCOMPARE(cell(m, 0, 2, Qt::ForegroundRole).isValid(), change != QLatin1String("none"));
    }

    // The streak counts the quote's day when it comes after the stored
    // day that num counts up to. This row used to go by price: num while
    // currentPrice equalled price ("nothing traded since the snapshot"),
    // else num + 1; a restart that day reads the day's own price back as
    // the close, and an ex-rights limit-up can stand at the day before's
    // close, so the days are asked instead.
    void nameWithBoardCount()
    {
        // init() does not reset this date, so the test keeps the old value and puts it back once
        // the streaks are checked.
        const QString stored = currentDataDate.value();
        currentDataDate = QStringLiteral("2024-03-14");
        Stock s = stock("600000", 10.f);
        // Two boards up to the stored day, 14 March. A quote of the 15th makes 2 + 1 = 3; one of
        // the 14th, or no quote day, leaves 2. The change of 10 keeps the stock at its limit.
        s.num = 2;
        s.currentPrice = 11.f;
        s.quoteDay = QDate(2024, 3, 15); // the day after the stored day
        QCOMPARE(MarketTableModel::nameWithBoards(s), s.name + " 3");
        s.currentPrice = s.price; // the same price: still the day after
        QCOMPARE(MarketTableModel::nameWithBoards(s), s.name + " 3");
        s.quoteDay = QDate(2024, 3, 14); // the stored day's own quote
        QCOMPARE(MarketTableModel::nameWithBoards(s), s.name + " 2");
        s.quoteDay = QDate(); // the snapshot's figures, as loaded
        s.currentPrice = 11.f;
        QCOMPARE(MarketTableModel::nameWithBoards(s), s.name + " 2");
        // Off the limit the name stands alone, though num is still 2.
        s.atLimitUp = false;
        QCOMPARE(MarketTableModel::nameWithBoards(s), s.name);
        currentDataDate = stored;
        // The second argument puts the arrow in front of the board's mark; a 60 code has no mark,
        // so it gives the arrow alone or nothing.
        QCOMPARE(MarketTableModel::boardMark("300750", true), QStringLiteral("↑创"));
        QCOMPARE(MarketTableModel::boardMark("688001"), QStringLiteral("科"));
        QCOMPARE(MarketTableModel::boardMark("600000", true), QStringLiteral("↑"));
        QCOMPARE(MarketTableModel::boardMark("600000"), QString());
        QCOMPARE(MarketTableModel::percentText(9.956), QStringLiteral("9.96%"));
    }

    // The hand-made percent text is QString::number(x, 'f', 2) plus "%",
    // digit for digit: halves, negative zero, huge and non-finite values,
    // and random single-precision changes.
    void percentTextIsQStringNumber()
    {
        // 0.125 and 0.375 are exact in binary and so lie truly halfway between two hundredths.
        // 1.005 and 2.675 are not: their stored values are slightly smaller, so rounding the
        // written decimal instead of the stored one would go wrong on them.
        std::vector<double> values = {0., -0., 0.005, -0.005, 0.004999, -0.001, 0.125, 0.375, 1.005,
                                      2.675, -2.675, 9.995, 19.995, 99.999, 100., -100., 1e7, -1e7,
                                      1e12, 123456.785, double(9.95f), double(-9.95f), double(0.1f),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::denorm_min()};
        // The fixed seed makes a failing value turn up again on each run.
        QRandomGenerator rng(17);
        // Thousandths from -3000 up to 2999.999, passed through float first because the changes
        // are held as floats, and widening one to double brings digits like 9.9499998.
        for (int i = 0; i < 20000; ++i)
            values.push_back(double(float(rng.bounded(-3000000, 3000000)) / 1000.f));
        // Steps of 0.000125 between -25 and 25; 1000 / 8000 = 0.125 is one of the exact ties.
        for (int i = 0; i < 20000; ++i)
            values.push_back(double(rng.bounded(-200000, 200000)) / 8000.);  // exact halves and quarters
        for (double x : values)
            QCOMPARE(MarketTableModel::percentText(x), QString::number(x, 'f', 2) + QLatin1Char('%'));
    }

    // Amounts are in 万, and 10000 万 make 1 亿: 12345.6 shows as 1.2亿. The unit is chosen before
    // rounding, so 9999.5 becomes 10000万 and not 1.0亿. The last row shows that the text needs the
    // limit-up flag while the bold font goes by the amount alone.
    void conInduSealedAmounts_data()
    {
        QTest::addColumn<float>("amountbuy1");
        QTest::addColumn<bool>("atLimitUp");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::newRow("12345.6 万") << 12345.6f << true << "1.2亿" << false;
        QTest::newRow("9999.5 万 rounds up") << 9999.5f << true << "10000万" << false;
        QTest::newRow("above 5 亿 is bold") << 60000.f << true << "6.0亿" << true;
        QTest::newRow("not at the limit") << 60000.f << false << "" << true;
    }
    void conInduSealedAmounts()
    {
        QFETCH(float, amountbuy1);
        QFETCH(bool, atLimitUp);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        Stock s = stock("600000", 10.f);
        s.amountbuy1 = amountbuy1;
        s.atLimitUp = atLimitUp;
        s.nvt2arrs = QStringLiteral("芯片");
        ConInduModel m;
        // Kind 4 makes column 4 the concept column, filled from nvt2arrs.
        m.setKind(4);
        m.setRows({&s});
        QCOMPARE(cell(m, 0, 3).toString(), text);
        QCOMPARE(fontOf(m, 0, 3).bold(), bold);
        QCOMPARE(cell(m, 0, 4).toString(), QStringLiteral("芯片"));
        QCOMPARE(m.headerData(4, Qt::Horizontal).toString(), QStringLiteral("概念"));
        // With a kind set the amount keeps the neutral colour even where it is bold; without one a
        // large amount is coloured, as the next test shows.
        QCOMPARE(colorOf(m, 0, 3), skinColorTable.neutralTextColor);
    }

    // Goes through the same two records without a kind, then with one, then with a marked row.
    // whitetype and the large amount are set on the first stock, the mark is put on the second.
    void conInduKindsAndHighlight()
    {
        Stock a = stock("600000", 5.f), b = stock("000001", 1.f);
        a.whitetype = 5;
        a.industry = QStringLiteral("银行");
        a.amountbuy1 = 120000;
        a.atLimitUp = true;
        ConInduModel m;
        m.setRows({&a, &b});
        // No kind yet: names by white-line type, sealed amounts by size.
        QVERIFY(!m.headerData(4, Qt::Horizontal).isValid());
        QCOMPARE(colorOf(m, 0, 1), skinColorTable.secondHighlightColor);
        QCOMPARE(colorOf(m, 0, 3), skinColorTable.secondHighlightColor);
        QVERIFY(!cell(m, 0, 1, MarketTableModel::NameColorRole).isValid());
        // With a kind the white-line colour moves from the name's foreground to NameColorRole, and
        // the foreground becomes neutral. Exactly one of the two places carries it.
        m.setKind(3);
        QCOMPARE(m.headerData(4, Qt::Horizontal).toString(), QStringLiteral("行业"));
        QCOMPARE(cell(m, 0, 4).toString(), QStringLiteral("银行"));
        QCOMPARE(colorOf(m, 0, 1), skinColorTable.neutralTextColor);
        QCOMPARE(colorOf(m, 0, 1, MarketTableModel::NameColorRole), skinColorTable.secondHighlightColor);
        QCOMPARE(cell(m, 0, 1, Qt::ToolTipRole).toString(), QStringLiteral("600000"));

        // Black text on the mark colour must hold in both skins, and the mark colour itself comes
        // from the skin in force. The linked code is set without new rows, so the model has to
        // compare it when a cell is read.
        for (int skin : {1, 0}) {
            applySkinColors(skin);
            conceptLinkCode = QStringLiteral("000001");
            for (int c = 0; c < m.columnCount(); ++c) {
                QCOMPARE(colorOf(m, 1, c), QColor("#000000"));
                QCOMPARE(colorOf(m, 1, c, Qt::BackgroundRole), skinColorTable.markColor);
                QVERIFY(!cell(m, 0, c, Qt::BackgroundRole).isValid());
            }
            // The mark also raises column 0 from the medium to the big font.
            QCOMPARE(fontOf(m, 1, 0).pixelSize(), m.fontPixelSize(MarketTableModel::Big));
            QCOMPARE(fontOf(m, 0, 0).pixelSize(), m.fontPixelSize(MarketTableModel::Medium));
        }
    }

    // Table 4 with the market filter on goes by the chosen board: 2 is all boards, 68 included
    // though starMarketEnabled is 0; 0 is the 60 and 00 stocks; 1 the 30 stocks. Without that
    // filter neither the board nor the stop-fall choice counts, and the STAR setting alone decides
    // about 68. Table 3 ignores the filters too: board 0 and stop-fall are on there and all four
    // stocks stay.
    void fightModelFilters_data()
    {
        QTest::addColumn<int>("tableId");
        QTest::addColumn<bool>("filterMarket");
        QTest::addColumn<bool>("stopFall");
        QTest::addColumn<int>("board");
        QTest::addColumn<int>("star");
        QTest::addColumn<QStringList>("codes");
        const QStringList all{"600000", "300750", "688001", "000001"};
        QTest::newRow("table 4, market filter, all boards") << 4 << true << false << 2 << 0 << all;
        QTest::newRow("table 4, stop-fall model") << 4 << true << true << 2 << 0 << QStringList{"600000"};
        QTest::newRow("table 4, main board") << 4 << true << false << 0 << 0 << QStringList{"600000", "000001"};
        QTest::newRow("table 4, 30 board") << 4 << true << false << 1 << 0 << QStringList{"300750"};
        QTest::newRow("table 4 without market filter hides 68") << 4 << false << true << 0 << 0
                                                                << QStringList{"600000", "300750", "000001"};
        QTest::newRow("table 1 hides 68") << 1 << true << false << 2 << 0 << QStringList{"600000", "300750", "000001"};
        QTest::newRow("table 3 with STAR market") << 3 << true << true << 0 << 1 << all;
    }
    void fightModelFilters()
    {
        QFETCH(int, tableId);
        QFETCH(bool, filterMarket);
        QFETCH(bool, stopFall);
        QFETCH(int, board);
        QFETCH(int, star);
        QFETCH(QStringList, codes);
        // The flag the stop-fall filter asks for; no other stock has it, so that case keeps one
        // row.
        loaded("600000")->bigklineBit10 = true;
        fightMarketFilterOn = filterMarket;
        fightStopFallFilterOn = stopFall;
        marketBoardFilter = board;
        starMarketEnabled = star;
        // The globals and the table's id come before setRows(), which applies them.
        FightModel m;
        m.setTableId(tableId);
        m.setRows(stockList);
        QCOMPARE(column(m, 0).size(), codes.size());
        QStringList shown;
        // Column 1 shows the name, and its tooltip carries the code.
        for (int r = 0; r < m.rowCount(); ++r)
            shown << cell(m, r, 1, Qt::ToolTipRole).toString();
        QCOMPARE(shown, codes);
    }

    // One record seen through three sources: the source decides what column 3 holds and which
    // cells get a background, so each setSource() is followed by checks of the same cells.
    void fightModelCells()
    {
        Stock s = stock("300750", 5.f);
        s.monitorMark = true;
        // 900 is above the day's largest minute so far, 800, which is why column 3 comes out bold
        // and highlighted.
        s.minuteVolume = 900;
        s.maxMinuteVolume = 800;
        s.maxVolumeMinute = 3;
        s.maxVolumeChange = 4.5f;
        s.openvol = 12000;
        s.alertprice = 12.5f;
        s.openinc = 6.f;
        s.fightmode = QStringLiteral("龙回头");
        FightModel m;
        m.setRows({&s});
        QCOMPARE(m.headerData(3, Qt::Horizontal).toString(), QStringLiteral("兵力"));
        QCOMPARE(cell(m, 0, 0).toString(), QStringLiteral("↑创"));
        QCOMPARE(colorOf(m, 0, 0), skinColorTable.riseColor);
        QCOMPARE(cell(m, 0, 3).toString(), QStringLiteral("900"));
        QCOMPARE(colorOf(m, 0, 3), skinColorTable.highlightColor);
        QVERIFY(fontOf(m, 0, 3).bold());
        QCOMPARE(cell(m, 0, 2, Qt::ToolTipRole).toString(), QStringLiteral("开盘第1分钟预设成交量：12000 预警价:12.5"));
        QCOMPARE(cell(m, 0, 3, Qt::ToolTipRole).toString(), QStringLiteral("最大分时成交量：第3分钟: 涨幅4.50% 成交800手"));
        QVERIFY(!cell(m, 0, 4, Qt::BackgroundRole).isValid());

        // From the same record source 1 colours the background of column 4, which had none before.
        m.setSource(1);
        QCOMPARE(colorOf(m, 0, 4, Qt::BackgroundRole), QColor(255, 220, 220));
        QVERIFY(!cell(m, 0, 3, Qt::BackgroundRole).isValid());

        m.setSource(2); // table 1 showing the reserve pool
        QCOMPARE(m.headerData(3, Qt::Horizontal).toString(), QStringLiteral("模型"));
        QCOMPARE(cell(m, 0, 3).toString(), QStringLiteral("龙回头"));
        QVERIFY(!fontOf(m, 0, 3).bold());
        QCOMPARE(colorOf(m, 0, 3), skinColorTable.neutralTextColor);
        QVERIFY(!cell(m, 0, 0, Qt::BackgroundRole).isValid());
        // The signal flags are read from the record when a cell is asked for, so raising them
        // needs no new setRows().
        s.dragonSignalRaised = true;
        QCOMPARE(colorOf(m, 0, 0, Qt::BackgroundRole), skinColorTable.markColor);
        s.volumeSignalRaised = true;
        QCOMPARE(colorOf(m, 0, 6, Qt::BackgroundRole), QColor(255, 240, 0));
        QCOMPARE(colorOf(m, 0, 3), QColor(80, 80, 80));
    }

    // Each filter is tried alone on six stocks. The range 3 to 7 includes both ends: 3 and 7 stay,
    // 2.99 and 7.01 go. "Above" compares the price of 10 with the line: 9 is kept, 11 is not, and
    // neither is F, whose line is exactly 10. The industry filter keeps 银行 and 电池, which are in
    // the list, and drops 药 and 医药.
    void modelModelFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("none") << "" << QStringList{"A", "B", "C", "D", "E", "F"};
        QTest::newRow("increase range keeps its bounds") << "inc" << QStringList{"B", "C", "E", "F"};
        QTest::newRow("not at the limit-up") << "notlimit" << QStringList{"A", "B", "C", "E", "F"};
        QTest::newRow("above the line") << "above" << QStringList{"A", "C"};
        QTest::newRow("top industries") << "top" << QStringList{"A", "B"};
    }
    void modelModelFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, codes);
        downIncPercent = 3;
        limitIncPercent = 7;
        {
            // The hot lists are shared under breadthMutex; the block ends the lock before the
            // model is filled.
            QMutexLocker lock(&breadthMutex);
            hotIndustryTop3 = QStringList{QStringLiteral("银行"), QStringLiteral("电池"), QStringLiteral("煤炭")};
        }
        std::deque<Stock> stocks;
        // The stocks share one code, so the board filter treats them alike and the name tells them
        // apart.
        auto add = [&](const char *name, float inc, const char *industry, float yellow) {
            Stock s = stock("600100", inc);
            s.name = QString::fromUtf8(name);
            s.industry = QString::fromUtf8(industry);
            s.m60yellowpos = yellow;
            stocks.push_back(s);
        };
        add("A", 2.99f, "银行", 9.f);
        add("B", 3.f, "电池", 11.f);
        add("C", 7.f, "医药", 9.f);
        add("D", 7.01f, "医药", 11.f);
        // D's 7.01 is far from the 9.9 at which stock() sets the flag, so it is set by hand: this
        // filter goes by the flag and not by the change.
        stocks.back().atLimitUp = true;
        add("E", 5.f, "", 11.f);
        add("F", 5.f, "药", 10.f);
        StockPtrList list;
        // The pointers are taken once the container is complete, and it outlives the model that
        // keeps them.
        for (Stock &s : stocks)
            list.push_back(&s);

        // At most one of the flags is true; an empty filter name leaves them all off and the six
        // stocks pass.
        ModelModel m;
        m.filterIncRange = filter == QLatin1String("inc");
        m.filterNotLimitUp = filter == QLatin1String("notlimit");
        m.filterAboveLine = filter == QLatin1String("above");
        m.filterTopIndustry = filter == QLatin1String("top");
        m.setRows(list);
        QCOMPARE(column(m, 1), codes);
    }

    // 限制 judges the change at the hundredth the table shows: 5.40 → 5.67
    // is 5.00 %, though its float reads 4.99999952.
    void modelModelRangeAtTheHundredth_data()
    {
        // The bounds are 5 and 7. 4.99999952 and 7.00000048 round to 5.00 and 7.00 and are kept,
        // though a plain float comparison would drop both. 4.99 and 7.01 are a full hundredth
        // outside. A change that is not a number lies in no range.
        QTest::addColumn<float>("inc");
        QTest::addColumn<bool>("kept");
        QTest::newRow("5.40 → 5.67 at the lower bound") << (5.67f - 5.40f) / 5.40f * 100.0f << true;
        QTest::newRow("7.00000048 at the upper bound") << std::nextafter(7.0f, 8.0f) << true;
        QTest::newRow("4.99 under the lower bound") << 4.99f << false;
        QTest::newRow("7.01 over the upper bound") << 7.01f << false;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << false;
    }
    void modelModelRangeAtTheHundredth()
    {
        QFETCH(float, inc);
        QFETCH(bool, kept);
        downIncPercent = 5;
        limitIncPercent = 7;
        Stock s = stock("600100", inc);
        ModelModel m;
        m.filterIncRange = true;
        m.setRows({&s});
        QCOMPARE(m.rowCount(), kept ? 1 : 0);
    }

    void modelModelCells()
    {
        Stock s = stock("600000", 9.95f);
        // With the concepts cleared column 5 gives the industry.
        s.nvt2arrs.clear();
        s.industry = QStringLiteral("银行");
        ModelModel m;
        m.setRows({&s});
        QCOMPARE(cell(m, 0, 5).toString(), QStringLiteral("银行"));
        QCOMPARE(colorOf(m, 0, 2), skinColorTable.highlightColor);
        QVERIFY(fontOf(m, 0, 0).bold());
        QVERIFY(!fontOf(m, 0, 1).bold());
        // The opening's steps differ from ConInduModel's: here 3% is still neutral, where that
        // model colours 2% as a rise already.
        const QList<QPair<float, QColor>> openings = {{9.95f, QColor(200, 0, 200)}, {5.f, skinColorTable.riseColor},
                                                      {3.f, skinColorTable.neutralTextColor}, {0.f, skinColorTable.neutralTextColor}, {-1.f, skinColorTable.fallColor}};
        for (const auto &o : openings) {
            s.openinc = o.first;
            QCOMPARE(colorOf(m, 0, 3), o.second);
        }
        // Filter 1 is the 30 board, so a 60 stock goes; rows already shown are not judged again
        // until setRows().
        marketBoardFilter = 1;
        m.setRows({&s});
        QCOMPARE(m.rowCount(), 0);
    }

    void realPriceModel()
    {
        // A stock with two boards behind it, which the first-board filter below has to drop.
        loaded("600000")->num = 2;
        RealPriceModel m;
        m.setRows(stockList);
        QCOMPARE(column(m, 1).size(), 3); // no STAR market
        QCOMPARE(m.visibleCount(), 3);
        marketBoardFilter = 5; // no button gives it: nothing
        m.setRows(stockList);
        QCOMPARE(m.rowCount(), 0);
        marketBoardFilter = 2;
        starMarketEnabled = 1;
        // With the 68 stock now let in there are four candidates, and the filter takes out 600000,
        // leaving three.
        firstBoardFilterOn = true;
        m.setRows(stockList);
        QCOMPARE(m.rowCount(), 3);
        firstBoardFilterOn = false;
        energyFilterOn = true;
        {
            QMutexLocker lock(&breadthMutex);
            hotIndustryTop5 = QStringList{QStringLiteral("电池")};
        }
        // The other three stocks still have the industry 银行, which is not in the list, so one row
        // is left.
        loaded("300750")->industry = QStringLiteral("电池");
        m.setRows(stockList);
        QCOMPARE(m.rowCount(), 1);

        Stock &s = *loaded("300750");
        s.whitetype = 2;
        QCOMPARE(colorOf(m, 0, 1, MarketTableModel::NameColorRole), QColor(72, 61, 139));
        // 999 is a marker for the call auction, not a number of minutes; other values are shown as
        // minutes.
        s.strengthMinutes = 999;
        QCOMPARE(cell(m, 0, 3).toString(), QStringLiteral("竞价中"));
        s.strengthMinutes = 5;
        QCOMPARE(cell(m, 0, 3).toString(), QStringLiteral("5分钟"));
        // The font grows with refChange; 1 itself is still small.
        const QList<QPair<float, MarketTableModel::FontSize>> sizes = {
            {3.5f, MarketTableModel::Big}, {1.5f, MarketTableModel::Medium}, {1.f, MarketTableModel::Small}};
        for (const auto &sz : sizes) {
            s.refChange = sz.first;
            QCOMPARE(fontOf(m, 0, 3).pixelSize(), m.fontPixelSize(sz.second));
        }
    }

    // The model goes by its own board mode and not by the shared settings: mode 2 shows all four
    // stocks although starMarketEnabled is 0, and mode 3 shows none.
    void upDownModel()
    {
        UpDownModel m;
        const QList<QPair<int, int>> modes = {{0, 2}, {1, 1}, {2, 4}, {3, 0}};
        for (const auto &mode : modes) {
            m.setBoardMode(mode.first);
            m.setRows(stockList);
            QCOMPARE(m.rowCount(), mode.second);
        }
        // With no change the name takes the fall colour while the change itself stays neutral.
        Stock flat = stock("600100", 0.f);
        Stock top = stock("600000", 10.f);
        m.setBoardMode(0);
        m.setRows({&flat, &top});
        QCOMPARE(colorOf(m, 0, 1), skinColorTable.fallColor);
        QCOMPARE(colorOf(m, 0, 2), skinColorTable.neutralTextColor);
        QCOMPARE(colorOf(m, 1, 1), skinColorTable.secondHighlightColor);
        QCOMPARE(colorOf(m, 1, 2), skinColorTable.secondHighlightColor);
        QVERIFY(fontOf(m, 1, 1).bold());
        QVERIFY(!fontOf(m, 0, 1).bold());
        QCOMPARE(colorOf(m, 1, 3), skinColorTable.codeColor);
    }

    // One row read in both board modes, where the same columns take their values from different
    // fields.
    void limitupModelModes()
    {
        LimitupModel m;
        LimitupRow r = limitupRow("SH600000", 6, 10.f);
        // In mode 1 these two fields are shown as percentages, 25.50% in column 2 and -1.50% in
        // column 3.
        r.amountbuy1 = 25.5f;
        r.price = -1.5f;
        r.label = QStringLiteral("银行");
        m.setRows({r});
        QCOMPARE(cell(m, 0, 0).toString(), QStringLiteral("600000"));
        QCOMPARE(m.headerData(3, Qt::Horizontal).toString(), QStringLiteral("状态"));
        QCOMPARE(cell(m, 0, 2).toString(), QStringLiteral("10.00%"));
        QCOMPARE(cell(m, 0, 3).toString(), QStringLiteral("6 ↑"));
        QCOMPARE(cell(m, 0, 5).toString(), QStringLiteral("09:31"));
        QVERIFY(!cell(m, 0, 1, MarketTableModel::NameColorRole).isValid());
        QCOMPARE(cell(m, 0, 1, MarketTableModel::OpenedAtLimitRole), QVariant(false));
        QVERIFY(!fontOf(m, 0, 4).bold()); // a reason, and the focused reason is empty

        // The mode is read for each header and cell, so the switch shows without setting the rows
        // again.
        limitupBoardMode = 1;
        QCOMPARE(m.headerData(3, Qt::Horizontal).toString(), QStringLiteral("今涨"));
        QCOMPARE(m.headerData(5, Qt::Horizontal).toString(), QStringLiteral("行业"));
        QCOMPARE(cell(m, 0, 2).toString(), QStringLiteral("25.50%"));
        QCOMPARE(cell(m, 0, 3).toString(), QStringLiteral("-1.50%"));
        QCOMPARE(colorOf(m, 0, 3), skinColorTable.fallColor);
        QCOMPARE(cell(m, 0, 5).toString(), QStringLiteral("银行"));
        // The name's colour steps with the board count: 6, 4 and 3 give three different colours.
        // The model holds a copy of the row, so each new count goes in through setRows().
        const QList<QPair<int, QColor>> counts = {{6, skinColorTable.highlightColor}, {4, skinColorTable.riseColor}, {3, skinColorTable.codeColor}};
        for (const auto &c : counts) {
            r.boardCount = c.first;
            m.setRows({r});
            QCOMPARE(colorOf(m, 0, 1, MarketTableModel::NameColorRole), c.second);
        }
        // With its reason cleared the row matches the focused reason, which is still empty, and
        // turns bold.
        r.resons.clear();
        m.setRows({r});
        QVERIFY(fontOf(m, 0, 4).bold());
    }

    // A row's position may be stale, so the model must check the code found there and otherwise
    // look the stock up by code. byIndex is right as it stands; byCode points at 300750 and is
    // kept through the lookup; noWhite is found but is not on the line; lost would wrongly be kept
    // if position 0 were believed.
    void limitupModelWhiteLine()
    {
        loaded("600000")->onwhite10 = true;
        loaded("300750")->onwhite10 = false;
        LimitupRow byIndex = limitupRow("600000", 2);
        byIndex.stockIndex = 0;
        LimitupRow byCode = limitupRow("600000", 3);
        byCode.stockIndex = 1; // points at another code
        LimitupRow noWhite = limitupRow("300750", 2);
        noWhite.stockIndex = 1;
        LimitupRow lost = limitupRow("002002", 2);
        lost.stockIndex = 0; // another code, and no stock of its own
        LimitupModel m;
        m.setRows({byIndex, byCode, noWhite, lost});
        QCOMPARE(m.rowCount(), 4);
        m.setOnlyWhiteLine(true);
        m.setRows({byIndex, byCode, noWhite, lost});
        // The extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(column(m, 3), (QStringList{"2 ↑", "3 ↑"}));
    }

    // Amounts in 万. From 1 亿 on there are two decimals, cut to 1.23 for 1.2345; below that the
    // number is rounded up, so 1234.2 gives 1235. The unit is chosen first: 9999.01 becomes
    // 10000万, not 1.00亿.
    void hisLimitupAmounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("12345 万") << 12345.0 << "1.23亿";
        QTest::newRow("1234.2 万 rounds up") << 1234.2 << "1235万";
        QTest::newRow("20000 万") << 20000.0 << "2.00亿";
        QTest::newRow("9999.01 万") << 9999.01 << "10000万";
    }
    void hisLimitupAmounts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(HisLimitupModel::amountText(value), text);
    }

    // The two rows sit on either side of both thresholds: 20000 in column 7 is emphasised and
    // 19999 is not, 100000 in column 8 is and 99999 is not. Each row is above one threshold and
    // below the other, so the columns are shown to be judged separately.
    void hisLimitupCells()
    {
        LimitupRow a = limitupRow("SZ300750", 2);
        a.amountbuy1 = 20000;
        a.amount = 99999;
        a.content = QStringLiteral("备注");
        LimitupRow b = limitupRow("600000", 1);
        b.amountbuy1 = 19999;
        b.amount = 100000;
        HisLimitupModel m;
        m.setRows({a, b});
        QCOMPARE(cell(m, 0, 0).toString(), QStringLiteral("300750"));
        QCOMPARE(cell(m, 0, 5).toString(), QStringLiteral("2024-03-01"));
        QCOMPARE(cell(m, 0, 7).toString(), QStringLiteral("2.00亿"));
        QVERIFY(fontOf(m, 0, 7).bold());
        QCOMPARE(colorOf(m, 0, 7), skinColorTable.highlightColor);
        QVERIFY(!fontOf(m, 1, 7).bold());
        QCOMPARE(colorOf(m, 1, 7), skinColorTable.neutralTextColor);
        QVERIFY(!fontOf(m, 0, 8).bold());
        QVERIFY(fontOf(m, 1, 8).bold());
        QCOMPARE(colorOf(m, 1, 8), skinColorTable.highlightColor);
        QCOMPARE(colorOf(m, 0, 9), skinColorTable.highlightColor);
        QCOMPARE(colorOf(m, 0, 4), skinColorTable.codeColor);
        QVERIFY(!fontOf(m, 0, 4).bold());
        QVERIFY(!cell(m, 1, 0, Qt::BackgroundRole).isValid());
        // The tactic stock is set with the rows in place and marks its own row alone.
        tacticCode = QStringLiteral("600000");
        QCOMPARE(colorOf(m, 1, 9, Qt::BackgroundRole), skinColorTable.markColor);
        QVERIFY(!cell(m, 0, 9, Qt::BackgroundRole).isValid());
    }

    void hisLimitupScrollsToTheTacticStock()
    {
        std::vector<LimitupRow> rows;
        // The code stands at rows 4 and 9, so the test can tell that the first match is the one
        // signalled, and once per setRows().
        for (int i = 0; i < 10; ++i)
            rows.push_back(limitupRow(i == 4 || i == 9 ? QStringLiteral("600000") : QStringLiteral("000001"), 1));
        HisLimitupModel m;
        QSignalSpy scroll(&m, &HisLimitupModel::hislimitScrollToRow);
        m.setRows(rows);
        QCOMPARE(scroll.count(), 0); // no tactic stock
        tacticCode = QStringLiteral("600000");
        m.setRows(rows);
        QCOMPARE(scroll.count(), 1);
        QCOMPARE(scroll.at(0).at(0).toInt(), 4);
        // A tactic stock that is not among the rows sends nothing, so the count stays at 1.
        tacticCode = QStringLiteral("300750");
        m.setRows(rows);
        QCOMPARE(scroll.count(), 1);
    }

    // The ladder drops rows under the least board count, so 300750 with two boards goes and the
    // later rows move up: model row 1 is 000001, row 2 is 002002, row 3 is 002003.
    void toplist()
    {
        ladderMinBoards = 3;
        std::vector<LimitupRow> rows = {limitupRow("600000", 6), limitupRow("300750", 2),
                                        limitupRow("000001", 3), limitupRow("002002", 4),
                                        limitupRow("002003", 6)};
        // The first row alone is tied to a stock, and its name colour comes from whitetype: the
        // rise colour, though six boards would give the highlight as in row 3. 000001 is in the
        // table too, but its row has no position set and is coloured by its three boards.
        rows[0].stockIndex = 0;
        rows[0].atLimitUp = true;
        loaded("600000")->whitetype = 4;
        loaded("600000")->openedAtLimit = true;
        Toplist m;
        m.setRows(rows);
        QCOMPARE(column(m, 0), (QStringList{"6 ↑", "3 ↑", "4 ↑", "6 ↑"}));
        QCOMPARE(colorOf(m, 0, 1, MarketTableModel::NameColorRole), skinColorTable.riseColor); // whitetype 4
        QCOMPARE(cell(m, 0, 1, MarketTableModel::OpenedAtLimitRole), QVariant(true));
        QCOMPARE(colorOf(m, 0, 2), skinColorTable.secondHighlightColor);
        QVERIFY(fontOf(m, 0, 1).bold());
        QCOMPARE(colorOf(m, 1, 1, MarketTableModel::NameColorRole), skinColorTable.codeColor);
        QCOMPARE(colorOf(m, 2, 1, MarketTableModel::NameColorRole), skinColorTable.riseColor);
        QCOMPARE(colorOf(m, 3, 1, MarketTableModel::NameColorRole), skinColorTable.highlightColor);
        QCOMPARE(cell(m, 3, 1, MarketTableModel::OpenedAtLimitRole), QVariant(false));
        QCOMPARE(colorOf(m, 1, 2), skinColorTable.riseColor);
        QCOMPARE(cell(m, 1, 3).toString(), QStringLiteral("人工智能"));
        // Above the highest count of 6, so no row is left; the limit is applied by setRows().
        ladderMinBoards = 7;
        m.setRows(rows);
        QCOMPARE(m.rowCount(), 0);
    }

    // After a reload the models keep their records, updated in place, drop
    // the rows whose code left and bring the limit-up positions up to date.
    void reloadKeepsTheRecords()
    {
        // Two models of the two kinds are alive over the reload: one holds record pointers, the
        // other rows with a position in the table.
        ConInduModel coninduModel;
        coninduModel.setRows(stockList);
        Toplist top;
        LimitupRow row = limitupRow("600000", 3);
        row.stockIndex = 0;
        top.setRows({row});
        // Changed after setRows() and still shown, so the name's colour is read from the record
        // and not copied into the row.
        loaded("600000")->whitetype = 5;
        QCOMPARE(colorOf(top, 0, 1, MarketTableModel::NameColorRole), skinColorTable.secondHighlightColor);
        // Made after the first setRows(), so it counts the reset of the reload alone.
        QSignalSpy reset(&coninduModel, &QAbstractItemModel::modelReset);
        const Stock *const held = loaded("600000");

        // The stock comes back with another id and second in the table, so neither its id nor its
        // old position 0 can be used to find it again; the code is what stays.
        Stock moved = stock("600000", 1.f, 7);
        moved.whitetype = 4;
        installStocks({stock("000001", 3.f, 1), moved});
        QCOMPARE(reset.count(), 1);
        QCOMPARE(coninduModel.rowCount(), 2); // 300750 and 688001 are gone
        // The model keeps its own order, 600000 before 000001, although the new table has them the
        // other way round.
        QCOMPARE(column(coninduModel, 2), (QStringList{"1.00%", "3.00%"}));
        // The same address as before the reload: the record was updated in place, which keeps
        // pointers held elsewhere valid.
        QCOMPARE(coninduModel.rows().front(), held);
        QCOMPARE(colorOf(top, 0, 1, MarketTableModel::NameColorRole), skinColorTable.riseColor);
        QCOMPARE(top.rows()[0].stockIndex, 1);

        // The row's stock leaves the table: no position, no stock.
        installStocks({stock("000001", 3.f, 1)});
        // -1 means no stock. The name then falls back to the colour of its board count, as for a
        // row that never had a position.
        QCOMPARE(top.rows()[0].stockIndex, -1);
        QCOMPARE(colorOf(top, 0, 1, MarketTableModel::NameColorRole), skinColorTable.codeColor); // three boards, no stock
    }
};
KELVANE_TEST(TableModelsTest)

#include "tst_tablemodels.moc"
