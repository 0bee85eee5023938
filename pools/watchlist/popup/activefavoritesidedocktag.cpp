/*
 * Paints a narrow clickable tab that spells a watchlist pool's name downwards inside a four-sided
 * shape whose slant tells whether the pop-up is open. The two setters store the name and the open
 * state and ask for a repaint; paintEvent turns them into shape, colours and text. shownText and
 * textFont serve both the painting and preferredHeight, so the height asked for follows from the
 * text that is drawn.
 */
#include "activefavoritesidedocktag.h"

#include "globals.h"
#include "poolscale.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace {

const QString defaultText = QStringLiteral("当前池");

} // namespace

ActiveFavoriteSideDockTag::ActiveFavoriteSideDockTag(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("activeFavoriteSideDockTag"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("展开/收起当前股票池"));
}

void ActiveFavoriteSideDockTag::setPoolName(const QString &text)
{
    // The default is put in before the comparison, so blank names given twice in a row cause one
    // repaint at most.
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        trimmed = defaultText;
    if (trimmed == name)
        return;
    name = trimmed;
    update();
}

void ActiveFavoriteSideDockTag::setExpanded(bool on)
{
    if (on == expanded)
        return;
    expanded = on;
    update();
}

QString ActiveFavoriteSideDockTag::shownText() const
{
    return name.isEmpty() ? defaultText : name;
}

QFont ActiveFavoriteSideDockTag::textFont() const
{
    QFont f = font();
    f.setPixelSize(poolScaled(10, 12));
    return f;
}

int ActiveFavoriteSideDockTag::preferredWidth() const
{
    return poolScaled(26, 30);
}

int ActiveFavoriteSideDockTag::preferredHeight() const
{
    const QFontMetrics fm(textFont());
    // One line height for each character plus a margin. With a line height of 14 and a margin of
    // 16, three characters come to 58 and get 60, while five come to 86.
    return std::max(60, int(shownText().size()) * fm.height() + poolScaled(16, 20));
}

void ActiveFavoriteSideDockTag::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit clicked();
    event->accept();
}

void ActiveFavoriteSideDockTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect r = rect().adjusted(0, 0, -1, -1);

    QColor fill;
    QColor border;
    QColor ink;
    if (skinIndex == 0) {
        fill = expanded ? QColor(229, 229, 229, 128) : QColor(243, 243, 243, 128);
        border = QColor("#dcdcdc");
        ink = QColor("#d00000");
    } else if (skinIndex == 2) {
        fill = expanded ? QColor(58, 58, 58, 128) : QColor(43, 43, 43, 128);
        border = QColor("#3A3A3A");
        ink = QColor("#ffd400");
    } else {
        fill = expanded ? QColor(96, 0, 0, 128) : QColor(21, 21, 21, 128);
        border = QColor("#600000");
        ink = QColor("#ffd400");
    }

    // The short side faces the way the pop-up moves: right when closed,
    // left when open.
    const int c = poolScaled(6, 8);
    QPolygonF shape;
    if (expanded)
        shape << QPointF(r.left(), r.top() + c) << QPointF(r.right(), r.top()) << QPointF(r.right(), r.bottom())
              << QPointF(r.left(), r.bottom() - c);
    else
        shape << QPointF(r.left(), r.top()) << QPointF(r.right(), r.top() + c)
              << QPointF(r.right(), r.bottom() - c) << QPointF(r.left(), r.bottom());
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawPolygon(shape);

    QFont f = textFont();
    f.setWeight(expanded ? QFont::Bold : QFont::Normal);
    p.setFont(f);
    p.setPen(ink);
    const QFontMetrics fm(f);
    const QString text = shownText();
    const int lineHeight = fm.height();
    // The width of one full Chinese character centres the column, so all characters start at the
    // same x whatever their own width.
    const int x = r.center().x() - fm.horizontalAdvance(QStringLiteral("股")) / 2;
    // y is a text baseline, hence the ascent added to the centred top. Text taller than the tab
    // starts with its baseline 8 pixels below the top, and the loop stops at the first baseline
    // past the bottom.
    int y = std::max(r.top() + 8, r.top() + (r.height() - int(text.size()) * lineHeight) / 2 + fm.ascent());
    for (const QChar ch : text) {
        if (y > r.bottom())
            break;
        p.drawText(x, y, QString(ch));
        y += lineHeight;
    }
}
