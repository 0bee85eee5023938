/*
 * Drives the chart's right-click menus and the two edit dialogs without a user. A test loads
 * drawings as JSON, sends a context menu event to a real chart, and scripted runners installed
 * through ChartMenus choose an entry or fill in and close the dialog. The outcome is then read
 * back from drawingsToJson, from the chart's getters and from signal spies. The runners are set
 * for the program, not for one chart, so each script object restores the former runner when it
 * goes out of scope. The dialogs are also tested on their own, with scripted colour answers.
 */
#include "testmain.h"

#include "drawfixtures.h"

#include "drawobject.h"
#include "drawobjectfactory.h"
#include "editdrawobjectdialog.h"
#include "edittextobjectdialog.h"
#include "hlineobj.h"
#include "kchartwidget_menu.h"
#include "scriptedprompts.h"
#include "textobj.h"
#include "vlineobj.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>

using DrawFixtures::Chart;

namespace {

// Plays the user at the chart's menus: records what the last menu showed and
// chooses the entry at path ("复权/前复权"); an empty path closes the menu.
class MenuScript
{
public:
    // The runner captures this, so the script must stay in place while it is installed. previous
    // is the last member, so the fields that run() touches already exist when the runner is set.
    MenuScript()
        : previous(ChartMenus::setMenuRunner([this](QMenu *menu, const QPoint &) { return run(menu); }))
    {
    }
    // Puts back the runner found at construction. Nested scripts therefore have to end in reverse
    // order, which local variables do by themselves.
    ~MenuScript() { ChartMenus::setMenuRunner(std::move(previous)); }

    // Stays set from one menu to the next: a test that only wants to look at the following menu
    // must clear it first, or the same entry is chosen again.
    QString choose;
    QStringList shown;   // entries in order, "-" a separator, "复权/前复权" inside a submenu
    QStringList checked; // paths of the checked entries
    // Counts menus over the script's whole life, while shown and checked hold the last menu only.
    // A second menu following the first would show up here.
    int opened = 0;
    std::function<void()> meanwhile; // runs once while the next menu is open

private:
    // Stands in for showing the menu: what it returns is taken as the user's choice, and a null
    // result means the menu was closed. A path in choose that matches no entry also gives null, so
    // a misspelt path looks like a cancel.
    QAction *run(QMenu *menu)
    {
        // The menu is already built at this point, so a step run below changes the chart behind an
        // open menu, and the entries read afterwards are still those made for the old state.
        ++opened;
        // The step is taken out of the field before it is called, so it cannot run again for a
        // later menu, and it could set a new meanwhile for the next one.
        if (auto step = std::exchange(meanwhile, {}))
            step();
        shown.clear();
        checked.clear();
        QAction *pick = nullptr;
        walk(menu, QString(), &pick);
        return pick;
    }
    // Goes through the whole menu even after the match is found, so shown is complete whatever is
    // chosen. Submenus are walked at the place where they appear, which keeps the list in display
    // order.
    void walk(QMenu *menu, const QString &prefix, QAction **pick)
    {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator()) {
                // A separator carries the prefix of its submenu: one inside 添加交易 is listed as
                // "添加交易/-", one at the top level as "-".
                shown << prefix + "-";
                continue;
            }
            const QString path = prefix + a->text();
            shown << path;
            if (a->isChecked())
                checked << path;
            // An entry that opens a submenu is not itself a choice: giving "复权" as the path picks
            // nothing, "复权/前复权" picks the entry inside.
            if (a->menu())
                walk(a->menu(), path + "/", pick);
            else if (path == choose)
                *pick = a;
        }
    }
    ChartMenus::MenuRunner previous;
};

// Stands in for the user at the edit dialogs.
class DialogScript
{
public:
    // The runner gets the filled dialog and returns a QDialog result code; no event loop of the
    // dialog has to run. Lambdas passed here may capture the test's locals by reference as long as
    // the script is destroyed before them.
    explicit DialogScript(ChartMenus::DialogRunner runner)
        : previous(ChartMenus::setDialogRunner(std::move(runner)))
    {
    }
    ~DialogScript() { ChartMenus::setDialogRunner(std::move(previous)); }

private:
    ChartMenus::DialogRunner previous;
};

// sendEvent delivers at once, so the menu, any question and any edit dialog are all over when this
// returns, and a test can check the results on the next line.
void rightClick(KChartWidget *chart, const QPoint &pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, chart->mapToGlobal(pos));
    QCoreApplication::sendEvent(chart, &event);
}

// An object of a kind with its anchors on bars 10, 20 and 30 at 5, 10 and 8,
// and the pixel of its first anchor, which hits it.
struct Placed
{
    // The object as the chart stores it. Tests may change a field before loading, for example to
    // move a line's price away from hit.
    QJsonObject json;
    QPoint hit;
};

// Builds the object outside the chart and keeps its JSON only; the object itself is freed on
// return. The chart c is needed for its time axis and pixel mapping, so the result fits a chart
// with the same bars, size and scale.
Placed place(const Chart &c, int type, const QColor &color = Qt::white)
{
    std::unique_ptr<DrawObject> object = createDrawObject(type);
    // The type must be one the factory knows; in a build without asserts an unknown one would be
    // dereferenced as null on the next line.
    Q_ASSERT(object);
    object->color = color;
    // Bar 10 at price 5 is shared by the kinds: a horizontal line at 5 crosses this pixel, a
    // vertical line on bar 10 does too, and the others have their first handle there.
    QPoint hit = c.at(10, 5.0);
    if (auto *h = dynamic_cast<HLineObj *>(object.get())) {
        h->price = 5.0;
    } else if (auto *v = dynamic_cast<VLineObj *>(object.get())) {
        v->time = c.key(10);
    } else if (auto *t = dynamic_cast<TextObj *>(object.get())) {
        t->time = c.key(10);
        t->price = 5.0;
        t->text = QStringLiteral("标注");
        // Screen y grows downwards, so -4 moves the point up.
        hit += QPoint(4, -4); // inside the text, above its baseline
    } else {
        // Three handles are set whatever the kind, so that two-point and three-point objects go
        // through the same branch.
        object->setHandlePoint(HandlePoint1, c.key(10), 5.0);
        object->setHandlePoint(HandlePoint2, c.key(20), 10.0);
        object->setHandlePoint(HandlePoint3, c.key(30), 8.0);
    }
    return {object->toJson(), hit};
}

// The kinds do not agree on the key for the width, so lineWidth is looked for first and width
// second. If neither is there the result is 0, which no expected width in these tests equals.
int jsonWidth(const QJsonObject &o)
{
    return o.value(o.contains("lineWidth") ? "lineWidth" : "width").toInt();
}

// The same for the pen style. A missing key gives 0, which is Qt::NoPen and so cannot pass for the
// dashed style the edit test expects.
int jsonStyle(const QJsonObject &o)
{
    return o.value(o.contains("penStyle") ? "penStyle" : "style").toInt();
}

} // namespace

// The two edit dialogs: starting values, clamps and the colour chooser.
class EditDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    // Widths are held to 1..5, so 8 shows as 5 and 0 as 1. A style without an item in the box
    // leaves the current selection alone.
    void drawDialogClampsWidthAndKeepsUnknownStyles()
    {
        EditDrawObjectDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("编辑绘图单元"));
        QCOMPARE(dialog.color(), QColor(Qt::white));
        QCOMPARE(dialog.lineWidth(), 1);
        QCOMPARE(dialog.penStyle(), 1);

        auto *combo = dialog.findChild<QComboBox *>("styleCombo");
        QVERIFY(combo);
        // The order matters: it is that of Qt::PenStyle from SolidLine, 1, to DashDotDotLine, 5.
        const QStringList texts = {"实线", "虚线", "点线", "点划线", "点点划线"};
        QCOMPARE(combo->count(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(combo->itemText(i), texts.at(i));
            // Each item's data is its Qt::PenStyle value, one more than its index. Code that
            // selects by index must allow for this: index 1 is the dashed style, value 2.
            QCOMPARE(combo->itemData(i).toInt(), i + 1);
        }

        dialog.setValues(Qt::red, 8, 0); // no item has style 0
        QCOMPARE(dialog.lineWidth(), 5);
        QCOMPARE(dialog.penStyle(), 1);
        QCOMPARE(dialog.color(), QColor(Qt::red));

        // Selects a style other than solid first; otherwise the next call could not tell a kept
        // style from one reset to solid.
        dialog.setValues(Qt::red, 3, 4);
        QCOMPARE(dialog.lineWidth(), 3);
        QCOMPARE(dialog.penStyle(), 4);
        dialog.setValues(Qt::red, 0, 9);
        QCOMPARE(dialog.lineWidth(), 1);
        QCOMPARE(dialog.penStyle(), 4); // kept, not reset to solid
    }

    // The size range is 6 to 72: one row beyond each end and one inside that must pass unchanged.
    void textDialogClampsSize_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("shown");
        QTest::newRow("above 72") << 100 << 72;
        QTest::newRow("below 6") << 3 << 6;
        QTest::newRow("in range") << 20 << 20;
    }
    void textDialogClampsSize()
    {
        QFETCH(int, given);
        QFETCH(int, shown);
        EditTextObjectDialog dialog;
        dialog.setValues("abc", Qt::blue, QString(), given);
        QCOMPARE(dialog.fontSize(), shown);
    }

    void textDialogStartsPlainAndFillsFromValues()
    {
        EditTextObjectDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("编辑文本"));
        QCOMPARE(dialog.text(), QString());
        QCOMPARE(dialog.color(), QColor(Qt::white));
        QCOMPARE(dialog.fontSize(), 12);
        // The default family depends on the machine, so it is remembered instead of being compared
        // with a fixed name.
        const QString initialFamily = dialog.fontFamily();
        QVERIFY(!initialFamily.isEmpty());

        // An invalid colour shows white; an empty family keeps the font box's font.
        dialog.setValues("新文本", QColor(), QString(), 14);
        QCOMPARE(dialog.text(), QStringLiteral("新文本"));
        QCOMPARE(dialog.color(), QColor(Qt::white));
        QCOMPARE(dialog.fontFamily(), initialFamily);
        // The button's background is how the dialog shows its colour, so the fallback to white
        // must reach the style sheet as well as color().
        QCOMPARE(dialog.findChild<QPushButton *>("colorButton")->styleSheet(),
                 QStringLiteral("background-color: #ffffff"));

        const QStringList families = QFontDatabase().families();
        QString other;
        for (const QString &f : families) {
            if (f != initialFamily) {
                other = f;
                break;
            }
        }
        // Setting another family needs a second one installed. The checks above have already run
        // by now, so a skip loses only the last comparison.
        if (other.isEmpty())
            QSKIP("only one font family on this machine");
        dialog.setValues("x", Qt::green, other, 14);
        QCOMPARE(dialog.fontFamily(), other);
    }

    // Both dialogs ask for the colour through the prompts; a cancel keeps it.
    void pickColorGoesThroughPrompts_data()
    {
        QTest::addColumn<bool>("textDialog");
        QTest::newRow("draw dialog") << false;
        QTest::newRow("text dialog") << true;
    }
    void pickColorGoesThroughPrompts()
    {
        QFETCH(bool, textDialog);
        std::unique_ptr<QDialog> dialog;
        // The dialogs share no base class with color(), so the getter is wrapped. It holds the raw
        // pointer and is good only while the unique_ptr keeps the dialog.
        std::function<QColor()> color;
        if (textDialog) {
            auto *d = new EditTextObjectDialog;
            d->setValues("t", QColor("#102030"), QString(), 12);
            color = [d] { return d->color(); };
            dialog.reset(d);
        } else {
            auto *d = new EditDrawObjectDialog;
            d->setValues(QColor("#102030"), 2, 1);
            color = [d] { return d->color(); };
            dialog.reset(d);
        }
        auto *button = dialog->findChild<QPushButton *>("colorButton");
        QVERIFY(button);
        QCOMPARE(button->styleSheet(), QStringLiteral("background-color: #102030"));
        QVERIFY(button->text().isEmpty());

        ScriptedPrompts prompts;
        // An invalid QColor is what a cancelled colour box gives, as with QColorDialog. The dialog
        // has to test for it, or the cancel would wipe out the current colour.
        prompts.queueColor(QColor()); // cancelled
        button->click();
        QCOMPARE(color(), QColor("#102030"));
        QCOMPARE(button->styleSheet(), QStringLiteral("background-color: #102030"));

        prompts.queueColor(QColor("#abcdef"));
        button->click();
        QCOMPARE(color(), QColor("#abcdef"));
        QCOMPARE(button->styleSheet(), QStringLiteral("background-color: #abcdef"));

        const auto calls = prompts.calls(ScriptedPrompts::ColorCall);
        // The cancelled question counts as well, hence two calls. The first must have started from
        // the dialog's own colour, #102030.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).title, QStringLiteral("选择颜色"));
        QCOMPARE(calls.at(0).initial, QStringLiteral("#102030"));
    }

    // The colour box runs an event loop, in which the chart's window may
    // close and take the dialog along: nothing of the dialog is touched
    // after (the sanitizer build reports the write to the freed dialog).
    void aWindowClosedDuringTheColourBoxLeavesTheDialogAlone_data() { pickColorGoesThroughPrompts_data(); }
    // Both dialogs are children of a window that is deleted from inside the click, so the click
    // handler returns into a dialog that is already gone.
    void aWindowClosedDuringTheColourBoxLeavesTheDialogAlone()
    {
        QFETCH(bool, textDialog);
        auto *window = new QWidget;
        // One branch is cast to QDialog because the conditional operator finds no common type for
        // two unrelated dialog classes by itself.
        QDialog *dialog = textDialog ? static_cast<QDialog *>(new EditTextObjectDialog(window))
                                     : new EditDrawObjectDialog(window);
        // QPointer turns null when the dialog is destroyed, which makes the last check a proof
        // that the window really closed during the click.
        QPointer<QDialog> gone(dialog);
        SteppingPrompts prompts({ScriptedPrompts::ConfirmCall, ScriptedPrompts::TextCall, ScriptedPrompts::ColorCall});
        prompts.queueColor(QColor("#abcdef"));
        // The window has no other owner: this step is its only delete, so if the colour were not
        // asked for, it would be left over and the final check would fail.
        prompts.meanwhile = [window] { delete window; };
        dialog->findChild<QPushButton *>("colorButton")->click();
        QVERIFY(!gone);
    }

    // The dialogs are not shown here: accept and reject set the result code on a hidden dialog
    // too, which is the value a dialog runner would return.
    void buttonBoxAcceptsAndRejects()
    {
        EditDrawObjectDialog dialog;
        auto *box = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        box->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        EditTextObjectDialog text;
        text.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(text.result(), int(QDialog::Rejected));
    }
};
KELVANE_TEST(EditDialogsTest)

// The chart's right-click menus, run through the menu and dialog seams.
class ChartMenuTest : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy stores arguments as QVariants and must find the type by its name. Without this,
    // the spies on lastDrawStyleChanged could not record the pen style, so it has to run before
    // the first of them is made.
    void initTestCase() { qRegisterMetaType<Qt::PenStyle>("Qt::PenStyle"); }

    // Two lines lie on the same pixel; the one loaded last is on top and is the one hit. Its entry
    // reads 锁定 or 解锁 by its present state.
    void objectMenuActsOnTopmostAndTogglesLock()
    {
        Chart c;
        const Placed below = place(c, DrawHLine, Qt::red);
        const Placed above = place(c, DrawHLine, Qt::green);
        c.get()->loadDrawings(QJsonArray{below.json, above.json});
        // Created after the drawings are loaded, so that only changes made through the menu are
        // counted.
        QSignalSpy updated(c.get(), &KChartWidget::drawingsUpdated);

        MenuScript menu;
        menu.choose = "锁定";
        rightClick(c.get(), above.hit);
        QCOMPARE(menu.opened, 1); // the chart menu does not follow
        QCOMPARE(menu.shown, QStringList({"编辑", "删除", "锁定"}));
        QJsonArray saved = c.get()->drawingsToJson();
        // The line underneath must stay unlocked: index 0 is the first loaded, index 1 the one on
        // top.
        QCOMPARE(saved.at(0)["locked"].toBool(), false);
        QCOMPARE(saved.at(1)["locked"].toBool(), true);
        QCOMPARE(updated.count(), 1);

        menu.choose = "解锁";
        rightClick(c.get(), above.hit);
        QCOMPARE(menu.shown, QStringList({"编辑", "删除", "解锁"}));
        saved = c.get()->drawingsToJson();
        QCOMPARE(saved.at(1)["locked"].toBool(), false);
        QCOMPARE(updated.count(), 2);

        menu.choose.clear(); // closed without a choice
        rightClick(c.get(), above.hit);
        // A closed menu must neither change the drawings nor report an update, since an update is
        // the signal that something needs saving.
        QCOMPARE(c.get()->drawingsToJson(), saved);
        QCOMPARE(updated.count(), 2);
    }

    void deleteAsksFirst()
    {
        Chart c;
        const Placed segment = place(c, DrawTrendLine);
        QJsonObject line = place(c, DrawHLine).json;
        // Moved from 5 to 15 so that only the segment lies under the mouse; at 5 the line would be
        // on top and would be deleted instead.
        line["price"] = 15.0;
        c.get()->loadDrawings(QJsonArray{segment.json, line});
        QSignalSpy updated(c.get(), &KChartWidget::drawingsUpdated);
        ScriptedPrompts prompts;
        MenuScript menu;
        menu.choose = "删除";

        // Refused first, accepted second, on the same object: the refusal has to leave it in place
        // for the second right-click to find.
        prompts.queueConfirm(false);
        rightClick(c.get(), segment.hit);
        QCOMPARE(c.get()->drawingsToJson().size(), 2);
        QCOMPARE(updated.count(), 0);
        const auto asked = prompts.calls(ScriptedPrompts::ConfirmCall);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).title, QStringLiteral("确认删除"));
        QCOMPARE(asked.at(0).text, QStringLiteral("确定要删除该绘图对象吗？"));

        prompts.queueConfirm(true);
        rightClick(c.get(), segment.hit);
        // What is left is identified by its type, so deleting the wrong one of the two would be
        // noticed even though the count is right.
        const QJsonArray left = c.get()->drawingsToJson();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.at(0)["type"].toString(), QStringLiteral("hline"));
        QCOMPARE(updated.count(), 1);

        // Nothing under the mouse now: the chart menu opens instead.
        menu.choose.clear();
        rightClick(c.get(), segment.hit);
        QVERIFY(menu.shown.contains("添加副图"));
    }

    // Editing writes the dialog's values back; only the kinds placed in the
    // user's style pass the edited look on to the next new object.
    void editWritesBackAndSetsLastStyle_data()
    {
        // setsStyle is true for the kinds whose edit becomes the look of the next new object, and
        // false for those drawn in a fixed style; these still take the edit themselves.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("setsStyle");
        QTest::newRow("segment") << int(DrawTrendLine) << true;
        QTest::newRow("horizontal line") << int(DrawHLine) << true;
        QTest::newRow("vertical line") << int(DrawVLine) << true;
        QTest::newRow("text") << int(DrawText) << true;
        QTest::newRow("rectangle") << int(DrawRect) << true;
        QTest::newRow("channel") << int(DrawChannelLine) << true;
        QTest::newRow("callback line: fixed style") << int(DrawCallbackLine) << false;
        QTest::newRow("three-point target: fixed style") << int(DrawThreePointTarget) << false;
        QTest::newRow("two-wave callback: fixed style") << int(DrawTwoWaveCallback) << false;
        QTest::newRow("rebound line: fixed style") << int(DrawReboundLine) << false;
        QTest::newRow("level ladder: fixed style") << int(DrawDoubleLine) << false;
    }
    // The object starts in one colour and is edited to another, with width 3 and a dashed pen, or
    // for a text new words and size 20. Both the stored object and the style signal are then
    // compared.
    void editWritesBackAndSetsLastStyle()
    {
        QFETCH(int, type);
        QFETCH(bool, setsStyle);
        Chart c;
        const Placed placed = place(c, type, QColor("#336699"));
        c.get()->loadDrawings(QJsonArray{placed.json});
        QSignalSpy updated(c.get(), &KChartWidget::drawingsUpdated);
        QSignalSpy style(c.get(), &KChartWidget::lastDrawStyleChanged);
        const QColor picked("#ff8800");
        ScriptedPrompts prompts;
        MenuScript menu;
        menu.choose = "编辑";

        QWidget *parentSeen = nullptr;
        QString textSeen;
        // Runs inside rightClick, while the dialog is alive. What the dialog showed is copied to
        // locals, as the checks come after it has been closed.
        DialogScript dialogs([&](QDialog *dialog) {
            parentSeen = dialog->parentWidget();
            prompts.queueColor(picked);
            // Goes through the dialog's own button and the queued answer, so the colour takes the
            // same path as a user's choice.
            dialog->findChild<QPushButton *>("colorButton")->click();
            if (auto *t = qobject_cast<EditTextObjectDialog *>(dialog)) {
                textSeen = t->text();
                t->findChild<QLineEdit *>("textEdit")->setText("改过");
                t->findChild<QSpinBox *>("sizeSpin")->setValue(20);
            } else {
                dialog->findChild<QSpinBox *>("widthSpin")->setValue(3);
                dialog->findChild<QComboBox *>("styleCombo")->setCurrentIndex(1); // dashed
            }
            return int(QDialog::Accepted);
        });
        // ignoreMessage also demands the message: the test fails if it does not come. It is
        // therefore announced only for the kinds that pass on the edited width and style.
        if (setsStyle && type != DrawText) {
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("^Updated last draw properties: Color .* Width 3 Style DashLine$"));
        }

        rightClick(c.get(), placed.hit);
        // The dialog belongs to the chart's top-level window. The chart has no parent here, so
        // window() gives the chart itself. The cast makes both sides of the comparison the same
        // type.
        QCOMPARE(parentSeen, static_cast<QWidget *>(c.get())->window());
        const QJsonObject after = c.get()->drawingsToJson().at(0).toObject();
        QCOMPARE(after["color"].toString(), picked.name());
        // The colour box opened with the object's own colour, which shows that the dialog was
        // filled from the object and not left at its defaults.
        QCOMPARE(prompts.calls(ScriptedPrompts::ColorCall).at(0).initial, QStringLiteral("#336699"));
        QCOMPARE(updated.count(), 1);
        if (type == DrawText) {
            QCOMPARE(textSeen, QStringLiteral("标注"));
            QCOMPARE(after["text"].toString(), QStringLiteral("改过"));
            QCOMPARE(after["fontSize"].toInt(), 20);
            QVERIFY(!after["fontFamily"].toString().isEmpty());
        } else {
            QCOMPARE(jsonWidth(after), 3);
            QCOMPARE(jsonStyle(after), int(Qt::DashLine));
        }
        // Exactly one signal for the styled kinds, even though colour, width and style all
        // changed; its arguments are read below in that order.
        QCOMPARE(style.count(), setsStyle ? 1 : 0);
        if (setsStyle) {
            QCOMPARE(style.at(0).at(0).value<QColor>(), picked);
            // A text passes on its colour only; width and style stay the last ones.
            QCOMPARE(style.at(0).at(1).toInt(), type == DrawText ? 1 : 3);
            QCOMPARE(style.at(0).at(2).value<Qt::PenStyle>(), type == DrawText ? Qt::SolidLine : Qt::DashLine);
        }
    }

    // A text emptied in its dialog would leave an object nobody can see or
    // click again: it keeps its text and takes the rest.
    void anEmptiedTextKeepsItsText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("emptied") << QString() << QStringLiteral("标注");
        QTest::newRow("changed") << QStringLiteral("改过") << QStringLiteral("改过");
    }
    // The colour is changed along with the text, so the check on it shows that the edit was
    // applied and that only the empty text was refused.
    void anEmptiedTextKeepsItsText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Chart c;
        const Placed text = place(c, DrawText, Qt::cyan);
        c.get()->loadDrawings(QJsonArray{text.json});
        MenuScript menu;
        menu.choose = "编辑";
        DialogScript dialogs([&](QDialog *dialog) {
            static_cast<EditTextObjectDialog *>(dialog)->setValues(typed, Qt::red, QString(), 20);
            return int(QDialog::Accepted);
        });
        rightClick(c.get(), text.hit);
        const QJsonObject after = c.get()->drawingsToJson().at(0).toObject();
        QCOMPARE(after["text"].toString(), kept);
        QCOMPARE(after["color"].toString(), QColor(Qt::red).name());

        // Still there to be clicked: a second edit reaches it.
        menu.choose = QString();
        // The object menu starts with 编辑 and the chart menu does not, so the first entry tells
        // whether the click hit the text.
        rightClick(c.get(), text.hit);
        QCOMPARE(menu.shown.value(0), QStringLiteral("编辑"));
    }

    // Stored texts without characters are left out when the drawings load;
    // the others load as stored.
    void storedEmptyTextsAreLeftOut()
    {
        Chart c;
        // Made as a normal text and emptied in its JSON, so that it differs from a valid stored
        // text in that one field.
        Placed empty = place(c, DrawText);
        empty.json["text"] = QString();
        const Placed text = place(c, DrawText, Qt::cyan);
        const Placed segment = place(c, DrawTrendLine);
        c.get()->loadDrawings(QJsonArray{empty.json, text.json, segment.json});
        const QJsonArray loaded = c.get()->drawingsToJson();
        QCOMPARE(loaded.size(), 2);
        // With the empty one gone the others move up by one: the text from 1 to 0, the segment
        // from 2 to 1. Whole objects are compared, so loading and saving again must give back the
        // same fields.
        QCOMPARE(loaded.at(0).toObject(), text.json);
        QCOMPARE(loaded.at(1).toObject(), segment.json);
    }

    // The dialog's values are changed before it is rejected; comparing with untouched values would
    // prove nothing. Text and segment use different dialogs, so both are tried.
    void rejectedEditChangesNothing()
    {
        Chart c;
        const Placed text = place(c, DrawText, Qt::cyan);
        const Placed segment = place(c, DrawTrendLine, Qt::cyan);
        c.get()->loadDrawings(QJsonArray{text.json});
        QSignalSpy updated(c.get(), &KChartWidget::drawingsUpdated);
        QSignalSpy style(c.get(), &KChartWidget::lastDrawStyleChanged);
        MenuScript menu;
        menu.choose = "编辑";
        DialogScript dialogs([](QDialog *dialog) {
            if (auto *t = qobject_cast<EditTextObjectDialog *>(dialog))
                t->setValues("other", Qt::red, QString(), 30);
            else
                static_cast<EditDrawObjectDialog *>(dialog)->setValues(Qt::red, 4, 3);
            return int(QDialog::Rejected);
        });

        const QJsonArray before = c.get()->drawingsToJson();
        rightClick(c.get(), text.hit);
        QCOMPARE(c.get()->drawingsToJson(), before);

        // This load happens with the spies already listening, so the zero counts at the end also
        // require that loading by itself reports neither an update nor a style.
        c.get()->loadDrawings(QJsonArray{segment.json});
        const QJsonArray beforeSegment = c.get()->drawingsToJson();
        rightClick(c.get(), segment.hit);
        QCOMPARE(c.get()->drawingsToJson(), beforeSegment);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(style.count(), 0);
    }

    // The user right-clicks a line of stock A; while the menu, the question
    // or the dialog is open, stock B's drawings come. The choice then acts
    // on nothing and nothing is saved: a new line of B usually has the
    // freed line's address, so only a count of reloads tells them apart.
    void aReloadDuringTheGestureLeavesTheNewDrawings_data()
    {
        // The rows without a reload are the control: they show that the same script does delete,
        // restyle or lock when nothing intervenes.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("reloadDuring"); // menu, question, dialog; empty: none
        QTest::addColumn<int>("otherKind");        // of B's drawings
        QTest::newRow("删除, reload during the menu") << "删除" << "menu" << int(DrawHLine);
        QTest::newRow("删除, reload during the question") << "删除" << "question" << int(DrawHLine);
        QTest::newRow("删除, reload to another kind") << "删除" << "question" << int(DrawVLine);
        QTest::newRow("删除, no reload: the line goes") << "删除" << "" << 0;
        QTest::newRow("编辑, reload during the menu") << "编辑" << "menu" << int(DrawHLine);
        QTest::newRow("编辑, reload during the dialog") << "编辑" << "dialog" << int(DrawHLine);
        QTest::newRow("编辑, no reload: the line is restyled") << "编辑" << "" << 0;
        QTest::newRow("锁定, reload during the menu") << "锁定" << "menu" << int(DrawHLine);
        QTest::newRow("锁定, no reload: the line is locked") << "锁定" << "" << 0;
    }
    void aReloadDuringTheGestureLeavesTheNewDrawings()
    {
        QFETCH(QString, entry);
        QFETCH(QString, reloadDuring);
        QFETCH(int, otherKind);
        Chart c;
        KChartWidget *w = c.get();
        const Placed mine = place(c, DrawHLine, Qt::red);
        w->loadDrawings(QJsonArray{mine.json});
        // B's drawings, none under the mouse.
        QJsonArray theirs;
        // Lines at 12, 14 and 16, or on bars 30, 35 and 40, all away from the clicked point at bar
        // 10 and price 5. An otherKind of 0 falls back to horizontal lines, which those rows do
        // not load.
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<DrawObject> object = createDrawObject(otherKind ? otherKind : DrawHLine);
            if (auto *h = dynamic_cast<HLineObj *>(object.get()))
                h->price = 12.0 + 2 * i;
            else if (auto *v = dynamic_cast<VLineObj *>(object.get()))
                v->time = c.key(30 + 5 * i);
            theirs.append(object->toJson());
        }
        const auto reload = [&] { w->loadDrawings(theirs); };
        QSignalSpy updated(w, &KChartWidget::drawingsUpdated);
        SteppingPrompts prompts({ScriptedPrompts::ConfirmCall, ScriptedPrompts::TextCall, ScriptedPrompts::ColorCall});
        // The answer is yes, so a delete that went on after the reload would really remove
        // something and be seen.
        prompts.queueConfirm(true);
        MenuScript menu;
        menu.choose = entry;
        if (reloadDuring == "menu")
            menu.meanwhile = reload;
        else if (reloadDuring == "question")
            prompts.meanwhile = reload;
        // The values are set and accepted even after the reload, so the edit must be dropped by
        // the chart; the dialog gives it no reason to.
        DialogScript dialogs([&](QDialog *dialog) {
            if (reloadDuring == "dialog")
                reload();
            static_cast<EditDrawObjectDialog *>(dialog)->setValues(Qt::green, 4, Qt::DashLine);
            return int(QDialog::Accepted);
        });
        if (entry == "编辑" && reloadDuring.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Updated last draw properties"));

        rightClick(w, mine.hit);
        QCOMPARE(menu.shown, QStringList({"编辑", "删除", "锁定"}));
        if (!reloadDuring.isEmpty()) {
            // The whole array is compared: a lock, a new colour or a missing line in any of the
            // new drawings would show. The reload itself must not count as an update either.
            QCOMPARE(w->drawingsToJson(), theirs);
            QCOMPARE(updated.count(), 0);
            // Nor is the question asked about one of B's drawings.
            QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), reloadDuring == "question" ? 1 : 0);
            return;
        }
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), entry == "删除" ? 1 : 0);
        QCOMPARE(updated.count(), 1);
        const QJsonArray after = w->drawingsToJson();
        if (entry == "删除") {
            QVERIFY(after.isEmpty());
        } else {
            QCOMPARE(after.size(), 1);
            // Only an edit turns the line green; a lock leaves it red and changes the locked field
            // alone.
            QCOMPARE(after.at(0)["color"].toString(), QColor(entry == "编辑" ? Qt::green : Qt::red).name());
            QCOMPARE(after.at(0)["locked"].toBool(), entry == "锁定");
        }
    }

    // The chart menu likewise: a choice made about A's chart does nothing
    // once B came while the menu was open: its drawings, or only its code or
    // period (B's drawings come with its bars, later), since the view reads
    // the stock it shows when a pool or trade entry reaches it.
    void aReloadDuringTheChartMenuDoesNothing_data()
    {
        // Each row changes one thing about the chart; the empty one changes nothing and must let
        // both choices through.
        QTest::addColumn<QString>("change");
        QTest::newRow("drawings during the menu") << "drawings";
        QTest::newRow("stock during the menu") << "stock";
        QTest::newRow("index of the same digits during the menu") << "index";
        QTest::newRow("period during the menu") << "period";
        QTest::newRow("nothing: the entry runs") << "";
    }
    void aReloadDuringTheChartMenuDoesNothing()
    {
        QFETCH(QString, change);
        Chart c;
        KChartWidget *w = c.get();
        w->setWatermarkText("SZ000001", "平安银行");
        int round = 0;
        // Called once for each of the two menus, and each call must differ from the state its menu
        // opened in. For "stock" that is SZ000001 to SZ000002, then back. For "index" the first
        // changes code and name, the second only the name, as the code is SH000001 already.
        const auto changeNow = [&] {
            ++round;
            if (change == "drawings")
                w->loadDrawings(round == 1 ? QJsonArray{place(c, DrawVLine).json} : QJsonArray());
            else if (change == "stock")
                w->setWatermarkText(round == 1 ? "SZ000002" : "SZ000001", round == 1 ? "万科A" : "平安银行");
            else if (change == "index")
                w->setWatermarkText("SH000001", round == 1 ? "上证指数" : "平安银行");
            else if (change == "period")
                w->setProperty("xPeriodId", round == 1 ? 1 : 5);
        };
        QSignalSpy pool(w, &KChartWidget::requestAddToFavoritePool);
        MenuScript menu;
        menu.meanwhile = changeNow;
        menu.choose = "添加到自选池";
        rightClick(w, QPoint(100, 100));
        QCOMPARE(pool.count(), change.isEmpty() ? 1 : 0);
        // Set again because the script drops the step after running it once.
        menu.meanwhile = changeNow;
        menu.choose = "复权/前复权";
        rightClick(w, QPoint(100, 100));
        // The second choice acts on the chart directly instead of emitting a request, so both ways
        // an entry can take effect are tried.
        QCOMPARE(w->currentAdjustType(), change.isEmpty() ? int(AdjustForward) : int(AdjustNone));
    }

    void chartMenuEntriesInOrder()
    {
        Chart c;
        // Period 0, a crosshair and enabled bands together bring out the optional entries, so the
        // full order can be compared in one list.
        c.get()->setProperty("xPeriodId", 0);
        c.get()->setCrosshair(10, 5.0, c.at(10, 5.0).x(), c.at(10, 5.0).y());
        c.get()->setBandsEnabled(true);
        MenuScript menu;
        rightClick(c.get(), QPoint(100, 100));
        QCOMPARE(menu.shown,
                 QStringList({"添加交易", "添加交易/买入交易", "添加交易/卖出交易", "添加交易/-", "添加交易/清空记录",
                              "-", "添加副图", "移除副图", "-", "复权", "复权/不复权", "复权/前复权", "复权/后复权",
                              "主图坐标", "主图坐标/普通坐标", "主图坐标/对数坐标", "隐藏指标", "隐藏腊八线", "-",
                              "添加到备标池", "添加到自选池"}));
        // The linear axis is checked because the Chart fixture sets scale mode 0; no adjustment
        // has been chosen yet.
        QCOMPARE(menu.checked, QStringList({"复权/不复权", "主图坐标/普通坐标"}));
    }

    void tradeEntriesOnlyOnMinuteBarsWithCrosshair_data()
    {
        // A QVariant, so that a row can leave the period property unset, which is different from
        // setting it to 0.
        QTest::addColumn<QVariant>("period");
        QTest::addColumn<bool>("crosshair");
        QTest::addColumn<bool>("offered");
        QTest::newRow("one minute, crosshair on") << QVariant(0) << true << true;
        QTest::newRow("one minute, crosshair off") << QVariant(0) << false << false;
        QTest::newRow("five minutes, crosshair on") << QVariant(1) << true << false;
        QTest::newRow("day, crosshair on") << QVariant(5) << true << false;
        QTest::newRow("no period property, crosshair on") << QVariant() << true << false;
    }
    void tradeEntriesOnlyOnMinuteBarsWithCrosshair()
    {
        QFETCH(QVariant, period);
        QFETCH(bool, crosshair);
        QFETCH(bool, offered);
        Chart c;
        if (period.isValid())
            c.get()->setProperty("xPeriodId", period);
        if (crosshair)
            c.get()->setCrosshair(10, 5.0, c.at(10, 5.0).x(), c.at(10, 5.0).y());
        MenuScript menu;
        rightClick(c.get(), QPoint(100, 100));
        QCOMPARE(menu.shown.contains("添加交易/买入交易"), offered);
        // Without the trade entries the menu must begin with 添加副图 directly, with no separator left
        // over at the top.
        QCOMPARE(menu.shown.first() == "添加副图", !offered);
    }

    // Each request entry emits its own signal and no other.
    void requestEntriesEmitTheirSignal_data()
    {
        QTest::addColumn<QString>("path");
        // An index into the spies array of the test below; the two must be kept in the same order.
        QTest::addColumn<int>("signal");
        QTest::newRow("添加副图") << "添加副图" << 0;
        QTest::newRow("移除副图") << "移除副图" << 1;
        QTest::newRow("添加到备标池") << "添加到备标池" << 2;
        QTest::newRow("添加到自选池") << "添加到自选池" << 3;
        QTest::newRow("买入交易") << "添加交易/买入交易" << 4;
        QTest::newRow("卖出交易") << "添加交易/卖出交易" << 5;
        QTest::newRow("清空记录") << "添加交易/清空记录" << 6;
    }
    void requestEntriesEmitTheirSignal()
    {
        QFETCH(QString, path);
        QFETCH(int, signal);
        Chart c;
        // Only the three trade entries need the period and crosshair; they are set for every row
        // so that one setup serves all.
        c.get()->setProperty("xPeriodId", 0);
        c.get()->setCrosshair(10, 5.0, c.at(10, 5.0).x(), c.at(10, 5.0).y());
        KChartWidget *w = c.get();
        QSignalSpy spies[] = {
            {w, &KChartWidget::requestAddSubchart},       {w, &KChartWidget::requestRemoveSubchart},
            {w, &KChartWidget::requestAddToBbc},          {w, &KChartWidget::requestAddToFavoritePool},
            {w, &KChartWidget::requestAddTradeBuy},       {w, &KChartWidget::requestAddTradeSell},
            {w, &KChartWidget::requestClearTradeRecords},
        };
        MenuScript menu;
        menu.choose = path;
        rightClick(w, QPoint(100, 100));
        // Every spy is checked, not just the expected one, so an entry wired to a second signal
        // also fails.
        for (int i = 0; i < int(std::size(spies)); ++i)
            QCOMPARE(spies[i].count(), i == signal ? 1 : 0);
    }

    // The check marks are recorded before the choice takes effect, so each menu shows the result
    // of the previous one: opening it to pick 后复权 finds 前复权 still checked.
    void adjustAndScaleChoices()
    {
        Chart c;
        KChartWidget *w = c.get();
        QSignalSpy front(w, &KChartWidget::frontAdjustToggled);
        QSignalSpy adjust(w, &KChartWidget::adjustTypeChanged);
        MenuScript menu;

        menu.choose = "复权/前复权";
        rightClick(w, QPoint(100, 100));
        QCOMPARE(w->currentAdjustType(), 1);
        QCOMPARE(front.count(), 1);
        QCOMPARE(front.at(0).at(0).toBool(), true);
        QCOMPARE(adjust.count(), 1);
        QCOMPARE(adjust.at(0).at(0).value<AdjustType>(), AdjustForward);

        menu.choose = "复权/后复权";
        rightClick(w, QPoint(100, 100));
        QVERIFY(menu.checked.contains("复权/前复权"));
        QCOMPARE(w->currentAdjustType(), 2);
        // frontAdjustToggled carries true for forward adjustment only; going on to backward
        // adjustment must report false.
        QCOMPARE(front.last().at(0).toBool(), false);

        menu.choose = "主图坐标/对数坐标";
        rightClick(w, QPoint(100, 100));
        QVERIFY(menu.checked.contains("复权/后复权"));
        QCOMPARE(w->priceScaleMode(), 1);
        menu.choose = "主图坐标/普通坐标";
        rightClick(w, QPoint(100, 100));
        QVERIFY(menu.checked.contains("主图坐标/对数坐标"));
        QCOMPARE(w->priceScaleMode(), 0);
    }

    // The entry is named after what it will do, so its text changes after each use. The menu is
    // opened a second time with no choice, just to read the new text.
    void overlaySwitchesFollowTheirState()
    {
        Chart c;
        KChartWidget *w = c.get();
        MenuScript menu;
        rightClick(w, QPoint(100, 100));
        QVERIFY(menu.shown.contains("隐藏指标"));
        QVERIFY(!menu.shown.contains("隐藏腊八线")); // bands not enabled
        QVERIFY(!menu.shown.contains("显示腊八线"));

        menu.choose = "隐藏指标";
        rightClick(w, QPoint(100, 100));
        menu.choose.clear();
        rightClick(w, QPoint(100, 100));
        QVERIFY(menu.shown.contains("显示指标"));

        w->setBandsEnabled(true);
        menu.choose = "隐藏腊八线";
        rightClick(w, QPoint(100, 100));
        menu.choose.clear();
        rightClick(w, QPoint(100, 100));
        QVERIFY(menu.shown.contains("显示腊八线"));

        // With the daily bands not visible the entry disappears altogether, although the bands are
        // still enabled and were switched off from the menu before.
        w->setDailyBandsVisible(false);
        rightClick(w, QPoint(100, 100));
        QVERIFY(!menu.shown.contains("显示腊八线"));
    }
};
KELVANE_TEST(ChartMenuTest)

#include "tst_chartmenu.moc"
