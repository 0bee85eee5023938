/*
 * Edits a list of named entries, each with a shown or hidden tick, and turns it into settings text
 * and back. loadEntries reads the stored text into entries, the constructor makes one checkable
 * row of each, and entries() collects the rows again in list order. OK only closes the dialog: the
 * settings change when save is called with those entries. Names are joined with separator
 * characters and never escaped, so addConcept passes each typed name through refusal before it
 * becomes a row.
 */
#include "customhotsdialog.h"

#include "clickonly.h"
#include "globals.h"
#include "prompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString hotsKey = QStringLiteral("Custom/hots");
const QString hotsAllKey = QStringLiteral("Custom/hots_all");
// Must keep the full-width colon as its last character and hold no other: namesOfHotsValue takes
// everything after the first one as the names.
const QString hotsTitle = QStringLiteral("自定义热点属性：");
const QChar fullWidthColon(0xFF1A); // "："

// Scales n but never goes below least: S(360, 320) gives 360 at a factor of 1.0, and 320 at 0.8,
// where the scaled 288 would be too small.
int S(double n, int least)
{
    return std::max(least, int(n * uiScaleFactor));
}

// Passing the list to the item's constructor appends the row and gives the list ownership of it.
// The check state has to be set even for a hidden entry, because an item without one is drawn with
// no box.
QListWidgetItem *newRow(const QString &name, bool shown, QListWidget *list)
{
    auto *item = new QListWidgetItem(name.trimmed(), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

QString CustomHotsDialog::namesOfHotsValue(const QString &value)
{
    if (!value.contains(fullWidthColon))
        return QString();
    // Section 1 runs to the end of the text, so later colons stay in the result.
    return value.section(fullWidthColon, 1);
}

QString CustomHotsDialog::refusal(const QString &name)
{
    if (name.contains(QLatin1Char('|')) || name.contains(QLatin1Char('+')) || name.contains(fullWidthColon)
        || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        return QStringLiteral("概念名称不能包含“|”、“+”、“：”或换行。");
    return QString();
}

// The two keys are alternatives, never merged: as soon as the full list holds some text, the shown
// names are not consulted, even if no line of it yields a name.
QList<CustomHotsDialog::Entry> CustomHotsDialog::loadEntries()
{
    QList<Entry> entries;
    if (!tradeSettings)
        return entries;
    const QString all = tradeSettings->value(hotsAllKey).toString().trimmed();
    if (!all.isEmpty()) {
        for (const QString &line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char('|'), Qt::KeepEmptyParts);
            const QString name = parts.at(0).trimmed();
            // A line without a flag counts as shown, and only an exact "0" hides: "A|0" is hidden,
            // while "A" and "A|1" are both shown. "|1" has no name and is dropped.
            const QString flag = parts.size() > 1 ? parts.at(1).trimmed() : QStringLiteral("1");
            if (!name.isEmpty())
                entries.append({name, flag != QLatin1String("0")});
        }
        return entries;
    }
    const QString names = namesOfHotsValue(tradeSettings->value(hotsKey).toString().trimmed());
    for (const QString &part : names.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            entries.append({part.trimmed(), true});
    }
    return entries;
}

CustomHotsDialog::CustomHotsDialog(const QList<Entry> &entries, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("编辑自定义概念"));
    setModal(true);
    resize(S(360, 320), S(420, 360));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *hint = new QLabel(QStringLiteral("逐条维护自定义概念。添加后会显示在市场页下方热点区域。"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    list = new QListWidget(this);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setStyleSheet(QStringLiteral("QListWidget{background:#ffffff;color:#202020;border:1px solid #c8c8c8;}"
                                       "QListWidget::item:selected{background:#dcecff;color:#000000;}"));
    // Entries become rows as they come, with no check for duplicates or refused characters; those
    // checks belong to addConcept.
    for (const Entry &entry : entries)
        newRow(entry.name, entry.shown, list);
    layout->addWidget(list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    addButton = new QPushButton(QStringLiteral("添加概念"), this);
    removeButton = new QPushButton(QStringLiteral("删除选中"), this);
    // The next row becomes current after a removal: Return meant for OK
    // would remove it too.
    ClickOnly::make(removeButton);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(addButton, &QPushButton::clicked, this, &CustomHotsDialog::addConcept);
    connect(removeButton, &QPushButton::clicked, this, &CustomHotsDialog::removeCurrent);
}

void CustomHotsDialog::addConcept()
{
    QString answer;
    if (!Prompts::instance().getText(this, QStringLiteral("添加概念"), QStringLiteral("请输入概念名称："), &answer))
        return;
    // Trimmed before the checks, so a line break at either end is cut off rather than refused, and
    // the comparison below works on the same form that gets stored.
    answer = answer.trimmed();
    if (answer.isEmpty())
        return;
    const QString why = refusal(answer);
    if (!why.isEmpty()) {
        Prompts::instance().warning(this, QStringLiteral("添加概念"), why);
        return;
    }
    for (int row = 0; row < list->count(); ++row) {
        // The match is case-sensitive and leaves the tick alone: typing the name of a hidden entry
        // selects its row but does not show it.
        if (list->item(row)->text().trimmed() == answer) {
            list->setCurrentRow(row);
            return;
        }
    }
    list->setCurrentItem(newRow(answer, true, list));
}

void CustomHotsDialog::removeCurrent()
{
    const int row = list->currentRow();
    // takeItem hands ownership back to the caller, so the item must be deleted here. With no
    // current row currentRow is -1, and the list stays as it is.
    if (row >= 0)
        delete list->takeItem(row);
}

QList<CustomHotsDialog::Entry> CustomHotsDialog::entries() const
{
    QList<Entry> out;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        const QString name = item->text().trimmed();
        if (!name.isEmpty())
            out.append({name, item->checkState() == Qt::Checked});
    }
    return out;
}

// Builds both texts in one pass, so they cannot disagree: A shown and B hidden give "A|1" and
// "B|0" on two lines, and "A" alone as the shown names. Names are written unchecked, so the caller
// must pass only ones that refusal accepts.
bool CustomHotsDialog::save(const QList<Entry> &entries, QString *shownOut, QString *error)
{
    QStringList lines, shown;
    for (const Entry &entry : entries) {
        // The two-argument arg fills both places in one pass; chained calls would put the flag
        // into a name that itself contains "%2".
        lines << QStringLiteral("%1|%2").arg(entry.name, entry.shown ? QStringLiteral("1") : QStringLiteral("0"));
        if (entry.shown)
            shown << entry.name;
    }
    const QString shownText = shown.join(QLatin1Char('+'));
    if (tradeSettings) {
        // Both keys are written even for an emptied list. loadEntries falls back to this key when
        // the other is empty, so old names left here would come back.
        tradeSettings->setValue(hotsKey, shownText.isEmpty() ? QString() : hotsTitle + shownText);
        tradeSettings->setValue(hotsAllKey, lines.join(QLatin1Char('\n')));
    }
    // Filled before the sync, so the caller gets the names even when the result is false.
    if (shownOut)
        *shownOut = shownText;
    return syncSettings(tradeSettings, error);
}
