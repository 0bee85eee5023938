/*
 * Keeps the K-line colour schemes as one JSON array in the chart settings and offers a list, three
 * buttons and a dialog to change them. Adding, editing and deleting read the array afresh, change
 * a copy, store it whole and then rebuild the list, so the store and not the widget decides what
 * exists. The active scheme is a separate setting that holds just an id. When it is switched, or
 * its scheme is edited, klineColorSchemeApplied follows the settings step. While the dialog is
 * open, its colours live in a property of its buttons.
 */
#include "configpage.h"

#include "clickonly.h"
#include "globals.h"
#include "klinecolorscheme.h"
#include "prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QUuid>

#include <algorithm>

namespace {

const QString defaultId = QStringLiteral("default");
const QString defaultName = QStringLiteral("默认");

// A missing key, a value that is not a string and an unknown colour name all give an invalid
// QColor, so a caller can tell "nothing usable stored" from a real colour.
QColor colorOf(const QJsonObject &object, const char *key)
{
    const QString text = object.value(QLatin1String(key)).toString();
    return QColor::isValidColor(text) ? QColor(text) : QColor();
}

// Entries that are not objects are passed over but still counted, so the result can be used
// directly with at() and replace() on the same array. The first match wins; -1 means not found.
int indexOfId(const QJsonArray &schemes, const QString &id)
{
    for (int i = 0; i < schemes.size(); ++i) {
        const QJsonValue v = schemes.at(i);
        if (v.isObject() && v.toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// The store (one with the charts' reader: klinecolorscheme.h)

QByteArray ConfigPage::readColorSchemesJson() const
{
    return readSchemesJson();
}

void ConfigPage::loadColorSchemes()
{
    ensureDefaultColorScheme();
}

QJsonArray ConfigPage::colorSchemeArray()
{
    // Comes before the read, so that whatever the default-scheme step stores is already in the
    // array returned.
    loadColorSchemes();
    const QJsonDocument doc = QJsonDocument::fromJson(readColorSchemesJson());
    // Text that does not parse, or parses to an object, gives an empty array; callers see no
    // schemes rather than an error.
    return doc.isArray() ? doc.array() : QJsonArray();
}

bool ConfigPage::saveColorSchemes(const QJsonArray &schemes)
{
    // Replaces the whole array in one write. Callers stop on false, before they touch the list or
    // the active id.
    return storeSetting(chartSettings, colorSchemesJsonKey(), QJsonDocument(schemes).toJson(QJsonDocument::Compact),
                        QStringLiteral("K线颜色方案"));
}

QString ConfigPage::activeColorSchemeId()
{
    // The leading :: picks the free function; without it this member would call itself without
    // end.
    return ::activeColorSchemeId();
}

void ConfigPage::setActiveColorSchemeId(const QString &id)
{
    if (!chartSettings)
        return;
    chartSettings->setValue(activeColorSchemeIdKey(), id);
    // Writes the id out at once. Callers emit klineColorSchemeApplied after this, so a receiver
    // that reads the stored id finds the new one.
    chartSettings->sync();
}

// ---------------------------------------------------------------------------
// The list

QString ConfigPage::schemeDisplayName(const QString &id, const QString &name)
{
    // The default scheme is recognised by its id, so its shown name does not depend on the stored
    // one.
    if (id == defaultId)
        return defaultName;
    // UTF-8 bytes read as Latin-1 (one byte per character): decode them again.
    if (!containsChinese(name)) {
        bool oneByte = true;
        for (const QChar c : name)
            oneByte = oneByte && c.unicode() < 0x100;
        if (oneByte) {
            const QString repaired = QString::fromUtf8(name.toLatin1());
            // The repair counts only if it yields Chinese. "café" ends in the lone byte E9, which
            // is not valid UTF-8, so that name is returned unchanged.
            if (repaired != name && containsChinese(repaired))
                return repaired;
        }
    }
    return name;
}

QGroupBox *ConfigPage::buildColorSchemeGroup()
{
    // A scale below 1 counts as 1, so the minimum widths grow but never shrink: at 1.5 the list
    // gets 270 and a button 105.
    const double t = std::max(uiScaleFactor, 1.0);
    // pageStack and its StyleRow page must exist before this call. The box is only parented here;
    // placing it in a layout is left to the caller.
    auto *box = new QGroupBox(QStringLiteral("K线颜色方案"), pageStack->widget(StyleRow));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    schemeList = new QListWidget(box);
    schemeList->setObjectName(QStringLiteral("schemeList"));
    schemeList->setSelectionMode(QAbstractItemView::SingleSelection);
    schemeList->setFocusPolicy(Qt::NoFocus);
    schemeList->setMinimumWidth(int(180 * t));
    row->addWidget(schemeList, 1);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    schemeAddButton = new QPushButton(QStringLiteral("添加"), box);
    schemeApplyButton = new QPushButton(QStringLiteral("应用"), box);
    schemeDeleteButton = new QPushButton(QStringLiteral("删除"), box);
    for (QPushButton *b : {schemeAddButton, schemeApplyButton, schemeDeleteButton}) {
        b->setObjectName(QStringLiteral("redbutton"));
        b->setMinimumWidth(int(70 * t));
        buttons->addWidget(b);
    }
    // 删除 asks nothing, and the list then selects the active scheme: a key
    // on the button after a click would delete that one too.
    ClickOnly::make(schemeDeleteButton);
    buttons->addStretch();
    row->addLayout(buttons);

    connect(schemeAddButton, &QPushButton::clicked, this, &ConfigPage::addColorScheme);
    connect(schemeApplyButton, &QPushButton::clicked, this, &ConfigPage::applyColorScheme);
    connect(schemeDeleteButton, &QPushButton::clicked, this, &ConfigPage::deleteColorScheme);
    // A click merely selects a row for the buttons, while a double click opens the edit dialog on
    // it.
    connect(schemeList, &QListWidget::itemDoubleClicked, this, &ConfigPage::editColorScheme);
    return box;
}

void ConfigPage::refreshColorSchemeList()
{
    if (!schemeList)
        return;
    const QString active = activeColorSchemeId();
    const QJsonArray schemes = colorSchemeArray();
    // Deletes the items and with them the selection, so pointers to items are dead after a refresh
    // and callers choose the current row again.
    schemeList->clear();
    const QIcon activeIcon = style()->standardIcon(QStyle::SP_DialogApplyButton);
    for (const QJsonValue &value : schemes) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const QString id = object.value(QStringLiteral("id")).toString();
        const QString name = object.value(QStringLiteral("name")).toString();
        // An entry without an id or a name gets no row, yet it stays in the store.
        if (id.isEmpty() || name.isEmpty())
            continue;
        auto *item = new QListWidgetItem(schemeDisplayName(id, name), schemeList);
        // The id is the row's link back to the store; the text may be a fixed or repaired name and
        // cannot serve as a key.
        item->setData(Qt::UserRole, id);
        if (id == active) {
            item->setToolTip(QStringLiteral("当前方案"));
            item->setIcon(activeIcon);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        } else {
            item->setToolTip(QString());
        }
    }
}

void ConfigPage::selectActiveColorScheme()
{
    if (!schemeList)
        return;
    const QString active = activeColorSchemeId();
    for (int row = 0; row < schemeList->count(); ++row) {
        if (schemeList->item(row)->data(Qt::UserRole).toString() == active) {
            schemeList->setCurrentRow(row);
            return;
        }
    }
    // If no row carries the active id, the first row is selected. This moves the selection only
    // and leaves the stored active id as it is.
    if (schemeList->count() > 0)
        schemeList->setCurrentRow(0);
}

// ---------------------------------------------------------------------------
// Add, edit, delete, apply

void ConfigPage::addColorScheme()
{
    loadColorSchemes();
    // An empty id tells the dialog to create a scheme instead of editing one.
    runSchemeDialog(QStringLiteral("添加K线颜色方案"), QString());
}

void ConfigPage::editColorScheme(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString id = item->data(Qt::UserRole).toString();
    if (id.isEmpty())
        return;
    // The row may be older than the store. The dialog takes the entry at this id's index without
    // testing for -1 when it loads the colours, so the id must be found first.
    if (indexOfId(colorSchemeArray(), id) < 0)
        return;
    runSchemeDialog(QStringLiteral("编辑K线颜色方案"), id);
}

// Blocks in exec() until the dialog closes and returns true only after a successful save. The
// dialog is a local that owns its widgets, and the save handler captures locals by reference; both
// work because the handler can run only while exec() is on the stack.
bool ConfigPage::runSchemeDialog(const QString &title, const QString &editId)
{
    const bool editing = !editId.isEmpty();
    const double s = uiScaleFactor > 0 ? uiScaleFactor : 1.0;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("colorSchemeDialog"));
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    // At scale 1.5 the dialog opens at 780 by 360; at 0.5 the lower bounds hold it at 420 by 200.
    dialog.resize(std::max(420, int(520 * s)), std::max(200, int(240 * s)));
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    auto *upButton = new QPushButton(&dialog);
    upButton->setObjectName(QStringLiteral("upColorButton"));
    auto *fillCheck = new QCheckBox(QStringLiteral("填充"), &dialog);
    fillCheck->setObjectName(QStringLiteral("upFillCheck"));
    auto *fillButton = new QPushButton(&dialog);
    fillButton->setObjectName(QStringLiteral("upFillColorButton"));
    auto *downButton = new QPushButton(&dialog);
    downButton->setObjectName(QStringLiteral("downColorButton"));
    grid->addWidget(new QLabel(QStringLiteral("上涨颜色："), &dialog), 0, 0);
    grid->addWidget(upButton, 0, 1);
    grid->addWidget(fillCheck, 1, 0);
    grid->addWidget(fillButton, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("下跌颜色："), &dialog), 2, 0);
    grid->addWidget(downButton, 2, 1);
    // The empty third column takes the spare width, which keeps the colour buttons next to their
    // labels.
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto *saveButton = new QPushButton(QStringLiteral("保存"), &dialog);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), &dialog);
    saveButton->setObjectName(QStringLiteral("redbutton"));
    cancelButton->setObjectName(QStringLiteral("redbutton"));
    buttonRow->addWidget(saveButton);
    buttonRow->addWidget(cancelButton);
    layout->addLayout(buttonRow);

    QColor up(QStringLiteral("#ff0000"));
    QColor fill = up;
    QColor down(QStringLiteral("#00ffff"));
    bool filled = false;
    if (editing) {
        const QJsonArray schemes = colorSchemeArray();
        const QJsonObject object = schemes.at(indexOfId(schemes, editId)).toObject();
        const QColor storedUp = colorOf(object, "upColor");
        const QColor storedFill = colorOf(object, "upFillColor");
        const QColor storedDown = colorOf(object, "downColor");
        if (storedUp.isValid())
            up = storedUp;
        // Without a usable fill colour the rise colour is taken: with upColor "#ff8800" and no
        // upFillColor, both buttons start as "#ff8800". An unusable rise or fall colour leaves the
        // preset above in place.
        fill = storedFill.isValid() ? storedFill : up;
        if (storedDown.isValid())
            down = storedDown;
        filled = object.value(QStringLiteral("upFill")).toBool(false);
    }
    setColorButtonColor(upButton, up);
    setColorButtonColor(fillButton, fill);
    setColorButtonColor(downButton, down);
    fillCheck->setChecked(filled);
    // toggled fires only on a change and is connected below, so the first enabled state has to be
    // set by hand.
    fillButton->setEnabled(filled);

    connect(fillCheck, &QCheckBox::toggled, fillButton, &QWidget::setEnabled);
    for (QPushButton *b : {upButton, fillButton, downButton})
        connect(b, &QPushButton::clicked, &dialog, [this, b, &dialog] { pickColorButtonColor(b, &dialog); });
    connect(cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, &dialog, [&] {
        const QColor upColor = colorButtonColor(upButton);
        const QColor downColor = colorButtonColor(downButton);
        const QColor fillColor = colorButtonColor(fillButton);
        QString id = editId;
        // Read again at save time, because the array may have changed while the dialog was open.
        QJsonArray schemes = colorSchemeArray();
        QJsonObject object;
        int at = -1;
        if (editing) {
            if (!upColor.isValid() || !downColor.isValid())
                return;
            at = indexOfId(schemes, editId);
            if (at < 0)
                return; // deleted meanwhile: nothing to write
            // Starting from the stored object keeps its id and any keys this dialog does not edit.
            object = schemes.at(at).toObject();
            if (editId == defaultId)
                object.insert(QStringLiteral("name"), defaultName);
        } else {
            QString name;
            // The name is asked for only when a new scheme is saved. If getText returns false or
            // the trimmed name is empty, the dialog stays open with the chosen colours.
            if (!Prompts::instance().getText(this, QStringLiteral("方案名称"), QStringLiteral("请输入方案名称："), &name))
                return;
            name = name.trimmed();
            if (name.isEmpty() || !upColor.isValid() || !downColor.isValid())
                return;
            // The generated id tells schemes apart, so two of them may share a name.
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            object.insert(QStringLiteral("id"), id);
            object.insert(QStringLiteral("name"), name);
        }
        object.insert(QStringLiteral("upColor"), upColor.name(QColor::HexRgb));
        object.insert(QStringLiteral("downColor"), downColor.name(QColor::HexRgb));
        object.insert(QStringLiteral("upFill"), fillCheck->isChecked());
        // The fill colour is stored even while filling is off, so it is still there when the box
        // is ticked later.
        object.insert(QStringLiteral("upFillColor"), (fillColor.isValid() ? fillColor : upColor).name(QColor::HexRgb));
        // at is still -1 for a new scheme, which goes to the end; an edited one keeps its
        // position.
        if (at >= 0)
            schemes.replace(at, object);
        else
            schemes.append(object);
        // The dialog stays open over a refused write: closing it would say saved.
        if (!saveColorSchemes(schemes))
            return;
        refreshColorSchemeList();
        for (int row = 0; row < schemeList->count(); ++row)
            if (schemeList->item(row)->data(Qt::UserRole).toString() == id)
                schemeList->setCurrentRow(row);
        // A scheme just added has a fresh id and is not made active here, so only an edit of the
        // active one is announced.
        if (editing && id == activeColorSchemeId())
            emit klineColorSchemeApplied(id);
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
}

void ConfigPage::deleteColorScheme()
{
    QListWidgetItem *item = schemeList ? schemeList->currentItem() : nullptr;
    if (!item)
        return;
    const QString id = item->data(Qt::UserRole).toString();
    if (id.isEmpty())
        return;
    if (id == defaultId) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("默认方案不支持删除。"));
        return;
    }
    // Decided before the save, while the scheme is still stored, so the answer cannot depend on
    // its removal.
    const bool wasActive = id == activeColorSchemeId();
    QJsonArray kept;
    for (const QJsonValue &value : colorSchemeArray())
        if (value.isObject() && value.toObject().value(QStringLiteral("id")).toString() != id)
            kept.append(value);
    if (!saveColorSchemes(kept))
        return;
    if (wasActive) {
        // The active id must stop naming the deleted scheme before the signal goes out and before
        // the refresh below, which reads it to mark the active row.
        setActiveColorSchemeId(defaultId);
        emit klineColorSchemeApplied(defaultId);
    }
    refreshColorSchemeList();
    selectActiveColorScheme();
}

void ConfigPage::applyColorScheme()
{
    QListWidgetItem *item = schemeList ? schemeList->currentItem() : nullptr;
    // Copied out of the item, because the refresh below deletes the item while the id is still
    // needed.
    const QString id = item ? item->data(Qt::UserRole).toString() : QString();
    if (id.isEmpty())
        return;
    setActiveColorSchemeId(id);
    refreshColorSchemeList();
    selectActiveColorScheme();
    emit klineColorSchemeApplied(id);
}

// ---------------------------------------------------------------------------
// Colour buttons

QColor ConfigPage::colorButtonColor(const QAbstractButton *button)
{
    // A null button or one that was never given a colour yields an invalid QColor, which the save
    // handler tests for.
    if (!button)
        return QColor();
    const QVariant value = button->property("xColor");
    if (!value.isValid())
        return QColor();
    const QColor color = value.value<QColor>();
    return color.isValid() ? color : QColor();
}

void ConfigPage::setColorButtonColor(QAbstractButton *button, const QColor &color)
{
    if (!button)
        return;
    // The property is the value that is read back; the style sheet merely shows it. Change both
    // together, or the button will show one colour and save another.
    button->setProperty("xColor", color);
    button->setText(QString());
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name(QColor::HexRgb)));
    button->setToolTip(QString());
}

void ConfigPage::pickColorButtonColor(QAbstractButton *button, QWidget *dialogParent)
{
    if (!button)
        return;
    QColor start = colorButtonColor(button);
    if (!start.isValid())
        start = QColor(QStringLiteral("#ffffff"));
    const QColor chosen = Prompts::instance().getColor(dialogParent, start, QStringLiteral("选择颜色"));
    // An invalid result leaves the button as it was.
    if (chosen.isValid())
        setColorButtonColor(button, chosen);
}
