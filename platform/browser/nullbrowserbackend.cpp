/*
 * Stands in for a web engine with a plain label laid over the host. Until create() has made it,
 * widget() is null and setBounds() does nothing.
 */
#include "nullbrowserbackend.h"

#include <QLabel>
#include <QWidget>

NullBrowserBackend::NullBrowserBackend(QObject *parent)
    : BrowserBackend(parent)
{
}

void NullBrowserBackend::create(QWidget *host)
{
    // A repeated call keeps the first label and emits no second ready.
    if (placeholder)
        return;
    placeholder = new QLabel(QStringLiteral("网页插件不可用"), host);
    placeholder->setObjectName(QStringLiteral("browserPlaceholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet(QStringLiteral("QLabel#browserPlaceholder{background:#808080;color:#f0f0f0;}"));
    placeholder->setGeometry(host->rect());
    placeholder->show();
    emit ready();
}

QWidget *NullBrowserBackend::widget() const
{
    return placeholder;
}

void NullBrowserBackend::navigate(const QUrl &url)
{
    storedUrl = url;
}

void NullBrowserBackend::runScript(const QString &)
{
}

void NullBrowserBackend::postMessageJson(const QString &)
{
}

QUrl NullBrowserBackend::documentUrl() const
{
    // The placeholder shows no document.
    return QUrl();
}

void NullBrowserBackend::setBounds(const QRect &devicePixels)
{
    if (!placeholder)
        return;
    // Bounds arrive in device pixels, widgets are placed in logical ones: at ratio 1.5, 300x150 at
    // (30,60) becomes 200x100 at (20,40).
    const qreal ratio = placeholder->parentWidget() ? placeholder->parentWidget()->devicePixelRatioF() : 1.0;
    placeholder->setGeometry(QRect(devicePixels.topLeft() / ratio, devicePixels.size() / ratio));
}
