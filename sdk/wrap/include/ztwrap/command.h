// command.h -- how a plug-in runs an engine command and reads its answer:
// wrappers of the command ("command.wrapper", which also carries the
// command's arguments as IZtAttributes, see clients.h), of the value array a
// query fills ("queryvalues") and of the global command service, and a holder
// that keeps one of each.
//
//   CZtCommandQuery* query = nullptr;
//   CZtCommandQuery::create(query);
//   if (query->service.isBound() && query->command.adopt(spawned)) {
//       query->arguments.bind(query->command.pointer()); // the same object
//       ...
//   }
//   CZtCommandQuery::release(query); // every reference still held goes
//
// The wrappers bind as localize.h says; each holds one reference of its own,
// so a command held by both the command and the arguments wrapper is
// released twice, once by each. The service wrapper borrows the host's
// pointer and releases nothing.
#pragma once

#include <ztwrap/clients.h>
#include <ztwrap/localize.h>

namespace ZtGuids {
inline constexpr ZtGUID CommandService = ZtGuidOf(ZT_GUID_COMMANDSERVICE);
inline constexpr ZtGUID ValueArray = ZtGuidOf(ZT_GUID_VALUEARRAY);
} // namespace ZtGuids

class CZtLoc_Command : public CZtLocalize<IZtCommand>
{
public:
    CZtLoc_Command()
        : CZtLocalize(ZtGuids::Command)
    {}
    ~CZtLoc_Command() override = default;
    ZT_FORWARD(Tag)
    ZT_FORWARD(Name)
    ZT_FORWARD(UserName)
    ZT_FORWARD(ButtonName)
    ZT_FORWARD(Desc)
    ZT_FORWARD(Tooltip)
    ZT_FORWARD(Help)
    ZT_FORWARD(Example)
    ZT_FORWARD(Icon)
    ZT_FORWARD(Flags)
    ZT_FORWARD(PostExecFlags)
    ZT_FORWARD(PostExecBehaviorFlags)
    ZT_FORWARD(PostExecHints)
    ZT_FORWARD(SandboxGUID)
    ZT_FORWARD(Message)
    ZT_FORWARD(Enable)
    ZT_FORWARD(Container)
    ZT_FORWARD(Interact)
    ZT_FORWARD(PostInteract)
    ZT_FORWARD(Execute)
    ZT_FORWARD(ToggleArg)
    ZT_FORWARD(ArgFlags)
    ZT_FORWARD(ArgClear)
    ZT_FORWARD(ArgResetAll)
    ZT_FORWARD(UpdateDatatypes)
    ZT_FORWARD(ArgUserName)
    ZT_FORWARD(ArgDesc)
    ZT_FORWARD(ArgExample)
    ZT_FORWARD(ArgType)
    ZT_FORWARD(ArgTypeUserName)
    ZT_FORWARD(ArgTypeDesc)
    ZT_FORWARD(ArgOptionUserName)
    ZT_FORWARD(ArgOptionDesc)
    ZT_FORWARD(ArgSetup)
    ZT_FORWARD(ArgChanged)
    ZT_FORWARD(ArgEnable)
    ZT_FORWARD(ArgParse)
    ZT_FORWARD(Copy)
    ZT_FORWARD(QueryArg)
    ZT_FORWARD(NotifyAddClient)
    ZT_FORWARD(NotifyRemoveClient)
};

class CZtUser_Command : public CZtLoc_Command
{
public:
    ~CZtUser_Command() override = default;
};

class CZtLoc_ValueArray : public CZtLocalize<IZtValueArray>
{
public:
    CZtLoc_ValueArray()
        : CZtLocalize(ZtGuids::ValueArray)
    {}
    ~CZtLoc_ValueArray() override = default;
    ZT_FORWARD(Type)
    ZT_FORWARD(TypeName)
    ZT_FORWARD(Count)
    ZT_FORWARD(AddEmpty)
    ZT_FORWARD(AddValue)
    ZT_FORWARD(AddInt)
    ZT_FORWARD(AddFloat)
    ZT_FORWARD(AddString)
    ZT_FORWARD(GetValue)
    ZT_FORWARD(GetInt)
    ZT_FORWARD(GetFloat)
    ZT_FORWARD(GetText)
    ZT_FORWARD(FirstUnique)
    ZT_FORWARD(Reset)
};

class CZtUser_ValueArray : public CZtLoc_ValueArray
{
public:
    ~CZtUser_ValueArray() override = default;
};

// "commandservice" of the host, borrowed from the module's cache.
class CZtUser_CommandService : public CZtServiceUser<IZtCommandService>
{
public:
    CZtUser_CommandService()
        : CZtServiceUser(ZtGuids::CommandService)
    {}
    ZT_FORWARD(ScriptQuery)
    ZT_FORWARD(MasterStatus)
    ZT_FORWARD(NameSeparator)
    ZT_FORWARD(SetNameSeparator)
    ZT_FORWARD(Proto)
    ZT_FORWARD(ProtoFromCommand)
    ZT_FORWARD(Lookup)
    ZT_FORWARD(Spawn)
    ZT_FORWARD(SpawnFromCommand)
    ZT_FORWARD(SpawnFromString)
    ZT_FORWARD(ExecuteArgString)
    ZT_FORWARD(ExecuteToggleArgString)
    ZT_FORWARD(IsToggleArgString)
    ZT_FORWARD(IsBooleanArgString)
    ZT_FORWARD(ExecuteBooleanArgString)
    ZT_FORWARD(ExecuteSpecial)
    ZT_FORWARD(ExecuteArgAttributes)
    ZT_FORWARD(ProcessStringFlags)
    ZT_FORWARD(ExecFlagsAsPrefixString)
    ZT_FORWARD(SetToggleArgState)
    ZT_FORWARD(GetToggleArgState)
    ZT_FORWARD(IsImplicitScript)
    ZT_FORWARD(SpawnImplicitScript)
    ZT_FORWARD(ExecuteImplicitScript)
    ZT_FORWARD(RefireBegin)
    ZT_FORWARD(RefireEnd)
    ZT_FORWARD(RefireState)
    ZT_FORWARD(RefireCommand)
    ZT_FORWARD(PostModeBegin)
    ZT_FORWARD(PostModeEnd)
    ZT_FORWARD(PostModeActive)
    ZT_FORWARD(PostModeRestart)
    ZT_FORWARD(CurrentExecDepth)
    ZT_FORWARD(BlockBegin)
    ZT_FORWARD(BlockEnd)
    ZT_FORWARD(CurrentBlock)
    ZT_FORWARD(SandboxFlags)
    ZT_FORWARD(SandboxAddObject)
    ZT_FORWARD(SandboxObjectCount)
    ZT_FORWARD(SandboxObjectByIndex)
    ZT_FORWARD(SandboxObjectLookup)
    ZT_FORWARD(SandboxObjectByCommand)
    ZT_FORWARD(SandboxBegin)
    ZT_FORWARD(SandboxState)
    ZT_FORWARD(SandboxEnd)
    ZT_FORWARD(ParseArgString)
    ZT_FORWARD(ParseArgAttributes)
    ZT_FORWARD(Usage)
    ZT_FORWARD(ArgsAsString)
    ZT_FORWARD(QueryArg)
    ZT_FORWARD(QueryArgString)
    ZT_FORWARD(CreateQueryObject)
    ZT_FORWARD(AliasCreate)
    ZT_FORWARD(AliasDelete)
    ZT_FORWARD(IsContainer)
    ZT_FORWARD(IsAliased)
    ZT_FORWARD(CommandCount)
    ZT_FORWARD(CommandByIndex)
    ZT_FORWARD(ExecEntryType)
    ZT_FORWARD(ExecEntryName)
    ZT_FORWARD(ExecEntryUserName)
    ZT_FORWARD(ExecEntryAsArgString)
    ZT_FORWARD(IsGlobalInteractionOK)
};

// One command with its arguments and query values, and the service that
// makes commands. Made on the heap by its owner (create) and freed by it
// (release); the three object wrappers start unbound, the service pointer is
// what the host's cache held when the holder was made (null before the
// host's context: test it before calling the service).
class CZtCommandQuery
{
public:
    CZtCommandQuery() = default;
    CZtCommandQuery(const CZtCommandQuery&) = delete;
    CZtCommandQuery& operator=(const CZtCommandQuery&) = delete;

    // A new holder into owner (an older one is freed).
    static void create(CZtCommandQuery*& owner);
    // Frees the owner's holder, if any, and clears the owner.
    static void release(CZtCommandQuery*& owner);

    // Declared in this order: destroyed in reverse, values first.
    CZtUser_CommandService service;
    CZtUser_Command command;
    CZtUser_Attributes arguments;
    CZtUser_ValueArray values;
};
