// The 研习库 tab's hooks into the page: the followed pools on the page's
// tree and the web square link.

#include "histroypage.h"

#include "desktopservices.h"
#include "favorites.h"
#include "followpools.h"
#include "globals.h"
#include "webapiclient.h"

#include <QTreeWidget>

void HistroyPage::loadFollowCache()
{
    followPools = new FollowPools(followTree, syncFollowButton, new WebApiClient(followNetwork, this),
                                  dataFilePath(QStringLiteral("follow_cache.json")), this);
    followPools->itemPressedHandler = [this](QTreeWidgetItem *item) { onFollowTreeItemClicked(item); };
    followPools->shareWithdrawnHandler = [this](const QString &shareId) {
        if (favorites)
            favorites->forgetShare(shareId);
    };
    followMenu = followPools->menu();
}

void HistroyPage::openStrategySquare()
{
    const QUrl url = WebApiClient::strategySquareUrl();
    if (url.isValid())
        DesktopServices::openExternalUrl(url);
}
