#pragma once

// One synchronous JSON request to the web API's share endpoints, waiting in
// a local event loop of the calling (GUI) thread. The GUI keeps processing
// events during the wait.
//
// The token and the body (it may hold a share password) never reach the
// debug output.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// How long a share request may take before it counts as failed.
constexpr int kShareRequestTimeoutMs = 15000;

// Sends body (compact JSON; no bytes for an empty object) with method to url,
// with "Content-Type: application/json" and, for a non-empty token,
// "Authorization: Bearer <token>". GET is sent without a body; POST, PUT,
// DELETE and any other verb carry the bytes.
//
// status gets the HTTP status (0 when none arrived); reply gets the reply
// body when it is a JSON object, else stays as it was; error is set only on
// a time-out ("timeout"), a network error or a success status whose body is
// neither empty nor a JSON object ("服务器返回的数据无法识别"). True only for
// an answer that never left the link silent for timeoutMs, without a
// network error, with a status from 200 to 299 and a readable body.
bool sendShareRequest(const QString &url, const QByteArray &method, const QJsonObject &body,
                      const QByteArray &token, QJsonObject &reply, int &status, QString &error,
                      int timeoutMs = kShareRequestTimeoutMs);
