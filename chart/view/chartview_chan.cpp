// The Chan-theory switches and style of a view and its analysis requests to
// the outside analysis service.

#include "chanbars.h"
#include "chanrequest.h"
#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "graphiccache.h"
#include "kchartwidget.h"
#include "prompts.h"
#include "silencetimeout.h"
#include "xdxradjust.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QVariant>

namespace {

const char *const TimedOutProperty = "chanTimedOut";
const char *const TooLargeProperty = "chanTooLarge";

// Said last by each caller: the box runs a nested loop, so the views are
// already in the state the user chose when it opens.
void warnUnsaved(QWidget *parent, const QString &what, const QString &error)
{
    Prompts::instance().warning(parent, QStringLiteral("提示"), what + QStringLiteral("未能保存：") + error);
}

} // namespace

// --- Switches and style ----------------------------------------------------------

void ChartView::applyChanFlags()
{
    if (!indicatorController)
        return;
    const ChanTheoryFlags &f = chanFlags;
    indicatorController->setChanTheoryFlags(f.enabled && f.showFractals, f.enabled && f.showBis,
                                            f.enabled && f.showSegments, f.enabled && f.showBiHubs,
                                            f.enabled && f.showSegmentHubs);
    indicatorController->rebuildMainIndicators();
}

void ChartView::setChanTheoryFlags(const ChanTheoryFlags &flags, bool save)
{
    chanFlags = flags;
    QString error;
    const bool saved = !save || saveChanTheoryFlags(flags, &error);
    applyChanFlags();
    if (!saved)
        warnUnsaved(this, QStringLiteral("缠论开关"), error);
}

void ChartView::setChanTheoryStyle(const ChanTheoryStyle &style, bool save)
{
    chanStyle = style;
    QString error;
    const bool saved = !save || saveChanTheoryStyle(style, &error);
    if (indicatorController) {
        indicatorController->setChanTheoryStyle(style.fractalTopTextColor, style.fractalBottomTextColor,
                                                style.biColor, style.biWidth, style.biPenStyle, style.segmentUpColor,
                                                style.segmentDownColor, style.segmentWidth, style.segmentPenStyle,
                                                style.biHubColor, style.segmentHubColor);
        indicatorController->rebuildMainIndicators();
    }
    if (!saved)
        warnUnsaved(this, QStringLiteral("缠论样式"), error);
}

void ChartView::setChanGlobalEnabled(bool enabled, bool broadcast)
{
    const bool was = chanFlags.enabled;
    chanFlags.enabled = enabled;
    QString error;
    bool saved = true;
    if (broadcast) {
        // The stored show switches are the user's latest choice; this view's
        // copy may be older. Only the master switch changes there.
        ChanTheoryFlags stored = loadChanTheoryFlags();
        stored.enabled = enabled;
        saved = saveChanTheoryFlags(stored, &error);
        const QVector<QPointer<ChartView>> views = chartViewRegistry;
        for (const QPointer<ChartView> &view : views) {
            if (view && view != this)
                view->setChanGlobalEnabled(enabled, false);
        }
    }
    applyChanFlags();
    if (enabled != was)
        emit chanGlobalEnabledChanged(enabled);
    if (!saved)
        warnUnsaved(this, QStringLiteral("缠论总开关"), error);
}

// --- Analysis requests -------------------------------------------------------------

int ChartView::chanAdjustType() const
{
    const int type = chart ? chart->currentAdjustType() : 0;
    return type == 1 || type == 2 ? type : 0;
}

QString ChartView::rightsText(int day) const
{
    QString text;
    for (const XdxrEvent &e : exRightsEvents) {
        if (day > 0 && parseDateKey(e.date) > day)
            continue;
        text += e.date + QLatin1Char(',') + QString::number(e.bonusRatio, 'g', 12) + QLatin1Char(',')
                + QString::number(e.cashDividend, 'g', 12) + QLatin1Char(',') + QString::number(e.rationRatio, 'g', 12)
                + QLatin1Char(',') + QString::number(e.rationPrice, 'g', 12) + QLatin1Char(';');
    }
    return text;
}

bool ChartView::chanAnswerFitsPrices(const QJsonObject &meta) const
{
    const QJsonValue stood = meta.value(QStringLiteral("rights"));
    const int type = chanAdjustType();
    if (type == AdjustNone || !stood.isString())
        return true;
    // Forward prices of every bar move with each event the cursor reaches;
    // backward ones only after an event, so an analysis keeps to those up
    // to its own last day.
    const int day = type == AdjustForward ? cursorDayKey() : meta.value(QStringLiteral("rights_day")).toInt();
    return rightsText(day) == stood.toString();
}

QJsonObject ChartView::buildChanRequestBody() const
{
    // The bars up to the cursor: the analysis of a replay knows no later one.
    return ChanRequest::buildBody(m_code, periodSeconds(), cutBars());
}

void ChartView::setChanRequestTimeout(int ms)
{
    chanTimeoutMs = ms > 0 ? ms : ChanRequest::DefaultTimeoutMs;
}

void ChartView::showChanMessage(const QString &text)
{
    Prompts::instance().information(this, tr("提示"), text);
}

void ChartView::requestChanAnalysis()
{
    if (!chanFlags.enabled) {
        showChanMessage(QStringLiteral("缠论总开关已关闭，按 Tab 可重新开启。"));
        return;
    }
    if (m_code.trimmed().isEmpty()) {
        showChanMessage(QStringLiteral("当前图表没有有效股票代码，无法发送缠论分析请求。"));
        return;
    }
    const int seconds = periodSeconds();
    if (seconds <= 0) {
        showChanMessage(QStringLiteral("当前周期暂不支持缠论分析请求。"));
        return;
    }
    const QJsonObject body = buildChanRequestBody();
    const QJsonArray sent = body.value(QStringLiteral("bars")).toArray();
    if (sent.isEmpty()) {
        showChanMessage(QStringLiteral("当前图表没有可发送的数据。"));
        return;
    }

    // The bars of the adjust type on screen, so the answer's prices fit the
    // candles it is drawn over.
    ChanRequestState state;
    state.code = storeCode();
    state.periodId = m_periodId;
    state.adjustType = chanAdjustType();
    state.windowHash = chanWindowHash(state.code, seconds, state.adjustType, cutBars());
    const QString url = ChanRequest::serviceUrl();
    state.meta = buildChanRequestMeta(url, m_code, m_periodId, state.adjustType, seconds, sent, state.windowHash);
    // The answer's prices are those of the bars sent: adjusted over the
    // ex-rights events up to the cursor.
    const int day = cursorDayKey();
    state.meta.insert(QStringLiteral("rights_day"), day);
    state.meta.insert(QStringLiteral("rights"), rightsText(day));
    state.dataVersion = sent.last().toObject().value(QStringLiteral("ts")).toVariant().toLongLong();

    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    auto *manager = new QNetworkAccessManager(this);
    QNetworkReply *reply = manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(TimedOutProperty, true);
        reply->abort();
    });
    // An oversized answer is cut off instead of being held in memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > ChanRequest::MaxReplyBytes || total > ChanRequest::MaxReplyBytes) {
            reply->setProperty(TooLargeProperty, true);
            reply->abort();
        }
    });
    // The view is the context: a closed view takes its manager and replies
    // along and is never called back.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, manager, timer, state] { onChanAnalysisReply(reply, manager, timer, state); });
    timer->start(chanTimeoutMs);
    restartOnTraffic(reply, timer);
}

void ChartView::onChanAnalysisReply(QNetworkReply *reply, QNetworkAccessManager *manager, QTimer *timer,
                                    const ChanRequestState &state)
{
    timer->stop();
    const bool timedOut = reply->property(TimedOutProperty).toBool();
    const bool tooLarge = reply->property(TooLargeProperty).toBool();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    QJsonParseError parseError;
    QJsonDocument doc;
    if (!timedOut && !tooLarge && error == QNetworkReply::NoError)
        doc = QJsonDocument::fromJson(reply->readAll(), &parseError);
    reply->deleteLater();
    manager->deleteLater();

    if (timedOut) {
        showChanMessage(QStringLiteral("缠论分析请求超时。"));
        return;
    }
    if (tooLarge) {
        showChanMessage(QStringLiteral("缠论分析返回内容无效。"));
        return;
    }
    if (error != QNetworkReply::NoError) {
        showChanMessage(QStringLiteral("缠论分析请求失败：") + errorText);
        return;
    }
    // More of anything than the bars it was asked about would be drawn on
    // every paint, and again at every showing of the stock once stored.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject() || !ChanRequest::isAnalysis(doc.object())
        || !chanAnswerFitsBars(doc.object(), state.meta.value(QStringLiteral("bar_count")).toInt())) {
        showChanMessage(QStringLiteral("缠论分析返回内容无效。"));
        return;
    }
    const QJsonObject answer = doc.object();

    if (graphicCache) {
        // The earlier analysis of the group goes only now that a new one is
        // here to replace it, and only once the new one is stored.
        GraphicCacheEntry entry;
        entry.cacheKey = chanCacheKey(state.code, state.periodId, state.adjustType, state.windowHash);
        entry.category = ChanRequest::Category;
        entry.symbol = state.code;
        entry.periodId = state.periodId;
        entry.adjustType = state.adjustType;
        entry.sourceId = ChanRequest::SourceId;
        entry.dataVersion = state.dataVersion;
        entry.windowHash = state.windowHash;
        entry.requestMeta = state.meta;
        entry.payload = answer;
        QJsonObject render = chanTheoryFlagsToJson(chanFlags);
        render.insert(QStringLiteral("style"), chanTheoryStyleToJson(chanStyle));
        entry.renderMeta = render;
        graphicCache->replaceGroup(entry);
    }
    // Drawn only over what it was asked for, and only while the cursor
    // stands on or after its last bar (a replay stepped back meanwhile has
    // not reached it).
    if (indicatorController && state.code == storeCode() && state.periodId == m_periodId &&
        state.adjustType == chanAdjustType() && state.dataVersion <= cursorKey() &&
        chanAnswerFitsPrices(state.meta)) {
        indicatorController->setChanApiResult(answer);
        indicatorController->rebuildMainIndicators();
    }
}

bool ChartView::loadCachedChanResult()
{
    if (!graphicCache || !chart || m_code.trimmed().isEmpty() || periodSeconds() <= 0 ||
        barsForAdjustType().isEmpty())
        return false;
    GraphicCacheEntry entry;
    if (!graphicCache->findLatest(ChanRequest::Category, storeCode(), m_periodId, chanAdjustType(),
                                  ChanRequest::SourceId, &entry))
        return false;
    // Made of bars after the cursor, it would draw what the replay has not
    // reached yet.
    if (entry.dataVersion > cursorKey())
        return false;
    // One stored before answers were held to their bars is not drawn: it
    // would be drawn on every paint. A row without its meta is held to the
    // bars the view has.
    const QJsonValue asked = entry.requestMeta.value(QStringLiteral("bar_count"));
    if (!chanAnswerFitsBars(entry.payload, asked.isDouble() ? asked.toInt() : barsForAdjustType().size()))
        return false;
    if (!chanAnswerFitsPrices(entry.requestMeta))
        return false;
    if (indicatorController)
        indicatorController->setChanApiResult(entry.payload);
    return true;
}
