#include "testmain.h"

#include "favstore.h"
#include "globals.h"
#include "histroypage.h"
#include "replayresultitemwidget.h"
#include "roomfixture.h"
#include "tacticpooltestsupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QListWidget>
#include <QStackedWidget>
#include <QSqlDatabase>

// The tactic search makes one result row (a laid-out note preview) per
// stock of the pools it matches: a keyword that matches a pool of
// thousands held the room for seconds. The list shows the first
// HistroyPage::MaxTacticResults and says how many there were.
class TacticSearchBoundTest : public QObject
{
    Q_OBJECT
private slots:
    void resultRowsAreBoundedByCount_data()
    {
        QTest::addColumn<int>("matches");
        QTest::addColumn<int>("rows"); // result rows; a closing line follows when cut
        QTest::newRow("a keyword matching 3000 stocks") << 3000 << int(HistroyPage::MaxTacticResults);
        QTest::newRow("control: 3 matches") << 3 << 3;
    }
    void resultRowsAreBoundedByCount()
    {
        QFETCH(int, matches);
        QFETCH(int, rows);
        RoomFixture room;
        QVERIFY(TacticPoolTest::buildRoomOnEmptyPools(room));
        HistroyPage *page = room.page;
        page->favorites->addTopLevelItem(TacticPoolTest::pool(QStringLiteral("根"), 1));
        QVERIFY(favDb.transaction());
        for (int i = 0; i < matches; ++i)
            QVERIFY(TacticPoolTest::addRow(QStringLiteral("Folder1"),
                                           {QStringLiteral("600000"), QStringLiteral("浦发银行"), QString(),
                                            QStringLiteral("2024-03-01"), QString(), QStringLiteral("计划%1").arg(i)})
                    > 0);
        QVERIFY(favDb.commit());
        page->searchTactics(QStringLiteral("浦发"), QString(), QString());
        QListWidget *list = page->replayList;
        QCOMPARE(page->tacticResults.size(), rows);
        QCOMPARE(list->count(), rows + (rows < matches ? 1 : 0));
        QVERIFY(list->itemWidget(list->item(rows - 1)));
        if (rows < matches) {
            QListWidgetItem *last = list->item(rows);
            QVERIFY(!list->itemWidget(last));
            QVERIFY2(last->text().contains(QString::number(matches)), qPrintable(last->text()));
            QCOMPARE(last->flags(), Qt::NoItemFlags);
            // As a person sees the list's end (only with KELVANE_SCREENSHOT_DIR set).
            const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
            for (const QSize &size : {QSize(1280, 800), QSize(1920, 1080)}) {
                if (shots.isEmpty())
                    break;
                page->collapsePanel(page->secretsPanel, false); // the side panel open
                page->leftTabGroup->button(1)->setChecked(true); // 寻迹
                page->leftTabStack->setCurrentIndex(1);
                room.window->resize(size);
                room.window->show();
                QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
                list->scrollToBottom();
                QCoreApplication::processEvents(); // grab() paints what the scroll laid out
                QVERIFY(room.window->grab().save(
                    QStringLiteral("%1/search-cut-%2.png").arg(shots).arg(size.width())));
            }
        }
    }
};

KELVANE_TEST(TacticSearchBoundTest)
#include "tst_searchbound.moc"
