// fault_points.h -- fault points of the test build: counts the engine's
// allocations, or its file calls through the platform call table, and makes
// the Nth one fail. The sweeps (fault_sweep.h) use it for whole tests; a
// test may use it to walk a failure through every step of one operation:
//
//   for (long n = 1;; ++n) {
//       FaultPoints faults(FaultKind::Io, n);
//       const bool ok = DoTheSave();
//       if (!faults.fired()) break;   // the operation has fewer points
//       ... check what a failed save left ...
//   }
//
// The failures: an allocation answers null; open answers EACCES; read and
// fgetc read short (half, or nothing); write, fflush and fclose fail with
// ENOSPC (fwrite after writing half, fclose after closing the file); fsync
// fails with EIO; rename with EACCES.
#pragma once

enum class FaultKind {
    Alloc,
    Io,
};

// Hooks in on construction and takes the hook out again on destruction.
// Points of one kind nest (a test's own inside a sweep's): the inner ones
// restart the count and stop it when they end; the outermost keeps the
// hooks. failAt 0 only counts.
class FaultPoints
{
public:
    FaultPoints(FaultKind kind, long failAt);
    ~FaultPoints();
    FaultPoints(const FaultPoints&) = delete;
    FaultPoints& operator=(const FaultPoints&) = delete;

    // Counting starts at 0 with the given point; 0 counts only. Stopped
    // points neither count nor fail.
    static void Restart(long failAt);
    static void Stop();
    // The points counted since the last start, and whether the Nth failed.
    static long count();
    static bool fired();

private:
    FaultKind kind_;
};
