// cmds2_exec_test_util.h -- what the execution tests share: a recorder of
// the events on "cmdsysglobal", and test commands of every class:
//
//   t.undoable  v (integer, optional): sets g_value through undo; "fail"
//               (boolean, optional) fails after the change.  MODEL|UNDO
//   t.model     sets g_value without undo; notes whether undo was
//               suspended while it ran.  MODEL
//   t.ui        records an undo action (it should not).  UI
//   t.quiet     nothing.  UI|QUIET
//   t.special   nothing.  UNDOSPECIAL
//   t.flags     notes the flags it runs with.  UI
//   t.fail      fails with ZTe_FAILED.  UI
//   t.run       line (string): executes it; flags (integer, optional):
//               with these flags, else CMDEXEC_DEFAULT; propagate
//               (boolean, optional): takes the line's code as its own;
//               block (boolean, optional): opens a block and leaves it
//               open; sandbox (boolean, optional): opens a sandbox and
//               leaves it open.  UI
//   t.required  name (string, required).  UI
//   t.optional  a (integer, optional); flag 0x1000.  UI
//   t.toggle    on (integer, required, toggle value 0): sets g_live; the
//               query answers g_live.  UI
//   script.implicit  path, text (strings, optional): noted.  UI
#pragma once

#include "cmds2_test_util.h"

#include <string>
#include <vector>

#include <capture.h>

#include <vantor/awin.h>
#include <vantor/cmds2exec.h>
#include <vantor/imsgobject.h>

#include <sollum/port.h>
#include <sollum/undo.h>

namespace exectest {

inline int32_t g_value = 0;
inline int32_t g_live = 0;
inline int32_t g_flags = 0;
inline int32_t g_suspendedWhileRunning = 0;
inline int32_t g_runs = 0;
inline std::string g_script;

inline void SetFailure(void* command, ZTresult code)
{
    void* message = CommandMessage(command);
    MsgObjIDSetCode(message, code);
    XObjectRelease(message);
}

inline void UndoableExecute(void* command, int32_t)
{
    ++g_runs;
    UndoableSetInt(&g_value, CommandArgGetInt(command, nullptr, 0, g_value + 1));
    if (CommandArgGetInt(command, nullptr, 1, 0))
        SetFailure(command, ZTe_FAILED);
}

inline void ModelExecute(void*, int32_t)
{
    ++g_runs;
    g_suspendedWhileRunning = (UndoSysState() & UNDO_SUSPENDED) ? 1 : 0;
    g_value = 100;
}

inline void UIExecute(void*, int32_t)
{
    UndoableSetInt(&g_value, g_value + 10);
}

inline void FlagsExecute(void*, int32_t flags)
{
    g_flags = flags;
}

inline void FailExecute(void* command, int32_t)
{
    SetFailure(command, ZTe_FAILED);
}

inline void RunExecute(void* command, int32_t flags)
{
    char line[512] = "";
    CommandArgGetString(command, nullptr, 0, line, sizeof line);
    const bool explicitFlags = CommandArgFlags(command, 1) & ZTfCMDARG_VALUESET;
    if (CommandArgGetInt(command, nullptr, 3, 0))
        CmdSysBlockBegin("left open", 0);
    if (CommandArgGetInt(command, nullptr, 4, 0))
        CmdSysSandboxBegin(0);
    (void)flags;
    const ZTresult code = line[0]
        ? CmdSysExecuteArgString(explicitFlags ? CommandArgGetInt(command, nullptr, 1, 0) : CMDEXEC_DEFAULT,
                                 0, line)
        : ZTe_OK;
    if (CommandArgGetInt(command, nullptr, 2, 0))
        SetFailure(command, code);
}

inline void ToggleExecute(void* command, int32_t)
{
    g_live = CommandArgGetInt(command, nullptr, 0, -1);
}

inline ZTresult ToggleQuery(void*, int32_t, void* values)
{
    return QueryValAddInt(values, g_live);
}

inline void ScriptExecute(void* command, int32_t)
{
    char path[512] = "";
    char text[512] = "";
    CommandArgGetString(command, nullptr, 0, path, sizeof path);
    CommandArgGetString(command, nullptr, 1, text, sizeof text);
    g_script = std::string(path) + "|" + text;
}

inline const CmdArgDef kUndoableArgs[] = {
    {"v", "integer", ZTfCMDARG_OPTIONAL, nullptr},
    {"fail", "boolean", ZTfCMDARG_OPTIONAL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
inline const CmdArgDef kRunArgs[] = {
    {"line", "string", ZTfCMDARG_OPTIONAL, nullptr},       {"flags", "integer", ZTfCMDARG_OPTIONAL, nullptr},
    {"propagate", "boolean", ZTfCMDARG_OPTIONAL, nullptr}, {"block", "boolean", ZTfCMDARG_OPTIONAL, nullptr},
    {"sandbox", "boolean", ZTfCMDARG_OPTIONAL, nullptr},   {nullptr, nullptr, 0, nullptr},
};
inline const CmdArgDef kRequiredArgs[] = {{"name", "string", 0, nullptr}, {nullptr, nullptr, 0, nullptr}};
inline const CmdArgDef kOptionalArgs[] = {{"a", "integer", ZTfCMDARG_OPTIONAL, nullptr},
                                          {nullptr, nullptr, 0, nullptr}};
inline const CmdArgDef kToggleArgs[] = {{"on", "integer", ZTfCMDARG_QUERY, nullptr},
                                        {nullptr, nullptr, 0, nullptr}};
inline const CmdArgDef kScriptArgs[] = {
    {"path", "string", ZTfCMDARG_OPTIONAL, nullptr},
    {"text", "string", ZTfCMDARG_OPTIONAL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

inline void DefineExecCommands()
{
    g_value = g_live = g_flags = g_suspendedWhileRunning = g_runs = 0;
    g_script.clear();
    CmdDefine("t.undoable", UndoableExecute);
    CmdDefineArgs(kUndoableArgs, 0, nullptr);
    CmdDefineFlags(ZTfCMD_MODEL | ZTfCMD_UNDO, nullptr);
    CmdDefine("t.model", ModelExecute);
    CmdDefineFlags(ZTfCMD_MODEL, nullptr);
    CmdDefine("t.ui", UIExecute);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    CmdDefine("t.quiet", cmdtest::Nothing);
    CmdDefineFlags(ZTfCMD_UI | ZTfCMD_QUIET, nullptr);
    CmdDefine("t.special", cmdtest::Nothing);
    CmdDefineFlags(ZTfCMD_UNDOSPECIAL, nullptr);
    CmdDefine("t.flags", FlagsExecute);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    CmdDefine("t.fail", FailExecute);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    CmdDefine("t.run", RunExecute);
    CmdDefineArgs(kRunArgs, 0, nullptr);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    CmdDefine("t.required", cmdtest::Nothing);
    CmdDefineArgs(kRequiredArgs, 0, nullptr);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    CmdDefine("t.optional", cmdtest::Nothing);
    CmdDefineArgs(kOptionalArgs, 0, nullptr);
    CmdDefineFlags(ZTfCMD_UI | 0x1000, nullptr);
    CmdDefine("t.toggle", ToggleExecute);
    CmdDefineArgs(kToggleArgs, 0, ToggleQuery);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    const int32_t off = 0;
    CmdDefineToggle(0, &off);
    CmdDefine("script.implicit", ScriptExecute);
    CmdDefineArgs(kScriptArgs, 0, nullptr);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
}

// The events sent on "cmdsysglobal" while it lives.
class Events
{
public:
    Events() { GlobalPortAttach("cmdsysglobal", this, &Events::Heard); }
    ~Events() { GlobalPortDetach("cmdsysglobal", this); }
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    std::vector<uint32_t> codes;

private:
    static void Heard(void* user, void*, uint32_t code, void*)
    {
        static_cast<Events*>(user)->codes.push_back(code);
    }
};

// The command system with the execution test commands, headless.
class Fixture : public cmdtest::Fixture
{
protected:
    void Start()
    {
        cmdtest::Fixture::Start();
        DefineExecCommands();
        WManSetHeadless(1);
        UndoSysMasterEnable(); // undo records from here on (the system's start does this)
        UndoSysSetMax(-1);
    }

    void TearDown() override
    {
        WManSetHeadless(0);
        cmdtest::Fixture::TearDown();
    }

    static ZTresult Run(const char* line, int32_t flags = CMDEXEC_DEFAULT)
    {
        return CmdSysExecuteArgString(flags, 0, line);
    }

    // The keys of the recorded standard messages.
    static std::vector<std::string> ShownKeys()
    {
        std::vector<std::string> keys;
        for (int32_t i = 0; i < CompStandardCount(); ++i) {
            const CompRequest* r = CompStandardAt(i);
            keys.push_back(r->key ? r->key : (r->title ? r->title : ""));
        }
        return keys;
    }
};

// Debug lines of level 2 print while it lives.
struct DebugLines
{
    DebugLines() { DBenable(2); }
    ~DebugLines() { DBenable(0); }
};

} // namespace exectest
