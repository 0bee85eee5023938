#pragma once

// Whether Qt WebEngine can start in this process, and how. Chromium ends
// the whole process on some machines instead of reporting an error: run as
// root with its sandbox on it exits, without a usable sandbox or without its
// helper program it aborts, and without its resource pack it crashes; Qt
// Quick aborts when the platform offers OpenGL but cannot make a context
// (the offscreen platform without a display). These are looked at before
// the first engine starts, so that a view gets the placeholder instead.
//
// What was tried on Debian 12 (Qt 5.15.13): a missing locales folder only
// warns, and xcb without GL falls back to software rendering by itself.

#include <QString>

struct WebEngineEnvironment
{
    // As Chromium sees it: real, effective and saved ids not all equal, or
    // all of them 0.
    bool root = false;
    // QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox among
    // QTWEBENGINE_CHROMIUM_FLAGS.
    bool sandboxSwitchedOff = false;
    // A child process can be made in a new user namespace (the sandbox
    // Chromium uses on Linux; Qt ships no set-uid helper).
    bool userNamespaces = true;
    // Where the engine's helper program and resource pack were found; empty
    // when they were not.
    QString processPath;
    QString resourcesPath;
    // A valid shared OpenGL context exists.
    bool glContext = true;
};

struct WebEngineStartPlan
{
    // Why the engine cannot start; empty when it can.
    QString problem;
    // Start the engine with its sandbox off (only as root).
    bool switchSandboxOff = false;
    // Render the views with Qt Quick's software backend (no OpenGL).
    bool softwareScene = false;
};

WebEngineStartPlan planWebEngineStart(const WebEngineEnvironment &environment);

// This process's environment. Needs the application object; forks a short
// child to try a user namespace when not root.
WebEngineEnvironment currentWebEngineEnvironment();
