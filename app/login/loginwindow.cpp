/*
 * Builds the login form in code, scales and styles it, and turns the user's clicks into signals
 * for the rest of the program. The constructor lays out the widgets first, opens the program
 * settings, and only then applies sizes and the style sheet, because both depend on the UI scale.
 * A login click copies the entered name and password and emits showmain; the answer comes back
 * through loginmsg, which closes the window or shows a text. The remembered login is shared
 * between the settings file, which holds the name and a mark, and SecretStore, which holds the
 * password, and the two must be changed in step.
 */
#include "loginwindow.h"

#include "desktopservices.h"
#include "globals.h"
#include "prompts.h"
#include "secretstore.h"
#include "serverendpoints.h"
#include "startup.h"
#include "topbar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QUrl>
#include <QtDebug>

#include <cmath>

// Stands in the settings where a password once stood, and means that the password is in
// SecretStore under the saved user name. It is written only in storePassword, after the store has
// reported success.
const QString LoginWindow::rememberedPasswordMark = QStringLiteral("kc1:");

namespace {

// These keys are names inside settings files already saved, so each must keep its exact spelling:
// a changed key would no longer find the value stored under the old one.
const QString userKey = QStringLiteral("Setup/username");
const QString passwordKey = QStringLiteral("Setup/passward");
const QString legacyKeyKey = QStringLiteral("Setup/legacykey");
// Prefix of a scrambled password from an older file; what follows it is Base64 for
// decodeLegacyPassword. A stored value with neither this prefix nor rememberedPasswordMark is
// taken as plain text.
const QString legacyMark = QStringLiteral("obf:");

// The object name matters beyond debugging: the "#name" selectors in loginStyleSheet match it, so
// a renamed widget loses its look without any error.
QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Font sizes of the sheet: px(n) halved, rounded down, never below floor.
int h(int n, int floor)
{
    // The division is on whole numbers. At scale 1, h(38, 18) gives 38 / 2 = 19, while h(18, 13)
    // gives 9 and is raised to 13; at scale 1.5, h(38, 18) gives 57 / 2 = 28.
    return std::max(floor, LoginWindow::px(n) / 2);
}

} // namespace

// The order of steps counts: buildForm creates the widgets that everything below uses,
// openProgramSettings must come before the first px call, and skipButton joins a layout that
// buildForm has made. With another Startup value than Run the settings are not opened here, and px
// works with the scale as it stands.
LoginWindow::LoginWindow(QWidget *parent, Startup startup)
    : QWidget(parent)
{
    buildForm();

    // A translucent top-level window needs the frameless hint on Windows. It also takes away the
    // system title bar, so the window brings its own close button and its own dragging in the
    // mouse handlers.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing this window never ends the application by itself (that would
    // cut short a web request that waits): any close but the login's own
    // asks the main window to close, which ends the program once everything
    // is written (closeEvent).
    setAttribute(Qt::WA_QuitOnClose, false);

    // Program folder, settings files and their clean-up, UI scale.
    if (startup == Startup::Run)
        openProgramSettings();

    // The shadow falls into the transparent margin that the outer layout leaves around the frame.
    // setGraphicsEffect hands the effect over to the frame.
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setOffset(0, px(10));
    shadow->setColor(QColor(15, 23, 42, 35));
    shadow->setBlurRadius(px(36));
    frame->setGraphicsEffect(shadow);
    setAttribute(Qt::WA_TranslucentBackground);
    frame->setContentsMargins(0, 0, 0, 0);
    // It shows the server's own words (a refused login): as text, never as
    // markup that could name a file or a share.
    infoLabel->setTextFormat(Qt::PlainText);
    infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label takes all the spare width of the status row, which pushes skipButton to the right
    // edge once it is shown.
    infoLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    infoLabel->setMaximumWidth(QWIDGETSIZE_MAX);

    // Replaces the sizes buildForm set for scale 1, so it has to follow both buildForm and
    // openProgramSettings.
    applyScaledSizes();
    frame->setStyleSheet(loginStyleSheet());

    skipButton = button(frame, "pushButton_skipUpdate", QStringLiteral("跳过更新"));
    skipButton->setFlat(true);
    skipButton->setCursor(Qt::PointingHandCursor);
    skipButton->setFixedHeight(px(24));
    skipButton->hide();
    // The status row is found by the object name given in buildForm. If the two names differ, the
    // button stays a child of the frame but belongs to no layout.
    if (auto *bottom = frame->findChild<QBoxLayout *>(QStringLiteral("horizontalLayout")))
        bottom->addWidget(skipButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(skipButton, &QPushButton::clicked, this, &LoginWindow::skipStartupUpdateRequested);

    // The logo in place of the letter; without the image file the letter
    // stays on its coloured square.
    const QPixmap icon = topBarLogoPixmap(QSize(px(32), px(32)));
    if (!icon.isNull()) {
        windowIconLabel->setText(QString());
        windowIconLabel->setPixmap(icon);
        // The label's own sheet wins over the frame's, which would otherwise paint the orange
        // gradient behind the logo.
        windowIconLabel->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    }
    regLabel->setTextFormat(Qt::RichText);
    regLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Links go through the desktop services, which open web addresses only.
    regLabel->setOpenExternalLinks(false);
    connect(regLabel, &QLabel::linkActivated, this, [](const QString &link) { DesktopServices::openUrl(QUrl(link)); });
    logoLabel->setAlignment(Qt::AlignCenter);
    logoLabel->setFixedSize(px(64), px(64));
    logoLabel->setPixmap(topBarLogoPixmap(QSize(px(64), px(64))));
    logoLabel->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    setHelpLink(helpPageUrl());

    // The slots are connected by hand. Their names also follow the pattern of
    // QMetaObject::connectSlotsByName, so calling that as well would run each of them twice per
    // click.
    connect(loginButton, &QPushButton::clicked, this, &LoginWindow::on_pushButton_login_clicked);
    connect(guestButton, &QPushButton::clicked, this, &LoginWindow::on_pushButton_guest_clicked);
    connect(closeButton, &QPushButton::clicked, this, &LoginWindow::on_pushButton_close_clicked);
    connect(rememberBox, &QCheckBox::toggled, this, &LoginWindow::on_checkBox_rember_toggled);
}

// Turns a length designed for scale 1 into pixels. With a factor of 1.25, px(10) is 12.5 and
// becomes 13; the lower limit of 1 keeps thin gaps and sizes from vanishing at a small factor.
int LoginWindow::px(int n)
{
    // std::lround rounds halves away from zero.
    return std::max(1, int(std::lround(n * uiScaleFactor)));
}

// Creates the widgets and layouts with their sizes at scale 1 and connects nothing. Widgets get a
// parent and layouts end up inside one another, so Qt deletes them with the window and the member
// pointers own nothing.
void LoginWindow::buildForm()
{
    setObjectName(QStringLiteral("LoginWindow"));
    setWindowTitle(QStringLiteral("LoginWindow"));
    resize(620, 460);
    setStyleSheet(QStringLiteral("background: transparent;"));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(14, 14, 14, 14);

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);
    outer->addWidget(frame);

    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);

    // Title row.
    titleBar = new QWidget(frame);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setFixedHeight(52);
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setObjectName(QStringLiteral("horizontalLayout_title"));
    titleLayout->setSpacing(10);
    titleLayout->setContentsMargins(18, 0, 18, 0);
    windowIconLabel = label(titleBar, "label_windowIcon", QStringLiteral("W"));
    windowIconLabel->setFixedSize(36, 32);
    windowIconLabel->setAlignment(Qt::AlignCenter);
    titleLayout->addWidget(windowIconLabel);
    titleLayout->addWidget(label(titleBar, "label_windowTitle", QStringLiteral("Velora · Lumora | 行情笔记")));
    titleLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    titleLayout->addWidget(label(titleBar, "label_pro", QStringLiteral("Pro")));
    closeButton = button(titleBar, "pushButton_close", QStringLiteral("×"));
    closeButton->setFixedSize(28, 26);
    closeButton->setCursor(Qt::PointingHandCursor);
    titleLayout->addWidget(closeButton);
    frameLayout->addWidget(titleBar);

    // Content.
    contentWidget = new QWidget(frame);
    contentWidget->setObjectName(QStringLiteral("contentWidget"));
    contentLayout = new QVBoxLayout(contentWidget);
    contentLayout->setObjectName(QStringLiteral("verticalLayout_content"));
    contentLayout->setSpacing(10);
    contentLayout->setContentsMargins(28, 8, 28, 14);
    // This spacer and the two further down share the height left over, which keeps the logo, the
    // titles and the form spread evenly instead of stuck to the top.
    contentLayout->addItem(new QSpacerItem(20, 6, QSizePolicy::Minimum, QSizePolicy::Expanding));

    widgetMsg = new QWidget(contentWidget);
    widgetMsg->setObjectName(QStringLiteral("widget_msg"));
    widgetMsg->setMinimumHeight(68);
    auto *logoHost = new QVBoxLayout(widgetMsg);
    logoHost->setObjectName(QStringLiteral("verticalLayout_logoHost"));
    logoHost->setSpacing(0);
    logoHost->setContentsMargins(0, 0, 0, 0);
    logoLabel = label(widgetMsg, "label_logo", QString());
    logoHost->addWidget(logoLabel, 0, Qt::AlignCenter);
    contentLayout->addWidget(widgetMsg);

    QLabel *title = label(contentWidget, "label_title", QStringLiteral("Velora"));
    title->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(title);
    QLabel *subtitle = label(contentWidget, "label_subtitle", QStringLiteral("股市规律学习与训练工具"));
    subtitle->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(subtitle);
    contentLayout->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *formWrap = new QHBoxLayout;
    formWrap->setObjectName(QStringLiteral("horizontalLayout_formWrap"));
    // One expanding spacer on each side of formColumn keeps the form centred in the window.
    formWrap->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formColumn = new QVBoxLayout;
    formColumn->setObjectName(QStringLiteral("verticalLayout"));
    formColumn->setSpacing(12);
    formColumn->setSizeConstraint(QLayout::SetFixedSize);

    // Column 0 holds the captions, column 1 the fields and the row with the remember box, column 2
    // the help link beside the user name.
    grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    mobileLabel = label(contentWidget, "label_mobile", QStringLiteral("用户名"));
    mobileLabel->setMinimumSize(88, 34);
    mobileLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(mobileLabel, 0, 0);
    userEdit = new QLineEdit(contentWidget);
    userEdit->setObjectName(QStringLiteral("lineEdit_username"));
    userEdit->setFixedSize(240, 34);
    grid->addWidget(userEdit, 0, 1);
    regLabel = label(contentWidget, "label_reg", QString());
    regLabel->setMinimumSize(76, 24);
    grid->addWidget(regLabel, 0, 2);
    snLabel = label(contentWidget, "label_sn", QStringLiteral("密码"));
    snLabel->setMinimumSize(88, 34);
    snLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(snLabel, 1, 0);
    passwordEdit = new QLineEdit(contentWidget);
    passwordEdit->setObjectName(QStringLiteral("lineEdit_password"));
    passwordEdit->setFixedSize(240, 34);
    passwordEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(passwordEdit, 1, 1);
    auto *rememberRow = new QHBoxLayout;
    rememberRow->setObjectName(QStringLiteral("horizontalLayout_remember"));
    rememberBox = new QCheckBox(QStringLiteral("记住"), contentWidget);
    rememberBox->setObjectName(QStringLiteral("checkBox_rember"));
    rememberRow->addWidget(rememberBox);
    rememberRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    guestButton = button(contentWidget, "pushButton_guest", QStringLiteral("注册"));
    guestButton->setToolTip(QStringLiteral("注册一个新用户"));
    guestButton->setMinimumSize(52, 26);
    guestButton->setMaximumSize(72, 26);
    guestButton->setCursor(Qt::PointingHandCursor);
    rememberRow->addWidget(guestButton);
    grid->addLayout(rememberRow, 2, 1);
    formColumn->addLayout(grid);

    auto *loginRow = new QHBoxLayout;
    loginRow->setObjectName(QStringLiteral("horizontalLayout_login"));
    loginRow->setSpacing(0);
    // 102 is the caption width of 88 plus the column gap of 14, so that the login button starts
    // where the edit fields start.
    loginRow->addItem(new QSpacerItem(102, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    loginButton = button(contentWidget, "pushButton_login", QStringLiteral("登录"));
    loginButton->setFixedSize(240, 36);
    loginRow->addWidget(loginButton);
    loginRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formColumn->addLayout(loginRow);

    formWrap->addLayout(formColumn);
    formWrap->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    contentLayout->addLayout(formWrap);
    contentLayout->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Expanding));
    frameLayout->addWidget(contentWidget);

    // Status row.
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setContentsMargins(24, 0, 24, 10);
    infoLabel = label(frame, "label_info", QStringLiteral("准备就绪"));
    infoLabel->setFixedHeight(24);
    bottom->addWidget(infoLabel);
    frameLayout->addLayout(bottom);
}

// Sets the sizes that follow the UI scale and can be called again, as it only overwrites values. A
// size added to buildForm stays the same at every scale until it is also listed here; the outer
// margin of 14 is such a case.
void LoginWindow::applyScaledSizes()
{
    setFixedSize(px(620), px(460));
    titleBar->setFixedHeight(px(52));
    windowIconLabel->setFixedSize(px(32), px(32));
    closeButton->setFixedSize(px(26), px(26));
    contentLayout->setSpacing(px(10));
    contentLayout->setContentsMargins(px(28), px(8), px(28), px(14));
    formColumn->setSpacing(px(12));
    grid->setHorizontalSpacing(px(14));
    grid->setVerticalSpacing(px(12));
    mobileLabel->setMinimumWidth(px(88));
    snLabel->setMinimumWidth(px(88));
    userEdit->setFixedHeight(px(34));
    passwordEdit->setFixedHeight(px(34));
    guestButton->setFixedHeight(px(26));
    guestButton->setMinimumWidth(px(52));
    guestButton->setMaximumWidth(px(72));
    loginButton->setFixedSize(px(240), px(36));
    infoLabel->setFixedHeight(px(24));
}

// Builds one sheet for the frame and its children. Each arg call fills the lowest numbered place
// left, so the font size has to come before the font family wherever both are used; swapped, the
// text would land in front of \"pt\".
QString LoginWindow::loginStyleSheet() const
{
    const QString font = QStringLiteral("font-family: \"Microsoft YaHei\";");
    QString s;
    s += QStringLiteral("#frame { background: #ffffff; border: 1px solid #e8edf3; border-radius: 12px; %1 }\n").arg(font);
    s += QStringLiteral("#titleBar { background: transparent; border: none; border-bottom: 1px solid #eef2f6; }\n");
    s += QStringLiteral("#contentWidget, #widget_msg { background: transparent; }\n");
    s += QStringLiteral("#label_windowIcon { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #ff8a1f, "
                        "stop:1 #ffb200); color: white; border-radius: 10px; font-weight: 700; font-size: %1pt; %2 }\n")
             .arg(h(18, 13))
             .arg(font);
    s += QStringLiteral("#label_windowTitle { color: #202938; font-weight: 600; font-size: %1pt; %2 }\n")
             .arg(h(22, 11))
             .arg(font);
    s += QStringLiteral("#label_pro { color: #ff7a00; font-weight: 600; font-size: %1pt; %2 }\n").arg(h(20, 10)).arg(font);
    s += QStringLiteral("QLineEdit { background: #ffffff; border: 1px solid #d7dce5; border-radius: 4px; padding: 0 14px; "
                        "color: #101828; selection-background-color: #ffb25a; font-size: %1pt; %2 }\n")
             .arg(h(20, 11))
             .arg(font);
    s += QStringLiteral("QLineEdit:focus { border: 1px solid #ff8a1f; }\n");
    s += QStringLiteral("QCheckBox { color: #344054; font-size: %1pt; spacing: 8px; %2 }\n").arg(h(16, 9)).arg(font);
    s += QStringLiteral("QCheckBox::indicator { width: 18px; height: 18px; }\n");
    s += QStringLiteral("QCheckBox::indicator:unchecked { border: 1px solid #c8d0db; border-radius: 4px; "
                        "background: #ffffff; }\n");
    // No tick is drawn: a checked box shows as a filled orange square, so the background colour
    // alone carries the state.
    s += QStringLiteral("QCheckBox::indicator:checked { border: 1px solid #ff8a1f; border-radius: 4px; "
                        "background: #ff8a1f; image: none; }\n");
    // Sets the base look of the buttons. The rules by object name below are more specific and win
    // over it, whatever their order in the sheet.
    s += QStringLiteral("QPushButton { border-radius: 4px; font-weight: 500; font-size: %1pt; %2 }\n")
             .arg(h(20, 11))
             .arg(font);
    s += QStringLiteral("#pushButton_guest { color: #ff7a00; background: transparent; border: none; padding: 0 4px; "
                        "font-weight: 400; font-size: %1pt; text-decoration: underline; %2 }\n")
             .arg(h(18, 10))
             .arg(font);
    s += QStringLiteral("#pushButton_guest:hover { color: #e46d00; }\n");
    s += QStringLiteral("#pushButton_guest:pressed { color: #c85f00; }\n");
    // No padding: the skins pad push buttons, which would clip the "×".
    s += QStringLiteral("#pushButton_close { color: #445066; background: transparent; border: none; "
                        "border-radius: 6px; padding: 0; font-size: %1pt; %2 }\n")
             .arg(h(38, 18))
             .arg(font);
    s += QStringLiteral("#pushButton_close:hover { background: #fff1e6; color: #ff7a00; }\n");
    s += QStringLiteral("#pushButton_close:pressed { background: #ffe2c6; }\n");
    s += QStringLiteral("#label_title { color: #101828; font-weight: 600; font-size: %1pt; %2 }\n").arg(h(20, 10)).arg(font);
    s += QStringLiteral("#label_subtitle { color: #7a8699; font-size: %1pt; %2 }\n").arg(h(18, 10)).arg(font);
    s += QStringLiteral("#label_mobile, #label_sn { color: #344054; font-size: %1pt; padding-right: 4px; %2 }\n")
             .arg(h(16, 9))
             .arg(font);
    s += QStringLiteral("#label_reg { color: #ff7a00; font-size: %1pt; %2 }\n").arg(h(14, 8)).arg(font);
    s += QStringLiteral("#label_info { color: #667085; font-size: %1pt; %2 }\n").arg(h(18, 10)).arg(font);
    s += QStringLiteral("#pushButton_skipUpdate { color: #ff7a00; background: transparent; border: none; padding: 0; "
                        "font-weight: 500; font-size: %1pt; text-decoration: underline; %2 }\n")
             .arg(h(16, 9))
             .arg(font);
    s += QStringLiteral("#pushButton_skipUpdate:hover { color: #e46d00; }\n");
    s += QStringLiteral("#pushButton_skipUpdate:pressed { color: #c85f00; }\n");
    s += QStringLiteral("#pushButton_login { background: #ff7a00; color: white; border: none; font-weight: 600; "
                        "font-size: %1pt; %2 }\n")
             .arg(h(22, 12))
             .arg(font);
    s += QStringLiteral("#pushButton_login:hover { background: #f17100; }\n");
    s += QStringLiteral("#pushButton_login:pressed { background: #db6800; }\n");
    // Seen while setLoggingIn or setUpdating has the button disabled.
    s += QStringLiteral("#pushButton_login:disabled { background: #ffbf84; color: rgba(255, 255, 255, 0.95); }\n");
    return s;
}

// The path brings its own leading slash, so siteBase is expected to end without one.
QString LoginWindow::helpPageUrl()
{
    return serverEndpoints.siteBase + QStringLiteral("/blog?category_id=3");
}

QString LoginWindow::registerPageUrl()
{
    return serverEndpoints.siteBase + QStringLiteral("/register");
}

// The address is escaped because it goes inside a quoted attribute: a quote in it would end the
// href, and a bare \"&\" could be read as the start of an entity.
void LoginWindow::setHelpLink(const QString &url)
{
    regLabel->setText(QStringLiteral("<a href=\"%1\" style=\"color: #ff7a00; text-decoration: none;\">使用帮助</a>")
                          .arg(url.toHtmlEscaped()));
}

// Shares the button's state and text with setUpdating, and the last call wins: passing false to
// either one brings back the enabled login button, even if the other was switched on in between.
void LoginWindow::setLoggingIn(bool on)
{
    loginButton->setEnabled(!on);
    loginButton->setText(on ? QStringLiteral("登录中...") : QStringLiteral("登录"));
}

void LoginWindow::setUpdating(bool on)
{
    loginButton->setEnabled(!on);
    loginButton->setText(on ? QStringLiteral("更新数据中...") : QStringLiteral("登录"));
}

void LoginWindow::setSkipUpdateVisible(bool visible)
{
    skipButton->setVisible(visible);
    skipButton->setEnabled(visible);
}

// Kind 1 means the login succeeded and closes the window without ending the program; any other
// kind shows the text. The login button is not touched here, so after a refusal
// setLoggingIn(false) is needed before the user can try again.
void LoginWindow::loginmsg(const QString &text, int kind)
{
    if (kind == 1) {
        // close() runs closeEvent before it returns, so the flag is set for exactly that call. The
        // rollback then restores it, and a later close of a window shown again counts as the
        // user's own.
        const QScopedValueRollback<bool> own(closingAfterLogin, true);
        close();
    } else {
        infoLabel->setText(text);
    }
}

// Only a linkReport of kind 3 reaches the status row; other reports are dropped, so they cannot
// overwrite a login message.
void LoginWindow::shownetinfo(tools type, const QString &info, int kinds)
{
    if (type == linkReport && kinds == 3)
        infoLabel->setText(info);
}

// Takes a copy of both fields at the click, so later typing does not change takenUserName and
// takenPassword. The copies are made before the check and so change even when the password is
// refused.
void LoginWindow::on_pushButton_login_clicked()
{
    takenUserName = userEdit->text();
    takenPassword = passwordEdit->text();
    // Lengths 1 to 12 pass and 13 is refused. The count is in UTF-16 units, so a character outside
    // the basic plane counts as two.
    if (takenPassword.isEmpty() || takenPassword.size() > 12) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("密码不能为空或者不超过12个字符！"));
        return;
    }
    // Must come before the signal: a directly connected slot runs inside emit and may already call
    // setLoggingIn(false), which this line would otherwise undo.
    setLoggingIn(true);
    emit showmain();
}

void LoginWindow::on_pushButton_guest_clicked()
{
    DesktopServices::openUrl(QUrl(registerPageUrl()));
}

void LoginWindow::on_pushButton_close_clicked()
{
    close();
}

// Qt hides the window only after this handler returns, so isVisible still tells whether the window
// was on screen when the close began.
void LoginWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Before the login nothing else of the program is on screen: a close
    // from the window manager that only hid this window would leave the
    // program running unseen. A window already hidden closes nothing more.
    if (!closingAfterLogin && isVisible())
        emit exitmain();
}

// Acts at once, without waiting for a login: unticking deletes the saved name and password,
// ticking saves the name as typed so far. saveRememberedLogin writes the name again later, in case
// it was edited after the tick.
void LoginWindow::on_checkBox_rember_toggled(bool checked)
{
    QSettings *s = tradeSettings;
    if (!s)
        return;
    if (!checked) {
        forgetRememberedLogin();
        return;
    }
    // Only the name: the password is stored after a successful login.
    s->setValue(userKey, userEdit->text());
    s->sync();
}

// Clears both places a login is kept in. The secret is filed under the saved name, not the one now
// in the field, so that name has to be read before its key is removed.
void LoginWindow::forgetRememberedLogin()
{
    QSettings *s = tradeSettings;
    if (!s)
        return;
    if (s->value(passwordKey).toString() == rememberedPasswordMark)
        SecretStore::instance().remove(s->value(userKey).toString(), nullptr, {});
    s->remove(userKey);
    s->remove(passwordKey);
    s->sync();
}

// Meant for after a successful login, since it saves whatever the fields hold. Example: the file
// names user A with the mark and B has logged in: A's secret is removed, B becomes the saved name,
// the mark goes, and storePassword sets it again once B's password is stored.
void LoginWindow::saveRememberedLogin()
{
    QSettings *s = tradeSettings;
    if (!s)
        return;
    if (!rememberBox->isChecked()) {
        forgetRememberedLogin();
        return;
    }
    const QString user = userEdit->text();
    const QString pass = passwordEdit->text();
    const QString oldUser = s->value(userKey).toString();
    const bool hadSecret = s->value(passwordKey).toString() == rememberedPasswordMark;
    // With an empty password or no available store only the name is remembered, and the password
    // key is removed from the file.
    const bool storing = !pass.isEmpty() && SecretStore::instance().available();
    // One remembered login: the secret of a name no longer remembered goes.
    if (hadSecret && oldUser != user)
        SecretStore::instance().remove(oldUser, nullptr, {});
    s->setValue(userKey, user);
    // The mark is written once the store holds the new password; until then
    // the file names no secret. The same name keeps its mark: its secret is
    // there all along (the old one until the new one replaces it), so a
    // program that ends before the store answers still remembers it.
    if (!(storing && hadSecret && oldUser == user))
        s->remove(passwordKey);
    // Puts the name and the state of the mark on disk before the store is asked, so the callback
    // starts from a settled file.
    s->sync();
    if (storing)
        storePassword(user, pass);
}

// The result arrives through a callback, which carries its own copy of the user name because the
// field may have changed by then. If storing fails, the settings are left as saveRememberedLogin
// wrote them.
void LoginWindow::storePassword(const QString &user, const QString &password)
{
    SecretStore::instance().store(user, password, this, [this, user](const SecretStore::Result &r) {
        QSettings *s = tradeSettings;
        if (!s)
            return;
        if (!r.ok()) {
            qDebug().noquote() << "The password was not remembered:" << r.error;
            return;
        }
        // Only while the same login is still to be remembered; a secret
        // nobody points at any more goes again.
        if (rememberBox->isChecked() && s->value(userKey).toString() == user) {
            // The order is secret first, mark second: the file never announces a new password that
            // the store has not confirmed.
            s->setValue(passwordKey, rememberedPasswordMark);
            s->sync();
        } else {
            SecretStore::instance().remove(user, nullptr, {});
        }
    });
}

// Undoes the old scrambling by XOR with a repeating key: with a key of 4 bytes, the byte at index
// 5 is combined with key byte 5 % 4 = 1. An empty key returns an empty string, because the
// remainder would divide by zero.
QString LoginWindow::decodeLegacyPassword(const QString &base64, const QByteArray &key)
{
    if (key.isEmpty())
        return QString();
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes.at(i) ^ key.at(i % key.size()));
    return QString::fromUtf8(bytes);
}

// Fills the form from the settings in one of three ways: a mark fetches the password from the
// store, any other text is an older file's password, and an empty value leaves the field blank.
// Without open settings the form is not touched.
void LoginWindow::loadRememberedLogin()
{
    QSettings *s = tradeSettings;
    if (!s)
        return;
    const QString user = s->value(userKey, QString()).toString();
    const QString stored = s->value(passwordKey, QString()).toString();
    // Numbers each call, so that an answer to an earlier load can be told apart and ignored when
    // the form has been filled again since.
    const int load = ++secretLoads;
    QString pass;
    if (stored == rememberedPasswordMark) {
        SecretStore &store = SecretStore::instance();
        if (store.available()) {
            // The answer may find the form already in use: the password is filled in only while
            // its field is empty and the name is still the one asked for, so nothing typed is
            // overwritten. The name compared is the one set near the end of this function.
            store.load(user, this, [this, load, user](const SecretStore::Result &r) {
                if (load != secretLoads)
                    return;
                if (r.ok()) {
                    if (passwordEdit->text().isEmpty() && userEdit->text() == user)
                        passwordEdit->setText(r.secret);
                } else if (r.status == SecretStore::Result::NotFound) {
                    // The store lost it: the mark points nowhere.
                    QSettings *settings = tradeSettings;
                    // Both values are read again because another login may have been saved since
                    // the request; its mark must stay.
                    if (settings && settings->value(userKey).toString() == user
                        && settings->value(passwordKey).toString() == rememberedPasswordMark) {
                        settings->remove(passwordKey);
                        settings->sync();
                    }
                } else {
                    qDebug().noquote() << "The remembered password could not be read:" << r.error;
                }
            });
        }
    } else if (!stored.isEmpty()) {
        // An older file's password, plain or scrambled: used once, never
        // left in the file.
        if (stored.startsWith(legacyMark))
            pass = decodeLegacyPassword(stored.mid(legacyMark.size()), s->value(legacyKeyKey).toString().toLatin1());
        else
            pass = stored;
        // From here on the old password exists only in the form. It reaches SecretStore when
        // saveRememberedLogin runs with the box still ticked.
        s->remove(passwordKey);
        s->sync();
    }
    userEdit->setText(user);
    passwordEdit->setText(pass);
    // Filling the form writes nothing back.
    const QSignalBlocker quiet(rememberBox);
    // Ticked as soon as a name or a password was saved. Without the blocker, a change to unticked
    // would run forgetRememberedLogin, and a change to ticked would write the name.
    rememberBox->setChecked(!user.isEmpty() || !stored.isEmpty());
}

// Remembers where inside the window it was gripped. With the window at (100, 50) and a press at
// (130, 70) the offset is (30, 20); a move to (200, 100) then puts the window at (170, 80).
// Presses that a child such as a button or an edit field accepts do not arrive here.
void LoginWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        dragOffset = event->globalPos() - pos();
    }
    QWidget::mousePressEvent(event);
}

void LoginWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        move(event->globalPos() - dragOffset);
    QWidget::mouseMoveEvent(event);
}

// The release of any button ends the drag, not just that of the left one.
void LoginWindow::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    QWidget::mouseReleaseEvent(event);
}
