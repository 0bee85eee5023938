#pragma once

#include "indicatorconfig.h"

#include <QDialog>
#include <QPointer>
#include <QVector>

class ChartIndicatorController;
class QListWidget;
class QPushButton;

// "主图指标设置": adds, edits and removes the indicators over one view's
// candles. Every action changes the controller's main list, rebuilds the
// overlays and saves at once; OK and Cancel only close the dialog.
//
// The list items carry the instance id (Qt::UserRole) and the type id
// (Qt::UserRole + 1); actions find their instance by id, never by row.
// Settings dialogs run through ChartMenus::runDialog.
class MainIndicatorsDialog : public QDialog
{
    Q_OBJECT
public:
    // controller may be null: the list stays empty and nothing acts.
    explicit MainIndicatorsDialog(ChartIndicatorController *controller, QWidget *parent = nullptr);

private slots:
    void addMA();
    void addBOLL();
    void addTarrowTopBottom();
    void addTarrowStructureBand();
    void addMagicNineTurn();
    void addChanTheory();
    void addWaveLine();
    void addVegasChannel();
    void addQuorraIslandWave();
    void addQuorraTarrowLine();
    void addPkLine();
    void addDoubleTrackLine();
    void addLimitUpColorMark();
    void editSelected();
    void removeSelected();
    void applyAndClose();

private:
    void refreshList();
    // Sets, rebuilds, saves and shows the main list.
    void commit(const QVector<IndicatorInstance> &instances);
    // Each type may be added any number of times.
    template <class Settings> void addRepeatable(const QString &typeId);
    // One per view: a configured one is edited in place.
    template <class Settings> void addOrEdit(const QString &typeId);
    // One per view: nothing happens while one is configured.
    template <class Settings> void addOnce(const QString &typeId);
    void addWithoutDialog(const QString &typeId);
    // Whether the list may take one more (kMaxMainIndicators); says so when
    // it may not.
    bool roomForOneMore();
    // Runs the type's settings, loaded with *loaded when given; on OK *built
    // is the new instance under id.
    template <class Settings>
    bool runSettings(const IndicatorInstance *loaded, const QString &id, IndicatorInstance *built);
    // Replaces the instance with edited's id, wherever it stands now.
    void replaceInstance(const IndicatorInstance &edited);

    // Guarded: the view that owns it may go while a nested dialog runs.
    QPointer<ChartIndicatorController> controller;
    QListWidget *list = nullptr;
    QPushButton *maButton = nullptr;
    QPushButton *bollButton = nullptr;
    QPushButton *tarrowTopBottomButton = nullptr;
    QPushButton *structureBandButton = nullptr;
    QPushButton *magicNineTurnButton = nullptr;
    QPushButton *waveLineButton = nullptr;
    QPushButton *vegasChannelButton = nullptr;
    QPushButton *quorraIslandWaveButton = nullptr;
    QPushButton *quorraTarrowLineButton = nullptr;
    QPushButton *pkLineButton = nullptr;
    QPushButton *doubleTrackLineButton = nullptr;
    QPushButton *limitUpColorMarkButton = nullptr;
    QPushButton *removeButton = nullptr;
};
