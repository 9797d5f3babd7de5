// frame_check.h -- checks after every test that the test left the main
// thread's checkpoint frames and armed actions where it found them, and
// that no frame is open when the tests are over.
#pragma once

// Registers the check with GoogleTest (once, before the tests run).
void FrameCheckInstall();
// How many tests (and the end of the program) found frames unbalanced so far.
int FrameCheckFailures();
