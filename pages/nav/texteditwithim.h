#pragma once

// A rich-text edit that keeps the system input method alive while it has the
// focus, and says when a composition runs (pauseUpdates(true)) and ends
// (pauseUpdates(false), 100 ms after the commit), so that its owner holds
// back rewriting the text meanwhile.
//
// It loads nothing its text names, nor looks for it: a note may come from a
// pool someone else made, and an image or style sheet in it must not open a
// file of this machine or a share (see InertTextDocument).

#include <QTextEdit>

class QTimer;

class TextEditWithIM : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEditWithIM(QWidget *parent = nullptr);

    bool isComposing() const { return composing; }

    QVariant loadResource(int type, const QUrl &name) override;

signals:
    void pauseUpdates(bool pause);

public slots:
    void maintainInputContext();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    QTimer *keepAlive = nullptr;
    bool composing = false;
};
