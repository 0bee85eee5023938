/*
 * Checks how a table delegate turns model roles into cell styling, first through the option it
 * fills and then through painted pixels. One data-driven test pins the arithmetic of the selection
 * tint. The other builds a one-row model and table, hands a fresh copy of one base option to the
 * delegate for each cell, and finally shows the table to sample its pixels.
 */
#include "testmain.h"

#include "coloredtableview.h"
#include "histroytablecolordelegate.h"

#include <QStandardItemModel>
#include <QTest>

namespace {
// Makes initStyleOption, protected in QStyledItemDelegate, callable from the test, so an option
// can be inspected without painting.
struct Probe : HistroyTableColorDelegate
{
    using HistroyTableColorDelegate::HistroyTableColorDelegate;
    using HistroyTableColorDelegate::initStyleOption;
};
} // namespace

class HistroyTableColorDelegateTest : public QObject
{
    Q_OBJECT

private slots:
    void selectionBlend_data()
    {
        QTest::addColumn<QColor>("cell");
        QTest::addColumn<QColor>("highlight");
        QTest::addColumn<QColor>("expected");
        // The expected values fit weights of 165 and 90 out of 255: blue is (100 * 165 + 51 * 90)
        // / 255 = 82.7, cut to 82. The cell's alpha of 40 does not carry over; the result is
        // opaque.
        QTest::newRow("integer division, opaque") << QColor(255, 0, 100, 40) << QColor(0, 255, 51)
                                                  << QColor(165, 90, 82, 255);
        QTest::newRow("white over black") << QColor(Qt::white) << QColor(Qt::black) << QColor(165, 165, 165);
    }
    void selectionBlend()
    {
        QFETCH(QColor, cell);
        QFETCH(QColor, highlight);
        QFETCH(QColor, expected);
        QCOMPARE(HistroyTableColorDelegate::selectionBlend(cell, highlight), expected);
    }

    // 涨跌 of a level-2 day: no fill, text moved right, a bar at the left in
    // the mark colour; a selected filled cell keeps a tint of its fill; the
    // date column takes the table's date colour.
    void energyCells()
    {
        QStandardItemModel model(1, 5);
        model.setData(model.index(0, 0), QStringLiteral("2024-01-02"));
        model.setData(model.index(0, 3), QStringLiteral("2500/2100"));
        // The blue fill is set so that its absence can be checked, in the option and on screen.
        model.setData(model.index(0, 3), QColor(Qt::blue), Qt::BackgroundRole);
        model.setData(model.index(0, 3), QColor(255, 0, 0), Qt::UserRole + 1);
        model.setData(model.index(0, 4), QColor(0, 200, 0), Qt::BackgroundRole);
        ColoredTableView table;
        table.setObjectName(QStringLiteral("tableView_limituphots"));
        table.setXDateColor(QColor(1, 2, 3));
        table.setModel(&model);
        // Declared after the table, so it is destroyed first and leaves its parent before the
        // table deletes its children.
        Probe delegate(&table);
        table.setItemDelegate(&delegate);
        table.resize(600, 120);

        QStyleOptionViewItem option;
        option.initFrom(&table);
        option.widget = &table;
        QStyleOptionViewItem hot(option);
        delegate.initStyleOption(&hot, model.index(0, 3));
        QVERIFY(HistroyTableColorDelegate::isHotMarkCell(option, model.index(0, 3)));
        QCOMPARE(hot.text, QStringLiteral("  2500/2100"));
        QCOMPARE(hot.displayAlignment, Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(hot.backgroundBrush.style(), Qt::NoBrush);

        QStyleOptionViewItem selected(option);
        selected.state |= QStyle::State_Selected;
        // Read before the call, since initStyleOption changes Highlight in this option's palette.
        const QColor highlight = selected.palette.color(QPalette::Highlight);
        delegate.initStyleOption(&selected, model.index(0, 4));
        QCOMPARE(selected.palette.color(QPalette::Inactive, QPalette::Highlight),
                 HistroyTableColorDelegate::selectionBlend(QColor(0, 200, 0), highlight));

        QStyleOptionViewItem date(option);
        delegate.initStyleOption(&date, model.index(0, 0));
        QCOMPARE(date.palette.color(QPalette::Text), QColor(1, 2, 3));

        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // visualRect uses viewport coordinates, hence the grab of the viewport and not of the
        // table.
        const QRect cell = table.visualRect(model.index(0, 3));
        const QImage shot = table.viewport()->grab().toImage();
        QCOMPARE(shot.pixelColor(cell.left() + 5, cell.center().y()), QColor(255, 0, 0));
        QVERIFY(shot.pixelColor(cell.right() - 2, cell.center().y()) != QColor(Qt::blue));
    }
};

KELVANE_TEST(HistroyTableColorDelegateTest)
#include "tst_histroytablecolordelegate.moc"
