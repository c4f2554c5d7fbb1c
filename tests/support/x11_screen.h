// Helpers of the tests that look at a real X screen: a private X server,
// finding the X tools and reading the window dumps that xwd writes.
#pragma once

#include <string>

class TBitmap32;

// Whether CI runs the tests (CI set, and neither 0 nor false): a test that
// needs a program or a server then fails for want of it instead of being
// skipped, since CI must run every test.
bool ToolsRequired();

// In a test or its SetUp: skips it for want of `what` (streamed text), or
// fails it when CI runs the tests.
#define SKIP_FOR_WANT_OF(what)                                          \
  do {                                                                  \
    if (ToolsRequired()) GTEST_FAIL() << what << " (required: CI is set)"; \
    GTEST_SKIP() << what;                                               \
  } while (0)

// A program on the PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// An X window dump (ZPixmap of 24 or 32 bits a pixel) as a bitmap.
bool ReadXwd(const std::string& file, TBitmap32& out, std::string& why);

// A /bin/sh script that runs the script `inner` with DISPLAY set to a private
// X server (Xvfb) with one screen of the given geometry. The display number
// is the script's own for as long as it runs: no other server started by
// such a script takes or gives up that number meanwhile, so tests started
// side by side never race for a number, and `inner` starts only once the
// server accepts clients. Its log goes to <folder>/xvfb.log and is printed
// when anything fails. The script's status is that of `inner`, or 93 when no
// server could be used.
// `options` go to the server as they stand (as "-r": no key auto-repeat).
std::string XvfbScript(const std::string& inner, const std::string& folder,
                       const std::string& screen = "640x480x24", const std::string& options = "");

// The programs XvfbScript needs: empty when all are there, else what is missing.
std::string MissingXServer();

// Runs this test executable again, limited to the one test `test`, with a
// private X server as its display, SDL on X11 and child_flag=1 in its
// environment, and expects that run to pass; skips when the X programs are
// not installed. The run has a folder of its own under `folder` (named by
// this process), for the server's log and whatever the child writes there
// (XChildFolder), so copies of the test run side by side never share a
// file; it is removed when the run passed.
void ExpectPassInsideXvfb(const std::string& test, const std::string& child_flag, const std::string& folder);

// In the child that ExpectPassInsideXvfb runs: the run's own folder.
std::string XChildFolder();
