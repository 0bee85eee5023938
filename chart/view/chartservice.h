#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class ChartView;
class QWidget;

// The chart views of one page: made inside host widgets the page supplies,
// found again by view id, and the one that last took keyboard focus. Each
// chart page owns one, parented to the page.
//
// The service holds guarded references only: a view goes with its host.
// GUI thread only.
class ChartService : public QObject
{
    Q_OBJECT
public:
    explicit ChartService(QObject *parent = nullptr);

    // The live view of the id, left where it is; else a new view in host,
    // added to host's layout (a zero-margin vertical one when host has
    // none). Null for a null host.
    ChartView *createView(const QString &viewId, QWidget *host);
    // The live view of the id; null when never made or gone.
    ChartView *view(const QString &viewId) const;
    // The live view that last took focus; null before any did or when it is gone.
    ChartView *focusedView() const;

signals:
    void focusedViewChanged(QString viewId);

private:
    void onViewFocused(const QString &viewId, bool in);

    QHash<QString, QPointer<ChartView>> views;
    QString focusedViewId;
};
