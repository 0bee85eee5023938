// A library a package could bring in place of one the program loads: loading
// it sets KELVANE_LOADED_MODULE in the loading process to its own mark
// (MARK_MODULE_NAME), before any of its functions is called. It exports the
// browser engine's entry, which makes no backend. No Qt.

#include <cstdlib>

#if defined(_WIN32)
#define MARK_EXPORT extern "C" __declspec(dllexport)
#else
#define MARK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
struct Mark
{
    Mark()
    {
#if defined(_WIN32)
        _putenv_s("KELVANE_LOADED_MODULE", MARK_MODULE_NAME);
#else
        setenv("KELVANE_LOADED_MODULE", MARK_MODULE_NAME, 1);
#endif
    }
};
const Mark mark;
} // namespace

MARK_EXPORT void *kelvane_create_browser_backend(void *)
{
    return nullptr;
}
