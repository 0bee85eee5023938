/*
 * Sets up the files, databases and tree widget that tactic-pool tests run on, and drives and
 * inspects them. freshStores is the base: it removes the old tree file and store, makes the stock
 * database, writes the XML and opens the store; the fuller fixtures then insert rows through
 * addRow. favDb is global, so column and addRow need the store open, and resetSelectionAndStores
 * closes it again. pool and treeXml build the XML from the inside out. runRowInChild repeats the
 * current test row in a separate process, where inChildRun is true.
 */
#include "favfixture.h"

#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "testmain.h"
#include "treeicons.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QHeaderView>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

FavHost::FavHost()
    : host(new QWidget)
{
    // Keeps a connection that a fixture has already opened; otherwise the store is opened here,
    // before the tree is constructed.
    if (!favDb.isOpen())
        FavFixture::openStore();
    host->resize(320, 420);
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    tree = new TestFavorites;
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setStretchLastSection(false);
    // Gives the tree its parent, so host owns it from here on: never delete it through the raw
    // pointer, which dangles once the FavHost is gone.
    layout->addWidget(tree);
}

FavHost::~FavHost() = default;

namespace FavFixture {

QString treeFile()
{
    return TestSupport::programDir() + QStringLiteral("/data/fav.xml");
}

QString storeFile()
{
    return TestSupport::programDir() + QStringLiteral("/data/fav.sqlite3");
}

bool openStore()
{
    return openFavDatabase(storeFile());
}

// Depth first on the exact action text. A sub-menu's own title is compared before its entries, so
// a title equal to text wins over an entry inside it.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction *inner = entry(action->menu(), text))
                return inner;
    }
    return nullptr;
}

// The handler is called directly: the action is not triggered and its enabled state is not looked
// at. QVERIFY2 returns from this function only, so after a missing entry the calling test carries
// on, already marked as failed.
void run(Favorites *tree, const QString &text)
{
    QAction *action = entry(tree->contextMenu(), text);
    QVERIFY2(action, qPrintable(text));
    tree->onTreeMenuClicked(action);
}

// A failed query gives the same empty list as one without rows; NULL comes out as an empty string.
QStringList column(const QString &sql)
{
    QSqlQuery query(favDb);
    QStringList out;
    if (query.exec(sql))
        while (query.next())
            out << query.value(0).toString();
    return out;
}

// Call it with the stores closed: on Unix a connection still open would stay on the deleted file.
// The result is that of opening the store alone.
bool freshStores(const QByteArray &xml)
{
    QFile::remove(treeFile());
    QFile::remove(storeFile());
    StockDbFixture::create(TestSupport::programDir());
    StockSqlMng().openDatabase();
    writeTreeFile(xml);
    return openStore();
}

bool freshSharedPoolStores()
{
    // Shared is among pool's defaults, so its "0" becomes "1" in place; ShareId is not, so it is
    // appended as an extra attribute.
    const QVariantMap shared = {{QStringLiteral("Shared"), QStringLiteral("1")},
                                {QStringLiteral("ShareId"), QStringLiteral("s-1")}};
    if (!freshStores(treeXml(pool(0, QStringLiteral("根"),
                                  pool(1, QStringLiteral("池"), pool(2, QStringLiteral("子")))
                                      + pool(3, QStringLiteral("空")),
                                  shared))))
        return false;
    // addRow returns 0 on failure, so the chain stops at the first row that was not inserted.
    return addRow(1, {"600000", "浦发银行", "2024-05-06", "2024-05-06", "b|2024-05-06 09:35|10.5|100", "计划", 1, {}}) > 0
           && addRow(1, {"000001", "平安银行", "2024-05-07", "2024-05-07", {}, {}, 3, {}}) > 0
           && addRow(2, {"300750", "宁德时代", "2024-05-06", "2024-05-06", {}, {}, 1, {}}) > 0;
}

void fillStockMap()
{
    stockMap.clear();
    for (const auto &[code, name] : {std::pair<const char *, const char *>{"600000", "浦发银行"},
                                     {"000001", "平安银行"},
                                     {"300750", "宁德时代"}}) {
        // operator[] inserts a default Stock; only code and name are set on it.
        Stock &s = stockMap[QString::fromLatin1(code)];
        s.code = QString::fromLatin1(code);
        // The names are multi-byte literals, so fromLatin1 would turn each byte into a character
        // of its own.
        s.name = QString::fromUtf8(name);
    }
}

bool freshPoolOfOneStock()
{
    if (!freshStores(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池"))))))
        return false;
    fillStockMap();
    return addRow(1, {QStringLiteral("000001"), QStringLiteral("平安银行"), QStringLiteral("2024-05-07"),
                      QStringLiteral("2024-05-07"), {}, {}, 1, {}})
           > 0;
}

void resetSelectionAndStores()
{
    tacticPoolItem = nullptr;
    tacticCode.clear();
    tacticName.clear();
    tacticPoolTable.clear();
    tacticRowId = 0;
    tacticIsStock = false;
    closeFavDatabase();
    StockSqlMng::closeDatabase();
}

void writeTreeFile(const QByteArray &xml)
{
    QFile file(treeFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(xml);
}

// A file that cannot be opened reads the same as an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int addRow(int poolId, const Row &row)
{
    const QString table = poolTableName(poolId);
    if (!Favorites::ensurePoolTable(favDb, table))
        return 0;
    QSqlQuery query(favDb);
    // A table name cannot be bound, so it is put into the text. The eight placeholders are
    // positional: the binds below must keep the column order.
    query.prepare(QStringLiteral("insert into %1 (code,name,foldername,startday,endday,starttime,endtime,trades,"
                                 "plan,sort_order,mark_color) values (?,?,'',?,?,0,0,?,?,?,?)")
                      .arg(table));
    query.addBindValue(row.code);
    query.addBindValue(row.name);
    query.addBindValue(row.startDay);
    query.addBindValue(row.endDay);
    query.addBindValue(row.trades);
    query.addBindValue(row.plan);
    // A typed null variant binds as SQL NULL, so a Row with {} here stores NULL while 3 stores 3.
    query.addBindValue(row.sortOrder.isNull() ? QVariant(QVariant::Int) : row.sortOrder);
    query.addBindValue(row.markColor);
    if (!query.exec()) {
        qWarning() << query.lastError().text();
        return 0;
    }
    return query.lastInsertId().toInt();
}

// A node is compared before its children, so of two equal texts on one branch the upper is found.
// An item for which treeNode gives null is passed over, but its children are still searched.
static CustomTreeWidgetItem *findBelow(QTreeWidgetItem *root, const QString &text)
{
    for (int i = 0; i < root->childCount(); ++i) {
        auto *node = treeNode(root->child(i));
        if (node && node->text(0) == text)
            return node;
        if (auto *found = findBelow(root->child(i), text))
            return found;
    }
    return nullptr;
}

CustomTreeWidgetItem *find(QTreeWidget *tree, const QString &text)
{
    return findBelow(tree->invisibleRootItem(), text);
}

QStringList childTexts(QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

static QImage iconImage(const QIcon &icon, const QSize &size)
{
    // QImage equality takes in the pixel format, so both sides are brought to the same one first.
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool iconIs(QTreeWidgetItem *item, const QString &path, const QColor &colour, const QSize &size)
{
    return iconImage(item->icon(0), size) == iconImage(tintedSvgIcon(path, colour, size), size);
}

// An attribute value as XML keeps it: markup and white space as references.
static QByteArray escaped(const QString &value)
{
    // Must come first: it escapes ampersands, so a line break replaced earlier would end up as
    // "&amp;#10;" instead of "&#10;". A raw line break in an attribute would be read back as a
    // space.
    QString text = value.toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    text.replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
    text.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
    return text.toUtf8();
}

QByteArray pool(int id, const QString &name, const QByteArray &children, const QVariantMap &attrs)
{
    // A list, not a map, so that the attributes are written in this order; additions follow,
    // sorted by key.
    QList<QPair<QString, QString>> list = {
        {QStringLiteral("Name"), name},           {QStringLiteral("Id"), QString::number(id)},
        {QStringLiteral("Num"), QStringLiteral("0")}, {QStringLiteral("Type"), QStringLiteral("0")},
        {QStringLiteral("Desc"), QString()},      {QStringLiteral("MarkColor"), QString()},
        {QStringLiteral("Shared"), QStringLiteral("0")}, {QStringLiteral("Expand"), QStringLiteral("0")},
        {QStringLiteral("Check"), QStringLiteral("1")},
    };
    for (auto it = attrs.cbegin(); it != attrs.cend(); ++it) {
        bool replaced = false;
        for (auto &a : list) {
            if (a.first == it.key()) {
                a.second = it.value().isNull() ? QString() : it.value().toString();
                // A blank name marks the attribute as left out; the writing loop skips it.
                a.first = it.value().isNull() ? QString() : a.first;
                replaced = true;
            }
        }
        if (!replaced)
            list.append({it.key(), it.value().toString()});
    }
    QByteArray head = "<Folder";
    for (const auto &a : list) {
        if (!a.first.isEmpty())
            head += " " + a.first.toUtf8() + "=\"" + escaped(a.second) + "\"";
    }
    // children goes in unescaped, so it must be finished elements, such as the result of another
    // pool call.
    if (children.isEmpty())
        return head + "/>\n";
    return head + ">\n" + children + "</Folder>\n";
}

QByteArray treeXml(const QByteArray &pools)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MyTrainLib>\n" + pools + "</MyTrainLib>\n";
}

// For depth 2, 层1 with id 0 holds 层2 with id 1. All the opening tags are written and then as many
// closing ones, since nested pool calls would copy the inner text again at every level.
QByteArray chainXml(int depth)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MyTrainLib>\n";
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("<Folder Name=\"层%1\" Id=\"%2\" Num=\"0\" Type=\"0\" Desc=\"\" MarkColor=\"\" "
                              "Shared=\"0\" Expand=\"0\" Check=\"1\">\n")
                   .arg(i + 1)
                   .arg(i)
                   .toUtf8();
    for (int i = 0; i < depth; ++i)
        xml += "</Folder>\n";
    return xml + "</MyTrainLib>\n";
}

namespace {

const char kChildRunVariable[] = "KELVANE_TEST_CHILD_RUN";

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro above, while Clang answers through __has_feature. That test sits in an #if
// of its own because a preprocessor without __has_feature could not parse the call.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

} // namespace

// A test asks this before calling runRowInChild; without it each child would start another child.
bool inChildRun()
{
    return qEnvironmentVariableIsSet(kChildRunVariable);
}

ChildRun runRowInChild(const QObject *test, int stackKiB)
{
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    // Qt Test takes "function:tag", which limits the child to this one data row.
    if (QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
    // No crash handler: a crash inside malloc would hang in it.
    const QStringList args = {QString::fromLatin1(test->metaObject()->className()), function,
                              QStringLiteral("-nocrashhandler")};
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildRunVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Puts what the child writes to stderr into the same output as its test log.
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = QCoreApplication::applicationFilePath();
    // ulimit -s counts in KiB and its limit survives exec. exec replaces the shell, so kill and
    // the exit status concern the test program itself. The program arrives as $0 and args as "$@",
    // so spaces in them need no quoting. If the limit cannot be set, exec is skipped and the
    // shell's non-zero exit fails the row.
    if (stackKiB > 0 && !kSanitized)
        child.start(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral("-c"),
                                QStringLiteral("ulimit -s %1 && exec \"$0\" \"$@\"").arg(stackKiB), program}
                        + args);
    else
        child.start(program, args);
    ChildRun run;
    // Bounded only so that a hung child fails the row before the test
    // library's five-minute watchdog ends the whole run.
    const bool finished = child.waitForStarted(60000) && child.waitForFinished(240000);
    if (!finished) {
        child.kill();
        // Waits for the killed process to end, so that its remaining output can be read and
        // QProcess is not destroyed while it runs.
        child.waitForFinished(10000);
    }
    const QByteArray output = child.readAll();
    // Keeps the tail, where the last messages before a crash stand. The cut counts bytes, so it
    // may split a multi-byte character.
    run.output = output.right(6000);
    if (!finished)
        run.output += "\n(child did not finish)";
    else if (child.exitStatus() == QProcess::CrashExit)
        run.output += "\n(child crashed)";
    // The exit code means something only after a normal exit; Qt Test returns the number of
    // failures, so 0 is a pass.
    run.passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

QStringList titledMessages(const ScriptedPrompts &prompts)
{
    QStringList texts;
    // Only calls recorded as MessageCall are listed; other kinds of prompt do not appear.
    for (const auto &call : prompts.calls(ScriptedPrompts::MessageCall))
        texts << call.title + QLatin1Char(':') + call.text;
    return texts;
}

} // namespace FavFixture
