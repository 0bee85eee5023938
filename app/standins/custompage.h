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
    // The chart's stock, for Insert; empty without one.
    QString currentCode() const { return QString(); }
    QString currentName() const { return QString(); }
    void showStock(const QString &code, const QString &name, const QString &market)
    {
        Q_UNUSED(code) Q_UNUSED(name) Q_UNUSED(market)
    }
    // Shows or hides the tool bar's 独立窗口 action.
    void setDetachActionVisible(bool visible) { Q_UNUSED(visible) }
    // Sets the 自选 toggle without it emitting.
    void setFavoritePanelChecked(bool checked) { Q_UNUSED(checked) }

signals:
    void navKeyInput(const QString &text);
    void telltdx(const QString &code);
    void detachWindowRequested();
    void requestFavoritePanel(bool show);
    void addToFavoritePoolRequested(const QString &code, const QString &name);

public slots:
    void onStockReceived(const QString &code, const QString &reason) { Q_UNUSED(code) Q_UNUSED(reason) }
    void onKeyWizardSearch(const QString &type, const QString &code, const QString &name, const QString &market)
    {
        Q_UNUSED(type) Q_UNUSED(code) Q_UNUSED(name) Q_UNUSED(market)
    }
};
