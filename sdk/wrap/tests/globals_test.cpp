// The host globals cache: lookups before the host's context, one entry and
// one host query per global, refused globals, names and texts, the end of the
// cache with the last module reference, the 100-entry limit, first use from
// many threads, and a GUID service or mutex that is missing at first.
#include "wrap_test_util.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <ztwrap/globals.h>

namespace {

using wraptest::FakeHost;

uint32_t Cached()
{
    return CZtThisModule::instance().cachedCount();
}

// A service of its own GUID (Data1 = n).
ztfake::Object* NewService(uint32_t n, ZtGUID* guid)
{
    *guid = ZtGUID{n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    auto* o = new ztfake::Object("test.service");
    o->add(*guid, &ztfake::UnknownTable());
    return o;
}

TEST(GlobalsWithoutHost, AnswerNullAndAskNothing)
{
    ztfake::Engine engine;
    EXPECT_EQ(ZtGetGlobal(&ZtGuids::ThreadService), nullptr);
    EXPECT_EQ(ZtGetGlobalByName("threadservice"), nullptr);
    EXPECT_EQ(ZtLookupGuid(ZT_GUID_THREADSERVICE), nullptr);
    EXPECT_EQ(ZtGetGlobal(nullptr), nullptr);
    EXPECT_EQ(engine.global().queriesTotal(), 0);
    EXPECT_EQ(Cached(), 0u);
}

class Globals : public FakeHost
{};

TEST_F(Globals, OneGuidIsOneEntryAndOneHostQuery)
{
    ASSERT_EQ(module.context(), ZTe_OK);
    engine.offerSceneService();
    void* a = ZtGetGlobal(&ZtGuids::SceneService);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, engine.offerSceneService().entry(ZtGuids::SceneService));
    EXPECT_EQ(ZtGetGlobal(&ZtGuids::SceneService), a);
    const ZtGUID copy = ZtGuids::SceneService; // another record, the same bytes
    EXPECT_EQ(ZtGetGlobal(&copy), a);
    EXPECT_EQ(engine.global().queries(ZtGuids::SceneService), 1);
    EXPECT_EQ(Cached(), 1u);
    // The mutex that guards appending came from the thread service, once.
    EXPECT_EQ(engine.threads().mutexesMade(), 1);
    EXPECT_EQ(engine.global().queries(ZtGuids::ThreadService), 1);
}

TEST_F(Globals, ARefusedGlobalIsAskedForEachTimeAndNeverCached)
{
    EXPECT_EQ(ZtGetGlobal(&ZtGuids::LogService), nullptr);
    EXPECT_EQ(ZtGetGlobal(&ZtGuids::LogService), nullptr);
    EXPECT_EQ(engine.global().queries(ZtGuids::LogService), 2);
    EXPECT_EQ(Cached(), 0u);
}

TEST_F(Globals, NamesAndTextsReachTheSameInterface)
{
    void* byName = ZtGetGlobalByName("threadservice");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(ZtGetGlobalByName(ZT_GUID_THREADSERVICE), byName);
    EXPECT_EQ(ZtGetGlobal(&ZtGuids::ThreadService), byName);
    EXPECT_EQ(ZtLookupGuid("threadservice"), engine.guids().lookup("threadservice"));
    EXPECT_EQ(ZtLookupGuid("no such name"), nullptr);
    EXPECT_EQ(ZtGetGlobalByName("no such name"), nullptr);
}

TEST_F(Globals, TheLastModuleReferenceFreesTheCache)
{
    const int32_t hostRefs = engine.global().refs();
    const int32_t serviceRefs = engine.threads().refs();
    ASSERT_NE(ZtGetGlobal(&ZtGuids::ThreadService), nullptr);
    EXPECT_EQ(engine.global().refs(), hostRefs); // taken at SetContext already
    EXPECT_EQ(engine.threads().refs(), serviceRefs + 1);

    void* another = _IZtModule_Create();
    ASSERT_NE(another, nullptr);
    module.release();
    EXPECT_NE(ZtGetGlobal(&ZtGuids::ThreadService), nullptr); // one module reference is left
    static_cast<IZtUnknown*>(another)->table->Release(another);
    EXPECT_EQ(ZtGetGlobal(&ZtGuids::ThreadService), nullptr);
    EXPECT_EQ(ZtLookupGuid("threadservice"), nullptr);
    EXPECT_EQ(engine.threads().refs(), serviceRefs);
    EXPECT_EQ(engine.global().refs(), hostRefs - 1); // the module's own reference
}

TEST_F(Globals, AHundredAndFirstGlobalIsAnsweredNullAndNotCached)
{
    std::vector<ZtGUID> guids(CZtGlobalCache::kCapacity + 1);
    for (uint32_t i = 0; i < guids.size(); ++i) {
        ztfake::Object* s = NewService(i + 1, &guids[i]);
        engine.global().offer(guids[i], s);
        s->release();
    }
    for (uint32_t i = 0; i < CZtGlobalCache::kCapacity; ++i)
        ASSERT_NE(ZtGetGlobal(&guids[i]), nullptr) << i;
    EXPECT_EQ(ZtGetGlobal(&guids.back()), nullptr);
    EXPECT_EQ(Cached(), CZtGlobalCache::kCapacity);
    EXPECT_NE(ZtGetGlobal(&guids[0]), nullptr); // the cached ones still answer
}

TEST_F(Globals, FirstUseFromManyThreadsMakesOneMutexAndOneEntry)
{
    engine.offerSceneService();
    std::atomic<int> ready{0};
    std::vector<void*> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < 8) {}
            seen[t] = ZtGetGlobal(&ZtGuids::SceneService);
        });
    for (auto& t : threads)
        t.join();
    for (void* s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(engine.threads().mutexesMade(), 1);
    EXPECT_EQ(engine.global().queries(ZtGuids::SceneService), 1);
    EXPECT_EQ(engine.global().queries(ZtGuids::GuidService), 1);
    EXPECT_EQ(Cached(), 1u);
}

TEST_F(Globals, AMissingGuidServiceOrMutexIsAskedForAgainLater)
{
    engine.global().withdraw(ZtGuids::GuidService);
    EXPECT_EQ(ZtLookupGuid("threadservice"), nullptr);
    EXPECT_EQ(ZtGetGlobal(&ZtGuids::ThreadService), nullptr);
    engine.global().offer(ZtGuids::GuidService, &engine.guids());

    engine.threads().failSlot(ZtGuids::ThreadService, 3, ZTe_FAILED); // no mutex can be made
    EXPECT_EQ(ZtGetGlobal(&ZtGuids::ThreadService), nullptr);
    EXPECT_EQ(Cached(), 0u);
    engine.threads().failSlot(ZtGuids::ThreadService, 3, ZTe_OK);
    EXPECT_NE(ZtGetGlobal(&ZtGuids::ThreadService), nullptr);
}

TEST(GlobalsAcrossHosts, AModuleLoadedAgainAnswersFromItsNewHost)
{
    for (int round = 0; round < 2; ++round) {
        ztfake::Engine engine;
        ztfake::ModuleDriver module(&_IZtModule_Create, engine);
        ASSERT_EQ(module.context(), ZTe_OK);
        EXPECT_EQ(CZtThisModule::instance().host(), engine.host());
        EXPECT_EQ(ZtGetGlobal(&ZtGuids::ThreadService), engine.threads().entry(ZtGuids::ThreadService));
    }
}

} // namespace
