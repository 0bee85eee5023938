/*
 * Supplies the colours and icons of tree items and of the mark-colour choices. A mark is kept as a
 * colour name; markColorFromName turns it into a colour, and itemIconColor falls back to a skin
 * colour when there is none. tintedSvgIcon paints an SVG shape in a given colour and shares the
 * result through QPixmapCache. An invalid QColor means "no mark" throughout. initTacticIcons must
 * run before an icon from the registered resources is loaded.
 */
#include "treeicons.h"

#include "customtreewidgetitem.h"
#include "globals.h"
#include "iconresources.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

// Outside any namespace: the resources live in a static library.
static void registerTacticIcons()
{
    // A linker may drop the self-registration of resources in a static library; this call refers
    // to them by name and so keeps them.
    Q_INIT_RESOURCE(tacticicons);
}

void initTacticIcons()
{
    // A static local is initialised once, so repeated calls register nothing again.
    static const bool done = (registerTacticIcons(), initIconResources(), true);
    Q_UNUSED(done);
}

const QVector<MarkColorEntry> &markColorEntries()
{
    static const QVector<MarkColorEntry> entries = {
        {QStringLiteral("default"), QStringLiteral("默认")}, {QStringLiteral("red"), QStringLiteral("红色")},
        {QStringLiteral("orange"), QStringLiteral("橙色")},  {QStringLiteral("yellow"), QStringLiteral("黄色")},
        {QStringLiteral("green"), QStringLiteral("绿色")},   {QStringLiteral("cyan"), QStringLiteral("青色")},
        {QStringLiteral("blue"), QStringLiteral("蓝色")},    {QStringLiteral("purple"), QStringLiteral("紫色")},
        {QStringLiteral("white"), QStringLiteral("白色")},
    };
    return entries;
}

QColor markColorFromName(const QString &name)
{
    static const QHash<QString, QColor> colours = {
        {QStringLiteral("red"), QColor(0xe0, 0x4f, 0x5f)},    {QStringLiteral("orange"), QColor(0xf0, 0x8a, 0x24)},
        {QStringLiteral("yellow"), QColor(0xd8, 0xb1, 0x1e)}, {QStringLiteral("green"), QColor(0x3f, 0xb3, 0x6d)},
        {QStringLiteral("cyan"), QColor(0x23, 0xb9, 0xc7)},   {QStringLiteral("blue"), QColor(0x3b, 0x82, 0xf6)},
        {QStringLiteral("purple"), QColor(0x8b, 0x5c, 0xf6)}, {QStringLiteral("white"), QColor(0xf3, 0xf4, 0xf6)},
    };
    // An unknown name, "default" and the empty text all give an invalid colour.
    return colours.value(name.trimmed().toLower());
}

QString storedMarkColorName(const QString &name)
{
    if (name == QLatin1String("default"))
        return QString();
    return name.trimmed().toLower();
}

// A valid mark wins over the skin. A null item, or one of another class, is coloured like an
// unmarked pool.
QColor itemIconColor(const QTreeWidgetItem *item)
{
    const auto *node = dynamic_cast<const CustomTreeWidgetItem *>(item);
    if (node) {
        const QColor mark = markColorFromName(node->markColor);
        if (mark.isValid())
            return mark;
    }
    if (skinIndex == 0)
        return QColor(0x40, 0x40, 0x40);
    return node && node->isStock ? QColor(0xd0, 0xd4, 0xda) : QColor(0x3e, 0xa6, 0xff);
}

QIcon tintedSvgIcon(const QString &path, const QColor &colour, const QSize &size)
{
    // Each input that changes the picture is in the key, alpha included: red at 16 by 16 ends in
    // "|#ffe04f5f|16x16".
    const QString key = QStringLiteral("%1|%2|%3x%4")
                            .arg(path, colour.name(QColor::HexArgb))
                            .arg(size.width())
                            .arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return QIcon(pixmap);
    QSvgRenderer renderer(path);
    // A failure is not cached, so a later call tries the path again.
    if (!renderer.isValid() || size.isEmpty())
        return QIcon();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Keep the drawn shape's coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return QIcon(pixmap);
}

QIcon markColorSwatchIcon(const QColor &colour, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline reaches one pixel past its rectangle at the right and bottom: in a 16 by 16
    // pixmap the 14 by 14 box at (1,1) is outlined up to 15, still inside.
    const QRect box = pixmap.rect().adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor(0x4b, 0x55, 0x63), 1));
    painter.setBrush(colour.isValid() ? colour : QColor(0xd1, 0xd5, 0xdb));
    painter.drawRect(box);
    // The diagonal sets "no mark" apart from a plain grey.
    if (!colour.isValid())
        painter.drawLine(box.topLeft(), box.bottomRight());
    painter.end();
    return QIcon(pixmap);
}
