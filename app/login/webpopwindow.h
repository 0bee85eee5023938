#pragma once

// A small modal dialog that shows one HTML page, fetched by a plain GET,
// with one action button under it: the announcement ("公告", "确定",
// action "quit") and the upgrade notice ("软件升级", "立即升级", action
// "upgrade"). The caller sets the title and button text, stores the action
// in the button's dynamic property "action", loads the page and shows the
// dialog. Links in the page open in the desktop's browser (web addresses
// only, DesktopServices); the page itself stays.
//
// GUI thread only.

#include <QDialog>
#include <QString>

class QNetworkReply;
class QPushButton;
class QTextBrowser;

class WebPopWindow : public QDialog
{
    Q_OBJECT
public:
    explicit WebPopWindow(QWidget *parent = nullptr);

    void setTitleAndButtonText(const QString &title, const QString &buttonText);
    // Builds the content and requests url; once per dialog. The page
    // arrives later; a failure shows "加载失败" and the error text.
    void loadUrl(const QString &url);

    // A page past this size is no announcement: the transfer stops and the
    // failure heading says so.
    static constexpr qint64 maxPageBytes = 8 * 1024 * 1024;
    // A server silent this long (no byte of the page) is given up, with the
    // failure heading; a page that keeps coming may take longer.
    static constexpr int defaultPageTimeoutMs = 15000;
    // Before loadUrl (tests shorten it).
    void setPageTimeoutMs(int ms) { pageTimeoutMs = ms; }

    QPushButton *actionButton() const { return button; }
    QTextBrowser *textBrowser() const { return browser; }

signals:
    void requestUpgrade();

public slots:
    // Emits requestUpgrade when the button's action is "upgrade"; closes
    // the dialog in every case.
    void onActionButtonClicked();

private:
    void showReply(QNetworkReply *reply);

    QPushButton *button = nullptr;
    QTextBrowser *browser = nullptr;
    int pageTimeoutMs = defaultPageTimeoutMs;
};
