#include "followpools.h"

#include "followroles.h"
#include "globals.h"
#include "inerttextdocument.h"
#include "poolfiles.h"
#include "prompts.h"
#include "savefile.h"
#include "treeicons.h"
#include "webapiclient.h"
#include "webapistate.h"

#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVector>
#include <QtDebug>

#include <algorithm>

namespace {

const QString placeholderUnloaded = QStringLiteral("展开加载...");
const QString placeholderLoading = QStringLiteral("加载中...");
const QString placeholderFailed = QStringLiteral("加载失败，点击重试");
const QString statusSyncFailed = QStringLiteral("同步失败，显示离线缓存");

// A text field; anything that is not a text reads as empty.
QString textOf(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString();
}

// The share id as text, also when the server sends it as a number.
QString shareIdOf(const QJsonObject &object)
{
    const QJsonValue value = object.value(QStringLiteral("share_id"));
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

// Optional roles are set only for a text that is not empty.
void setTextRole(QTreeWidgetItem *item, int role, const QString &text)
{
    if (!text.isEmpty())
        item->setData(0, role, text);
}

// Pool nodes carry their roles; placeholders and status lines do not.
bool showsPoolNodes(const QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->data(0, FollowRole::IsShare).isValid())
            return true;
    }
    return false;
}

bool isGone(int status)
{
    return status == 404 || status == 410;
}

// The items without the share (elements that are not objects go too).
QJsonArray itemsWithout(const QJsonArray &items, const QString &shareId)
{
    QJsonArray kept;
    for (const QJsonValue &value : items) {
        if (value.isObject() && shareIdOf(value.toObject()) != shareId)
            kept.append(value);
    }
    return kept;
}

// Levels of arrays and objects in value, the value itself the first; stops
// counting past limit. A loop, not a recursion: nothing outside decides how
// deep the stack goes.
int jsonDepth(const QJsonValue &value, int limit)
{
    struct Level
    {
        QJsonValue value;
        int depth;
    };
    QVector<Level> pending;
    if (value.isArray() || value.isObject())
        pending.append({value, 1});
    int deepest = 0;
    while (!pending.isEmpty()) {
        const Level level = pending.takeLast();
        deepest = std::max(deepest, level.depth);
        if (deepest > limit)
            return deepest;
        const auto take = [&](const QJsonValue &child) {
            if (child.isArray() || child.isObject())
                pending.append({child, level.depth + 1});
        };
        if (level.value.isArray()) {
            for (const QJsonValue &child : level.value.toArray())
                take(child);
        } else {
            for (const QJsonValue &child : level.value.toObject())
                take(child);
        }
    }
    return deepest;
}

// A free name beside path for an unreadable file: an earlier one is kept.
QString asideName(const QString &path)
{
    const QString stem = path + QStringLiteral(".corrupt");
    QString aside = stem;
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QStringLiteral("-%1").arg(n);
    return aside;
}

} // namespace

bool isUsableShareId(const QString &id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

QString followPoolRefusal(const QJsonObject &pool)
{
    // The document of a pool, its root pool's object, then two levels for
    // each level of sub-pools (the pool and its list of children) and one
    // for a stock in the deepest list.
    const int deepest = 2 * kMaxPoolDepth + 2;
    if (jsonDepth(pool, deepest) > deepest)
        return QStringLiteral("策略池层级过深（超过%1层）").arg(kMaxPoolDepth);
    return QString();
}

FollowCacheState readFollowCache(const QString &path)
{
    FollowCacheState state;
    state.path = path;
    QFile file(path);
    if (!file.exists())
        return state;
    QJsonDocument document;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        document = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        if (error.error != QJsonParseError::NoError)
            document = QJsonDocument();
    }
    if (!document.isObject()) {
        // Keep what was there for a look; start empty.
        const QString aside = asideName(path);
        if (!QFile::rename(path, aside)) {
            qWarning().noquote() << "follow cache unreadable and not moved aside; it will not be written:" << path;
            state.writeBlocked = true;
        } else {
            qWarning().noquote() << "follow cache unreadable; kept as" << aside;
        }
        return state;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("items")).isArray())
        state.items = root.value(QStringLiteral("items")).toArray();
    if (root.value(QStringLiteral("pools")).isObject()) {
        state.pools = root.value(QStringLiteral("pools")).toObject();
    } else {
        for (const QJsonValue &value : qAsConst(state.items)) {
            const QJsonObject item = value.toObject();
            const QString id = shareIdOf(item);
            const QJsonObject pool = item.value(QStringLiteral("pool_json")).toObject();
            if (!id.isEmpty() && !pool.isEmpty())
                state.pools.insert(id, pool);
        }
    }
    return state;
}

bool writeFollowCache(const FollowCacheState &state)
{
    if (state.writeBlocked || state.path.isEmpty())
        return false;
    QJsonObject root;
    root.insert(QStringLiteral("items"), state.items);
    root.insert(QStringLiteral("pools"), state.pools);
    QString error;
    if (!writeFileWhole(state.path, QJsonDocument(root).toJson(QJsonDocument::Compact), &error)) {
        // Not shown: the tree in memory goes on, the old cache stays whole.
        qWarning().noquote() << "follow cache not written:" << state.path << error;
        return false;
    }
    return true;
}

QIcon makeTintedIcon(const QString &svgPath, const QColor &colour, const QSize &size)
{
    return tintedSvgIcon(svgPath, colour, size);
}

FollowPools::FollowPools(QTreeWidget *tree, QPushButton *syncButton, WebApiClient *api, const QString &cachePath,
                         QWidget *dialogParent)
    : QObject(tree)
    , tree(tree)
    , syncButton(syncButton)
    , api(api)
    , dialogParent(dialogParent)
    , state(QSharedPointer<FollowCacheState>::create(readFollowCache(cachePath)))
{
    initTacticIcons();
    api->setParent(this); // its callbacks end with this object
    followMenu = new QMenu(tree);
    syncPoolAction = followMenu->addAction(QStringLiteral("同步此策略池"));
    unfollowAction = followMenu->addAction(QStringLiteral("取消关注"));
    unshareAction = followMenu->addAction(QStringLiteral("取消分享"));

    connect(syncButton, &QPushButton::clicked, this, &FollowPools::syncFollows);
    connect(tree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) {
        if (item && item->data(0, FollowRole::IsShare).toBool() && !item->data(0, FollowRole::Loaded).toBool())
            loadFollowPool(item, false);
        if (itemPressedHandler)
            itemPressedHandler(item);
    });
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        styleFollowItem(item);
        loadFollowPool(item, false);
    });
    connect(tree, &QTreeWidget::itemCollapsed, this, &FollowPools::styleFollowItem);
    connect(tree, &QWidget::customContextMenuRequested, this, &FollowPools::showFollowMenu);
    connect(followMenu, &QMenu::triggered, this, &FollowPools::onFollowContextAction);
    tree->installEventFilter(this);

    if (!state->items.isEmpty())
        rebuildFollowTree(state->items);
}

void FollowPools::save()
{
    writeFollowCache(*state);
}

QTreeWidgetItem *FollowPools::shareItem(const QString &shareId) const
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (item->data(0, FollowRole::IsShare).toBool() && item->data(0, FollowRole::ShareId).toString() == shareId)
            return item;
    }
    return nullptr;
}

void FollowPools::syncFollows()
{
    if (loginToken.isEmpty()) {
        Prompts::instance().warning(dialogParent, QStringLiteral("提示"), QStringLiteral("请先登录后再同步！"));
        return;
    }
    syncButtonText = syncButton->text();
    syncButton->setEnabled(false);
    syncButton->setText(QStringLiteral("同步中..."));
    api->sendApiRequest(WebApiClient::apiUrl(QStringLiteral("api/my/follows")), "GET", QJsonObject(),
                        [this](bool ok, const QJsonObject &json, int, const QString &error) {
                            onFollowsReply(ok, json, error);
                        });
}

void FollowPools::onFollowsReply(bool ok, const QJsonObject &json, const QString &error)
{
    syncButton->setEnabled(true);
    syncButton->setText(syncButtonText);
    if (!ok) {
        Prompts::instance().warning(dialogParent, QStringLiteral("提示"), QStringLiteral("同步失败：%1").arg(error));
        return;
    }
    // Without its list the reply is no answer: the tree and the cache stay.
    if (!json.value(QStringLiteral("items")).isArray()) {
        Prompts::instance().warning(dialogParent, QStringLiteral("提示"),
                                    QStringLiteral("同步失败：%1").arg(WebApiClient::unreadableReplyText()));
        return;
    }
    QJsonArray items;
    const QJsonArray listed = json.value(QStringLiteral("items")).toArray();
    for (const QJsonValue &value : listed) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        if (!isUsableShareId(shareIdOf(entry)))
            continue;
        QJsonObject item;
        item.insert(QStringLiteral("share_id"), shareIdOf(entry));
        for (const char *key : {"owner_username", "title", "summary"})
            item.insert(QLatin1String(key), textOf(entry, QLatin1String(key)));
        items.append(item);
    }
    state->items = items;
    save();
    rebuildFollowTree(state->items);
}

void FollowPools::rebuildFollowTree(const QJsonArray &items)
{
    tree->clear();
    for (const QJsonValue &value : items) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        const QString shareId = shareIdOf(entry);
        if (!isUsableShareId(shareId))
            continue;
        const QString owner = textOf(entry, QStringLiteral("owner_username"));
        const QString summary = textOf(entry, QStringLiteral("summary"));
        auto *item = new QTreeWidgetItem(tree);
        item->setText(0, QStringLiteral("%1 %2").arg(owner, textOf(entry, QStringLiteral("title"))));
        item->setData(0, FollowRole::ShareId, shareId);
        item->setData(0, FollowRole::IsStock, false);
        item->setData(0, FollowRole::IsShare, true);
        item->setData(0, FollowRole::Loaded, false);
        item->setData(0, FollowRole::Loading, false);
        setTextRole(item, FollowRole::Owner, owner);
        setTextRole(item, FollowRole::Note, summary);
        styleFollowItem(item);
        const QJsonObject pool = state->pools.value(shareId).toObject();
        if (poolRequestsOut.contains(shareId)) {
            // Its reply finds this item: it is loading, as the one it replaces was.
            showLoading(item);
        } else if (!pool.isEmpty()) {
            buildFollowPoolTree(item, pool);
            item->setData(0, FollowRole::Loaded, true);
        } else {
            setFollowPlaceholder(item, placeholderUnloaded);
        }
    }
}

void FollowPools::buildFollowPoolTree(QTreeWidgetItem *shareItem, const QJsonObject &pool)
{
    qDeleteAll(shareItem->takeChildren());
    const QJsonArray children =
        pool.value(QStringLiteral("root")).toObject().value(QStringLiteral("children")).toArray();
    for (const QJsonValue &child : children) {
        if (child.isObject())
            addFollowPoolNode(shareItem, child.toObject());
    }
}

void FollowPools::addFollowPoolNode(QTreeWidgetItem *parent, const QJsonObject &node)
{
    const QString type = node.value(QStringLiteral("node_type")).toString();
    const QString note = textOf(node, QStringLiteral("note"));
    if (type == QLatin1String("folder")) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, textOf(node, QStringLiteral("name")));
        setTextRole(item, FollowRole::Note, note);
        item->setData(0, FollowRole::IsStock, false);
        item->setData(0, FollowRole::IsShare, false);
        styleFollowItem(item);
        const QJsonArray children = node.value(QStringLiteral("children")).toArray();
        for (const QJsonValue &child : children) {
            if (child.isObject())
                addFollowPoolNode(item, child.toObject());
        }
    } else if (type == QLatin1String("stock")) {
        const QString code = textOf(node, QStringLiteral("code"));
        const QString name = textOf(node, QStringLiteral("name"));
        const QString date = textOf(node, QStringLiteral("date"));
        const QString trades = textOf(node, QStringLiteral("trades"));
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, QStringLiteral("%1 %2").arg(date, name.isEmpty() ? code : name));
        setTextRole(item, FollowRole::Note, note);
        item->setData(0, FollowRole::IsStock, true);
        item->setData(0, FollowRole::IsShare, false);
        item->setData(0, FollowRole::Code, code);
        item->setData(0, FollowRole::Date, date);
        setTextRole(item, FollowRole::Name, name);
        setTextRole(item, FollowRole::Trades, trades);
        styleFollowItem(item);
    }
}

void FollowPools::setFollowPlaceholder(QTreeWidgetItem *item, const QString &text)
{
    qDeleteAll(item->takeChildren());
    auto *child = new QTreeWidgetItem(item);
    child->setText(0, text);
}

void FollowPools::loadFollowPool(QTreeWidgetItem *item, bool force)
{
    if (!item || !item->data(0, FollowRole::IsShare).toBool())
        return;
    const QString shareId = item->data(0, FollowRole::ShareId).toString();
    if (!isUsableShareId(shareId))
        return;
    // One request per share at a time, also for an item built since it went.
    if ((!force && item->data(0, FollowRole::Loaded).toBool()) || poolRequestsOut.contains(shareId))
        return;
    poolRequestsOut.insert(shareId);
    showLoading(item);
    item->setExpanded(true);
    styleFollowItem(item);
    const QUrl url =
        WebApiClient::apiUrl(QStringLiteral("api/shares/%1/pool").arg(WebApiClient::pathSegment(shareId)));
    api->sendApiRequest(url, "GET", QJsonObject(), [this, shareId](bool ok, const QJsonObject &json, int status,
                                                                   const QString &error) {
        onFollowPoolReply(shareId, ok, json, status, error);
    });
}

void FollowPools::showLoading(QTreeWidgetItem *item)
{
    item->setData(0, FollowRole::Loading, true);
    item->setData(0, FollowRole::Loaded, false);
    // The offline copy stays in view until a new pool replaces it.
    const QJsonObject cached = state->pools.value(item->data(0, FollowRole::ShareId).toString()).toObject();
    if (cached.isEmpty())
        setFollowPlaceholder(item, placeholderLoading);
    else
        showCachedPool(item, cached, placeholderLoading);
}

void FollowPools::onFollowPoolReply(const QString &shareId, bool ok, const QJsonObject &json, int status,
                                    const QString &error)
{
    poolRequestsOut.remove(shareId);
    QTreeWidgetItem *item = shareItem(shareId);
    if (!item)
        return; // rebuilt without it meanwhile
    item->setData(0, FollowRole::Loading, false);
    // Loaded only by a pool of this reply: a failed one is loaded again on
    // the next press (the item may have been rebuilt from the cache).
    item->setData(0, FollowRole::Loaded, false);
    const QJsonObject pool = ok ? json.value(QStringLiteral("pool_json")).toObject() : QJsonObject();
    // A pool past any real one never reaches the cache: the next start
    // could not read it back.
    QString refused = pool.isEmpty() ? QString() : followPoolRefusal(pool);
    if (!ok && error == WebApiClient::tooLargeText())
        refused = error;
    if (!pool.isEmpty() && refused.isEmpty()) {
        buildFollowPoolTree(item, pool);
        item->setData(0, FollowRole::Loaded, true);
        state->pools.insert(shareId, pool);
        save();
        styleFollowItem(item);
        return;
    }
    if (!ok && isGone(status)) {
        sendDelete(QStringLiteral("api/follows/%1").arg(WebApiClient::pathSegment(shareId)), nullptr);
        dropShareFromCache(shareId);
        const bool wasCurrent = tree->currentItem() == item;
        delete item;
        if (wasCurrent)
            Prompts::instance().information(dialogParent, QStringLiteral("提示"),
                                            QStringLiteral("该分享已失效，已从关注列表移除。"));
        return;
    }
    // Not loaded, so that the next press asks again; a cached pool stays
    // in view with a line that says the sync failed.
    const QJsonObject cached = state->pools.value(shareId).toObject();
    if (cached.isEmpty()) {
        setFollowPlaceholder(item, placeholderFailed);
    } else {
        const QString why = !refused.isEmpty() ? refused : ok ? WebApiClient::unreadableReplyText() : error;
        showCachedPool(item, cached, statusSyncFailed,
                       QStringLiteral("同步失败：%1\n点击策略池可重试").arg(why));
    }
    styleFollowItem(item);
    if (!refused.isEmpty()) {
        // Last: the box runs the event loop, the item may go in it.
        const QString label = item->text(0).trimmed();
        Prompts::instance().warning(dialogParent, QStringLiteral("提示"),
                                    QStringLiteral("“%1”的策略池未接收：%2\n离线缓存保持不变。").arg(label, refused));
    }
}

void FollowPools::showCachedPool(QTreeWidgetItem *item, const QJsonObject &pool, const QString &status,
                                 const QString &detail)
{
    if (!showsPoolNodes(item))
        buildFollowPoolTree(item, pool);
    if (item->childCount() > 0 && item->child(0)->data(0, FollowRole::Status).toBool())
        delete item->takeChild(0);
    if (status.isEmpty())
        return;
    auto *line = new QTreeWidgetItem;
    line->setText(0, status);
    line->setData(0, FollowRole::Status, true);
    if (!detail.isEmpty()) {
        // It may hold the server's words: a tip of text, never of markup.
        line->setToolTip(0, plainToolTip(detail));
        // The same red in every skin: it reads on light and dark alike.
        line->setForeground(0, QColor(0xf2, 0x36, 0x45));
    }
    item->insertChild(0, line);
}

void FollowPools::dropShareFromCache(const QString &shareId)
{
    state->pools.remove(shareId);
    state->items = itemsWithout(state->items, shareId);
    save();
}

void FollowPools::removeFollowLocally(const QString &shareId)
{
    dropShareFromCache(shareId);
    delete shareItem(shareId);
}

void FollowPools::sendDelete(const QString &relativePath, const std::function<void(bool, int, const QString &)> &done)
{
    api->sendApiRequest(WebApiClient::apiUrl(relativePath), "DELETE", QJsonObject(),
                        [done](bool ok, const QJsonObject &, int status, const QString &error) {
                            if (done)
                                done(ok, status, error);
                        });
}

bool FollowPools::mayUnshare(const QTreeWidgetItem *item) const
{
    if (!item || !item->data(0, FollowRole::IsShare).toBool())
        return false;
    const QString owner = item->data(0, FollowRole::Owner).toString();
    return !owner.isEmpty() && (owner == loginUserName.value() || loginRole >= 5);
}

void FollowPools::prepareFollowMenu()
{
    QTreeWidgetItem *item = tree->currentItem();
    menuShareId = item && item->data(0, FollowRole::IsShare).toBool() ? item->data(0, FollowRole::ShareId).toString()
                                                                       : QString();
    unshareAction->setVisible(mayUnshare(item));
}

void FollowPools::showFollowMenu()
{
    if (!tree->currentItem())
        return;
    prepareFollowMenu();
    followMenu->popup(QCursor::pos());
}

QTreeWidgetItem *FollowPools::menuShareStill()
{
    QTreeWidgetItem *item = shareItem(menuShareId);
    if (!item)
        Prompts::instance().information(dialogParent, QStringLiteral("提示"),
                                        QStringLiteral("该分享已不在关注列表中，未执行。"));
    return item;
}

void FollowPools::onFollowContextAction(QAction *action)
{
    // The share the menu opened on: a 同步关注 reply may have rebuilt the
    // tree under the open menu, and the current item is then another one.
    const QString shareId = menuShareId;
    if (!isUsableShareId(shareId))
        return;
    QTreeWidgetItem *item = menuShareStill();
    if (!item)
        return;
    Prompts &prompts = Prompts::instance();
    if (loginToken.isEmpty()) {
        prompts.warning(dialogParent, QStringLiteral("提示"), QStringLiteral("请先登录后再操作！"));
        return;
    }
    const QString segment = WebApiClient::pathSegment(shareId);
    const QString label = item->text(0).trimmed();
    if (action == syncPoolAction) {
        // The cached pool stays until a readable reply replaces it: a portal's
        // page must not cost the offline copy.
        loadFollowPool(item, true);
    } else if (action == unfollowAction) {
        if (!prompts.confirm(dialogParent, QStringLiteral("取消关注"),
                             QStringLiteral("确认取消关注？\n%1").arg(label)))
            return;
        // The question ran the event loop: the share may have gone.
        if (!menuShareStill())
            return;
        sendDelete(QStringLiteral("api/follows/%1").arg(segment),
                   [this, shareId](bool ok, int, const QString &error) { onUnfollowReply(shareId, ok, error); });
    } else if (action == unshareAction) {
        if (!mayUnshare(item))
            return;
        if (!prompts.confirm(dialogParent, QStringLiteral("取消分享"),
                             QStringLiteral("确认取消分享？\n%1").arg(label)))
            return;
        item = menuShareStill();
        if (!item || !mayUnshare(item))
            return;
        sendDelete(QStringLiteral("api/shares/%1").arg(segment), [this, shareId](bool ok, int status,
                                                                                 const QString &error) {
            onUnshareReply(shareId, ok, status, error);
        });
    }
}

void FollowPools::onUnfollowReply(const QString &shareId, bool ok, const QString &error)
{
    if (ok)
        removeFollowLocally(shareId);
    else
        Prompts::instance().warning(dialogParent, QStringLiteral("提示"), QStringLiteral("取消关注失败：%1").arg(error));
}

void FollowPools::onUnshareReply(const QString &shareId, bool ok, int status, const QString &error)
{
    if (ok || isGone(status)) {
        sendDelete(QStringLiteral("api/follows/%1").arg(WebApiClient::pathSegment(shareId)), nullptr);
        removeFollowLocally(shareId);
        if (shareWithdrawnHandler)
            shareWithdrawnHandler(shareId);
    } else {
        Prompts::instance().warning(dialogParent, QStringLiteral("提示"), QStringLiteral("取消分享失败：%1").arg(error));
    }
}

void FollowPools::styleFollowItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const bool light = skinIndex == 0;
    const bool isShare = item->data(0, FollowRole::IsShare).toBool();
    const bool isStock = item->data(0, FollowRole::IsStock).toBool();
    const QColor shareColour(0xff, 0xb2, 0x0c);
    if (isShare)
        item->setForeground(0, shareColour);
    else if (light)
        item->setData(0, Qt::ForegroundRole, QVariant());
    else
        item->setForeground(0, isStock ? QColor(0xd0, 0xd4, 0xda) : QColor(0x3e, 0xa6, 0xff));

    QString path;
    QColor colour;
    if (isStock) {
        path = QStringLiteral(":/icon/svg/stick.svg");
        colour = light ? QColor(0x40, 0x40, 0x40) : QColor(0xd0, 0xd4, 0xda);
    } else {
        path = item->isExpanded() ? QStringLiteral(":/icon/svg/folder-open.svg")
                                  : QStringLiteral(":/icon/svg/folder-plus.svg");
        colour = isShare ? shareColour : light ? QColor(0x40, 0x40, 0x40) : QColor(0x3e, 0xa6, 0xff);
    }
    item->setIcon(0, makeTintedIcon(path, colour, tree->iconSize()));
}

void FollowPools::restyleFollowTree()
{
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        if (item->data(0, FollowRole::IsShare).isValid())
            styleFollowItem(item); // placeholders keep the plain look
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    tree->viewport()->update();
}

QString FollowPools::invariantFault() const
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        if (!item->data(0, FollowRole::IsShare).toBool())
            return QStringLiteral("top-level item %1 is no share").arg(i);
        const QString id = item->data(0, FollowRole::ShareId).toString();
        const bool loading = item->data(0, FollowRole::Loading).toBool();
        const bool loaded = item->data(0, FollowRole::Loaded).toBool();
        if (loading != poolRequestsOut.contains(id))
            return QStringLiteral("share %1: loading role %2 but request out %3").arg(id).arg(loading).arg(!loading);
        bool onlyNodes = true; // a pool may have no nodes at all
        for (int k = 0; k < item->childCount(); ++k)
            onlyNodes = onlyNodes && item->child(k)->data(0, FollowRole::IsShare).isValid();
        if (loaded && (loading || !onlyNodes))
            return QStringLiteral("share %1: loaded, but loading or not its pool alone in view").arg(id);
        if (!loaded && item->childCount() == 0)
            return QStringLiteral("share %1: not loaded and nothing in view").arg(id);
    }
    return QString();
}

bool FollowPools::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tree && event->type() == QEvent::StyleChange && !restylePending) {
        restylePending = true;
        QTimer::singleShot(0, this, [this] {
            restylePending = false;
            restyleFollowTree();
        });
    }
    return QObject::eventFilter(watched, event);
}
