/*
 * Checks how views are made inside host widgets under an id, looked up again by that id, and
 * reported when the keyboard focus moves between them. Each test builds its own service and hosts;
 * a view is a child of its host, so a test ends a view's life by deleting the host, then asks the
 * service and the global registry what is left. The registry is shared by the whole program and
 * outlives a test, which is why it is emptied before each one. Focus is simulated by sending
 * events straight to the chart and pane widgets, so no window has to be shown.
 */
#include "testmain.h"
#include "viewfixtures.h"

#include "chartservice.h"
#include "chartview.h"
#include "kchartwidget.h"
#include "subchartwidget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Delivers a focus event directly instead of calling setFocus(), which takes effect only in an
// active window. The widget does not really gain focus; only its handlers and event filters run,
// and they have finished when this returns.
void sendFocusIn(QWidget *widget)
{
    // sendEvent() does not take ownership, so the event may live on the stack; postEvent() would
    // need one made with new.
    QFocusEvent event(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The class holds no members, so the registry is the one thing tests could pass on to each other.
// Q_OBJECT inside a .cpp file is why the .moc file is included at the end.
class TestChartService : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function; the size checks below count from an empty
    // registry.
    void init() { chartViewRegistry.clear(); }

    void nullHostMakesNothing()
    {
        ChartService service;
        // A refused request must leave no trace: neither the id nor a registry entry may remain,
        // or a later lookup would find a view that was never made.
        QVERIFY(!service.createView(QStringLiteral("a"), nullptr));
        QVERIFY(!service.view(QStringLiteral("a")));
        QVERIFY(chartViewRegistry.isEmpty());
    }

    void sameIdReturnsTheFirstViewInItsFirstHost()
    {
        ChartService service;
        QWidget host1;
        QWidget host2;
        ChartView *first = service.createView(QStringLiteral("nav_main"), &host1);
        QVERIFY(first);
        QCOMPARE(first->viewId(), QStringLiteral("nav_main"));
        // The id decides, not the host: the second host is ignored, and the missing layout below
        // shows it was not even prepared for a view.
        QCOMPARE(service.createView(QStringLiteral("nav_main"), &host2), first);
        QCOMPARE(first->parentWidget(), &host1);
        QVERIFY(!host2.layout());
        QCOMPARE(service.view(QStringLiteral("nav_main")), first);
        QCOMPARE(chartViewRegistry.size(), 1);
    }

    void aDestroyedViewIsMadeAfresh()
    {
        ChartService service;
        auto host = std::make_unique<QWidget>();
        // A QPointer turns null when its object is deleted, so the test can ask about the view
        // after its host has taken it along.
        QPointer<ChartView> first = service.createView(QStringLiteral("history_main"), host.get());
        first->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // Deleting the host deletes its child view. The service must then answer null for the id
        // and be ready to make a new view under it.
        host.reset();
        QVERIFY(!first);
        QVERIFY(!service.view(QStringLiteral("history_main")));
        QVERIFY(chartViewRegistry.isEmpty());

        QWidget host2;
        ChartView *second = service.createView(QStringLiteral("history_main"), &host2);
        QVERIFY(second);
        QCOMPARE(service.view(QStringLiteral("history_main")), second);
        QVERIFY(second->code().isEmpty()); // default state, nothing carried over
        QCOMPARE(second->periodId(), int(PeriodDay));
    }

    void hostLayout()
    {
        ChartService service;
        QWidget bare;
        ChartView *v1 = service.createView(QStringLiteral("a"), &bare);
        // A host without a layout gets a vertical one with no margins or spacing, so the view
        // fills it edge to edge.
        auto *made = qobject_cast<QVBoxLayout *>(bare.layout());
        QVERIFY(made);
        QCOMPARE(made->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(made->spacing(), 0);
        QCOMPARE(made->indexOf(v1), 0);

        // A host with a layout keeps it; the view is appended.
        QWidget laidOut;
        auto *own = new QHBoxLayout(&laidOut);
        own->setSpacing(7);
        // Takes index 0, so an appended view must show up at index 1.
        own->addWidget(new QWidget(&laidOut));
        ChartView *v2 = service.createView(QStringLiteral("b"), &laidOut);
        QCOMPARE(laidOut.layout(), own);
        QCOMPARE(own->spacing(), 7);
        QCOMPARE(own->indexOf(v2), 1);
    }

    void focusChangesAreReportedOnce()
    {
        ChartService service;
        QWidget hostA;
        QWidget hostB;
        ChartView *a = service.createView(QStringLiteral("a"), &hostA);
        ChartView *b = service.createView(QStringLiteral("b"), &hostB);
        // The spy is connected before any focus event, so its count covers the whole test.
        QSignalSpy spy(&service, &ChartService::focusedViewChanged);
        QVERIFY(!service.focusedView());

        sendFocusIn(a->chartWidget());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(service.focusedView(), a);

        // The same view again, or a pane of it: nothing.
        sendFocusIn(a->chartWidget());
        // Checked first because first() on an empty list is not allowed.
        QVERIFY(!a->subChartWidgets().isEmpty());
        sendFocusIn(a->subChartWidgets().first());
        QCOMPARE(spy.count(), 1);

        // A pane of the other view moves the focus there.
        sendFocusIn(b->subChartWidgets().first());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("b"));
        QCOMPARE(service.focusedView(), b);

        // Focus on the view's strips is not the chart's.
        sendFocusIn(a);
        QCOMPARE(spy.count(), 2);
    }

    void aDestroyedFocusedViewIsNotReturned()
    {
        ChartService service;
        auto host = std::make_unique<QWidget>();
        ChartView *a = service.createView(QStringLiteral("a"), host.get());
        sendFocusIn(a->chartWidget());
        QCOMPARE(service.focusedView(), a);
        // The view dies while it is the focused one; the service must forget it and not hand out a
        // dangling pointer.
        host.reset();
        QVERIFY(!service.focusedView());
    }

    void theRegistryNeverReachesADestroyedView()
    {
        ChartService service;
        QWidget host1;
        QWidget host3;
        // Only the middle host is on the heap, so its view can go while its neighbours on both
        // sides stay.
        auto host2 = std::make_unique<QWidget>();
        ChartView *v1 = service.createView(QStringLiteral("v1"), &host1);
        ChartView *v2 = service.createView(QStringLiteral("v2"), host2.get());
        ChartView *v3 = service.createView(QStringLiteral("v3"), &host3);
        QCOMPARE(chartViewRegistry.size(), 3);
        QCOMPARE(chartViewRegistry.at(1).data(), v2);

        host2.reset();
        // Removed, not merely nulled, and the survivors keep their order.
        QCOMPARE(chartViewRegistry.size(), 2);
        QCOMPARE(chartViewRegistry.at(0).data(), v1);
        QCOMPARE(chartViewRegistry.at(1).data(), v3);
        // Walks the list as other code would, without null checks: each entry met must be a live
        // view.
        int reached = 0;
        for (const QPointer<ChartView> &entry : chartViewRegistry) {
            QVERIFY(entry);
            ++reached;
        }
        QCOMPARE(reached, 2);
    }

    void aViewPrunesDeadEntriesWhenItGoes()
    {
        QWidget host1;
        auto host2 = std::make_unique<QWidget>();
        ChartService service;
        service.createView(QStringLiteral("v1"), &host1);
        service.createView(QStringLiteral("v2"), host2.get());
        // Now there are three entries: v1, v2 and a null one. When v2 goes, its own entry and the
        // null one must both leave, so one remains.
        chartViewRegistry.append(QPointer<ChartView>()); // a dead entry left by an earlier pass
        QCOMPARE(chartViewRegistry.size(), 3);
        host2.reset();
        QCOMPARE(chartViewRegistry.size(), 1);
        QVERIFY(chartViewRegistry.first());
    }
};

KELVANE_TEST(TestChartService)
#include "tst_chartservice.moc"
