#pragma once

// One program at a time on a program folder. A start reads the stock
// table, the buy-point lists, the positions and the close-time settings
// into memory and writes them back whole when it closes; a second copy on
// the same folder (a double click, a second shortcut) would write its older
// picture over what the first one stored meanwhile. So the first start
// holds a lock file in the folder's data folder (<appdir>/data/kelvane.lock)
// for its whole life, and a second one is refused before it reads or
// writes anything there.
//
// The lock is the platform's lock file (QLockFile): it names the process
// and the machine that hold it. A lock left by a start that crashed or was
// killed is taken over by the next start (its process is gone, or another
// program now has its id); a lock of a running program is never taken over,
// however old it is. A folder where no lock file can be made (it cannot be
// written) is no folder two copies could write over each other in: the
// start goes on, with a line in the debug output.

#include <QString>

#include <memory>

class QLockFile;

class ProgramFolderLock
{
public:
    explicit ProgramFolderLock(const QString &programDir);
    ~ProgramFolderLock();
    ProgramFolderLock(const ProgramFolderLock &) = delete;
    ProgramFolderLock &operator=(const ProgramFolderLock &) = delete;

    // False when another start holds the folder.
    bool acquired() const { return held; }
    // The data folder the lock guards, as the user's file manager shows it.
    QString folder() const;
    // The words for a start refused.
    QString refusalText() const;

private:
    QString dataDir;
    std::unique_ptr<QLockFile> lock;
    bool held = false;
};
