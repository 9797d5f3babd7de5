// tpipe_fixture.h -- the tool pipe started over an empty configuration in a
// temporary folder, with undo recording, and a set of fake tools defined by
// function tables: each has a task and a vector type reading (get) and
// writing (set) chosen packets, and logs its evaluations.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <assert_made.h>
#include <system_folders.h>

#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <quillon/tpipe.h>

namespace tpipefx {

struct FakeTool
{
    const char* name;
    int taskIndex;
    std::vector<const char*> sets;
    std::vector<const char*> gets;
};

// The fake tools: actors read what the others write.
inline const std::vector<FakeTool>& Fakes()
{
    static const std::vector<FakeTool> fakes = {
        {"t.actor", TOOLTASK_INDEX_ACTR, {}, {"tool.falloff", "tool.actionCenter"}},
        {"t.actor2", TOOLTASK_INDEX_ACTR, {}, {"tool.actionCenter"}},
        {"t.weight", TOOLTASK_INDEX_WGHT, {"tool.falloff"}, {}},
        {"t.weight2", TOOLTASK_INDEX_WGHT, {"tool.falloff"}, {}},
        {"t.center", TOOLTASK_INDEX_ACEN, {"tool.actionCenter"}, {}},
        {"t.snap", TOOLTASK_INDEX_SNAP, {"tool.xfrm"}, {}},
        {"t.snap2", TOOLTASK_INDEX_SNAP, {"tool.xfrm"}, {}},
        {"t.axis", TOOLTASK_INDEX_AXIS, {"tool.axis"}, {"tool.actionCenter"}},
    };
    return fakes;
}

// The symmetry packet's default object, which the selection types define.
struct SymmetryTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Active)(void* self);
};

inline ZTresult SymmetryActive(void*) noexcept
{
    return 0;
}

inline void DefineSymmetry()
{
    static SymmetryTable table = {nullptr, nullptr, nullptr, SymmetryActive};
    if (XCOMSetPacket("def.symmetry", 0, nullptr, nullptr))
        return;
    XCOMDefineObject("def.symmetry", nullptr);
    XCOMAddInterface("def.symmetry", GUIDLookup(ZT_GUID_SYMMETRY), &table);
}

inline std::map<std::string, void*>& Types()
{
    static std::map<std::string, void*> types;
    return types;
}

inline std::vector<std::string>& EvalLog()
{
    static std::vector<std::string> log;
    return log;
}

inline void* FakeType(ToolObj* tool)
{
    auto it = Types().find(ToolObjName(tool));
    return it == Types().end() ? nullptr : it->second;
}

inline void FakeEvaluate(ToolObj* tool, GenVector*)
{
    EvalLog().push_back(ToolObjName(tool));
}

inline const ToolObjOps& FakeOps()
{
    static ToolObjOps ops = {nullptr, FakeType, FakeEvaluate, nullptr, nullptr,
                             nullptr, nullptr,  nullptr,      nullptr, nullptr};
    return ops;
}

// Settings of every fake tool.
inline const ToolObjAttrDesc* FakeAttrs()
{
    static const ToolObjAttrDesc attrs[] = {
        {"count", EXOCODE_INTEGER, nullptr},
        {"amount", EXOCODE_FLOAT, nullptr},
        {"label", EXOCODE_STRING, nullptr},
        {nullptr, 0, nullptr},
    };
    return attrs;
}

class TPipeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeSystemFolders("tpipe");
        ASSERT_FALSE(folder.empty());
        ASSERT_NO_FATAL_FAILURE(Start());
        EvalLog().clear();
    }

    void TearDown() override
    {
        if (started)
            Stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Starts the module over the user database (kept across restarts).
    void Start()
    {
        const std::string path = folder + "/user.cfg";
        if (!std::filesystem::exists(path))
            std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n</configuration>\n";
        ConfigSetDatabase("", "", path.c_str());
        if (getenv("TPIPE_DEBUG"))
            DBenable(1);
        ASSERT_EQ(XCOMStartup(), 1);
        DefineSymmetry();
        ASSERT_EQ(ToolPipeStartup(), 1);
        XCOMShutdown();
        started = true;
        ASSERT_EQ(UndoSysStartup(), 1);
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
        // The tools exist before the configuration first synchronises.
        ASSERT_NO_FATAL_FAILURE(DefineFakes());
        ConfigMasterEnable();
    }

    void Stop()
    {
        UndoSysClear();
        for (auto& [name, type] : Types())
            XObjectRelease(type);
        Types().clear();
        UndoSysShutdown();
        ToolPipeShutdown();
        started = false;
    }

    void DefineFakes()
    {
        for (const FakeTool& f : Fakes()) {
            void* type = VTypeAllocate("tool");
            ASSERT_MADE(type);
            Types()[f.name] = type;
            for (const char* p : f.sets)
                ASSERT_EQ(VTypeAddPacket(type, p, VTYPE_SET), 1) << p;
            for (const char* p : f.gets)
                ASSERT_EQ(VTypeAddPacket(type, p, VTYPE_GET), 1) << p;
            ASSERT_EQ(ToolObjDefine(f.name, &FakeOps(), FakeAttrs(), static_cast<uint32_t>(f.taskIndex), 0), 1);
        }
    }

    // One undo step around fn.
    template <class Fn>
    void Step(Fn&& fn)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        fn();
        UndoBlockEnd();
    }

    // The entry names of a pipe in order.
    static std::vector<std::string> Names(ToolPipe* pipe)
    {
        std::vector<std::string> out;
        for (int i = 0; i < ToolPipeCount(pipe); ++i)
            out.push_back(ToolPipeName(pipe, i));
        return out;
    }

    std::string folder;
    bool started = false;
};

} // namespace tpipefx
