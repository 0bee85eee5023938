// The login flow and the account link: the web-API login, the link's
// packets and state reports, the client-information and chat lines, the
// data-date labels, the token links to the web site and the pop-up after
// the login.

#include "mainwindow.h"

#include "clock.h"
#include "configpage.h"
#include "custompage.h"
#include "globals.h"
#include "limituprow.h"
#include "marketdatacenter.h"
#include "marketpage.h"
#include "monitor.h"
#include "netcomm.h"
#include "prompts.h"
#include "serverendpoints.h"
#include "skinstyle.h"
#include "stocksqlmng.h"
#include "topbar.h"
#include "webapistate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>
#include <QtDebug>

#include <algorithm>

bool chatDisplayOn = false;

namespace {

const qint64 loginClickGapMs = 2000;
const int chatAnswerTimeoutMs = 10000;

QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString serverDayText(quint32 secs)
{
    return dayText(Clock::fromSecs(secs).date());
}

QDate firstRowDate(const QString &sql)
{
    QSqlQuery query(stockDb);
    if (!query.exec(sql) || !query.next())
        return QDate();
    return QDate::fromString(query.value(0).toString(), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// ---------------------------------------------------------------------------
// The login button

void MainWindow::showmain()
{
    if (autoUpdateRunning) {
        emit loginmsg(QStringLiteral("正在自动更新模型数据，请稍候..."), 0);
        return;
    }
    if (loginInProgress) {
        emit loginmsg(QStringLiteral("正在登录中，请稍候..."), 0);
        return;
    }
    // Clicked inside another request's wait (the start-up model list's, the
    // skipped start-up update's): the login could not go out now, so it goes
    // once everything running then has ended.
    if (deferWhileRequestWaits(QStringLiteral("login"),
                               [this] {
                                   loginWindow.setLoggingIn(true);
                                   showmain();
                               },
                               false)) {
        emit loginmsg(QStringLiteral("正在等待数据请求结束，随后登录..."), 0);
        return;
    }
    // Monotonic: a wall clock set back must not refuse every click until it catches up.
    const qint64 now = Clock::monotonicMs();
    if (lastLoginAttemptMs >= 0 && now - lastLoginAttemptMs < loginClickGapMs) {
        emit loginmsg(QStringLiteral("操作过快，请稍候再试..."), 0);
        loginWindow.setLoggingIn(false);
        return;
    }
    lastLoginAttemptMs = now;
    loginInProgress = true;
    loginUserName = loginWindow.userName();
    loginPassword = loginWindow.password();
    monitor->getdatas(webKindLogin); // direct: reports on the status line itself
    loginInProgress = false;
    resumeDeferredActions();
    if (shutDown)
        return;
    if (!webLoginSucceeded) {
        loginWindow.setLoggingIn(false);
        qDebug() << "验证失败:";
        return;
    }
    reconnecting = false;
    loggedInElsewhere = false;
    loginReplyGivenUp = false;
    if (accountHost.isEmpty()) {
        loginFailed(QStringLiteral("未选择账户服务器"));
        return;
    }
    // The login goes on in shownetinfo (connected) and netready (kind 67).
    accountLink->connectServer(accountHost);
}

void MainWindow::loginFailed(const QString &reason)
{
    emit loginmsg(reason, 0);
    loginWindow.setLoggingIn(false);
}

// The server took the link and the client line, and sent no login reply
// within the time-out: waited for no longer. The link is ended. Before the
// login completed the user gets 登录 back with the reason; on a reconnect
// the end is a drop like any other (已断开, the question again).
void MainWindow::onLoginReplyTimeout()
{
    if (loggedIn || closing || shutDown || !accountLink->isConnected())
        return;
    qWarning("account link: no login reply within %d ms; the link is ended", loginReplyTimeoutMs);
    if (loginCompleted) {
        accountLink->disconnectServer();
        return;
    }
    loginReplyGivenUp = true;
    accountLink->disconnectServer();
    loginFailed(QStringLiteral("账户服务器没有应答，请重新登录"));
}

// ---------------------------------------------------------------------------
// Link state

void MainWindow::shownetinfo(tools type, const QString &info, int kinds)
{
    if (type != linkReport)
        return;
    switch (kinds) {
    case 1:
        loggedIn = false;
        break;
    case 2:
        connectionLabel->setText(info);
        if (!reconnecting)
            emit loginmsg(info, 0);
        sendClientInfo();
        // The login (or the reconnect) goes on with the server's reply.
        if (!loggedIn)
            loginReplyTimer->start(loginReplyTimeoutMs);
        break;
    case 3:
        connectionLabel->setText(info);
        break;
    case 8:
        loginReplyTimer->stop();
        if (closing || shutDown || loggedInElsewhere)
            return;
        if (loginReplyGivenUp) {
            // Ended for want of a reply: the login window says why.
            loginReplyGivenUp = false;
            connectionLabel->setText(info);
            return;
        }
        onLinkLost(info);
        break;
    default:
        break;
    }
}

void MainWindow::showQuoteStreamInfo(tools type, const QString &info, int kinds)
{
    if (type != linkReport || closing || shutDown)
        return;
    if (kinds == 8 && !wjfRealtimeEnabled)
        statusBar()->showMessage(info);
    else if (kinds == 2 || kinds == 8)
        statusBar()->clearMessage();
}

void MainWindow::onLinkLost(const QString &info)
{
    // A login reply kept for the end of a request came over the link that is gone.
    dropDeferredAction(QStringLiteral("loginReply"));
    connectionLabel->setText(info);
    loggedIn = false;
    chatSending = false;
    if (linkQuestionPending)
        return;
    // Asked from the event loop: this report comes from inside the socket's
    // own state change, where neither a box nor a new connection belongs.
    linkQuestionPending = true;
    QTimer::singleShot(0, this, [this, info] {
        linkQuestionPending = false;
        if (!closing && !shutDown && !loggedInElsewhere && !accountLink->isConnected())
            askToReconnect(info);
    });
}

void MainWindow::askToReconnect(const QString &info)
{
    QWidget *parent = loginCompleted ? static_cast<QWidget *>(this) : &loginWindow;
    const bool retry = Prompts::instance().confirm(parent, QStringLiteral("网络断开"), QStringLiteral("点击重新连接！"));
    if (closing || shutDown)
        return;
    if (!retry) {
        // No reconnect runs any more.
        reconnecting = false;
        // Before the login completed the user must be able to try again.
        if (!loginCompleted)
            loginFailed(QStringLiteral("网络断开：") + info);
        return;
    }
    // Only a completed login is restored; before that the whole login
    // reply still has to run.
    reconnecting = loginCompleted;
    accountLink->connectServer(accountHost);
}

void MainWindow::sendClientInfo()
{
    if (loginMobile.isEmpty())
        loginMobile = QStringLiteral("20025374952");
    outgoingBody = "67 " + loginUserName.value().toUtf8() + ' ' + loginMobile.toUtf8() + " ddwkget "
                   + QByteArray::number(loginRole);
    accountLink->sendData(outgoingBody);
}

// ---------------------------------------------------------------------------
// Packets

void MainWindow::netready()
{
    const NetPacketHeader header = netPacketHeader;
    const QByteArray body = netBody;
    netBody.clear();
    switch (header.kind) {
    case netKindChat:
        accountLink->sendData(outgoingBody);
        // The body is out: heartbeats go on.
        chatSending = false;
        chatTimer->stop();
        break;
    case netKindChatLine:
        if (chatDisplayOn)
            appendChatLine(body);
        chatSending = false;
        break;
    case netKindTime: {
        newestDataDate = serverDayText(header.time);
        dataDateLabel->setText(QStringLiteral(" 当前数据：") + currentDataDate.value() + QStringLiteral(" 最新数据：")
                               + newestDataDate);
        markNewDataAvailable();
        if (announcementLines.size() > 1) {
            const int at = QRandomGenerator::global()->bounded(announcementLines.size() - 1);
            marketPage->newsLabel->setText(announcementLines.at(at).toHtmlEscaped());
        }
        break;
    }
    case netKindLogin:
        loginReplyTimer->stop();
        if (header.flag != 0) {
            onLoggedInElsewhere();
        } else if (!deferWhileRequestWaits(QStringLiteral("loginReply"),
                                           [this, time = header.time, link = accountLink->link()] {
                                               onLoginReply(time, link);
                                           },
                                           false)) {
            // Inside another request's wait its own requests could not run:
            // it is handled when that ends.
            onLoginReply(header.time, accountLink->link());
        }
        break;
    default:
        break;
    }
}

void MainWindow::onLoggedInElsewhere()
{
    dropDeferredAction(QStringLiteral("loginReply"));
    loggedInElsewhere = true;
    loggedIn = false;
    chatSending = false;
    accountLink->disconnectServer();
    // A logout: the quote stream stops too, or it would go on reconnecting.
    emit marketServerDisconnectRequested();
    const QString text = QStringLiteral("有用户在其它地方登录，请检查！");
    emit loginmsg(text, 0);
    if (!loginCompleted) {
        loginWindow.setLoggingIn(false);
        return;
    }
    // The login window is gone: say it here.
    connectionLabel->setText(QStringLiteral("已在其它地方登录"));
    Prompts::instance().warning(this, QStringLiteral("提示"), text);
}

void MainWindow::appendChatLine(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body);
    QString line;
    if (!chatNickname.isEmpty() && text.contains(chatNickname)) {
        QString escaped = text.toHtmlEscaped();
        escaped.replace(chatNickname.toHtmlEscaped(), QStringLiteral("我"));
        line = QStringLiteral("<div style='color: #0099ff; line-height: 150%;'>") + escaped + QStringLiteral("</div>");
    } else {
        line = QStringLiteral("<div style='color: #101010; line-height: 150%;'>") + text.toHtmlEscaped()
               + QStringLiteral("</div>");
        if (tipSoundEnabled == 1)
            emit sendsound(0);
    }
    QTextEdit *display = configPage->chatDisplay;
    QScrollBar *bar = display->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum() - 10;
    display->append(line);
    if (atEnd) {
        display->moveCursor(QTextCursor::End);
        display->ensureCursorVisible();
    }
}

void MainWindow::sendchats(const QString &text)
{
    if (!loggedIn || text.isEmpty())
        return;
    chatSending = true;
    outgoingBody = "62 " + chatNickname.toUtf8() + ' ' + text.toUtf8();
    netPacketHeader = NetPacketHeader();
    netPacketHeader.kind = netKindChat;
    netPacketHeader.length = quint32(outgoingBody.size());
    if (!accountLink->sendHeader())
        chatSending = false;
    else
        chatTimer->start(chatAnswerTimeoutMs);
    configPage->chatDisplay->moveCursor(QTextCursor::End);
    configPage->chatInput->clear();
}

// ---------------------------------------------------------------------------
// The login reply

QString MainWindow::adjustStartDateFor(const QString &stored, const QDate &xdxrMax, const QDate &shareMax,
                                       const QString &repair, const QDate &today)
{
    if (!repair.isEmpty())
        return repair;
    QDate start = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
    if (!start.isValid()) {
        start = xdxrMax;
        if (shareMax.isValid() && (!start.isValid() || shareMax > start))
            start = shareMax;
    }
    // An event is listed once announced, dated with its ex-rights day, which
    // may lie weeks ahead (or anywhere, in a wrong reply): asked from the day
    // after it, the events announced later for the days between would never
    // come. The request never starts after today; events known already come
    // again and are updated, not added.
    if (start.isValid())
        return dayText(std::min(start.addDays(1), today));
    return QStringLiteral("%1-01-01").arg(today.year(), 4, 10, QLatin1Char('0'));
}

QString MainWindow::readAdjustStartDate() const
{
    const QString stored = tradeSettings->value(QStringLiteral("Data/AdjustLastUpdateDate")).toString();
    QDate xdxr;
    QDate share;
    // The GUI thread's own connection (the database thread has its own).
    if (!QDate::fromString(stored, QStringLiteral("yyyy-MM-dd")).isValid() && stockDb.isOpen()) {
        xdxr = firstRowDate(QStringLiteral("SELECT MAX(DATE) FROM XDXR_DATA"));
        share = firstRowDate(QStringLiteral("SELECT MAX(DATE) FROM SHARE_EVENT"));
    }
    return adjustStartDateFor(stored, xdxr, share, repairEventDate, Clock::now().date());
}

void MainWindow::onLoginReply(quint32 serverTime, quint64 link)
{
    // Each wait below runs the event loop, where the link this reply came
    // over can end (its server's machine vanished and the silence rule
    // dropped it; the drop's question was answered). A reply whose link is
    // gone logs nothing in and says nothing: the drop has asked the user,
    // and a reconnect brings a reply of its own.
    const auto linkGone = [this, link] { return shutDown || !accountLink->holds(link); };
    if (linkGone())
        return;
    monitor->getdatas(webKindSetOnline); // direct
    if (linkGone())
        return;
    loggedInElsewhere = false;
    if (reconnecting) {
        loggedIn = true;
        reconnecting = false;
        requestQuoteStream();
        connectionLabel->setText(QStringLiteral("已连接"));
        return;
    }
    if (loginCompleted)
        return; // a repeated reply changes nothing
    emit loginmsg(QStringLiteral("验证通过，登录中..."), 0);
    monitor->adjustStartDate = readAdjustStartDate();
    emit loginmsg(QStringLiteral("正在更新股票信息..."), 0);
    monitor->getdatas(webKindAdjustData); // direct; the database worker stores the data
    if (linkGone())
        return;
    connectionLabel->setText(QStringLiteral("已连接"));
    emit loginmsg(QStringLiteral("正在更新股票信息..."), 0);
    refreshAfterLogin();
    // Closed, or the link gone, while the refresh waited: no window, no
    // remembered login.
    if (linkGone())
        return;

    chatNickname = QStringLiteral("*_(*") + loginMobile.right(4) + QLatin1Char(')');
    setTradeTabVisible(true);
    syncTopBarTabs();
    marketPage->wjfToggle->setEnabled(thirdProgramEnabled == 1);

    loggedIn = true;
    loginCompleted = true;
    MarketDataCenter::instance()->setServer(marketServerHost.value(), serverEndpoints.barPort);
    pointChartPagesAtMarketServer();
    if (web2ChartEnabled && !navPluginsPending && navPage)
        QTimer::singleShot(0, navPage, [this] { navPage->reloadPlugins(); });
    checkQuoteProgramAtLogin();
    showMaximizedAndActivate();
    loginWindow.saveRememberedLogin();
    emit loginmsg(QStringLiteral("成功登录"), 1);
    requestQuoteStream();
    configPage->chatGroup->hide();
    chatDisplayOn = false;

    setSkinLink(helpLinkLabel, QStringLiteral("/blog?category_id=3"), QStringLiteral("使用说明"));
    if (!announcementLines.isEmpty() && !announcementLines.first().isEmpty())
        marketPage->newsLabel->setText(announcementLines.first().toHtmlEscaped());
    showLoginPopup();
    newestDataDate = serverDayText(serverTime);
    markNewDataAvailable();
    if (announcementLines.size() >= 2)
        setSkinLink(announcementLinkLabel, announcementLines.last(), announcementLines.at(announcementLines.size() - 2));
    bool haveToday = false;
    {
        QMutexLocker lock(&todayLimitupMutex);
        haveToday = !todayLimitupRows.empty();
    }
    if (haveToday)
        marketPage->limitUpPage->selectFirstRow();
}

QString MainWindow::tokenLink(const QString &path, const QString &text) const
{
    return QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline;\">%3</a>")
        .arg(buildTokenLoginUrl(path).toHtmlEscaped(), indexAccentColor(statusBar()), text.toHtmlEscaped());
}

QString MainWindow::buildTokenLoginUrl(const QString &path)
{
    return ::buildTokenLoginUrl(path);
}

bool MainWindow::isNewerVersion(const QString &latest, const QString &installed)
{
    const QVersionNumber newest = QVersionNumber::fromString(latest.trimmed());
    if (newest.isNull())
        return false;
    return QVersionNumber::compare(newest, QVersionNumber::fromString(installed.trimmed())) > 0;
}

QString MainWindow::installedVersion() const
{
    return installedVersionText.trimmed().isEmpty() ? QStringLiteral(KELVANE_VERSION_TEXT) : installedVersionText;
}

void MainWindow::showLoginPopup()
{
    // Only a version really newer than ours is offered; without a model
    // list there is nothing to offer.
    if (isNewerVersion(upgradeVersionText, installedVersion())) {
        popupWindow.setTitleAndButtonText(QStringLiteral("软件升级"), QStringLiteral("立即升级"));
        popupWindow.actionButton()->setProperty("action", QStringLiteral("upgrade"));
        popupWindow.loadUrl(upgradeInfoUrl);
        popupWindow.show();
        return;
    }
    if (!popupEnabled || popupId == shownPopupId)
        return;
    shownPopupId = popupId;
    tradeSettings->setValue(QStringLiteral("Setup/popmsg"), popupId);
    popupEnabled = false;
    popupWindow.setTitleAndButtonText(QStringLiteral("公告"), QStringLiteral("确定"));
    popupWindow.actionButton()->setProperty("action", QStringLiteral("quit"));
    popupWindow.loadUrl(popupUrl);
    popupWindow.show();
}

void MainWindow::markNewDataAvailable()
{
    if (autoUpdateRunning || newestDataDate == currentDataDate.value() || newDataNoticeShown)
        return;
    QPushButton *button = marketPage->updateButton;
    marketPage->markUpdateButton(QStringLiteral("yellow"));
    button->setText(QStringLiteral("有新数据"));
    button->setEnabled(true);
    newDataNoticeShown = true;
}
