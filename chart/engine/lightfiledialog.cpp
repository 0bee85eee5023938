/*
 * Passes folder and file questions to the shared Prompts object with a look built from one fixed
 * style sheet. Nothing is kept between calls, and the prompt's answer goes back to the caller as
 * it is.
 */
#include "lightfiledialog.h"

#include "prompts.h"

QString lightFileDialogStyleSheet()
{
    // The pieces join into one literal, so a selector list that runs on into the next piece needs
    // its trailing comma. Each selector begins with QFileDialog, which keeps the rules off widgets
    // outside such a dialog.
    return QStringLiteral(
        "QFileDialog,QFileDialog QWidget{background:#f0f0f0;color:#000000;}"
        "QFileDialog QFrame,QFileDialog QSplitter{background:#f0f0f0;color:#000000;}"
        "QFileDialog QLineEdit,QFileDialog QComboBox,QFileDialog QAbstractSpinBox"
        "{background:#ffffff;color:#000000;border:1px solid #bfbfbf;}"
        "QFileDialog QTreeView,QFileDialog QListView,QFileDialog QTableView,QFileDialog QAbstractItemView"
        "{background:#ffffff;color:#000000;selection-background-color:#cce8ff;selection-color:#000000;}"
        "QFileDialog QHeaderView::section{background:#f0f0f0;color:#000000;border:1px solid #d0d0d0;}"
        "QFileDialog QScrollBar:vertical,QFileDialog QScrollBar:horizontal{background:#efefef;}"
        "QFileDialog QScrollBar::handle:vertical,QFileDialog QScrollBar::handle:horizontal"
        "{background:#c2c2c2;min-height:18px;min-width:18px;}"
        "QFileDialog QScrollBar::add-page:vertical,QFileDialog QScrollBar::sub-page:vertical,"
        "QFileDialog QScrollBar::add-page:horizontal,QFileDialog QScrollBar::sub-page:horizontal"
        "{background:#efefef;}");
}

QString getExistingDirectoryLight(QWidget *parent, const QString &caption, const QString &start,
                                  QFileDialog::Options options)
{
    Prompts::FileBoxLook look;
    look.styleSheet = lightFileDialogStyleSheet();
    // The look carries the flags as a plain int; the bits pass through unchanged.
    look.options = int(options);
    return Prompts::instance().getStyledExistingDirectory(parent, caption, start, look);
}

QString getOpenFileNameLight(QWidget *parent, const QString &caption, const QString &start, const QString &filter)
{
    // No options are set here, so the look keeps its own default for them.
    Prompts::FileBoxLook look;
    look.styleSheet = lightFileDialogStyleSheet();
    return Prompts::instance().getStyledOpenFileName(parent, caption, start, filter, look);
}
