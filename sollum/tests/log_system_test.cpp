// The log system: subsystems and the master, limits, rolling and child
// entries, the port events, work from other threads and the console echo.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/log.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include "capture.h"

namespace {

struct Event
{
    uint32_t code;
    void* first;
    void* second;
};

std::vector<Event> g_events;
std::vector<std::string> g_lines;
std::vector<std::string> g_labels;
char g_listenKey;

void Listen(void*, void*, uint32_t code, void* data)
{
    if (code == LOGEV_SUBSYSTEM_ADDED) {
        g_events.push_back({code, data, nullptr});
        return;
    }
    auto* pair = static_cast<LogEventPair*>(data);
    g_events.push_back({code, pair->first, pair->second});
}

void PrintLine(const char* line, const char* label)
{
    g_lines.emplace_back(line);
    g_labels.emplace_back(label);
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(LogStartup(), 1);
        GlobalPortAttach("logglobal", &g_listenKey, Listen);
        LogSetPrintLineFunc(PrintLine);
        g_events.clear();
        g_lines.clear();
        g_labels.clear();
    }
    void TearDown() override
    {
        GlobalPortDetach("logglobal", &g_listenKey);
        LogShutdown();
    }

    // A fresh subsystem, owned by the registry.
    LogSubSystem* Make(const char* name)
    {
        LogSubSystem* s = LogRegisterSubSystem(name);
        EXPECT_NE(s, nullptr) << name;
        return s;
    }

    static int32_t MasterCount()
    {
        LogSubSystem* m = LogSubSystemMaster();
        const int32_t n = LogSubSystemEntryCount(m);
        XObjectRelease(m);
        return n;
    }
};

TEST_F(LogTest, StartRegistersLogsysAndHidesTheMaster)
{
    LogSubSystem* logsys = LogSubSystemLookup("logsys");
    ASSERT_NE(logsys, nullptr);
    ASSERT_EQ(LogSubSystemEntryCount(logsys), 1);
    EXPECT_STREQ(LogEntryMessage(LogSubSystemPeekEntryByIndex(logsys, 0)), "Log system started");
    EXPECT_EQ(LogEntryType(LogSubSystemPeekEntryByIndex(logsys, 0)), ZTe_INFO);
    EXPECT_EQ(LogSubSystemLookup("master"), nullptr);
    EXPECT_EQ(LogSubSystemCount(), 1);
    LogSubSystem* master = LogSubSystemMaster();
    EXPECT_STREQ(LogSubSystemName(master), "master");
    EXPECT_EQ(LogSubSystemEntryCount(master), 1);
    XObjectRelease(master);

    // A second "logsys" is refused with its line; the first is unchanged.
    DBselect("logsys", 1);
    DebugCapture capture;
    EXPECT_EQ(LogRegisterSubSystem("logsys"), nullptr);
    EXPECT_NE(capture.str().find("LogSubSystem_Create():  Subsystem already registered -- logsys\n"),
              std::string::npos);
    DBselect("logsys", 0);
    EXPECT_EQ(LogSubSystemCount(), 1);
    EXPECT_EQ(LogSubSystemEntryCount(logsys), 1);
    XObjectRelease(logsys);

    LogSubSystem* mesh = Make("mesh");
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].code, static_cast<uint32_t>(LOGEV_SUBSYSTEM_ADDED));
    EXPECT_EQ(g_events[0].first, mesh);
    EXPECT_EQ(LogSubSystemCount(), 2);
    LogSubSystem* second = LogSubSystemByIndex(1);
    EXPECT_EQ(second, mesh);
    XObjectRelease(second);
    EXPECT_EQ(LogSubSystemByIndex(2), nullptr);
}

TEST_F(LogTest, EnablingBeforeAndAfterRegistration)
{
    // "io-status" is disabled at start, before anything registers it.
    EXPECT_EQ(LogSysIsLoggingEnabled("io-status"), 0);
    EXPECT_EQ(LogSysIsLoggingEnabled("never"), 1);
    LogSubSystem* io = Make("io-status");
    const int32_t before = MasterCount();
    EXPECT_EQ(LogMessage(io, ZTe_INFO, "hidden"), nullptr);
    EXPECT_EQ(LogSubSystemEntryCount(io), 0);
    EXPECT_EQ(MasterCount(), before);
    EXPECT_TRUE(g_lines.empty());

    LogSysEnableLogging("io-status", 1);
    EXPECT_EQ(LogSysIsLoggingEnabled("io-status"), 1);
    EXPECT_NE(LogMessage(io, ZTe_INFO, "shown"), nullptr);
    EXPECT_EQ(MasterCount(), before + 1);

    // Enabling an unregistered name takes it off the disabled list.
    LogSysEnableLogging("later", 0);
    EXPECT_EQ(LogSysIsLoggingEnabled("later"), 0);
    LogSysEnableLogging("later", 1);
    LogSubSystem* later = Make("later");
    EXPECT_NE(LogMessage(later, ZTe_INFO, "x"), nullptr);
}

TEST_F(LogTest, FullListsDropTheirOldestIndependently)
{
    LogSubSystem* s = Make("busy");
    LogSubSystem* master = LogSubSystemMaster();
    ASSERT_EQ(LogSubSystemSetMax(master, 5), 1);
    for (int i = 0; i < LOG_DEFAULT_MAX; ++i)
        ASSERT_NE(LogMessage(s, ZTe_INFO, "m%d", i), nullptr);
    EXPECT_EQ(LogSubSystemEntryCount(s), LOG_DEFAULT_MAX);
    EXPECT_EQ(LogSubSystemEntryCount(master), 5);

    LogEntry* oldest = LogSubSystemPeekEntryByIndex(s, 0);
    LogEntry* masterOldest = LogSubSystemPeekEntryByIndex(master, 0);
    g_events.clear();
    LogEntry* e = LogMessage(s, ZTe_INFO, "m%d", LOG_DEFAULT_MAX);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0].code, static_cast<uint32_t>(LOGEV_ENTRY_REMOVED));
    EXPECT_EQ(g_events[0].first, s);
    EXPECT_EQ(g_events[0].second, oldest);
    EXPECT_EQ(g_events[1].code, static_cast<uint32_t>(LOGEV_ENTRY_REMOVED));
    EXPECT_EQ(g_events[1].first, master);
    EXPECT_EQ(g_events[1].second, masterOldest);
    EXPECT_EQ(g_events[2].code, static_cast<uint32_t>(LOGEV_ENTRY_ADDED));
    EXPECT_EQ(g_events[2].second, e);
    EXPECT_EQ(LogSubSystemEntryCount(s), LOG_DEFAULT_MAX);
    EXPECT_STREQ(LogEntryMessage(LogSubSystemPeekEntryByIndex(s, 0)), "m1");
    LogEntry* current = LogSubSystemCurrentEntry(s);
    EXPECT_EQ(current, e);
    XObjectRelease(current);

    // Lowering the maximum keeps the newest entries and sends nothing.
    g_events.clear();
    EXPECT_EQ(LogSubSystemSetMax(s, 0), 0);
    EXPECT_EQ(LogSubSystemMax(s), LOG_DEFAULT_MAX);
    EXPECT_EQ(LogSubSystemSetMax(s, 10), 1);
    EXPECT_EQ(LogSubSystemEntryCount(s), 10);
    EXPECT_STREQ(LogEntryMessage(LogSubSystemPeekEntryByIndex(s, 0)), "m119");
    EXPECT_TRUE(g_events.empty());
    XObjectRelease(master);
}

TEST_F(LogTest, ChildrenRollingAndClearing)
{
    LogSubSystem* s = Make("tree");
    LogEntry* parent = LogMessage(s, ZTe_INFO, "parent");
    g_events.clear();
    LogEntry* child = LogSubMessage(parent, ZTe_INFO, "child %d", 1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(LogSubMessage(nullptr, ZTe_INFO, "x"), nullptr);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].code, static_cast<uint32_t>(LOGEV_CHILD_ADDED));
    EXPECT_EQ(g_events[0].first, parent);
    EXPECT_EQ(g_events[0].second, child);
    EXPECT_EQ(LogEntryChildCount(parent), 1);
    EXPECT_EQ(LogEntryPeekChildByIndex(parent, 0), child);
    EXPECT_EQ(LogEntryChildByIndex(parent, 1), nullptr);
    EXPECT_EQ(LogEntrySubSystemCount(child), 0); // children are in no list
    EXPECT_EQ(LogSubSystemEntryCount(s), 1);
    LogSubSystem* owner = LogEntrySubSystemByIndex(parent, 0);
    EXPECT_EQ(owner, s);
    XObjectRelease(owner);

    // Rolling entries replace each other with events and are never echoed.
    LogToConsoleSet(1);
    g_events.clear();
    EXPECT_EQ(LogRollMessage(nullptr, ZTe_INFO, "x"), nullptr);
    LogEntry* r1 = LogRollMessage(s, ZTe_INFO, "10%%");
    LogEntry* r2 = LogRollMessage(s, ZTe_INFO, "20%%");
    ASSERT_NE(r2, nullptr);
    EXPECT_NE(r1, r2);
    EXPECT_TRUE(g_lines.empty());
    LogEntry* rolling = LogSubSystemRolling(s);
    EXPECT_EQ(rolling, r2);
    EXPECT_STREQ(LogEntryMessage(rolling), "20%");
    XObjectRelease(rolling);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1].code, static_cast<uint32_t>(LOGEV_ROLLING_SET));
    EXPECT_EQ(LogSubSystemEntryCount(s), 1);
    g_events.clear();
    EXPECT_EQ(LogRollClear(s), 1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].code, static_cast<uint32_t>(LOGEV_ROLLING_CLEARED));
    EXPECT_EQ(LogSubSystemRolling(s), nullptr);

    // Clearing a subsystem also takes its entries out of the master.
    LogMessage(s, ZTe_INFO, "second");
    const int32_t master = MasterCount();
    g_events.clear();
    EXPECT_EQ(LogSubSystemClearAll(s), 1);
    EXPECT_EQ(LogSubSystemEntryCount(s), 0);
    EXPECT_EQ(MasterCount(), master - 2);
    ASSERT_EQ(g_events.size(), 4u);
    for (const Event& e : g_events)
        EXPECT_EQ(e.code, static_cast<uint32_t>(LOGEV_ENTRY_REMOVED));
    EXPECT_EQ(g_events[0].first, s);
    LogToConsoleSet(0);
}

TEST_F(LogTest, ConsoleEchoLinesAndLabels)
{
    LogSubSystem* logsys = LogSubSystemLookup("logsys");
    LogToConsoleSet(1);
    LogEntry* top = LogMessage(logsys, ZTe_INFO, "hello %s", "world");
    LogEntry* child = LogSubMessage(top, ZTe_INFO, "child");
    LogSubMessage(child, ZTe_INFO, "grandchild");
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0], "! (logsys) hello world");
    EXPECT_EQ(g_labels[0], "logsys");
    EXPECT_EQ(g_labels[1], "(logsys)    ");
    EXPECT_EQ(g_lines[1], "! ((logsys)    ) child");
    EXPECT_EQ(g_labels[2], "(logsys)       ");

    // Rich-text sequences are dropped; debug entries go to the debug output.
    g_lines.clear();
    LogMessage(logsys, ZTe_INFO, "a\003(bold)b\003xyc\003(open");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "! (logsys) abc");
    {
        const int level = DBlevel();
        DBenable(2);
        DebugCapture capture;
        LogMessage(logsys, ZTe_LOG_DEBUG, "detail");
        DBenable(level);
        EXPECT_NE(capture.str().find("! (logsys) Debug Log -- detail\n"), std::string::npos);
    }
    EXPECT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(LogToConsole(), 1);
    LogToConsoleSet(0);
    LogMessage(logsys, ZTe_INFO, "quiet");
    EXPECT_EQ(g_lines.size(), 1u);
    XObjectRelease(logsys);
}

TEST_F(LogTest, WorkFromOtherThreadsWaitsForTheMainLoop)
{
    LogSubSystem* s = Make("worker");
    const int32_t master = MasterCount();
    LogToConsoleSet(1);
    g_events.clear();
    LogEntry* made = nullptr;
    std::thread worker([&] {
        made = LogMessage(s, ZTe_INFO, "from %s", "worker");
        LogSubMessage(made, ZTe_INFO, "its child");
        LogRollMessage(s, ZTe_INFO, "rolling");
    });
    worker.join();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(LogSubSystemEntryCount(s), 0);
    EXPECT_EQ(MasterCount(), master);
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(g_lines.empty());

    PortProcessQueued();
    ASSERT_EQ(LogSubSystemEntryCount(s), 1);
    EXPECT_EQ(LogSubSystemPeekEntryByIndex(s, 0), made);
    EXPECT_EQ(LogEntryChildCount(made), 1);
    EXPECT_EQ(MasterCount(), master + 1);
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0].code, static_cast<uint32_t>(LOGEV_ENTRY_ADDED));
    EXPECT_EQ(g_events[1].code, static_cast<uint32_t>(LOGEV_CHILD_ADDED));
    EXPECT_EQ(g_events[2].code, static_cast<uint32_t>(LOGEV_ROLLING_SET));
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], "! (worker) from worker");
    EXPECT_EQ(g_lines[1], "! ((worker)    ) its child");
    LogToConsoleSet(0);

    // Main-thread-only operations refuse other threads.
    ZTresult refused = 0;
    std::thread other([&] {
        int32_t n = 0;
        auto* table = static_cast<const IZtLogTable*>(reinterpret_cast<ZtEntry*>(s)->table);
        refused = table->EntryCount(s, &n);
    });
    other.join();
    EXPECT_EQ(refused, ZTe_FAILED);
}

TEST_F(LogTest, EntryTimeText)
{
    LogSubSystem* s = Make("clock");
    LogEntry* e = LogMessage(s, ZTe_INFO, "tick");
    EXPECT_GT(LogEntryTime(e), 0);
    const std::string text = LogEntryTimeString(e);
    ASSERT_EQ(text.size(), 25u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text[3], ' ');
    EXPECT_EQ(text[7], ' ');
    EXPECT_EQ(text[13], ':');
    EXPECT_EQ(LogEntryClass(e), ZT_LOGENTRY_MESSAGE);
}

// A message object: slot 3 answers its code.
struct MessageObjectTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Code)(void* self);
};

ZTresult MessageCode(void*) noexcept
{
    return ZTe_NOTFOUND;
}

MessageObjectTable s_messageTable = {nullptr, nullptr, nullptr, MessageCode};

ZTresult Decode(void*, const char** text)
{
    *text = "decoded";
    return ZTe_OK;
}

TEST_F(LogTest, EntriesFromMessageObjects)
{
    XCOMDefineObject("test.message", nullptr);
    XCOMAddInterface("test.message", GUIDSetAlias("test.message", "D1000000-0000-0000-0000-000000000001"),
                     &s_messageTable);
    static int data;
    void* message = XObjectAllocate("test.message", &data, nullptr);
    ASSERT_NE(message, nullptr);
    LogSubSystem* s = Make("messages");
    LogEntry* e = nullptr;
    ASSERT_EQ(LogMessageFromMsgObj(s, message, &e), 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(LogEntryType(e), ZTe_NOTFOUND);
    EXPECT_STREQ(LogEntryMessage(e), "");
    LogSetMessageObjDecoderFunc(Decode);
    EXPECT_STREQ(LogEntryMessage(e), "decoded");
    LogSetMessageObjDecoderFunc(nullptr);
    EXPECT_EQ(LogSubMessageFromMsgObj(e, message, nullptr), 1);
    EXPECT_EQ(LogEntryChildCount(e), 1);
    XObjectRelease(e);
    EXPECT_EQ(LogSubSystemEntryCount(s), 1);
    XObjectRelease(message);
}

void* NoInstance(void*)
{
    return nullptr;
}

TEST_F(LogTest, ServersNameSubsystems)
{
    ASSERT_EQ(HostStartup(), 1);
    ServerRecord* server = HostAddBuiltIn("loader", "logging.loader", NoInstance, nullptr);
    ASSERT_NE(server, nullptr);
    HostAddTag(server, "server.logsubsystem", "alpha  beta");
    EXPECT_EQ(LogSubSystemLookup("alpha"), nullptr);
    LogMasterEnable();
    for (const char* name : {"alpha", "beta"}) {
        LogSubSystem* s = LogSubSystemLookup(name);
        EXPECT_NE(s, nullptr) << name;
        if (s)
            XObjectRelease(s);
    }
    EXPECT_EQ(LogSubSystemCount(), 3);
    HostShutdown();
}

} // namespace
