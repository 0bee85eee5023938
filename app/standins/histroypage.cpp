#include "histroypage.h"

#include "favorites.h"
#include "standinlabel.h"

#include <QLabel>
#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

HistroyPage::HistroyPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeStandInLabel(QStringLiteral("Velora室"), this));
    tacticBox = new QComboBox(this);
    limitupRefillButton = new QPushButton(QStringLiteral("更新涨停"), this);
    previousButton = new QPushButton(this);
    nextButton = new QPushButton(this);
    marketFileButton = new QPushButton(this);
    favorites = new Favorites(this);
    for (QWidget *w : {static_cast<QWidget *>(tacticBox), static_cast<QWidget *>(limitupRefillButton),
                       static_cast<QWidget *>(previousButton), static_cast<QWidget *>(nextButton),
                       static_cast<QWidget *>(marketFileButton),
                       static_cast<QWidget *>(favorites)})
        w->hide();
}
