/*
 * Builds a settings page with one label above a chat group, whose history is read-only. The group
 * starts hidden, but its widgets exist from construction on, so other code can fill them through
 * the public pointers.
 */
#include "configpage.h"

#include "standinlabel.h"

#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

ConfigPage::ConfigPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeStandInLabel(QStringLiteral("设置"), this));
    chatGroup = new QGroupBox(QStringLiteral("软件使用交流区"), this);
    auto *chatLayout = new QVBoxLayout(chatGroup);
    chatDisplay = new QTextEdit(chatGroup);
    chatDisplay->setObjectName(QStringLiteral("textEdit_chatroom"));
    chatDisplay->setReadOnly(true);
    chatInput = new QLineEdit(chatGroup);
    chatLayout->addWidget(chatDisplay);
    chatLayout->addWidget(chatInput);
    layout->addWidget(chatGroup);
    chatGroup->hide();
}
