/*
 * Answers Qt's view calls by checking the section or index and then asking the derived model's
 * hooks, and supplies the text, font and colour rules those hooks build their cells from. Fonts
 * are made once in the constructor as finished variants, while colours become variants on demand
 * in a small cache per thread. The colour rules for a change test above, below and equal to 0 in
 * turn, so a NaN passes none of them and the cell gets no colour.
 */
#include "markettablemodel.h"

#include "daylimits.h"
#include "figureday.h"
#include "globals.h"
#include "marketstate.h"
#include "stock.h"

#include <algorithm>
#include <array>
#include <cmath>

MarketTableModel::MarketTableModel(int columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(columns)
{
    // The enum values 0 to 2 index m_pixelSizes, m_fonts and the design sizes alike, so a further
    // size needs room in all three.
    for (int size = Small; size <= Big; ++size) {
        m_pixelSizes[size] = scaledPixelSize(FontSize(size));
        for (int bold = 0; bold < 2; ++bold) {
            QFont f;
            // Qt refuses a pixel size of 0 or less, so a scale small enough to truncate to 0 still
            // gets a font of 1 pixel; m_pixelSizes keeps the 0.
            f.setPixelSize(std::max(1, m_pixelSizes[size]));
            f.setBold(bold == 1);
            m_fonts[size][bold] = f;
        }
    }
}

int MarketTableModel::scaledPixelSize(FontSize size)
{
    static const int design[] = {12, 14, 16};
    // Truncated, not rounded: a scale of 1.25 makes Medium 17 from 17.5.
    return int(uiScaleFactor * design[size]);
}

int MarketTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : visibleRowCount();
}

int MarketTableModel::columnCount(const QModelIndex &) const
{
    return m_columns;
}

QVariant MarketTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_columns)
        return QVariant();
    return headerText(section);
}

QVariant MarketTableModel::data(const QModelIndex &index, int role) const
{
    // The row is held against the count as it is now, so an index kept from before the rows shrank
    // gives an empty variant and never reaches cellData.
    if (!index.isValid() || index.model() != this || index.row() >= visibleRowCount()
        || index.column() >= m_columns)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return cellData(index.row(), index.column(), role);
}

QString MarketTableModel::boardMark(const QString &code, bool monitorMark)
{
    const bool two = code.size() >= 2;
    QString mark = monitorMark ? QStringLiteral("↑") : QString();
    if (two && code.at(0) == QLatin1Char('3') && code.at(1) == QLatin1Char('0'))
        mark += QStringLiteral("创");
    else if (two && code.at(0) == QLatin1Char('6') && code.at(1) == QLatin1Char('8'))
        mark += QStringLiteral("科");
    return mark;
}

QString MarketTableModel::nameWithBoards(const Stock &s)
{
    if (!s.atLimitUp)
        return s.name;
    return s.name + QLatin1Char(' ') + QString::number(limitUpStreakOf(s));
}

QString MarketTableModel::percentText(double x)
{
    // QString::number(x, 'f', 2) rounds the exact value of x and is slow.
    // Where x × 100 lies clearly off a half, rounding it gives the same
    // digits (its error is far below the margin), written here by hand; a
    // near-half, a negative zero and the odd huge or non-finite value go to
    // QString::number.
    const double y = x * 100.0;
    // False for NaN and the infinities too. The bound also keeps the text within the buffer: at
    // most 10 digits, the point, the percent sign and a minus.
    if (std::fabs(y) < 1e9) {
        const double fraction = std::fabs(y - std::trunc(y));
        const double rounded = std::round(y);
        // 1.005 gives a fraction within the margin of a half and takes the slow path; so does
        // -0.001, whose hundredths round to zero while its sign is negative.
        if (std::fabs(fraction - 0.5) > 1e-6 && (rounded != 0 || !std::signbit(x))) {
            // The text is written backwards from the buffer's end: -3.456 rounds to 346
            // hundredths, then come the percent sign, 6, 4, the point, 3 and the minus, which
            // reads "-3.46%".
            quint64 hundredths = quint64(std::fabs(rounded));
            char text[24];
            char *end = text + sizeof text;
            char *p = end;
            *--p = '%';
            *--p = char('0' + hundredths % 10);
            hundredths /= 10;
            *--p = char('0' + hundredths % 10);
            hundredths /= 10;
            *--p = '.';
            // Runs at least once, so 5 hundredths read "0.05%" with their leading zero.
            do {
                *--p = char('0' + hundredths % 10);
                hundredths /= 10;
            } while (hundredths);
            if (rounded < 0)
                *--p = '-';
            return QString::fromLatin1(p, int(end - p));
        }
    }
    return QString::number(x, 'f', 2) + QLatin1Char('%');
}

bool MarketTableModel::atLimit(const Stock &s, double x)
{
    return changeReachesLimitUp(s, x);
}

QVariant MarketTableModel::colorCell(const QColor &color)
{
    // Most colours come from the skin slots, which stay put: an entry is
    // found by the address it was asked with and checked by value, so a
    // skin switch (or another colour at that address) makes a new one.
    struct Entry
    {
        const QColor *asked = nullptr;
        QColor color;
        QVariant value;
    };
    // One cache for each thread, so no lock is needed around the search or the replacement.
    thread_local std::array<Entry, 8> made;
    thread_local size_t next = 0;
    for (Entry &e : made) {
        if (e.asked != &color)
            continue;
        if (e.color != color) {
            e.color = color;
            e.value = color;
        }
        return e.value;
    }
    // Entries are replaced in turn: a ninth address takes the place of the first. Cells hold their
    // own copy of the variant, so a replaced entry doesn't change them.
    Entry &e = made[next++ % made.size()];
    e.asked = &color;
    e.color = color;
    e.value = color;
    return e.value;
}

QVariant MarketTableModel::changeColor(const Stock &s, double x)
{
    if (x > 0)
        return colorCell(atLimit(s, x) ? skinColorTable.highlightColor : skinColorTable.riseColor);
    if (x < 0)
        return colorCell(skinColorTable.fallColor);
    if (x == 0)
        return colorCell(skinColorTable.neutralTextColor);
    return QVariant();
}

QVariant MarketTableModel::openingColor(const Stock &s, double x)
{
    if (x > 0) {
        if (atLimit(s, x))
            return colorCell(skinColorTable.highlightColor);
        // Exactly 3 still counts as an ordinary rise.
        return colorCell(x > 3 ? skinColorTable.secondHighlightColor : skinColorTable.riseColor);
    }
    if (x < 0)
        return colorCell(skinColorTable.fallColor);
    if (x == 0)
        return colorCell(skinColorTable.codeColor);
    return QVariant();
}

QVariant MarketTableModel::signColor(double x)
{
    if (x > 0)
        return colorCell(skinColorTable.riseColor);
    if (x < 0)
        return colorCell(skinColorTable.fallColor);
    if (x == 0)
        return colorCell(skinColorTable.neutralTextColor);
    return QVariant();
}

QColor MarketTableModel::nameColor(int whitetype)
{
    switch (whitetype) {
    case 5: return skinColorTable.secondHighlightColor;
    case 4: return skinColorTable.riseColor;
    case 3: return QColor(165, 150, 0);
    case 2: return skinColorTable.codeColor;
    default: return skinColorTable.fallColor;
    }
}

bool MarketTableModel::boardFilterKeeps(int market)
{
    switch (marketBoardFilter) {
    case 0: return market == 0;
    case 1: return market == 1;
    default: return true;
    }
}
