#pragma once

// Colours and icons of the tactic-pool tree: the nine mark colours, the
// tinted node icons and the swatches of the 标注 menu.

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QVector>

class QTreeWidgetItem;

struct MarkColorEntry
{
    QString name;  // stored name, lower case
    QString label; // text of the 标注 menu
};

// The mark colours in menu order, "default" (no mark) first.
const QVector<MarkColorEntry> &markColorEntries();

// The colour of a mark name (trimmed, any case); invalid for "default", the
// empty name and anything unknown, which all mean "no mark".
QColor markColorFromName(const QString &name);
// The name as stored: empty for "default", else trimmed and lower case.
QString storedMarkColorName(const QString &name);

// The colour a node's icon takes: its mark, else the skin's colour for its
// kind (#404040 for both on the light skin).
QColor itemIconColor(const QTreeWidgetItem *item);

// The SVG at path rendered at size and filled with colour where it draws,
// cached per path, colour and size. Null (and nothing cached) when the SVG
// cannot be loaded.
QIcon tintedSvgIcon(const QString &path, const QColor &colour, const QSize &size);

// A square swatch of colour with a grey frame; an invalid colour shows a
// light grey swatch struck through.
QIcon markColorSwatchIcon(const QColor &colour, const QSize &size);

// Makes the tree's node icons readable (idempotent).
void initTacticIcons();
