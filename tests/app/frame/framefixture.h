#pragma once

// A main window for the frame, dock, key and detach tests: the program
// folder of the test class (optionally with the fixture stock database),
// every link on a closed local port of its own (the web API's start-up
// requests fail at once),
// message boxes answered by ScriptedPrompts, and the watchlist keys of
// earlier windows removed first.

#include "clock.h"
#include "detachedpagewindow.h"
#include "loginharness.h"
#include "globals.h"
#include "mainwindow.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QSettings>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>
#include <QTest>

#include <QKeyEvent>
#include <QLayout>
#include <QWidget>

#include <memory>

// A focusable widget that records the keys that reach it.
class KeyRecorder : public QWidget
{
public:
    explicit KeyRecorder(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QTest presses the modifier keys on their own first.
        const int k = event->key();
        if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta)
            return;
        keys << QKeySequence(int(event->modifiers()) | event->key()).toString();
        event->accept();
    }
};

class FrameFixture
{
public:
    explicit FrameFixture(bool withDatabase = false)
    {
        StockSqlMng::closeDatabase();
        dir = TestSupport::programDir();
        appDirPath = dir;
        QFile::remove(QDir(dir).filePath(QStringLiteral("data/nvtinfo.sq")));
        if (withDatabase)
            StockDbFixture::create(dir);
        tradeSettings->remove(QStringLiteral("MainWindow"));
        pointLinksAtClosedPorts();
    }
    ~FrameFixture()
    {
        window.reset();
        resetProgramLook();
        tradeSettings->remove(QStringLiteral("MainWindow"));
        for (const QString &key : linkPortKeys())
            tradeSettings->remove(key);
        tradeSettings->sync();
    }

    MainWindow &build()
    {
        window = std::make_unique<MainWindow>(nullptr, LoginWindow::Startup::Skip);
        return *window;
    }
    // Shown at a known size and laid out.
    MainWindow &buildShown(const QSize &size = QSize(1000, 700))
    {
        build();
        window->resize(size);
        window->show();
        // A test that needs these checks them itself; a slow machine only waits.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("The main window was not exposed in time");
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("The main window did not become active in time");
        QApplication::processEvents();
        clearFocus();
        return *window;
    }

    // No widget has the focus: keys go where a test sends them.
    static void clearFocus()
    {
        if (QWidget *w = QApplication::focusWidget())
            w->clearFocus();
    }

    // Detaches the page of key, activates its window and gives the focus to
    // a KeyRecorder in the page; null when the window did not become active.
    KeyRecorder *detachWithFocusedRecorder(const QString &key)
    {
        window->detachPage(key);
        DetachedPageWindow *detached = window->detachedWindow(key);
        detached->activateWindow();
        if (!QTest::qWaitForWindowActive(detached))
            return nullptr;
        auto *recorder = new KeyRecorder(detached->page());
        detached->page()->layout()->addWidget(recorder);
        recorder->show();
        recorder->setFocus();
        return recorder;
    }

    QTabWidget *tabs() const { return window->findChild<QTabWidget *>(QStringLiteral("mainTabWidget")); }
    QSplitter *bottomSplitter() const { return window->findChild<QSplitter *>(QStringLiteral("globalBottomSplitter")); }
    QSplitter *sideSplitter() const
    {
        return window->findChild<QSplitter *>(QStringLiteral("activeFavoriteSideSplitter"));
    }
    QStringList tabKeys() const
    {
        QStringList keys;
        for (int i = 0; i < tabs()->count(); ++i)
            keys << tabs()->widget(i)->property("topbarKey").toString();
        return keys;
    }
    QString currentKey() const { return tabs()->currentWidget()->property("topbarKey").toString(); }
    QStringList messages() const
    {
        QStringList texts;
        for (const ScriptedPrompts::Call &call : prompts.calls(ScriptedPrompts::MessageCall))
            texts << call.title + QLatin1Char('|') + call.text;
        return texts;
    }

    QString dir;
    ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;
};
