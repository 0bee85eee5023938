#pragma once

// The tactic-pool tree as the training room hosts it, on a store and a tree
// file in the test's program folder.

#include "customtreewidgetitem.h"
#include "diskfull.h"
#include "favorites.h"

#include <QDialog>
#include <QDrag>
#include <QMap>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

// The tree with its seams reachable.
class ScriptedPrompts;

class TestFavorites : public Favorites
{
    Q_OBJECT
public:
    using Favorites::Favorites;
    using QTreeWidget::indexFromItem;
    using Favorites::dragEnterEvent;
    using Favorites::dragLeaveEvent;
    using Favorites::dragMoveEvent;
    using Favorites::dropEvent;
    using Favorites::dragItem;
    using Favorites::dropAbove;
    using Favorites::dropIndex;

    void setDropLine(const QModelIndex &index, bool above)
    {
        dropIndex = index;
        dropAbove = above;
        viewport()->update();
    }

    // Bytes the next save writes before its device fails; -1 writes all.
    int failWriteAfter = -1;
    // Runs the tree's dialogs in place of exec(); unset answers 0 at once.
    std::function<int(QDialog *)> onDialog;
    // Drags are recorded, not run: each one's MIME formats and bytes, its
    // image size and hot spot.
    struct Drag
    {
        QMap<QString, QByteArray> data;
        QString text;
        QSize image;
        QPoint hotSpot;
    };
    QList<Drag> drags;
    // Drops arrive as from this tree (its own drags) when set.
    bool dropsFromSelf = false;

protected:
    Qt::DropAction execDrag(QDrag *drag) override
    {
        Drag d;
        for (const QString &format : drag->mimeData()->formats())
            d.data.insert(format, drag->mimeData()->data(format));
        d.text = drag->mimeData()->text();
        d.image = drag->pixmap().size();
        d.hotSpot = drag->hotSpot();
        drags << d;
        drag->deleteLater();
        return Qt::IgnoreAction;
    }
    QObject *dropSource(const QDropEvent *event) const override
    {
        return dropsFromSelf ? const_cast<TestFavorites *>(this) : Favorites::dropSource(event);
    }

    int execDialog(QDialog *dialog) override { return onDialog ? onDialog(dialog) : 0; }

    // With failWriteAfter set, the tree file is written on a disk that is
    // full after that many bytes.
    bool writeTreeBytes(const QString &path, const QByteArray &bytes, QString *error) override
    {
        if (failWriteAfter < 0)
            return Favorites::writeTreeBytes(path, bytes, error);
        TestSupport::FileSizeLimit limit{rlim_t(failWriteAfter)};
        return Favorites::writeTreeBytes(path, bytes, error);
    }
};

// A plain widget hosting the tree: header hidden, one stretched column. The
// store is opened first (when it is not open); destroying the host destroys
// the tree, which closes the store and writes the tree file.
class FavHost
{
public:
    FavHost();
    ~FavHost();
    TestFavorites *tree = nullptr;
    QWidget *widget() { return host.get(); }

private:
    std::unique_ptr<QWidget> host;
};

namespace FavFixture {

QString treeFile();  // <program>/data/fav.xml
QString storeFile(); // <program>/data/fav.sqlite3
bool openStore();
// A fresh start: no tree file or store, the stock database made and open,
// the tree file xml, the store open.
bool freshStores(const QByteArray &xml);
// 根 (0, shared as "s-1") > 池 (1: 600000 on 2024-05-06, 000001 on
// 2024-05-07) > 子 (2: 300750); 根 > 空 (3), on fresh stores.
bool freshSharedPoolStores();
// The stock table holds 600000 浦发银行, 000001 平安银行 and 300750 宁德时代.
void fillStockMap();
// 根 (0) > 池 (1: 000001 平安银行 on 2024-05-07), on fresh stores, with the
// stock table filled.
bool freshPoolOfOneStock();
// The tactic selection and pending stock as at start; both stores closed.
void resetSelectionAndStores();
// Writes the tree file as it stands.
void writeTreeFile(const QByteArray &xml);
QByteArray readFile(const QString &path);

// A row in pool id's table (created when missing); its row id, 0 on failure.
struct Row
{
    QString code;
    QString name;
    QString startDay;
    QString endDay;
    QString trades;
    QString plan;
    QVariant sortOrder; // null: NULL
    QString markColor;
};
int addRow(int poolId, const Row &row);

// The entry with this text in the menu or its sub-menus; null for none.
QAction *entry(QMenu *menu, const QString &text);
// Runs the tree's menu entry of this text (fails the test without one).
void run(Favorites *tree, const QString &text);
// The first column of a query on the store, row by row.
QStringList column(const QString &sql);

// The node whose name (or leaf text) is text, searched depth first.
CustomTreeWidgetItem *find(QTreeWidget *tree, const QString &text);
// The texts of item's children.
QStringList childTexts(QTreeWidgetItem *item);
// Whether item's icon is the SVG at path tinted with colour at size.
bool iconIs(QTreeWidgetItem *item, const QString &path, const QColor &colour, const QSize &size);

// A pool element for a tree file: Name, Id, Num 0, Type 0, Desc, MarkColor,
// Shared 0, Expand 0, Check 1, with attrs replacing these (a null value
// leaves the attribute out) or adding to them.
QByteArray pool(int id, const QString &name, const QByteArray &children = QByteArray(),
                const QVariantMap &attrs = QVariantMap());
// A tree file of these top-level elements.
QByteArray treeXml(const QByteArray &pools);
// A tree file of one chain of pools: each of depth pools the only child of
// the one before, ids 0, 1, ..., named "层1", "层2", ...
QByteArray chainXml(int depth);

// The test function running now, with its data row, runs again in a child
// process of this test program, so that a crash is a failed row instead of
// the end of the run. The child's stack is stackKiB (Windows gives a
// program's main thread 1 MB; 0 keeps the system's). Sanitizer builds keep
// the system's: their frames are several times larger.
struct ChildRun
{
    bool passed = false;
    QByteArray output; // its last lines, for the failure message
};
ChildRun runRowInChild(const QObject *test, int stackKiB);
// True inside that child.
bool inChildRun();

// Every box the prompts were asked for, as "title:text".
QStringList titledMessages(const ScriptedPrompts &prompts);

} // namespace FavFixture
