/*
 * Loads the library through QLibrary, looks up its three entry points and forwards calls to them.
 * The order is load, resolve, then start and ask, which return 0 while their entry is unresolved.
 * The entries are atomics so that ask and hasAsk can read them from other threads; m_library has
 * no such guard.
 */
#include "stockdll.h"

#include <QDir>
#include <QFileInfo>

StockDllLibrary::StockDllLibrary()
{
    m_library.setFileName(QStringLiteral("Stock.dll"));
}

StockDllLibrary::~StockDllLibrary() = default;

QString StockDllLibrary::pathIn(const QString &dir)
{
    return QDir::cleanPath(dir + QStringLiteral("/Stock.dll"));
}

StockDllLibrary::LoadResult StockDllLibrary::load(const QString &path)
{
    // A second call with another path keeps the first library and still answers Loaded.
    if (m_library.isLoaded())
        return Loaded;
    // Set before the file check, so path() names the file even when it is missing.
    m_library.setFileName(path);
    if (!QFileInfo(path).isFile())
        return FileMissing;
    // A full file name with an extension is taken as given, also off Windows.
    return m_library.load() ? Loaded : LoadFailed;
}

bool StockDllLibrary::isLoaded() const
{
    return m_library.isLoaded();
}

QString StockDllLibrary::path() const
{
    return m_library.fileName();
}

QString StockDllLibrary::errorString() const
{
    return m_library.errorString();
}

bool StockDllLibrary::resolve()
{
    if (!m_library.isLoaded())
        return false;
    // A missing symbol gives null. Each entry is stored regardless of the others, so hasAsk() can
    // be true although resolve() returned false.
    m_start = reinterpret_cast<StockDllStartFn>(m_library.resolve("Start"));
    m_ask = reinterpret_cast<StockDllAskFn>(m_library.resolve("Ask"));
    m_stop = reinterpret_cast<StockDllStopFn>(m_library.resolve("Stop"));
    return m_start && m_ask && m_stop;
}

bool StockDllLibrary::hasAsk() const
{
    return m_ask.load() != nullptr;
}

int StockDllLibrary::start(StockDllCallback callback)
{
    // Read once, so the pointer tested is the pointer called.
    const StockDllStartFn fn = m_start.load();
    return fn ? fn(callback) : 0;
}

int StockDllLibrary::ask(const QString &request, void *buffer, int bufferSize)
{
    const StockDllAskFn fn = m_ask.load();
    if (!fn)
        return 0;
    // utf16() is NUL-terminated and lives as long as request.
    return fn(reinterpret_cast<const char16_t *>(request.utf16()), buffer, bufferSize);
}
