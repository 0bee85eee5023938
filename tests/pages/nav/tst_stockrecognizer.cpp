/*
 * Checks how text is turned into stock picks, how the pop-up offering several picks behaves, and
 * how a text edit protects its content while an input method composes. Most tests hand text to
 * recognizeAndPick(): a single stock is signalled through stockCodeExtracted before the call
 * returns, several open a pop-up whose buttons send that signal when clicked, and no match returns
 * false. The recognizer takes its stocks from a table shared by the tests, not from an argument,
 * so the table must be in place before the first call.
 */
#include "navtesthelpers.h"
#include "stock.h"
#include "stocktable.h"
#include "stockrecognizer.h"
#include "stocktooltip.h"
#include "testmain.h"
#include "texteditwithim.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

class TestStockRecognizer : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so the 80-record table one test puts in does not
    // carry over to the next.
    void init() { installNavStockTable(); }

    void oneStockIsReportedAtOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        // The code starts at the second digit: 9, 600000, 789. A search that cut the run into
        // separate blocks of six would see 960000 and miss it.
        QTest::newRow("code inside a longer run of digits") << "单号 9600000789" << "600000";
        QTest::newRow("by name") << "今天 宁德时代 走强" << "300750";
        // Both matches lead to the same stock, so they count as one and no pop-up opens.
        QTest::newRow("code and name of one stock") << "浦发银行(600000)" << "600000";
    }

    void oneStockIsReportedAtOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QWidget host;
        auto *recognizer = new StockRecognizer(&host);
        QSignalSpy spy(recognizer, &StockRecognizer::stockCodeExtracted);
        QVERIFY(recognizer->recognizeAndPick(text, QPoint(10, 10)));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), code);
        QVERIFY(!recognizer->currentToolTip());
    }

    void nothingFound()
    {
        StockRecognizer recognizer;
        QSignalSpy spy(&recognizer, &StockRecognizer::stockCodeExtracted);
        // Five digits are too short for a six-digit code.
        QVERIFY(!recognizer.recognizeAndPick(QStringLiteral("无关文字 12345"), QPoint()));
        QVERIFY(!recognizer.recognizeAndPick(QString(), QPoint()));
        QCOMPARE(spy.size(), 0);
    }

    void severalStocksInTheOrderOfTheText()
    {
        QWidget host;
        host.show();
        auto *recognizer = new StockRecognizer(&host);
        QSignalSpy spy(recognizer, &StockRecognizer::stockCodeExtracted);
        // The code of one comes later than the name of the other.
        QVERIFY(recognizer->recognizeAndPick(QStringLiteral("贵州茅台 对比 600000"), QPoint(20, 20)));
        // With more than one candidate the call still returns true, but nothing is signalled until
        // the user picks.
        QCOMPARE(spy.size(), 0);
        StockToolTip *tip = recognizer->currentToolTip();
        QVERIFY(tip);
        QVERIFY(tip->isVisible());
        QStringList buttons;
        // findChildren() also returns the close button, which must be left out to compare the
        // choices alone.
        for (QPushButton *button : tip->findChildren<QPushButton *>()) {
            if (button != tip->closeButtonWidget())
                buttons << button->text();
        }
        QCOMPARE(buttons, (QStringList{QStringLiteral("600519 贵州茅台"), QStringLiteral("600000 浦发银行")}));
        // Taken from all the buttons, the close button included, so this is the 600000 choice only
        // while the close button does not come last among the children.
        tip->findChildren<QPushButton *>().last()->click();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("600000"));

        // A new result replaces the pop-up.
        QVERIFY(recognizer->recognizeAndPick(QStringLiteral("宁德时代 平安银行"), QPoint(20, 20)));
        QVERIFY(recognizer->currentToolTip() != tip);
    }

    // A page hands over what was clicked, which may be all of it: the text
    // searched and the stocks offered are bounded, the first ones kept.
    void longTextsAreBounded_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("found");
        QTest::newRow("named near the start") << 10 << true;
        // The name has four characters, so starting at MaxTextLength - 4 it fills the last four
        // places inside the bound. In the next row its first character is already outside.
        QTest::newRow("named where the bound ends") << StockRecognizer::MaxTextLength - 4 << true;
        QTest::newRow("named only past the bound") << StockRecognizer::MaxTextLength << false;
        QTest::newRow("named a megabyte in") << 1000000 << false;
    }
    void longTextsAreBounded()
    {
        QFETCH(int, at);
        QFETCH(bool, found);
        QString text(at, QLatin1Char('.'));
        // The dots after the name make the text 200 characters longer than the bound even in the
        // row where the name just fits, so long text has to be cut, not refused.
        text += QStringLiteral("宁德时代") + QString(200, QLatin1Char('.'));
        StockRecognizer recognizer;
        QSignalSpy spy(&recognizer, &StockRecognizer::stockCodeExtracted);
        QCOMPARE(recognizer.recognizeAndPick(text, QPoint()), found);
        QCOMPARE(spy.size(), found ? 1 : 0);
    }
    void thePopUpOffersTheFirstStocksFound()
    {
        std::vector<Stock> records;
        QString text;
        // Codes run from 600100 to 600179 in table order, while the text lists them backwards;
        // only a pop-up that follows the text starts with 600179.
        for (int i = 0; i < 80; ++i) {
            Stock s;
            s.id = i + 1;
            s.code = QString::number(600100 + i);
            s.name = QStringLiteral("股票%1").arg(i);
            records.push_back(s);
        }
        // Named from the last to the first.
        for (int i = 79; i >= 0; --i)
            text += QString::number(600100 + i) + QLatin1Char(' ');
        replaceStockTable(std::move(records), 8, true);
        QWidget host;
        host.show();
        auto *recognizer = new StockRecognizer(&host);
        QVERIFY(recognizer->recognizeAndPick(text, QPoint(20, 20)));
        StockToolTip *tip = recognizer->currentToolTip();
        QVERIFY(tip);
        QStringList buttons;
        for (QPushButton *button : tip->findChildren<QPushButton *>()) {
            if (button != tip->closeButtonWidget())
                buttons << button->text().left(6);
        }
        QCOMPARE(buttons.size(), StockRecognizer::MaxChoices);
        QCOMPARE(buttons.first(), QStringLiteral("600179"));
        // The codes fall by one per button, so with a limit of 20, for example, the last would be
        // 600160.
        QCOMPARE(buttons.last(), QString::number(600179 - StockRecognizer::MaxChoices + 1));
    }

    void popUpStaysOnTheScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();
        QWidget host;
        auto *recognizer = new StockRecognizer(&host);
        // Five pixels from the corner leaves no room for the pop-up, so it has to be moved back
        // until its edges touch those of the available area.
        QVERIFY(recognizer->recognizeAndPick(QStringLiteral("贵州茅台 600000"), available.bottomRight() - QPoint(5, 5)));
        StockToolTip *tip = recognizer->currentToolTip();
        // Uses x plus width because QRect::right() is one less than that sum.
        QCOMPARE(tip->x() + tip->width(), available.x() + available.width());
        QCOMPARE(tip->y() + tip->height(), available.y() + available.height());
        QVERIFY(recognizer->recognizeAndPick(QStringLiteral("贵州茅台 600000"), available.topLeft()));
        // Fetched again because the second result replaced the first pop-up. Here it fits, so it
        // opens exactly at the point asked for.
        QCOMPARE(recognizer->currentToolTip()->pos(), available.topLeft());
    }

    void toolTipFollowsItsParent()
    {
        QWidget host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *recognizer = new StockRecognizer(&host);
        QVERIFY(recognizer->recognizeAndPick(QStringLiteral("贵州茅台 600000"), QPoint(30, 30)));
        StockToolTip *tip = recognizer->currentToolTip();
        host.hide();
        QVERIFY(!tip->isVisible());
        host.show();
        QVERIFY(tip->isVisible());

        // Closed by the user: it stays away.
        tip->closeButtonWidget()->click();
        QVERIFY(tip->isClosedByUser());
        // The same hide and show brought the pop-up back above; after closing by the user it must
        // not.
        host.hide();
        host.show();
        QVERIFY(!tip->isVisible());
    }

    void pressOnCloseButtonStartsNoDrag()
    {
        QWidget host;
        auto *recognizer = new StockRecognizer(&host);
        QVERIFY(recognizer->recognizeAndPick(QStringLiteral("贵州茅台 600000"), QPoint(100, 100)));
        StockToolTip *tip = recognizer->currentToolTip();
        QWidget *title = tip->titleBarWidget();
        const QPoint start = tip->pos();
        const QPoint onClose = tip->closeButtonWidget()->geometry().center();
        // The press goes to the title bar itself, at the button's position, so the title bar has
        // to tell the two areas apart.
        QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, onClose);
        // Built by hand because QTest::mouseMove() cannot say that the left button is held, which
        // a drag needs.
        QMouseEvent move(QEvent::MouseMove, onClose + QPoint(40, 40), title->mapToGlobal(onClose + QPoint(40, 40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(title, &move);
        QCOMPARE(tip->pos(), start);
        // A press elsewhere on the title bar drags.
        QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // Local and global positions both lie (40, 20) from the press at (5, 5), so a pop-up at
        // (100, 100) would go to (140, 120).
        QMouseEvent drag(QEvent::MouseMove, QPoint(45, 25), title->mapToGlobal(QPoint(5, 5)) + QPoint(40, 20),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(title, &drag);
        QCOMPARE(tip->pos(), start + QPoint(40, 20));
    }

    void backspaceDuringComposition()
    {
        TextEditWithIM edit;
        edit.setPlainText(QStringLiteral("abc"));
        // setPlainText() leaves the cursor at the start, where Backspace deletes nothing and the
        // check below would prove nothing.
        edit.moveCursor(QTextCursor::End);
        QSignalSpy pause(&edit, &TextEditWithIM::pauseUpdates);
        QInputMethodEvent preedit(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(&edit, &preedit);
        QVERIFY(edit.isComposing());
        QCOMPARE(pause.size(), 1);
        QCOMPARE(pause.at(0).at(0).toBool(), true);
        // While "ni" is being composed, Backspace belongs to the composition and must not remove
        // the "c" already in the text.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc"));

        // Its preedit text is empty, so this one event both ends the composition and inserts the
        // committed character.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你"));
        QCoreApplication::sendEvent(&edit, &commit);
        QVERIFY(!edit.isComposing());
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc你"));
        // wait() counts only signals sent after it starts, so updates must resume later from the
        // event loop, within two seconds, and not during the commit itself.
        QVERIFY(pause.wait(2000));
        QCOMPARE(pause.last().at(0).toBool(), false);
        // With the composition over, Backspace edits the text again and removes just the committed
        // character.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc"));
    }
};

KELVANE_TEST(TestStockRecognizer)
#include "tst_stockrecognizer.moc"
