#pragma once

// Shared pieces of the watchlist tests: pool files in the test's program
// folder, a small stock table, a shown panel of a chosen size and synthetic
// mouse gestures.

#include "clock.h"
#include "favoritepooltablewidget.h"
#include "globals.h"
#include "globalfavoritepanel.h"
#include "stocktable.h"
#include "watchpoolfiles.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QDrag>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QReadWriteLock>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include <memory>

namespace WatchlistTest {

// Writes the file bytes as they stand (no line ends added).
inline void writeRaw(const QString &block, const QByteArray &bytes)
{
    QDir().mkpath(GlobalFavoritePanel::poolsDirPath());
    QFile f(poolFilePath(block));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline QByteArray readRaw(const QString &block)
{
    QFile f(poolFilePath(block));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's lines, CR LF or LF, blank ones left out.
inline QStringList rawLines(const QString &block)
{
    return trimmedTextLines(QString::fromUtf8(readRaw(block)));
}

// A pool file of block lines, one per code.
inline void writePool(const QString &block, const QStringList &codes)
{
    QByteArray bytes;
    for (const QString &code : codes)
        bytes += (tdxBlockLine(code).isEmpty() ? code : tdxBlockLine(code)).toUtf8() + '\n';
    writeRaw(block, bytes);
}

// n codes 600000, 600001, …
inline QStringList codeRange(int n, int first = 600000)
{
    QStringList codes;
    for (int i = 0; i < n; ++i)
        codes << QString::number(first + i);
    return codes;
}

// Removes every pool file, the default one too.
inline void emptyPoolsFolder()
{
    QDir(GlobalFavoritePanel::poolsDirPath()).removeRecursively();
    QDir().mkpath(GlobalFavoritePanel::poolsDirPath());
}

struct FixtureStock
{
    QString code;
    QString name;
    float inc = 0;
    float price = 0;
    float preclose = 0;
    QString concept;
};

inline void setStocks(const QVector<FixtureStock> &stocks)
{
    std::vector<Stock> records;
    int id = 1;
    for (const FixtureStock &fs : stocks) {
        Stock s;
        s.id = id++;
        s.code = fs.code;
        s.name = fs.name;
        s.inc = fs.inc;
        s.currentPrice = fs.price;
        s.preclose = fs.preclose;
        s.nvt1arrs = fs.concept;
        records.push_back(std::move(s));
    }
    replaceStockTable(std::move(records), size_t(id));
}

// Where resetWatchlist pins the monotonic clock, which times the sort hold.
constexpr qint64 m0 = 1000000;

// A clean start for each test: no pool files, no settings, no stocks, the
// wall clock pinned (an invalid time unpins it) and the monotonic one at m0.
inline void resetWatchlist(const QDateTime &pinnedNow = QDateTime(QDate(2024, 3, 1), QTime(10, 0)))
{
    emptyPoolsFolder();
    tradeSettings->clear();
    setStocks({});
    Clock::pin(pinnedNow);
    Clock::pinMonotonic(m0);
}

inline void unpinClocks()
{
    Clock::pin(QDateTime());
    Clock::pinMonotonic(-1);
}

// A panel shown at a size where each table holds rowsPerPage rows.
template <typename Panel = GlobalFavoritePanel>
std::unique_ptr<Panel> shownPanel(int rowsPerPage = 10, int width = 900)
{
    auto panel = std::make_unique<Panel>();
    // Header 30, rows 23 at scale 1, no frame.
    panel->resize(width, 30 + 23 * rowsPerPage);
    panel->show();
    if (!QTest::qWaitForWindowExposed(panel.get()))
        return nullptr;
    // Active, so that focus moves between the tables.
    panel->activateWindow();
    if (!QTest::qWaitForWindowActive(panel.get()))
        return nullptr;
    panel->ensureLoaded();
    QApplication::processEvents();
    return panel;
}

// The block names of the columns, in column order.
inline QStringList blockOrder(const GlobalFavoritePanel &panel)
{
    QStringList blocks;
    for (const WatchPoolRecord &r : panel.poolRecords())
        blocks << r.blockName;
    return blocks;
}

inline FavoritePoolTableWidget *tableOf(const GlobalFavoritePanel &panel, int pool)
{
    return panel.poolRecords().at(pool).table;
}

inline QStringList columnTexts(const QTableWidget *table, int column = 0)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << (table->item(r, column) ? table->item(r, column)->text() : QString());
    return texts;
}

inline QPoint rowCentre(const QTableWidget *table, int row)
{
    return table->visualRect(table->model()->index(row, 0)).center();
}

// A mouse event sent straight to the widget, with the buttons held.
inline void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

// Presses on a row of from, moves to a point of another widget (in its
// coordinates) and releases there, the way the table sees the gesture.
inline void dragRow(FavoritePoolTableWidget *from, int row, QWidget *over, const QPoint &at, bool release = true)
{
    QWidget *vp = from->viewport();
    const QPoint press = rowCentre(from, row);
    sendMouse(vp, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // Past the start distance first, then over the target.
    sendMouse(vp, QEvent::MouseMove, press + QPoint(0, QApplication::startDragDistance() + 1), Qt::NoButton,
              Qt::LeftButton);
    const QPoint there = vp->mapFromGlobal(over->mapToGlobal(at));
    sendMouse(vp, QEvent::MouseMove, there, Qt::NoButton, Qt::LeftButton);
    if (release)
        sendMouse(vp, QEvent::MouseButtonRelease, there, Qt::LeftButton, Qt::NoButton);
}

// Drags a row of a plain table (the side pop-up's) above its first row
// and drops it there, within the table.
inline void dragRowToTop(QTableWidget *table, int from)
{
    QWidget *vp = table->viewport();
    const QPoint press = rowCentre(table, from);
    sendMouse(vp, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseMove, press - QPoint(0, QApplication::startDragDistance() + 1), Qt::NoButton,
              Qt::LeftButton);
    const QPoint top = rowCentre(table, 0) - QPoint(0, 5);
    sendMouse(vp, QEvent::MouseMove, top, Qt::NoButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, top, Qt::LeftButton, Qt::NoButton);
}

// A quote lifts 600003 to the top of a pool sorted by change, and with it
// 600002 when both.
inline void liftQuotes(bool both)
{
    QWriteLocker lock(&stockTableLock);
    stockMap.at("600003").inc = 9.f;
    if (both)
        stockMap.at("600002").inc = 8.f;
}

// Sends a drop of data to a widget of the panel; true when it was taken.
inline bool dropOn(QWidget *target, QMimeData *data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A panel whose stock drags are recorded instead of run.
// Rows of the sort-then-Delete check, for a table of `pageRows` rows a
// page: 600000 is clicked, then sorted to row 3 or off the page.
inline void addSortThenDeleteRows(int pageRows)
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QStringList>("file");
    QTest::newRow("涨幅 header") << "header" << pageRows << 3 << QStringList{"600001", "600002", "600003"};
    QTest::newRow("automatic sort") << "auto" << pageRows << 3 << QStringList{"600001", "600002", "600003"};
    QTest::newRow("涨幅 header, sorted off the page")
        << "header" << 2 << -1 << QStringList{"600000", "600001", "600002", "600003"};
    QTest::newRow("automatic sort, sorted off the page")
        << "auto" << 2 << -1 << QStringList{"600000", "600001", "600002", "600003"};
}

// 600000 to 600003 with 涨幅 1, 3, 2 and 5.
inline void setSortStocks()
{
    setStocks({{"600000", "A", 1.0f, 10, 9.9f},
               {"600001", "B", 3.0f, 10, 9.7f},
               {"600002", "C", 2.0f, 10, 9.8f},
               {"600003", "D", 5.0f, 10, 9.5f}});
}

// A click on the 涨幅 header, as the user sorts.
inline void clickPctHeader(QTableWidget *table)
{
    QHeaderView *header = table->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
}

class RecordingPanel : public GlobalFavoritePanel
{
public:
    QList<QByteArray> payloads;

protected:
    Qt::DropAction execDrag(QDrag *drag) override
    {
        payloads << drag->mimeData()->data(QStringLiteral("application/x-kelvane-fav-stock"));
        return Qt::IgnoreAction;
    }
};

} // namespace WatchlistTest
