#pragma once

// What a copy from a web page does to a text box: the page puts HTML on the
// clipboard (any HTML: a copy handler writes what it likes) with the words
// as plain text beside it. A box that keeps plain text takes the words; one
// that takes the markup lays out the pictures it names and reads them.

#include "fileusewatch.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace PasteProbe {

// The words of the copy.
inline QString copiedWords()
{
    return QStringLiteral("龙头 放量");
}

// The copy: HTML that names secret.png of the scene's folder by file
// address and by relative name (the scene's folder is the working folder),
// and a style sheet there.
inline QMimeData *pageCopy(const OutsideHtml::Scene &scene)
{
    auto *copy = new QMimeData;
    copy->setHtml(scene.placed(QStringLiteral(
        "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"file://%1/secret.css\"></head><body>"
        "<p>龙头<img src=\"file://%1/secret.png\"> <img src=\"secret.png\">放量</p></body></html>")));
    copy->setText(copiedWords());
    return copy;
}

struct Result
{
    QStringList used; // the files of the scene opened meanwhile
    QString text;     // the box's plain text after it
};

// Lays out and paints the box as a user sees it; what it loads later is
// seen too.
template <class Box> Result settle(Box *box, OutsideHtml::Scene &scene)
{
    box->document()->documentLayout()->documentSize();
    box->grab();
    QTest::qWait(20);
    return Result{scene.used(), box->toPlainText()};
}

// Ctrl+V of the copy into the box (emptied first).
template <class Box> Result paste(Box *box, OutsideHtml::Scene &scene)
{
    box->clear();
    scene.used();
    QApplication::clipboard()->setMimeData(pageCopy(scene));
    box->setFocus();
    box->paste();
    return settle(box, scene);
}

// The copy dragged from the page and dropped into the box (emptied first).
template <class Box> Result drop(Box *box, OutsideHtml::Scene &scene)
{
    box->clear();
    scene.used();
    std::unique_ptr<QMimeData> copy(pageCopy(scene));
    QWidget *target = box->viewport();
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, copy.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, copy.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, copy.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return settle(box, scene);
}

} // namespace PasteProbe
