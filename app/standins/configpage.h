#pragma once

// Stand-in for the settings page (in the "设置" dialog), until it is
// built: the signals and slots the main window uses; a centred label says
// the page is not built yet. GUI thread only.

#include <QString>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QTextEdit;

class ConfigPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigPage(QWidget *parent = nullptr);

    // Ticks the LAN-link box without it emitting.
    void setLanLinkChecked(bool checked) { Q_UNUSED(checked) }
    // Shows or hides the "通信" row (hidden in the settings dialog).
    void setChatRowVisible(bool visible) { Q_UNUSED(visible) }

    // The chat group "软件使用交流区": the history the main window appends
    // received lines to and the input it clears after a send. Hidden until
    // the settings page is built.
    QGroupBox *chatGroup = nullptr;
    QTextEdit *chatDisplay = nullptr; // "textEdit_chatroom"
    QLineEdit *chatInput = nullptr;

signals:
    void updatetactics();
    void loadreson(const QString &path);
    void changeskin(const QString &path);
    void clearstock();
    void sendchats(const QString &text);
    void linktosrv(bool on);
    void klineColorSchemeApplied(const QString &schemeId);
    void navPluginConfigChanged();
    void thirdPartyProgramChanged(bool enabled);
    void updatepinyin();
    void rebuildEnergyRequested();
    void favoritePoolLoadLimitChanged(int limit);
};
