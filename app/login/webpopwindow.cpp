#include "webpopwindow.h"

#include "desktopservices.h"
#include "globals.h"

#include <QBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

WebPopWindow::WebPopWindow(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowTitle(QStringLiteral("Velora·Lumora|行情笔记"));
    const double s = uiScaleFactor;
    setFixedSize(int(600 * s), int(480 * s));
    button = new QPushButton(tr("关闭"), this);
}

void WebPopWindow::setTitleAndButtonText(const QString &title, const QString &buttonText)
{
    setWindowTitle(title);
    button->setText(buttonText);
}

void WebPopWindow::loadUrl(const QString &url)
{
    if (browser)
        return;
    const double s = uiScaleFactor;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    browser = new QTextBrowser(this);
    browser->setReadOnly(true);
    // Links go to the desktop's browser, never into this one.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->document()->setDocumentMargin(0);
    browser->setFrameShape(QFrame::NoFrame);

    auto *network = new QNetworkAccessManager(this);
    connect(network, &QNetworkAccessManager::finished, this, &WebPopWindow::showReply);
    network->get(QNetworkRequest(QUrl(url, QUrl::TolerantMode)));

    layout->addWidget(browser);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, int(8 * s), 0, int(8 * s));
    row->addStretch();
    button->setMinimumWidth(int(120 * s));
    row->addWidget(button);
    row->addStretch();
    layout->addLayout(row);

    connect(browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        DesktopServices::openUrl(link);
        browser->setSource(QUrl());
    });
    connect(button, &QPushButton::clicked, this, &WebPopWindow::onActionButtonClicked);
}

void WebPopWindow::showReply(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        browser->setHtml(QStringLiteral("<h1>加载失败</h1><p>") + reply->errorString().toHtmlEscaped()
                         + QStringLiteral("</p>"));
        return;
    }
    browser->setHtml(QString::fromUtf8(reply->readAll()));
}

void WebPopWindow::onActionButtonClicked()
{
    if (button->property("action").toString() == QLatin1String("upgrade"))
        emit requestUpgrade();
    close();
}
