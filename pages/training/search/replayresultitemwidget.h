#pragma once

// One row of the 寻迹 result list: the case's name and code (with a 科 or
// 创 badge for the STAR and ChiNext boards), a coin when it has trades, its
// date, its pool path and two lines of its note. The list owns the rows
// (item widgets); the page sets record, summary and layoutWidth, then calls
// refresh, and applyTheme after a skin change.

#include "tacticsearch.h"

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;

class ReplayResultItemWidget : public QWidget
{
public:
    explicit ReplayResultItemWidget(QWidget *parent = nullptr);
    ~ReplayResultItemWidget() override;

    // Colours of the skin (skinIndex), the coin icon, then refresh.
    void applyTheme();
    // Texts, elision and widths from record, summary and layoutWidth.
    void refresh();

    TacticRecord record;
    QString summary;      // the note as one line (normalizePlanText)
    int layoutWidth = 180; // the row's width in the list

    QLabel *title = nullptr;
    QLabel *tradesIcon = nullptr;
    QLabel *dateLabel = nullptr;
    QLabel *poolLabel = nullptr;
    QLabel *preview = nullptr;
};

// The SVG file with every "currentColor" replaced by color, rendered into a
// transparent pixmap of size (at the application's pixel ratio). A file that
// cannot be read or rendered falls back to the tinted-icon routine.
QPixmap renderSvgInColor(const QString &svgPath, const QColor &color, const QSize &size);

// A bold coloured badge text for a row title (HTML).
QString boardBadgeHtml(const QString &text, const QColor &color);
