#include "testmain.h"

#include "globals.h"
#include "tradebox.h"
#include "tradecommand.h"
#include "tradepage.h"
#include "windowsystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

namespace {

QLabel *labelOf(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

// Keys and the wheel on the trading page and the order box change a trading
// value only where the user put the focus or clicked.
class TradeKeysTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        tradeSettings->remove(QString());
        currentTrade = Trade();
        currentTrade.code = QStringLiteral("600000");
    }

    // 交易配置 sits in a scroll area: a turn over a value scrolls the form
    // and changes nothing the trading reads.
    void wheelOverTheFormScrollsIt_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("dy");
        QTest::newRow("自动仓位 1/2 turned down") << "Trade/buynums" << QString() << 2 << -120;
        QTest::newRow("买入总数 0 turned up") << "Trade/totalbuy" << QString() << 0 << 120;
        QTest::newRow("control: over the label") << "Trade/buynums" << "自动仓位：" << 2 << 120;
    }
    void wheelOverTheFormScrollsIt()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(int, stored);
        QFETCH(int, dy);
        tradeSettings->setValue(key, stored);
        TradePage page;
        page.resize(900, 260);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("tradeSettingsScroll"));
        auto *spin = qobject_cast<QSpinBox *>(page.settingControl(key));
        QVERIFY(scroll && spin);
        QCOMPARE(spin->value(), stored);
        // Halfway down, so a turn either way can scroll it.
        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        scroll->ensureWidgetVisible(spin);
        const int before = bar->value();
        QWidget *over = label.isEmpty() ? static_cast<QWidget *>(spin) : labelOf(scroll->widget(), label);
        QVERIFY(over);
        WindowSystem::turnWheel(over, dy);
        QCOMPARE(spin->value(), stored);
        QCOMPARE(tradeSettings->value(key).toInt(), stored);
        // The form moves where it can (自动仓位 is its last row: at the
        // bottom a turn down moves nothing).
        if (dy > 0 ? before > bar->minimum() : before < bar->maximum())
            QVERIFY(bar->value() != before);
    }

    // The order box's 仅填单 is ticked by a click only: a Space typed after
    // the box came up, or after the click, flips nothing, and 全仓 goes out
    // as the box shows it.
    void fillOnlyChangesOnlyByAClick_data()
    {
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<int>("key");
        QTest::newRow("Space after the box came up") << false << int(Qt::Key_Space);
        QTest::newRow("Space after ticking it") << true << int(Qt::Key_Space);
        QTest::newRow("control: nothing typed after ticking it") << true << 0;
        QTest::newRow("control: a letter typed after ticking it") << true << int(Qt::Key_A);
    }
    void fillOnlyChangesOnlyByAClick()
    {
        QFETCH(bool, clicked);
        QFETCH(int, key);
        TradeBox box;
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        auto *fillOnly = box.findChild<QCheckBox *>();
        QPushButton *all = nullptr;
        for (QPushButton *b : box.findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("全仓"))
                all = b;
        }
        QVERIFY(fillOnly && all);
        if (clicked)
            QTest::mouseClick(fillOnly, Qt::LeftButton, Qt::NoModifier, QPoint(5, fillOnly->height() / 2));
        QCOMPARE(fillOnly->isChecked(), clicked);
        if (key) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &box, Qt::Key(key));
        }
        bool sentFillOnly = !clicked;
        connect(&box, &TradeBox::tradenow, &box, [&](TradeType, const Trade &trade) { sentFillOnly = trade.fillOnly; });
        all->click();
        QCOMPARE(fillOnly->isChecked(), clicked);
        QCOMPARE(sentFillOnly, clicked);
    }
};
KELVANE_TEST(TradeKeysTest)

#include "tst_tradekeys.moc"
