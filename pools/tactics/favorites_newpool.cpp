// New pools and the add-stock dialog.

#include "favorites.h"

#include "clock.h"
#include "customtreewidgetitem.h"
#include "globals.h"
#include "prompts.h"

#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Returns a node that sits in no tree yet, so each caller has to insert it and sets its colour and
// icon itself. The id has to come from newPoolId() beforehand, because poolTableName() derives the
// pool's table from it.
CustomTreeWidgetItem *newPoolNode(const QString &name, const QString &desc, bool userCheckable, int id)
{
    auto *node = new CustomTreeWidgetItem;
    node->setText(0, name);
    node->setFlags(poolItemFlags(userCheckable));
    node->setCheckState(1, Qt::Unchecked);
    node->kind = QStringLiteral("Folder");
    node->name = name;
    node->desc = desc;
    node->id = id;
    return node;
}

} // namespace

// A new pool's id; -1 after telling the user why there is none.
int Favorites::newPoolId()
{
    QString error;
    const int id = nextNodeId(&error);
    if (id < 0)
        Prompts::instance().warning(this, QStringLiteral("新建失败"),
                                    QStringLiteral("策略池数据库无法读取，未新建策略池：\n%1").arg(error));
    return id;
}

CustomTreeWidgetItem *Favorites::addRootPoolItem()
{
    // The id comes before the node: when none can be had, nothing has been built that would need
    // deleting, and newPoolId() has already told the user.
    const int id = newPoolId();
    if (id < 0)
        return nullptr;
    auto *node = newPoolNode(QStringLiteral("根策略池"), QStringLiteral("根策略池描述"), true, id);
    setItemForeground(node);
    updateItemIcon(node, iconSize());
    addTopLevelItem(node);
    return node;
}

CustomTreeWidgetItem *Favorites::addSubPoolItem(CustomTreeWidgetItem *parent)
{
    // The order matters: parent is dereferenced only once containsNode() has found it in the tree.
    // A null return, here or below, means the tree is unchanged, and the menu then skips its save.
    if (!containsNode(parent) || parent->isStock)
        return nullptr;
    // Nothing deeper than the tree file's reader takes back.
    if (nodeDepth(parent) >= kMaxPoolDepth) {
        // A child lies one level below its parent, so a parent already at the limit is refused:
        // with a limit of 3, a parent at depth 2 can still take a child and one at depth 3 cannot.
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("策略池最多%1层，不能再新建子策略池").arg(kMaxPoolDepth));
        return nullptr;
    }
    const int id = newPoolId();
    if (id < 0)
        return nullptr;
    auto *node = newPoolNode(QStringLiteral("子策略池"), QStringLiteral("子策略池逻辑描述"), false, id);
    setItemForeground(node);
    updateItemIcon(node, iconSize());
    parent->addChild(node);
    return node;
}

QString Favorites::addStockCodePattern()
{
    // Shorter codes must match too, or the validator would block typing: "6" and "600" pass, "8"
    // is stopped at once. A match is therefore no proof of a full code, and addStockCodeChanged()
    // tests the length itself.
    return QStringLiteral("^[036]\\d{0,5}$");
}

// Runs on each edit of the code and returns the text for the name label. A successful lookup also
// makes the stock the pending one that addPendingStock() writes.
QString Favorites::addStockCodeChanged(const QString &code)
{
    if (code.size() != 6)
        return QStringLiteral("显示股票名称");
    QString name;
    QString unread;
    if (!readStockName(code, name, &unread)) {
        // With the name empty, addStockConfirmed() refuses, so a failed lookup cannot add the
        // stock found before it.
        tacticName.clear();
        Prompts::instance().warning(this, QStringLiteral("提示"), stockNamesUnreadText(unread));
        return QStringLiteral("股票数据库读取失败");
    }
    // A name of "-" counts as no name, like an empty one.
    if (!name.isEmpty() && name != QLatin1String("-")) {
        tacticCode = code;
        tacticName = name;
        return name;
    }
    tacticName.clear();
    Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("找不到该股票！"));
    return QStringLiteral("未找到该股票");
}

bool Favorites::addStockConfirmed(const QString &note, const QDate &day)
{
    if (tacticName.isEmpty())
        return false;
    // Note and date go into the members first, because addPendingStock() takes no arguments and
    // builds its row from them.
    tacticNote = note;
    tacticDate = day.toString(QStringLiteral("yyyy-MM-dd"));
    if (!addPendingStock())
        return false;
    // tacticPoolName is filled in by addPendingStock(), so this text can only be put together
    // after it. The three-argument arg() replaces in one pass, so a "%" in a name is not taken for
    // a placeholder.
    Prompts::instance().information(this, QStringLiteral("成功"),
                                    QStringLiteral("股票名称：%1 \n策略池：%2 \n战法当日：%3")
                                        .arg(tacticName, tacticPoolName, tacticDate));
    return true;
}

int Favorites::execDialog(QDialog *dialog)
{
    return dialog->exec();
}

// The result does not say whether a stock was added: close() rejects the dialog after a successful
// add as well.
int Favorites::showAddStockDialog()
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("addStockDialog"));
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("添加股票"));
    dialog.resize(uiScaled(300), uiScaled(200));

    auto *layout = new QVBoxLayout(&dialog);
    auto *nameLabel = new QLabel(QStringLiteral("显示股票名称"), &dialog);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    // A stock's name as the data gives it: text, never markup.
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(nameLabel);

    auto *codeRow = new QHBoxLayout;
    auto *codeLabel = new QLabel(QStringLiteral("输入代码："), &dialog);
    codeLabel->setMaximumWidth(uiScaled(60));
    auto *codeEdit = new QLineEdit(&dialog);
    codeEdit->setObjectName(QStringLiteral("codeEdit"));
    codeEdit->setMaximumSize(uiScaled(60), uiScaled(25));
    // setValidator() takes no ownership, so the validator gets codeEdit as its parent and goes
    // with it.
    codeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(addStockCodePattern()), codeEdit));
    auto *dayEdit = new QDateEdit(Clock::now().date(), &dialog);
    dayEdit->setObjectName(QStringLiteral("dayEdit"));
    dayEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dayEdit->setMaximumSize(uiScaled(100), uiScaled(25));
    codeRow->addWidget(codeLabel);
    codeRow->addWidget(codeEdit);
    codeRow->addWidget(dayEdit);
    codeRow->addStretch();
    layout->addLayout(codeRow);

    auto *noteEdit = new QTextEdit(&dialog);
    noteEdit->setObjectName(QStringLiteral("noteEdit"));
    // Stored as plain text: a paste takes a copy's words, never its markup
    // (whose pictures would be read from disk or a share).
    noteEdit->setAcceptRichText(false);
    noteEdit->setPlaceholderText(QStringLiteral("输入战法说明"));
    noteEdit->setMinimumWidth(uiScaled(300) - 10);
    layout->addWidget(noteEdit, 0, Qt::AlignHCenter);

    auto *buttonRow = new QHBoxLayout;
    auto *addButton = new QPushButton(QStringLiteral("收藏战法"), &dialog);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setMaximumSize(uiScaled(70), uiScaled(30));
    buttonRow->addStretch();
    buttonRow->addWidget(addButton);
    layout->addLayout(buttonRow);

    connect(codeEdit, &QLineEdit::textChanged, &dialog,
            [this, nameLabel](const QString &code) { nameLabel->setText(addStockCodeChanged(code)); });
    connect(addButton, &QPushButton::clicked, &dialog, [&] {
        // A store that refuses the row keeps the dialog, and the note typed
        // in it, for another try (hiding it would end its loop).
        addStoreError.clear();
        // False alone does not keep the dialog open: with no stock looked up or the pool question
        // declined, addStoreError is empty and the dialog closes. It is cleared beforehand because
        // addStockConfirmed() can return before addPendingStock() resets it, which would leave an
        // earlier refusal's text standing.
        if (!addStockConfirmed(noteEdit->toPlainText(), dayEdit->date()) && !addStoreError.isEmpty())
            return;
        dialog.close();
    });
    // Blocks until the dialog is hidden, so the locals the button's handler captured by reference
    // outlive every click.
    return execDialog(&dialog);
}
