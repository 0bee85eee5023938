#pragma once

// File and folder boxes drawn light (grey background, white fields and
// lists, black text) whatever skin is active, so paths stay readable under
// the dark skins. Both go through the prompts seam, so tests answer them.

#include <QFileDialog>
#include <QString>

class QWidget;

// The fixed style sheet of both boxes.
QString lightFileDialogStyleSheet();

// The chosen folder, or an empty text when the user cancels or nothing is
// selected.
QString getExistingDirectoryLight(QWidget *parent, const QString &caption, const QString &start,
                                  QFileDialog::Options options);
// The chosen existing file, or an empty text.
QString getOpenFileNameLight(QWidget *parent, const QString &caption, const QString &start, const QString &filter);
