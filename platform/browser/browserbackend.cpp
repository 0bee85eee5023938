/*
 * Gives the abstract engine interface its constructor, which passes the owner to QObject, and its
 * destructor.
 */
#include "browserbackend.h"

BrowserBackend::BrowserBackend(QObject *parent)
    : QObject(parent)
{
}

BrowserBackend::~BrowserBackend() = default;
