#pragma once

// "编辑自定义概念": the user's own hot concepts, one checkable row each
// (ticked: shown as a button on the market page). The list is kept in two
// keys of tradeSettings:
//   Custom/hots      "自定义热点属性：" + the shown names joined by "+"
//                    (empty when none is shown); the page reads the text
//                    after the first "："
//   Custom/hots_all  one line "name|1" or "name|0" per row, in list order
// A name holding "|", "+", "：" or a line break would corrupt one of them,
// so 添加概念 refuses it. GUI thread only.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

class CustomHotsDialog : public QDialog
{
    Q_OBJECT
public:
    struct Entry
    {
        QString name;
        bool shown = true;
    };

    // Rows from Custom/hots_all, or, when that is empty, the names of
    // Custom/hots, all shown. Empty without tradeSettings.
    static QList<Entry> loadEntries();
    // The names text of a Custom/hots value: what follows the first "：".
    static QString namesOfHotsValue(const QString &value);
    // Why a name cannot be a custom concept; empty when it can.
    static QString refusal(const QString &name);

    explicit CustomHotsDialog(const QList<Entry> &entries, QWidget *parent = nullptr);

    // 添加概念: asks for a name; a name already listed becomes current
    // instead of being added twice.
    void addConcept();
    // 删除选中: the current row goes.
    void removeCurrent();
    // The rows as they stand, blank names left out.
    QList<Entry> entries() const;
    // Writes both keys and hands back the shown names joined by "+". False
    // when the settings file did not take them (or there is none), with the
    // reason in *error.
    static bool save(const QList<Entry> &entries, QString *shownOut, QString *error = nullptr);

    QListWidget *list = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
};
