#include "webpopwindow.h"

#include "desktopservices.h"
#include "globals.h"
#include "inerttextdocument.h"
#include "outsidehtml.h"

#include <QBoxLayout>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

namespace {

const QString failedHeading = QStringLiteral("<h1>加载失败</h1><p>");

// A page from the network shown as text: nothing it names is read or looked
// for, neither on this machine nor on a share (an image, a style sheet).
class PageBrowser : public QTextBrowser
{
public:
    explicit PageBrowser(QWidget *parent)
        : QTextBrowser(parent)
    {
        blankImagesIn(document());
    }

    QVariant loadResource(int type, const QUrl &name) override
    {
        Q_UNUSED(name)
        return InertTextDocument::blankResource(type);
    }
};

} // namespace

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

    browser = new PageBrowser(this);
    browser->setReadOnly(true);
    // Links go to the desktop's browser, never into this one.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->document()->setDocumentMargin(0);
    browser->setFrameShape(QFrame::NoFrame);

    // The address comes from the server: only a web page is fetched, never
    // a file of this machine or a share (the network client reads file:).
    const QUrl page(url, QUrl::TolerantMode);
    if (DesktopServices::isWebUrl(page)) {
        auto *network = new QNetworkAccessManager(this);
        connect(network, &QNetworkAccessManager::finished, this, &WebPopWindow::showReply);
        QNetworkRequest request(page);
        // Measured from the last byte: a slow page that keeps coming shows.
        request.setTransferTimeout(pageTimeoutMs);
        QNetworkReply *reply = network->get(request);
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            if ((received > maxPageBytes || total > maxPageBytes) && !reply->property("tooLarge").toBool()) {
                reply->setProperty("tooLarge", true);
                reply->abort();
            }
        });
    } else {
        qDebug().noquote() << "Pop-up page not loaded (only http and https):" << page.toString(QUrl::RemoveUserInfo);
        browser->setHtml(failedHeading + QStringLiteral("只能打开网页地址（http、https）。</p>"));
    }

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
    if (reply->property("tooLarge").toBool()) {
        browser->setHtml(failedHeading + QStringLiteral("页面超过 %1 MB，未显示。</p>").arg(maxPageBytes >> 20));
        return;
    }
    // Only the transfer time-out cancels this request.
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        browser->setHtml(failedHeading + QStringLiteral("服务器 %1 秒无应答。</p>").arg(qMax(1, pageTimeoutMs / 1000)));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        browser->setHtml(failedHeading + reply->errorString().toHtmlEscaped()
                         + QStringLiteral("</p>"));
        return;
    }
    browser->setHtml(boundedOutsideHtml(QString::fromUtf8(reply->readAll())));
}

void WebPopWindow::onActionButtonClicked()
{
    if (button->property("action").toString() == QLatin1String("upgrade"))
        emit requestUpgrade();
    close();
}
