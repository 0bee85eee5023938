#pragma once

// Save boxes of the tactic pools, drawn with the light file-box style
// whatever the skin (lightfiledialog.h), through the prompts seam.

#include <QString>

class QWidget;

// The chosen path, or an empty text when cancelled or nothing was chosen.
QString getSaveFileNameLight(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
// The same with a default suffix: a chosen name without a suffix gets the
// one the chosen filter names (blk, ebk, csv, dat, st), else defaultSuffix.
QString getSaveFileNameLightWithSuffix(QWidget *parent, const QString &caption, const QString &dir,
                                       const QString &filter, const QString &defaultSuffix);
// The suffix completion alone.
QString withSaveSuffix(const QString &path, const QString &selectedFilter, const QString &defaultSuffix);
