/*
 * Asks the user for a file to save to in a light-styled box and completes the chosen name with a
 * suffix. Both entry points go through one helper; the second also takes back the filter the user
 * picked, which decides the suffix.
 */
#include "lightsavedialog.h"

#include "lightfiledialog.h"
#include "prompts.h"

#include <QFileInfo>

namespace {

QString askSavePath(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                    const QString &defaultSuffix, QString *selectedFilter)
{
    Prompts::FileBoxLook look;
    look.styleSheet = lightFileDialogStyleSheet();
    return Prompts::instance().getStyledSaveFileName(parent, caption, dir, filter, look, defaultSuffix,
                                                     selectedFilter);
}

} // namespace

QString getSaveFileNameLight(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return askSavePath(parent, caption, dir, filter, QString(), nullptr);
}

QString withSaveSuffix(const QString &path, const QString &selectedFilter, const QString &defaultSuffix)
{
    // An empty path means nothing was chosen and has to stay empty, or a cancelled box would yield
    // a name such as ".blk".
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    QString suffix = defaultSuffix.trimmed();
    // When a filter names several patterns, the order of this list decides, not the filter's:
    // "pool" with "*.csv *.blk" becomes "pool.blk".
    for (const char *known : {"blk", "ebk", "csv", "dat", "st"}) {
        const QString ext = QString::fromLatin1(known);
        if (selectedFilter.contains(QStringLiteral("*.") + ext, Qt::CaseInsensitive)) {
            suffix = ext;
            break;
        }
    }
    return suffix.isEmpty() ? path : path + QLatin1Char('.') + suffix;
}

QString getSaveFileNameLightWithSuffix(QWidget *parent, const QString &caption, const QString &dir,
                                       const QString &filter, const QString &defaultSuffix)
{
    QString selectedFilter;
    const QString path = askSavePath(parent, caption, dir, filter, defaultSuffix, &selectedFilter);
    return withSaveSuffix(path, selectedFilter, defaultSuffix);
}
