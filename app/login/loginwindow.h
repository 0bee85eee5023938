#pragma once

// The first window on screen: user name and password, "记住", the help and
// registration links, one status line for the start-up update and the
// login flow, and the button that skips the start-up update.
//
// It is the first member the main window builds, so its constructor also
// runs the program's earliest start-up step (openProgramSettings: program
// folder, both settings files, their clean-up, the UI scale). The login
// itself runs in the main window on showmain().
//
// Remembered login, in config_trade.ini: "Setup/username" holds the user
// name as plain text. The password lives only in the desktop's secret
// store (SecretStore), under the user name; "Setup/passward" then holds the
// mark rememberedPasswordMark and nothing else. Without a secret store only
// the user name is remembered. Older files held the password itself there,
// plain or as "obf:" + Base64 of its UTF-8 bytes XOR-ed with the key in
// "Setup/legacykey": such a value fills the field once and is removed from
// the file at once; the next successful login stores the password in the
// secret store.
//
// GUI thread only.

#include "tools.h"

#include <QPoint>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class LoginWindow : public QWidget
{
    Q_OBJECT
public:
    // Skip builds the form with the UI scale already published, without the
    // start-up step (a test that sets the scale itself).
    enum class Startup { Run, Skip };

    explicit LoginWindow(QWidget *parent = nullptr, Startup startup = Startup::Run);

    // The "Setup/passward" value telling that the password is in the secret
    // store under "Setup/username".
    static const QString rememberedPasswordMark;

    // The user name and password taken when the login button was clicked.
    QString userName() const { return takenUserName; }
    QString password() const { return takenPassword; }

    // Fills the form from the remembered login. A password in the secret
    // store arrives a moment later and fills the field only while the
    // field is still empty and the user name unchanged.
    void loadRememberedLogin();
    // Called after a successful login: with "记住" ticked, remembers the
    // user name and stores the password in the secret store (the mark is
    // written once the store has it); otherwise forgets both.
    void saveRememberedLogin();

    void setLoggingIn(bool on);
    void setUpdating(bool on);
    void setSkipUpdateVisible(bool visible);
    // The address of the help link ("使用帮助"); the main window sets it
    // again when it shows the window.
    void setHelpLink(const QString &url);
    // The web site's help pages and its registration page (Server/site).
    static QString helpPageUrl();
    static QString registerPageUrl();

    // The window's scaled size: max(1, round(n × uiScaleFactor)).
    static int px(int n);
    // Turns an "obf:" value (without the mark) back into the password with
    // the legacy key; empty when the key is empty.
    static QString decodeLegacyPassword(const QString &base64, const QByteArray &key);

signals:
    void showmain();
    // The window was closed by anything but the login's own close (its ×,
    // Alt+F4, the window manager, the session ending): the program closes.
    void exitmain();
    void skipStartupUpdateRequested();

public slots:
    // Kind 1 closes the window; any other kind shows text on the status line.
    void loginmsg(const QString &text, int kind);
    // A link's report: type 0 with kinds 3 goes to the status line.
    void shownetinfo(tools type, const QString &info, int kinds);

private slots:
    void on_pushButton_login_clicked();
    void on_pushButton_guest_clicked();
    void on_pushButton_close_clicked();
    void on_checkBox_rember_toggled(bool checked);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildForm();
    void applyScaledSizes();
    QString loginStyleSheet() const;
    void forgetRememberedLogin();
    void storePassword(const QString &user, const QString &password);

    QString takenUserName;
    QString takenPassword;
    QPoint dragOffset;
    bool dragging = false;
    // Set while the login closes the window after it succeeded.
    bool closingAfterLogin = false;
    // Raised by every load, so that an answer of an older one is dropped.
    int secretLoads = 0;

    QFrame *frame = nullptr;
    QWidget *titleBar = nullptr;
    QWidget *contentWidget = nullptr;
    QWidget *widgetMsg = nullptr;
    QLabel *windowIconLabel = nullptr;
    QLabel *logoLabel = nullptr;
    QLabel *regLabel = nullptr;
    QLabel *mobileLabel = nullptr;
    QLabel *snLabel = nullptr;
    QLabel *infoLabel = nullptr;
    QLineEdit *userEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QCheckBox *rememberBox = nullptr;
    QPushButton *guestButton = nullptr;
    QPushButton *loginButton = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *skipButton = nullptr;
    QBoxLayout *contentLayout = nullptr;
    QBoxLayout *formColumn = nullptr;
    QGridLayout *grid = nullptr;
};
