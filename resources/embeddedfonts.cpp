/*
 * Makes the compiled-in fonts usable: the path list first registers the resource, the loader hands
 * each path to Qt, and the last function keeps the family name from a single run.
 */
#include "embeddedfonts.h"

#include <QFontDatabase>

// The resources live in a static library: their registration must be pulled
// in by name, outside any namespace.
static void initFontResources()
{
    Q_INIT_RESOURCE(fonts);
}

QStringList embeddedFontFiles()
{
    initFontResources();
    return {QStringLiteral(":/fonts/JetBrainsMono-Regular.ttf"), QStringLiteral(":/fonts/JetBrainsMono-Medium.ttf"),
            QStringLiteral(":/fonts/JetBrainsMono-SemiBold.ttf"), QStringLiteral(":/fonts/JetBrainsMono-Bold.ttf")};
}

QString loadFontFiles(const QStringList &files)
{
    QString first;
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (first.isEmpty() && !families.isEmpty())
            first = families.first();
    }
    return first;
}

QString loadBundledFonts()
{
    // The static local is initialised on the first call only, so an empty result is kept as well
    // and not retried.
    static const QString family = loadFontFiles(embeddedFontFiles());
    return family;
}
