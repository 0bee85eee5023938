/*
 * Checks the settings column and the buttons, tables and look of the trading page by building a
 * real TradePage against an in-process settings store. A setting lives in up to three places, the
 * store, a global mirror and a control, and the settings tests drive one of them and read the
 * others. The page loads in its constructor, so stored values, scrambled mirrors and position
 * lists have to be in place before it is built. The gesture tests play the shell's part
 * themselves: they catch telltdx and write the told code into the global currentTrade, which the
 * page's click handling depends on. Because mirrors, currentTrade and skinIndex are globals, tests
 * reset or restore what they touch.
 */
#include "testmain.h"

#include "desktopservices.h"
#include "globals.h"
#include "orderbook.h"
#include "positionlist.h"
#include "scriptedprompts.h"
#include "smoothradiobutton.h"
#include "tradebox.h"
#include "tradefixture.h"
#include "tradepage.h"
#include "tradesettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFont>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <utility>

namespace {

// The mirror of each key of the form.
double mirrorOf(const QString &key)
{
    // The map is built once, but it holds functions rather than values, so each call reads the
    // mirror as it is at that moment. Storing the numbers here would freeze them at the first
    // lookup. The atomics are read through load, and everything is widened to double so that one
    // return type serves all the keys.
    static const QHash<QString, std::function<double()>> mirrors = {
        {"Trade/totalbuy", [] { return tradeTotalBuy; }},
        {"Trade/sentiment", [] { return tradeSentiment; }},
        {"Trade/limittime", [] { return tradeLimitTime.load(); }},
        {"Trade/maxprice", [] { return tradeMaxPrice; }},
        {"Trade/maxshizhi", [] { return tradeMaxShizhi.load(); }},
        {"Trade/maxbuytime", [] { return tradeMaxBuyTime.load(); }},
        {"Trade/bkpaidankey", [] { return tradeBkpaidanKey.load(); }},
        {"Trade/bkpaidannum", [] { return tradeBkpaidanNum; }},
        {"Trade/fqsoubankey", [] { return tradeFqsoubanKey.load(); }},
        {"Trade/fqsoubannum", [] { return tradeFqsoubanNum.load(); }},
        {"Trade/fqhotkey", [] { return tradeFqhotKey.load(); }},
        {"Trade/taolidigit2key", [] { return tradeTaolidigit2Key.load(); }},
        {"Trade/tarrowlineScope", [] { return tradeTarrowlineScope.load(); }},
        {"Trade/tarrowline", [] { return double(tradeTarrowline.load()); }},
        {"Trade/deeplimitsecs", [] { return tradeDeepLimitSecs.load(); }},
        {"Trade/deepdec", [] { return double(tradeDeepDec.load()); }},
        {"Trade/deeptime", [] { return tradeDeepTime.load(); }},
        {"Trade/buynums", [] { return tradeBuyNums; }},
    };
    // A key missing from the map yields an empty std::function, and calling that throws
    // std::bad_function_call. A new setting therefore needs its entry above before a test can ask
    // for its mirror.
    return mirrors.value(key)();
}

// The keys that have a control of their own, reachable through settingControl. Trade/sentiment and
// Trade/tarrowlineScope are left out although they have mirrors: each is shown by a pair of radio
// buttons, which shown cannot read as a number, so the tests check those two by their buttons.
const QStringList controlKeys = {
    "Trade/totalbuy",    "Trade/limittime",      "Trade/maxprice",   "Trade/maxshizhi",
    "Trade/maxbuytime",  "Trade/bkpaidankey",    "Trade/bkpaidannum", "Trade/fqsoubankey",
    "Trade/fqsoubannum", "Trade/fqhotkey",       "Trade/taolidigit2key", "Trade/tarrowline",
    "Trade/deeplimitsecs", "Trade/deepdec",      "Trade/deeptime",   "Trade/buynums",
};

// What the control of a key shows, as a number.
double shown(const TradePage &page, const QString &key)
{
    // The casts run from one control type to the next, and a cast that does not fit gives null, as
    // does a cast of a null control. Nothing is dereferenced for a key the page has no control
    // for.
    QWidget *control = page.settingControl(key);
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        return spin->value();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(control))
        return spin->value();
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->isChecked() ? 1 : 0;
    // NaN is unequal to every number and to itself, so a key without a spin box or check box fails
    // the comparison with its mirror instead of passing by chance as 0.
    return qQNaN();
}

// Every mirror set to a value no control can show.
void scrambleMirrors()
{
    // No test of the class expects 77 in a mirror. A mirror the page forgot to set thus keeps 77
    // and fails its comparison, where a leftover 0 could be mistaken for a loaded minimum.
    tradeTotalBuy = tradeSentiment = tradeMaxPrice = tradeBkpaidanNum = tradeBuyNums = 77;
    // The loop goes over pointers because atomics cannot be copied into a list. A braced list in a
    // range for must deduce one element type, so only mirrors of the same type fit here and the
    // remaining two are assigned on their own below.
    for (auto *v : {&tradeLimitTime, &tradeMaxShizhi, &tradeMaxBuyTime, &tradeBkpaidanKey, &tradeFqsoubanKey,
                    &tradeFqsoubanNum, &tradeFqhotKey, &tradeTaolidigit2Key, &tradeTarrowlineScope,
                    &tradeDeepLimitSecs, &tradeDeepTime})
        *v = 77;
    tradeTarrowline = 77;
    tradeDeepDec = 77;
}

// Positions of 600000 and 300750.
std::pair<PositionRecord, PositionRecord> twoPositions()
{
    // The second record is a copy of the first with another order id and code. Callers rely on the
    // order of the pair: given as {a, b}, row 0 is 600000 and row 1 is 300750.
    PositionRecord a;
    a.orderid = 2024060300;
    a.code = QStringLiteral("600000");
    PositionRecord b = a;
    b.orderid = 2024060301;
    b.code = QStringLiteral("300750");
    return {a, b};
}

} // namespace

// The twenty settings of the trading page: loading, mirrors and writes.
class TradeSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and before each data row. It has to come before a TradePage
    // exists, since the page fills the mirrors while it is constructed and scrambling afterwards
    // would wipe what the test wants to see.
    void init()
    {
        // Removing the empty key drops everything in the current group of the store, which the
        // checks on allKeys need: they compare the whole list of keys and not just the one under
        // test.
        tradeSettings->remove(QString());
        scrambleMirrors();
    }

    // A fresh file: the form shows its minima, the mirrors take what is
    // shown (so the scanner sees what the user sees), nothing is written.
    void freshFileMirrorsWhatIsShown()
    {
        TradePage page;
        // This loop only proves that mirror and control agree. Both could be wrong in the same
        // way, so the fixed numbers that follow pin what they agree on, such as 3 for
        // Trade/maxbuytime.
        for (const QString &key : controlKeys)
            QVERIFY2(mirrorOf(key) == shown(page, key), qPrintable(key));
        QCOMPARE(shown(page, "Trade/maxbuytime"), 3.0);
        QCOMPARE(shown(page, "Trade/maxshizhi"), 20.0);
        QCOMPARE(shown(page, "Trade/deeplimitsecs"), 20.0);
        QCOMPARE(shown(page, "Trade/deeptime"), 15.0);
        QCOMPARE(shown(page, "Trade/buynums"), 1.0);
        QCOMPARE(shown(page, "Trade/limittime"), 0.0);
        QCOMPARE(mirrorOf("Trade/sentiment"), 0.0);
        // For the two radio pairs 0 is the side of badMoodButton and poolScopeButton. The mirror
        // was 77 before the page was built, so 0 shows that the missing key was really resolved to
        // a side.
        QVERIFY(page.badMoodButton->isChecked());
        QCOMPARE(mirrorOf("Trade/tarrowlineScope"), 0.0);
        QVERIFY(page.poolScopeButton->isChecked());
        QVERIFY(!page.realTradeBox->isChecked());
        QVERIFY(!page.realTradeOn);
        QVERIFY(page.fixedAmountEdit->text().isEmpty());
        // Filling the controls while loading changes their values and so may fire the same signals
        // as a user's edit. The empty key list shows that loading does not write back through
        // them.
        QCOMPARE(tradeSettings->allKeys(), QStringList());
    }

    // A stored value goes into its mirror unchanged, even where the control
    // clamps it.
    void storedValuesKeptUnclamped()
    {
        // The values are stored as text, the form in which the write tests below expect them too.
        // Trade/maxbuytime is put at 0 on purpose, below the 3 that its control shows at least.
        tradeSettings->setValue("Trade/maxbuytime", "0");
        tradeSettings->setValue("Trade/limittime", "30");
        tradeSettings->setValue("Trade/tarrowline", "0.05");
        tradeSettings->setValue("Trade/deepdec", "-1.5");
        tradeSettings->setValue("Trade/fqhotkey", "1");
        tradeSettings->setValue("Trade/sentiment", "1");
        tradeSettings->setValue("Trade/tarrowlineScope", "1");
        tradeSettings->setValue("Setup/realtrade", "1");
        tradeSettings->setValue("Custom/fixedAmount", "20000");
        // Taken before the page is built, so that the comparison at the end notices a key added or
        // dropped by loading.
        const QStringList before = tradeSettings->allKeys();
        TradePage page;
        // Stored 0, mirror 0, control 3: here mirror and control are meant to differ. Reading the
        // mirror back from the control would turn the stored 0 into 3.
        QCOMPARE(mirrorOf("Trade/maxbuytime"), 0.0);
        QCOMPARE(shown(page, "Trade/maxbuytime"), 3.0);
        QCOMPARE(mirrorOf("Trade/limittime"), 30.0);
        // The two sides are compared as floats because 0.05 has no exact binary form: a float 0.05
        // widened to double is not equal to the double 0.05.
        QCOMPARE(float(mirrorOf("Trade/tarrowline")), 0.05f);
        QCOMPARE(float(mirrorOf("Trade/deepdec")), -1.5f);
        QCOMPARE(shown(page, "Trade/deepdec"), -1.5);
        QCOMPARE(mirrorOf("Trade/fqhotkey"), 1.0);
        QCOMPARE(shown(page, "Trade/fqhotkey"), 1.0);
        QVERIFY(page.goodMoodButton->isChecked());
        QCOMPARE(mirrorOf("Trade/sentiment"), 1.0);
        QVERIFY(page.marketScopeButton->isChecked());
        QCOMPARE(mirrorOf("Trade/tarrowlineScope"), 1.0);
        QVERIFY(page.realTradeBox->isChecked());
        QVERIFY(page.realTradeOn);
        QCOMPARE(page.fixedAmountEdit->text(), QStringLiteral("20000"));
        QCOMPARE(tradeSettings->allKeys(), before);
        // The key list alone would not show a changed value. The text must still be 0 and not the
        // clamped 3 from the control.
        QCOMPARE(tradeSettings->value("Trade/maxbuytime").toString(), QStringLiteral("0"));
    }

    // A hand-edited "nan" or "inf" is no value a control can show: the
    // mirror takes what its control shows, as for a missing key, on the
    // page and without it. A number out of range is kept as stored.
    void numbersNoControlCanShow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("mirror");
        // Qt's conversion from text to number accepts nan and inf as valid, so a check that the
        // text parses is not enough to catch them. Both are expected to end as 0, what the control
        // shows for a missing key.
        QTest::newRow("Tarrow线阀值 nan") << "Trade/tarrowline" << "nan" << 0.0;
        QTest::newRow("Tarrow线阀值 inf") << "Trade/tarrowline" << "inf" << 0.0;
        QTest::newRow("砸反包深度 nan") << "Trade/deepdec" << "nan" << 0.0;
        QTest::newRow("砸反包深度 -inf") << "Trade/deepdec" << "-inf" << 0.0;
        // The control rows guard the other side: a check that is too strict would also drop
        // ordinary negative numbers, or numbers that are finite but outside the control's range.
        QTest::newRow("control: 砸反包深度 -1.5") << "Trade/deepdec" << "-1.5" << -1.5;
        QTest::newRow("control: 砸反包深度 -50 kept") << "Trade/deepdec" << "-50" << -50.0;
        QTest::newRow("control: 买入总数 -3 kept") << "Trade/totalbuy" << "-3" << -3.0;
    }
    void numbersNoControlCanShow()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(double, mirror);
        tradeSettings->setValue(key, stored);
        {
            // The inner block destroys the page before the second half, so that the mirrors read
            // there cannot have come from a living page.
            TradePage page;
            QCOMPARE(mirrorOf(key), mirror);
            QVERIFY(std::isfinite(shown(page, key)));
        }
        // Without scrambling again the right values left by the page would still stand, and the
        // call below would pass even if it did nothing.
        scrambleMirrors();
        readTradeSettingMirrors(tradeSettings);
        QCOMPARE(mirrorOf(key), mirror);
        // Neither way of loading may repair the store: the text nan stays as it was written, and
        // only the mirror is replaced.
        QCOMPARE(tradeSettings->value(key).toString(), stored);
    }

    // Each row sets one control and names the exact text the store must hold afterwards. The value
    // must differ from what a fresh page shows, since a spin box set to its present value emits no
    // change and nothing would be written. For example Trade/buynums starts at 1, so its row uses
    // 2.
    void controlWritesItsKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("买入总数") << "Trade/totalbuy" << 4.0 << "4";
        QTest::newRow("猛攻时限") << "Trade/limittime" << 45.0 << "45";
        QTest::newRow("股价限制") << "Trade/maxprice" << 60.0 << "60";
        QTest::newRow("最高市值") << "Trade/maxshizhi" << 300.0 << "300";
        QTest::newRow("买入时长") << "Trade/maxbuytime" << 240.0 << "240";
        QTest::newRow("一剑封喉") << "Trade/bkpaidankey" << 1.0 << "1";
        QTest::newRow("数量限制") << "Trade/bkpaidannum" << 5.0 << "5";
        QTest::newRow("峰回路转") << "Trade/fqsoubankey" << 1.0 << "1";
        QTest::newRow("高度限制") << "Trade/fqsoubannum" << 3.0 << "3";
        QTest::newRow("热点") << "Trade/fqhotkey" << 1.0 << "1";
        QTest::newRow("顺势而为") << "Trade/taolidigit2key" << 1.0 << "1";
        // Guards the text form: 0.03 taken through a float and printed in full would read
        // 0.029999999329447746.
        QTest::newRow("Tarrow线阀值 two decimals") << "Trade/tarrowline" << 0.03 << "0.03";
        QTest::newRow("买入时限(秒)") << "Trade/deeplimitsecs" << 50.0 << "50";
        // The next two rows ask for the shortest text: -1.5 without a padded second decimal, and 2
        // without a decimal point.
        QTest::newRow("砸反包深度 shortest form") << "Trade/deepdec" << -1.5 << "-1.5";
        QTest::newRow("砸反包深度 whole") << "Trade/deepdec" << 2.0 << "2";
        QTest::newRow("砸反包限时") << "Trade/deeptime" << 60.0 << "60";
        QTest::newRow("自动仓位") << "Trade/buynums" << 2.0 << "2";
    }
    void controlWritesItsKey()
    {
        QFETCH(QString, key);
        QFETCH(double, value);
        QFETCH(QString, written);
        TradePage page;
        QWidget *control = page.settingControl(key);
        // QSpinBox and QDoubleSpinBox are siblings, neither derived from the other, so the order
        // of the casts does not matter. What is neither is taken for a check box without a test
        // for null, so a data row must name a key that has a control.
        if (auto *spin = qobject_cast<QSpinBox *>(control))
            spin->setValue(int(value));
        else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control))
            spin->setValue(value);
        else
            qobject_cast<QCheckBox *>(control)->setChecked(value != 0);
        // The comparison is with a list of exactly one key, so it also fails when changing one
        // control stores a neighbour's value along with its own.
        QCOMPARE(tradeSettings->allKeys(), QStringList{key});
        QCOMPARE(tradeSettings->value(key).toString(), written);
        QCOMPARE(float(mirrorOf(key)), float(value));
    }

    // click is used because it emits clicked as a user's press does, which setChecked would not.
    // Going back to the first button must store 0 rather than remove the key, and switching one
    // pair must leave the other pair's button checked.
    void radioPairsWriteOnClick()
    {
        TradePage page;
        page.goodMoodButton->click();
        QCOMPARE(tradeSettings->value("Trade/sentiment").toString(), QStringLiteral("1"));
        QCOMPARE(mirrorOf("Trade/sentiment"), 1.0);
        QVERIFY(page.poolScopeButton->isChecked()); // the pairs are apart
        page.badMoodButton->click();
        QCOMPARE(tradeSettings->value("Trade/sentiment").toString(), QStringLiteral("0"));
        page.marketScopeButton->click();
        QCOMPARE(tradeSettings->value("Trade/tarrowlineScope").toString(), QStringLiteral("1"));
        QCOMPARE(mirrorOf("Trade/tarrowlineScope"), 1.0);
        QVERIFY(page.badMoodButton->isChecked());
        page.poolScopeButton->click();
        QCOMPARE(mirrorOf("Trade/tarrowlineScope"), 0.0);
    }

    // 允许实盘 is the arming switch, kept in its key (the count of automatic
    // buys it starts anew: OrderBookTest).
    void realTradeArms()
    {
        // The box, the flag realTradeOn and the stored key have to move together in both
        // directions. Switching off writes 0, so the key stays in the store as an explicit no.
        TradePage page;
        page.realTradeBox->setChecked(true);
        QVERIFY(page.realTradeOn);
        QCOMPARE(tradeSettings->value("Setup/realtrade").toString(), QStringLiteral("1"));
        page.realTradeBox->setChecked(false);
        QVERIFY(!page.realTradeOn);
        QCOMPARE(tradeSettings->value("Setup/realtrade").toString(), QStringLiteral("0"));
    }

    // The store is empty after init, so an empty key list after checking secondSealBox shows that
    // the box is not kept from one run to the next.
    void secondSealHasNoKey()
    {
        TradePage page;
        page.secondSealBox->setChecked(true);
        QCOMPARE(tradeSettings->allKeys(), QStringList());
    }
};
KELVANE_TEST(TradeSettingsTest)

// The page's buttons and table gestures.
class TradePageActionsTest : public QObject
{
    Q_OBJECT

    ScriptedPrompts *prompts = nullptr;

private slots:
    // The page is never handed this object, yet its questions and messages are recorded here, so
    // the object takes effect by being constructed. A new one for each test starts with an empty
    // list of calls, which the checks on counts rely on.
    void init() { prompts = new ScriptedPrompts; }
    // A failing QVERIFY or QCOMPARE leaves the test function at once, but cleanup still runs.
    // Releasing the prompts and emptying the book here keeps a failed test from disturbing the
    // next one.
    void cleanup()
    {
        delete prompts;
        prompts = nullptr;
        TradeFixture::setPositions({});
    }

    // Goes through both states of the log file in one test. First the file is absent: nothing is
    // opened and one warning appears. Then an empty file is created, which is enough because only
    // its existence matters, and the same button opens it. The last count shows that the second
    // click added no further warning.
    void tradeLogOpensWithTheDesktop()
    {
        FakeDesktopServices desktop;
        TradePage page;
        page.logButton->click();
        QCOMPARE(desktop.opened.size(), 0);
        const QList<ScriptedPrompts::Call> warnings = prompts->calls(ScriptedPrompts::MessageCall);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().title, QStringLiteral("文件不存在"));
        QCOMPARE(warnings.first().text, QStringLiteral("tradelog.txt 交易日志文件不存在！"));

        // Opening a file for writing does not create its directory, so the data directory has to
        // be made first.
        QDir().mkpath(dataDirPath());
        QFile log(dataFilePath("tradelog.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        page.logButton->click();
        QCOMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened.first().toLocalFile(), dataFilePath("tradelog.txt"));
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).size(), 1);
    }

    void buttonsEmitTheirSignals()
    {
        TradePage page;
        QSignalSpy cleared(&page, &TradePage::ClearKelvaneView);
        QSignalSpy added(&page, &TradePage::doaddpositions);
        page.initButton->click();
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).first().text, QStringLiteral("初始化成功"));
        // A success is told as news, not with a warning's icon.
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).first().messageKind, Prompts::Information);
        page.addButton->click();
        QCOMPARE(added.size(), 1);
        // The cancel button works through the order book: the whole list of commands must be the
        // one cancel text, so a second command sent along with it would fail the test.
        page.cancelButton->click();
        QCOMPARE(page.orderBook->commands(), QStringList{cancelSignalText});
        QVERIFY(page.tradeBox->isHidden());
        page.orderToolButton->click();
        QVERIFY(page.tradeBox->isVisible());
    }

    // Rows tell their code; a double-click on a position opens its dialog,
    // on a closed trade a box with the cell.
    void tableRows()
    {
        // The book in the fixture and the rows of the two models are filled separately. That lets
        // the test take 600000 out of the book later while the table still shows it.
        const auto [a, b] = twoPositions();
        TradeFixture::setPositions({a, b});
        TradePage page;
        page.positionModel->setPositions({a, b});
        page.historyModel->setPositions({b});
        QSignalSpy told(&page, &TradePage::telltdx);
        // Making a cell current is enough to tell its code, without a mouse click. Row 1 of the
        // positions and row 0 of the history both hold 300750, so a mix-up of the rows would show
        // as 600000.
        page.positionView->setCurrentIndex(page.positionModel->index(1, 2));
        page.historyView->setCurrentIndex(page.historyModel->index(0, 2));
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(0).at(0).toString(), QStringLiteral("300750"));
        QCOMPARE(told.at(1).at(0).toString(), QStringLiteral("300750"));
        // 600000 was sold, the table not yet redrawn: its row still names it.
        TradeFixture::setPositions({b});
        page.positionView->setCurrentIndex(page.positionModel->index(0, 2));
        QCOMPARE(told.size(), 3);
        QCOMPARE(told.at(2).at(0).toString(), QStringLiteral("600000"));

        // The signal is emitted directly, which spares the test a shown window and a real
        // double-click. The text must carry the row and column of the emitted index.
        emit page.historyView->doubleClicked(page.historyModel->index(0, 3));
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).last().text,
                 QStringLiteral("You double-clicked on row 0, column 3."));
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).last().title, QStringLiteral("Double Click"));
    }

    // A click on the row already current picks it again once another
    // stock became current (the user went to the market page and back);
    // while its stock is still current the click tells nothing twice.
    void clickOnTheCurrentRowPicksItAgain_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("elsewhere"); // made current between the clicks
        QTest::addColumn<QStringList>("told");
        QTest::newRow("position row, another stock current")
            << "positions" << "000001" << QStringList{"300750", "300750"};
        QTest::newRow("history row, another stock current") << "history" << "000001" << QStringList{"300750", "300750"};
        QTest::newRow("control: its stock still current") << "positions" << "" << QStringList{"300750"};
    }
    void clickOnTheCurrentRowPicksItAgain()
    {
        QFETCH(QString, table);
        QFETCH(QString, elsewhere);
        QFETCH(QStringList, told);
        const auto [a, b] = twoPositions();
        TradePage page;
        page.positionModel->setPositions({a, b});
        page.historyModel->setPositions({a, b});
        // The shell's part: the told code becomes the current stock.
        QStringList codes;
        // Whether a second click on the same row tells its code again depends on
        // currentTrade.code, so the test has to update it as the shell would. Without this line
        // the control row would tell 300750 twice.
        connect(&page, &TradePage::telltdx, &page, [&codes](const QString &code) {
            codes << code;
            currentTrade.code = code;
        });
        page.resize(1400, 800);
        page.show();
        // The click below is aimed at the centre of visualRect, which is only meaningful once the
        // window is shown and the table laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableView *view = table == QLatin1String("positions") ? page.positionView : page.historyView;
        const QModelIndex row = view->model()->index(1, 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row).center());
        if (!elsewhere.isEmpty())
            currentTrade.code = elsewhere;
        // The row is already current, so the view reports no change of the current index; the
        // click itself has to lead to the telling. With 000001 current in between, the codes are
        // 300750 twice; with nothing changed in between, 300750 stays told once.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row).center());
        QCOMPARE(codes, told);
        QCOMPARE(currentTrade.code, QStringLiteral("300750"));
        // currentTrade is a global that outlives the page, so it is put back to its default for
        // the tests that follow.
        currentTrade = Trade();
    }

    // Every buy, sale, save or 手工新增 resets the tables. The user picked
    // 000001 elsewhere; the focus coming back to a table without a click
    // (Tab, back from 通达信) picks no row, and a row the user clicked stays
    // current by its stock wherever the change moved it.
    void focusBackAfterABookChangePicksNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("bookChange");
        QTest::addColumn<bool>("clickedBefore");
        QTest::newRow("position table after a book change") << "positions" << true << false;
        QTest::newRow("history table after a book change") << "history" << true << false;
        QTest::newRow("position row clicked, then a book change") << "positions" << true << true;
        QTest::newRow("control: position row clicked, no book change") << "positions" << false << true;
    }
    void focusBackAfterABookChangePicksNothing()
    {
        QFETCH(QString, table);
        QFETCH(bool, bookChange);
        QFETCH(bool, clickedBefore);
        const auto [a, b] = twoPositions();
        TradePage page;
        page.positionModel->setPositions({a, b});
        page.historyModel->setPositions({a, b});
        QStringList told;
        connect(&page, &TradePage::telltdx, &page, [&told](const QString &code) {
            told << code;
            currentTrade.code = code; // the shell's part
        });
        page.resize(1400, 800);
        page.show();
        // A widget gets the keyboard focus only in the active window, so the waits on hasFocus
        // below would time out without this.
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTableView *view = table == QLatin1String("positions") ? page.positionView : page.historyView;
        // The two models are different classes, and the conditional operator needs one common
        // type. Casting one side to the shared base is enough, since the other then converts by
        // itself.
        PositionRecordModel *model = table == QLatin1String("positions") ? static_cast<PositionRecordModel *>(page.positionModel)
                                                                         : page.historyModel;
        if (clickedBefore)
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(model->index(1, 2)).center());
        currentTrade.code = QStringLiteral("000001"); // picked on another page
        // The focus is first moved to an edit field, because setFocus on a table that already has
        // it would bring no focus event and the test would prove nothing.
        page.fixedAmountEdit->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return page.fixedAmountEdit->hasFocus(); }));
        // The new list is in reverse order, so 300750 moves from row 1 to row 0. Keeping the old
        // row number instead of the stock would make 600000 current.
        if (bookChange)
            model->setPositions({b, a});
        // An item view without a current index makes its first item current when it gains the
        // focus other than by the mouse. With the Tab reason the test goes down exactly this path,
        // which would otherwise pick row 0 and replace the user's 000001.
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return view->hasFocus(); }));
        QCOMPARE(currentTrade.code, QStringLiteral("000001"));
        // With an earlier click the one 300750 in the list comes from that click; neither the
        // reset nor the focus may add a second entry.
        QCOMPARE(told, clickedBefore ? QStringList{"300750"} : QStringList());
        const QModelIndex current = view->currentIndex();
        // An invalid index has row -1, which would turn into a huge number as size_t, so the row
        // is used only after the check.
        QCOMPARE(current.isValid() ? model->positions()[size_t(current.row())].code : QString(),
                 clickedBefore ? QStringLiteral("300750") : QString());
        currentTrade = Trade();
    }

    void themeBySkin()
    {
        TradePage page;
        // The theme is applied three times to one page, so each pass must replace the sheet of the
        // pass before. The comparison with startsWith would fail if a new sheet were only added
        // behind the old one.
        for (int skin : {1, 2, 0}) {
            skinIndex = skin;
            page.applyTheme();
            const QString border = skin == 1 ? "#600000" : skin == 2 ? "#3A3A3A" : "#d0d0d0";
            QVERIFY(page.styleSheet().startsWith("QLineEdit,QSpinBox,QDoubleSpinBox{border:1px solid " + border));
            QCOMPARE(page.marketScopeButton->ringColor,
                     QColor(skin == 1 ? "#8a5b5b" : skin == 2 ? "#6a6a6a" : "#9a9a9a"));
            QCOMPARE(page.goodMoodButton->dotColor, QColor(skin == 0 ? "#b00000" : "#ffb20c"));
        }
        // The loop ends on skin 0, and skinIndex is a global, so it is set back for later tests.
        skinIndex = 1;
    }
};
KELVANE_TEST(TradePageActionsTest)

// The settings column in a narrow page, in the page's font and in a larger
// one set by a style sheet as the skins do: every text of the form gets the
// width it needs and no two of its controls lie over each other.
class TradeColumnFitTest : public QObject
{
    Q_OBJECT
private slots:
    void columnHoldsItsTexts_data()
    {
        QTest::addColumn<int>("pixels");
        // 0 stands for leaving the font alone; only a positive number adds a font rule further
        // down.
        QTest::newRow("page font") << 0;
        QTest::newRow("20 px") << 20;
    }

    void columnHoldsItsTexts()
    {
        QFETCH(int, pixels);
        TradePage page;
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *group = page.findChild<QWidget *>(QStringLiteral("tradeSettingsGroup"));
        auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("tradeSettingsScroll"));
        QVERIFY(group && scroll);
        // The rule is added behind the page's own sheet so that the theme stays in force while the
        // font grows. The wait makes sure a label has really taken the new size before anything is
        // measured.
        if (pixels > 0) {
            page.setStyleSheet(page.styleSheet() + QStringLiteral("*{font-size:%1px;}").arg(pixels));
            QTRY_COMPARE(group->findChild<QLabel *>()->fontInfo().pixelSize(), pixels);
        }
        // A function rather than a stored list, because the layout settles over several turns of
        // the event loop. It measures afresh on each poll and gives readable findings, such as a
        // label's text followed by 40 < 52 for its width and the width it needs.
        const auto faults = [group] {
            QStringList out;
            // Only direct children are compared. A spin box contains a line edit of its own, which
            // naturally lies inside it and would be reported as an overlap.
            const QList<QWidget *> parts = group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            for (QWidget *w : parts) {
                const QString name = w->property("text").toString();
                const bool text = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w);
                if (text && w->width() < w->minimumSizeHint().width())
                    out << QStringLiteral("%1 %2 < %3").arg(name).arg(w->width()).arg(w->minimumSizeHint().width());
                for (QWidget *other : parts) {
                    // Hidden widgets may keep an old geometry, so they are left out. A clash is
                    // reported twice, once from the view of each widget, which does no harm as the
                    // list only has to be empty.
                    if (other != w && !w->isHidden() && !other->isHidden() && w->geometry().intersects(other->geometry()))
                        out << name + QStringLiteral(" over ") + other->property("text").toString();
                }
            }
            return out;
        };
        // Polls until the list is empty or the time runs out; the message then names what still
        // does not fit.
        QTRY_VERIFY2(faults().isEmpty(), qPrintable(faults().join(QStringLiteral("; "))));
        // The column scrolls up and down, never sideways.
        QVERIFY(scroll->viewport()->width() >= group->minimumSizeHint().width());
    }
};
KELVANE_TEST(TradeColumnFitTest)

#include "tst_tradesettingsform.moc"
