#pragma once

// The backend of a program built without a browser engine: a grey
// placeholder saying "网页插件不可用". navigate only remembers the address;
// scripts and messages go nowhere.

#include "browserbackend.h"

#include <QPointer>

#include <QLabel>

class NullBrowserBackend : public BrowserBackend
{
    Q_OBJECT
public:
    explicit NullBrowserBackend(QObject *parent = nullptr);

    void create(QWidget *host) override;
    QWidget *widget() const override;
    void navigate(const QUrl &url) override;
    void runScript(const QString &script) override;
    void postMessageJson(const QString &json) override;
    QUrl documentUrl() const override;
    void setBounds(const QRect &devicePixels) override;

    QUrl lastUrl() const { return storedUrl; }

private:
    QPointer<QLabel> placeholder;
    QUrl storedUrl;
};
