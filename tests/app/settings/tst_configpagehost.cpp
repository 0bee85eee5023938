#include "testmain.h"

#include "configpage.h"
#include "globals.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "topbar.h"

#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// The settings page in its dialog: the 通信 row only for a logged-in user,
// and received chat lines shown while that user has the page open.
class ConfigPageHostTest : public QObject
{
    Q_OBJECT

private slots:
    void chatFollowsThePageShown()
    {
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        auto *page = w.findChild<ConfigPage *>();
        auto *dialog = w.findChild<QDialog *>(QStringLiteral("settingsDialog"));
        QVERIFY(page && dialog);
        QVERIFY(page->chatNavItem->isHidden());

        QVERIFY(h.login());
        QVERIFY(!chatDisplayOn);
        w.findChild<TopBar *>()->settingsButton()->click();
        QVERIFY(dialog->isVisible());
        QVERIFY(!page->chatNavItem->isHidden());
        QVERIFY(!chatDisplayOn);
        page->navList->setCurrentRow(ConfigPage::ChatRow);
        QVERIFY(chatDisplayOn);
        QVERIFY(page->chatGroup->isVisibleTo(page));
        page->navList->setCurrentRow(ConfigPage::StyleRow);
        QVERIFY(!chatDisplayOn);
        page->navList->setCurrentRow(ConfigPage::ChatRow);
        dialog->reject();
        QVERIFY(!chatDisplayOn);
    }
};

KELVANE_TEST(ConfigPageHostTest)
#include "tst_configpagehost.moc"
