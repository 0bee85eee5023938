// 周榜 ranks by the week it shows: in the session the week runs through the
// quote's day, and the stored five-day change alone would list the stocks in
// another order and leave out some that beat the ones listed.

#include "testmain.h"

#include "figureday.h"
#include "globals.h"
#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "marketfixture.h"
#include "marketlists.h"
#include "smoothradiobutton.h"

#include <QTableView>

using namespace MarketFixture;

namespace {

const QDate storedDay(2024, 1, 5); // a Friday; the session is Monday's

struct Mover
{
    const char *code;
    float inc5; // through the stored day
    float inc; // the quote's day
};

void installMovers(const std::vector<Mover> &movers, const QDate &quoteDay)
{
    std::vector<Stock> stocks;
    int id = 1;
    for (const Mover &m : movers) {
        Stock s = stock(QString::fromLatin1(m.code), m.inc, id++);
        s.inc5 = m.inc5;
        s.quoteDay = quoteDay;
        stocks.push_back(s);
    }
    install(stocks);
}

QStringList shownColumn(const LimitupModel *model, int column)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

} // namespace

class WeekRankingTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        currentDataDate.set(storedDay.toString(Qt::ISODate));
        limitupWeekRows.clear();
    }
    void cleanup()
    {
        limitupBoardMode = 0;
        currentDataDate.set(QString());
    }

    // A: 30 % through Friday, -10 % on Monday: the week 17.00 %.
    // B: 20 % and +10 %: 32.00 %.  C: 25 % and 0: 25.00 %.
    void theBoardListsTheHighestWeekFirst_data()
    {
        QTest::addColumn<QDate>("quoteDay");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("weeks");
        QTest::newRow("Monday's quote after Friday's store")
            << storedDay.addDays(3) << QStringList({"600002", "600003", "600001"})
            << QStringList({"32.00%", "25.00%", "17.00%"});
        QTest::newRow("control: the quotes of the stored day")
            << storedDay << QStringList({"600001", "600003", "600002"})
            << QStringList({"30.00%", "25.00%", "20.00%"});
    }
    void theBoardListsTheHighestWeekFirst()
    {
        QFETCH(QDate, quoteDay);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, weeks);
        installMovers({{"600001", 30.f, -10.f}, {"600002", 20.f, 10.f}, {"600003", 25.f, 0.f}}, quoteDay);
        LimitUpPage page;
        page.weekRadio->click();
        QCOMPARE(shownColumn(page.boardModel, 0), codes);
        QCOMPARE(shownColumn(page.boardModel, 2), weeks);
    }

    // The cut keeps the stocks whose shown week is highest.
    void theCutKeepsTheHighestWeeks_data()
    {
        QTest::addColumn<QDate>("quoteDay");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("Monday's quote after Friday's store") << storedDay.addDays(3)
                                                               << QStringList({"600002", "600003"});
        QTest::newRow("control: the quotes of the stored day") << storedDay << QStringList({"600001", "600003"});
    }
    void theCutKeepsTheHighestWeeks()
    {
        QFETCH(QDate, quoteDay);
        QFETCH(QStringList, kept);
        installMovers({{"600001", 30.f, -10.f}, {"600002", 20.f, 10.f}, {"600003", 25.f, 0.f}}, quoteDay);
        QCOMPARE(MarketFixture::codes(LimitUpPage::topFiveDayGainers(stockList, 2)), kept);
    }
};

KELVANE_TEST(WeekRankingTest)
#include "tst_weekranking.moc"
