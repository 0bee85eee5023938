// A stand-in for the quote program's interface library, built as a shared
// module and copied into a test folder as "Stock.dll". It exports Start, Ask
// and (unless FAKE_STOCK_DLL_NO_STOP) Stop, plus Fake* functions the tests
// use to script it. No Qt: it is loaded exactly as the real one would be.
//
// Scripting: FakeScript(part, answer, length) makes every Ask whose request
// text contains part copy answer into the caller's buffer and return its
// length (the newest script that matches wins). FakeScriptCallback does the
// same but delivers the answer as a "股票数据" message from a thread of the
// library's own while Ask returns 0. Ask records every request text.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#define FAKE_CALL __stdcall
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#define FAKE_CALL
#endif

typedef int(FAKE_CALL *Callback)(const char16_t *kind, const void *data, int length);

namespace {

struct Script
{
    std::u16string part;
    std::string answer;
    bool viaCallback = false;
};

std::mutex mutex;
Callback callback = nullptr;
int startResult = 1;
int startCount = 0;
std::vector<Script> scripts;
std::vector<std::u16string> requests;

std::u16string textOf(const char16_t *s)
{
    std::u16string out;
    if (s)
        for (; *s; ++s)
            out.push_back(*s);
    return out;
}

const char16_t stockDataKind[] = u"股票数据";

// Calls the callback from a new thread and waits for it, so the program sees
// a call from a thread it does not own.
int fireFromOwnThread(Callback cb, const std::u16string &kind, const std::string &data)
{
    if (!cb)
        return 0;
    int result = 0;
    std::thread t([&] { result = cb(kind.c_str(), data.data(), int(data.size())); });
    t.join();
    return result;
}

} // namespace

FAKE_EXPORT int FAKE_CALL Start(Callback cb)
{
    std::lock_guard<std::mutex> lock(mutex);
    ++startCount;
    if (startResult != 0)
        callback = cb;
    return startResult;
}

FAKE_EXPORT int FAKE_CALL Ask(const char16_t *request, void *buffer, int bufferSize)
{
    const std::u16string text = textOf(request);
    Script found;
    bool matched = false;
    Callback cb = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(text);
        for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
            if (text.find(it->part) != std::u16string::npos) {
                found = *it;
                matched = true;
                break;
            }
        }
        cb = callback;
    }
    if (!matched)
        return 0;
    if (found.viaCallback) {
        fireFromOwnThread(cb, stockDataKind, found.answer);
        return 0;
    }
    // The length is reported even when the buffer is smaller, as a library
    // that overstates its answer would; only the buffer is written.
    const size_t n = std::min(found.answer.size(), size_t(std::max(bufferSize, 0)));
    if (buffer && n)
        std::memcpy(buffer, found.answer.data(), n);
    return int(found.answer.size());
}

#ifndef FAKE_STOCK_DLL_NO_STOP
FAKE_EXPORT int FAKE_CALL Stop()
{
    std::lock_guard<std::mutex> lock(mutex);
    callback = nullptr;
    return 1;
}
#endif

FAKE_EXPORT void FakeReset()
{
    std::lock_guard<std::mutex> lock(mutex);
    callback = nullptr;
    startResult = 1;
    startCount = 0;
    scripts.clear();
    requests.clear();
}

FAKE_EXPORT void FakeSetStartResult(int result)
{
    std::lock_guard<std::mutex> lock(mutex);
    startResult = result;
}

FAKE_EXPORT int FakeStartCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return startCount;
}

FAKE_EXPORT void FakeScript(const char16_t *part, const void *answer, int length, int viaCallback)
{
    std::lock_guard<std::mutex> lock(mutex);
    Script s;
    s.part = textOf(part);
    if (answer && length > 0)
        s.answer.assign(static_cast<const char *>(answer), size_t(length));
    s.viaCallback = viaCallback != 0;
    scripts.push_back(std::move(s));
}

FAKE_EXPORT int FakeRequestCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(requests.size());
}

// Copies request i (NUL-terminated, cut to capacity) and returns its length.
FAKE_EXPORT int FakeRequest(int index, char16_t *out, int capacity)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (index < 0 || size_t(index) >= requests.size() || capacity <= 0)
        return -1;
    const std::u16string &r = requests[size_t(index)];
    const size_t n = std::min(r.size(), size_t(capacity - 1));
    std::copy(r.begin(), r.begin() + std::ptrdiff_t(n), out);
    out[n] = 0;
    return int(n);
}

// Sends one message to the registered callback from a thread of the
// library's own; the callback's result, 0 when none is registered.
FAKE_EXPORT int FakeFire(const char16_t *kind, const void *data, int length)
{
    Callback cb = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        cb = callback;
    }
    std::string bytes;
    if (data && length > 0)
        bytes.assign(static_cast<const char *>(data), size_t(length));
    return fireFromOwnThread(cb, textOf(kind), bytes);
}
