// The Windows process list: a Toolhelp snapshot of every process.

#include "processprobe.h"

#include <windows.h>
#include <tlhelp32.h>

QStringList ProcessProbe::runningExecutableNames() const
{
    QStringList names;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // This call reports failure with INVALID_HANDLE_VALUE, not with null.
    if (snapshot == INVALID_HANDLE_VALUE)
        return names;
    PROCESSENTRY32W entry;
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    // szExeFile holds the file name without a folder, so baseName is not needed.
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        names << QString::fromWCharArray(entry.szExeFile);
    CloseHandle(snapshot);
    return names;
}
