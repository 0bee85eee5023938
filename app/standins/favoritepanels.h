#pragma once

// Stand-ins for the side pop-up of the active watchlist pool and its dock
// tag: the members and signals the main window's side dock uses (building
// it, its width and restore, and the handlers of these signals), with a
// plain look. The pop-up shows only the pool's name; the dock tag is the
// real one in all but its colours.
//
// GUI thread only.

#include <QString>
#include <QWidget>

class QLabel;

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
