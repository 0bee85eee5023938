/*
 * Keeps the input method open while the editor has focus: gaining focus starts a 300 ms timer that
 * shows it again whenever it is hidden, and losing focus stops the timer. Pre-edit text emits
 * pauseUpdates(true), and a commit emits pauseUpdates(false) a little later. Resources the text
 * refers to are answered with blank ones, whatever their address.
 */
#include "texteditwithim.h"

#include "inerttextdocument.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

TextEditWithIM::TextEditWithIM(QWidget *parent)
    : QTextEdit(parent)
    , keepAlive(new QTimer(this))
{
    keepAlive->setInterval(300);
    connect(keepAlive, &QTimer::timeout, this, &TextEditWithIM::maintainInputContext);
    setAttribute(Qt::WA_InputMethodEnabled);
    blankImagesIn(document());
}

QVariant TextEditWithIM::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(name)
    return InertTextDocument::blankResource(type);
}

void TextEditWithIM::maintainInputContext()
{
    QInputMethod *im = QGuiApplication::inputMethod();
    if (hasFocus() && im && !im->isVisible())
        im->show();
}

void TextEditWithIM::keyPressEvent(QKeyEvent *event)
{
    // The input method edits its own pre-edit text.
    if (event->key() == Qt::Key_Backspace && composing) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TextEditWithIM::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    keepAlive->start();
    // Asks once soon after the focus change instead of waiting for the first timer tick; with this
    // as context, the call is dropped if the editor is destroyed first.
    QTimer::singleShot(50, this, [] {
        if (QInputMethod *im = QGuiApplication::inputMethod())
            im->show();
    });
}

void TextEditWithIM::focusOutEvent(QFocusEvent *event)
{
    keepAlive->stop();
    QTextEdit::focusOutEvent(event);
}

void TextEditWithIM::inputMethodEvent(QInputMethodEvent *event)
{
    composing = !event->preeditString().isEmpty();
    if (composing)
        emit pauseUpdates(true);
    const bool commits = !event->commitString().isEmpty();
    QTextEdit::inputMethodEvent(event);
    if (commits)
        QTimer::singleShot(100, this, [this] { emit pauseUpdates(false); });
}
