#pragma once

// Test-side control of the stand-in quote library (fakestockdll/): installs
// a copy as "<dir>/Stock.dll" and drives its Fake* exports through a second
// QLibrary handle on the same file, which shares the loaded instance.
// Programs using it call kelvane_use_fake_stockdll() in their CMake file.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <memory>

class FakeStockDll
{
public:
    // Copies the stand-in (the variant without "Stop" when asked) into dir
    // as Stock.dll; its path, empty on failure. Each copy is a separate
    // instance when loaded, so tests do not share library state.
    static QString install(const QString &dir, bool withStop = true)
    {
        // Built beside the test programs; the path is relative to the test
        // program's folder so that objects do not depend on the checkout.
        const QString source = QCoreApplication::applicationDirPath() + QLatin1Char('/')
            + QString::fromUtf8(withStop ? KELVANE_FAKE_STOCK_DLL : KELVANE_FAKE_STOCK_DLL_NO_STOP);
        const QString target = QDir::cleanPath(dir + QStringLiteral("/Stock.dll"));
        QFile::remove(target);
        return QFile::copy(source, target) ? target : QString();
    }

    // Opens the library at path for control (loading it when needed).
    explicit FakeStockDll(const QString &path)
        : m_library(std::make_unique<QLibrary>(path))
    {
        if (!m_library->load())
            return;
        m_reset = reinterpret_cast<ResetFn>(m_library->resolve("FakeReset"));
        m_setStart = reinterpret_cast<SetStartFn>(m_library->resolve("FakeSetStartResult"));
        m_startCount = reinterpret_cast<CountFn>(m_library->resolve("FakeStartCount"));
        m_script = reinterpret_cast<ScriptFn>(m_library->resolve("FakeScript"));
        m_requestCount = reinterpret_cast<CountFn>(m_library->resolve("FakeRequestCount"));
        m_request = reinterpret_cast<RequestFn>(m_library->resolve("FakeRequest"));
        m_fire = reinterpret_cast<FireFn>(m_library->resolve("FakeFire"));
    }

    bool isValid() const
    {
        return m_reset && m_setStart && m_startCount && m_script && m_requestCount && m_request
               && m_fire;
    }
    QString errorString() const { return m_library->errorString(); }

    void reset() { m_reset(); }
    void setStartResult(int result) { m_setStart(result); }
    int startCount() const { return m_startCount(); }

    // Asks whose text contains part get answer (newest script first); with
    // viaCallback the answer comes as a callback message from the library's
    // own thread and Ask returns 0.
    void script(const QString &part, const QByteArray &answer, bool viaCallback = false)
    {
        m_script(utf16(part), answer.constData(), answer.size(), viaCallback ? 1 : 0);
    }

    QStringList requests() const
    {
        QStringList out;
        const int n = m_requestCount();
        for (int i = 0; i < n; ++i) {
            char16_t buffer[1024];
            const int len = m_request(i, buffer, 1024);
            out << (len < 0 ? QString() : QString::fromUtf16(buffer, len));
        }
        return out;
    }

    // Sends kind and data to the registered callback from a thread of the
    // library's own and waits for it; the callback's result.
    int fire(const QString &kind, const QByteArray &data)
    {
        return m_fire(utf16(kind), data.constData(), data.size());
    }

private:
    static const char16_t *utf16(const QString &s)
    {
        return reinterpret_cast<const char16_t *>(s.utf16());
    }

    using ResetFn = void (*)();
    using SetStartFn = void (*)(int);
    using CountFn = int (*)();
    using ScriptFn = void (*)(const char16_t *, const void *, int, int);
    using RequestFn = int (*)(int, char16_t *, int);
    using FireFn = int (*)(const char16_t *, const void *, int);

    // Never unloaded: the library's threads may outlive a test.
    std::unique_ptr<QLibrary> m_library;
    ResetFn m_reset = nullptr;
    SetStartFn m_setStart = nullptr;
    CountFn m_startCount = nullptr;
    ScriptFn m_script = nullptr;
    CountFn m_requestCount = nullptr;
    RequestFn m_request = nullptr;
    FireFn m_fire = nullptr;
};
