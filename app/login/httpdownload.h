#pragma once

// Downloads one upgrade package over HTTPS into a folder, shows the
// progress in a label and a progress bar, and reports the outcome once per
// download with downloadFinished.
//
// Only the upgrade storage is trusted (isAllowedUrl): https, the host and
// port of Server/upgrade and Server/upgradeport (serverendpoints.h), a
// normalised path under "/storage/upgrade/" and a plain file name. The rule
// is checked before the download and again before a redirect is followed.
// TLS is verified as for any site.
//
// The package's name comes from the server, so it never lands among the
// program's own files: every package goes to the folder "upgrade" below
// the folder it is given (packageFolder), whatever its name, and the path
// is checked to stay there on every hop. A package named like the upgrade
// program, the browser engine or the settings is then just a file in that
// folder. The bytes go to a temporary file beside the package, renamed over
// it only when the download is complete: a failure leaves no half package
// under the real name, and an older package of that name stays until the
// new one is whole. Nothing here starts the package.
//
// The main window makes one object per download and hands it the label and
// progress bar of its progress box. GUI thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <memory>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class WholeFileWriter;

class HttpDownLoad : public QObject
{
    Q_OBJECT
public:
    HttpDownLoad();
    ~HttpDownLoad() override;

    // The address rule of the upgrade storage, including the file name.
    static bool isAllowedUrl(const QUrl &url);
    // The name a package from url is saved under (letters, digits, ".",
    // "-", "_"); empty when url fails the rule.
    static QString packageFileName(const QUrl &url);

    // The folder packages for folder go to: "upgrade" below it.
    static QString packageFolder(const QString &folder);

    // Starts downloading url into packageFolder(folder); folder and the
    // package folder are made when missing, one level each.
    void startDownload(const QUrl &url, const QString &folder);

    // The label and progress bar to write to; not owned. Without them the
    // object writes to its own, which nobody sees.
    void setProgressWidgets(QLabel *label, QProgressBar *bar);
    QLabel *label() const;
    QProgressBar *progressBar() const;
    // The package's path of the current or last download, always in
    // packageFolder().
    QString filePath() const { return path; }

    // Tests only: certificates trusted in addition to the system's (the
    // tests' own certificate authority). Verification stays on.
    void setExtraCaCertificates(const QList<QSslCertificate> &certificates) { extraCa = certificates; }

    // A package past any real one is refused (announced or as it arrives),
    // before it fills the disk; a transfer silent for the stall time ends
    // as failed instead of holding the progress box for ever.
    static constexpr qint64 defaultMaxPackageBytes = qint64(8) << 30;
    static constexpr int defaultStallMs = 60000;
    // Tests only: smaller limits.
    void setLimits(qint64 maxBytes, int stallMs)
    {
        maxPackageBytes = maxBytes;
        stallTimeoutMs = stallMs;
    }

signals:
    // true: the package is on disk under filePath(). Once per download.
    void downloadFinished(bool ok);

public slots:
    void httpReadyRead();
    void httpFinished();
    void updateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes);

private:
    void begin(const QUrl &url);
    // Ends the download as failed: stops the reply, drops the temporary
    // file, shows text (unless null) and reports false once.
    void fail(const QString &text);
    bool replyIsRedirect() const;
    // The package folder, made when missing; empty (with a debug line) when
    // it is not a plain folder directly below the given one.
    QString ownFolder() const;

    std::unique_ptr<QNetworkAccessManager> network;
    QPointer<QNetworkReply> reply;
    std::unique_ptr<WholeFileWriter> file;
    QString folder;
    QString path;
    std::unique_ptr<QLabel> ownLabel;
    std::unique_ptr<QProgressBar> ownBar;
    QPointer<QLabel> labelWidget;
    QPointer<QProgressBar> barWidget;
    qint64 downloaded = 0; // megabytes received, as last shown
    qint64 total = 0;      // megabytes expected, as last shown
    int redirects = 0;
    bool reported = false;
    QList<QSslCertificate> extraCa;
    qint64 maxPackageBytes = defaultMaxPackageBytes;
    int stallTimeoutMs = defaultStallMs;
};
