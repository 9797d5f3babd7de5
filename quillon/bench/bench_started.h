// bench_started.h -- starts the polygon types (and so the mesh module) once
// for all benchmarks of the program, on its first call; builds grid meshes.
#pragma once

#include <vector>

#include <sollum/ckpt.h>

#include <quillon/mesh.h>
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

// side x side quads over (side + 1)^2 vertices, in the x-y plane, of the
// type (faces when null).
inline std::vector<MeshVertex*> QuillonBenchGrid(Mesh* mesh, int side, PolyType* type = nullptr)
{
    PolyType* face = type ? type : PolyTypeCodeLookup(POLY_FACE);
    std::vector<MeshVertex*> v;
    v.reserve(static_cast<size_t>(side + 1) * (side + 1));
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            const double p[3] = {static_cast<double>(x), static_cast<double>(y), 0.0};
            v.push_back(MeshNewVertex(mesh, p));
        }
    const int row = side + 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            MeshVertex* quad[4] = {v[y * row + x], v[y * row + x + 1], v[(y + 1) * row + x + 1],
                                   v[(y + 1) * row + x]};
            MeshNewPolygon(mesh, face, 4, quad, 0);
        }
    return v;
}
