#pragma once

// The key wizard ("键盘精灵"): the quick search window that opens when the
// user types a code, pinyin initials or "." over a page. It lists the
// shortcut commands, the indexes and the stocks whose code or key begins
// with the typed text and reports the row chosen through showSearch. It only
// searches and reports: where a choice goes, and hiding the wizard after a
// choice, are its owner's business.
//
// The stock rows are copies of the stock table's code, name and pinyin taken
// by reloadStockEntries (under stockEntriesMutex and stockTableLock), so a
// keystroke never touches a stock record. A reload of the stock table
// re-takes them and runs the shown search again, keeping the highlighted
// row by its code (none stays highlighted when that stock left the
// table), so Return takes the stock the user highlighted.
//
// GUI thread only.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

class QLineEdit;
class QListView;
class QModelIndex;
class QStandardItemModel;

// One row of the wizard.
struct KeyWizardEntry
{
    QString code;
    QString name;
    QString key;   // pinyin initials, index abbreviation, or a command's name
    QString spare; // always empty
    QString label; // board label, "上海指数"/"深圳指数", or "快捷键"
};

// The twelve shortcut commands and seven indexes, "code,name,key,fourth".
QStringList keyWizardCommands();
// "科创板" for 68…, "上证A股" for other 6…, "深证A股" for 0…, "创业板" for 3…,
// empty for anything else.
QString keyWizardBoardLabel(const QString &code);

class KeyWizard : public QDialog
{
    Q_OBJECT
public:
    explicit KeyWizard(QWidget *parent = nullptr);

    // Re-takes the stock rows from the stock table.
    void reloadStockEntries();
    // The search of text: commands first, then stocks; an empty text matches
    // every row.
    void updateMatches(const QString &text);
    // Reports the row at index (nothing for an invalid one) and clears the
    // line edit.
    void chooseRow(const QModelIndex &index);

    QLineEdit *lineEdit() const { return edit; }
    QListView *listView() const { return list; }
    QStandardItemModel *itemModel() const { return model; }
    const QVector<KeyWizardEntry> &matchedEntries() const { return matches; }
    const QVector<KeyWizardEntry> &stockEntryList() const { return stockEntries; }
    bool stockEntriesBuilt() const { return entriesBuilt; }
    QString chosenCode() const { return lastCode; }
    QString chosenName() const { return lastName; }
    QString chosenLabel() const { return lastLabel; }

signals:
    // A stock or index: "个股", code, name, label. A command: its name and
    // three empty texts.
    void showSearch(QString type, QString code, QString name, QString reqMarket);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onTextChanged(const QString &text);
    void onStocksReloaded();

    QLineEdit *edit = nullptr;
    QListView *list = nullptr;
    QStandardItemModel *model = nullptr;
    QStringList commands;
    QVector<KeyWizardEntry> matches;
    QString lastCode;
    QString lastName;
    QString lastLabel;
    QVector<KeyWizardEntry> stockEntries;
    bool entriesBuilt = false;
};
