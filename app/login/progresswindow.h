#pragma once

// The modal progress window of the long workflows on the GUI thread (data
// updates, stock-information refresh, clean-up, upgrade download, energy
// rebuild): a progress bar, a label and a "Close" button.
//
// A top-level widget without parent, so its bar and label can be written
// whether or not it is shown. Close only closes the window: the workflow
// behind it goes on (a workflow that can stop listens to closeClicked).
// GUI thread only.

#include <QString>
#include <QWidget>

class QLabel;
class QObject;
class QProgressBar;
class QPushButton;

class ProgressWindow : public QWidget
{
    Q_OBJECT
public:
    ProgressWindow();

    // A window that is deleted together with owner (owner keeps a child
    // object whose destructor deletes it).
    static ProgressWindow *createOwnedBy(QObject *owner);

    // Opens the window titled title: application-modal, 400 × 200, the bar
    // back at 0, the label as it was set.
    void open(const QString &title);
    // Label text + " 进度：" + percent + "%", bar at percent.
    void setProgress(int percent, const QString &text);

    QProgressBar *bar() const { return progressBar; }
    QLabel *label() const { return textLabel; }
    QPushButton *closeButton() const { return button; }

signals:
    // The user pressed Close (the window closes right after).
    void closeClicked();

private:
    QProgressBar *progressBar = nullptr;
    QLabel *textLabel = nullptr;
    QPushButton *button = nullptr;
};
