// The engine seen from a plug-in: a module written in C, loaded as a shared
// object, asks the "global" object's GUID service through raw slots and must
// get the same answers as engine code calling the registry directly.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/log.h>
#include <sollum/xcom.h>

#include "plugin_guest.h"

namespace {

TEST(XcomPlugin, GuestSeesWhatTheEngineSees)
{
    ASSERT_EQ(XCOMStartup(), 1);
    GUIDSetAlias("threadservice", "399905EE-F36A-5206-9166-908AB196616A");
    GUIDSetAlias("guestclass", "D0000000-0000-0000-0000-000000000001");
    GUIDSetAlias("guestmember", "D0000000-0000-0000-0000-000000000002");
    GUIDSetClass("guestmember", "guestclass");

    void* module = dlopen(GUEST_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto ask = reinterpret_cast<GuestAskGlobalFn>(dlsym(module, GUEST_ENTRY));
    ASSERT_NE(ask, nullptr);

    int application = 0;
    void* global = XObjectAllocate("global", &application, nullptr);
    ASSERT_NE(global, nullptr);
    GuestAnswers answers{};
    ASSERT_EQ(ask(global, "guestmember", &answers), 1);

    const ZtGUID* thread = GUIDLookup("threadservice");
    const ZtGUID* service = GUIDLookup("guidservice");
    EXPECT_EQ(answers.service, service);
    EXPECT_EQ(answers.threadByName, thread);
    EXPECT_EQ(answers.threadByText, thread);
    EXPECT_EQ(answers.unknown, nullptr);
    EXPECT_STREQ(answers.threadName, GUIDGetName(thread));
    EXPECT_EQ(answers.order, GUIDCompare(thread, service));
    EXPECT_EQ(answers.canonical, GUIDCannonical(service));
    EXPECT_EQ(answers.klass, GUIDClass("guestmember"));
    EXPECT_NE(answers.klass, nullptr);
    EXPECT_STREQ(answers.className, GUIDClassName(GUIDLookup("guestmember")));
    EXPECT_EQ(answers.unanswered, ZTe_NOINTERFACE);
    // Global's count: the allocation, the guest's query, its add-reference.
    EXPECT_EQ(answers.countAfterAddRef, 3);
    EXPECT_EQ(answers.countAfterRelease, 1);

    EXPECT_EQ(XObjectRelease(global), 0);
    dlclose(module);
    XCOMShutdown();
}

TEST(XcomPlugin, GuestMakesAndReadsValues)
{
    ASSERT_EQ(ExoTypeStartup(), 1);
    void* module = dlopen(GUEST_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto use = reinterpret_cast<GuestUseValueFn>(dlsym(module, GUEST_VALUE_ENTRY));
    ASSERT_NE(use, nullptr);
    int application = 0;
    void* global = XObjectAllocate("global", &application, nullptr);

    struct Case
    {
        const char* type;
        const char* text;
        int32_t kind;
        double number;
        int32_t integer;
        const char* raw;
    };
    const Case cases[] = {
        {"float", "1.5", 2, 1.5, 1, "1.5"},
        {"distance", "2 + 50cm", 2, 2.5, 2, "2.5"},
        {"integer", "7/2", 1, 4.0, 4, "4"},
        {"percent", "50", 2, 0.5, 0, "0.5"},
        {"string", "12.5 apples", 3, 12.5, 12, "12.5 apples"},
    };
    for (const Case& c : cases) {
        GuestValueAnswers answers;
        ASSERT_EQ(use(global, c.type, c.text, &answers), 1) << c.type;
        EXPECT_EQ(answers.created, ZTe_OK) << c.type;
        EXPECT_EQ(answers.unknownType, ZTe_NOTFOUND);
        EXPECT_EQ(answers.kind, c.kind) << c.type;
        EXPECT_EQ(answers.set, ZTe_OK) << c.type;
        EXPECT_DOUBLE_EQ(answers.number, c.number) << c.type;
        EXPECT_EQ(answers.integer, c.integer) << c.type;
        EXPECT_STREQ(answers.raw, c.raw) << c.type;
        EXPECT_EQ(answers.released, 0) << c.type; // the value went with its object
    }

    EXPECT_EQ(XObjectRelease(global), 0);
    dlclose(module);
    ExoTypeShutdown();
}

TEST(XcomPlugin, GuestLogsThroughTheLogInterfaces)
{
    ASSERT_EQ(LogStartup(), 1);
    void* module = dlopen(GUEST_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto use = reinterpret_cast<GuestUseLogFn>(dlsym(module, GUEST_LOG_ENTRY));
    ASSERT_NE(use, nullptr);
    int application = 0;
    void* global = XObjectAllocate("global", &application, nullptr);
    LogSubSystem* guest = LogRegisterSubSystem("guest");
    ASSERT_NE(guest, nullptr);

    GuestLogAnswers answers;
    ASSERT_EQ(use(global, "guest", "hello from C", &answers), 1);
    EXPECT_EQ(answers.missing, ZTe_NOTFOUND);
    EXPECT_EQ(answers.enabled, ZTe_FALSE);
    EXPECT_EQ(answers.lookup, ZTe_OK);
    EXPECT_STREQ(answers.name, "guest");
    EXPECT_EQ(answers.made, ZTe_OK);
    EXPECT_EQ(answers.added, ZTe_OK);
    EXPECT_EQ(answers.child, ZTe_OK);
    EXPECT_EQ(answers.count, 1);
    EXPECT_EQ(answers.klass, ZT_LOGENTRY_MESSAGE);

    // The engine sees the guest's entry and its child; the log owns them.
    LogEntry* entry = LogSubSystemCurrentEntry(guest);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(LogEntryMessage(entry), "hello from C");
    ASSERT_EQ(LogEntryChildCount(entry), 1);
    EXPECT_STREQ(LogEntryMessage(LogEntryPeekChildByIndex(entry, 0)), "detail");
    XObjectRelease(entry);

    EXPECT_EQ(XObjectRelease(global), 0);
    dlclose(module);
    LogShutdown();
}

} // namespace
