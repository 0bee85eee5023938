/*
 * Builds a page that shows one label, and creates the controls other code reaches through its
 * public pointers, hiding the widgets among them. The shared tacticNames list is refilled on the
 * way.
 */
#include "histroypage.h"

#include "energylist.h"
#include "globals.h"
#include "favorites.h"
#include "favstore.h"
#include "standinlabel.h"

#include <QLabel>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

HistroyPage::HistroyPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeStandInLabel(QStringLiteral("Velora室"), this));
    tacticBox = new QComboBox(this);
    // Pieces 1 to 6 of the stored list; an empty one is "战法n".
    const QStringList stored = tradeSettings
        ? tradeSettings->value(QStringLiteral("Custom/tacticname")).toString().split(QLatin1Char(','))
        : QStringList();
    // The list is shared and outlives the page, so a second page would otherwise append six more
    // names.
    tacticNames.clear();
    for (int n = 1; n <= 6; ++n) {
        // value(n) gives an empty string past the end, so six names always result. From "x,A,,C"
        // piece 0 is skipped, then come "A", "战法2", "C" and "战法4" to "战法6".
        const QString name = stored.value(n).trimmed();
        tacticNames << (name.isEmpty() ? QStringLiteral("战法%1").arg(n) : name);
    }
    tacticBox->addItem(QStringLiteral("仅按特征"));
    tacticBox->addItems(tacticNames);
    energyModel = new EnergyList(this);
    limitupRefillButton = new QPushButton(QStringLiteral("更新涨停"), this);
    previousButton = new QPushButton(this);
    nextButton = new QPushButton(this);
    marketFileButton = new QPushButton(this);
    // The tactic-pool tree reads its pools' stocks while it is made.
    openFavDatabase(dataFilePath(QStringLiteral("fav.sqlite3")));
    favorites = new Favorites(this);
    for (QWidget *w : {static_cast<QWidget *>(tacticBox), static_cast<QWidget *>(limitupRefillButton),
                       static_cast<QWidget *>(previousButton), static_cast<QWidget *>(nextButton),
                       static_cast<QWidget *>(marketFileButton),
                       static_cast<QWidget *>(favorites)})
        w->hide();
}
