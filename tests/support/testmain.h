#pragma once

// Shared test main. Each test file declares its QObject test classes with
// KELVANE_TEST(Class); after each build the program lists them
// (`--list-classes`) and CTest gets one entry per class.
// `test_<lib> Class [qtest options]` runs that class.
// Without a class name every class of the program runs.
//
// Before each class runs, the main gives it a fresh program folder: a
// temporary directory that is the current directory, appDirPath, and the
// home of both settings files. Time zone and UI scale are pinned.

#include <QObject>
#include <QString>
#include <functional>

namespace TestSupport {

using Factory = std::function<QObject *()>;
bool registerTest(const char *name, Factory factory);

// The program folder of the class that runs now.
QString programDir();

// Runs before the application object is made, for a library that must set
// attributes first (the browser engine). Call from a static initialiser.
bool runBeforeApplication(std::function<void()> step);

} // namespace TestSupport

#define KELVANE_TEST(Class)                                                                       \
    static const bool kelvaneTestRegistered_##Class =                                            \
        TestSupport::registerTest(#Class, [] { return static_cast<QObject *>(new Class); });
