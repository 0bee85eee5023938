// The tactics notes editor: loading a note, its colour, bold and size tools,
// and writing a changed local note back when the editor is left.

#include "histroypage.h"

#include "colorcontrast.h"
#include "customtreewidgetitem.h"
#include "favorites.h"
#include "globals.h"
#include "inerttextdocument.h"
#include "outsidehtml.h"
#include "prompts.h"
#include "texteditwithim.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTreeWidgetItemIterator>

namespace {

const QString menuStyle = QStringLiteral(
    "QMenu, QMenu::item { color: palette(text); } QMenu { background-color: palette(window); }");

// The text formats a followed note keeps; everything else (images, links,
// anchors) is dropped.
QTextCharFormat textOnly(const QTextCharFormat &from)
{
    QTextCharFormat to;
    for (int property : {int(QTextFormat::ForegroundBrush), int(QTextFormat::BackgroundBrush),
                         int(QTextFormat::FontWeight), int(QTextFormat::FontPointSize),
                         int(QTextFormat::FontItalic), int(QTextFormat::FontUnderline),
                         int(QTextFormat::FontStrikeOut), int(QTextFormat::TextUnderlineStyle)}) {
        if (from.hasProperty(property))
            to.setProperty(property, from.property(property));
    }
    return to;
}

// Someone else's HTML, shown with its text formatting only: it is parsed in
// a document that loads nothing it names (a style sheet is read while the
// HTML is parsed) and copied over text run by text run.
void setTextOnlyHtml(QTextEdit *editor, const QString &html)
{
    InertTextDocument source;
    source.setHtml(boundedOutsideHtml(html));
    editor->clear();
    QTextCursor out(editor->document());
    bool firstBlock = true;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        if (!firstBlock)
            out.insertBlock();
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            if (!text.isEmpty())
                out.insertText(text, textOnly(fragment.charFormat()));
        }
    }
}

QColor brushColor(const QBrush &brush, const QColor &fallback)
{
    return brush.style() != Qt::NoBrush && brush.color().isValid() ? brush.color() : fallback;
}

// A note's black or white in the other skin's: only colour values inside
// its tags (color:, background-color:, a font's color=) change. The words
// are outside every tag (a typed "<" is "&lt;"), so they stay as written.
QString swapNoteColour(const QString &html, const QString &from, const QString &to)
{
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    const QRegularExpression value(QStringLiteral("(color\\s*[:=]\\s*[\"']?)") + QRegularExpression::escape(from)
                                   + QStringLiteral("(?![0-9A-Za-z])"));
    QString out;
    out.reserve(html.size());
    int done = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += html.midRef(done, match.capturedStart() - done);
        out += match.captured().replace(value, QStringLiteral("\\1") + to);
        done = match.capturedEnd();
    }
    out += html.midRef(done);
    return out;
}

QString noteFailure(const QString &label, const QString &error, const QString &outcome)
{
    const QString who = label.trimmed().isEmpty() ? QString() : QStringLiteral("（%1）").arg(label.trimmed());
    return QStringLiteral("股票笔记未能保存%1：%2\n%3").arg(who, error.trimmed(), outcome);
}

const QString keptOutcome = QStringLiteral("笔记已保留，离开编辑框、换选股票或关闭程序时会再次保存。");

} // namespace

void HistroyPage::connectNotesEditor()
{
    connect(fontColorButton, &QPushButton::clicked, this, &HistroyPage::showFontColorMenu);
    connect(backgroundButton, &QPushButton::clicked, this, &HistroyPage::showBackgroundColorMenu);
    boldButton->setCheckable(true);
    connect(boldButton, &QPushButton::clicked, this, &HistroyPage::toggleBold);
    connect(fontSizeSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &HistroyPage::applyPointSize);
    connect(tacticsEditor, &QTextEdit::cursorPositionChanged, this, &HistroyPage::followCursorFormat);
    // While the message boxes of the close can still be shown.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { saveNotesAtClose(); });
    updateColorButtons();
}

void HistroyPage::showcontent(const QString &note)
{
    // Shown by the tactic-pool tree or a search result: a stock's note when
    // a stock was picked last, else the picked pool's description.
    if (tacticIsStock)
        loadNote(note, NoteSource::LocalStock);
    else
        loadNote(note, tacticPoolItem ? NoteSource::LocalPool : NoteSource::None);
}

bool HistroyPage::loadNote(QString note, NoteSource source)
{
    // The note is a copy: a tree's signal hands its node's own text, and
    // the node may go in the box below.
    if (!tacticsEditor)
        return false;
    // The pick as it is with this note: a message box of the shown note's
    // save runs the event loop, where anything may be picked.
    const bool asHtml = tacticIsStock;
    const QString table = source == NoteSource::LocalStock ? tacticPoolTable : QString();
    const int rowId = source == NoteSource::LocalStock ? tacticRowId : -1;
    const QString label = source == NoteSource::LocalStock ? tacticItemText : QString();
    CustomTreeWidgetItem *const pool = source == NoteSource::LocalPool ? tacticPoolItem : nullptr;
    const quint64 poolSerial = pool ? pool->serial : 0;
    const quint64 load = ++noteLoads;
    keepShownNote();
    // A note shown meanwhile is newer than this one.
    if (load != noteLoads)
        return false;
    noteSource = source;
    noteTable = table;
    noteRowId = rowId;
    noteStock = RowStock();
    noteLabel = label;
    notePoolSerial = poolSerial;
    noteFailedHtml.clear();

    QString text = note;
    bool keptNote = false;
    shownNoteUnread = false;
    QString droppedKept;
    if (source == NoteSource::LocalStock) {
        // The note as its row holds it now, read after the shown one was
        // kept: never a copy the opener read earlier (a search keeps its
        // rows' notes until the next search), and never one older than the
        // save just made.
        const StockPlanRead read = favorites ? favorites->readStockPlan(noteTable, noteRowId) : StockPlanRead();
        text = read.text;
        noteStock = read.stock;
        shownNoteUnread = read.status != StockPlanRead::Found;
        // A note kept from a failed save is newer than the stored one: it
        // is shown instead, still to be saved, while the row holds its
        // stock (a row that cannot be read now may still).
        const auto kept = keptStockNotes.find({noteTable, noteRowId});
        if (kept != keptStockNotes.end()) {
            if (read.status == StockPlanRead::Failed || read.stock == kept.value().stock) {
                text = kept.value().html;
                noteStock = kept.value().stock;
                keptNote = true;
                shownNoteUnread = false;
            } else {
                droppedKept = QStringLiteral("%1：该股票已不在策略池中。").arg(kept.value().label.trimmed());
            }
            keptStockNotes.erase(kept);
        }
    }

    if (asHtml) {
        // Black text written in the light skin turns white in the dark ones
        // and back, so a note stays readable in every skin.
        const QString html = skinIndex == 0
                                 ? swapNoteColour(text, QStringLiteral("#ffffff"), QStringLiteral("#000000"))
                                 : swapNoteColour(text, QStringLiteral("#000000"), QStringLiteral("#ffffff"));
        if (source == NoteSource::Followed)
            setTextOnlyHtml(tacticsEditor, html);
        else
            tacticsEditor->setHtml(boundedOutsideHtml(html));
    } else if (Qt::mightBeRichText(text)) {
        // A pool's description may come from a pool file too.
        tacticsEditor->setHtml(boundedOutsideHtml(text));
    } else {
        tacticsEditor->setPlainText(text);
    }

    QTextCursor cursor = tacticsEditor->textCursor();
    QTextCharFormat format = cursor.charFormat();
    format.setFontPointSize(10);
    format.setFontWeight(QFont::Normal);
    format.setBackground(QBrush());
    cursor.setCharFormat(format);
    tacticsEditor->setTextCursor(cursor);
    tacticsEditor->setCurrentCharFormat(format);
    tacticsEditor->document()->setModified(keptNote);
    followCursorFormat();
    if (!droppedKept.isEmpty())
        warnNoteNotSaved(QStringLiteral("保留的股票笔记无法保存，已放弃：\n") + droppedKept);
    return true;
}

CustomTreeWidgetItem *HistroyPage::shownNotePool() const
{
    // Found by its serial among the tree's nodes: the pool may have been
    // deleted since it was shown, and a new pool may have its address and
    // its id (the smallest free one).
    if (!favorites || notePoolSerial == 0)
        return nullptr;
    for (QTreeWidgetItemIterator it(favorites); *it; ++it) {
        CustomTreeWidgetItem *node = treeNode(*it);
        if (node && node->serial == notePoolSerial)
            return node->isStock ? nullptr : node;
    }
    return nullptr;
}

StockPlanWrite HistroyPage::storeShownStockNote()
{
    if (shownNoteUnread) {
        StockPlanWrite refused;
        refused.status = StockPlanWrite::Refused;
        refused.error = QStringLiteral("该股票原有的笔记未能读出，不能覆盖。");
        return refused;
    }
    const QString html = tacticsEditor->toHtml();
    if (tacticPoolTable == noteTable && tacticRowId == noteRowId)
        tacticNote = html;
    // Its own row, whichever stock is picked now; read when shown, or kept
    // from then.
    const StockPlanWrite write = favorites->updateStockPlan(noteTable, noteRowId, noteStock, html, true);
    if (write.status == StockPlanWrite::Stored) {
        tacticsEditor->document()->setModified(false);
        noteFailedHtml.clear();
    }
    return write;
}

bool HistroyPage::storeShownPoolNote()
{
    CustomTreeWidgetItem *pool = shownNotePool();
    if (!pool) {
        // Deleted, and its description with it.
        tacticsEditor->document()->setModified(false);
        return true;
    }
    const QString desc = tacticsEditor->toPlainText();
    if (pool->desc != desc) {
        pool->desc = desc;
        // The description travels in the shared pool's document.
        favorites->markShareDirty(pool);
    }
    // The tree says itself when its file cannot be written; the text stays
    // in the pool and goes with the tree's next save.
    if (!favorites->saveTree())
        return false;
    tacticsEditor->document()->setModified(false);
    noteFailedHtml.clear();
    return true;
}

void HistroyPage::followEditedRow(const QString &table, int rowId, const RowStock &was, const RowStock &now)
{
    // The user gave the case another code or day: still the case the note
    // was read with.
    if (noteSource == NoteSource::LocalStock && noteTable == table && noteRowId == rowId && noteStock == was)
        noteStock = now;
    const auto kept = keptStockNotes.find({table, rowId});
    if (kept != keptStockNotes.end() && kept.value().stock == was)
        kept.value().stock = now;
}

void HistroyPage::warnNoteNotSaved(const QString &text)
{
    qWarning().noquote() << "note not saved:" << text;
    Prompts::instance().warning(this, QStringLiteral("保存失败"), text);
}

bool HistroyPage::saveShownNote()
{
    if (!tacticsEditor || !favorites)
        return true;
    bool saved = true;
    bool storeWritable = true;
    if (tacticsEditor->document()->isModified()) {
        switch (noteSource) {
        case NoteSource::LocalStock: {
            const StockPlanWrite write = storeShownStockNote();
            if (write.status != StockPlanWrite::Stored) {
                saved = false;
                storeWritable = write.status != StockPlanWrite::Failed;
                noteFailedHtml = tacticsEditor->toHtml();
                warnNoteNotSaved(noteFailure(noteLabel, write.error,
                                             write.status == StockPlanWrite::Failed
                                                 ? keptOutcome
                                                 : QStringLiteral("编辑框中的改动无法写入，换选股票后不再保留。")));
            }
            break;
        }
        case NoteSource::LocalPool:
            if (!storeShownPoolNote()) {
                saved = false;
                noteFailedHtml = tacticsEditor->toHtml();
            }
            break;
        case NoteSource::Followed:
        case NoteSource::None:
            break;
        }
    }
    // Unless the store just failed, notes kept from earlier failures go too.
    if (storeWritable)
        retryKeptStockNotes();
    return saved;
}

void HistroyPage::keepShownNote()
{
    if (!tacticsEditor || !favorites || !tacticsEditor->document()->isModified())
        return;
    // A failure the leave just told of is not told again.
    const QString html = tacticsEditor->toHtml();
    const bool told = html == noteFailedHtml;
    if (noteSource == NoteSource::LocalPool) {
        // Once told, the text is in the pool already.
        if (!told)
            storeShownPoolNote();
        return;
    }
    if (noteSource != NoteSource::LocalStock)
        return;
    const StockPlanWrite write = storeShownStockNote();
    if (write.status == StockPlanWrite::Stored)
        return;
    // Out of the editor before the message: its box takes the focus, and
    // that leave must not try (and tell) again.
    tacticsEditor->document()->setModified(false);
    if (write.status == StockPlanWrite::Failed) {
        keptStockNotes.insert({noteTable, noteRowId}, {html, noteLabel, noteStock});
        if (!told)
            warnNoteNotSaved(noteFailure(noteLabel, write.error, keptOutcome));
    } else if (!told) {
        warnNoteNotSaved(noteFailure(noteLabel, write.error, QStringLiteral("这些改动已放弃。")));
    }
}

void HistroyPage::retryKeptStockNotes()
{
    if (!favorites || keptStockNotes.isEmpty())
        return;
    QStringList dropped;
    for (auto it = keptStockNotes.begin(); it != keptStockNotes.end();) {
        const StockPlanWrite write = favorites->updateStockPlan(it.key().first, it.key().second,
                                                                it.value().stock, it.value().html, true);
        // Still not writable: the rest would wait for it in vain.
        if (write.status == StockPlanWrite::Failed)
            break;
        if (write.status == StockPlanWrite::Refused)
            dropped << QStringLiteral("%1：%2").arg(it.value().label.trimmed(), write.error);
        it = keptStockNotes.erase(it);
    }
    if (!dropped.isEmpty())
        warnNoteNotSaved(QStringLiteral("保留的股票笔记无法保存，已放弃：\n") + dropped.join(QLatin1Char('\n')));
}

void HistroyPage::saveNotesAtClose(bool canAsk)
{
    if (!tacticsEditor || !favorites)
        return;
    QStringList lost;
    if (tacticsEditor->document()->isModified()) {
        if (noteSource == NoteSource::LocalStock) {
            const StockPlanWrite write = storeShownStockNote();
            if (write.status != StockPlanWrite::Stored)
                lost << QStringLiteral("%1：%2").arg(noteLabel.trimmed(), write.error);
        } else if (noteSource == NoteSource::LocalPool) {
            storeShownPoolNote();
        }
    }
    for (auto it = keptStockNotes.cbegin(); it != keptStockNotes.cend(); ++it) {
        const StockPlanWrite write = favorites->updateStockPlan(it.key().first, it.key().second,
                                                                it.value().stock, it.value().html, true);
        if (write.status != StockPlanWrite::Stored)
            lost << QStringLiteral("%1：%2").arg(it.value().label.trimmed(), write.error);
    }
    keptStockNotes.clear();
    // Told once: a second close (the page going after the program's end)
    // finds nothing left.
    tacticsEditor->document()->setModified(false);
    if (lost.isEmpty())
        return;
    const QString text = QStringLiteral("以下股票笔记未能保存，关闭后将丢失：\n") + lost.join(QLatin1Char('\n'));
    if (canAsk)
        warnNoteNotSaved(text);
    else
        qWarning().noquote() << "note not saved:" << text;
}

QStringList HistroyPage::fontColorChoices(int skin)
{
    return {skin == 0 ? QStringLiteral("#404040") : QStringLiteral("#ffffff"), QStringLiteral("#ffb20c"),
            QStringLiteral("#f23645"), QStringLiteral("#00b050"), QStringLiteral("#3ea6ff"),
            skin == 2 ? QStringLiteral("#aaaaaa") : QStringLiteral("#d0d0d0")};
}

QStringList HistroyPage::backgroundColorChoices(int skin)
{
    if (skin == 0)
        return {QStringLiteral("#fff1a8"), QStringLiteral("#c8f7dc"), QStringLiteral("#ff0000"),
                QStringLiteral("#ffd6e7"), QStringLiteral("#eeeeee")};
    if (skin == 2)
        return {QStringLiteral("#5a4a00"), QStringLiteral("#fffb00"), QStringLiteral("#ff0000"),
                QStringLiteral("#4a1a2e"), QStringLiteral("#3a3a3a")};
    return {QStringLiteral("#403600"), QStringLiteral("#fffb00"), QStringLiteral("#ff0000"),
            QStringLiteral("#401024"), QStringLiteral("#303030")};
}

QMenu *HistroyPage::makeColorMenu(const QString &first, const QString &firstKey, const QStringList &colors)
{
    auto *menu = new QMenu(this);
    menu->setStyleSheet(menuStyle);
    menu->addAction(first)->setData(firstKey);
    menu->addSeparator();
    for (const QString &name : colors) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor(name));
        menu->addAction(QIcon(swatch), name)->setData(name);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("更多..."))->setData(QStringLiteral("more"));
    return menu;
}

void HistroyPage::showFontColorMenu()
{
    QMenu *menu = makeColorMenu(QStringLiteral("默认(跟随皮肤)"), QStringLiteral("default"),
                                fontColorChoices(skinIndex));
    QAction *chosen = menu->exec(fontColorButton->mapToGlobal(fontColorButton->rect().bottomLeft()));
    const QString choice = chosen ? chosen->data().toString() : QString();
    menu->deleteLater();
    if (!choice.isEmpty())
        chooseFontColor(choice);
}

void HistroyPage::showBackgroundColorMenu()
{
    QMenu *menu = makeColorMenu(QStringLiteral("无底色"), QStringLiteral("none"), backgroundColorChoices(skinIndex));
    QAction *chosen = menu->exec(backgroundButton->mapToGlobal(backgroundButton->rect().bottomLeft()));
    const QString choice = chosen ? chosen->data().toString() : QString();
    menu->deleteLater();
    if (!choice.isEmpty())
        chooseBackgroundColor(choice);
}

void HistroyPage::chooseFontColor(const QString &choice)
{
    if (choice == QLatin1String("default")) {
        foregroundFollowsSkin = true;
        applyForegroundColor(QColor());
        return;
    }
    QColor color;
    if (choice == QLatin1String("more")) {
        const QColor start = brushColor(tacticsEditor->currentCharFormat().foreground(),
                                        skinColorTable.neutralTextColor);
        color = Prompts::instance().getColor(this, start, QStringLiteral("选择字体颜色"));
    } else {
        color = QColor(choice);
    }
    if (!color.isValid())
        return;
    foregroundFollowsSkin = false;
    applyForegroundColor(color);
}

void HistroyPage::chooseBackgroundColor(const QString &choice)
{
    if (choice == QLatin1String("none")) {
        applyBackgroundColor(QColor());
        return;
    }
    QColor color;
    if (choice == QLatin1String("more")) {
        const QColor start = brushColor(tacticsEditor->currentCharFormat().background(),
                                        QColor(backgroundColorChoices(skinIndex).constFirst()));
        color = Prompts::instance().getColor(this, start, QStringLiteral("选择底色高亮"));
    } else {
        color = QColor(choice);
    }
    if (color.isValid())
        applyBackgroundColor(color);
}

void HistroyPage::applyForegroundColor(const QColor &color)
{
    QTextCursor cursor = tacticsEditor->textCursor();
    if (color.isValid()) {
        QTextCharFormat format;
        format.setForeground(QBrush(color));
        tacticsEditor->mergeCurrentCharFormat(format);
    } else {
        // Merging cannot remove a property: clear it on the selection and
        // for the text typed next.
        QTextCharFormat current = tacticsEditor->currentCharFormat();
        current.clearForeground();
        if (cursor.hasSelection()) {
            const int start = cursor.selectionStart();
            const int end = cursor.selectionEnd();
            for (int pos = start; pos < end; ++pos) {
                QTextCursor one(tacticsEditor->document());
                one.setPosition(pos);
                one.setPosition(pos + 1, QTextCursor::KeepAnchor);
                QTextCharFormat f = one.charFormat();
                f.clearForeground();
                one.setCharFormat(f);
            }
        }
        tacticsEditor->setCurrentCharFormat(current);
    }
    tacticsEditor->setTextCursor(tacticsEditor->textCursor());
    updateColorButtons();
    tacticsEditor->setFocus();
}

void HistroyPage::applyBackgroundColor(const QColor &color)
{
    QTextCharFormat format;
    format.setBackground(color.isValid() ? QBrush(color) : QBrush());
    tacticsEditor->mergeCurrentCharFormat(format);
    updateColorButtons();
    tacticsEditor->setFocus();
}

void HistroyPage::updateColorButtons()
{
    if (!tacticsEditor || !fontColorButton || !backgroundButton)
        return;
    const QTextCharFormat format = tacticsEditor->currentCharFormat();
    const QColor text = skinColorTable.neutralTextColor;
    tacticsEditor->ensurePolished();
    const QColor editorGround = tacticsEditor->palette().color(QPalette::Base);
    // Each letter in its colour on the editor's own ground, as the text will
    // look; a colour that does not read there (white chosen in the light
    // skin) gets black or white. On the red of the other buttons dark text
    // and the reds vanished.
    const auto sheet = [&editorGround](const QColor &shown) {
        const QColor ground = contrastRatio(shown, editorGround) >= 4.5 ? editorGround : readableGround(shown);
        return QStringLiteral("QPushButton{color: %1; font-weight: 700; background-color: %2; "
                              "border: 1px solid %3;}QPushButton:hover{border-color: %1;}")
            .arg(shown.name(), ground.name(), QColor(0x80, 0x80, 0x80).name());
    };
    fontColorButton->setStyleSheet(sheet(brushColor(format.foreground(), text)));
    backgroundButton->setStyleSheet(sheet(brushColor(format.background(), text)));
}

void HistroyPage::toggleBold()
{
    const QTextCharFormat at = tacticsEditor->currentCharFormat();
    const int weight = at.hasProperty(QTextFormat::FontWeight) ? at.fontWeight() : QFont::Normal;
    QTextCharFormat format;
    format.setFontWeight(weight == QFont::Bold ? QFont::Normal : QFont::Bold);
    tacticsEditor->mergeCurrentCharFormat(format);
    boldButton->setChecked(format.fontWeight() == QFont::Bold);
}

void HistroyPage::applyPointSize(int size)
{
    QTextCharFormat format;
    format.setFontPointSize(size);
    tacticsEditor->mergeCurrentCharFormat(format);
}

void HistroyPage::followCursorFormat()
{
    const QTextCharFormat format = tacticsEditor->currentCharFormat();
    double size = format.fontPointSize();
    if (size <= 0)
        size = tacticsEditor->font().pointSizeF();
    {
        const QSignalBlocker block(fontSizeSpin);
        fontSizeSpin->setValue(int(size)); // the spin box keeps it within 8..48
    }
    const int weight = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : QFont::Normal;
    boldButton->setChecked(weight == QFont::Bold);
    updateColorButtons();
}
