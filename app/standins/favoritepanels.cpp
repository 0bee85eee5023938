/*
 * Provides the side list's frame and the tab that belongs to it. The pop-up keeps the block name
 * and display name it is given, shows one of them in its header and reports a click on × as
 * closeRequested without hiding itself. The tab paints its name vertically under an arrow and
 * emits clicked. Neither widget moves, resizes or opens anything: the owner acts on the signals
 * and asks for the preferred sizes.
 */
#include "favoritepanels.h"

#include "globals.h"
#include "sizerules.h"
#include "standinlabel.h"

#include <QFontMetrics>
#include <functional>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString defaultTagText = QStringLiteral("自选");

// A header row: the title and a close button that emits through close.
QLabel *addHeader(QWidget *owner, QVBoxLayout *layout, const std::function<void()> &close)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 2, 2, 2);
    auto *title = new QLabel(owner);
    title->setObjectName(QStringLiteral("favoriteTitle"));
    auto *closeButton = new QPushButton(QStringLiteral("×"), owner);
    closeButton->setObjectName(QStringLiteral("favoriteClose"));
    closeButton->setToolTip(QStringLiteral("关闭"));
    closeButton->setFlat(true);
    closeButton->setFixedSize(22, 22);
    closeButton->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;font-size:16px;}"));
    // owner is the connection's context object, so close is no longer called once owner is
    // destroyed.
    QObject::connect(closeButton, &QPushButton::clicked, owner, close);
    row->addWidget(title, 1);
    row->addWidget(closeButton);
    layout->addLayout(row);
    return title;
}

} // namespace

// ---------------------------------------------------------------------------

ActiveFavoriteSidePopup::ActiveFavoriteSidePopup(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("activeFavoriteSidePopup"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    titleLabel = addHeader(this, layout, [this] { emit closeRequested(); });
    layout->addWidget(makeStandInLabel(QStringLiteral("自选"), this), 1);
    // Needs titleLabel, so it has to follow addHeader.
    clearPool();
}

void ActiveFavoriteSidePopup::setPool(const QString &blockName, const QString &displayName)
{
    shownBlock = blockName;
    shownDisplay = displayName;
    // The block name stands in the title when there is no display name.
    titleLabel->setText(displayName.isEmpty() ? blockName : displayName);
}

void ActiveFavoriteSidePopup::clearPool()
{
    shownBlock.clear();
    shownDisplay.clear();
    titleLabel->setText(QStringLiteral("无激活的池"));
}

// At scale 1.5 this gives 450. The lower bound keeps the width positive when the scale is zero or
// negative.
int ActiveFavoriteSidePopup::preferredWidth() const
{
    // Code, name and change columns at the current scale.
    return int(300 * std::max(0.1, uiScaleFactor));
}

// ---------------------------------------------------------------------------

ActiveFavoriteSideDockTag::ActiveFavoriteSideDockTag(QWidget *parent)
    : QWidget(parent)
    , name(defaultTagText)
{
    setObjectName(QStringLiteral("activeFavoriteSideDockTag"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("自选"));
}

int ActiveFavoriteSideDockTag::preferredWidth() const
{
    return SizeRules::dockTagPreferredWidth(uiScaleFactor);
}

int ActiveFavoriteSideDockTag::preferredHeight() const
{
    // One character per line under the arrow, with a margin above and below.
    const QFontMetrics fm(font());
    // With a font height of 20 and a two-character name this is 20 * 3 + 16 = 76.
    return fm.height() * (name.size() + 1) + 16;
}

void ActiveFavoriteSideDockTag::setPoolName(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        trimmed = defaultTagText;
    if (trimmed == name)
        return;
    name = trimmed;
    // Only repaints. The preferred height depends on the name's length, so fitting the tab to a
    // new name is the owner's task.
    update();
}

void ActiveFavoriteSideDockTag::setExpanded(bool on)
{
    expanded = on;
    update();
}

void ActiveFavoriteSideDockTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read on every paint, so a skin change needs just a repaint. Any index other than 0 gets the
    // dark colours.
    const bool light = skinIndex == 0;
    const QColor fill = light ? QColor(0xe8, 0xe8, 0xe8) : QColor(0x2a, 0x2a, 0x2a);
    const QColor ink = light ? QColor(0x30, 0x30, 0x30) : QColor(0xd4, 0xd4, 0xd4);
    QPainterPath path;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(r.adjusted(-6, 0, 0, 0), 6, 6); // square on the window side
    p.fillPath(path, fill);
    p.setPen(ink);
    const QFontMetrics fm(font());
    // Must match preferredHeight: with a font height of 20 the arrow starts at 8 and two
    // characters at 28 and 48, ending at 68, which leaves 8 of the 76 below.
    int y = 8;
    p.drawText(QRect(0, y, width(), fm.height()), Qt::AlignCenter,
               expanded ? QStringLiteral("‹") : QStringLiteral("›"));
    for (const QChar c : name) {
        y += fm.height();
        p.drawText(QRect(0, y, width(), fm.height()), Qt::AlignCenter, QString(c));
    }
}

void ActiveFavoriteSideDockTag::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the tab is not a click, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
