// Module protocol and server registration: the first _IZtModule_Create that
// succeeds registers, the module's "server" tags and Generate, the reference
// counts of the objects polymorphs make, thrown codes at the tables, and the
// one-instance visitor.
#include "wrap_test_util.h"

#include <stdexcept>
#include <thread>
#include <vector>

#include <ztwrap/impl.h>

namespace {

const ZtTagEntry kTags[] = {{"loader.classList", "image", nullptr},
                            {"loader.dosPattern", "*.cnt", nullptr},
                            {nullptr, nullptr, nullptr}};

struct Counted : CZtImpl_Loader, CZtImpl_TagTable<kTags>
{
    static inline int destroyed = 0;
    ~Counted() override { ++destroyed; }
    // The request's flags choose what the call throws.
    ZTresult recognize(ZtLoadRequest* request) override
    {
        switch (request->flags) {
        case 1:
            ZtThrow(ZTe_NOACCESS);
        case 2:
            throw std::bad_alloc();
        case 3:
            throw std::runtime_error("not a result code");
        default:
            return ZTe_OK;
        }
    }
};

struct Second : Counted
{};

template <class T = Counted>
CZtGenericPolymorph* NewLoader()
{
    auto* p = new CZtPolymorph<T>;
    p->addInterface(ZtLoaderInterface<T>());
    p->addInterface(ZtTagDescriptionInterface<T>());
    return p;
}

const char* const kNames[] = {"srv00", "srv01", "srv02", "srv03", "srv04", "srv05", "srv06", "srv07",
                              "srv08", "srv09", "srv10", "srv11", "srv12", "srv13", "srv14", "srv15",
                              "srv16", "srv17", "srv18", "srv19", "srv20", "srv21", "srv22", "srv23"};

// The registration every test of this program relies on: a first call whose
// ZtModuleInit registers one server and throws, then one that registers 25
// servers, the last sharing the first one's name and class.
struct Registration
{
    void* failed = nullptr;
    int runs = 0;
    void* first = nullptr;
    void* second = nullptr;
};

Registration& Registered()
{
    static Registration reg = [] {
        static Registration r;
        g_moduleInit = [] {
            ++r.runs;
            ZtAddServer("thrown.away", NewLoader());
            ZtThrow(ZTe_FAILED);
        };
        r.failed = _IZtModule_Create();
        g_moduleInit = [] {
            ++r.runs;
            for (const char* name : kNames)
                ZtAddServer(name, NewLoader());
            ZtAddServer("srv00", NewLoader<Second>());
        };
        r.first = _IZtModule_Create();
        r.second = _IZtModule_Create();
        return r;
    }();
    return reg;
}

template <class Table>
const Table* TableOf(void* ifc)
{
    return static_cast<const Table*>(static_cast<ZtEntry*>(ifc)->table);
}

void* QueryOf(void* ifc, const ZtGUID* guid)
{
    void* out = nullptr;
    return ZT_SUCCEEDED(TableOf<IZtUnknownTable>(ifc)->Query(ifc, guid, &out)) ? out : nullptr;
}

int32_t ReleaseOf(void* ifc)
{
    return TableOf<IZtUnknownTable>(ifc)->Release(ifc);
}

TEST(Module, RegistersOnTheFirstCallThatSucceeds)
{
    const Registration& r = Registered();
    EXPECT_EQ(r.failed, nullptr);
    EXPECT_EQ(r.runs, 2); // the third call registered nothing
    ASSERT_NE(r.first, nullptr);
    ASSERT_NE(r.second, nullptr);
    EXPECT_NE(r.first, r.second);

    void* tags = QueryOf(r.second, &ZtGuids::TagDescription);
    ASSERT_NE(tags, nullptr);
    const auto* t = TableOf<IZtTagDescriptionTable>(tags);
    ASSERT_EQ(t->Count(tags), 25);
    EXPECT_EQ(CZtThisModule::instance().serverCapacity(), 40u); // grown past 20
    for (int32_t i = 0; i < 25; ++i) {
        ZtTagEntry e = {};
        ASSERT_EQ(t->Describe(tags, i, &e), ZTe_OK);
        EXPECT_STREQ(e.name, "server");
        EXPECT_STREQ(e.value, i < 24 ? kNames[i] : "srv00") << i;
        EXPECT_TRUE(ZtGuidEqual(e.klass, &ZtGuids::Loader));
    }
    for (int32_t bad : {25, -1}) {
        ZtTagEntry e = {"untouched", nullptr, nullptr};
        EXPECT_EQ(t->Describe(tags, bad, &e), ZTe_OUTOFBOUNDS) << bad;
        EXPECT_STREQ(e.name, "untouched");
    }
    ReleaseOf(tags);
    EXPECT_EQ(TableOf<IZtModuleTable>(r.first)->KeepLoaded(r.first), 1);
}

TEST(Module, GenerateMakesAServerThroughItsClassInterfaceOnly)
{
    void* module = Registered().first;
    const auto* m = TableOf<IZtModuleTable>(module);
    void* out = &out;
    EXPECT_EQ(m->Generate(module, "srv05", &ZtGuids::TagDescription, &out), ZTe_NOTFOUND);
    EXPECT_EQ(m->Generate(module, "nobody", &ZtGuids::Loader, &out), ZTe_NOTFOUND);
    EXPECT_EQ(m->Generate(module, "SRV05", &ZtGuids::Loader, &out), ZTe_NOTFOUND);
    EXPECT_EQ(out, &out);

    ASSERT_EQ(m->Generate(module, "srv00", &ZtGuids::Loader, &out), ZTe_OK);
    EXPECT_EQ(dynamic_cast<Second*>(ZtImplOf<Counted>(out)), nullptr); // the first of the two
    void* tags = QueryOf(out, &ZtGuids::TagDescription);
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(TableOf<IZtTagDescriptionTable>(tags)->Count(tags), 2);
    const int before = Counted::destroyed;
    ReleaseOf(tags);
    ReleaseOf(out);
    EXPECT_EQ(Counted::destroyed, before + 1);
}

TEST(Polymorph, CountsReferencesOnOneCountedObject)
{
    std::unique_ptr<CZtGenericPolymorph> p(NewLoader());
    const int before = Counted::destroyed;
    void* a = p->spawn(nullptr);
    ASSERT_NE(a, nullptr);
    void* b = QueryOf(a, nullptr);
    void* c = QueryOf(a, &ZtGuids::Unknown);
    void* held = QueryOf(a, &ZtGuids::Loader);
    ASSERT_TRUE(b && c && held);
    EXPECT_TRUE(a != b && b != c && c != held && a != held); // every query a new reference
    EXPECT_EQ(TableOf<void>(b), TableOf<void>(a));           // the first interface
    EXPECT_EQ(TableOf<void>(c), TableOf<void>(a));

    void* out = &out;
    EXPECT_EQ(TableOf<IZtUnknownTable>(a)->Query(a, &ZtGuids::Mesh, &out), ZTe_NOINTERFACE);
    EXPECT_EQ(out, &out);

    EXPECT_EQ(TableOf<IZtUnknownTable>(a)->AddRef(a), 2);
    EXPECT_EQ(ReleaseOf(a), 1);
    EXPECT_EQ(ReleaseOf(a), 0); // ends the reference; the others keep the instance
    EXPECT_EQ(ReleaseOf(b), 0);
    EXPECT_EQ(ReleaseOf(c), 0);
    EXPECT_TRUE(p->hasInstances());
    EXPECT_EQ(Counted::destroyed, before);
    EXPECT_EQ(ReleaseOf(held), 0);
    EXPECT_EQ(Counted::destroyed, before + 1);
    EXPECT_FALSE(p->hasInstances());
    EXPECT_EQ(p->spawn(&ZtGuids::Saver), nullptr);
}

TEST(Polymorph, ReferencesMadeAndReleasedOnManyThreads)
{
    std::unique_ptr<CZtGenericPolymorph> p(NewLoader());
    const int before = Counted::destroyed;
    void* root = p->spawn(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([root] {
            for (int i = 0; i < 200; ++i) {
                void* r = QueryOf(root, &ZtGuids::TagDescription);
                TableOf<IZtUnknownTable>(r)->AddRef(r);
                ReleaseOf(r);
                ReleaseOf(r);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Counted::destroyed, before);
    EXPECT_EQ(ReleaseOf(root), 0);
    EXPECT_EQ(Counted::destroyed, before + 1);
}

TEST(Polymorph, ThrownFailuresBecomeResultCodes)
{
    std::unique_ptr<CZtGenericPolymorph> p(NewLoader());
    void* loader = p->spawn(nullptr);
    const auto* t = TableOf<IZtLoaderTable>(loader);
    const struct
    {
        uint32_t flags;
        ZTresult code;
    } cases[] = {{0, ZTe_OK}, {1, ZTe_NOACCESS}, {2, ZTe_OUTOFMEMORY}, {3, ZTe_FAILED}};
    for (const auto& c : cases) {
        ZtLoadRequest request = {};
        request.flags = c.flags;
        EXPECT_EQ(t->Recognize(loader, &request), c.code) << c.flags;
    }
    ReleaseOf(loader);
}

TEST(OneVisitor, EvaluateCallsTheHeldVisitor)
{
    wraptest::CountingVisitor v;
    v.answer = ZTe_FALSE;
    {
        CZtInst_OneVisitor<CZtGenericVisitor> walker(&v);
        void* ifc = walker.visitorInterface();
        ASSERT_NE(ifc, nullptr);
        EXPECT_EQ(TableOf<IZtVisitorTable>(ifc)->Evaluate(ifc), ZTe_FALSE);
        void* again = QueryOf(ifc, &ZtGuids::Visitor);
        ASSERT_NE(again, nullptr);
        v.answer = ZTe_ABORT;
        EXPECT_EQ(TableOf<IZtVisitorTable>(again)->Evaluate(again), ZTe_ABORT);
        ReleaseOf(again);
        EXPECT_TRUE(walker.hasInstances());
    }
    EXPECT_EQ(v.calls, 2);
}

} // namespace
