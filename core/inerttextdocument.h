#pragma once

// A document for HTML that came from outside (a web page, a note someone
// shared, a pool file): it shows the text and its formatting, and opens
// nothing the HTML names. A style sheet, an image or a background named by
// a file address, a relative name or a share is never read: on Windows a
// share's name alone makes the machine dial a host the sender chose.
//
// QTextDocument reads the named file itself whenever loadResource answers
// null, and a style sheet is read while setHtml parses, before any layout;
// so the answer is never null. Widgets that own their document (a QTextEdit,
// a QTextBrowser) answer their own loadResource with blankResource, and give
// it blank pictures (blankImagesIn).

#include <QTextDocument>

class InertTextDocument : public QTextDocument
{
public:
    explicit InertTextDocument(QObject *parent = nullptr);

    // What a resource of that type loads to: a blank 1×1 image for an
    // image (an empty one would make the image handler open the file by
    // its name), an empty text for a style sheet or anything else.
    static QVariant blankResource(int type);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// Lays out every picture of doc as an empty box, of the size its HTML gives
// (1×1 where it gives none), and draws nothing there, in the layout it has
// and any it gets. Qt's own picture handler looks on disk for an "@2x" file
// of each name when it paints at a UI scale above 1, before it asks
// loadResource: a share's name would make Windows dial the host. An
// InertTextDocument has it from the start.
void blankImagesIn(QTextDocument *doc);

// A tool tip that shows `text` as the words it is. Qt takes a tip for markup
// when it looks like markup (Qt::mightBeRichText) and then loads what it
// names; such a text is escaped, any other is left as it is.
QString plainToolTip(const QString &text);
