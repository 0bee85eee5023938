#include "testmain.h"

#include "coloredtableview.h"
#include "energylist.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroypage.h"
#include "limituprow.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"

#include <QDate>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

// The energy table walks the years; the limit-up table follows its rows.
// Energy rows exist only in the current year Y: three days, the middle
// one with two limit-ups.
class EnergyPanelTest : public QObject
{
    Q_OBJECT

    int year = QDate::currentDate().year();
    QString day(int d) const { return QStringLiteral("%1-01-%2").arg(year).arg(d, 2, 10, QLatin1Char('0')); }

private slots:
    void initTestCase()
    {
        StockSqlMng::closeDatabase();
        QVERIFY(!StockDbFixture::create(TestSupport::programDir()).isEmpty());
        StockSqlMng().openDatabase();
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("CREATE TABLE Energy (id INTEGER PRIMARY KEY,total INT,date VARCHAR(20),hot1 VARCHAR(50),"
                       "hot1num INT,hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,"
                       "up INT DEFAULT 0,down INT DEFAULT 0,limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)"));
        for (int d : {3, 4, 5}) {
            QVERIFY(q.prepare("INSERT INTO Energy (total,date,hot1,hot1num) VALUES (?,?,?,?)"));
            q.addBindValue(40 + d);
            q.addBindValue(day(d));
            q.addBindValue(QStringLiteral("人工智能"));
            q.addBindValue(d);
            QVERIFY(q.exec());
        }
        for (const char *code : {"600000", "300750"}) {
            QVERIFY(q.prepare("INSERT INTO limitups (code,name,limitupdate,resons,content) VALUES (?,?,?,?,?)"));
            q.addBindValue(QLatin1String(code));
            q.addBindValue(QStringLiteral("股"));
            q.addBindValue(day(4));
            q.addBindValue(QStringLiteral("银行"));
            q.addBindValue(QString());
            QVERIFY(q.exec());
        }
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }
    void cleanup()
    {
        hisLimitupRows.clear();
        tacticCode.clear();
    }

    // 上一年 twice warns about Y-1 and Y-2 and keeps Y on screen, whose rows
    // still load their limit-ups; 下一年 warns about Y-1, then shows Y.
    void emptyYearsWarnAndTheTableStillFollows()
    {
        RoomFixture room;
        QVERIFY(room.build());
        ScriptedPrompts prompts;
        HistroyPage *page = room.page;
        page->reloadEnergyList();
        QCOMPARE(page->energyModel->rowCount(), 3);
        const auto rowsShown = [page] { return page->energyModel->rows().size(); };
        page->previousYearButton->click();
        page->previousYearButton->click();
        QCOMPARE(rowsShown(), size_t(3));
        const QModelIndex middle = page->energyModel->index(1, 0);
        page->energyTable->setCurrentIndex(middle);
        QCOMPARE(page->selectedEnergyDate, day(4)); // newest first
        QCOMPARE(page->hisLimitupModel->rowCount(), 2);
        page->nextYearButton->click();
        page->nextYearButton->click();
        QStringList warned;
        for (const auto &call : prompts.calls())
            warned << call.text;
        QCOMPARE(warned, (QStringList{QStringLiteral("尚未建立%1年的数据！").arg(year - 1),
                                      QStringLiteral("尚未建立%1年的数据！").arg(year - 2),
                                      QStringLiteral("尚未建立%1年的数据！").arg(year - 1)}));
        QCOMPARE(rowsShown(), size_t(3));
    }

    // showenergy of a year without rows leaves the table; of a shown day it
    // makes that day current, and the limit-up table selects the tactic
    // stock's row without loading its chart; without a tactic stock no row
    // is current.
    void showEnergyFollowsTheTacticStock()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(30));
        HistroyPage *page = room.page;
        page->reloadEnergyList();
        QSignalSpy kinds(page, &HistroyPage::showhistrylimitup);
        page->showenergy(QStringLiteral("1999-05-06"));
        QCOMPARE(page->energyModel->rows().size(), size_t(3));
        QVERIFY(kinds.isEmpty());

        tacticCode = QStringLiteral("300750");
        const QString before = room.main()->code();
        page->showenergy(day(4));
        QCOMPARE(page->selectedEnergyDate, day(4));
        QCOMPARE(kinds.size(), 1);
        QCOMPARE(kinds.first().first().toInt(), 3);
        const QModelIndex current = page->hisLimitupTable->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(hisLimitupRows[size_t(current.row())].code, QStringLiteral("300750"));
        QCOMPARE(room.main()->code(), before);

        tacticCode.clear();
        page->showlimitup(day(4));
        QCOMPARE(kinds.last().first().toInt(), 2);
        QCOMPARE(page->shownLimitupDate, day(4));
        QVERIFY(!page->hisLimitupTable->currentIndex().isValid());
        QCOMPARE(page->hisLimitupModel->rowCount(), 2);
    }

    void dayButtonsAskTheShell()
    {
        RoomFixture room;
        QVERIFY(room.build());
        QSignalSpy kinds(room.page, &HistroyPage::showhistrylimitup);
        room.page->previousDayButton->click();
        room.page->nextDayButton->click();
        room.page->energyRebuildButton->click();
        QCOMPARE(kinds.size(), 3);
        QCOMPARE((QList<int>{kinds[0][0].toInt(), kinds[1][0].toInt(), kinds[2][0].toInt()}), (QList<int>{0, 1, 4}));
    }
};

KELVANE_TEST(EnergyPanelTest)
#include "tst_energypanel.moc"
