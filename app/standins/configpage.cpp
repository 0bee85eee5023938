#include "configpage.h"

#include "standinlabel.h"

#include <QVBoxLayout>

ConfigPage::ConfigPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeStandInLabel(QStringLiteral("设置"), this));
}
