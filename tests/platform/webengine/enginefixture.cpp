/*
 * Drives a real browser backend inside a host widget and records what it signals. start() connects
 * the handlers before creating the view, so its first navigation is already recorded; load() and
 * waitForMessage() then run the event loop until a wanted message has been appended. Messages are
 * only appended here, so callers mark their place in the list by index. The destructor tears down
 * a backend that is still alive while the recording members exist.
 */
#include "enginefixture.h"

#include "browserbackendfactory.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QTest>

namespace {

// Windows as the program makes them: raster only, no GL visual.
const bool rasterWindows = TestSupport::runBeforeApplication([] { QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets); });

} // namespace

// The listener is installed before the greeting is posted, so a host that waits for hello can post
// at once.
const char echoPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
    "<body style=\"background:#1e90ff\">echo<script>\n"
    "window.chrome.webview.addEventListener('message', function (e) {\n"
    "  if (e.data && e.data.open) {\n"
    "    window.chrome.webview.postMessage({ opened: window.open(e.data.open) ? 1 : 0 });\n"
    "    return;\n"
    "  }\n"
    "  window.chrome.webview.postMessage({ echo: e.data });\n"
    "});\n"
    "window.chrome.webview.postMessage({ hello: location.protocol });\n"
    "</script></body></html>";

// A pixel counts when each channel is within 7 of #1e90ff, which absorbs small rendering
// differences; a null image gives 0.
double pageColourShare(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return 0;
    qint64 hits = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = line[x];
            hits += qAbs(qRed(p) - 0x1e) < 8 && qAbs(qGreen(p) - 0x90) < 8 && qAbs(qBlue(p) - 0xff) < 8;
        }
    }
    return double(hits) / (qint64(rgb.width()) * rgb.height());
}

QJsonObject parsedJson(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

Engine::~Engine()
{
    if (backend)
        tearDown(false);
}

QUrl Engine::page(const QString &name)
{
    return file(name, echoPage);
}

QUrl Engine::file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    // A short write counts as a failure too, and gives an empty URL.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QUrl();
    return QUrl::fromLocalFile(out.fileName());
}

void Engine::start()
{
    backend = createBrowserBackend(nullptr);
    // Direct, because the emitter's cancel flag must be set before the signal returns. A refused
    // address is listed in started as well.
    QObject::connect(
        backend, &BrowserBackend::navigationStarting, backend,
        [this](const QString &url, bool *cancel) {
            started << url;
            if (url.contains(QLatin1String("refused"))) {
                refused << url;
                *cancel = true;
            }
        },
        Qt::DirectConnection);
    QObject::connect(backend, &BrowserBackend::navigationCompleted, backend, [this](bool ok) { completed += ok; });
    QObject::connect(backend, &BrowserBackend::messageReceived, backend,
                     [this](const QString &json, const QUrl &source) { messages.append({json, source}); });
    QObject::connect(backend, &BrowserBackend::newWindowRequested, backend,
                     [this](const QString &url) { newWindows << url; });
    host->resize(480, 320);
    backend->create(host.get());
    host->show();
}

bool Engine::load(const QUrl &url, const char *key, QJsonObject *out)
{
    // Taken before navigating, so an older message with the same key cannot satisfy the wait.
    const int from = messages.size();
    backend->navigate(url);
    return waitForMessage(key, from, out);
}

bool Engine::waitForMessage(const char *key, int from, QJsonObject *out)
{
    const bool got = QTest::qWaitFor(
        [&] {
            for (int i = from; i < messages.size(); ++i) {
                if (parsedJson(messages.at(i).first).contains(QLatin1String(key)))
                    return true;
            }
            return false;
        },
        60000);
    // On a timeout out is left untouched; otherwise it gets the first match at or after from.
    for (int i = from; got && i < messages.size(); ++i) {
        const QJsonObject o = parsedJson(messages.at(i).first);
        if (o.contains(QLatin1String(key))) {
            *out = o;
            break;
        }
    }
    return got;
}

void Engine::tearDown(bool hostFirst)
{
    if (hostFirst)
        host.reset();
    delete backend;
    backend = nullptr;
    host.reset();
    // processEvents() alone does not run deleteLater() deletions when no event loop is running, so
    // they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
