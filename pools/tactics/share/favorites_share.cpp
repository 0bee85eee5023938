// Publishing a pool through the web API ("api/shares"), keeping the
// published copy in step and withdrawing it.

#include "favorites.h"

#include "customtreewidgetitem.h"
#include "netcomm.h"
#include "prompts.h"
#include "sharerequest.h"
#include "webapistate.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDebug>
#include <cmath>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("提示");

struct ShareAnswer
{
    bool ok = false;
    int status = 0;
    QJsonObject reply;
    // The tree itself went away during the wait: touch nothing.
    bool treeGone = false;
    // The share no longer exists on the server.
    bool shareGone() const { return !ok && (status == 404 || status == 410); }
};

// One share request from tree to the web API; the tree takes no input while
// it waits, so the pool cannot change under it.
ShareAnswer shareRequest(Favorites *tree, const QString &path, const QByteArray &method, const QJsonObject &body)
{
    QString base = webApiBaseUrl;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const bool wasDisabled = tree->testAttribute(Qt::WA_ForceDisabled);
    tree->setEnabled(false);
    QPointer<Favorites> alive(tree);
    ShareAnswer answer;
    QString error;
    answer.ok = sendShareRequest(base + path, method, body, loginToken.toUtf8(), answer.reply, answer.status, error,
                                 tree->shareRequestTimeoutMs);
    if (!alive) {
        answer.treeGone = true;
        return answer;
    }
    tree->setEnabled(!wasDisabled);
    if (!answer.ok)
        qDebug().noquote() << "share request failed:" << method << path << answer.status << error;
    return answer;
}

// The pool is no longer shared: state and icon.
void markUnshared(Favorites *tree, CustomTreeWidgetItem *pool)
{
    pool->setData(0, ShareIdRole, QString());
    pool->setData(0, SharedRole, false);
    pool->setData(0, ShareDirtyRole, false);
    pool->setData(0, ShareSentHashRole, QString());
    tree->updateItemIcon(pool, tree->iconSize());
}

// The same, and the tree file.
void clearShareState(Favorites *tree, CustomTreeWidgetItem *pool)
{
    markUnshared(tree, pool);
    tree->saveTree();
}

// A share id as text: the server may send a number.
QString shareIdText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Whole numbers only, and only where a double holds them exactly.
        if (d == std::floor(d) && std::fabs(d) <= 9007199254740992.0)
            return QString::number(qint64(d));
    }
    return QString();
}

// A share id names one share: "." and ".." would name a folder of the
// API instead (QUrl decodes an encoded dot again).
bool isUsableShareId(const QString &id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

// The share id as one path segment of "api/shares/<id>".
QString shareSegment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// The share id of pool for a sync or an unshare; empty, after telling the
// user why, for no pool, no login or a pool that is not shared.
QString shareIdToRequest(Favorites *tree, CustomTreeWidgetItem *pool, const QString &noPool, const QString &noLogin)
{
    Prompts &prompts = Prompts::instance();
    if (!pool || pool->isStock) {
        prompts.warning(tree, kTitle, noPool);
        return QString();
    }
    if (loginToken.isEmpty()) {
        prompts.warning(tree, kTitle, noLogin);
        return QString();
    }
    const QString id = pool->data(0, ShareIdRole).toString();
    if (!isUsableShareId(id)) {
        prompts.warning(tree, kTitle, QStringLiteral("该策略池未分享"));
        return QString();
    }
    return id;
}

} // namespace

QJsonObject Favorites::nodeToJson(QTreeWidgetItem *item, int *unread)
{
    auto *node = treeNode(item);
    if (!node)
        return QJsonObject();
    if (!node->isStock) {
        // Stocks the store could not give are missing from the children.
        if (node->stocksUnread && unread)
            ++*unread;
        QJsonArray children;
        for (int i = 0; i < node->childCount(); ++i)
            children.append(nodeToJson(node->child(i), unread));
        return QJsonObject{{QStringLiteral("node_type"), QStringLiteral("folder")},
                           {QStringLiteral("name"), node->name},
                           {QStringLiteral("note"), node->desc},
                           {QStringLiteral("children"), children}};
    }
    QString note = node->desc;
    QString trades;
    const auto *pool = treeNode(node->parent());
    if (const QString table = pool ? poolTableName(pool->id) : QString(); pool && isPoolTableName(table)) {
        QSqlQuery query(favDb);
        query.prepare(QStringLiteral("SELECT plan, trades FROM ") + table + QStringLiteral(" WHERE id=?"));
        query.addBindValue(node->id);
        if (!query.exec()) {
            if (unread)
                ++*unread;
        } else if (query.next()) {
            if (note.isEmpty())
                note = query.value(0).toString();
            trades = query.value(1).toString();
        }
    }
    return QJsonObject{{QStringLiteral("node_type"), QStringLiteral("stock")},
                       {QStringLiteral("code"), node->code},
                       {QStringLiteral("name"), stockLeafName(node)},
                       {QStringLiteral("date"), node->date},
                       {QStringLiteral("note"), note},
                       {QStringLiteral("trades"), trades}};
}

QJsonObject Favorites::buildPoolJson(QTreeWidgetItem *pool, int *unread)
{
    return QJsonObject{{QStringLiteral("schema_version"), 1}, {QStringLiteral("root"), nodeToJson(pool, unread)}};
}

namespace {

QString poolJsonHash(const QJsonObject &document)
{
    // Qt 5 keeps object keys sorted, so the compact text is canonical.
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// What a share or a sync that could not read every stock says: the
// server's copy would lose their notes and trades.
QString unreadShareText(const QString &what, int unread)
{
    return QStringLiteral("%1失败：有%2只股票的记录（战法说明、交易记录）无法读取，未发送。\n请稍后重试。")
        .arg(what)
        .arg(unread);
}

// Whether the pool is now what a request sent: a change made while it
// waited (a note saved from the room, an edit) is not on the server. A pool
// whose stocks cannot be read now counts as changed.
bool stillAsSent(QTreeWidgetItem *pool, const QJsonObject &sent)
{
    int unread = 0;
    const QJsonObject now = Favorites::buildPoolJson(pool, &unread);
    return unread == 0 && now == sent;
}

// Whether every pool of the branch shows the stocks the store holds (read
// again now where the store could not give them before); a warning when not.
bool poolStocksReadForSending(Favorites *tree, QTreeWidgetItem *pool, const QString &what)
{
    tree->readUnreadPools();
    if (Favorites::unreadPoolsIn(pool) == 0)
        return true;
    Prompts::instance().warning(tree, kTitle,
                                QStringLiteral("%1失败：策略池数据库无法读取，该策略池的股票未能读出，未发送。\n请稍后重试。")
                                    .arg(what));
    return false;
}

const QString kChangedMeanwhile = QStringLiteral("\n等待服务器期间策略池又有改动，这些改动尚未同步，请再次同步分享。");

} // namespace

QString Favorites::poolHash(QTreeWidgetItem *pool, int *unread)
{
    return poolJsonHash(buildPoolJson(pool, unread));
}

QString Favorites::checkShareInput(ShareDialogInput &input)
{
    input.title = input.title.trimmed();
    if (!input.passwordOn)
        input.password.clear();
    if (input.title.isEmpty())
        return QStringLiteral("标题不能为空");
    if (input.passwordOn && input.password.size() != 6)
        return QStringLiteral("密码长度必须为6位");
    return QString();
}

QJsonObject Favorites::shareRequestBody(QTreeWidgetItem *pool, const ShareDialogInput &input, int *unread)
{
    const QJsonObject document = buildPoolJson(pool, unread);
    QJsonObject body{{QStringLiteral("title"), input.title},
                     {QStringLiteral("summary"), input.summary},
                     {QStringLiteral("pool_json"), document},
                     {QStringLiteral("pool_hash"), poolJsonHash(document)}};
    if (!input.password.isEmpty())
        body.insert(QStringLiteral("password"), input.password);
    return body;
}

bool Favorites::askShareInput(QTreeWidgetItem *pool, ShareDialogInput &input)
{
    auto *node = treeNode(pool);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("分享策略池"));
    dialog.resize(uiScaled(420), uiScaled(260));
    auto *layout = new QVBoxLayout(&dialog);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);

    auto *titleEdit = new QLineEdit(node ? node->name : QString(), &dialog);
    titleEdit->setObjectName(QStringLiteral("shareTitleEdit"));
    grid->addWidget(new QLabel(QStringLiteral("标题："), &dialog), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(titleEdit, 0, 1);

    auto *summaryEdit = new QPlainTextEdit(&dialog);
    summaryEdit->setObjectName(QStringLiteral("shareSummaryEdit"));
    summaryEdit->setMinimumHeight(uiScaled(100));
    grid->addWidget(new QLabel(QStringLiteral("简介："), &dialog), 1, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(summaryEdit, 1, 1);

    auto *passwordBox = new QCheckBox(QStringLiteral("设置密码"), &dialog);
    passwordBox->setObjectName(QStringLiteral("sharePasswordBox"));
    auto *passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setObjectName(QStringLiteral("sharePasswordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setMaxLength(6);
    passwordEdit->setEnabled(false);
    connect(passwordBox, &QCheckBox::toggled, passwordEdit, [passwordEdit](bool on) {
        passwordEdit->setEnabled(on);
        if (!on)
            passwordEdit->clear();
    });
    grid->addWidget(passwordBox, 2, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(passwordEdit, 2, 1);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *okButton = new QPushButton(QStringLiteral("确定"), &dialog);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), &dialog);
    for (QPushButton *button : {okButton, cancelButton}) {
        button->setMaximumSize(uiScaled(70), uiScaled(30));
        buttons->addWidget(button);
    }
    connect(okButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    layout->addLayout(buttons);

    if (execDialog(&dialog) != QDialog::Accepted)
        return false;
    input.title = titleEdit->text();
    input.summary = summaryEdit->toPlainText();
    input.passwordOn = passwordBox->isChecked();
    input.password = passwordEdit->text();
    return true;
}

CustomTreeWidgetItem *Favorites::poolById(int id) const
{
    QList<QTreeWidgetItem *> pending;
    for (int i = 0; i < topLevelItemCount(); ++i)
        pending << topLevelItem(i);
    while (!pending.isEmpty()) {
        auto *node = treeNode(pending.takeLast());
        if (!node || node->isStock)
            continue;
        if (node->id == id)
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
    return nullptr;
}

void Favorites::forgetShare(const QString &shareId)
{
    if (shareId.isEmpty())
        return;
    bool changed = false;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        auto *node = treeNode(*it);
        if (node && !node->isStock && node->data(0, ShareIdRole).toString() == shareId) {
            markUnshared(this, node);
            changed = true;
        }
    }
    if (changed)
        saveTree();
}

void Favorites::sharePool()
{
    Prompts &prompts = Prompts::instance();
    auto *pool = treeNode(currentItem());
    if (!pool || pool->isStock) {
        prompts.warning(this, kTitle, QStringLiteral("请选择策略池进行分享！"));
        return;
    }
    if (loginToken.isEmpty()) {
        prompts.warning(this, kTitle, QStringLiteral("请先登录后再分享！"));
        return;
    }
    if (pool->data(0, SharedRole).toBool()) {
        prompts.information(this, kTitle, QStringLiteral("该策略池已分享，可使用同步分享更新。"));
        return;
    }
    const int poolId = pool->id;
    ShareDialogInput input;
    if (!askShareInput(pool, input))
        return;
    const QString problem = checkShareInput(input);
    if (!problem.isEmpty()) {
        prompts.warning(this, kTitle, problem);
        return;
    }
    // The dialog ran an event loop.
    pool = poolById(poolId);
    if (!pool || !poolStocksReadForSending(this, pool, QStringLiteral("分享")))
        return;
    int unread = 0;
    const QJsonObject body = shareRequestBody(pool, input, &unread);
    if (unread > 0) {
        prompts.warning(this, kTitle, unreadShareText(QStringLiteral("分享"), unread));
        return;
    }
    const ShareAnswer answer = shareRequest(this, QStringLiteral("api/shares"), "POST", body);
    if (answer.treeGone)
        return;
    const QString noShareId = QStringLiteral("分享失败：服务端未返回share_id");
    if (!answer.ok) {
        // A success status whose body is unreadable brought no share id.
        const bool unreadable = answer.status >= 200 && answer.status <= 299;
        prompts.warning(this, kTitle, unreadable ? noShareId : QStringLiteral("分享失败，请查看权限或者网络。"));
        return;
    }
    const QString shareId = shareIdText(answer.reply.value(QStringLiteral("share_id")));
    if (!isUsableShareId(shareId)) {
        prompts.warning(this, kTitle, noShareId);
        return;
    }
    QString done = QStringLiteral("云同步请到网站个人中心关注自己。\n云分享到研习库,请到个人中心打开展示！");
    if ((pool = poolById(poolId))) {
        const QVariant oldTitle = pool->data(0, ShareTitleRole);
        const QVariant oldSummary = pool->data(0, ShareSummaryRole);
        pool->setData(0, ShareIdRole, xmlSafeText(shareId));
        pool->setData(0, ShareTitleRole, xmlSafeText(input.title));
        pool->setData(0, ShareSummaryRole, xmlSafeText(input.summary));
        pool->setData(0, SharedRole, true);
        pool->setData(0, ShareSentHashRole, body.value(QStringLiteral("pool_hash")).toString());
        // In step only with what was sent.
        const bool changed = !stillAsSent(pool, body.value(QStringLiteral("pool_json")).toObject());
        pool->setData(0, ShareDirtyRole, changed);
        updateItemIcon(pool, iconSize());
        QString saveError;
        if (!writeTreeFile(treeFilePath(), &saveError)) {
            withdrawUnrecordedShare(poolId, shareId, oldTitle, oldSummary, saveError);
            return;
        }
        if (changed)
            done += kChangedMeanwhile;
    }
    prompts.information(this, kTitle, done);
}

void Favorites::withdrawUnrecordedShare(int poolId, const QString &shareId, const QVariant &oldTitle,
                                        const QVariant &oldSummary, const QString &saveError)
{
    // The server holds a share the tree file does not: after a restart the
    // pool would read as unshared and a second share make a second copy.
    // The share is withdrawn, so both say the same.
    Prompts &prompts = Prompts::instance();
    qWarning() << "tactic-pool tree not saved after a share:" << saveError;
    const ShareAnswer withdrawn =
        shareRequest(this, QStringLiteral("api/shares/") + shareSegment(shareId), "DELETE", QJsonObject());
    if (withdrawn.treeGone)
        return;
    if (!withdrawn.ok && !withdrawn.shareGone()) {
        // Kept in this run: the next save of the tree writes it.
        prompts.warning(this, kTitle,
                        QStringLiteral("分享已在服务端生效，但策略池文件无法保存，撤回分享也未成功：\n%1\n"
                                       "本次运行中该策略池仍为已分享，策略池文件下次保存成功时记下；"
                                       "在此之前请勿再次分享。")
                            .arg(saveError));
        return;
    }
    // The file never held this share: nothing to save.
    if (CustomTreeWidgetItem *pool = poolById(poolId)) {
        pool->setData(0, ShareTitleRole, oldTitle);
        pool->setData(0, ShareSummaryRole, oldSummary);
        markUnshared(this, pool);
    }
    prompts.warning(this, kTitle,
                    QStringLiteral("分享未完成：策略池文件无法保存，已撤回本次分享：\n%1").arg(saveError));
}

void Favorites::syncSharedPool()
{
    Prompts &prompts = Prompts::instance();
    auto *pool = treeNode(currentItem());
    const QString id = shareIdToRequest(this, pool, QStringLiteral("请选择策略池进行同步！"),
                                        QStringLiteral("请先登录后再同步！"));
    if (id.isEmpty())
        return;
    const int poolId = pool->id;
    if (!poolStocksReadForSending(this, pool, QStringLiteral("同步")))
        return;
    const QString path = QStringLiteral("api/shares/") + shareSegment(id);
    const ShareAnswer current = shareRequest(this, path, "GET", QJsonObject());
    if (current.treeGone)
        return;
    // Nothing left to bring in step.
    if (!(pool = poolById(poolId)))
        return;
    QJsonObject body;
    for (const auto &key : {std::make_pair(QStringLiteral("title"), ShareTitleRole),
                            std::make_pair(QStringLiteral("summary"), ShareSummaryRole)}) {
        if (!current.ok || !current.reply.contains(key.first))
            continue;
        const QString text = current.reply.value(key.first).toString();
        // The server's texts go into fav.xml: nothing XML cannot hold.
        pool->setData(0, key.second, xmlSafeText(text));
        body.insert(key.first, text);
    }
    int unread = 0;
    const QJsonObject document = buildPoolJson(pool, &unread);
    if (unread > 0) {
        prompts.warning(this, kTitle, unreadShareText(QStringLiteral("同步"), unread));
        return;
    }
    body.insert(QStringLiteral("pool_json"), document);
    body.insert(QStringLiteral("pool_hash"), poolJsonHash(document));

    const ShareAnswer update = shareRequest(this, path, "PUT", body);
    if (update.treeGone)
        return;
    pool = poolById(poolId);
    if (update.ok) {
        QString done = QStringLiteral("同步成功");
        if (pool) {
            pool->setData(0, ShareSentHashRole, body.value(QStringLiteral("pool_hash")).toString());
            // In step only with what was sent.
            const bool changed = !stillAsSent(pool, document);
            pool->setData(0, ShareDirtyRole, changed);
            updateItemIcon(pool, iconSize());
            saveTree();
            if (changed)
                done += kChangedMeanwhile;
        }
        prompts.information(this, kTitle, done);
    } else if (update.shareGone()) {
        if (pool)
            clearShareState(this, pool);
        prompts.information(this, kTitle, QStringLiteral("分享已失效，已解除本地分享状态，可重新分享。"));
    } else {
        prompts.warning(this, kTitle, QStringLiteral("同步失败，请查看权限或者网络。"));
    }
}

void Favorites::unsharePool()
{
    Prompts &prompts = Prompts::instance();
    auto *pool = treeNode(currentItem());
    const QString id = shareIdToRequest(this, pool, QStringLiteral("请选择策略池进行取消分享！"),
                                        QStringLiteral("请先登录后再操作！"));
    if (id.isEmpty())
        return;
    const int poolId = pool->id;
    if (!prompts.confirm(this, QStringLiteral("取消分享"), QStringLiteral("确认取消分享？")))
        return;
    const QString path = QStringLiteral("api/shares/") + shareSegment(id);
    const ShareAnswer answer = shareRequest(this, path, "DELETE", QJsonObject());
    if (answer.treeGone)
        return;
    if (!answer.ok && !answer.shareGone()) {
        prompts.warning(this, kTitle, QStringLiteral("取消分享失败，请查看权限或者网络。"));
        return;
    }
    if ((pool = poolById(poolId)))
        clearShareState(this, pool);
    prompts.information(this, kTitle,
                        answer.ok ? QStringLiteral("已取消分享") : QStringLiteral("分享已失效，已解除本地分享状态。"));
}
