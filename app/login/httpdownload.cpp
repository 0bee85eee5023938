#include "httpdownload.h"

#include "savefile.h"
#include "serverendpoints.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QtDebug>

#include <climits>

namespace {

const QString storagePrefix = QStringLiteral("/storage/upgrade/");
// Below the folder the downloader is given; nothing of the program lives here.
const QString packageFolderName = QStringLiteral("upgrade");
// A redirect chain longer than this is a loop, not a mirror.
constexpr int maxRedirects = 5;

const QString downloadFailedText = QStringLiteral("下载更新包出错，可重启软件后再试！");
const QString badSizeText = QStringLiteral("文件大小异常，升级中止,请使用安装包重新安装!");

} // namespace

HttpDownLoad::HttpDownLoad()
    : network(std::make_unique<QNetworkAccessManager>())
    , ownLabel(std::make_unique<QLabel>())
    , ownBar(std::make_unique<QProgressBar>())
    , labelWidget(ownLabel.get())
    , barWidget(ownBar.get())
{
}

HttpDownLoad::~HttpDownLoad()
{
    // The reply belongs to the network object; stop it before the file goes.
    if (reply) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

void HttpDownLoad::setProgressWidgets(QLabel *label, QProgressBar *bar)
{
    labelWidget = label ? label : ownLabel.get();
    barWidget = bar ? bar : ownBar.get();
}

QLabel *HttpDownLoad::label() const
{
    return labelWidget;
}

QProgressBar *HttpDownLoad::progressBar() const
{
    return barWidget;
}

QString HttpDownLoad::packageFileName(const QUrl &url)
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return QString();
    const QString host = url.host(QUrl::FullyDecoded).trimmed().toLower();
    if (host.isEmpty() || host != serverEndpoints.upgradeHost.trimmed().toLower())
        return QString();
    if (url.port() != int(serverEndpoints.upgradePort))
        return QString();

    // The path as the server will see it must be the path checked here: no
    // encoded separators, nothing left to decode, no empty segment and none
    // that begins with a dot (Qt's path normalisation empties ".*").
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (encoded.contains(QLatin1String("%2f"), Qt::CaseInsensitive)
        || encoded.contains(QLatin1String("%5c"), Qt::CaseInsensitive))
        return QString();
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char('%')) || !path.startsWith(storagePrefix))
        return QString();
    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment.startsWith(QLatin1Char('.')))
            return QString();
    }
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    const QString name = segments.last();
    return plainName.match(name).hasMatch() ? name : QString();
}

bool HttpDownLoad::isAllowedUrl(const QUrl &url)
{
    return !packageFileName(url).isEmpty();
}

QString HttpDownLoad::packageFolder(const QString &folder)
{
    return QDir(folder).filePath(packageFolderName);
}

QString HttpDownLoad::ownFolder() const
{
    if (!QDir(folder).exists() && !QDir().mkdir(folder))
        qDebug() << "文件夹创建失败！";
    const QString dir = packageFolder(folder);
    if (!QFileInfo(dir).isDir() && !QDir().mkdir(dir))
        qDebug() << "文件夹创建失败！";
    // A link here would lead the package back among the program's files.
    const QFileInfo info(dir);
    if (!info.isDir() || info.isSymLink() || info.isJunction()) {
        qDebug().noquote() << "Upgrade package folder is not a folder of its own:" << dir;
        return QString();
    }
    return dir;
}

void HttpDownLoad::startDownload(const QUrl &url, const QString &folderPath)
{
    folder = folderPath;
    reported = false;
    redirects = 0;
    begin(url);
}

void HttpDownLoad::begin(const QUrl &url)
{
    const QString name = packageFileName(url);
    if (name.isEmpty()) {
        fail(QStringLiteral("更新地址校验失败，已取消下载。"));
        return;
    }
    // Checked on every hop: the name is one plain segment (packageFileName)
    // in the package folder, and a link in its place would be followed by
    // the writer.
    const QString dir = ownFolder();
    path = dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
    if (path.isEmpty() || QFileInfo(path).isSymLink()) {
        qDebug().noquote() << "Upgrade package cannot be written there:" << (path.isEmpty() ? folder : path);
        fail(QString());
        return;
    }

    file = std::make_unique<WholeFileWriter>(path);
    if (!file->open()) {
        qDebug().noquote() << "Upgrade package cannot be written:" << path << file->errorString();
        file.reset();
        fail(QString());
        return;
    }

    QNetworkRequest request(url);
    // Every hop is checked against the rule before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(stallTimeoutMs);
    if (!extraCa.isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.setCaCertificates(tls.caCertificates() + extraCa);
        request.setSslConfiguration(tls);
    }
    reply = network->get(request);
    if (!reply) {
        fail(QStringLiteral("网络请求失败，请检查网络连接再试！"));
        return;
    }
    connect(reply, &QNetworkReply::readyRead, this, &HttpDownLoad::httpReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpDownLoad::httpFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpDownLoad::updateDataReadProgress);
}

bool HttpDownLoad::replyIsRedirect() const
{
    return reply && reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
}

void HttpDownLoad::httpReadyRead()
{
    if (!reply || !file)
        return;
    const QByteArray bytes = reply->readAll();
    // A redirect's own body is no part of the package.
    if (replyIsRedirect())
        return;
    if (!file->write(bytes)) {
        qDebug().noquote() << "Upgrade package write failed:" << path << file->errorString();
        fail(downloadFailedText);
        return;
    }
    if (file->written() > maxPackageBytes) {
        qDebug().noquote() << "Upgrade package past" << maxPackageBytes << "bytes:" << path;
        fail(badSizeText);
        return;
    }
    // Qt throttles downloadProgress: a burst that then stalls would leave the
    // bar where it was, so what is on disk is shown as well.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 expected = length.isValid() ? length.toLongLong() : -1;
    if (expected != 0)
        updateDataReadProgress(file->written(), expected);
}

void HttpDownLoad::updateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes)
{
    if (reported || replyIsRedirect())
        return;
    QProgressBar *bar = barWidget;
    QLabel *text = labelWidget;
    if (totalBytes == 0) {
        // Only a package reply announcing nothing is an anomaly; an error
        // page without a body ends as an error.
        const int status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        if (reply && status >= 200 && status < 300)
            fail(badSizeText);
        return;
    }
    if (totalBytes > maxPackageBytes) {
        qDebug() << "Upgrade package announced past" << maxPackageBytes << "bytes:" << totalBytes;
        fail(badSizeText);
        return;
    }
    downloaded = bytesRead / 1048576;
    if (totalBytes < 0) {
        // Size unknown: a busy bar and the megabytes so far.
        total = 0;
        if (bar)
            bar->setRange(0, 0);
        if (text)
            text->setText(QStringLiteral("正在下载(%1MB)").arg(downloaded));
        return;
    }
    total = totalBytes / 1048576;
    if (bar) {
        // A bar counts in int: packages past 2 GB count in coarser steps.
        qint64 read = bytesRead;
        qint64 all = totalBytes;
        while (all > INT_MAX) {
            read /= 1024;
            all /= 1024;
        }
        bar->setRange(0, int(all));
        bar->setValue(int(std::min(read, all)));
    }
    if (text) {
        text->setText(QStringLiteral("正在下载(") + QString::number(downloaded) + QStringLiteral("MB, 共")
                      + QString::number(total) + QStringLiteral("MB, 已完成")
                      + QString::number(bytesRead * 100 / totalBytes) + QStringLiteral("%)"));
    }
}

void HttpDownLoad::httpFinished()
{
    QNetworkReply *finished = reply;
    if (!finished)
        return;
    reply = nullptr;
    finished->deleteLater();
    if (reported)
        return;

    if (finished->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "Upgrade package download failed:" << finished->errorString();
        fail(downloadFailedText);
        return;
    }
    const QVariant target = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (!target.isValid()) {
        if (!file || !file->commit()) {
            qDebug().noquote() << "Upgrade package not saved:" << path << (file ? file->errorString() : QString());
            file.reset();
            fail(downloadFailedText);
            return;
        }
        file.reset();
        reported = true;
        emit downloadFinished(true);
        return;
    }

    file.reset(); // discards what was written for the redirect
    const QUrl next = finished->url().resolved(target.toUrl());
    if (!isAllowedUrl(next)) {
        fail(QStringLiteral("更新重定向地址校验失败，已取消下载。"));
        return;
    }
    if (++redirects > maxRedirects) {
        qDebug() << "Upgrade package: too many redirects";
        fail(downloadFailedText);
        return;
    }
    begin(next);
}

void HttpDownLoad::fail(const QString &text)
{
    if (reported)
        return;
    reported = true;
    if (QNetworkReply *r = reply) {
        reply = nullptr;
        disconnect(r, nullptr, this, nullptr);
        r->abort();
        r->deleteLater();
    }
    // An uncommitted file removes its temporary file.
    file.reset();
    if (!text.isNull() && labelWidget)
        labelWidget->setText(text);
    emit downloadFinished(false);
}
