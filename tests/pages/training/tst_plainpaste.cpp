/*
 * Pastes or drops an HTML copy into two editors of a room and records which of the names in it get
 * used. The database is built once with a single limit-up row for the day; each data row then
 * builds its own scene and room. The note path goes through a modal dialog and ends by reading the
 * saved text back from the database, while the tactics path stops after checking the editor.
 */
#include "testmain.h"

#include "fileusewatch.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroypage.h"
#include "limituprow.h"
#include "pasteprobe.h"
#include "roomfixture.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "texteditwithim.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextEdit>
#include <QTimer>

// The limit-up table's 实战备注 keeps plain text: a copy from a web page
// pasted or dropped into it gives its words, and nothing the copy's HTML
// names is opened (on Windows a share's name alone dials the host).
class LimitupNotePasteTest : public QObject
{
    Q_OBJECT

    const QString day = QStringLiteral("2024-05-06");

private slots:
    void initTestCase()
    {
        // Any connection still open is closed before the fixture creates its database, so that
        // openDatabase() opens the new one.
        StockSqlMng::closeDatabase();
        QVERIFY(!StockDbFixture::create(TestSupport::programDir()).isEmpty());
        StockSqlMng().openDatabase();
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.prepare("INSERT INTO limitups (code,name,limitupdate,resons,content) VALUES (?,?,?,?,?)"));
        q.addBindValue(QStringLiteral("600000"));
        q.addBindValue(QStringLiteral("浦发银行"));
        q.addBindValue(day);
        q.addBindValue(QStringLiteral("银行"));
        q.addBindValue(QString());
        QVERIFY(q.exec());
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }
    // The rows are global and outlive the room, so they are emptied after each data row; the size
    // check of 1 relies on that.
    void cleanup() { hisLimitupRows.clear(); }

    void pageCopyGivesWordsAndReadsNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("实战备注, pasted") << "note" << false;
        QTest::newRow("实战备注, dropped") << "note" << true;
        // The tactics editor keeps rich text, and reads nothing either.
        QTest::newRow("control: the tactics editor, pasted") << "tactics" << false;
    }
    void pageCopyGivesWordsAndReadsNothing()
    {
        QFETCH(QString, box);
        QFETCH(bool, dropped);
        OutsideHtml::Scene scene;
        QVERIFY(scene.isValid());
        RoomFixture room;
        QVERIFY(room.buildShown());
        HistroyPage *page = room.page;
        PasteProbe::Result result;
        if (box == QLatin1String("tactics")) {
            result = PasteProbe::paste(page->tacticsEditor, scene);
            QCOMPARE(scene.used(), QStringList());
            QCOMPARE(result.used, QStringList());
            QVERIFY2(result.text.contains(QStringLiteral("龙头")), qPrintable(result.text));
            // The paste left the document marked as changed; the mark is cleared so that the room
            // does not go away with an edit pending.
            page->tacticsEditor->document()->setModified(false);
            return;
        }
        page->showlimitup(day);
        QCOMPARE(hisLimitupRows.size(), std::size_t(1));
        const qint32 id = hisLimitupRows[0].id;
        // Has to be queued before editLimitupNote(), which blocks in the dialog's own event loop;
        // the timer fires inside that loop. The lambda writes to result by reference and must
        // click the close button, or the call below would never return.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *edit = dialog->findChild<QTextEdit *>();
            result = dropped ? PasteProbe::drop(edit, scene) : PasteProbe::paste(edit, scene);
            dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        });
        page->editLimitupNote(page->hisLimitupModel->index(0, 0));
        QVERIFY2(result.used.isEmpty(), qPrintable(QStringLiteral("read: ") + result.used.join(QLatin1Char(' '))));
        QCOMPARE(result.text, PasteProbe::copiedWords());
        // Read from the table and not from the model, so the test also covers the saving of the
        // note when the dialog closes.
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.prepare(QStringLiteral("select content from limitups where id = ?")));
        q.addBindValue(id);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toString(), PasteProbe::copiedWords());
    }
};

KELVANE_TEST(LimitupNotePasteTest)
#include "tst_plainpaste.moc"
