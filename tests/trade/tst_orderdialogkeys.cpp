#include "testmain.h"

#include "globals.h"
#include "scriptedprompts.h"
#include "tradedialog.h"
#include "tradefixture.h"
#include "windowsystem.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// 订单添加与修改 changes a position only by the user's deliberate act: a
// wheel turn over a control the user did not focus changes nothing, no key
// typed in a field confirms, and a quantity is one the board can take.
class OrderDialogKeysTest : public QObject
{
    Q_OBJECT

    ScriptedPrompts *prompts = nullptr;

    static PositionRecord heldPosition(const QString &code, qint32 num)
    {
        PositionRecord r;
        r.orderid = 2024051600;
        r.stockid = 7;
        r.code = code;
        r.name = QStringLiteral("名");
        r.buyprice = 10;
        r.num = num;
        r.state = 1;
        r.sellmode = 3;
        r.stopprice = 9.5f;
        r.buytime = QDateTime(QDate(2024, 5, 31), QTime(10, 0)).toSecsSinceEpoch();
        return r;
    }

    // A dialog shown, active, with the focus in 下破价.
    static bool open(TradeDialog &dialog)
    {
        dialog.setPosition(TradeFixture::positions().front());
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            return false;
        dialog.stopPriceEdit->setFocus(Qt::MouseFocusReason);
        return dialog.stopPriceEdit->hasFocus();
    }

private slots:
    void initTestCase() { qRegisterMetaType<PositionRecord>(); }
    void init()
    {
        prompts = new ScriptedPrompts;
        Stock a = TradeFixture::stock(7, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        a.currentPrice = 10.5f;
        Stock star = TradeFixture::stock(9, QStringLiteral("688001"), QStringLiteral("科创金融"));
        star.currentPrice = 40;
        TradeFixture::install({a, star});
        TradeFixture::setPositions({heldPosition(QStringLiteral("600000"), 1000)});
    }
    void cleanup()
    {
        delete prompts;
        prompts = nullptr;
        TradeFixture::setPositions({});
        TradeFixture::clearTable();
    }

    // The pointer over 当前状态, 卖出模式 or a time, no click: one notch
    // changes nothing; tabbed there first, the wheel is taken.
    void wheelNeedsTheFocus_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("focused");
        for (const char *name : {"当前状态", "卖出模式", "买入时间", "卖出时间"}) {
            QTest::newRow(QByteArray(QByteArray(name) + ", not focused").constData()) << name << false;
            QTest::newRow(QByteArray(QByteArray("control: ") + name + ", tabbed to").constData()) << name << true;
        }
    }
    void wheelNeedsTheFocus()
    {
        QFETCH(QString, control);
        QFETCH(bool, focused);
        TradeDialog dialog;
        QVERIFY(open(dialog));
        QWidget *target = control == QStringLiteral("当前状态")   ? static_cast<QWidget *>(dialog.stateCombo)
                          : control == QStringLiteral("卖出模式") ? static_cast<QWidget *>(dialog.sellModeCombo)
                          : control == QStringLiteral("买入时间") ? static_cast<QWidget *>(dialog.buyTimeEdit)
                                                                 : static_cast<QWidget *>(dialog.sellTimeEdit);
        const auto value = [&] {
            if (auto *combo = qobject_cast<QComboBox *>(target))
                return QVariant(combo->currentIndex());
            return QVariant(static_cast<QDateTimeEdit *>(target)->dateTime());
        };
        const QVariant before = value();
        if (focused)
            target->setFocus(Qt::TabFocusReason);
        // Down on a combo (持仓中 → 已卖出, 下破卖出 → none below: up), a time
        // down; 卖出时间 of a position not sold stands at its lowest (未卖出), so up.
        const bool up = control == QStringLiteral("卖出模式") || control == QStringLiteral("卖出时间");
        WindowSystem::turnWheel(target, up ? 120 : -120);
        QCOMPARE(value() != before, focused);
        QCOMPARE(target->hasFocus(), focused);
    }

    // Return or Enter in any field leaves the dialog open and stores nothing;
    // only a click on 确认 stores.
    void noKeyConfirms_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::newRow("Return in 下破价") << "stop" << int(Qt::Key_Return);
        QTest::newRow("Enter in 买入数量") << "num" << int(Qt::Key_Enter);
        QTest::newRow("Return in 战法") << "tactics" << int(Qt::Key_Return);
        QTest::newRow("Return in 买入时间") << "buytime" << int(Qt::Key_Return);
        QTest::newRow("control: a click on 确认") << "click" << 0;
    }
    void noKeyConfirms()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        TradeDialog dialog;
        QVERIFY(open(dialog));
        QSignalSpy saved(&dialog, &TradeDialog::savepositions);
        // What a wheel turn did before the guard: 持仓中 → 已卖出.
        dialog.stateCombo->setCurrentIndex(2);
        if (field == QLatin1String("click")) {
            QPushButton *confirm = nullptr;
            for (QPushButton *button : dialog.findChildren<QPushButton *>())
                confirm = button->text() == QStringLiteral("确认") ? button : confirm;
            QVERIFY(confirm);
            QTest::mouseClick(confirm, Qt::LeftButton);
            QCOMPARE(saved.size(), 1);
            QVERIFY(!dialog.isVisible());
            return;
        }
        QWidget *target = field == QLatin1String("stop")      ? static_cast<QWidget *>(dialog.stopPriceEdit)
                          : field == QLatin1String("num")     ? static_cast<QWidget *>(dialog.numEdit)
                          : field == QLatin1String("tactics") ? static_cast<QWidget *>(dialog.tacticsEdit)
                                                              : static_cast<QWidget *>(dialog.buyTimeEdit);
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(saved.size(), 0);
        QVERIFY(dialog.isVisible());
    }

    // A quantity the board takes: 科创板 at least 200 and any whole count
    // above, the other boards whole hands; a held position may come down to
    // a remainder.
    void quantityTheBoardTakes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("num");
        QTest::addColumn<QString>("warning"); // empty: saved
        const QString star = QStringLiteral("科创板股票买入数量不能少于200股！");
        const QString hands = QStringLiteral("买入数量必须是100股的整数倍！");
        QTest::newRow("科创板 submitted 100") << "688001" << 300 << 0 << "100" << star;
        QTest::newRow("科创板 held grows to 150") << "688001" << 100 << 1 << "150" << star;
        QTest::newRow("科创板 250, a whole count above 200: taken") << "688001" << 300 << 0 << "250" << "";
        QTest::newRow("control: 科创板 held comes down to 100") << "688001" << 300 << 1 << "100" << "";
        QTest::newRow("control: 主板 200") << "600000" << 1000 << 0 << "200" << "";
        QTest::newRow("主板 250") << "600000" << 1000 << 0 << "250" << hands;
    }
    void quantityTheBoardTakes()
    {
        QFETCH(QString, code);
        QFETCH(int, opened);
        QFETCH(int, state);
        QFETCH(QString, num);
        QFETCH(QString, warning);
        PositionRecord r = heldPosition(code, opened);
        r.stockid = code == QLatin1String("688001") ? 9 : 7;
        r.state = state;
        TradeFixture::setPositions({r});
        TradeDialog dialog;
        dialog.setPosition(r);
        QSignalSpy saved(&dialog, &TradeDialog::savepositions);
        dialog.show();
        dialog.numEdit->setText(num);
        dialog.onConfirmButtonClicked();
        const QList<ScriptedPrompts::Call> calls = prompts->calls(ScriptedPrompts::MessageCall);
        QCOMPARE(saved.size(), warning.isEmpty() ? 1 : 0);
        QCOMPARE(calls.size(), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QCOMPARE(calls.first().text, warning);
        else
            QCOMPARE(saved.at(0).at(0).value<PositionRecord>().num, num.toInt());
    }

    // With KELVANE_SHOTS naming a folder: the dialog as shown, in both
    // states of its combos' pop-ups, and the screen with it:
    // 166-order-dialog*.png.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_SHOTS names no folder");
        TradeDialog dialog;
        QVERIFY(open(dialog));
        const auto save = [&dir](const QPixmap &shot, const QString &name) {
            QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("166-order-dialog%1.png").arg(name))));
        };
        QCoreApplication::processEvents();
        save(dialog.grab(), QString());
        dialog.sellModeCombo->setFocus(Qt::TabFocusReason);
        dialog.sellModeCombo->showPopup();
        QCoreApplication::processEvents();
        save(dialog.screen()->grabWindow(0), QStringLiteral("-screen-popup"));
        dialog.sellModeCombo->hidePopup();
    }
};
KELVANE_TEST(OrderDialogKeysTest)

#include "tst_orderdialogkeys.moc"
