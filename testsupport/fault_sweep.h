// fault_sweep.h -- the fault sweeps of the test build.
//
// With GLISTEN_SWEEP set, a test program does not run its tests once but
// sweeps each selected test (--gtest_filter applies) with faults injected:
//
//   GLISTEN_SWEEP=alloc  the Nth engine allocation fails;
//   GLISTEN_SWEEP=io     the Nth open, read, write, flush, sync or rename of
//                        the file layer fails (EACCES, a short read, ENOSPC);
//
// for N = 1, 2, ... up to the number of such calls the test makes. A first
// run counts them without a fault. The runs go in batches, each batch a
// child process that repeats the test once per fault point and reports each
// repetition as it ends; a point that shows a fault in its batch is run
// again alone, in a fresh child, and a batch that stopped early goes on
// after the point that stopped it. A leak is seen per batch: its points are
// then run again one by one.
// A run is a fault when it crashes, hangs, stops on a sanitizer report,
// leaks (unless a fatal check of the test stopped it before its own
// clean-up), or leaves checkpoint frames unbalanced. The test's own verdict
// may differ from a run without faults and is not a fault. A sanitizer
// report in the test's own code (its innermost frame in a test file, or a
// null pointer faulting in an engine function called straight from a test
// file: the test went on with the null answer of a failed step) is a test
// fault: listed, counted apart, and not failing the sweep.
//
// Further settings:
//   GLISTEN_SWEEP_MAX      at most this many runs per test: the points are
//                          then sampled evenly (0 or unset: all of them);
//   GLISTEN_SWEEP_OFFSET   where the sample starts, so that successive
//                          sweeps cover different points;
//   GLISTEN_SWEEP_BATCH    fault points per child process (default 32);
//   GLISTEN_SWEEP_TIMEOUT  seconds one repetition may take (default 120).
//
// The program prints one line per fault ("FAULT", or "TEST FAULT"), with the
// output of the first runs that showed it, and ends with a line
// "sweep: <kind> <program> tests=<n> points=<n> of=<n> runs=<n> faults=<n>
// test-faults=<n> leaks-after-fatal=<n>" (points swept of the points there
// are); it fails when any run was a fault of the engine.
#pragma once

// Runs the sweep when GLISTEN_SWEEP asks for one and answers the program's
// exit code; answers -1 when no sweep is asked for. Call it after
// InitGoogleTest and before the engine is touched: the runs start from a
// clean process.
int FaultSweepMain(int argc, char** argv);

#include <string>

// Whether the sweep runs test suite.test: the tests a plain run of the
// program runs, by Google Test's filter (positive patterns, then "-" and
// negative ones) and its rule for disabled tests (a suite or test name that
// starts with "DISABLED_" runs only with alsoRunDisabled).
// The prefix that marks a suite or test as not run by default.
inline constexpr const char kFaultSweepOffPrefix[] = "DISABLED_";

bool FaultSweepRunsTest(const std::string& suite, const std::string& test, const std::string& filter,
                        bool alsoRunDisabled);
