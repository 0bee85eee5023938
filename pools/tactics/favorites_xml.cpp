// The tree file <appdir>/data/fav.xml: root element MyTrainLib, one element
// per pool (named by its kind, "Folder"), attributes only, sub-pools as
// child elements. Stock leaves are not in it.

#include "favorites.h"

#include "clock.h"
#include "customtreewidgetitem.h"
#include "globals.h"
#include "prompts.h"
#include "savefile.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidgetItemIterator>
#include <QXmlDefaultHandler>
#include <QXmlSimpleReader>

#include <algorithm>

namespace {

// Every Id attribute of element and the elements below it.
void collectFileIds(const QDomElement &element, QSet<int> &ids)
{
    ids.insert(element.attribute(QStringLiteral("Id")).toInt());
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        collectFileIds(e, ids);
}

bool isXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

// Counts how deep elements nest and stops the reading one level past limit.
class DepthCount : public QXmlDefaultHandler
{
public:
    explicit DepthCount(int limit)
        : limit(limit)
    {
    }

    bool startElement(const QString &, const QString &, const QString &, const QXmlAttributes &) override
    {
        deepest = std::max(deepest, ++depth);
        return depth <= limit;
    }
    bool endElement(const QString &, const QString &, const QString &) override
    {
        --depth;
        return true;
    }
    QString errorString() const override { return QStringLiteral("nested too deep"); }
    bool fatalError(const QXmlParseException &exception) override
    {
        error = QStringLiteral("%1 (%2:%3)")
                    .arg(exception.message())
                    .arg(exception.lineNumber())
                    .arg(exception.columnNumber());
        return false;
    }

    const int limit;
    int depth = 0;
    int deepest = 0;
    QString error;
};

// The deepest element nesting of an XML text (the document element is 1),
// found without building anything, so that a file nested past any real tree
// is turned away before the DOM parser, whose tree and destructor take stack
// per level. It is read by the reader the DOM parser itself uses (set up as
// it sets it up), so every text the DOM parser takes gets a verdict: a text
// that reader refuses before its end is unreadable (-1, with its error), and
// the count stops one past limit, before the reader's own stack grows with
// the nesting.
int xmlElementDepth(const QByteArray &bytes, int limit, QString *error)
{
    QXmlInputSource source;
    source.setData(bytes);
    QXmlSimpleReader reader;
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), false);
    DepthCount count(limit);
    reader.setContentHandler(&count);
    reader.setErrorHandler(&count);
    if (reader.parse(&source, false) || count.deepest > limit)
        return count.deepest;
    *error = count.error;
    return -1;
}

QT_WARNING_POP

} // namespace

QString Favorites::xmlSafeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (isXmlChar(c.unicode()) && !c.isSurrogate()) {
            out += c;
        } else {
            out += QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

QString Favorites::treeFilePath()
{
    if (appDirPath.isEmpty())
        return QString();
    return appDirPath + QStringLiteral("/data/fav.xml");
}

bool Favorites::saveTree()
{
    return saveTreeXml(treeFilePath());
}

void Favorites::warnSaveFailure(const QString &path, const QString &error)
{
    // Every time: each failed save is a change the file does not hold.
    qWarning() << "tactic-pool tree not saved:" << path << error;
    Prompts::instance().warning(this, QStringLiteral("保存失败"),
                                QStringLiteral("策略池文件无法保存：%1\n%2").arg(QDir::toNativeSeparators(path), error));
}

bool Favorites::writeTreeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFileWhole(path, bytes, error);
}

// One call per level: the tree holds no pool deeper than kMaxPoolDepth.
void Favorites::writeNodeElement(QDomDocument &doc, QDomElement &parent, QTreeWidgetItem *item) const
{
    auto *node = treeNode(item);
    if (!node || node->isStock)
        return;
    QDomElement e = doc.createElement(node->kind.isEmpty() ? QStringLiteral("Folder") : node->kind);
    e.setAttribute(QStringLiteral("Name"), xmlSafeText(node->name));
    e.setAttribute(QStringLiteral("Id"), QString::number(node->id));
    e.setAttribute(QStringLiteral("Num"), QString::number(node->num));
    e.setAttribute(QStringLiteral("Type"), QStringLiteral("0"));
    e.setAttribute(QStringLiteral("Desc"), xmlSafeText(node->desc));
    e.setAttribute(QStringLiteral("MarkColor"), xmlSafeText(node->markColor));
    const bool shared = node->data(0, SharedRole).toBool();
    e.setAttribute(QStringLiteral("Shared"), shared ? QStringLiteral("1") : QStringLiteral("0"));
    if (shared) {
        e.setAttribute(QStringLiteral("ShareId"), xmlSafeText(node->data(0, ShareIdRole).toString()));
        e.setAttribute(QStringLiteral("ShareTitle"), xmlSafeText(node->data(0, ShareTitleRole).toString()));
        e.setAttribute(QStringLiteral("ShareSummary"), xmlSafeText(node->data(0, ShareSummaryRole).toString()));
        const QString sent = node->data(0, ShareSentHashRole).toString();
        if (!sent.isEmpty())
            e.setAttribute(QStringLiteral("ShareHash"), sent);
    }
    e.setAttribute(QStringLiteral("Expand"), node->expanded ? QStringLiteral("1") : QStringLiteral("0"));
    e.setAttribute(QStringLiteral("Check"),
                   node->checkState(1) == Qt::Unchecked ? QStringLiteral("0") : QStringLiteral("1"));
    parent.appendChild(e);
    for (int i = 0; i < node->childCount(); ++i)
        writeNodeElement(doc, e, node->child(i));
}

bool Favorites::saveTreeXml(const QString &path)
{
    QString error;
    if (writeTreeFile(path, &error))
        return true;
    if (!error.isEmpty())
        warnSaveFailure(path, error);
    return false;
}

bool Favorites::writeTreeFile(const QString &path, QString *error)
{
    error->clear();
    if (path.isEmpty())
        return false;
    if (treeFileLoadFailed) {
        // The unreadable file could not be moved aside: it stays as it is.
        if (!unreadableTreeFile.isEmpty() && QFileInfo(path) == QFileInfo(unreadableTreeFile)) {
            *error = QStringLiteral("原文件无法读取，保留不动。");
            return false;
        }
        // Nothing the user made yet: the set-aside file holds everything.
        if (topLevelItemCount() == 0)
            return false;
    }

    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("MyTrainLib"));
    doc.appendChild(root);
    for (int i = 0; i < topLevelItemCount(); ++i)
        writeNodeElement(doc, root, topLevelItem(i));

    const QByteArray bytes = doc.toString(1).toUtf8();
    // What the next start could not read is not written: the old file stays.
    QDomDocument check;
    QString parseError;
    if (!check.setContent(bytes, &parseError)) {
        *error = QStringLiteral("内容无法读回：%1").arg(parseError);
        return false;
    }
    if (writeTreeBytes(path, bytes, error))
        return true;
    if (error->isEmpty())
        *error = QStringLiteral("写入失败");
    return false;
}

CustomTreeWidgetItem *Favorites::readNodeElement(const QDomElement &e, TreeLoad &load)
{
    auto *item = new CustomTreeWidgetItem;
    item->name = e.attribute(QStringLiteral("Name"));
    item->desc = e.attribute(QStringLiteral("Desc"));
    item->markColor = e.attribute(QStringLiteral("MarkColor"));
    item->setText(0, item->name);
    item->kind = e.tagName();
    item->num = e.attribute(QStringLiteral("Num")).toInt();
    item->id = e.attribute(QStringLiteral("Id")).toInt();
    // Without a type, an element holding elements is a pool (a foreign or
    // older file keeps its subtree); an empty one is a stock leaf.
    if (e.hasAttribute(QStringLiteral("Type")))
        item->isStock = e.attribute(QStringLiteral("Type")) != QLatin1String("0");
    else
        item->isStock = e.firstChildElement().isNull();
    if (e.attribute(QStringLiteral("Shared")) == QLatin1String("1")) {
        item->setData(0, SharedRole, true);
        item->setData(0, ShareDirtyRole, false);
        item->setData(0, ShareIdRole, e.attribute(QStringLiteral("ShareId")));
        item->setData(0, ShareTitleRole, e.attribute(QStringLiteral("ShareTitle")));
        item->setData(0, ShareSummaryRole, e.attribute(QStringLiteral("ShareSummary")));
        item->setData(0, ShareSentHashRole, e.attribute(QStringLiteral("ShareHash")));
    }
    if (!item->isStock) {
        // A pool's id names its table: two pools of one id (a file edited by
        // hand) would show one set of stocks, and deleting either would drop
        // both. The first keeps it; a later one gets a new, empty table.
        if (load.seen.contains(item->id)) {
            const int was = item->id;
            item->id = takeNodeId(load.ids);
            ++load.renumbered;
            qWarning() << "tactic pool id" << was << "repeated in the tree file; the pool" << item->name
                       << "is now" << item->id;
        }
        load.seen.insert(item->id);
    }
    setItemForeground(item);
    if (!item->isStock) {
        item->expanded = e.attribute(QStringLiteral("Expand")) == QLatin1String("1");
        item->setFlags(poolItemFlags(true));
        item->setCheckState(1, e.attribute(QStringLiteral("Check")) == QLatin1String("0") ? Qt::Unchecked
                                                                                            : Qt::Checked);
    }
    updateItemIcon(item, iconSize());
    return item;
}

// A shared pool is in step only while it is the document the server last
// took: one changed before the program ended (or whose stocks cannot be
// read now) is still a change to sync. A file that names no sent document
// (written before it was kept) proves nothing either way: in step, as then.
void Favorites::markPoolsChangedSinceSent()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        auto *node = treeNode(*it);
        if (!node || node->isStock || !node->data(0, SharedRole).toBool())
            continue;
        const QString sent = node->data(0, ShareSentHashRole).toString();
        if (sent.isEmpty())
            continue;
        int unread = 0;
        const bool changed = poolHash(node, &unread) != sent || unread > 0;
        node->setData(0, ShareDirtyRole, changed);
        if (changed)
            updateItemIcon(node, iconSize());
    }
}

// One call per level: loadTreeXml refused files nested past kMaxPoolDepth.
void Favorites::readPoolElements(const QDomElement &parentElement, QTreeWidgetItem *parent, TreeLoad &load)
{
    auto *parentNode = treeNode(parent);
    for (QDomElement e = parentElement.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        CustomTreeWidgetItem *item = readNodeElement(e, load);
        if (!item->isStock) {
            if (load.storeRefused)
                item->stocksUnread = true;
            else
                load.storeRefused = !loadPoolStocks(item);
        }
        parent->addChild(item);
        if (!e.firstChildElement().isNull())
            readPoolElements(e, item, load);
        if (parentNode && !parentNode->isStock && parentNode->expanded)
            parent->setExpanded(true);
        if (!item->isStock && item->expanded)
            item->setExpanded(true);
    }
}

void Favorites::loadTreeXml(const QString &path)
{
    clear();
    treeFileLoadFailed = false;
    unreadableTreeFile.clear();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;

    QFile file(path);
    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    bool readable = file.open(QIODevice::ReadOnly);
    QByteArray bytes;
    if (readable) {
        bytes = file.readAll();
        readable = file.error() == QFileDevice::NoError;
    }
    // MyTrainLib holds the top-level nodes: a node at kMaxPoolDepth is an
    // element one deeper.
    const int deepestElement = kMaxPoolDepth + 1;
    int depth = 0;
    if (!readable) {
        error = file.errorString();
    } else if ((depth = xmlElementDepth(bytes, deepestElement, &error)) < 0) {
        readable = false;
    } else if (depth > deepestElement) {
        readable = false;
        error = QStringLiteral("pools nested deeper than %1 levels").arg(kMaxPoolDepth);
    } else if (!doc.setContent(bytes, &error, &line, &column)) {
        readable = false;
        error = QStringLiteral("%1 (%2:%3)").arg(error).arg(line).arg(column);
    }
    file.close();
    if (!readable) {
        // Kept aside for the user; the tree starts empty.
        treeFileLoadFailed = true;
        const QString stem = path + QStringLiteral(".bad-") + Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
        QString aside = stem;
        for (int n = 1; QFileInfo::exists(aside); ++n)
            aside = stem + QStringLiteral("-%1").arg(n);
        qWarning() << "tactic-pool tree file unreadable:" << path << error;
        if (QFile::rename(path, aside)) {
            Prompts::instance().warning(this, QStringLiteral("策略池文件损坏"),
                                        QStringLiteral("策略池文件无法读取，已改名保存为：\n%1\n策略池从空白开始。")
                                            .arg(QDir::toNativeSeparators(aside)));
        } else {
            unreadableTreeFile = path;
            Prompts::instance().warning(this, QStringLiteral("策略池文件损坏"),
                                        QStringLiteral("策略池文件无法读取，也无法改名保存：\n%1\n"
                                                       "本次运行不会写入该文件。")
                                            .arg(QDir::toNativeSeparators(path)));
        }
        return;
    }

    const QDomElement top = doc.documentElement();
    TreeLoad load;
    // A new id is none the file holds anywhere, and has no table.
    gatherNodeIds(load.ids);
    for (QDomElement e = top.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        collectFileIds(e, load.ids.used);
    for (QDomElement e = top.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        CustomTreeWidgetItem *item = readNodeElement(e, load);
        addTopLevelItem(item);
        readPoolElements(e, item, load);
    }
    markPoolsChangedSinceSent();
    if (unreadPoolsIn(invisibleRootItem()) > 0)
        scheduleUnreadPoolRead();
    // The new ids are written at once: a table made for one before the next
    // save would otherwise be another pool's after the next start.
    if (load.renumbered > 0)
        saveTreeXml(path);
    if (topLevelItemCount() > 0) {
        auto *first = treeNode(topLevelItem(0));
        // Becoming current runs the delayed click: the first root pool is
        // handled as if clicked.
        setCurrentItem(first);
        if (first && !first->isStock)
            tacticPoolItem = first;
    }
}
