/*
 * Paints a pool's name as a vertical strip and sorts left-button input into click, double click
 * and whole-pool drag. A press arms the gesture, a move past the drag distance turns it into a
 * drag, and a release that saw no drag is a click. The drag's contents come from dynamic
 * properties read when it starts, so they must be kept current from outside. Click and drag can
 * both end with the label deleted, hence the QPointer checks after them.
 */
#include "favoriteverticalpoollabel.h"

#include "dragpayloads.h"
#include "globals.h"
#include "poolscale.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

// labelColors() fills this by position, so a field added or moved here must be matched in each of
// its initialisers.
struct LabelColors
{
    QColor background;
    QColor activeBackground;
    QColor highlightBackground;
    QColor text;
    QColor activeText;
    QColor highlightBorder;
};

// skinIndex 0 has the light set, 2 the grey one, and other values fall through to the dark set
// with red tones. Looked up at each paint, so a repaint is enough to follow a skin change.
LabelColors labelColors()
{
    if (skinIndex == 0)
        return {QColor("#f3f3f3"), QColor("#e5e5e5"), QColor("#dcecff"),
                QColor("#303030"), QColor("#000000"), QColor("#2d7ff9")};
    if (skinIndex == 2)
        return {QColor("#2b2b2b"), QColor("#3A3A3A"), QColor("#304860"),
                QColor("#d8d8d8"), QColor("#ffffff"), QColor("#5aa9ff")};
    return {QColor("#151515"), QColor("#600000"), QColor("#703030"),
            QColor("#d8d8d8"), QColor("#ffffff"), QColor("#5aa9ff")};
}

} // namespace

FavoriteVerticalPoolLabel::FavoriteVerticalPoolLabel(const QString &displayName, QWidget *parent)
    : QWidget(parent)
    , name(displayName)
{
    setObjectName(QStringLiteral("favoritePoolTitle"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(poolScaled(24, 26));
    setCursor(Qt::PointingHandCursor);
}

void FavoriteVerticalPoolLabel::setActive(bool on)
{
    if (active == on)
        return;
    active = on;
    update();
}

void FavoriteVerticalPoolLabel::setDropHighlight(bool on)
{
    if (dropHighlight == on)
        return;
    dropHighlight = on;
    update();
}

void FavoriteVerticalPoolLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressPos = event->pos();
        pressed = true;
        dragStarted = false;
    }
    QWidget::mousePressEvent(event);
}

void FavoriteVerticalPoolLabel::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && pressed && !dragStarted
        && (event->pos() - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const QString block = property("xFavoritePoolBlockName").toString();
        // Without a block name there is nothing to drag: dragStarted stays false and the release
        // still counts as a click.
        if (!block.isEmpty()) {
            dragStarted = true;
            auto *mime = new QMimeData;
            mime->setData(QString::fromLatin1(FavoritePoolMimeType),
                          favoritePoolPayload(block, property("xFavoritePoolDisplayName").toString(),
                                              property("xFavoritePoolAllCodes").toStringList()));
            // The drag runs an event loop of its own until the drop, and what the drop sets off
            // may delete this label.
            QPointer<FavoriteVerticalPoolLabel> self(this);
            auto *drag = new QDrag(this);
            drag->setMimeData(mime);
            execDrag(drag);
            if (!self)
                return;
        }
    }
    QWidget::mouseMoveEvent(event);
}

Qt::DropAction FavoriteVerticalPoolLabel::execDrag(QDrag *drag)
{
    return drag->exec(Qt::MoveAction);
}

void FavoriteVerticalPoolLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Worked out before the flags are reset, and the flags are reset before onClicked, which
        // may not return to a living label.
        const bool click = pressed && !dragStarted;
        pressed = false;
        dragStarted = false;
        if (click && onClicked) {
            QPointer<FavoriteVerticalPoolLabel> self(this);
            onClicked();
            if (!self)
                return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Qt sends press, release, double click, release. The first release has already fired onClicked;
// the second does not, because this handler leaves pressed false. With no callback the base class
// treats the event as a press.
void FavoriteVerticalPoolLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onDoubleClicked) {
        // The rename reloads the pools, which deletes this label.
        onDoubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void FavoriteVerticalPoolLabel::paintEvent(QPaintEvent *)
{
    const LabelColors colors = labelColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The drop tint wins over the active background, while the text below still shows the active
    // state.
    p.fillRect(rect(), dropHighlight ? colors.highlightBackground
                                     : active ? colors.activeBackground : colors.background);
    if (dropHighlight) {
        p.setPen(QPen(colors.highlightBorder, 1));
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
        // rectangle is shrunk to keep the right and bottom edges visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QFont f = p.font();
    f.setWeight(active ? 75 : 50);
    p.setFont(f);
    p.setPen(active ? colors.activeText : colors.text);
    const QFontMetrics fm(f);
    const QString text = name.isEmpty() ? QStringLiteral("未命名") : name;
    const int lineHeight = fm.height();
    // One wide character sets the left edge for the whole column, so narrower characters line up
    // on the left instead of being centred one by one.
    const int x = rect().center().x() - fm.horizontalAdvance(QStringLiteral("股")) / 2;
    // First baseline, centring the text block. With height 200, ascent 13 and four lines of 16 it
    // is 13 + (200 - 64) / 2 = 81. At height 40 the sum is 1, and the floor of 6 applies: a long
    // name runs off the bottom rather than the top.
    int y = std::max(6, fm.ascent() + (height() - int(text.size()) * lineHeight) / 2);
    for (const QChar c : text) {
        p.drawText(x, y, QString(c));
        y += lineHeight;
    }
}
