#pragma once

#include "klinedata.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The pieces of a Chan analysis request that need no view: the body sent to
// the analysis service, the meta kept with its answer, the window hash and
// the graphic-cache key. Plain functions.
namespace ChanRequest {

// The service's address unless "ChanApi/ServiceUrl" names another.
const QString DefaultServiceUrl = QStringLiteral("http://127.0.0.1:8000/v1/analyze/single");
// What the stored rows are tagged with.
const QString Category = QStringLiteral("chan");
const QString SourceId = QStringLiteral("chan_api_v1");
// Answers above this many bytes are refused unread.
constexpr qint64 MaxReplyBytes = 8 * 1024 * 1024;
constexpr int DefaultTimeoutMs = 15000;

// The http or https address in "ChanApi/ServiceUrl" of config_chart.ini, the
// default when it is absent or no such address.
QString serviceUrl();

// "front" for 1, "back" for 2, "none" otherwise.
QString adjustTypeText(int adjustType);

// The body: "symbol", "freq", an empty "config" and one "bars" element per
// bar with a positive time key, oldest first.
QJsonObject buildBody(const QString &code, int periodSeconds, const KLineList &bars);

// An answer is an analysis when it holds at least one of the lists the
// overlays draw ("bis", "segments", "bi_hubs", "segment_hubs", "hubs",
// "fractals") as a list; an error object or an empty one is not, and must
// not take the place of a stored analysis.
bool isAnalysis(const QJsonObject &answer);

} // namespace ChanRequest

// Period id to the service's frequency text ("1m" … "1Y", else "unknown").
QString periodFreqText(int periodId);

// SHA-1 (40 lower-case hex digits) of the code, period, adjust type and the
// bars with a positive time key, prices written with 15 significant digits.
QString chanWindowHash(const QString &code, int periodSeconds, int adjustType, const KLineList &bars);

// "chan|<code>|<period id>|<adjust text>|chan_api_v1|<hash>"; one key per
// stock, period, adjust type and window of bars.
QString chanCacheKey(const QString &code, int periodId, int adjustType, const QString &windowHash);

// What was asked, kept with the answer; "first_ts" and "last_ts" only with bars.
QJsonObject buildChanRequestMeta(const QString &url, const QString &code, int periodId, int adjustType,
                                 int periodSeconds, const QJsonArray &bars, const QString &windowHash);
