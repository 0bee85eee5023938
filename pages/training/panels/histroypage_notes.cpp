// The tactics notes editor: loading a note, its colour, bold and size tools,
// and writing a changed local note back when the editor is left.

#include "histroypage.h"

#include "colorcontrast.h"
#include "customtreewidgetitem.h"
#include "favorites.h"
#include "globals.h"
#include "prompts.h"
#include "texteditwithim.h"

#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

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
// a document that is never laid out (so nothing it points to is loaded) and
// copied over text run by text run.
void setTextOnlyHtml(QTextEdit *editor, const QString &html)
{
    QTextDocument source;
    source.setHtml(html);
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

} // namespace

void HistroyPage::connectNotesEditor()
{
    connect(fontColorButton, &QPushButton::clicked, this, &HistroyPage::showFontColorMenu);
    connect(backgroundButton, &QPushButton::clicked, this, &HistroyPage::showBackgroundColorMenu);
    boldButton->setCheckable(true);
    connect(boldButton, &QPushButton::clicked, this, &HistroyPage::toggleBold);
    connect(fontSizeSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &HistroyPage::applyPointSize);
    connect(tacticsEditor, &QTextEdit::cursorPositionChanged, this, &HistroyPage::followCursorFormat);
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

void HistroyPage::loadNote(const QString &note, NoteSource source)
{
    if (!tacticsEditor)
        return;
    noteSource = source;
    noteTable = source == NoteSource::LocalStock ? tacticPoolTable : QString();
    noteRowId = source == NoteSource::LocalStock ? tacticRowId : -1;
    notePoolItem = source == NoteSource::LocalPool ? tacticPoolItem : nullptr;

    if (tacticIsStock) {
        // Black text written in the light skin turns white in the dark ones
        // and back, so a note stays readable in every skin.
        QString html = note;
        if (skinIndex == 0)
            html.replace(QStringLiteral("#ffffff"), QStringLiteral("#000000"));
        else
            html.replace(QStringLiteral("#000000"), QStringLiteral("#ffffff"));
        if (source == NoteSource::Followed)
            setTextOnlyHtml(tacticsEditor, html);
        else
            tacticsEditor->setHtml(html);
    } else {
        tacticsEditor->setText(note);
    }

    QTextCursor cursor = tacticsEditor->textCursor();
    QTextCharFormat format = cursor.charFormat();
    format.setFontPointSize(10);
    format.setFontWeight(QFont::Normal);
    format.setBackground(QBrush());
    cursor.setCharFormat(format);
    tacticsEditor->setTextCursor(cursor);
    tacticsEditor->setCurrentCharFormat(format);
    tacticsEditor->document()->setModified(false);
    followCursorFormat();
}

void HistroyPage::saveShownNote()
{
    if (!tacticsEditor || !favorites || !tacticsEditor->document()->isModified())
        return;
    switch (noteSource) {
    case NoteSource::LocalStock:
        // Only while that stock is still the picked one: the note must not
        // land on another row.
        if (noteRowId <= 0 || tacticPoolTable != noteTable || tacticRowId != noteRowId)
            return;
        tacticNote = tacticsEditor->toHtml();
        favorites->updateStockPlan();
        break;
    case NoteSource::LocalPool:
        // A deleted pool clears tacticPoolItem.
        if (!tacticPoolItem || tacticPoolItem != notePoolItem)
            return;
        tacticPoolItem->desc = tacticsEditor->toPlainText();
        favorites->saveTree();
        break;
    case NoteSource::Followed:
    case NoteSource::None:
        return;
    }
    tacticsEditor->document()->setModified(false);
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
