#pragma once

// The 研习库 tab: the shares of other users' tactic pools that the user
// follows on the web square, kept in <appdir>/data/follow_cache.json so the
// tree is rebuilt at start without the network. A share's pool is fetched
// when its item is first pressed or expanded (a fetch that fails keeps the
// cached pool in view under a line that says so); the menu reloads a share,
// stops following it or withdraws one's own share. The server decides who
// may withdraw a share; the menu only hides the entry from others.
//
// GUI thread only.

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <functional>

class QAction;
class QIcon;
class QColor;
class QMenu;
class QPushButton;
class QSize;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class WebApiClient;

// The follow cache in memory: "items" (the followed shares, in the web
// API's order) and "pools" (share id -> the pool tree JSON as fetched).
struct FollowCacheState
{
    QJsonArray items;
    QJsonObject pools;
    QString path;
    // The file was there but could not be read nor moved aside: it is
    // never written over.
    bool writeBlocked = false;
};

// Reads the cache at path. A file that does not parse as a JSON object is
// moved aside (path + ".corrupt", or ".corrupt-N" when that name is taken
// by an earlier one) and the cache starts empty.
FollowCacheState readFollowCache(const QString &path);
// Writes {"items","pools"} whole through a temporary file; false when it
// could not (the in-memory state goes on).
bool writeFollowCache(const FollowCacheState &state);
// A share id that can go into a URL as one path segment: not empty, not
// "." nor "..".
bool isUsableShareId(const QString &id);
// Why a followed pool is not taken in, or empty: nested deeper than any
// pool the program shares (the cache keeps it two levels deeper still, and
// must stay within what the JSON reader takes).
QString followPoolRefusal(const QJsonObject &pool);

// The SVG tinted with colour (empty when the SVG cannot be loaded).
QIcon makeTintedIcon(const QString &svgPath, const QColor &colour, const QSize &size);

class FollowPools : public QObject
{
    Q_OBJECT
public:
    // Works on tree and syncButton (made by the page); requests go through
    // api (taken over as a child); messages are parented to dialogParent.
    FollowPools(QTreeWidget *tree, QPushButton *syncButton, WebApiClient *api, const QString &cachePath,
                QWidget *dialogParent);

    // Runs after a press has started a pool load (the page's follow-item
    // handler).
    std::function<void(QTreeWidgetItem *)> itemPressedHandler;
    // Runs when one's own share is withdrawn here (or found gone): the
    // page's pools must no longer say they are shared.
    std::function<void(const QString &shareId)> shareWithdrawnHandler;

    QMenu *menu() const { return followMenu; }
    WebApiClient *client() const { return api; }
    const FollowCacheState &cache() const { return *state; }

    // The share item of an id at the top level, or null.
    QTreeWidgetItem *shareItem(const QString &shareId) const;

    void syncFollows();
    void rebuildFollowTree(const QJsonArray &items);
    void loadFollowPool(QTreeWidgetItem *item, bool force);
    void removeFollowLocally(const QString &shareId);
    void styleFollowItem(QTreeWidgetItem *item);
    // Every item again, after a skin change.
    void restyleFollowTree();
    // Takes the current item as the menu's share (its entries act on that
    // share, by id, whatever the tree shows when one is picked) and shows or
    // hides the entries for it.
    void prepareFollowMenu();
    void showFollowMenu();
    void onFollowContextAction(QAction *action);

    // Invariants of the requests and the tree, empty while they hold:
    // - a share item is loading exactly while a pool request for its id is
    //   out (at most one per id, whatever rebuilt the tree meanwhile);
    // - a loaded item shows its pool's nodes and no status line, and is not
    //   loading; only a pool from a reply (or the cache at a rebuild) loads it;
    // - an item neither loaded nor loading shows a placeholder or the cached
    //   pool under its status line, and a press asks for the pool.
    QString invariantFault() const;

protected:
    // A new skin style sheet restyles the items (once per change).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onFollowsReply(bool ok, const QJsonObject &json, const QString &error);
    void onFollowPoolReply(const QString &shareId, bool ok, const QJsonObject &json, int status,
                           const QString &error);
    void onUnfollowReply(const QString &shareId, bool ok, const QString &error);
    void onUnshareReply(const QString &shareId, bool ok, int status, const QString &error);
    void buildFollowPoolTree(QTreeWidgetItem *shareItem, const QJsonObject &pool);
    void addFollowPoolNode(QTreeWidgetItem *parent, const QJsonObject &node);
    void setFollowPlaceholder(QTreeWidgetItem *item, const QString &text);
    // Marks the item loading, the cached pool (or a placeholder) in view.
    void showLoading(QTreeWidgetItem *item);
    // Keeps the cached pool in view under the item (built again only when
    // its nodes are not there) with a status line on top; an empty text
    // leaves no line.
    void showCachedPool(QTreeWidgetItem *item, const QJsonObject &pool, const QString &status,
                        const QString &detail = QString());
    void sendDelete(const QString &relativePath, const std::function<void(bool, int, const QString &)> &done);
    void dropShareFromCache(const QString &shareId);
    bool mayUnshare(const QTreeWidgetItem *item) const;
    // The menu's share again after a box ran the event loop; null, after
    // telling the user, when it is no longer in the tree.
    QTreeWidgetItem *menuShareStill();
    void save();

    QTreeWidget *tree;
    QPushButton *syncButton;
    WebApiClient *api;
    QWidget *dialogParent;
    QSharedPointer<FollowCacheState> state;
    QMenu *followMenu = nullptr;
    QAction *syncPoolAction = nullptr;
    QAction *unfollowAction = nullptr;
    QAction *unshareAction = nullptr;
    QString syncButtonText;
    // The share the menu opened on (empty: on no share).
    QString menuShareId;
    bool restylePending = false;
    // Share ids whose pool request is out; the items' loading role follows it.
    QSet<QString> poolRequestsOut;
};
