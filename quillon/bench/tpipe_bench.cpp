// Cost of evaluating a tool pipe against a plain reference measured in the
// same run: ToolPipeEvaluate over a pipe of six tools (each reading or
// writing one packet of the tool vector) against a hand-written loop that
// calls the same six evaluate functions on the same vector.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <ztcom.h>
#include <zttool.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/guid.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>
#include <quillon/tpipe.h>

namespace {

struct SymmetryTable
{
    ZT_COMMON_SLOTS;
};

// Each tool adds one to a counter in the action centre packet.
void Evaluate(ToolObj*, GenVector* vector)
{
    if (double* center = TVActionCenterPacket(vector))
        center[0] += 1.0;
}

void* Type(ToolObj*);

const ToolObjOps kOps = {nullptr, Type, Evaluate, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

const char* const kNames[6] = {"b.snap", "b.center", "b.axis", "b.weight", "b.effector", "b.actor"};
const int kTasks[6] = {TOOLTASK_INDEX_SNAP, TOOLTASK_INDEX_ACEN, TOOLTASK_INDEX_AXIS,
                       TOOLTASK_INDEX_WGHT, TOOLTASK_INDEX_EFFR, TOOLTASK_INDEX_ACTR};

struct Started
{
    void* type = nullptr;
    ToolPipe* pipe = nullptr;
    GenVector* vector = nullptr;
    std::string folder;

    Started()
    {
        CkptInitialize();
        char pattern[] = "/tmp/tpbenchXXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        const std::string path = folder + "/bench.cfg";
        if (FILE* f = fopen(path.c_str(), "w")) {
            fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n</configuration>\n", f);
            fclose(f);
        }
        ConfigSetDatabase("", "", path.c_str());
        XCOMStartup();
        static SymmetryTable table = {nullptr, nullptr, nullptr};
        if (!XCOMSetPacket("def.symmetry", 0, nullptr, nullptr)) {
            XCOMDefineObject("def.symmetry", nullptr);
            XCOMAddInterface("def.symmetry", GUIDLookup(ZT_GUID_SYMMETRY), &table);
        }
        ToolPipeStartup();
        XCOMShutdown();
        UndoSuspendBegin(); // nothing to record
        type = VTypeAllocate("tool");
        VTypeAddPacket(type, "tool.actionCenter", VTYPE_SET | VTYPE_GET);
        for (int i = 0; i < 6; ++i)
            ToolObjDefine(kNames[i], &kOps, nullptr, static_cast<uint32_t>(kTasks[i]), 0);
        pipe = ToolPipeCreate();
        for (const char* name : kNames)
            ToolPipeAdd(pipe, name);
        vector = GVCreate("tool", nullptr, 0);
    }
    ~Started()
    {
        GVDestroy(vector);
        ToolPipeDestroy(pipe);
        XObjectRelease(type);
        UndoSuspendEnd();
        ToolPipeShutdown();
        if (!folder.empty()) {
            unlink((folder + "/bench.cfg").c_str());
            rmdir(folder.c_str());
        }
    }
};

Started& System()
{
    static Started s;
    return s;
}

void* Type(ToolObj*)
{
    return System().type;
}

void BM_ToolPipeEvaluate(benchmark::State& state)
{
    Started& s = System();
    for (auto _ : state)
        ToolPipeEvaluate(s.pipe, s.vector, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToolPipeEvaluate);

// The reference: the six evaluate functions called in a loop.
void BM_ToolPipeHandLoop(benchmark::State& state)
{
    Started& s = System();
    void (*const functions[6])(ToolObj*, GenVector*) = {Evaluate, Evaluate, Evaluate,
                                                       Evaluate, Evaluate, Evaluate};
    for (auto _ : state) {
        for (auto* fn : functions)
            fn(nullptr, s.vector);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToolPipeHandLoop);

} // namespace
