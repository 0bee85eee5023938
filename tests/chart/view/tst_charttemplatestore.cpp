/*
 * Checks the storage layer for chart templates, which keeps a JSON index of templates grouped by
 * view and one JSON file per template. The tests work on real files at the paths the store
 * reports. Small helpers write bytes directly to those paths and read them back, so the on-disk
 * format is checked apart from the store's own reader and writer. Before each test the clock is
 * pinned to one moment, which makes ids and times predictable, and afterwards the templates folder
 * is removed, so no test depends on files left by another.
 */
#include "testmain.h"

#include "charttemplatestore.h"
#include "clock.h"
#include "diskfull.h"
#include "globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Local time, because made ids must start with 20240506_093015 in whatever zone the test runs. The
// 250 milliseconds show whether fractions survive being stored as text.
const QDateTime Pinned(QDate(2024, 5, 6), QTime(9, 30, 15, 250), Qt::LocalTime);

// A missing or unparsable file gives an empty object. A test for a value therefore fails cleanly,
// but a test for absence would also pass when there is no file at all.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Makes the parent folder first, so a test can plant a file before the store has created anything.
// Existing content is replaced, and a short write returns false.
bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool writeJson(const QString &path, const QJsonObject &object)
{
    return writeRaw(path, QJsonDocument(object).toJson());
}

ChartTemplateMeta meta(const QString &id, const QString &name)
{
    return {id, name, Pinned, Pinned};
}

// Keeps the order of the list, so comparing the result checks sequence as well as membership.
QStringList idsOf(const QVector<ChartTemplateMeta> &metas)
{
    QStringList out;
    for (const ChartTemplateMeta &m : metas)
        out.append(m.templateId);
    return out;
}

// Reads the file itself instead of asking the store, so elements the store would skip on reading
// still show up. A view with no entry and a view with an empty array both come back empty.
QJsonArray viewList(const QString &viewId)
{
    return readJson(templateIndexPath()).value(QStringLiteral("views")).toObject().value(viewId).toArray();
}

// These have the form of made ids: 8 date digits, 6 time digits and 8 lower-case hex digits joined
// by underscores, 24 characters in all. They differ only in the last digit.
const QString IdA = QStringLiteral("20240506_093015_0000000a");
const QString IdB = QStringLiteral("20240506_093015_0000000b");
const QString IdC = QStringLiteral("20240506_093015_0000000c");

} // namespace

class ChartTemplateStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::pin(Pinned); }
    // Qt Test runs this after every test function and data row, also when a check has failed. It
    // removes only the templates folder, so a test that puts a file elsewhere, or a file in the
    // folder's place, has to delete it itself.
    void cleanup()
    {
        Clock::pin(QDateTime());
        QDir(templatesDirPath()).removeRecursively();
    }

    void withoutAnIndexNothingIsListedAndOnlyTheFolderIsMade()
    {
        QString error;
        QVERIFY(listTemplates(QStringLiteral("nav_main"), &error).isEmpty());
        QVERIFY(error.isEmpty());
        QVERIFY(QFileInfo(templatesDirPath()).isDir());
        QVERIFY(!QFile::exists(templateIndexPath()));
        QCOMPARE(QDir(templatesDirPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QJsonObject index;
        // With no file on disk the read still succeeds and supplies a default index, so callers
        // need no special case for a first start.
        QVERIFY(readTemplateIndex(&index, &error));
        // The extra parentheses keep the commas inside the braces from being taken as macro
        // argument separators.
        QCOMPARE(index, (QJsonObject{{"version", 1}, {"views", QJsonObject()}}));
        QVERIFY(listTemplates(QString(), &error).isEmpty());
    }

    // Follows the order of one view: adding A then B gives B, A, and adding A again gives A, B
    // with the new name and no second entry. The view named other is there to show that changes to
    // one view leave the rest alone.
    void upsertMovesToTheFrontOnceAndRemoveLeavesAnEmptyArray()
    {
        const QString v = QStringLiteral("nav_main");
        QVERIFY(upsertTemplateInIndex(v, meta(IdA, QStringLiteral("甲")), nullptr));
        QVERIFY(upsertTemplateInIndex(v, meta(IdB, QStringLiteral("乙")), nullptr));
        QVERIFY(upsertTemplateInIndex(QStringLiteral("other"), meta(IdC, QStringLiteral("丙")), nullptr));
        QCOMPARE(idsOf(listTemplates(v, nullptr)), (QStringList{IdB, IdA}));
        QVERIFY(upsertTemplateInIndex(v, meta(IdA, QStringLiteral("甲2")), nullptr));
        const QVector<ChartTemplateMeta> metas = listTemplates(v, nullptr);
        QCOMPARE(idsOf(metas), (QStringList{IdA, IdB}));
        QCOMPARE(metas.first().name, QStringLiteral("甲2"));
        QCOMPARE(metas.first().createdAt, Pinned);

        QVERIFY(removeTemplateFromIndex(v, IdA, nullptr));
        QVERIFY(removeTemplateFromIndex(v, IdB, nullptr));
        QVERIFY(viewList(v).isEmpty());
        // The check above would also pass if the key had been dropped, so this one makes sure that
        // an emptied view keeps its array.
        QVERIFY(readJson(templateIndexPath()).value("views").toObject().value(v).isArray());
        QCOMPARE(idsOf(listTemplates(QStringLiteral("other"), nullptr)), QStringList{IdC});
        // Indented JSON in UTF-8.
        QFile f(templateIndexPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A line break and four spaces before a top-level key appear only in the indented form;
        // compact JSON has neither.
        QVERIFY(bytes.contains("\n    \"views\""));
        QVERIFY(bytes.contains("丙"));
    }

    // An element is dropped when it is no object or its id is missing, empty or malformed. A
    // missing name or an unreadable time does not cost the element: the name becomes empty and the
    // time invalid.
    void badElementsAreSkippedAndGoneAtTheNextWrite()
    {
        const QString v = QStringLiteral("nav_main");
        QJsonArray list{QJsonObject{{"name", "无id"}},
                        42,
                        QJsonObject{{"templateId", ""}, {"name", "空id"}},
                        QJsonObject{{"templateId", IdA}, {"createdAt", "2024-05-06T01:30:15Z"},
                                    {"updatedAt", "2024/05/06 09:30"}},
                        QJsonObject{{"templateId", "../../x"}, {"name", "逃逸"}}};
        QVERIFY(writeJson(templateIndexPath(), QJsonObject{{"views", QJsonObject{{v, list}}}}));
        const QVector<ChartTemplateMeta> metas = listTemplates(v, nullptr);
        QCOMPARE(idsOf(metas), QStringList{IdA});
        QCOMPARE(metas.first().name, QString());
        QCOMPARE(metas.first().createdAt, QDateTime(QDate(2024, 5, 6), QTime(1, 30, 15), Qt::UTC));
        QVERIFY(!metas.first().updatedAt.isValid());

        // Listing alone leaves the file as it was; this update rewrites it. Of the five planted
        // elements only A survives, and B goes in front of it, so A is found at position 1 of 2.
        QVERIFY(upsertTemplateInIndex(v, meta(IdB, QStringLiteral("乙")), nullptr));
        const QJsonArray written = viewList(v);
        QCOMPARE(written.size(), 2);
        const QJsonObject kept = written.at(1).toObject();
        QCOMPARE(kept.value("templateId").toString(), IdA);
        // The time was planted without milliseconds and comes back with .000, so a rewrite also
        // brings kept times to the store's own form.
        QCOMPARE(kept.value("createdAt").toString(), QStringLiteral("2024-05-06T01:30:15.000Z"));
        // An invalid time is left out of the written element instead of being stored as an empty
        // string.
        QVERIFY(!kept.contains("updatedAt"));
        // The read added the version.
        QCOMPARE(readJson(templateIndexPath()).value("version").toInt(), 1);
    }

    // An invalid QDateTime in the time column means that the text must be refused.
    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        const QDateTime t(QDate(2024, 5, 6), QTime(1, 30, 15, 250), Qt::UTC);
        QTest::newRow("with milliseconds") << "2024-05-06T01:30:15.250Z" << t;
        QTest::newRow("without milliseconds") << "2024-05-06T01:30:15Z" << t.addMSecs(-250);
        // Valid as written, but out of the four-digit years in UTC: written
        // back as stored, never emptied.
        QTest::newRow("past year 9999 in UTC")
            << "9999-12-31T23:00:00-05:00" << QDateTime(QDate(9999, 12, 31), QTime(23, 0), Qt::OffsetFromUTC, -5 * 3600);
        // 01:00 at +05:00 is 20:00 of the day before in UTC, which falls before year 1. In the row
        // above, 23:00 at -05:00 is 04:00 on 1 January 10000.
        QTest::newRow("before year 1 in UTC")
            << "0001-01-01T01:00:00+05:00" << QDateTime(QDate(1, 1, 1), QTime(1, 0), Qt::OffsetFromUTC, 5 * 3600);
        QTest::newRow("another form") << "2024/05/06 01:30:15" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }

    // Valid times go through two round trips, the bare text and a whole index element. QDateTime
    // equality compares moments, so a result in another offset still matches.
    void times()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        QCOMPARE(parseTemplateTime(text), time);
        if (time.isValid()) {
            QCOMPARE(parseTemplateTime(formatTemplateTime(time)), time);
            // The id has to be a valid one here, since an element with a bad id would be dropped
            // and the size check below would fail.
            const QJsonArray index = templateMetasToJson({ChartTemplateMeta{IdA, QString(), time, time}});
            const QVector<ChartTemplateMeta> back = templateMetasFromJson(index);
            QCOMPARE(back.size(), 1);
            QCOMPARE(back.first().createdAt, time);
            QCOMPARE(back.first().updatedAt, time);
        }
    }

    // The date, the time and their two underscores make 8 + 1 + 6 + 1 = 16 characters. With the
    // clock pinned these are equal for both ids, so only the last 8 can tell them apart.
    void idsOfOneSecondShareTheirFirstSixteenCharacters()
    {
        const QString a = makeTemplateId();
        const QString b = makeTemplateId();
        QCOMPARE(a.left(16), QStringLiteral("20240506_093015_"));
        QCOMPARE(b.left(16), a.left(16));
        QCOMPARE(a.size(), 24);
        QVERIFY(a != b);
        QVERIFY(isValidTemplateId(a));
        QVERIFY(isValidTemplateId(b));
    }

    // The valid column is about the pair: one bad id is enough to make it false, whichever of the
    // two it is.
    void idForms_data()
    {
        QTest::addColumn<QString>("viewId");
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<bool>("valid");
        QTest::newRow("made form") << "nav_main" << IdA << true;
        QTest::newRow("dash in the view id") << "market-2" << IdA << true;
        QTest::newRow("upper-case hex") << "nav_main" << "20240506_093015_0000000A" << false;
        QTest::newRow("path in the template id") << "nav_main" << "../../x" << false;
        QTest::newRow("separator in the view id") << "a/../b" << IdA << false;
        QTest::newRow("empty view id") << "" << IdA << false;
        QTest::newRow("empty template id") << "nav_main" << "" << false;
    }

    void idForms()
    {
        QFETCH(QString, viewId);
        QFETCH(QString, templateId);
        QFETCH(bool, valid);
        QCOMPARE(isValidViewId(viewId) && isValidTemplateId(templateId), valid);
        // An invalid pair yields an empty path and an empty key, which callers can test for before
        // they touch a file or a setting.
        QCOMPARE(templateFilePath(viewId, templateId).isEmpty(), !valid);
        QCOMPARE(templateMainSplitterSizesKey(viewId, templateId).isEmpty(), !valid);
        // For nav_main and IdA the file is nav_main__20240506_093015_0000000a.json, directly in
        // the templates folder.
        if (valid)
            QCOMPARE(templateFilePath(viewId, templateId),
                     templatesDirPath() + QLatin1Char('/') + viewId + QStringLiteral("__") + templateId
                         + QStringLiteral(".json"));
    }

    void settingsKeys()
    {
        QCOMPARE(splitterMainSizesKey("nav_main"), QStringLiteral("Chart/Splitters/nav_main/MainSizes"));
        QCOMPARE(splitterSubSizesKey("nav_main"), QStringLiteral("Chart/Splitters/nav_main/SubSizes"));
        QCOMPARE(templateMainSplitterSizesKey("nav_main", IdA),
                 QStringLiteral("Chart/Templates/nav_main/Templates/") + IdA + QStringLiteral("/MainSplitterSizes"));
        QCOMPARE(templateSubSplitterSizesKey("nav_main", IdA),
                 QStringLiteral("Chart/Templates/nav_main/Templates/") + IdA + QStringLiteral("/SubSplitterSizes"));
        QCOMPARE(defaultTemplateIdKey("nav_main"), QStringLiteral("Chart/Templates/nav_main/DefaultTemplateId"));
        // A slash in the view id would add a level to the key, so such an id gets no key at all.
        QVERIFY(defaultTemplateIdKey("a/b").isEmpty());
    }

    void templateFileRoundTrip()
    {
        const QString v = QStringLiteral("nav_main");
        const QJsonObject state{{"splitters", QJsonObject{{"mainSizes", QJsonArray{20, 400, 150, 20}}}}};
        QString error;
        // The invalid second time stands for a template without an update time; its key must then
        // be absent from the file.
        QVERIFY(writeTemplateFile(v, IdA, QStringLiteral("趋势"), state, Pinned, QDateTime(), &error));
        QJsonObject file;
        QVERIFY(readTemplateFile(v, IdA, &file, &error));
        QCOMPARE(file.value("version").toInt(), 1);
        QCOMPARE(file.value("viewId").toString(), v);
        QCOMPARE(file.value("templateId").toString(), IdA);
        QCOMPARE(file.value("name").toString(), QStringLiteral("趋势"));
        QCOMPARE(file.value("state").toObject(), state);
        QCOMPARE(file.value("createdAt").toString(), formatTemplateTime(Pinned));
        // Conversion to UTC shifts whole seconds only, so the fraction is .250 in any zone.
        QVERIFY(formatTemplateTime(Pinned).endsWith(QStringLiteral(".250Z")));
        QVERIFY(!file.contains("updatedAt"));

        QVERIFY(deleteTemplateFile(v, IdA, &error));
        QVERIFY(!QFile::exists(templateFilePath(v, IdA)));
        QVERIFY(deleteTemplateFile(v, IdA, &error)); // already gone counts as deleted
        // The object still holds the content read earlier, so finding it empty afterwards shows
        // that a failed read clears its output.
        QVERIFY(!readTemplateFile(v, IdA, &file, &error));
        QCOMPARE(error, QStringLiteral("模板文件不存在"));
        QVERIFY(file.isEmpty());
    }

    // The steps build on each other: each one leaves the index, a template file or the folder in
    // the state that the next one damages or replaces.
    void failureTexts()
    {
        const QString v = QStringLiteral("nav_main");
        QString error;
        // A damaged index blocks every list and every update, not the files.
        QVERIFY(writeRaw(templateIndexPath(), "[1,2]"));
        QVERIFY(listTemplates(v, &error).isEmpty());
        QVERIFY(!upsertTemplateInIndex(v, meta(IdA, QStringLiteral("甲")), &error));
        QCOMPARE(error, QStringLiteral("模板索引格式损坏"));
        // Cleared because the next call must give the same text; otherwise the old one could
        // satisfy the check.
        error.clear();
        QVERIFY(!removeTemplateFromIndex(v, IdA, &error));
        QCOMPARE(error, QStringLiteral("模板索引格式损坏"));
        QVERIFY(writeTemplateFile(v, IdA, QStringLiteral("甲"), QJsonObject(), Pinned, Pinned, &error));

        QVERIFY(writeRaw(templateFilePath(v, IdB), "{broken"));
        QJsonObject file;
        QVERIFY(!readTemplateFile(v, IdB, &file, &error));
        QCOMPARE(error, QStringLiteral("模板文件格式损坏"));

        // The index path taken by a folder: it can be neither read nor written.
        QVERIFY(QFile::remove(templateIndexPath()));
        QVERIFY(QDir().mkpath(templateIndexPath()));
        QVERIFY(!writeTemplateIndex(QJsonObject(), &error));
        // Only the start is compared, since the reason that follows depends on the system.
        QVERIFY2(error.startsWith(QStringLiteral("无法写入模板索引：")), qPrintable(error));
        QVERIFY(!readTemplateIndex(&file, &error));
        QVERIFY2(error.startsWith(QStringLiteral("无法读取模板索引：")), qPrintable(error));

        // The templates folder taken by a file.
        QDir(templatesDirPath()).removeRecursively();
        QVERIFY(writeRaw(templatesDirPath(), "x"));
        QVERIFY(!ensureTemplatesDir(&error));
        QCOMPARE(error, QStringLiteral("无法创建目录：") + templatesDirPath());
        QVERIFY(!writeTemplateFile(v, IdA, QStringLiteral("甲"), QJsonObject(), Pinned, Pinned, &error));
        QCOMPARE(error, QStringLiteral("无法创建目录：") + templatesDirPath());
        // The cleanup removes a folder, not a file in its place, so without this line the file
        // would stay and block the tests that follow.
        QVERIFY(QFile::remove(templatesDirPath()));

        // Refusals carry no text.
        error.clear();
        QVERIFY(!readTemplateFile(QString(), IdA, &file, &error));
        QVERIFY(!writeTemplateFile(v, QString(), QString(), QJsonObject(), Pinned, Pinned, &error));
        QVERIFY(!deleteTemplateFile(v, QString(), &error));
        QVERIFY(!readTemplateIndex(nullptr, &error));
        QVERIFY(error.isEmpty());
    }

    // Someone's index or template far past anything the program writes is
    // refused with the damage text instead of being read into memory; so is
    // one nested past any real depth. A large but real-sized file reads.
    void filesPastAnyRealSizeOrDepthAreRefused()
    {
        const QString v = QStringLiteral("nav_main");
        // The content is a valid index followed by 5 MiB of spaces, so only its size can be the
        // reason for refusal. Together with the 3 MiB control below, this places the limit between
        // the two.
        const QByteArray padded = "{\"views\":{}}" + QByteArray(5 * 1024 * 1024, ' ');
        // Only 10,000 bytes, far below the size limit, so here the depth alone must cause the
        // refusal.
        const QByteArray nested = QByteArray(5000, '[') + QByteArray(5000, ']');
        QJsonObject out;
        QString error;
        const QByteArray deep = "{\"views\":{\"nav_main\":" + nested + "}}";
        // Both inputs go to the index reader and to the template reader, because each has its own
        // damage text.
        for (const QByteArray &bytes : {padded, deep}) {
            QVERIFY(writeRaw(templateIndexPath(), bytes));
            QVERIFY(!readTemplateIndex(&out, &error));
            QCOMPARE(error, QStringLiteral("模板索引格式损坏"));
            QVERIFY(writeRaw(templateFilePath(v, IdA), bytes));
            QVERIFY(!readTemplateFile(v, IdA, &out, &error));
            QCOMPARE(error, QStringLiteral("模板文件格式损坏"));
        }
        // Control: three megabytes of whitespace around a real index.
        QVERIFY(writeRaw(templateIndexPath(), "{\"views\":{}}" + QByteArray(3 * 1024 * 1024, ' ')));
        QVERIFY(readTemplateIndex(&out, &error));
    }

    // A disk that fills keeps the index and the template file as they were
    // and says why.
    void fullDiskKeepsBothFiles_data()
    {
        // The enum travels as an int, which QTest can carry without a metatype declaration; the
        // test casts it back.
        QTest::addColumn<int>("how");
        QTest::newRow("size limit") << int(TestSupport::DiskFull::SizeLimit);
        QTest::newRow("full tmpfs") << int(TestSupport::DiskFull::Tmpfs);
    }
    void fullDiskKeepsBothFiles()
    {
        QFETCH(int, how);
        const QString v = QStringLiteral("main");
        QString error;
        QVERIFY(ensureTemplatesDir(&error));
        // It differs from what the writer below tries to store, so a replaced or cut file can be
        // told from the old one.
        const QByteArray oldIndex = R"({"version":1,"views":{}})";
        auto r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how), templateIndexPath(), oldIndex, [&] {
            // The new index lists a template, which makes it longer than the old one. The error
            // text is captured by reference and checked after the run.
            QJsonObject views{{v, QJsonArray{QJsonObject{{"templateId", IdA}, {"name", "甲"}}}}};
            return writeTemplateIndex(QJsonObject{{"version", 1}, {"views", views}}, &error);
        });
        if (r.skipped)
            QSKIP("no small tmpfs on this machine");
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
        // The prefix is 9 characters long, so a longer text means that a reason follows it.
        QVERIFY2(error.startsWith(QStringLiteral("无法提交模板索引：")) && error.size() > 9, qPrintable(error));

        // The second half starts from an empty folder, so nothing from the index run can affect
        // the template file run.
        QDir(templatesDirPath()).removeRecursively();
        QVERIFY(ensureTemplatesDir(&error));
        r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how), templateFilePath(v, IdA), "{\"old\":1}", [&] {
            return writeTemplateFile(v, IdA, QStringLiteral("甲"), QJsonObject{{"k", "a state longer than the limit"}},
                                     Pinned, Pinned, &error);
        });
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
        QVERIFY2(error.startsWith(QStringLiteral("无法提交模板文件：")) && error.size() > 9, qPrintable(error));
    }

    // Tries ids that would climb out of their place once joined into a path. Listing must drop
    // them, and every read, write, delete and index update must refuse them without touching the
    // planted files.
    void anEscapingIdReachesNoFileOutsideTheFolder()
    {
        const QString v = QStringLiteral("v");
        // Folders that would let the joined path resolve outside the
        // templates folder, and files it would reach.
        QVERIFY(QDir().mkpath(templatesDirPath() + QStringLiteral("/v__")));
        QVERIFY(QDir().mkpath(templatesDirPath() + QStringLiteral("/v__..")));
        const QString outside = dataFilePath(QStringLiteral("x.json"));
        const QString inside = templatesDirPath() + QStringLiteral("/x.json");
        QVERIFY(writeJson(outside, QJsonObject{{"state", QJsonObject{{"k", 1}}}}));
        QVERIFY(writeJson(inside, QJsonObject{{"state", QJsonObject{{"k", 1}}}}));
        // The file name is the view id, two underscores, the id and .json. The first id gives
        // v__../../x.json, which enters v__.. and steps back to x.json inside the templates
        // folder. The second gives v__/../../x.json, which steps back twice and ends beside that
        // folder. Both folders must exist for such a path to resolve on systems that walk it step
        // by step.
        const QStringList evil{QStringLiteral("../../x"), QStringLiteral("/../../x")};
        QJsonArray list;
        for (const QString &id : evil)
            list.append(QJsonObject{{"templateId", id}, {"name", id}});
        // One good element among the bad ones shows that they are dropped singly and do not spoil
        // the list.
        list.append(QJsonObject{{"templateId", IdA}, {"name", "好"}});
        QVERIFY(writeJson(templateIndexPath(), QJsonObject{{"version", 1}, {"views", QJsonObject{{v, list}}}}));

        QCOMPARE(idsOf(listTemplates(v, nullptr)), QStringList{IdA});
        for (const QString &id : evil) {
            QJsonObject file;
            QString error;
            QVERIFY(!readTemplateFile(v, id, &file, &error));
            QVERIFY(file.isEmpty());
            QVERIFY(error.isEmpty());
            QVERIFY(!writeTemplateFile(v, id, QStringLiteral("n"), QJsonObject{{"k", 2}}, Pinned, Pinned, &error));
            QVERIFY(!deleteTemplateFile(v, id, &error));
            QVERIFY(!removeTemplateFromIndex(v, id, &error));
            QVERIFY(!upsertTemplateInIndex(v, meta(id, QStringLiteral("n")), &error));
        }
        // The refused writes carried 2, and a deleted file would read as 0, so a 1 rules out both.
        QCOMPARE(readJson(outside).value("state").toObject().value("k").toInt(), 1);
        QCOMPARE(readJson(inside).value("state").toObject().value("k").toInt(), 1);
        // This file lies outside the templates folder, where the cleanup does not reach.
        QVERIFY(QFile::remove(outside));
    }
};
// The class uses Q_OBJECT inside a .cpp file, so the code moc generates for it has to be included
// here, after the class definition.
KELVANE_TEST(ChartTemplateStoreTest)

#include "tst_charttemplatestore.moc"
