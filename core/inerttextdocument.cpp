#include "inerttextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextFormat>
#include <QTextObjectInterface>

namespace {

class BlankImages : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
        // The blank is square: one side given stands for both.
        const qreal width = hasWidth ? qRound(image.width()) : hasHeight ? qRound(image.height()) : 1;
        const qreal height = hasHeight ? qRound(image.height()) : width;
        return QSizeF(width, height);
    }

    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override {}
};

void blankImagesOf(QAbstractTextDocumentLayout *layout)
{
    layout->registerHandler(QTextFormat::ImageObject, new BlankImages(layout));
}

void blankImagesOfEachLayout(QTextDocument *doc)
{
    // Also the layout a document gets when it is first laid out.
    QObject::connect(doc, &QTextDocument::documentLayoutChanged, doc,
                     [doc] { blankImagesOf(doc->documentLayout()); });
}

} // namespace

InertTextDocument::InertTextDocument(QObject *parent)
    : QTextDocument(parent)
{
    // No layout made here: with one, setHtml lays out the text as it reads
    // it, and most of these documents are only read.
    blankImagesOfEachLayout(this);
}

void blankImagesIn(QTextDocument *doc)
{
    blankImagesOfEachLayout(doc);
    blankImagesOf(doc->documentLayout());
}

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

#include "inerttextdocument.moc"
