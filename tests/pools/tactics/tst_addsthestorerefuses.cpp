// A stock added to a pool whose store refuses the row (read-only, locked,
// full) is not added, and the user is told so: no road closes on silence, and
// the add dialog keeps the note typed into it for another try.

#include "clock.h"
#include "dragpayloads.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>

using namespace FavFixture;

namespace {

// Emits the low byte first whatever the host's byte order, and shifts an unsigned copy so that a
// negative v brings in no sign bits. 300750 is 0x000496CE and becomes CE 96 04 00.
QByteArray int32le(qint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((quint32(v) >> (8 * i)) & 0xff);
    return out;
}

bool storeQueryOnly(bool on)
{
    return QSqlQuery(favDb).exec(on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF"));
}

} // namespace

// Each road runs twice through the same body, once refused and once as a control on a writable
// store. Without the control, a road that never reached the store would pass as a refusal that
// added nothing.
class AddsTheStoreRefusesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // 根 > 池 (000001 平安银行 on 2024-05-07).
        QVERIFY(freshPoolOfOneStock());
    }
    void cleanup() { resetSelectionAndStores(); }

    void aRefusedAddIsSaid_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("refused"); // the store takes no writes
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<bool>("added");
        // Only the first line of the refusal. The test body cuts each shown refusal at its line
        // break before comparing.
        const QString refusal = QStringLiteral("添加失败:策略池数据库无法写入，股票未添加：300750 宁德时代");
        QTest::newRow("添加股票, a note typed") << "dialog" << true << QStringList{refusal} << false;
        QTest::newRow("control: 添加股票, a note typed")
            << "dialog" << false << QStringList{"成功:股票名称：宁德时代 \n策略池：根/池 \n战法当日：2024-06-03"} << true;
        QTest::newRow("a stock dropped from a chart") << "drop" << true << QStringList{refusal} << false;
        // A drop that succeeds shows no message, so the expected list is empty here.
        QTest::newRow("control: a stock dropped from a chart") << "drop" << false << QStringList() << true;
        QTest::newRow("导入策略池 of an older list file")
            << "legacy" << true << QStringList{refusal} << false;
        QTest::newRow("control: 导入策略池 of an older list file")
            << "legacy" << false << QStringList{"完成:成功解码1条股票记录"} << true;
    }
    void aRefusedAddIsSaid()
    {
        QFETCH(QString, road);
        QFETCH(bool, refused);
        QFETCH(QStringList, said);
        QFETCH(bool, added);
        FavHost host;
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        QCoreApplication::processEvents(); // the start-up click
        ScriptedPrompts prompts;
        TestFavorites *tree = host.tree;
        auto *pool = find(tree, QStringLiteral("池"));
        // Neither showAddStockDialog nor importStrategyFile is given a pool, so the choice of 池
        // must be in place before the road is taken.
        tree->setCurrentItem(pool);
        tacticPoolItem = pool;
        tree->poolPickedInTree = true;
        // Switched only now, so the host has loaded from a writable store and the add is the step
        // that meets the refusal.
        QVERIFY(storeQueryOnly(refused));

        bool openAfter = false;
        QString noteAfter;
        if (road == QLatin1String("dialog")) {
            // The captured locals outlive the call to showAddStockDialog below. Visibility and
            // note are read in here, straight after the click, while the dialog is sure to exist.
            tree->onDialog = [&](QDialog *dialog) {
                dialog->show();
                dialog->findChild<QLineEdit *>(QStringLiteral("codeEdit"))->setText(QStringLiteral("300750"));
                dialog->findChild<QTextEdit *>(QStringLiteral("noteEdit"))->setPlainText(QStringLiteral("放量突破"));
                dialog->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
                openAfter = dialog->isVisible();
                noteAfter = dialog->findChild<QTextEdit *>(QStringLiteral("noteEdit"))->toPlainText();
                return 0;
            };
            // The control message names 2024-06-03 as its day, so the clock must stand there while
            // the dialog works.
            Clock::pin(QDateTime(QDate(2024, 6, 3), QTime(10, 0)));
            tree->showAddStockDialog();
            Clock::pin(QDateTime());
        } else if (road == QLatin1String("drop")) {
            QMimeData mime;
            mime.setData(QString::fromLatin1(FavStockMimeType),
                         favStockPayload(QStringLiteral("300750"), QStringLiteral("宁德时代"), QStringLiteral("2024-06-03")));
            const QPoint at = tree->visualItemRect(pool).center();
            QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            tree->dragMoveEvent(&move);
            QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            tree->dropEvent(&drop);
        } else if (road == QLatin1String("legacy")) {
            // One record: 300750, no day, no note.
            const QString path = TestSupport::programDir() + QStringLiteral("/old.dat");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(int32le(0) + int32le(300750) + int32le(0));
            file.close();
            // Queued before the import starts, because the import asks for its file while it runs.
            prompts.queuePath(path);
            tree->importStrategyFile();
        }
        // Writes are allowed again before the comparisons, as a failed one leaves the function at
        // once.
        QVERIFY(storeQueryOnly(false));

        QStringList shown;
        // A refusal's first line; its second is the store's own reason.
        for (const QString &message : titledMessages(prompts))
            shown << (message.startsWith(QStringLiteral("添加失败:")) ? message.section(QLatin1Char('\n'), 0, 0) : message);
        QCOMPARE(shown, said);
        // The store's rows and the tree's leaves are checked apart, so a leaf without a row, or a
        // row without a leaf, fails. 池 starts with one stock, which gives 2 after an add and 1
        // after a refusal.
        const QStringList rows = column(QStringLiteral("select code from Folder1 order by id"));
        QCOMPARE(rows.contains(QStringLiteral("300750")), added);
        QCOMPARE(pool->childCount(), added ? 2 : 1);
        if (road == QLatin1String("dialog")) {
            // Refused, the dialog stays with the words typed into it.
            QCOMPARE(openAfter, !added);
            QCOMPARE(noteAfter, QStringLiteral("放量突破"));
        }
    }
};

KELVANE_TEST(AddsTheStoreRefusesTest)

#include "tst_addsthestorerefuses.moc"
