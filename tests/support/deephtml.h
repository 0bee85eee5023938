#pragma once

// Outside HTML past any real page, and what a test reads of a document that
// shows it: how deep its tables nest, and whether it looked on disk for a
// picture's "@2x" file when painted at a UI scale of 2.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVector>

namespace DeepHtml {

// depth tables, each the first cell of the one before: the cell starts with
// "第<n>层", the innermost holds "正文", a second cell "右<n>" follows.
inline QString nestedTables(int depth)
{
    QString html = QStringLiteral("<p>前言</p>");
    for (int i = 1; i <= depth; ++i)
        html += QStringLiteral("<table border=\"1\"><tr><td>第%1层 ").arg(i);
    html += QStringLiteral("正文");
    for (int i = depth; i >= 1; --i)
        html += QStringLiteral("</td><td>右%1</td></tr></table>").arg(i);
    return html + QStringLiteral("<p>结语</p>");
}

// How deep the document's tables nest (a table in no table is 1).
inline int tableDepth(const QTextDocument &doc)
{
    struct Level
    {
        QTextFrame *frame;
        int depth;
    };
    QVector<Level> todo{{doc.rootFrame(), 0}};
    int deepest = 0;
    while (!todo.isEmpty()) {
        const Level level = todo.takeLast();
        deepest = qMax(deepest, level.depth);
        for (QTextFrame *child : level.frame->childFrames())
            todo.append({child, level.depth + (qobject_cast<QTextTable *>(child) ? 1 : 0)});
    }
    return deepest;
}

// The document's words without the spaces and line breaks between them.
inline QString words(const QTextDocument &doc)
{
    QString text = doc.toPlainText();
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// A picture named folder/secret.png 40 pixels square, to put in a page.
inline QString picture(const QString &folder)
{
    return QStringLiteral("<img src=\"%1/secret.png\" width=\"40\" height=\"40\">").arg(folder);
}

// Paints doc at a UI scale of dpr, with folder/secret@2x.png on disk and the
// document told a red picture of that name: a document that looked on disk
// for the "@2x" file of folder/secret.png draws it. The red pixels painted.
inline int redPixels(QTextDocument *doc, const QString &folder, qreal dpr)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString atTwo = folder + QStringLiteral("/secret@2x.png");
    if (!QFile::exists(atTwo) && !red.save(atTwo))
        return -1;
    doc->addResource(QTextDocument::ImageResource, QUrl(atTwo), red);
    const qreal width = doc->textWidth(); // a widget's own, given back
    doc->setTextWidth(300);
    const QSize size = doc->size().toSize().expandedTo(QSize(1, 1));
    QImage canvas(size * dpr, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        doc->drawContents(&painter);
    }
    doc->setTextWidth(width);
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x)
            count += canvas.pixel(x, y) == qRgb(255, 0, 0);
    }
    return count;
}

} // namespace DeepHtml
