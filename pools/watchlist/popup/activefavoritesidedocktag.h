#pragma once

#include <QString>
#include <QWidget>

// The small vertical tab at the edge of the central area that names the
// active watchlist pool (one character per line) and opens or closes the
// side pop-up. It only reports the click; the main window opens the pop-up
// and marks the tab expanded with setExpanded.
//
// GUI thread only.
class ActiveFavoriteSideDockTag : public QWidget
{
    Q_OBJECT
public:
    explicit ActiveFavoriteSideDockTag(QWidget *parent = nullptr);

    // Trimmed; "当前池" when nothing is left. Repaints only on a change.
    void setPoolName(const QString &name);
    // Repaints only on a change.
    void setExpanded(bool expanded);
    int preferredWidth() const;
    // The height the vertical text needs; at least 60.
    int preferredHeight() const;

    QString poolName() const { return name; }
    bool isExpanded() const { return expanded; }

signals:
    // A left-button press.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString shownText() const;
    QFont textFont() const;

    QString name;
    bool expanded = false;
};
