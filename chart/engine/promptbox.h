#pragma once

// The box a question or a message of Prompts is shown in. Its text is shown
// as text: it often carries a server's or a file's words, and as markup a
// picture or a style sheet in them would open a file of this machine or
// dial a share.

#include <QMessageBox>

#include <memory>

std::unique_ptr<QMessageBox> makePromptBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton byDefault);
