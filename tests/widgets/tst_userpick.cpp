#include "testmain.h"
#include "globals.h"
#include "userpick.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A table of codes, one a row, in a window with a line edit to come from.
struct Table
{
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    QTableView *view = new QTableView(&window);
    QStringListModel model;

    explicit Table(const QStringList &codes)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(view);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        fill(codes);
        view->setModel(&model);
    }
    // A refill as the pages make it: one reset with the new rows.
    void fill(const QStringList &codes) { model.setStringList(codes); }
    QString codeAt(int row) const { return model.stringList().value(row); }
    UserPick::CodeAtRow codes() const
    {
        return [this](int row) { return codeAt(row); };
    }
    QString currentCode() const
    {
        const QModelIndex current = view->currentIndex();
        return current.isValid() ? codeAt(current.row()) : QString();
    }
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        return QTest::qWaitForWindowActive(&window) && QTest::qWaitFor([this] { return edit->hasFocus(); });
    }
    // The focus comes back to the table without a click: Tab.
    bool tabIn()
    {
        view->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([this] { return view->hasFocus(); });
    }
};

} // namespace

class UserPickTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt makes the first row current on a focus-in without a click; a
    // watched table does not, before or after a refill.
    void focusInMakesNoRowCurrent_data()
    {
        QTest::addColumn<bool>("watched");
        QTest::addColumn<bool>("refilled");
        QTest::addColumn<QString>("current");
        QTest::newRow("control: unwatched, Qt's own focus-in") << false << false << "600000";
        QTest::newRow("watched") << true << false << "";
        QTest::newRow("watched, after a refill") << true << true << "";
    }
    void focusInMakesNoRowCurrent()
    {
        QFETCH(bool, watched);
        QFETCH(bool, refilled);
        QFETCH(QString, current);
        Table t({QStringLiteral("600000"), QStringLiteral("000001")});
        if (watched)
            UserPick::watch(t.view, t.codes());
        QSignalSpy changes(t.view->selectionModel(), &QItemSelectionModel::currentRowChanged);
        QVERIFY(t.show());
        if (refilled)
            t.fill({QStringLiteral("000001"), QStringLiteral("600000")});
        QVERIFY(t.tabIn());
        QCOMPARE(t.currentCode(), current);
        QCOMPARE(changes.size(), current.isEmpty() ? 0 : 1);
    }

    // A refill keeps the user's stock current wherever its row went, and
    // says nothing; a stock gone leaves no current row, and none comes back
    // on the next focus-in. A key the user types still announces.
    void refillKeepsTheUsersStockQuietly()
    {
        Table t({QStringLiteral("600000"), QStringLiteral("000001"), QStringLiteral("300750")});
        UserPick::watch(t.view, t.codes());
        QVERIFY(t.show());
        QSignalSpy changes(t.view->selectionModel(), &QItemSelectionModel::currentRowChanged);
        t.view->setCurrentIndex(t.model.index(1, 0)); // the user's pick
        QCOMPARE(changes.size(), 1);
        QCOMPARE(UserPick::keptCode(t.view), QStringLiteral("000001"));

        t.fill({QStringLiteral("300750"), QStringLiteral("600519"), QStringLiteral("600000"), QStringLiteral("000001")});
        QCOMPARE(t.currentCode(), QStringLiteral("000001"));
        QCOMPARE(t.view->currentIndex().row(), 3);
        QVERIFY(t.view->selectionModel()->isRowSelected(3, QModelIndex()));
        QCOMPARE(changes.size(), 1);

        // A sort that moves rows: the stock stays current.
        t.model.sort(0, Qt::DescendingOrder);
        QCOMPARE(t.currentCode(), QStringLiteral("000001"));
        QCOMPARE(changes.size(), 1);

        // Down from the kept row, not from the top.
        QVERIFY(t.tabIn());
        QCOMPARE(t.currentCode(), QStringLiteral("000001"));
        QTest::keyClick(t.view, Qt::Key_Up);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(t.currentCode(), QStringLiteral("300750"));

        t.fill({QStringLiteral("600519"), QStringLiteral("600000")});
        QVERIFY(!t.view->currentIndex().isValid());
        QVERIFY(UserPick::keptCode(t.view).isEmpty());
        QVERIFY(!t.view->selectionModel()->hasSelection());
        t.edit->setFocus();
        QVERIFY(t.tabIn());
        QVERIFY(!t.view->currentIndex().isValid());
        // The stock back in a later refill: the user moved on, nothing is
        // made current.
        t.fill({QStringLiteral("300750"), QStringLiteral("600000")});
        QVERIFY(!t.view->currentIndex().isValid());
        QCOMPARE(changes.size(), 2);
    }

    // A click on the row already current (kept by a refill, or the user's
    // pick before another stock was picked elsewhere) picks it again when
    // the order box holds another stock; the row does not change, so only
    // the watch can say so.
    void clickOnTheCurrentRow_data()
    {
        QTest::addColumn<bool>("picksAgain");
        QTest::addColumn<QString>("box"); // the order box's stock
        QTest::addColumn<int>("announced");
        QTest::newRow("another stock in the order box") << true << "600000" << 1;
        QTest::newRow("its stock in the order box already") << true << "000001" << 0;
        QTest::newRow("control: the table handles clicks itself") << false << "600000" << 0;
    }
    void clickOnTheCurrentRow()
    {
        QFETCH(bool, picksAgain);
        QFETCH(QString, box);
        QFETCH(int, announced);
        Table t({QStringLiteral("600000"), QStringLiteral("000001"), QStringLiteral("300750")});
        UserPick::watch(t.view, t.codes(),
                        picksAgain ? UserPick::ClickOnCurrent::PicksAgain : UserPick::ClickOnCurrent::Ignored);
        QVERIFY(t.show());
        t.view->setCurrentIndex(t.model.index(1, 0));
        currentTrade.code = box;
        QSignalSpy changes(t.view->selectionModel(), &QItemSelectionModel::currentRowChanged);
        QSignalSpy currents(t.view->selectionModel(), &QItemSelectionModel::currentChanged);
        QTest::mouseClick(t.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          t.view->visualRect(t.model.index(1, 0)).center());
        QCOMPARE(changes.size(), announced);
        QCOMPARE(currents.size(), announced);
        if (announced)
            QCOMPARE(changes.first().first().toModelIndex().row(), 1);
        // A click on another row is a new current row, as always.
        QTest::mouseClick(t.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          t.view->visualRect(t.model.index(2, 0)).center());
        QCOMPARE(changes.size(), announced + 1);
        currentTrade = Trade();
    }

    void keepCurrentByCode()
    {
        Table t({QStringLiteral("600000"), QStringLiteral("000001")});
        QSignalSpy changes(t.view->selectionModel(), &QItemSelectionModel::currentRowChanged);
        QVERIFY(UserPick::keepCurrent(t.view, QStringLiteral("000001"), t.codes()));
        QCOMPARE(t.view->currentIndex().row(), 1);
        QVERIFY(!UserPick::keepCurrent(t.view, QStringLiteral("600519"), t.codes()));
        QVERIFY(!t.view->currentIndex().isValid());
        QVERIFY(!UserPick::keepCurrent(t.view, QString(), t.codes()));
        QCOMPARE(changes.size(), 0);
        // Set to none counts as set: Qt's focus-in leaves it alone.
        QVERIFY(t.show());
        QVERIFY(t.tabIn());
        QVERIFY(!t.view->currentIndex().isValid());
    }
};

KELVANE_TEST(UserPickTest)

#include "tst_userpick.moc"
