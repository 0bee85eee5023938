#pragma once

// The dialog of runCommonDrawToolDialog: the catalogue's tools in two lists,
// those not added and those added, moved between them with two buttons or a
// double click. The added list, top to bottom, is the user's choice.

#include "drawingtoolcatalog.h"

#include <QDialog>
#include <QList>
#include <QVector>

class QListWidget;

class CommonDrawToolConfigDialog : public QDialog
{
    Q_OBJECT
public:
    // The added list shows ids the catalogue knows, in their order (an id
    // given twice shows twice); the other list every other catalogue tool.
    CommonDrawToolConfigDialog(const QVector<DrawingToolInfo> &catalog, const QList<int> &ids,
                               QWidget *parent = nullptr);

    // The ids of the added list, top to bottom.
    QList<int> addedIds() const;

    QListWidget *notAddedList() const { return notAdded; }
    QListWidget *addedList() const { return added; }

private:
    // Moves the selected items of from, in the order from reports them, to
    // the end of to.
    static void moveSelected(QListWidget *from, QListWidget *to);
    void addItem(QListWidget *list, const DrawingToolInfo &tool);

    QVector<DrawingToolInfo> catalog;
    QListWidget *notAdded = nullptr;
    QListWidget *added = nullptr;
};
