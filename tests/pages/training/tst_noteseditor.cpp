#include "testmain.h"

#include "customtreewidgetitem.h"
#include "favorites.h"
#include "favstore.h"
#include "globals.h"
#include "histroypage.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "texteditwithim.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

namespace {

// The format of the character at pos (the one after it).
QTextCharFormat formatAt(QTextEdit *editor, int pos)
{
    QTextCursor c(editor->document());
    c.setPosition(pos + 1);
    return c.charFormat();
}

void select(QTextEdit *editor, int from, int to)
{
    QTextCursor c(editor->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
}

void leaveEditor(QTextEdit *editor)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(editor, &out);
}

QString planOf(const QString &table, int id)
{
    QSqlQuery q(favDb);
    q.prepare(QStringLiteral("select plan from %1 where id = ?").arg(table));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

} // namespace

class NotesEditorTest : public QObject
{
    Q_OBJECT

    RoomFixture room;
    TextEditWithIM *editor = nullptr;
    CustomTreeWidgetItem *poolItem = nullptr;
    QString table;
    int rowId = -1;

    void pickStock()
    {
        tacticIsStock = true;
        tacticPoolItem = poolItem;
        tacticPoolTable = table;
        tacticRowId = rowId;
    }

    void pickPool()
    {
        tacticIsStock = false;
        tacticPoolItem = poolItem;
        tacticPoolTable = table;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(room.build());
        editor = room.page->tacticsEditor;
        QVERIFY(editor);
        poolItem = new CustomTreeWidgetItem;
        poolItem->kind = QStringLiteral("Folder");
        poolItem->name = QStringLiteral("池");
        poolItem->id = 7;
        poolItem->desc = QStringLiteral("池说明");
        room.page->favorites->addTopLevelItem(poolItem);
        table = QStringLiteral("Folder7");
        QVERIFY(Favorites::ensurePoolTable(favDb, table));
        QSqlQuery q(favDb);
        QVERIFY(q.exec(QStringLiteral("insert into Folder7 (code,name,foldername,startday,endday,starttime,endtime,"
                                      "trades,plan) values ('600000','浦发','','2024-01-02','2024-01-02',0,0,'','旧')")));
        rowId = q.lastInsertId().toInt();
        QVERIFY(rowId > 0);
    }

    void cleanup()
    {
        tacticIsStock = false;
        tacticPoolItem = nullptr;
        tacticPoolTable.clear();
        tacticRowId = 0;
        applySkinColors(1);
    }

    void cleanupTestCase()
    {
        tacticPoolItem = nullptr;
        room.window.reset();
    }

    void blackAndWhiteSwapByExactTextPerSkin_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("shown");
        QTest::newRow("light: white becomes black") << 0 << "#ffffff" << "#000000";
        QTest::newRow("light: black stays") << 0 << "#000000" << "#000000";
        QTest::newRow("dark: black becomes white") << 1 << "#000000" << "#ffffff";
        QTest::newRow("gray: black becomes white") << 2 << "#000000" << "#ffffff";
        QTest::newRow("dark: the name black is not text #000000") << 1 << "black" << "#000000";
        QTest::newRow("dark: #000 is not #000000") << 1 << "#000" << "#000000";
        QTest::newRow("dark: upper-case #FFFFFF stays") << 1 << "#FFFFFF" << "#ffffff";
    }

    void blackAndWhiteSwapByExactTextPerSkin()
    {
        QFETCH(int, skin);
        QFETCH(QString, color);
        QFETCH(QString, shown);
        applySkinColors(skin);
        pickStock();
        room.page->showcontent(QStringLiteral("<p><span style=\"color:%1\">字</span></p>").arg(color));
        QCOMPARE(formatAt(editor, 0).foreground().color().name(), shown);
    }

    void plainNoteIsNotHtmlAndNextTextIsTenPointNormalWithoutHighlight()
    {
        pickPool();
        room.page->showcontent(QStringLiteral("1 < 2, #000000"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("1 < 2, #000000"));

        pickStock();
        room.page->showcontent(QStringLiteral("<p><span style=\"font-size:20pt; font-weight:700; "
                                              "background-color:#ff0000\">粗大</span></p>"));
        const QTextCharFormat next = editor->currentCharFormat();
        QCOMPARE(next.fontPointSize(), 10.0);
        QCOMPARE(next.fontWeight(), 50);
        QCOMPARE(next.background().style(), Qt::NoBrush);
        QVERIFY(!editor->document()->isModified());
    }

    void followedHtmlKeepsTextFormattingOnly()
    {
        tacticIsStock = true;
        room.page->loadNote(QStringLiteral("<p><b>粗</b><a href=\"https://example.com/x\">链</a>"
                                           "<img src=\"file:///etc/passwd\"/>尾</p>"),
                            HistroyPage::NoteSource::Followed);
        QCOMPARE(editor->toPlainText(), QStringLiteral("粗链尾"));
        QCOMPARE(formatAt(editor, 0).fontWeight(), 75);
        for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().isImageFormat());
                QVERIFY(!it.fragment().charFormat().isAnchor());
            }
        }
    }

    void fontColourMenuChoices()
    {
        ScriptedPrompts prompts;
        pickPool();
        room.page->showcontent(QStringLiteral("abcd"));
        select(editor, 0, 2);

        room.page->chooseFontColor(QStringLiteral("#f23645"));
        QVERIFY(!room.page->foregroundFollowsSkin);
        QCOMPARE(formatAt(editor, 1).foreground().color().name(), QStringLiteral("#f23645"));
        QCOMPARE(formatAt(editor, 2).hasProperty(QTextFormat::ForegroundBrush), false);
        QVERIFY(room.page->fontColorButton->styleSheet().contains(QStringLiteral("#f23645")));

        // Cancelling 更多... changes neither the text nor the flag; it starts
        // from the colour at the cursor.
        room.page->chooseFontColor(QStringLiteral("more"));
        QCOMPARE(prompts.calls(ScriptedPrompts::ColorCall).size(), 1);
        QCOMPARE(prompts.calls(ScriptedPrompts::ColorCall).first().title, QStringLiteral("选择字体颜色"));
        QVERIFY(prompts.calls(ScriptedPrompts::ColorCall).first().initial.contains(QStringLiteral("f23645")));
        QVERIFY(!room.page->foregroundFollowsSkin);
        QCOMPARE(formatAt(editor, 0).foreground().color().name(), QStringLiteral("#f23645"));

        prompts.queueColor(QColor(QStringLiteral("#123456")));
        room.page->chooseFontColor(QStringLiteral("more"));
        QCOMPARE(formatAt(editor, 0).foreground().color().name(), QStringLiteral("#123456"));

        // 默认(跟随皮肤) takes the colour off again.
        room.page->chooseFontColor(QStringLiteral("default"));
        QVERIFY(room.page->foregroundFollowsSkin);
        QVERIFY(!formatAt(editor, 0).hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(!formatAt(editor, 1).hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(room.page->fontColorButton->styleSheet().contains(skinColorTable.neutralTextColor.name()));
    }

    void backgroundMenuChoices()
    {
        ScriptedPrompts prompts;
        applySkinColors(2);
        QCOMPARE(HistroyPage::backgroundColorChoices(2).first(), QStringLiteral("#5a4a00"));
        QCOMPARE(HistroyPage::fontColorChoices(0).first(), QStringLiteral("#404040"));
        QCOMPARE(HistroyPage::fontColorChoices(2).last(), QStringLiteral("#aaaaaa"));
        pickPool();
        room.page->showcontent(QStringLiteral("abcd"));
        select(editor, 0, 2);
        room.page->chooseBackgroundColor(QStringLiteral("more")); // cancelled
        QCOMPARE(prompts.calls(ScriptedPrompts::ColorCall).first().title, QStringLiteral("选择底色高亮"));
        QVERIFY(prompts.calls(ScriptedPrompts::ColorCall).first().initial.contains(QStringLiteral("5a4a00")));
        QCOMPARE(formatAt(editor, 0).background().style(), Qt::NoBrush);

        room.page->chooseBackgroundColor(QStringLiteral("#fffb00"));
        QCOMPARE(formatAt(editor, 0).background().color().name(), QStringLiteral("#fffb00"));
        QVERIFY(room.page->backgroundButton->styleSheet().contains(QStringLiteral("#fffb00")));
        room.page->chooseBackgroundColor(QStringLiteral("none"));
        QCOMPARE(formatAt(editor, 0).background().style(), Qt::NoBrush);
    }

    void boldFollowsTheWeightAtTheCursor()
    {
        pickStock();
        room.page->showcontent(QStringLiteral("<p><b>ab</b>cd</p>"));
        // The cursor's weight is that of the character before it: bold.
        select(editor, 3, 1);
        QVERIFY(room.page->boldButton->isChecked());
        room.page->toggleBold();
        QCOMPARE(formatAt(editor, 1).fontWeight(), 50);
        QCOMPARE(formatAt(editor, 2).fontWeight(), 50);

        select(editor, 1, 3);
        QVERIFY(!room.page->boldButton->isChecked());
        room.page->toggleBold();
        QCOMPARE(formatAt(editor, 1).fontWeight(), 75);
        QCOMPARE(formatAt(editor, 2).fontWeight(), 75);
        QVERIFY(room.page->boldButton->isChecked());
    }

    void sizeSpinShowsTheCursorSizeWithin8To48_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("shown");
        QTest::newRow("inside") << "14pt" << 14;
        QTest::newRow("fraction truncated") << "10.7pt" << 10;
        QTest::newRow("above 48") << "60pt" << 48;
        QTest::newRow("below 8") << "5pt" << 8;
    }

    void sizeSpinShowsTheCursorSizeWithin8To48()
    {
        QFETCH(QString, size);
        QFETCH(int, shown);
        pickStock();
        room.page->showcontent(QStringLiteral("<p><span style=\"font-size:%1\">ab</span></p>").arg(size));
        select(editor, 0, 1);
        QCOMPARE(room.page->fontSizeSpin->value(), shown);
        // Showing a size applies nothing.
        QCOMPARE(formatAt(editor, 0).fontPointSize(), size.chopped(2).toDouble());
    }

    void sizeSpinAppliesItsValue()
    {
        pickPool();
        room.page->showcontent(QStringLiteral("abc"));
        select(editor, 0, 2);
        room.page->fontSizeSpin->setValue(30);
        QCOMPARE(formatAt(editor, 0).fontPointSize(), 30.0);
        QCOMPARE(formatAt(editor, 1).fontPointSize(), 30.0);
        QVERIFY(formatAt(editor, 2).fontPointSize() != 30.0);
    }

    void leavingTheEditorSavesOnlyAChangedLocalNote()
    {
        const QString tree = Favorites::treeFilePath();

        // Local stock, unmodified: nothing.
        pickStock();
        room.page->showcontent(planOf(table, rowId));
        leaveEditor(editor);
        QCOMPARE(planOf(table, rowId), QStringLiteral("旧"));

        // Local stock, modified: written once.
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(QStringLiteral("新"));
        leaveEditor(editor);
        QVERIFY(planOf(table, rowId).contains(QStringLiteral("旧新")));
        QSqlQuery q(favDb);
        QVERIFY(q.exec(QStringLiteral("update Folder7 set plan = 'outside' where id = %1").arg(rowId)));
        leaveEditor(editor);
        QCOMPARE(planOf(table, rowId), QStringLiteral("outside"));

        // Another stock picked since: the note does not land on its row.
        editor->insertPlainText(QStringLiteral("x"));
        tacticRowId = rowId + 1;
        leaveEditor(editor);
        QCOMPARE(planOf(table, rowId), QStringLiteral("outside"));

        // A followed note, edited, focus in and out: nothing written, even
        // with a local pool still picked.
        QFile::remove(tree);
        pickPool();
        room.page->loadNote(QStringLiteral("别人的"), HistroyPage::NoteSource::Followed);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &in);
        editor->insertPlainText(QStringLiteral("改"));
        leaveEditor(editor);
        QCOMPARE(poolItem->desc, QStringLiteral("池说明"));
        QCOMPARE(planOf(table, rowId), QStringLiteral("outside"));
        QVERIFY(!QFileInfo::exists(tree));

        // Local pool, modified: its description and the tree file.
        room.page->showcontent(poolItem->desc);
        editor->insertPlainText(QStringLiteral("加"));
        leaveEditor(editor);
        QCOMPARE(poolItem->desc, QStringLiteral("加池说明"));
        QVERIFY(QFileInfo::exists(tree));

        // No pool picked: nothing, no crash.
        QFile::remove(tree);
        tacticPoolItem = nullptr;
        room.page->showcontent(QStringLiteral("无"));
        editor->insertPlainText(QStringLiteral("改"));
        leaveEditor(editor);
        QVERIFY(!QFileInfo::exists(tree));
        QCOMPARE(poolItem->desc, QStringLiteral("加池说明"));
    }
};

KELVANE_TEST(NotesEditorTest)
#include "tst_noteseditor.moc"
