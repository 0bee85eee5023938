#include "testmain.h"

#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "deephtml.h"
#include "favorites.h"
#include "favstore.h"
#include "fileusewatch.h"
#include "globals.h"
#include "histroypage.h"
#include "inerttextdocument.h"
#include "outsidehtml.h"
#include "replayresultitemwidget.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "tacticsearch.h"
#include "texteditwithim.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <memory>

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

// What a stored note reads as (its HTML parsed as the editor parses it).
QString wordsOf(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// Another connection takes fav.sqlite3's lock, as another program can.
std::unique_ptr<DatabaseLock> lockStore()
{
    return std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
}

QStringList warnings(const ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const ScriptedPrompts::Call &call : prompts.calls(ScriptedPrompts::MessageCall)) {
        if (call.messageKind == Prompts::Warning)
            texts << call.text;
    }
    return texts;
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
    int otherRowId = -1;
    int shownRowId = -1; // the stock whose note the rendering rows show

    void pickStock(int row = -1)
    {
        tacticIsStock = true;
        tacticPoolItem = poolItem;
        tacticPoolTable = table;
        tacticRowId = row > 0 ? row : rowId;
        tacticItemText = row == otherRowId ? QStringLiteral("2024-01-03 招行") : QStringLiteral("2024-01-02 浦发");
    }

    // A click on the stock's leaf: picked, its note read and shown.
    void clickStock(int row)
    {
        pickStock(row);
        room.page->showcontent(room.page->favorites->fetchStockPlan().text);
    }

    // A stock whose stored note is html, picked and shown: the editor shows
    // a stock's note as its row holds it.
    void showStockNote(const QString &html)
    {
        setPlan(shownRowId, html);
        pickStock(shownRowId);
        room.page->showcontent(html);
    }

    void type(const QString &text)
    {
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(text);
    }

    void setPlan(int row, const QString &plan)
    {
        QSqlQuery q(favDb);
        q.prepare(QStringLiteral("update Folder7 set plan = ? where id = ?"));
        q.addBindValue(plan);
        q.addBindValue(row);
        QVERIFY(q.exec());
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
        QVERIFY(q.exec(QStringLiteral("insert into Folder7 (code,name,foldername,startday,endday,starttime,endtime,"
                                      "trades,plan) values ('600036','招行','','2024-01-03','2024-01-03',0,0,'','乙')")));
        otherRowId = q.lastInsertId().toInt();
        QVERIFY(otherRowId > rowId);
        QVERIFY(q.exec(QStringLiteral("insert into Folder7 (code,name,foldername,startday,endday,starttime,endtime,"
                                      "trades,plan) values ('601398','工行','','2024-01-05','2024-01-05',0,0,'','')")));
        shownRowId = q.lastInsertId().toInt();
        QVERIFY(shownRowId > otherRowId);
    }

    void cleanup()
    {
        // A row's edits are not saved by the next row's first note.
        editor->document()->setModified(false);
        room.page->keptStockNotes.clear();
        room.page->noteFailedHtml.clear();
        room.page->shownNoteUnread = false;
        const QString tree = Favorites::treeFilePath();
        if (QFileInfo(tree).isDir())
            QDir(tree).removeRecursively();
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
        showStockNote(QStringLiteral("<p><span style=\"color:%1\">字</span></p>").arg(color));
        QCOMPARE(formatAt(editor, 0).foreground().color().name(), shown);
    }

    void plainNoteIsNotHtmlAndNextTextIsTenPointNormalWithoutHighlight()
    {
        pickPool();
        room.page->showcontent(QStringLiteral("1 < 2, #000000"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("1 < 2, #000000"));

        showStockNote(QStringLiteral("<p><span style=\"font-size:20pt; font-weight:700; "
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

    // Notes from outside name a picture or a style sheet of this machine:
    // a followed pool's note, an imported pool's stock note in the editor,
    // the search's one-line text of a note and its result row (whose note's
    // words are the markup). Shown, laid out and painted, nothing is opened.
    void outsideNotesOpenNoFile_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("html"); // %1: a folder with secret.png and secret.css, the working folder
        const struct
        {
            const char *name;
            const char *html;
        } forms[] = {
            {"image by file address", "<p>正文<img src=\"file://%1/secret.png\">尾</p>"},
            {"image by relative name", "<p>正文<img src=\"secret.png\">尾</p>"},
            {"style sheet by file address",
             "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"file://%1/secret.css\"></head>"
             "<body><p>正文</p></body></html>"},
            {"table background by file address",
             "<table background=\"file://%1/secret.png\"><tr><td>正文</td></tr></table>"},
        };
        for (const char *entry : {"followed note", "stock note", "search text", "search result row"}) {
            for (const auto &form : forms)
                QTest::addRow("%s, %s", entry, form.name) << QString::fromLatin1(entry) << QString::fromUtf8(form.html);
        }
    }
    void outsideNotesOpenNoFile()
    {
        QFETCH(QString, entry);
        QFETCH(QString, html);
        OutsideHtml::Scene scene;
        QVERIFY(scene.isValid());
        html = scene.placed(html);

        QString shown;
        ReplayResultItemWidget row;
        if (entry == QLatin1String("followed note")) {
            tacticIsStock = true;
            room.page->loadNote(html, HistroyPage::NoteSource::Followed);
        } else if (entry == QLatin1String("stock note")) {
            showStockNote(html);
        } else if (entry == QLatin1String("search text")) {
            shown = normalizePlanText(html);
        } else {
            row.record.name = html;
            row.record.code = QStringLiteral("600000");
            row.record.date = QStringLiteral("2024-05-06");
            row.record.poolPath = html;
            row.summary = normalizePlanText(html.toHtmlEscaped());
            row.layoutWidth = 400;
            row.applyTheme();
            row.show();
            row.grab();
            shown = row.preview->text();
        }
        if (shown.isEmpty()) {
            editor->document()->size();
            room.page->grab();
            editor->grab();
            shown = editor->toPlainText();
        }
        QTest::qWait(20); // nothing is loaded later either
        QCOMPARE(scene.used(), QStringList());
        // The words are there; the result row shows the note's words as they are.
        const QString words = entry == QLatin1String("search result row") ? html.left(6) : QStringLiteral("正文");
        QVERIFY2(shown.contains(words), qPrintable(shown));
        editor->document()->setModified(false);
    }

    // A note of tables nested past any real one (a stock's note from an
    // imported pool, a pool's description) is laid out at most
    // kOutsideTableDepth deep with all its words: each level about doubles
    // the layout's time, and 20 held the window for many seconds. 3 levels
    // stay as they are.
    void deepTablesInANoteAreLaidOutWithinTheLimit_data()
    {
        QTest::addColumn<bool>("stockNote");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("shown");
        QTest::newRow("stock note, 20 levels") << true << 20 << kOutsideTableDepth;
        QTest::newRow("stock note, control: 3 levels") << true << 3 << 3;
        QTest::newRow("pool description, 20 levels") << false << 20 << kOutsideTableDepth;
        QTest::newRow("pool description, control: 3 levels") << false << 3 << 3;
    }
    void deepTablesInANoteAreLaidOutWithinTheLimit()
    {
        QFETCH(bool, stockNote);
        QFETCH(int, depth);
        QFETCH(int, shown);
        const QString html = DeepHtml::nestedTables(depth);
        if (stockNote) {
            showStockNote(html);
        } else {
            pickPool();
            room.page->showcontent(html);
        }
        editor->document()->size();
        editor->grab();
        QCOMPARE(DeepHtml::tableDepth(*editor->document()), shown);
        InertTextDocument asWritten;
        asWritten.setHtml(html);
        QCOMPARE(DeepHtml::words(*editor->document()), DeepHtml::words(asWritten));
        QVERIFY(!editor->document()->isModified());
    }

    // At a UI scale above 1 a note's picture is not looked for on disk
    // either: it is laid out blank, its "@2x" file never found.
    void notePictureIsNotLookedForAtScale2()
    {
        QTemporaryDir dir;
        showStockNote(QStringLiteral("<p>正文") + DeepHtml::picture(dir.path()) + QStringLiteral("尾</p>"));
        QCOMPARE(DeepHtml::redPixels(editor->document(), dir.path(), 2.0), 0);
        QVERIFY(editor->toHtml().contains(dir.path() + QStringLiteral("/secret.png")));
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
        showStockNote(QStringLiteral("<p><b>ab</b>cd</p>"));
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
        showStockNote(QStringLiteral("<p><span style=\"font-size:%1\">ab</span></p>").arg(size));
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

        // Another stock picked since (the pick moved while the editor kept
        // the focus): the note lands on its own row, not the picked one's.
        const QString other = planOf(table, otherRowId);
        editor->insertPlainText(QStringLiteral("x"));
        tacticRowId = otherRowId;
        leaveEditor(editor);
        const QString stored = planOf(table, rowId);
        QVERIFY(wordsOf(stored).contains(QLatin1Char('x')));
        QCOMPARE(planOf(table, otherRowId), other);
        QVERIFY(!editor->document()->isModified());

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
        QCOMPARE(planOf(table, rowId), stored);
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

    void stockNoteLeftWhileTheStoreIsLockedIsToldKeptAndStoredAtTheNextLeave_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("store free: stored, no warning") << false;
        QTest::newRow("another connection holds the lock: one warning, kept, stored once it goes") << true;
    }

    void stockNoteLeftWhileTheStoreIsLockedIsToldKeptAndStoredAtTheNextLeave()
    {
        QFETCH(bool, locked);
        ScriptedPrompts prompts;
        setPlan(rowId, QStringLiteral("旧"));
        clickStock(rowId);
        type(QStringLiteral("新写的"));
        {
            std::unique_ptr<DatabaseLock> lock;
            if (locked) {
                lock = lockStore();
                QVERIFY(lock->locked);
            }
            leaveEditor(editor);
            QCOMPARE(warnings(prompts).size(), locked ? 1 : 0);
            QCOMPARE(editor->document()->isModified(), locked);
        }
        if (locked) {
            const QString told = warnings(prompts).constFirst();
            QVERIFY2(told.contains(QStringLiteral("股票笔记未能保存")) && told.contains(QStringLiteral("浦发"))
                         && told.contains(QStringLiteral("locked")),
                     qPrintable(told));
            QCOMPARE(planOf(table, rowId), QStringLiteral("旧"));
            // The lock has gone: the next leave stores it.
            leaveEditor(editor);
        }
        QCOMPARE(wordsOf(planOf(table, rowId)), QStringLiteral("旧新写的"));
        QVERIFY(!editor->document()->isModified());
        QCOMPARE(warnings(prompts).size(), locked ? 1 : 0);
        // Stored once: leaving again writes nothing over a newer note.
        setPlan(rowId, QStringLiteral("外面改的"));
        leaveEditor(editor);
        QCOMPARE(planOf(table, rowId), QStringLiteral("外面改的"));
    }

    // A pool picked in the tree hands its own description; the shown
    // note's box runs the event loop, where the pool may go.
    void aPoolPickedWhileTheOldNoteCannotBeStoredShowsItsDescription_data()
    {
        QTest::addColumn<bool>("poolGoes");
        QTest::newRow("the pool stays") << false;
        QTest::newRow("the pool is deleted in the box") << true;
    }
    void aPoolPickedWhileTheOldNoteCannotBeStoredShowsItsDescription()
    {
        QFETCH(bool, poolGoes);
        SteppingPrompts prompts({ScriptedPrompts::MessageCall});
        setPlan(rowId, QStringLiteral("旧"));
        clickStock(rowId);
        type(QStringLiteral("新"));
        auto *other = new CustomTreeWidgetItem;
        other->kind = QStringLiteral("Folder");
        other->name = QStringLiteral("临时池");
        other->id = 8;
        // Its own text, as read from the tree's file: gone with the node.
        other->desc = QString::fromUtf8("临时池的说明文字");
        room.page->favorites->addTopLevelItem(other);
        auto lock = lockStore();
        QVERIFY(lock->locked);
        prompts.meanwhile = [&] {
            lock.reset();
            if (poolGoes)
                delete other;
        };
        // As the tree's pick of a pool does.
        tacticIsStock = false;
        tacticPoolItem = other;
        tacticPoolTable = QStringLiteral("Folder8");
        emit room.page->favorites->showcontent(other->desc);
        tacticPoolItem = nullptr;
        QCOMPARE(warnings(prompts).size(), 1);
        QCOMPARE(editor->toPlainText(), QStringLiteral("临时池的说明文字"));
        QVERIFY(!editor->document()->isModified());
        if (!poolGoes)
            delete other;
        leaveEditor(editor);
        QCOMPARE(wordsOf(planOf(table, rowId)), QStringLiteral("旧新"));
    }

    // The pick moves on while the note cannot be stored: the note is kept,
    // shown again with its stock and stored once the store takes it, at a
    // leave or with its stock's next note.
    void stockNoteKeptAcrossASwitchWhileTheStoreIsLocked_data()
    {
        QTest::addColumn<bool>("leftFirst");   // the editor was left before the other stock was picked
        QTest::addColumn<bool>("backToIt");    // the kept note's stock is picked again after the lock
        QTest::newRow("left, then switched; stored at a leave from the other note") << true << false;
        QTest::newRow("left, then switched; shown again with its stock") << true << true;
        QTest::newRow("switched without a leave; stored at a leave") << false << false;
        QTest::newRow("switched without a leave; shown again with its stock") << false << true;
    }

    void stockNoteKeptAcrossASwitchWhileTheStoreIsLocked()
    {
        QFETCH(bool, leftFirst);
        QFETCH(bool, backToIt);
        ScriptedPrompts prompts;
        setPlan(rowId, QStringLiteral("旧"));
        setPlan(otherRowId, QStringLiteral("乙"));
        clickStock(rowId);
        type(QStringLiteral("甲"));
        {
            auto lock = lockStore();
            QVERIFY(lock->locked);
            if (leftFirst)
                leaveEditor(editor);
            // The other stock is picked: its read fails as well.
            clickStock(otherRowId);
            // One failure, one warning, whether the leave or the switch met it.
            QCOMPARE(warnings(prompts).size(), 1);
            QCOMPARE(room.page->noteRowId, otherRowId);
            QVERIFY(!editor->toPlainText().contains(QStringLiteral("甲")));
            QVERIFY(!editor->document()->isModified());
        }
        QCOMPARE(planOf(table, rowId), QStringLiteral("旧"));
        if (backToIt) {
            clickStock(rowId);
            QCOMPARE(editor->toPlainText(), QStringLiteral("旧甲"));
            QVERIFY(editor->document()->isModified());
        }
        leaveEditor(editor);
        QCOMPARE(wordsOf(planOf(table, rowId)), QStringLiteral("旧甲"));
        QCOMPARE(planOf(table, otherRowId), QStringLiteral("乙"));
        QVERIFY(room.page->keptStockNotes.isEmpty());
        QCOMPARE(warnings(prompts).size(), 1);
        // Stored: picked again, the stored note shows, with nothing to save.
        clickStock(rowId);
        QCOMPARE(editor->toPlainText(), QStringLiteral("旧甲"));
        QVERIFY(!editor->document()->isModified());
    }

    // A kept note whose stock was deleted meanwhile can never be stored:
    // the next leave drops it and says which.
    void keptNoteOfADeletedStockIsDroppedWithAWarning()
    {
        ScriptedPrompts prompts;
        QSqlQuery q(favDb);
        QVERIFY(q.exec(QStringLiteral("insert into Folder7 (code,name,foldername,startday,endday,starttime,endtime,"
                                      "trades,plan) values ('600519','茅台','','2024-01-04','2024-01-04',0,0,'','丙')")));
        const int gone = q.lastInsertId().toInt();
        pickStock(gone);
        tacticItemText = QStringLiteral("2024-01-04 茅台");
        room.page->showcontent(room.page->favorites->fetchStockPlan().text);
        type(QStringLiteral("丁"));
        {
            auto lock = lockStore();
            QVERIFY(lock->locked);
            clickStock(rowId);
        }
        QCOMPARE(warnings(prompts).size(), 1);
        QVERIFY(q.exec(QStringLiteral("delete from Folder7 where id = %1").arg(gone)));
        leaveEditor(editor);
        QCOMPARE(warnings(prompts).size(), 2);
        QVERIFY2(warnings(prompts).constLast().contains(QStringLiteral("茅台"))
                     && warnings(prompts).constLast().contains(QStringLiteral("已放弃")),
                 qPrintable(warnings(prompts).constLast()));
        QVERIFY(room.page->keptStockNotes.isEmpty());
    }

    // The note could not be read when its stock was picked: the error text
    // shown in its place is never stored over it, not even after another
    // stock was read, and the user is told each time a changed text is
    // refused.
    void textTypedOverAnUnreadNoteIsRefusedWithAWarning()
    {
        ScriptedPrompts prompts;
        setPlan(rowId, QStringLiteral("真笔记"));
        {
            auto lock = lockStore();
            QVERIFY(lock->locked);
            clickStock(rowId);
        }
        QCOMPARE(editor->toPlainText(), QStringLiteral("查询失败"));
        type(QStringLiteral("补充"));
        leaveEditor(editor);
        QCOMPARE(warnings(prompts).size(), 1);
        QVERIFY(warnings(prompts).constFirst().contains(QStringLiteral("未能读出")));
        QVERIFY(editor->document()->isModified());
        // The other stock reads well; the refused text is not kept for later.
        clickStock(otherRowId);
        QCOMPARE(warnings(prompts).size(), 1);
        QVERIFY(room.page->keptStockNotes.isEmpty());
        QCOMPARE(planOf(table, rowId), QStringLiteral("真笔记"));
        // Read now, it can be edited and stored.
        clickStock(rowId);
        QCOMPARE(editor->toPlainText(), QStringLiteral("真笔记"));
        type(QStringLiteral("补充"));
        leaveEditor(editor);
        QCOMPARE(wordsOf(planOf(table, rowId)), QStringLiteral("真笔记补充"));
        QCOMPARE(warnings(prompts).size(), 1);
    }

    void theCloseStoresWhatIsLeftOrTellsWhatIsLost_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("store free: shown and kept notes stored") << false;
        QTest::newRow("store locked: the lost notes are named") << true;
    }

    void theCloseStoresWhatIsLeftOrTellsWhatIsLost()
    {
        QFETCH(bool, locked);
        ScriptedPrompts prompts;
        setPlan(rowId, QStringLiteral("旧"));
        setPlan(otherRowId, QStringLiteral("乙"));
        clickStock(rowId);
        type(QStringLiteral("甲"));
        {
            auto lock = lockStore();
            clickStock(otherRowId); // 甲 is kept
        }
        clickStock(otherRowId);
        type(QStringLiteral("丙")); // never left
        QCOMPARE(warnings(prompts).size(), 1);
        {
            std::unique_ptr<DatabaseLock> lock;
            if (locked)
                lock = lockStore();
            room.page->saveNotesAtClose();
        }
        if (locked) {
            QCOMPARE(warnings(prompts).size(), 2);
            const QString told = warnings(prompts).constLast();
            QVERIFY2(told.contains(QStringLiteral("关闭后将丢失")) && told.contains(QStringLiteral("浦发"))
                         && told.contains(QStringLiteral("招行")),
                     qPrintable(told));
            QCOMPARE(planOf(table, rowId), QStringLiteral("旧"));
            QCOMPARE(planOf(table, otherRowId), QStringLiteral("乙"));
        } else {
            QCOMPARE(warnings(prompts).size(), 1);
            QCOMPARE(wordsOf(planOf(table, rowId)), QStringLiteral("旧甲"));
            QCOMPARE(wordsOf(planOf(table, otherRowId)), QStringLiteral("乙丙"));
        }
        // Told once: nothing is tried or told again.
        QVERIFY(room.page->keptStockNotes.isEmpty());
        QVERIFY(!editor->document()->isModified());
        room.page->saveNotesAtClose();
        QCOMPARE(warnings(prompts).size(), locked ? 2 : 1);
    }

    // The pool's description: the tree file says when it cannot be
    // written; the editor stays changed and the next leave writes it.
    void poolDescriptionTheTreeFileRefusedIsTriedAgain()
    {
        ScriptedPrompts prompts;
        const QString tree = Favorites::treeFilePath();
        QFile::remove(tree);
        poolItem->desc = QStringLiteral("池说明");
        pickPool();
        room.page->showcontent(poolItem->desc);
        type(QStringLiteral("改"));
        QVERIFY(QDir().mkpath(tree)); // a folder where the file goes: no write can replace it
        leaveEditor(editor);
        QCOMPARE(warnings(prompts).size(), 1);
        QVERIFY(editor->document()->isModified());
        QCOMPARE(poolItem->desc, QStringLiteral("池说明改"));
        // Another note shown: the failure is not told twice, the text stays
        // in its pool.
        clickStock(rowId);
        QCOMPARE(warnings(prompts).size(), 1);
        QCOMPARE(poolItem->desc, QStringLiteral("池说明改"));
        QVERIFY(QDir(tree).removeRecursively());
        pickPool();
        room.page->showcontent(poolItem->desc);
        type(QStringLiteral("再"));
        leaveEditor(editor);
        QVERIFY(QFileInfo(tree).isFile());
        QFile file(tree);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("池说明改再")));
        QVERIFY(!editor->document()->isModified());
        QCOMPARE(warnings(prompts).size(), 1);
    }

    // Seeded random sequences of what the user and the store do to two
    // stocks' notes, a stock's row also deleted and its id given to the next
    // stock added. After every step: each stock's latest words typed on a
    // note that was read are in the store, in the editor (its note, changed)
    // or kept; words typed on one stock's note are in no other stock's row;
    // the editor's stock is never kept as well. KELVANE_NOTE_SEEDS=n runs
    // seeds 1..n instead of the suite's.
    void randomSequencesLoseNoTypedWord()
    {
        QList<quint32> seeds = {11, 12, 13};
        if (qEnvironmentVariableIsSet("KELVANE_NOTE_SEEDS")) {
            seeds.clear();
            for (int seed = 1; seed <= qEnvironmentVariableIntValue("KELVANE_NOTE_SEEDS"); ++seed)
                seeds << quint32(seed);
        }
        const QHash<int, QString> firstCode = {{rowId, QStringLiteral("600000")}, {otherRowId, QStringLiteral("600036")}};
        for (const quint32 seed : qAsConst(seeds)) {
            ScriptedPrompts prompts;
            QRandomGenerator rng(seed);
            QStringList events;
            QHash<int, QString> codeOf = firstCode;
            // The row back as the other rows of this test know it.
            const auto putRow = [&](int row, const QString &code, const QString &plan) {
                QSqlQuery q(favDb);
                QVERIFY(q.exec(QStringLiteral("delete from Folder7 where id = %1").arg(row)));
                q.prepare(QStringLiteral("insert into Folder7 (id,code,name,foldername,startday,endday,starttime,"
                                         "endtime,trades,plan) values (?,?,'股','','2024-01-02','2024-01-02',0,0,'',?)"));
                q.addBindValue(row);
                q.addBindValue(code);
                q.addBindValue(plan);
                QVERIFY(q.exec());
                codeOf[row] = code;
            };
            putRow(rowId, firstCode.value(rowId), QStringLiteral("旧"));
            putRow(otherRowId, firstCode.value(otherRowId), QStringLiteral("乙"));
            std::unique_ptr<DatabaseLock> lock;
            clickStock(rowId);
            // By row and the stock it held when the words were typed.
            QHash<QPair<int, QString>, QString> latest;
            int marker = 0;
            int newStocks = 0;
            const auto storedPlan = [&](int row) {
                // While locked, only the lock's holder can read.
                QSqlQuery q(lock ? QSqlDatabase::database(QStringLiteral("test_locker")) : favDb);
                q.prepare(QStringLiteral("select plan from Folder7 where id = ?"));
                q.addBindValue(row);
                return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<unread>");
            };
            for (int step = 0; step < 30; ++step) {
                const int rows[] = {rowId, otherRowId};
                switch (rng.bounded(6)) {
                case 0: {
                    const QString words = QStringLiteral("m%1;").arg(++marker);
                    // Words on the error text of an unread note are refused
                    // with a word; they are not followed here.
                    const bool onRead = !editor->toPlainText().startsWith(QStringLiteral("查询失败"));
                    type(words);
                    if (onRead)
                        latest[{room.page->noteRowId, room.page->noteStock.code}] = words;
                    events << QStringLiteral("type %1").arg(words);
                    break;
                }
                case 1:
                    leaveEditor(editor);
                    events << QStringLiteral("leave");
                    break;
                case 2: {
                    const int row = rows[rng.bounded(2)];
                    clickStock(row);
                    events << QStringLiteral("click %1").arg(row == rowId ? QStringLiteral("A") : QStringLiteral("B"));
                    break;
                }
                case 3:
                    if (lock)
                        lock.reset();
                    else
                        lock = lockStore();
                    events << (lock ? QStringLiteral("lock") : QStringLiteral("unlock"));
                    break;
                case 4: {
                    // The stock deleted in the tree and another added: the
                    // new row takes its id (only while the store is free).
                    if (lock)
                        break;
                    const int row = rows[rng.bounded(2)];
                    putRow(row, QStringLiteral("6010%1").arg(++newStocks, 2, 10, QLatin1Char('0')), QString());
                    events << QStringLiteral("%1 becomes %2").arg(row == rowId ? QStringLiteral("A") : QStringLiteral("B"),
                                                                  codeOf.value(row));
                    break;
                }
                default: {
                    // The pick moves while the editor keeps the focus.
                    const int row = rows[rng.bounded(2)];
                    tacticRowId = row;
                    events << QStringLiteral("pick %1").arg(row == rowId ? QStringLiteral("A") : QStringLiteral("B"));
                    break;
                }
                }
                const QString trail =
                    QStringLiteral("seed %1: %2").arg(seed).arg(events.join(QStringLiteral(", ")));
                const bool editorStock = room.page->noteSource == HistroyPage::NoteSource::LocalStock;
                QVERIFY2(!editorStock || !room.page->keptStockNotes.contains({table, room.page->noteRowId}),
                         qPrintable(QStringLiteral("shown and kept; ") + trail));
                for (auto it = latest.cbegin(); it != latest.cend(); ++it) {
                    const int row = it.key().first;
                    const QString &code = it.key().second;
                    const bool inStore = wordsOf(storedPlan(row)).contains(it.value());
                    if (code != codeOf.value(row)) {
                        // Its stock is gone: the stock in its row now never
                        // gets its words.
                        QVERIFY2(!inStore || storedPlan(row) == QLatin1String("<unread>"),
                                 qPrintable(QStringLiteral("%1 of %2 stored for %3; ")
                                                .arg(it.value(), code, codeOf.value(row))
                                            + trail));
                        continue;
                    }
                    const bool inEditor = editorStock && room.page->noteRowId == row
                                          && room.page->noteStock.code == code && editor->document()->isModified()
                                          && editor->toPlainText().contains(it.value());
                    const auto kept = room.page->keptStockNotes.constFind({table, row});
                    const bool isKept = kept != room.page->keptStockNotes.cend() && kept.value().stock.code == code
                                        && wordsOf(kept.value().html).contains(it.value());
                    QVERIFY2(inStore || inEditor || isKept,
                             qPrintable(QStringLiteral("%1 of row %2 lost; ").arg(it.value()).arg(row) + trail));
                }
            }
            lock.reset();
            // Once the store is free every word of a stock still there goes
            // in.
            leaveEditor(editor);
            clickStock(rowId);
            leaveEditor(editor);
            for (auto it = latest.cbegin(); it != latest.cend(); ++it) {
                const bool stockThere = it.key().second == codeOf.value(it.key().first);
                QVERIFY2(wordsOf(planOf(table, it.key().first)).contains(it.value()) == stockThere,
                         qPrintable(QStringLiteral("seed %1: %2 (%3) stored: %4; ")
                                        .arg(seed)
                                        .arg(it.value(), it.key().second)
                                        .arg(!stockThere)
                                    + events.join(QStringLiteral(", "))));
            }
            editor->document()->setModified(false);
            room.page->keptStockNotes.clear();
            putRow(rowId, firstCode.value(rowId), QStringLiteral("旧"));
            putRow(otherRowId, firstCode.value(otherRowId), QStringLiteral("乙"));
        }
    }

    // The room with a note the locked store refused, its warning open, in
    // the dark and the light skin, for a person to look at: under Xvfb with
    // KELVANE_SHOTS set, at the screen's size.
    void screenshots()
    {
        const QString shots = qEnvironmentVariable("KELVANE_SHOTS");
        if (shots.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("KELVANE_SHOTS is not set, or there is no screen");
        QScreen *screen = QGuiApplication::primaryScreen();
        const QSize size = screen->size();
        for (const int skin : {1, 0}) {
            QVERIFY(RoomFixture::useSkin(skin));
            room.page->applyStoneRoomTheme();
            room.window->setGeometry(QRect(QPoint(0, 0), size));
            room.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
            setPlan(rowId, QStringLiteral("<p><span style=\" color:#000000;\">均线色 #000000 为黑</span>："
                                          "<b>多头排列</b>时跟随</p>"));
            clickStock(rowId);
            editor->setFocus();
            type(QStringLiteral("，放量突破再加仓"));
            const QString name = QStringLiteral("note-%1-%2x%3")
                                     .arg(skin == 0 ? QStringLiteral("light") : QStringLiteral("dark"))
                                     .arg(size.width())
                                     .arg(size.height());
            QVERIFY(room.window->grab().save(QDir(shots).filePath(name + QStringLiteral("-editor.png"))));
            bool grabbed = false;
            QTimer::singleShot(0, [&] {
                QWidget *box = nullptr;
                QTest::qWaitFor([&box] { return (box = QApplication::activeModalWidget()) != nullptr; });
                if (!box)
                    return;
                if (QTest::qWaitForWindowExposed(box)) {
                    QTest::qWait(200); // painted, for the picture only
                    grabbed = screen->grabWindow(0).save(QDir(shots).filePath(name + QStringLiteral("-warning.png")));
                }
                box->close();
            });
            {
                auto lock = lockStore();
                leaveEditor(editor);
            }
            QVERIFY(grabbed);
            leaveEditor(editor);
            QVERIFY(!editor->document()->isModified());
        }
        room.window->hide();
        RoomFixture::useSkin(-1);
    }

    // The skins swap black and white colour values so a note stays
    // readable; the note's words stay as written, shown and stored.
    void skinSwapRecoloursStylesNeverWords_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("foreground"); // of the first character; empty: none
        QTest::newRow("dark: words holding #000000") << 1 << "<p>均线色 #000000 为黑</p>"
                                                    << "均线色 #000000 为黑" << "";
        QTest::newRow("light: words holding #ffffff") << 0 << "<p>底色 #ffffff 为白</p>"
                                                     << "底色 #ffffff 为白" << "";
        QTest::newRow("dark: words that look like a style") << 1 << "<p>color:#000000; &lt;b&gt;</p>"
                                                           << "color:#000000; <b>" << "";
        QTest::newRow("dark: styled black words holding #000000")
            << 1 << "<p><span style=\" color:#000000;\">黑字 #000000</span></p>" << "黑字 #000000" << "#ffffff";
        QTest::newRow("control dark: styled black text turns white")
            << 1 << "<p><span style=\" color:#000000;\">黑字</span></p>" << "黑字" << "#ffffff";
        QTest::newRow("control light: styled white text turns black")
            << 0 << "<p><span style=\"color:#ffffff\">白字</span></p>" << "白字" << "#000000";
        QTest::newRow("control gray: a font colour turns white")
            << 2 << "<p><font color=\"#000000\">黑</font></p>" << "黑" << "#ffffff";
    }

    void skinSwapRecoloursStylesNeverWords()
    {
        QFETCH(int, skin);
        QFETCH(QString, html);
        QFETCH(QString, words);
        QFETCH(QString, foreground);
        applySkinColors(skin);
        setPlan(rowId, html);
        clickStock(rowId);
        QCOMPARE(editor->toPlainText(), words);
        const QTextCharFormat first = formatAt(editor, 0);
        QCOMPARE(first.hasProperty(QTextFormat::ForegroundBrush) ? first.foreground().color().name() : QString(),
                 foreground);
        // Edited and stored: the words as written, the colour as shown.
        type(QStringLiteral("。"));
        leaveEditor(editor);
        const QString stored = planOf(table, rowId);
        QCOMPARE(wordsOf(stored), words + QStringLiteral("。"));
        if (!foreground.isEmpty())
            QVERIFY2(stored.contains(QStringLiteral("color:") + foreground), qPrintable(stored));
    }
};

KELVANE_TEST(NotesEditorTest)
#include "tst_noteseditor.moc"
