#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

class ChartIndicatorController;
class QListWidget;
class QListWidgetItem;
class QPoint;
class QPushButton;

// "副图指标设置": chooses the indicator of one sub-chart pane, or removes the
// pane. A choice is stored in the controller, rebuilt and saved at once; OK
// and Cancel only close the dialog.
//
// Settings dialogs run through ChartMenus::runDialog, the list's context menu
// through ChartMenus::runMenu.
class SubIndicatorsDialog : public QDialog
{
    Q_OBJECT
public:
    // subIndex is bounded to 1..4. controller may be null: then only removal
    // and the closing buttons act.
    SubIndicatorsDialog(ChartIndicatorController *controller, int subIndex, QWidget *parent = nullptr);

    int subIndex() const { return paneIndex; }

signals:
    // The view removes the pane (and its entry) while this is delivered.
    void requestRemoveSubchart(int subIndex);

private slots:
    void selectVOL();
    void selectRSI();
    void selectMACD();
    void selectMainForceControl();
    void selectMysteryFund();
    void selectChipFollow();
    void selectShortCovering();
    void selectTdwTopBottom();
    void applyAndClose();

private:
    void refreshList();
    void openCurrentSettings();
    // The pane's entry, or a fresh one when it has none.
    SubIndicatorEntry currentEntry() const;
    // Runs the select slot of typeId; nothing for "vol" and unknown types.
    void selectType(const QString &typeId);
    void selectPlain(const QString &typeId, const QColor &color);
    template <class Settings> void selectWithSettings(const QString &typeId);
    void store(const IndicatorInstance &indicator);
    void showContextMenu(const QPoint &pos);
    void onItemDoubleClicked(QListWidgetItem *item);
    void removePane();

    // Guarded: the view that owns it may go while a nested dialog runs.
    QPointer<ChartIndicatorController> controller;
    int paneIndex = 1;
    QListWidget *list = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *volButton = nullptr;
    QPushButton *rsiButton = nullptr;
    QPushButton *macdButton = nullptr;
    QPushButton *mainForceControlButton = nullptr;
    QPushButton *mysteryFundButton = nullptr;
    QPushButton *chipFollowButton = nullptr;
    QPushButton *shortCoveringButton = nullptr;
    QPushButton *tdwTopBottomButton = nullptr;
};
