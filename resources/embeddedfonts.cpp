#include "embeddedfonts.h"

#include <QFontDatabase>
#include <QtDebug>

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

QString loadEmbeddedFonts()
{
    static const QString family = [] {
        QString first;
        for (const QString &file : embeddedFontFiles()) {
            const int id = QFontDatabase::addApplicationFont(file);
            if (id < 0) {
                qWarning("Cannot load the font %s", qPrintable(file));
                continue;
            }
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (first.isEmpty() && !families.isEmpty())
                first = families.first();
        }
        return first;
    }();
    return family;
}
