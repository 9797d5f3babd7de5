// Info blocks, info-block and pairs entries, their console lines, and the
// log service of "global" with its script-query object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/log.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "capture.h"
#include "fault_points.h"

namespace {

std::vector<std::string> g_lines;
std::vector<std::string> g_labels;

void PrintLine(const char* line, const char* label)
{
    g_lines.emplace_back(line);
    g_labels.emplace_back(label);
}

const LogInfoBlockRow kRender[] = {
    {"render", "time", "float"},
    {"render", "rays", "integer"},
    {"frames", nullptr, "integer"},
    {nullptr, nullptr, nullptr},
};

class LogInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(LogStartup(), 1);
        LogSetPrintLineFunc(PrintLine);
        g_lines.clear();
        g_labels.clear();
        ASSERT_EQ(LogInfoBlockDefine("stats", kRender), 1);
        sub = LogRegisterSubSystem("render");
        ASSERT_NE(sub, nullptr);
    }
    void TearDown() override { LogShutdown(); }
    LogSubSystem* sub = nullptr;
};

TEST_F(LogInfoTest, BlocksFieldsAndGroups)
{
    EXPECT_EQ(LogInfoBlockCount(), 1);
    DBselect("logsys", 1);
    {
        DebugCapture capture;
        const LogInfoBlockRow other[] = {{"x", nullptr, "float"}, {nullptr, nullptr, nullptr}};
        EXPECT_EQ(LogInfoBlockDefine("stats", other), 0);
        EXPECT_NE(capture.str().find("LogSrv_RegisterInfoBlock():  Block already registered -- stats\n"),
                  std::string::npos);
    }
    DBselect("logsys", 0);
    LogInfoBlock* b = LogInfoBlockLookup("stats");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(LogInfoBlockName(b), "stats");
    EXPECT_EQ(LogInfoBlockFieldCount(b), 3); // the first definition stayed
    EXPECT_STREQ(LogInfoBlockFieldName(b, 0), "render.time");
    EXPECT_STREQ(LogInfoBlockFieldName(b, 2), "frames");
    EXPECT_STREQ(LogInfoBlockFieldType(b, 1), "integer");
    EXPECT_EQ(LogInfoBlockFieldName(b, 3), nullptr);
    EXPECT_EQ(LogInfoBlockFieldType(b, 3), nullptr);
    EXPECT_EQ(LogInfoBlockFieldName(b, -1), nullptr);
    LogInfoBlock* first = LogInfoBlockByIndex(0);
    EXPECT_EQ(first, b);
    XObjectRelease(first);
    EXPECT_EQ(LogInfoBlockByIndex(1), nullptr);
    EXPECT_EQ(LogInfoBlockLookup("Stats"), nullptr);
    XObjectRelease(b);

    struct Group
    {
        const char* a;
        const char* b;
        int same;
    };
    const Group groups[] = {
        {"render.time", "render.rays", 1},
        {"render.time", "scene.time", 0},
        {"render.time", "renders.time", 0},
        {"frames", "frames", 0},
    };
    for (const Group& g : groups)
        EXPECT_EQ(LogInfoBlockFieldsAreSameGroup(g.a, g.b), g.same) << g.a << " " << g.b;

    const char* group = nullptr;
    const char* subName = nullptr;
    const char* name = "render.time";
    EXPECT_EQ(LogInfoBlockFieldGetParts(name, &group, &subName), ZTe_OK);
    EXPECT_STREQ(group, "render");
    EXPECT_EQ(subName, name + 7);
    EXPECT_EQ(LogInfoBlockFieldGetParts("frames", &group, &subName), ZTe_OK);
    EXPECT_STREQ(group, "frames");
    EXPECT_EQ(subName, nullptr);
}

TEST_F(LogInfoTest, InfoBlockMessagesAndTheirLines)
{
    double seconds = 1.5;
    int32_t rays = 42;
    LogToConsoleSet(1);
    LogEntry* e =
        LogInfoBlockMessageDetailed(sub, ZTe_INFO, "stats", "pass 1", "done", &seconds, &rays, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(LogEntryClass(e), ZT_LOGENTRY_INFOBLOCK);
    EXPECT_STREQ(LogEntrySubtitle(e), "pass 1");
    EXPECT_STREQ(LogEntryDesc(e), "done");
    EXPECT_EQ(LogEntryMessage(e), nullptr); // a message entry's operation

    char text[64];
    ASSERT_EQ(LogInfoBlockEncodeValue(e, 1, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "42");
    EXPECT_EQ(LogInfoBlockEncodeValue(e, 2, text, sizeof(text)), 0);
    void* time = LogEntryInfoBlockValue(e, "render.time", 0);
    ASSERT_NE(time, nullptr);
    XObjectRelease(time);
    EXPECT_EQ(LogEntryInfoBlockValue(e, "frames", 0), nullptr);
    EXPECT_EQ(LogEntryInfoBlockValue(e, "render.nothing", 0), nullptr);
    seconds = 9; // the entry keeps its own copy
    ASSERT_EQ(LogInfoBlockEncodeValue(e, 0, text, sizeof(text)), 1);
    EXPECT_EQ(std::string(text).rfind("1.5", 0), 0u) << text;

    // An entry directly in a subsystem is nobody's child: "(unknown)".
    ASSERT_EQ(g_lines.size(), 9u);
    EXPECT_EQ(g_labels[0], "(unknown)");
    EXPECT_EQ(g_lines[0], "! ((unknown)) stats");
    EXPECT_EQ(g_lines[1], "! ((unknown))   (pass 1)");
    EXPECT_EQ(g_lines[2], "! ((unknown))  render.time");
    EXPECT_EQ(g_lines[4], "! ((unknown))  render.rays");
    EXPECT_EQ(g_lines[5], "! ((unknown)) :  42");
    EXPECT_EQ(g_lines[7], "! ((unknown)) :  "); // the empty field
    EXPECT_EQ(g_lines[8], "! ((unknown)) done");
    LogToConsoleSet(0);

    EXPECT_EQ(LogInfoBlockMessage(sub, ZTe_INFO, "no-such-block", &seconds), nullptr);
    LogEntry* rolled = LogRollInfoBlockMessage(sub, ZTe_INFO, "stats", nullptr, nullptr, nullptr);
    ASSERT_NE(rolled, nullptr);
    LogEntry* rolling = LogSubSystemRolling(sub);
    EXPECT_EQ(rolling, rolled);
    XObjectRelease(rolling);
}

// An info-block message whose entry cannot be completed at any step leaves
// the block as it was: defined once, still usable, and freed once at the
// last stop.
TEST_F(LogInfoTest, AFailedInfoBlockMessageLeavesItsBlock)
{
    double seconds = 2.5;
    int32_t rays = 7;
    for (long n = 1;; ++n) {
        FaultPoints faults(FaultKind::Alloc, n);
        LogEntry* e = LogInfoBlockMessage(sub, ZTe_INFO, "stats", &seconds, &rays, nullptr);
        if (!faults.fired())
            break;
        (void)e; // an entry that was added belongs to the subsystem
        ASSERT_LT(n, 1000);
    }
    LogEntry* e = LogInfoBlockMessage(sub, ZTe_INFO, "stats", &seconds, &rays, nullptr);
    ASSERT_NE(e, nullptr);
    char text[64];
    ASSERT_EQ(LogInfoBlockEncodeValue(e, 1, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "7");
}

TEST_F(LogInfoTest, UnknownValueTypesLeaveTheFieldEmpty)
{
    static const LogInfoBlockRow odd[] = {{"odd", nullptr, "no-such-type"}, {nullptr, nullptr, nullptr}};
    ASSERT_EQ(LogInfoBlockDefine("odd", odd), 1);
    int32_t value = 3;
    const int level = DBlevel();
    DBenable(2);
    DebugCapture capture;
    LogEntry* e = LogInfoBlockMessage(sub, ZTe_INFO, "odd", &value);
    DBenable(level);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(capture.str().find("LogInfoBlockMessage():  Unknown datatype:  no-such-type"),
              std::string::npos);
    EXPECT_EQ(LogEntryInfoBlockValue(e, nullptr, 0), nullptr);
}

TEST_F(LogInfoTest, PairsEntries)
{
    const char* pairs[] = {"a", "1", "b", nullptr, "c", "3"};
    LogToConsoleSet(1);
    LogEntry* e = LogPairsMessage(sub, ZTe_INFO, "about", pairs);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(LogEntryClass(e), ZT_LOGENTRY_PAIRS);
    ASSERT_EQ(LogEntryPairsCount(e), 1);
    EXPECT_STREQ(LogEntryPairsName(e, 0), "a");
    EXPECT_STREQ(LogEntryPairsValue(e, 0), "1");
    EXPECT_EQ(LogEntryPairsName(e, 1), nullptr);
    EXPECT_EQ(LogEntryDesc(e), nullptr); // the description answers for info blocks only
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], "! ((unknown))  a = 1");
    EXPECT_EQ(g_lines[1], "! ((unknown)) about");
    LogToConsoleSet(0);
    EXPECT_NE(LogRollPairsMessage(sub, ZTe_INFO, nullptr, pairs), nullptr);
}

// Slot calls as a plug-in makes them.
template <class Table>
const Table* T(void* ifc)
{
    return static_cast<const Table*>(static_cast<ZtEntry*>(ifc)->table);
}

TEST_F(LogInfoTest, TheServiceOfGlobal)
{
    static int application;
    void* global = XObjectAllocate("global", &application, nullptr);
    void* service = XObjectQuery(global, GUIDLookup("logservice"));
    ASSERT_NE(service, nullptr);
    auto* s = T<IZtLogServiceTable>(service);

    int32_t n = 0;
    EXPECT_EQ(s->SubSystemCount(service, &n), ZTe_OK);
    EXPECT_EQ(n, 2);
    void* found = nullptr;
    EXPECT_EQ(s->SubSystemLookup(service, "render", &found), ZTe_OK);
    EXPECT_EQ(found, sub);
    XObjectRelease(found);
    EXPECT_EQ(s->SubSystemLookup(service, "nothing", &found), ZTe_NOTFOUND);
    EXPECT_EQ(s->SubSystemByIndex(service, 5, &found), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(s->InfoBlockLookup(service, "none", &found), ZTe_NOTFOUND);
    EXPECT_EQ(s->FieldsSameGroup(service, "render.a", "render.b"), ZTe_OK);
    EXPECT_EQ(s->FieldsSameGroup(service, "render.a", "scene.b"), ZTe_FALSE);
    EXPECT_EQ(s->IsLoggingEnabled(service, "HSV"), ZTe_FALSE);
    EXPECT_EQ(s->IsLoggingEnabled(service, "render"), ZTe_OK);

    // Entries made by the service belong to the caller until added.
    void* entry = nullptr;
    ASSERT_EQ(s->MakeMessage(service, ZTe_INFO, "made", &entry), ZTe_OK);
    EXPECT_EQ(T<IZtLogTable>(sub)->AddEntry(sub, entry), ZTe_OK);
    EXPECT_EQ(LogSubSystemPeekEntryByIndex(sub, 0), entry);
    XObjectRelease(entry);
    EXPECT_EQ(s->MakeInfoBlockEntry(service, ZTe_INFO, "none", &entry), ZTe_NOTFOUND);
    ASSERT_EQ(s->MakeInfoBlockEntry(service, ZTe_INFO, "stats", &entry), ZTe_OK);
    auto* et = T<IZtLogEntryTable>(entry);
    EXPECT_EQ(et->AddPair(entry, "x", "y"), ZTe_OK);
    EXPECT_EQ(et->SetSubtitle(entry, "sub"), ZTe_OK);
    int32_t count = 0;
    EXPECT_EQ(et->PairCount(entry, &count), ZTe_NOTAVAILABLE);
    EXPECT_EQ(et->SetValue(entry, "missing", 0, nullptr), ZTe_NOTFOUND);
    EXPECT_EQ(et->SetValue(entry, nullptr, 3, nullptr), ZTe_OUTOFBOUNDS);
    XObjectRelease(entry);
    ASSERT_EQ(s->MakePairs(service, ZTe_INFO, &entry), ZTe_OK);
    EXPECT_EQ(T<IZtLogEntryTable>(entry)->SetSubtitle(entry, "x"), ZTe_NOTAVAILABLE);
    XObjectRelease(entry);

    // The script query answers only the empty attribute, with "dummy".
    void* query = nullptr;
    ASSERT_EQ(s->ScriptQuery(service, &query), ZTe_OK);
    auto* q = T<IZtLogQueryTable>(query);
    EXPECT_EQ(q->Select(query, "x"), ZTe_QUERY_UNKNOWN_ATTRIBUTE);
    ExoType* str = ExoTypeLookup(0, "string");
    ExoType* flt = ExoTypeLookup(0, "float");
    ASSERT_NE(str, nullptr);
    ASSERT_NE(flt, nullptr);
    void* raw = ExoAlloc(str);
    ASSERT_NE(raw, nullptr);
    void* value = ExoValueToExport(str, raw, 1);
    double number = 0;
    void* notText = ExoValueToExport(flt, &number, 1);
    ASSERT_NE(value, nullptr);
    ASSERT_NE(notText, nullptr);
    EXPECT_EQ(q->Ask(query, "name", value), ZTe_QUERY_UNKNOWN_ATTRIBUTE);
    EXPECT_EQ(q->Ask(query, "", notText), ZTe_QUERY_MISMATCHED_TYPE);
    EXPECT_EQ(q->Ask(query, "", value), ZTe_OK);
    char text[16] = {};
    ExoTextBuf buf = {text, sizeof(text)};
    str->query(str, raw, EXOOP_RAWTEXT, &buf);
    EXPECT_STREQ(text, "dummy");
    const char* typeName = nullptr;
    EXPECT_EQ(q->ValueTypeName(query, "", &typeName), ZTe_OK);
    EXPECT_STREQ(typeName, "string");
    XObjectRelease(value);
    XObjectRelease(notText);
    ExoFree(str, raw);
    XObjectRelease(query);

    // The progress monitor goes to the first caller only.
    EXPECT_EQ(s->SetMonitor(service, global), ZTe_NOINTERFACE);
    EXPECT_EQ(s->AcquireMonitor(service), nullptr);
    XObjectRelease(service);
    XObjectRelease(global);
}

// An info block served by a plug-in server: the log keeps the server's
// record alive, so a block asked for after the server was removed is simply
// not found.
int g_blockData;
IZtUnknownTable g_blockTable = {nullptr, nullptr, nullptr};

void* MakeServerBlock(void*)
{
    return XObjectAllocate("test.serverblock", &g_blockData, GUIDLookup("test.serverblock"));
}

TEST_F(LogInfoTest, ServerBlockOutlivesItsRemovedServer)
{
    ASSERT_EQ(HostStartup(), 1);
    GUIDSetAlias("test.serverblock", "5E1F0B7A-2C44-4D8E-9A61-3B7C2D9E4F10");
    XCOMDefineObject("test.serverblock", nullptr);
    XCOMAddInterface("test.serverblock", GUIDLookup("test.serverblock"), &g_blockTable);
    ServerRecord* server = HostAddBuiltIn("loginfoblock", "served", MakeServerBlock, nullptr);
    ASSERT_NE(server, nullptr);
    LogMasterEnable();
    EXPECT_EQ(LogInfoBlockCount(), 2);
    void* block = LogInfoBlockLookup("served");
    ASSERT_NE(block, nullptr);
    ServerDelete(block);

    ServerRemove(server);
    EXPECT_EQ(LogInfoBlockLookup("served"), nullptr);
    EXPECT_EQ(LogInfoBlockByIndex(1), nullptr);
    EXPECT_EQ(LogInfoBlockCount(), 2);
    HostShutdown(); // the log lets the record go after the host stopped
}

} // namespace
