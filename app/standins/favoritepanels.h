#pragma once

// Stand-ins for the two watchlist views and the side dock tag, until the
// watchlist pools are built: the members and signals the main window's
// watchlist docks use (building the docks, their sizes and restore, the
// Insert key and the handlers of these signals), with a plain look.
//
// The pools live in memory only: setPools names them (block name, display
// name) and the first pool becomes active; nothing is read or written.
// The dock tag is the real one in all but its colours.
//
// GUI thread only.

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QLabel;
class QListWidget;

// All pools side by side, docked below the page tabs.
class GlobalFavoritePanel : public QWidget
{
    Q_OBJECT
public:
    explicit GlobalFavoritePanel(QWidget *parent = nullptr);

    // Empty when there is no active pool.
    QString activeBlockName() const;
    QString activeDisplayName() const;
    // False without an active pool or when the code is there already.
    bool addCodeToActivePool(const QString &code);
    // Loads the pools at the first call only.
    void ensureLoaded();
    void reloadPoolTables();
    void refreshVisibleQuotes() {}
    // Moves the active pool by delta, held inside the pools.
    void switchActivePoolBy(int delta, bool focusTable);

    // Stand-in only: the pools (block, display) and their codes.
    void setPools(const QVector<QPair<QString, QString>> &pools);
    QStringList codesOf(const QString &blockName) const { return codes.value(blockName); }
    int loadCount() const { return loads; }
    int reloadCount() const { return reloads; }

signals:
    void closeRequested();
    void activePoolChanged(const QString &blockName, const QString &displayName);
    void stockActivated(const QString &code, const QString &name, const QString &marketHint);
    void replayRequested(const QString &code, const QString &name);

private:
    void showActive();

    QVector<QPair<QString, QString>> pools;
    QMap<QString, QStringList> codes;
    int active = -1;
    int loads = 0;
    int reloads = 0;
    bool loaded = false;
    QLabel *titleLabel = nullptr;
    QListWidget *list = nullptr;
};

// The active pool as one list, docked at the left edge.
class ActiveFavoriteSidePopup : public QWidget
{
    Q_OBJECT
public:
    explicit ActiveFavoriteSidePopup(QWidget *parent = nullptr);

    void setPool(const QString &blockName, const QString &displayName);
    void clearPool();
    void reloadRows() { ++reloads; }
    void refreshQuotes() {}
    // The width its columns need.
    int preferredWidth() const;

    QString blockName() const { return shownBlock; }
    QString displayName() const { return shownDisplay; }
    int reloadCount() const { return reloads; }

signals:
    void closeRequested();
    void poolContentChanged(const QString &blockName);
    void relativePoolSwitchRequested(int delta);
    void stockActivated(const QString &code, const QString &name, const QString &marketHint);
    void replayRequested(const QString &code, const QString &name);

private:
    QString shownBlock;
    QString shownDisplay;
    int reloads = 0;
    QLabel *titleLabel = nullptr;
};

// The small tab at the window's left edge that opens and closes the side
// pop-up: the pool's name written top to bottom under an arrow.
class ActiveFavoriteSideDockTag : public QWidget
{
    Q_OBJECT
public:
    explicit ActiveFavoriteSideDockTag(QWidget *parent = nullptr);

    int preferredWidth() const;
    int preferredHeight() const;
    // Trimmed; "自选" when empty.
    void setPoolName(const QString &name);
    void setExpanded(bool expanded);
    QString poolName() const { return name; }
    bool isExpanded() const { return expanded; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString name;
    bool expanded = false;
};
