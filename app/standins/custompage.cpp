/*
 * Builds a navigation page that holds nothing but one label.
 */
#include "custompage.h"

#include "standinlabel.h"

#include <QLabel>
#include <QVBoxLayout>

CustomPage::CustomPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeStandInLabel(QStringLiteral("导航"), this));
}
