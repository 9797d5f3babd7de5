// bench_started.h -- starts the polygon types (and so the mesh module) once
// for all benchmarks of the program, on its first call.
#pragma once

#include <sollum/ckpt.h>

#include <quillon/poly.h>

inline void QuillonBenchStarted()
{
    struct Module
    {
        Module()
        {
            CkptInitialize();
            PolyTypeStartup();
        }
        ~Module() { PolyTypeShutdown(); }
    };
    static Module module;
}
