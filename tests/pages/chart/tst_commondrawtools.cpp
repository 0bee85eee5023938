/*
 * Exercises the chart's configurable drawing tools from the catalogue of tool ids, through
 * cleaning and storing a chosen list, to the dialog that edits it and the prompt before drawings
 * are cleared. No test waits for a user: DialogScript swaps the dialog runner for a function that
 * works the widgets and returns the result code, and SteppingPrompts answers the confirmation. The
 * expected lists rest on the catalogue's ids and their order, so a change to the catalogue shows
 * up in several tests at once.
 */
#include "testmain.h"

#include "chartservice.h"
#include "chartview.h"
#include "commondrawtoolconfigdialog.h"
#include "commondrawtools.h"
#include "kchartwidget.h"
#include "kchartwidget_menu.h"
#include "scriptedprompts.h"

#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidgetItem>
#include <QPixmap>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Runs the dialog through the test's hands instead of an event loop.
class DialogScript
{
public:
    // Installing the new runner and keeping the old one happen in one step, since setDialogRunner
    // returns the runner it replaces. The hands are copied into the runner, but whatever they
    // capture by reference must outlive this object.
    explicit DialogScript(std::function<int(CommonDrawToolConfigDialog *)> hands)
        : previous(ChartMenus::setDialogRunner([hands](QDialog *d) {
            // A dialog of another type is answered with Rejected and the hands are not called, so
            // an unexpected dialog cannot be mistaken for an accepted one.
            auto *dialog = qobject_cast<CommonDrawToolConfigDialog *>(d);
            return dialog ? hands(dialog) : int(QDialog::Rejected);
        }))
    {
    }
    // Puts the earlier runner back at the end of the scope, also when a failed check returns
    // early, so one test's hands do not reach the next test.
    ~DialogScript() { ChartMenus::setDialogRunner(std::move(previous)); }

private:
    // Held for the destructor, which moves it back into place.
    ChartMenus::DialogRunner previous;
};

// Reads the tool ids in row order from Qt::UserRole, so comparisons cover both content and order
// and do not depend on the shown names.
QList<int> idsOf(const QListWidget *list)
{
    QList<int> ids;
    for (int row = 0; row < list->count(); ++row)
        ids << list->item(row)->data(Qt::UserRole).toInt();
    return ids;
}

// Replaces the selection instead of adding to it. Each row must exist, because item() returns null
// for a row out of range and the result is used at once.
void select(QListWidget *list, const QList<int> &rows)
{
    // Without this, items left selected by an earlier step would move along with the wanted ones.
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

// Finds a button by its exact label, including the arrow and the space, and returns null when none
// matches. The callers click the result directly, so the label given must be one the dialog has.
QPushButton *button(QDialog *d, const QString &text)
{
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot with a _data partner once for
// each row of it. Each slot builds its own dialog, settings or chart, so none depends on an
// earlier one.
class CommonDrawToolsTest : public QObject
{
    Q_OBJECT
private slots:
    void catalogue()
    {
        const QVector<DrawingToolInfo> tools = drawingToolCatalog();
        QList<int> ids;
        for (const DrawingToolInfo &t : tools) {
            ids << t.id;
            QVERIFY2(t.iconPath.startsWith(QStringLiteral(":/icon/svg/drawing/")), qPrintable(t.iconPath));
            QVERIFY2(QFile::exists(t.iconPath), qPrintable(t.iconPath));
            // An existing path does not prove a usable icon; rendering it in a colour at 16 by 16
            // shows that the themed loader gets a picture out of it.
            QVERIFY(!loadThemedIcon(t.iconPath, Qt::red, QSize(16, 16)).pixmap(16, 16).isNull());
        }
        // The order counts as well as the set: the dialog lists tools in this order. Id 10 is a
        // gap, so the tests use it as an unknown id.
        QCOMPARE(ids, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 100}));
        QCOMPARE(tools.first().name, QStringLiteral("线段"));
        QCOMPARE(tools.last().name, QStringLiteral("清理绘图"));
        QCOMPARE(drawToolIndex().value(11).name, QStringLiteral("文本"));
        QVERIFY(!drawToolIndex().contains(10));
    }

    void sanitize_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<int>>("kept");
        // The first of repeated ids keeps its place: of 11, 4, 11, 10, 2 the second 11 goes as a
        // repeat and 10 as unknown, which leaves 11, 4, 2 in the order given, not sorted.
        QTest::newRow("unknown and repeated ids go") << QList<int>{11, 4, 11, 10, 2} << QList<int>{11, 4, 2};
        QTest::newRow("clear tool is a tool") << QList<int>{100, 0, -1, 12} << QList<int>{100};
        QTest::newRow("empty") << QList<int>{} << QList<int>{};
    }
    void sanitize()
    {
        QFETCH(QList<int>, ids);
        QFETCH(QList<int>, kept);
        QCOMPARE(sanitizeCommonDrawTools(ids), kept);
    }

    void storedLists()
    {
        QTemporaryDir dir;
        QSettings s(dir.filePath(QStringLiteral("chart.ini")), QSettings::IniFormat);
        const QString key = QStringLiteral("StoneRoom/CommonDrawTools");
        // With no key stored, the load returns the default tools and also writes them, so a mere
        // read changes the settings.
        QCOMPARE(loadCommonDrawTools(&s, key), (QList<int>{1, 2, 4, 11}));
        QCOMPARE(s.value(key).toStringList(), (QStringList{"1", "2", "4", "11"})); // saved at once

        // Shows the parsing of stored text: "x" is no number and goes, " 3 " is trimmed to 3, the
        // second 9 is a repeat and 10 is unknown, which leaves 9 and 3.
        s.setValue(key, QStringList{"9", "x", " 3 ", "9", "10"});
        QCOMPARE(loadCommonDrawTools(&s, key), (QList<int>{9, 3}));
        s.setValue(key, QStringList{"10"});
        QCOMPARE(loadCommonDrawTools(&s, key), QList<int>()); // present but empty stays empty
        saveCommonDrawTools(&s, key, {100, 5});
        // Reads through a second QSettings on the same path. Qt shares the pending values of one
        // file between such objects in a process, so this proves the key and format, not that the
        // file has been written.
        QSettings again(dir.filePath(QStringLiteral("chart.ini")), QSettings::IniFormat);
        QCOMPARE(again.value(key).toStringList(), (QStringList{"100", "5"}));
    }

    void dialogLayout()
    {
        // The dialog itself keeps repeats as given; they are removed on the way out of
        // runCommonDrawToolDialog, as the cleaning row of runDialog shows.
        CommonDrawToolConfigDialog d(drawingToolCatalog(), {11, 4, 11, 10});
        QCOMPARE(d.windowTitle(), QStringLiteral("配置常用绘图工具"));
        QCOMPARE(d.size(), QSize(520, 360));
        QCOMPARE(idsOf(d.addedList()), (QList<int>{11, 4, 11})); // the repeated one twice, 10 not at all
        // The catalogue without the added ids, still in catalogue order.
        QCOMPARE(idsOf(d.notAddedList()), (QList<int>{1, 2, 3, 5, 6, 7, 8, 9, 100}));
        const QListWidgetItem *text = d.addedList()->item(0);
        QCOMPARE(text->text(), QStringLiteral("文本"));
        QCOMPARE(text->toolTip(), QStringLiteral("文本"));
        QVERIFY(!text->icon().isNull());
        QCOMPARE(d.addedList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    // Accepting returns true only for a list that changed; the list passed in
    // is replaced then.
    void runDialog_data()
    {
        QTest::addColumn<QList<int>>("tools");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QList<int>>("result");
        QTest::newRow("accepted unchanged") << QList<int>{1, 2, 4, 11} << "accept" << false << QList<int>{1, 2, 4, 11};
        // The move changes the dialog's own lists, but the caller's list must stay as it was
        // because the dialog was rejected.
        QTest::newRow("cancelled after a move") << QList<int>{1, 2} << "move out first, cancel" << false
                                                << QList<int>{1, 2};
        // Moving row 0 out leaves 2, 4 and puts 1 at the end of the other list; moving it back
        // appends it, giving 2, 4, 1. The same tools in another order count as a change.
        QTest::newRow("out and back in: new order") << QList<int>{1, 2, 4} << "move out first, back in" << true
                                                    << QList<int>{2, 4, 1};
        // Nothing is touched in the dialog, yet the cleaned 11, 4 differs from the list passed in,
        // so the call reports a change.
        QTest::newRow("unknown and repeated ids cleaned") << QList<int>{11, 4, 11, 10} << "accept" << true
                                                          << QList<int>{11, 4};
        QTest::newRow("clear tool added") << QList<int>{1} << "add clear" << true << QList<int>{1, 100};
    }
    void runDialog()
    {
        QFETCH(QList<int>, tools);
        QFETCH(QString, action);
        QFETCH(bool, changed);
        QFETCH(QList<int>, result);
        // Captures the fetched values by reference, which works because they are declared before
        // the script and so outlive it.
        DialogScript script([&](CommonDrawToolConfigDialog *d) {
            QListWidget *in = d->notAddedList();
            QListWidget *out = d->addedList();
            if (action.startsWith(QLatin1String("move out first"))) {
                select(out, {0});
                button(d, QStringLiteral("< 移出"))->click();
                if (action.endsWith(QLatin1String("cancel")))
                    return int(QDialog::Rejected);
                const int row = in->count() - 1; // appended at the end
                select(in, {row});
                button(d, QStringLiteral("移入 >"))->click();
            } else if (action == QLatin1String("add clear")) {
                // With only tool 1 added, the last row left is the catalogue's last entry, 100,
                // the clear tool.
                select(in, {in->count() - 1});
                button(d, QStringLiteral("移入 >"))->click();
            }
            return int(QDialog::Accepted);
        });
        QList<int> list = tools;
        QCOMPARE(runCommonDrawToolDialog(nullptr, list), changed);
        QCOMPARE(list, result);
    }

    // 清理绘图 clears the drawings the user was asked about: when another
    // stock's came, or the view went, while the question was open, nothing
    // is cleared.
    void clearTakesTheDrawingsAskedAbout_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing meanwhile: cleared") << "";
        QTest::newRow("another stock's drawings came: kept") << "reload";
        QTest::newRow("the view went: nothing done") << "gone";
    }
    void clearTakesTheDrawingsAskedAbout()
    {
        QFETCH(QString, meanwhile);
        // Held by pointer so that the prompt can destroy the host, and the view with it, in the
        // middle of the question.
        auto host = std::make_unique<QWidget>();
        ChartService service;
        ChartView *view = service.createView(QStringLiteral("test_main"), host.get());
        KChartWidget *chart = view->chartWidget();
        const QJsonObject line{{"type", "hline"}, {"price", 10.0}};
        chart->loadDrawings(QJsonArray{line});
        const QJsonArray theirs = QJsonArray{QJsonObject{{"type", "hline"}, {"price", 12.0}}};
        SteppingPrompts prompts;
        // The answer is yes in each row, so where nothing is cleared the reason is what happened
        // meanwhile, not a refusal.
        prompts.queueConfirm(true);
        if (meanwhile == "reload")
            prompts.meanwhile = [&] { chart->loadDrawings(theirs); };
        else if (meanwhile == "gone")
            prompts.meanwhile = [&] { host.reset(); };

        QCOMPARE(confirmClearDrawings(nullptr, view), meanwhile.isEmpty());
        // The question was asked once in each case, so a false result does not come from skipping
        // the prompt.
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
        // The view and its chart went with the host, so both pointers are dangling here and must
        // not be used.
        if (meanwhile == "gone")
            return;
        const QJsonArray left = chart->drawingsToJson();
        if (meanwhile.isEmpty()) {
            QVERIFY(left.isEmpty());
            return;
        }
        QCOMPARE(left.size(), 1);
        // The price tells the two sets apart: 10 is the line asked about, 12 the one loaded during
        // the question.
        QCOMPARE(left.at(0)["price"].toDouble(), 12.0);
    }

    // A double click moves every selected item of its list, in list order,
    // to the end of the other; nothing selected moves nothing.
    void doubleClickMovesTheSelection()
    {
        CommonDrawToolConfigDialog d(drawingToolCatalog(), {1, 2});
        QListWidget *in = d.notAddedList();
        select(in, {0, 2, 3}); // 3, 5, 6
        // Emitted by hand on row 2, while rows 0 and 3 are selected too: the move follows the
        // selection, not just the item clicked.
        emit in->itemDoubleClicked(in->item(2));
        QCOMPARE(d.addedIds(), (QList<int>{1, 2, 3, 5, 6}));
        QCOMPARE(idsOf(in), (QList<int>{4, 7, 8, 9, 11, 100}));
        in->clearSelection();
        button(&d, QStringLiteral("移入 >"))->click();
        QCOMPARE(d.addedIds().size(), 5);
        select(d.addedList(), {0});
        emit d.addedList()->itemDoubleClicked(d.addedList()->item(0));
        QCOMPARE(d.addedIds(), (QList<int>{2, 3, 5, 6}));
        // Tool 1 lands at the end, after 100, and does not return to its catalogue place.
        QCOMPARE(idsOf(in).last(), 1);
    }
};

KELVANE_TEST(CommonDrawToolsTest)

#include "tst_commondrawtools.moc"
