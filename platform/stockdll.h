#pragma once

// The interface library of the 网际风 quote program, "Stock.dll".
//
// The library exports three functions, resolved by name:
//   int  Start(callback)                                  non-zero: started
//   int  Ask(const char16_t *request, void *buffer, int size)
//                                                         answer length; <= 0: none
//   Stop                                                  required, never called
// and calls back the program with
//   int  callback(const char16_t *kind, const void *data, int length)
// where length is the byte count of data; the program always returns 1.
// The library may call back from a thread of its own.
//
// Texts cross the boundary as NUL-terminated UTF-16. On Windows the library
// uses wchar_t, which has the same size and layout; elsewhere wchar_t is four
// bytes, so the declarations here use char16_t throughout.
//
// StockDllLibrary loads a real shared library through QLibrary on every
// platform. It is used by one thread at a time for load and start; ask() and
// hasAsk() may be called from any thread once resolved.

#include <QLibrary>
#include <QString>

#include <atomic>

#if defined(_WIN32)
#define STOCKDLL_CALL __stdcall
#else
#define STOCKDLL_CALL
#endif

extern "C" {
typedef int(STOCKDLL_CALL *StockDllCallback)(const char16_t *kind, const void *data, int length);
typedef int(STOCKDLL_CALL *StockDllStartFn)(StockDllCallback callback);
typedef int(STOCKDLL_CALL *StockDllAskFn)(const char16_t *request, void *buffer, int bufferSize);
typedef int(STOCKDLL_CALL *StockDllStopFn)();
}

class StockDllLibrary
{
public:
    enum LoadResult {
        Loaded,      // loaded now or earlier
        FileMissing, // no file at the path
        LoadFailed,  // the file is there but is no loadable library
    };

    StockDllLibrary();
    // Leaves the library loaded: its own threads may still call back.
    ~StockDllLibrary();
    StockDllLibrary(const StockDllLibrary &) = delete;
    StockDllLibrary &operator=(const StockDllLibrary &) = delete;

    // "<dir>/Stock.dll", cleaned.
    static QString pathIn(const QString &dir);

    // Loads the file at path unless a library is loaded already.
    LoadResult load(const QString &path);
    bool isLoaded() const;
    // The path the library was loaded from (or last tried).
    QString path() const;
    // The loader's text for the last failure.
    QString errorString() const;

    // Resolves "Start", "Ask" and "Stop"; true when all three are there.
    bool resolve();
    bool hasAsk() const;

    // Calls Start; 0 when the entry is not resolved.
    int start(StockDllCallback callback);
    // Calls Ask with the request as UTF-16; 0 when the entry is not resolved.
    int ask(const QString &request, void *buffer, int bufferSize);

private:
    QLibrary m_library;
    std::atomic<StockDllStartFn> m_start{nullptr};
    std::atomic<StockDllAskFn> m_ask{nullptr};
    std::atomic<StockDllStopFn> m_stop{nullptr};
};
