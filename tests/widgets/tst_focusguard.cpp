/*
 * Builds small live windows, lets FocusGuard act on them, then sends wheel turns and key presses
 * and checks where they end up. Each test is driven by a data table whose boolean column both sets
 * the starting focus and gives the expected outcome. Rows named "control" cover the cases where
 * ordinary behaviour must survive the guard. The windows must be active before focus is set, since
 * hasFocus() and focusWidget() depend on it.
 */
#include "focusguard.h"
#include "testmain.h"
#include "windowsystem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

// The wheel and the keyboard focus reach only a control the user chose.
class FocusGuardTest : public QObject
{
    Q_OBJECT
private slots:
    // A guarded control takes the wheel only with the focus; without it the
    // turn scrolls the form it sits in.
    void wheelNeedsFocus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("focused");
        QTest::newRow("spin box, not focused") << "spin" << false;
        QTest::newRow("combo box, not focused") << "combo" << false;
        QTest::newRow("slider, not focused") << "slider" << false;
        QTest::newRow("control: spin box focused") << "spin" << true;
        QTest::newRow("control: combo box focused") << "combo" << true;
    }
    void wheelNeedsFocus()
    {
        QFETCH(QString, kind);
        QFETCH(bool, focused);
        QWidget window;
        auto *scroll = new QScrollArea(&window);
        (new QVBoxLayout(&window))->addWidget(scroll);
        auto *form = new QWidget;
        // Far taller than the 300 pixel window, so the scroll bar has room to move when the form
        // receives the turn.
        form->setMinimumHeight(2000);
        auto *column = new QVBoxLayout(form);
        auto *spin = new QSpinBox;
        spin->setRange(0, 10);
        // Mid-range, so a step in either direction would show; at a limit, a turn could leave the
        // value unchanged and hide that it was taken.
        spin->setValue(5);
        auto *combo = new QComboBox;
        combo->addItems({"a", "b", "c"});
        combo->setCurrentIndex(1);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 10);
        slider->setValue(5);
        for (QWidget *w : {static_cast<QWidget *>(spin), static_cast<QWidget *>(combo), static_cast<QWidget *>(slider)})
            column->addWidget(w);
        column->addStretch();
        scroll->setWidget(form);
        // Called once the form is attached, so all three controls are already below the window.
        FocusGuard::wheelNeedsFocusBelow(&window);
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *control = kind == "spin" ? static_cast<QWidget *>(spin)
                           : kind == "combo" ? static_cast<QWidget *>(combo)
                                             : static_cast<QWidget *>(slider);
        const auto value = [&] {
            return kind == "spin" ? spin->value() : kind == "combo" ? combo->currentIndex() : slider->value();
        };
        const int before = value();
        if (focused)
            control->setFocus(Qt::TabFocusReason);
        else
            scroll->setFocus();
        QScrollBar *bar = scroll->verticalScrollBar();
        // One standard notch is 120; the negative sign turns towards the user, which moves the bar
        // down from 0.
        WindowSystem::turnWheel(control, -120);
        // Exactly one of the two may react: with focused false the value stays 5 (index 1 for the
        // combo box) and the bar leaves 0; with true the reverse.
        QCOMPARE(value() != before, focused);
        QCOMPARE(bar->value() > 0, !focused);
        // The wheel gives no focus on its way.
        QCOMPARE(control->hasFocus(), focused);
    }

    // A page switched to gets none of its controls focused: the focus rests
    // on the page. Focus outside the stack stays where it is.
    void keepFocusOffNewPages_data()
    {
        QTest::addColumn<bool>("focusInStack");
        QTest::newRow("focus on the page left") << true;
        QTest::newRow("control: focus outside the stack") << false;
    }
    void keepFocusOffNewPages()
    {
        QFETCH(bool, focusInStack);
        QWidget window;
        auto *outside = new QLineEdit(&window);
        auto *stack = new QStackedWidget(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(outside);
        layout->addWidget(stack);
        auto *first = new QWidget;
        auto *edit = new QLineEdit(first);
        auto *second = new QWidget;
        auto *check = new QCheckBox(QStringLiteral("switch"), second);
        // The first page added becomes the current one, so index 1 below is a real switch.
        stack->addWidget(first);
        stack->addWidget(second);
        FocusGuard::keepFocusOffNewPages(stack);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        (focusInStack ? static_cast<QWidget *>(edit) : outside)->setFocus();
        // Hides the page holding the edit; a stacked widget would by itself pass that focus to a
        // control on the new page.
        stack->setCurrentIndex(1);
        QVERIFY(!check->hasFocus());
        // A mismatch ends the test here, so the key click below has a non-null target.
        QCOMPARE(QApplication::focusWidget(), focusInStack ? second : static_cast<QWidget *>(outside));
        // Space toggles a focused check box, so this proves by effect that typing after the switch
        // can't change it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!check->isChecked());
    }
};
KELVANE_TEST(FocusGuardTest)

#include "tst_focusguard.moc"
