#pragma once

// Start-up trace for the start-up bench. With KELVANE_STARTUP_TRACE set in
// the environment the program records when each start-up step ends, and
// once its event loop runs with a window painted it writes the steps to
// standard output ("startup-mark <step> <CLOCK_MONOTONIC ns>") and ends. Without
// the variable every call is a cheap no-op.

bool startupTraceOn();
// Records that the named step ended now. The name must outlive the program
// (a literal).
void startupMark(const char *step);
// Watches for the first paint of a top-level window (call before any is
// shown).
void watchStartupFirstPaint();
// Once the event loop runs and a window was painted, the marks are written
// and the process ends at once (nothing is saved).
void finishStartupTrace();
