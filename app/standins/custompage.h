#pragma once

// Stand-in for the navigation page, until it is built: the signals and
// slots the main window uses; a centred label says the page is not built
// yet. GUI thread only.

#include <QString>
#include <QWidget>

class CustomPage : public QWidget
{
    Q_OBJECT
public:
    explicit CustomPage(QWidget *parent = nullptr);

    void rebuildPlugins() {}
    void reloadPlugins() {}
    // Re-applies wjfRealtimeEnabled to the navigation chart.
    void applyRealtimeSource() {}

signals:
    void navKeyInput(const QString &text);
    void telltdx(const QString &code);
    void detachWindowRequested();
    void requestFavoritePanel(bool show);
    void addToFavoritePoolRequested(const QString &code, const QString &name);

public slots:
    void onStockReceived(const QString &code, const QString &reason) { Q_UNUSED(code) Q_UNUSED(reason) }
};
