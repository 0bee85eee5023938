#pragma once

// The training room's tables: a table view with three colours the skin style
// sheets set (qproperty-xCodeColor ...), read by the rows' delegate. Invalid
// until a style sheet sets them. GUI thread only.

#include <QColor>
#include <QTableView>

class ColoredTableView : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(QColor xCodeColor READ xCodeColor WRITE setXCodeColor)
    Q_PROPERTY(QColor xNameColor READ xNameColor WRITE setXNameColor)
    Q_PROPERTY(QColor xDateColor READ xDateColor WRITE setXDateColor)

public:
    explicit ColoredTableView(QWidget *parent = nullptr);

    QColor xCodeColor() const { return codeColor; }
    QColor xNameColor() const { return nameColor; }
    QColor xDateColor() const { return dateColor; }
    void setXCodeColor(const QColor &color) { codeColor = color; }
    void setXNameColor(const QColor &color) { nameColor = color; }
    void setXDateColor(const QColor &color) { dateColor = color; }

private:
    QColor codeColor;
    QColor nameColor;
    QColor dateColor;
};
