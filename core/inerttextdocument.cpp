#include "inerttextdocument.h"

#include <QImage>

QVariant InertTextDocument::blankResource(int type)
{
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    return QByteArray("");
}

QVariant InertTextDocument::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(name)
    return blankResource(type);
}

QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
