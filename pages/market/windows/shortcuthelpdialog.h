#pragma once

// The limit-up page's help "涨幅榜使用说明": how the strength list is kept,
// its keys, its filters and three ways to lock on to a target. Run modally
// without a parent; its result is not used.

#include <QDialog>

class QTextEdit;

class ShortcutHelpDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ShortcutHelpDialog(QWidget *parent = nullptr);

    // The HTML document the dialog shows.
    static QString helpHtml();

    QTextEdit *textView = nullptr;
};
