// The engine seen from a plug-in: a module written in C, loaded as a shared
// object, asks the "global" object's GUID service through raw slots and must
// get the same answers as engine code calling the registry directly.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <sollum/guid.h>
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

} // namespace
