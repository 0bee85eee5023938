#pragma once

// Chart views for the tests: each in a host widget of its own, the way a page
// gets one from its ChartService, and day bars to put on the chart.

#include "chartservice.h"
#include "chartview.h"
#include "indicatorconfig.h"
#include "kchartwidget_menu.h"
#include "klinedata.h"
#include "scriptedprompts.h"

#include <QDate>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace ViewFixtures {

// Each message box shown, as "title|text".
inline QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const ScriptedPrompts::Call &c : prompts.calls(ScriptedPrompts::MessageCall))
        out.append(c.title + QLatin1Char('|') + c.text);
    return out;
}

// n day bars on weekdays from 2020-01-02 on, in a slow wave.
inline KLineList dayBars(int n)
{
    KLineList bars;
    bars.reserve(n);
    QDate d(2020, 1, 2);
    for (int i = 0; i < n; ++i) {
        while (d.dayOfWeek() > 5)
            d = d.addDays(1);
        ChartShow::KLineData bar;
        bar.date = d.toString(QStringLiteral("yyyy-MM-dd"));
        bar.timeKey = d.year() * 10000 + d.month() * 100 + d.day();
        const double mid = 10.0 + (i % 40 < 20 ? i % 20 : 20 - i % 20) * 0.1;
        bar.open = float(mid - 0.05);
        bar.close = float(mid + (i % 2 ? 0.1 : -0.1));
        bar.high = float(mid + 0.3);
        bar.low = float(mid - 0.3);
        bar.volume = 1000 + i;
        bars.append(bar);
        d = d.addDays(1);
    }
    return bars;
}

// A fresh instance of the type with a new id and the default style.
inline IndicatorInstance indicatorOf(const QString &typeId)
{
    IndicatorInstance i;
    i.typeId = typeId;
    i.instanceId = makeInstanceId(typeId);
    return i;
}

// A host with one view; the view goes with the host.
struct HostedView
{
    explicit HostedView(const QString &id = QStringLiteral("test_main"), QSize size = QSize(800, 600))
        : host(new QWidget), service(new ChartService)
    {
        host->resize(size);
        view = service->createView(id, host.get());
    }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<ChartService> service;
    ChartView *view = nullptr;
};

// Runs every dialog the view opens by pressing the button of that text in
// it, and records the dialogs' titles.
struct PressInDialog
{
    explicit PressInDialog(const QString &text)
    {
        previous = ChartMenus::setDialogRunner([this, text](QDialog *dialog) {
            titles << dialog->windowTitle();
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() == text) {
                    b->click();
                    break;
                }
            }
            return dialog->result();
        });
    }
    ~PressInDialog() { ChartMenus::setDialogRunner(previous); }
    PressInDialog(const PressInDialog &) = delete;
    PressInDialog &operator=(const PressInDialog &) = delete;
    ChartMenus::DialogRunner previous;
    QStringList titles;
};

// Chooses the entry of that text in every menu the view runs while it lives.
struct ChooseEntry
{
    explicit ChooseEntry(const QString &text)
    {
        previous = ChartMenus::setMenuRunner([text](QMenu *menu, const QPoint &) -> QAction * {
            for (QAction *action : menu->actions()) {
                if (action->text() == text)
                    return action;
            }
            return nullptr;
        });
    }
    ~ChooseEntry() { ChartMenus::setMenuRunner(previous); }
    ChooseEntry(const ChooseEntry &) = delete;
    ChooseEntry &operator=(const ChooseEntry &) = delete;
    ChartMenus::MenuRunner previous;
};

} // namespace ViewFixtures
