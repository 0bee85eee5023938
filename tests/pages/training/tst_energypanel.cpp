#include "testmain.h"

#include "coloredtableview.h"
#include "databaselock.h"
#include "energylist.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroypage.h"
#include "limituprow.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "tablesort.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>

#include <memory>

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

    // The stored window reaches the model when the page is built, without
    // being written back; each change of a spin box is stored and applied.
    void hotDaySpinBoxesKeepTheirSettings()
    {
        QVERIFY(tradeSettings);
        tradeSettings->setValue(QStringLiteral("StoneRoom/EnergyHotDays"), 7);
        tradeSettings->remove(QStringLiteral("StoneRoom/EnergyHotStartOffset"));
        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        QCOMPARE(page->hotDaysSpin->value(), 7);
        QCOMPARE(page->hotStartSpin->value(), 0);
        QCOMPARE(page->hotStartSpin->maximum(), 29);
        QCOMPARE(page->hotDaysSpin->suffix(), QStringLiteral("日"));
        QCOMPARE(page->energyModel->hotDays(), 7);
        QVERIFY(!tradeSettings->contains(QStringLiteral("StoneRoom/EnergyHotStartOffset")));

        page->hotDaysSpin->setValue(12);
        page->hotStartSpin->setValue(40); // kept within 0..29
        QCOMPARE(tradeSettings->value(QStringLiteral("StoneRoom/EnergyHotDays")).toInt(), 12);
        QCOMPARE(tradeSettings->value(QStringLiteral("StoneRoom/EnergyHotStartOffset")).toInt(), 29);
        QCOMPARE(page->energyModel->hotDays(), 12);
        QCOMPARE(page->energyModel->hotStartOffset(), 29);
        tradeSettings->remove(QStringLiteral("StoneRoom/EnergyHotDays"));
        tradeSettings->remove(QStringLiteral("StoneRoom/EnergyHotStartOffset"));
    }

    // The note dialog: the placeholder for an empty note, an empty text
    // stored as it is, closing without 确定 changes nothing.
    void limitupNoteDialog()
    {
        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        page->showlimitup(day(4));
        QVERIFY(hisLimitupRows.size() >= 2);
        const QModelIndex index = page->hisLimitupModel->index(1, 0);
        const qint32 id = hisLimitupRows[1].id;
        const auto storedNote = [id] {
            QSqlQuery q(StockSqlMng::database());
            q.prepare(QStringLiteral("select content from limitups where id = ?"));
            q.addBindValue(id);
            return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
        };
        // answer(text, accept): types text into the open dialog, then 确定 or closes it.
        QString placeholder;
        const auto answer = [&placeholder](const QString &text, bool accept) {
            QTimer::singleShot(0, [&placeholder, text, accept] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                auto *edit = dialog->findChild<QTextEdit *>();
                placeholder = edit->placeholderText();
                edit->setPlainText(text);
                if (accept)
                    dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
                else
                    dialog->reject();
            });
        };

        answer(QStringLiteral("龙头"), true);
        page->editLimitupNote(index);
        QCOMPARE(placeholder, QStringLiteral("请输入内容"));
        QCOMPARE(storedNote(), QStringLiteral("龙头"));
        QCOMPARE(page->hisLimitupModel->rows()[1].content, QStringLiteral("龙头"));

        answer(QStringLiteral("不要"), false);
        page->editLimitupNote(index);
        QCOMPARE(storedNote(), QStringLiteral("龙头"));
        QCOMPARE(hisLimitupRows[1].content, QStringLiteral("龙头"));

        answer(QString(), true);
        page->editLimitupNote(index);
        QCOMPARE(storedNote(), QString());
        QCOMPARE(hisLimitupRows[1].content, QString());
    }

    // 确定 on a note the store refuses (another connection holds its lock):
    // a warning, the text still in the reopened dialog, nothing changed on
    // screen; once the lock has gone 确定 stores it. Rows reloaded while the
    // dialog is open (another day shown) do not lose the note: it goes to
    // its row by id.
    void limitupNoteTheStoreRefusesStaysInTheDialog()
    {
        RoomFixture room;
        QVERIFY(room.build());
        ScriptedPrompts prompts;
        HistroyPage *page = room.page;
        page->showlimitup(day(4));
        QVERIFY(hisLimitupRows.size() >= 2);
        const qint32 id = hisLimitupRows[0].id;
        const QString before = hisLimitupRows[0].content;
        const auto storedNote = [id] {
            QSqlQuery q(StockSqlMng::database());
            q.prepare(QStringLiteral("select content from limitups where id = ?"));
            q.addBindValue(id);
            return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
        };
        const auto dialogEdit = [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            return dialog ? dialog->findChild<QTextEdit *>() : nullptr;
        };
        const auto confirm = [] {
            QApplication::activeModalWidget()->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        };

        // Locked once the dialog is open: it opens with the note as stored.
        std::unique_ptr<DatabaseLock> lock;
        QString reopenedWith;
        QTimer::singleShot(0, [&] {
            QTextEdit *edit = dialogEdit();
            QVERIFY(edit);
            lock = std::make_unique<DatabaseLock>(StockSqlMng::database().databaseName(), StockSqlMng::database());
            QVERIFY(lock->locked);
            edit->setPlainText(QStringLiteral("首板放量"));
            confirm();
            // Refused: the dialog comes back with the text.
            QTimer::singleShot(0, [&] {
                QTextEdit *again = dialogEdit();
                QVERIFY(again);
                reopenedWith = again->toPlainText();
                QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
                QCOMPARE(hisLimitupRows[0].content, before);
                lock.reset();
                // Another day is shown meanwhile.
                page->showlimitup(day(3));
                confirm();
            });
        });
        page->editLimitupNote(page->hisLimitupModel->index(0, 0));
        QCOMPARE(reopenedWith, QStringLiteral("首板放量"));
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).first().text.contains(QStringLiteral("涨停笔记未能保存")));
        QCOMPARE(storedNote(), QStringLiteral("首板放量"));
        page->showlimitup(day(4));
        QCOMPARE(hisLimitupRows[0].id, id);
        QCOMPARE(hisLimitupRows[0].content, QStringLiteral("首板放量"));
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

    // A day whose limit-ups cannot be read is told, not shown as a day
    // without any.
    void aLimitupDayThatCannotBeReadIsTold_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("store free: the rows, no message") << false;
        QTest::newRow("store locked: told") << true;
    }
    void aLimitupDayThatCannotBeReadIsTold()
    {
        QFETCH(bool, locked);
        RoomFixture room;
        QVERIFY(room.build());
        ScriptedPrompts prompts;
        HistroyPage *page = room.page;
        std::unique_ptr<DatabaseLock> lock;
        if (locked) {
            lock = std::make_unique<DatabaseLock>(StockSqlMng::database().databaseName(), StockSqlMng::database());
            QVERIFY(lock->locked);
        }
        page->showlimitup(day(4));
        lock.reset();
        // The warning is posted: wait for it, or give it its turn to show it
        // does not come.
        if (locked)
            QTRY_COMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        else
            QTest::qWait(20);
        QCOMPARE(page->hisLimitupModel->rowCount(), locked ? 0 : 2);
        const QList<ScriptedPrompts::Call> told = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(told.size(), locked ? 1 : 0);
        if (locked)
            QVERIFY2(told.first().text.contains(day(4)) && told.first().text.contains(QStringLiteral("未能读出")),
                     qPrintable(told.first().text));
    }

    // Header clicks share one direction with every other sorting table: the
    // first click anywhere sorts ascending, each further click reverses.
    void headerSortSharesTheDirection()
    {
        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        page->showlimitup(day(4));
        QCOMPARE(page->hisLimitupModel->rowCount(), 2);
        sortAscending = userSorted = false;
        QHeaderView *header = page->hisLimitupTable->horizontalHeader();
        room.window->resize(1600, 900);
        room.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        QVERIFY(header->isVisible());
        const auto clickCodeColumn = [header] {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        };
        const auto codes = [] {
            QStringList out;
            for (const LimitupRow &r : hisLimitupRows)
                out << r.code;
            return out;
        };
        clickCodeColumn();
        QVERIFY(sortAscending && userSorted);
        const QStringList first = codes();
        QCOMPARE(page->hisLimitupModel->index(0, 0).data().toString(), first.first());
        clickCodeColumn();
        QVERIFY(!sortAscending);
        const QStringList second = codes();
        QCOMPARE(second, (QStringList{first.last(), first.first()}));
        QCOMPARE(page->hisLimitupModel->index(0, 0).data().toString(), second.first());
        toggleSharedSort(3); // another page's table was clicked
        clickCodeColumn();
        QCOMPARE(codes(), second);
        QCOMPARE(lastSortColumn, 0);
        sortAscending = userSorted = false;
    }

    // The table's columns never change with the limit-up page, so neither
    // does what a header click sorts by: "状态" is the board count also
    // while the page shows its weekly ranking.
    void headerSortIgnoresTheLimitupPageMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("limit-up lists shown") << 0;
        QTest::newRow("weekly ranking shown") << 1;
    }
    void headerSortIgnoresTheLimitupPageMode()
    {
        QFETCH(int, mode);
        RoomFixture room;
        QVERIFY(room.build());
        hisLimitupRows.clear();
        // Price order is neither board order nor its reverse.
        for (const auto &r : {std::make_pair(2, 20.f), std::make_pair(5, 5.f), std::make_pair(3, 30.f)}) {
            LimitupRow row;
            row.code = QStringLiteral("60000%1").arg(r.first);
            row.boardCount = r.first;
            row.boards = QStringLiteral("%1 ↑").arg(r.first);
            row.price = r.second;
            hisLimitupRows.push_back(row);
        }
        room.page->refreshHisLimitupTable();
        limitupBoardMode = mode;
        sortAscending = userSorted = false;
        room.page->sortHisLimitupRows(3);
        limitupBoardMode = 0;
        sortAscending = userSorted = false;
        QStringList boards;
        for (const LimitupRow &r : hisLimitupRows)
            boards << QString::number(r.boardCount);
        QCOMPARE(boards, (QStringList{"5", "3", "2"}));
        hisLimitupRows.clear();
    }

    // A room narrower than its rows: the bottom buttons keep their whole
    // labels inside the panel, and the header keeps the whole date.
    void labelsStayWholeInANarrowRoom()
    {
        QVERIFY(RoomFixture::useSkin(1));
        for (int width : {1280, 1500}) {
            RoomFixture room;
            QVERIFY(room.buildWithDays(30));
            HistroyPage *page = room.page;
            page->applyStoneRoomTheme();
            page->updateStockHeader(QStringLiteral("600000"), QStringLiteral("浦发银行"), 10.69, 0.01, 0.09);
            room.window->resize(width, 800);
            room.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
            QApplication::processEvents();
            const QString at = QStringLiteral("%1 wide").arg(width);
            for (QPushButton *b : {page->previousYearButton, page->nextYearButton, page->previousDayButton,
                                   page->nextDayButton, page->sentimentButton, page->limitupRefillButton,
                                   page->energyRebuildButton}) {
                const QString what = at + QStringLiteral(": ") + b->text();
                QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()) + 4, qPrintable(what));
                const QRect inPanel(b->mapTo(page->energyPanel, QPoint()), b->size());
                QVERIFY2(page->energyPanel->rect().contains(inPanel), qPrintable(what));
            }
            QLabel *date = page->headerLabels[5];
            QVERIFY2(date->text().startsWith(QStringLiteral("2024年")), qPrintable(date->text()));
            QVERIFY2(date->width() >= date->sizeHint().width(), qPrintable(at));
        }
        RoomFixture::useSkin(-1);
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
