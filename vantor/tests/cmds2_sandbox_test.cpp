// Sandboxes: the stack, objects and the cached lookup, admission of
// commands inside and outside, sandboxes a command left open, and the
// system's own self-test.
#include "cmds2_exec_test_util.h"

#include <sollum/guid.h>

namespace {

using exectest::DebugLines;
using Sandboxes = exectest::Fixture;
using cmdtest::Held;

int g_queries = 0;
const ZtGUID* g_found = nullptr;

// A box that offers the interface g_found only through its query fallback.
void* BoxQuery(void*, const ZtGUID* guid, void* self)
{
    ++g_queries;
    return guid && g_found && memcmp(guid, g_found, sizeof(ZtGUID)) == 0 ? XObjectAddRef(self) : nullptr;
}

struct BoxTable
{
    ZT_COMMON_SLOTS;
};
BoxTable s_boxTable;

TEST_F(Sandboxes, StackObjectsAndLookups)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    DebugLines lines;
    DebugCapture capture;
    EXPECT_EQ(CmdSysSandboxEnd(), ZTe_FAILED);
    EXPECT_NE(capture.str().find("SandboxPop():  ERROR: Sandbox stack empty; failed.\n"), std::string::npos);
    EXPECT_EQ(CmdSysSandboxState(), ZTe_CMD_SANDBOX_GLOBAL);
    EXPECT_EQ(CmdSysSandboxAddObject(nullptr), ZTe_FAILED);

    const ZtGUID* boxGuid = GUIDSetAlias("test.box", "5A0F3C1E-2B44-4E6A-9D1C-7F00C0FFEE01");
    g_found = GUIDSetAlias("test.boxfound", "5A0F3C1E-2B44-4E6A-9D1C-7F00C0FFEE02");
    XCOMDefineObject("test.box", nullptr);
    XCOMAddInterface("test.box", boxGuid, &s_boxTable);
    XCOMSetContainer2("test.box", BoxQuery);
    Held box(XObjectAllocate("test.box", nullptr, boxGuid));

    ASSERT_EQ(CmdSysSandboxBegin(0x5), ZTe_OK);
    EXPECT_EQ(CmdSysSandboxState(), ZTe_CMD_SANDBOXED);
    EXPECT_EQ(CmdSysSandboxFlags(), 0x5u);
    EXPECT_EQ(CmdSysSandboxAddObject(box), ZTe_OK);
    EXPECT_EQ(CmdSysSandboxObjectCount(), 1);
    Held first(CmdSysSandboxObjectByIndex(0));
    EXPECT_NE(first.object, nullptr);
    EXPECT_EQ(CmdSysSandboxObjectByIndex(1), nullptr);
    // Looked up twice, asked once.
    g_queries = 0;
    Held a(CmdSysSandboxObjectLookup(g_found));
    Held b(CmdSysSandboxObjectLookup(g_found));
    EXPECT_NE(a.object, nullptr);
    EXPECT_EQ(a.object, b.object);
    EXPECT_EQ(g_queries, 1);
    EXPECT_EQ(CmdSysSandboxObjectLookup(GUIDLookup("commandevent")), nullptr);
    EXPECT_EQ(CmdSysSandboxObjectLookup(nullptr), nullptr);
    EXPECT_EQ(CmdSysSandboxEnd(), ZTe_OK);
    EXPECT_EQ(CmdSysSandboxObjectCount(), 0);
    EXPECT_EQ(CmdSysSandboxFlags(), 0u);
}

TEST_F(Sandboxes, AdmissionInsideAndOutside)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Bit 0 admits UI and side-effect commands, never model commands.
    ASSERT_EQ(CmdSysSandboxBegin(1), ZTe_OK);
    CompStandardReset();
    EXPECT_EQ(Run("t.model"), ZTe_CMD_SANDBOX_NOT_COMPATIBLE);
    ASSERT_EQ(CompStandardCount(), 1);
    EXPECT_STREQ(CompStandardAt(0)->key, "NotCompatibleWithSandbox");
    EXPECT_EQ(Run("t.ui"), ZTe_OK);
    EXPECT_EQ(Run("noop"), ZTe_OK);
    EXPECT_EQ(UndoNumUndo(), 0); // no undo blocks inside
    EXPECT_EQ(CmdSysSandboxEnd(), ZTe_OK);
    // Without bit 0 nothing but sandboxed commands.
    ASSERT_EQ(CmdSysSandboxBegin(0), ZTe_OK);
    EXPECT_EQ(Run("t.ui"), ZTe_CMD_SANDBOX_NOT_COMPATIBLE);
    // Blocks inside a sandbox must be sandboxed ones.
    EXPECT_EQ(CmdSysBlockBegin("b", 0), ZTe_CMD_SANDBOX_NOT_COMPATIBLE);
    ASSERT_EQ(CmdSysBlockBegin("b", ZTfBLOCK_SANDBOX), ZTe_OK);
    EXPECT_EQ(CommandBlockPostExecFlags(CmdSysBlockCurrent()), ZTfCMD_SANDBOX);
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
    EXPECT_EQ(CmdSysSandboxEnd(), ZTe_OK);
    EXPECT_EQ(CmdSysBlockBegin("b", ZTfBLOCK_SANDBOX), ZTe_CMD_SANDBOX_NOT_COMPATIBLE);

    // A command with a sandbox GUID outside any sandbox.
    CompStandardReset();
    EXPECT_EQ(Run("debug.sandboxed"), ZTe_CMD_SANDBOX_ONLY);
    ASSERT_EQ(CompStandardCount(), 1);
    EXPECT_STREQ(CompStandardAt(0)->key, "SandboxOnly");
}

TEST_F(Sandboxes, ASandboxLeftOpenIsReportedAndPopped)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    cmdtest::ErrorLines errors;
    DebugCapture capture;
    CompStandardReset();
    EXPECT_EQ(Run("t.run sandbox:1", 0), ZTe_OK);
    EXPECT_EQ(CmdSysSandboxState(), ZTe_CMD_SANDBOX_GLOBAL);
    ASSERT_EQ(CompStandardCount(), 1);
    EXPECT_EQ(CompStandardAt(0)->kind, COMPREQ_DIALOG);
    EXPECT_STREQ(CompStandardAt(0)->title, "Command Sandbox Imbalance");
    EXPECT_STREQ(
        CompStandardAt(0)->text,
        "Command Sandbox Imbalance:  Started with 0, now at 1 during the execution of command t.run.");
    EXPECT_NE(capture.str().find("#[fail] <front/cmds2>"), std::string::npos);
}

TEST_F(Sandboxes, TheSelfTestPassesEveryStep)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    DebugLines lines;
    DebugCapture capture;
    EXPECT_EQ(Run("debug.sandbox"), ZTe_OK);
    const std::string& out = capture.str();
    EXPECT_NE(out.find("Sandbox Test Command\n"), std::string::npos);
    EXPECT_NE(out.find("-- Sandbox Sub-Command.\n"), std::string::npos);
    EXPECT_EQ(out.find("should not have executed"), std::string::npos);
    EXPECT_EQ(out.find("-- ERROR:"), std::string::npos);
    size_t oks = 0;
    for (size_t at = out.find("-- OK:"); at != std::string::npos; at = out.find("-- OK:", at + 1))
        ++oks;
    EXPECT_EQ(oks, 9u);
    EXPECT_NE(out.find("- Done.\n"), std::string::npos);
    EXPECT_EQ(CmdSysSandboxState(), ZTe_CMD_SANDBOX_GLOBAL);
}

} // namespace
