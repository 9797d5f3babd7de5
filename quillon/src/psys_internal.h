// psys_internal.h -- what the particle module's sources share: the module
// state, the GUIDs it uses, the registration steps each source offers to
// the start, and small helpers on interfaces.
#pragma once

#include <stdint.h>

#include <ztcom.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathmatrix.h>

#include <quillon/psys.h>

// The source name of the module's failure lines.
#define PSYS_SOURCE "quillon/psys"

// Interfaces the module's objects offer or use, looked up at the start.
struct PSysGuids
{
    const ZtGUID* particleItem = nullptr;
    const ZtGUID* tableauSurface = nullptr;
    const ZtGUID* tableauVertex = nullptr;
    const ZtGUID* triangleSoup = nullptr;
    const ZtGUID* evaluation = nullptr;
    const ZtGUID* attributes = nullptr;
};

extern PSysGuids g_psysGuids;

// Offsets (in floats) of the particle features in a vertex layout, -1 when
// absent, and the vertex size they need.
struct PSysLayout
{
    int pos = -1;
    int xfrm = -1;
    int id = -1;
    int size = 0;
};

// --- Particle sources (psys_particle.cpp) ---

// Defines the objects "mesh.particles", "imesh.pItem", "inst.pItem",
// "particle.trisoup" and "repl.pItem" (once per life of the object model)
// and attaches the query functions to the packages "mesh" and "meshInst".
void PSysDefineParticleObjects();
// The "imesh.pItem" Evaluate method (a mesh stack value into a particle
// object), shared by the surface generators.
ZTresult (*PSysMeshItemEvaluate())(void*, void*, int32_t, void**);
// The 4x4 (row vectors) of a 3x3 matrix (column vectors) and a position.
inline void PSysBuild4(double* m4, const double* m3, const double* position)
{
    Matrix4Ident(m4);
    Matrix4SetSubMatrix(m4, m3, 1);
    Matrix4SetTranslation(m4, position);
}

// Reads the particle features of a "tableau.vertex" object into layout.
void PSysReadLayout(void* vertex, PSysLayout* layout);
// The IZtTableauSurface slots every particle object shares: no bound, the
// three 'prti' features, no margin.
ZTresult PSysSurfNoBound(void* self, float* box) noexcept;
uint32_t PSysSurfFeatureCount(void* self, uint32_t type) noexcept;
ZTresult PSysSurfFeatureName(void* self, uint32_t type, uint32_t index, const char** name) noexcept;
ZTresult PSysSurfNoMargin(void* self, void** out) noexcept;

// Writes particles into a soup through one scratch vertex of the layout.
struct PSysEmitter
{
    PSysLayout layout;
    IZtTriangleSoup* soup = nullptr;
    float* scratch = nullptr;
};
// Takes the soup's interface and a zeroed scratch vertex and begins the
// segment (1, 1); actions armed in the caller's frame release both.
void PSysEmitBegin(PSysEmitter* e, void* soupObject);
// One particle: position, matrix (row-major, written column by column) and,
// when id is not null, the id; then the soup's vertex and polygon.
void PSysEmit(PSysEmitter* e, const double* position, const double* matrix, const float* id);

// --- Particle vectors (psys_vector.cpp) ---

// Declares the four particle packets (once per life of the vector system).
void PSysDefinePackets();

// --- Replicators (psys_replicator.cpp) ---

// Defines the "replicator" package and item type (once per run of the scene
// database) and registers it as a tableau item package.
void PSysDefineReplicatorType();

// --- Surface generators (psys_surfgen.cpp) ---

// The "particleSample" packet and the module's vector type, the "surfGen"
// layer type, its modifier, the "cinema-db" listener and the log subsystem;
// arms their undoing.
void PSysSurfGenStart();
void PSysSurfGenStop();
// Defines "surfGen.pItem" and "surfGen.trisoup" and attaches the particle
// item interface to "surfGen".
void PSysDefineSurfGenObjects();

// --- Replicas for the renderer (psys_replicator_render.cpp) ---

// Defines "repl.particles" (once per life of the object model).
void PSysDefineReplicatorObjects();
// Attaches the render instancing functions to the "replicator" package.
void PSysRegisterReplicatorSource();

// --- Filter stacks (vectors and event lists) ---
//
// A stack is a head word over a chain of entries shared between copies.
// Evaluating an entry evaluates the one below first; the lower result moves
// up when that entry has no other holder, else the filter works on a copy
// of it. Ops gives the result type's Create, Copy (null on failure) and
// Destroy, all raising into the caller's frame.

template <class Filter, class Result>
struct FilterStackEntry
{
    FilterStackEntry* next;
    const Filter* filter;
    void* data;
    int refs;
    Result* cached;
};

template <class Filter, class Result>
struct FilterStack
{
    FilterStackEntry<Filter, Result>* top;
};

template <class Ops, class Filter, class Result>
struct FilterStackImpl
{
    using Entry = FilterStackEntry<Filter, Result>;
    using Stack = FilterStack<Filter, Result>;

    static Stack* Create()
    {
        return CkptInner<Stack*>(nullptr, [] { return static_cast<Stack*>(StdAlloc(sizeof(Stack))); });
    }

    static Stack* Copy(Stack* stack)
    {
        Stack* copy = Create();
        if (copy && stack && (copy->top = stack->top) != nullptr)
            ++copy->top->refs;
        return copy;
    }

    static void Release(Entry* entry)
    {
        while (entry && --entry->refs <= 0) {
            Entry* next = entry->next;
            if (entry->filter && entry->filter->free && entry->data)
                entry->filter->free(entry->data);
            if (entry->cached)
                Ops::Destroy(entry->cached);
            FreeHeap(entry, sizeof(Entry));
            entry = next;
        }
    }

    static void Destroy(Stack* stack)
    {
        if (!stack)
            return;
        Release(stack->top);
        FreeHeap(stack, sizeof(Stack));
    }

    static int Push(Stack* stack, const Filter* filter, void* data)
    {
        return CkptInner<int>(0, [&] {
            auto* entry = static_cast<Entry*>(StdAlloc(sizeof(Entry)));
            entry->next = stack->top;
            entry->filter = filter;
            entry->data = data;
            entry->refs = 1;
            stack->top = entry;
            return 1;
        });
    }

    static Result* Evaluate(Entry* entry)
    {
        if (entry->cached)
            return entry->cached;
        Result* working = nullptr;
        if (Entry* below = entry->next) {
            Result* lower = Evaluate(below);
            if (below->refs == 1) {
                working = lower;
                below->cached = nullptr;
            } else {
                working = Ops::Copy(lower); // a shared result stays with its entry
            }
        } else {
            working = Ops::Create();
        }
        // Only this level's working result goes on failure: lower levels
        // keep what they cached.
        CkptInnerVoid([&] {
            CkptArm1(0, [](void* r) { Ops::Destroy(static_cast<Result*>(r)); }, working);
            if (entry->filter && entry->filter->apply)
                entry->filter->apply(entry->data, working);
        });
        entry->cached = working;
        return working;
    }

    static Result* Evaluate(Stack* stack)
    {
        if (!stack || !stack->top)
            return nullptr;
        return CkptInner<Result*>(nullptr, [&] { return Evaluate(stack->top); });
    }
};
