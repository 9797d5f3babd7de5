// The command service through its raw table slots, as a plug-in calls it,
// the script query object "commandservice.sq", and the table accessors.
#include "cmds2_exec_test_util.h"

#include <algorithm>

#include <vantor/cmds2service.h>
#include <vantor/cmds2start.h>

#include <sollum/host.h>

namespace {

using cmdtest::Held;

class Service : public exectest::Fixture
{
protected:
    void Start()
    {
        exectest::Fixture::Start();
        // Categories of these three come from the fixture's configuration.
        for (const char* name : {"mesh.edge", "mesh.poly", "mesh.new"}) {
            CmdDefine(name, cmdtest::Nothing);
            CmdDefineFlags(ZTfCMD_UI, nullptr);
        }
        CmdSysMasterEnable();
        service = static_cast<IZtCommandService*>(GlobalService(GUIDLookup(ZT_GUID_COMMANDSERVICE)));
        ASSERT_NE(service, nullptr);
    }

    void TearDown() override
    {
        if (service)
            XObjectRelease(service);
        exectest::Fixture::TearDown();
    }

    // A query into a new array of a type: the code, the texts in `out`.
    static ZTresult Ask(void* query, const char* attribute, const char* type, std::vector<std::string>* out)
    {
        Held values(CmdSysCreateQueryObject(type));
        auto* q = static_cast<IZtScriptQuery*>(query);
        const ZTresult code = q->table->QueryValues(query, attribute, values);
        if (out) {
            out->clear();
            char text[256];
            for (int32_t i = 0; i < QueryValCount(values); ++i)
                out->push_back(QueryValGetString(values, i, text, sizeof text));
        }
        return code;
    }

    static ZTresult Select(void* query, const char* attribute, const char* selector)
    {
        auto* q = static_cast<IZtScriptQuery*>(query);
        return q->table->Select(query, attribute, selector);
    }

    IZtCommandService* service = nullptr;
};

TEST_F(Service, RawSlots)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const IZtCommandServiceTable* t = service->table;
    EXPECT_EQ(t->Reserved31(service), ZTe_NOTIMPL);
    EXPECT_EQ(t->SetNameSeparator(service, 4), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(t->SetNameSeparator(service, 0), ZTe_OK);
    int32_t value = 0;
    EXPECT_EQ(t->CurrentExecDepth(service, &value), ZTe_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(t->MasterStatus(service, &value), ZTe_OK);
    EXPECT_EQ(value, 1);
    uint16_t tag = 0;
    EXPECT_EQ(t->Lookup(service, "no.such.command", &tag), ZTe_CMD_UNKNOWN_COMMAND);
    EXPECT_EQ(t->Lookup(service, "test.echo", &tag), ZTe_OK);
    EXPECT_EQ(tag, CmdSysLookup("test.echo"));
    EXPECT_EQ(t->ExecuteArgString(service, 0, 0, "t.undoable 4"), ZTe_OK);
    EXPECT_EQ(exectest::g_value, 4);
    void* command = nullptr;
    EXPECT_EQ(t->Spawn(service, tag, nullptr, &command), ZTe_OK);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(t->IsContainer(service, command), ZTe_FAILED);
    EXPECT_EQ(t->IsAliased(service, command), ZTe_FAILED);
    EXPECT_EQ(t->ParseArgString(service, command, 0, "hi volume:loud"), ZTe_OK);
    char line[256];
    EXPECT_EQ(t->ArgsAsString(service, command, line, sizeof line, 1), ZTe_OK);
    EXPECT_NE(strstr(line, "test.echo"), nullptr);
    void* values = nullptr;
    EXPECT_EQ(t->QueryArg(service, command, 1, &values), ZTe_OK);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(QueryValGetInt(values, 0, -1), 2);
    XObjectRelease(values);
    EXPECT_EQ(t->QueryArg(service, command, 99, &values), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(values, nullptr);
    XObjectRelease(command);
    int32_t count = 0;
    EXPECT_EQ(t->CommandCount(service, &count), ZTe_OK);
    EXPECT_EQ(t->CommandByIndex(service, count, &command), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(t->CommandByIndex(service, 0, &command), ZTe_OK);
    XObjectRelease(command);
    EXPECT_EQ(t->CurrentBlock(service, &command), ZTe_NOTFOUND);
    EXPECT_EQ(t->PostModeActive(service), ZTe_FAILED);
}

TEST_F(Service, ScriptQueries)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    void* query = nullptr;
    ASSERT_EQ(service->table->ScriptQuery(service, &query), ZTe_OK);
    Held q(query);
    std::vector<std::string> out;
    // The attributes, into a string array only.
    EXPECT_EQ(Ask(q, "", "string", &out), ZTe_OK);
    ASSERT_EQ(out.size(), 24u);
    EXPECT_EQ(out.front(), "commands");
    EXPECT_EQ(out[9], "command.flags");
    EXPECT_EQ(out.back(), "currentExecDepth");
    EXPECT_EQ(Ask(q, nullptr, "integer", nullptr), ZTe_QUERY_MISMATCHED_TYPE);

    // Nothing selected, or something else than a command.
    EXPECT_EQ(Ask(q, "command.username", "string", nullptr), ZTe_QUERY_NEED_SELECTION);
    EXPECT_EQ(Select(q, "commands", "x"), ZTe_OK);
    EXPECT_EQ(Ask(q, "command.desc", "string", nullptr), ZTe_QUERY_NEED_SELECTION);
    EXPECT_EQ(Select(q, "category", "anything"), ZTe_OK);
    EXPECT_EQ(Ask(q, "command.desc", "string", nullptr), ZTe_QUERY_NEED_SELECTION);
    EXPECT_EQ(Select(q, "command", "no.such.command"), ZTe_CMD_UNKNOWN_COMMAND);
    EXPECT_EQ(Ask(q, "command.username", "string", nullptr), ZTe_QUERY_NEED_SELECTION);
    EXPECT_EQ(Select(q, "bogus", "x"), ZTe_QUERY_UNKNOWN_ATTRIBUTE);
    EXPECT_EQ(Ask(q, "bogus", "string", nullptr), ZTe_QUERY_UNKNOWN_ATTRIBUTE);

    // A command: its texts, flags and arguments; the dot part of the
    // attribute is ignored by select.
    EXPECT_EQ(Select(q, "command.username", "test.echo"), ZTe_OK);
    EXPECT_EQ(Ask(q, "command.username", "string", &out), ZTe_OK);
    EXPECT_EQ(out, std::vector<std::string>{"Echo"});
    EXPECT_EQ(Ask(q, "command.flags", "string", nullptr), ZTe_QUERY_MISMATCHED_TYPE);
    EXPECT_EQ(Ask(q, "command.flags", "integer", &out), ZTe_OK);
    EXPECT_EQ(out, std::vector<std::string>{std::to_string(ZTfCMD_UI)});
    EXPECT_EQ(Ask(q, "command.argNames", "string", &out), ZTe_OK);
    EXPECT_EQ(out, (std::vector<std::string>{"text", "volume", "count", "scale", "number", "on", "length"}));
    EXPECT_EQ(Ask(q, "command.toggleArg", "integer", nullptr), ZTe_QUERY_NOT_APPLICABLE_TO_SELECTED);
    EXPECT_EQ(Ask(q, "category.categories", "string", nullptr), ZTe_QUERY_NEED_SELECTION);
    int32_t type = 0;
    EXPECT_EQ(static_cast<IZtScriptQuery*>(q.object)->table->Type(q, "COMMAND.FLAGS", &type), ZTe_OK);
    EXPECT_EQ(type, 1);

    // Categories.
    EXPECT_EQ(Select(q, "categories", "x"), ZTe_OK);
    EXPECT_EQ(Ask(q, "categories", "string", &out), ZTe_OK);
    EXPECT_EQ(out, (std::vector<std::string>{"Modeling", "all", "uncategorized", "containers", "sandboxed"}));
    EXPECT_EQ(Ask(q, "category.commands", "string", nullptr), ZTe_QUERY_MISMATCHED_SELECTION);
    EXPECT_EQ(Select(q, "category", "Modeling"), ZTe_OK);
    EXPECT_EQ(Ask(q, "category.commands", "string", &out), ZTe_OK);
    EXPECT_EQ(out, (std::vector<std::string>{"mesh.edge", "mesh.new", "mesh.poly"}));
    EXPECT_EQ(Ask(q, "category.categories", "string", &out), ZTe_OK);
    EXPECT_EQ(out, std::vector<std::string>{"Modeling/Mesh"});
    EXPECT_EQ(Select(q, "category", "all"), ZTe_OK);
    EXPECT_EQ(Ask(q, "category.commands", "string", &out), ZTe_OK);
    EXPECT_EQ(static_cast<int32_t>(out.size()), CmdSysCommandCount());
    EXPECT_EQ(Select(q, "category", "uncategorized"), ZTe_OK);
    EXPECT_EQ(Ask(q, "category.commands", "string", &out), ZTe_OK);
    EXPECT_EQ(static_cast<int32_t>(out.size()), CmdSysCommandCount() - 3);
    EXPECT_EQ(std::find(out.begin(), out.end(), "mesh.edge"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "test.echo"), out.end());
    EXPECT_EQ(Ask(q, "currentExecDepth", "integer", &out), ZTe_OK);
    EXPECT_EQ(out, std::vector<std::string>{"-1"});
}

TEST_F(Service, UIHintsEquality)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Held echo(Spawn("test.echo hi"));
    Held a(CmdSysUIHintsAllocate(echo, 2));
    Held b(CmdSysUIHintsAllocate(echo, 2));
    Held c(CmdSysUIHintsAllocate(echo, 1));
    ASSERT_NE(a.object, nullptr);
    EXPECT_EQ(CmdSysAreUIHintsEqual(a, b), 1);
    EXPECT_EQ(CmdSysAreUIHintsEqual(a, c), 0);
    // The label's text is not compared (its presence bit is); a minimum is.
    auto* h = static_cast<IZtUIHints*>(b.object);
    static_cast<IZtUIHints*>(a.object)->table->Label(a, "One");
    h->table->Label(b, "Another");
    EXPECT_EQ(CmdSysAreUIHintsEqual(a, b), 1);
    h->table->MinInt(b, 3);
    EXPECT_EQ(CmdSysAreUIHintsEqual(a, b), 0);
    EXPECT_EQ(CmdInternalCmdID(echo) != nullptr, true);
    EXPECT_EQ(CmdInternalCmdID(a), nullptr);
}

} // namespace
