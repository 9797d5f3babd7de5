// Implementation bases of the server interfaces: what every operation of a
// server that overrides nothing answers, what crosses an entry when an
// operation throws, one object behind the handles of several interfaces,
// and the forwarding preset-browser server.
#include "wrap_test_util.h"

#include <limits.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <ztwrap/servers.h>

namespace {

constexpr int64_t kNothing = INT64_MIN; // an operation without a result

// Calls a slot with value-initialised arguments of its own types.
template <class R, class... A>
int64_t Answer(R (*slot)(void*, A...), void* self)
{
    if constexpr (std::is_void_v<R>) {
        slot(self, A{}...);
        return kNothing;
    } else if constexpr (std::is_pointer_v<R>) {
        return slot(self, A{}...) ? 1 : 0;
    } else {
        return static_cast<int64_t>(slot(self, A{}...));
    }
}

// One instance of T, spawned through the record's interface.
template <class T, class Table>
struct Instance
{
    explicit Instance(CZtInterfaceRecord* record)
    {
        polymorph.addInterface(record);
        ifc = polymorph.spawn(nullptr);
        table = static_cast<const Table*>(static_cast<ZtEntry*>(ifc)->table);
    }
    ~Instance() { CZtGenericPolymorph::Release(ifc); }
    CZtPolymorph<T> polymorph;
    void* ifc;
    const Table* table;
};

struct Row
{
    const char* slot;
    int64_t answer;
};

struct NoCommand : CZtImpl_Command
{};
struct NoAttributes : CZtImpl_Attributes
{};
struct NoMessage : CZtImpl_Message
{};
struct NoPresetServer : CZtImpl_PresetBrowserServer
{};
struct NoPackage : CZtImpl_Package
{};
struct NoPackageInstance : CZtImpl_PackageInstance
{};
struct NoSurface : CZtImpl_TableauSurface
{};
struct NoSource : CZtImpl_TableauSource
{};
struct NoTableauInstance : CZtImpl_TableauInstance
{};
struct NoViewItem : CZtImpl_ViewItem3D
{};
struct NoListener : CZtImpl_SelectionListener
{};
struct NoStringTag : CZtImpl_StringTag
{};
struct NoTexture : CZtImpl_ValueTexture
{};
struct NoChannelUI : CZtImpl_ChannelUI
{};
// run has no default: the one operation a script interpreter must give.
struct NoScript final : CZtImpl_TextScriptInterpreter
{
    ZTresult run(void*, int32_t, const char*, void*) override { return 42; }
};

// The answers of every slot past the common ones of one server that
// overrides nothing, checked against the defaults: ZTe_NOTIMPL unless named
// in `other`.
template <class T, class Table, class F>
void CheckDefaults(const char* name, CZtInterfaceRecord* record, F rows, std::map<std::string, int64_t> other)
{
    Instance<T, Table> s(record);
    const std::vector<Row> got = rows(s.table, s.ifc);
    EXPECT_EQ(got.size(), sizeof(Table) / sizeof(void (*)()) - 3) << name << ": every slot is listed";
    for (const Row& r : got) {
        auto it = other.find(r.slot);
        const int64_t want = it == other.end() ? int64_t{ZTe_NOTIMPL} : it->second;
        EXPECT_EQ(r.answer, want) << name << "::" << r.slot;
    }
}

#define S(field)                                                                                             \
    Row                                                                                                      \
    {                                                                                                        \
#field, Answer(t->field, ifc)                                                                        \
    }

TEST(ServerBases, AServerThatOverridesNothingAnswersTheDefaults)
{
    CheckDefaults<NoCommand, IZtCommandTable>(
        "command", ZtCommandInterface<NoCommand>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{S(Tag),
                                    S(Name),
                                    S(UserName),
                                    S(ButtonName),
                                    S(Desc),
                                    S(Tooltip),
                                    S(Help),
                                    S(Example),
                                    S(Icon),
                                    S(Flags),
                                    S(PostExecFlags),
                                    S(PostExecBehaviorFlags),
                                    S(PostExecHints),
                                    S(SandboxGUID),
                                    S(Message),
                                    S(Enable),
                                    S(Container),
                                    S(Interact),
                                    S(PostInteract),
                                    S(Execute),
                                    S(ToggleArg),
                                    S(ArgFlags),
                                    S(ArgClear),
                                    S(ArgResetAll),
                                    S(UpdateDatatypes),
                                    S(ArgUserName),
                                    S(ArgDesc),
                                    S(ArgExample),
                                    S(ArgType),
                                    S(ArgTypeUserName),
                                    S(ArgTypeDesc),
                                    S(ArgOptionUserName),
                                    S(ArgOptionDesc),
                                    S(ArgSetup),
                                    S(ArgChanged),
                                    S(ArgEnable),
                                    S(ArgParse),
                                    S(Copy),
                                    S(QueryArg),
                                    S(NotifyAddClient),
                                    S(NotifyRemoveClient)};
        },
        // The operations without a result answer a success of their entries.
        {{"Interact", ZTe_OK}, {"PostInteract", ZTe_OK}, {"Execute", ZTe_OK}});
    CheckDefaults<NoAttributes, IZtAttributesTable>(
        "attributes", ZtAttributesInterface<NoAttributes>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{S(Count),  S(Name),      S(Lookup),   S(Type),   S(TypeName),
                                    S(Hints),  S(Value),     S(GetInt),   S(SetInt), S(GetFlt),
                                    S(SetFlt), S(GetString), S(SetString)};
        },
        {{"Count", 0}, {"Hints", 0}});
    CheckDefaults<NoMessage, IZtMessageTable>("message", ZtMessageInterface<NoMessage>(),
                                              [](auto* t, void* ifc) {
                                                  return std::vector<Row>{S(Code),
                                                                          S(SetCode),
                                                                          S(SetMessage),
                                                                          S(SetArgumentInt),
                                                                          S(SetArgumentFloat),
                                                                          S(SetArgumentString),
                                                                          S(SetArgumentObject),
                                                                          S(Reset),
                                                                          S(Table),
                                                                          S(Key)};
                                              },
                                              {});
    CheckDefaults<NoPresetServer, IZtPresetBrowserServerTable>(
        "preset browser server", ZtPresetBrowserServerInterface<NoPresetServer>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{
                S(Recognize), S(DestinationTypes), S(Apply),   S(Do),     S(Slot7), S(Slot8),
                S(Slot9),     S(Slot10),           S(Metrics), S(Slot12), S(Slot13)};
        },
        {});
    CheckDefaults<NoPackage, IZtPackageTable>("package", ZtPackageInterface<NoPackage>(),
                                              [](auto* t, void* ifc) {
                                                  return std::vector<Row>{S(DefineChannels), S(AttachItem),
                                                                          S(SupportsInterface),
                                                                          S(AfterSceneLoad)};
                                              },
                                              {});
    CheckDefaults<NoPackageInstance, IZtPackageInstanceTable>(
        "package instance", ZtPackageInstanceInterface<NoPackageInstance>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{S(InstanceInit),      S(InstanceCleanup),  S(InstanceName),
                                    S(DuplicateType),     S(AcceptsParent),    S(ItemAdded),
                                    S(ItemAddedDeferred), S(DeferredComplete), S(ItemRemoving)};
        },
        {{"InstanceCleanup", kNothing}, {"DuplicateType", ZTe_OK}, {"ItemRemoving", kNothing}});
    CheckDefaults<NoSurface, IZtTableauSurfaceTable>(
        "tableau surface", ZtTableauSurfaceInterface<NoSurface>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{S(SurfaceBounds),   S(CountFeatures), S(FeatureName),
                                    S(SetVertexLayout), S(SampleElement), S(Slot8)};
        },
        {{"CountFeatures", 0}, {"FeatureName", ZTe_OUTOFBOUNDS}});
    CheckDefaults<NoSource, IZtTableauSourceTable>(
        "tableau source", ZtTableauSourceInterface<NoSource>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{S(AddElements),        S(Slot4), S(Slot5), S(Slot6),
                                    S(PreviewNeedsUpdate), S(Slot8)};
        },
        {});
    CheckDefaults<NoTableauInstance, IZtTableauInstanceTable>(
        "tableau instance", ZtTableauInstanceInterface<NoTableauInstance>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{S(Properties), S(InstanceTransform)};
        },
        {{"Properties", ZTe_OK}});
    CheckDefaults<NoViewItem, IZtViewItem3DTable>("3D view item", ZtViewItem3DInterface<NoViewItem>(),
                                                  [](auto* t, void* ifc) {
                                                      return std::vector<Row>{S(DrawItem),
                                                                              S(Slot4),
                                                                              S(Slot5),
                                                                              S(CountHandles),
                                                                              S(DescribeHandle),
                                                                              S(HandleChannel),
                                                                              S(HandleValueToPosition),
                                                                              S(HandlePositionToValue)};
                                                  },
                                                  {});
    CheckDefaults<NoListener, IZtSelectionListenerTable>(
        "selection listener", ZtSelectionListenerInterface<NoListener>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{S(CurrentType), S(Added), S(Removed), S(Time), S(TimeRange)};
        },
        {{"CurrentType", kNothing},
         {"Added", kNothing},
         {"Removed", kNothing},
         {"Time", kNothing},
         {"TimeRange", kNothing}});
    CheckDefaults<NoStringTag, IZtStringTagTable>(
        "string tag", ZtStringTagInterface<NoStringTag>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{S(Get), S(Set), S(Count), S(ByIndex)};
        },
        {});
    CheckDefaults<NoTexture, IZtValueTextureTable>("value texture", ZtValueTextureInterface<NoTexture>(),
                                                   [](auto* t, void* ifc) {
                                                       return std::vector<Row>{
                                                           S(SetupChannels), S(LinkChannels), S(ReadChannels),
                                                           S(Customize),     S(Evaluate),     S(Cleanup)};
                                                   },
                                                   {{"Evaluate", kNothing}, {"Cleanup", kNothing}});
    CheckDefaults<NoChannelUI, IZtChannelUITable>(
        "channel UI", ZtChannelUIInterface<NoChannelUI>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{
                S(Enabled), S(DependencyCount), S(DependencyByIndex), S(Slot6), S(Slot7), S(Slot8), S(Slot9)};
        },
        {});
    CheckDefaults<NoScript, IZtTextScriptInterpreterTable>(
        "text script interpreter", ZtTextScriptInterpreterInterface<NoScript>(),
        [](auto* t, void* ifc) {
            return std::vector<Row>{S(TestHeader), S(Validate), S(Run)};
        },
        {{"TestHeader", ZT_RESULT(0x85600001)}, {"Validate", ZT_RESULT(0x85600002)}, {"Run", 42}});
}

#undef S

// What the operations below throw.
enum class Throw { Code, BadAlloc, Other, Int };
Throw g_throw = Throw::Code;

[[noreturn]] void ThrowNow()
{
    switch (g_throw) {
    case Throw::Code:
        ZtThrow(ZTe_NOACCESS);
    case Throw::BadAlloc:
        throw std::bad_alloc();
    case Throw::Other:
        throw std::runtime_error("x");
    case Throw::Int:
        throw 7;
    }
    throw 0;
}

struct Throwing : CZtImpl_Attributes, CZtImpl_Command, CZtImpl_SelectionListener
{
    ZTresult GetFlt(uint32_t, double*) override { ThrowNow(); }
    int32_t Count() override { ThrowNow(); }
    const void* Hints(uint32_t) override { ThrowNow(); }
    void Execute(int32_t) override { ThrowNow(); }
    void Added(uint32_t, void*) override { ThrowNow(); }
};

TEST(ServerBases, OnlyAResultCodeComesBackFromAThrowingOperation)
{
    CZtPolymorph<Throwing> p;
    p.addInterface(ZtAttributesInterface<Throwing>());
    p.addInterface(ZtCommandInterface<Throwing>());
    p.addInterface(ZtSelectionListenerInterface<Throwing>());
    void* attributes = p.spawn(nullptr);
    void* command = nullptr;
    void* listener = nullptr;
    const ZtGUID commandGuid = ZtGuids::Command, listenerGuid = ZtGuids::SelectionListener;
    ASSERT_EQ(CZtGenericPolymorph::Query(attributes, &commandGuid, &command), ZTe_OK);
    ASSERT_EQ(CZtGenericPolymorph::Query(attributes, &listenerGuid, &listener), ZTe_OK);
    const auto* a = static_cast<const IZtAttributesTable*>(static_cast<ZtEntry*>(attributes)->table);
    const auto* c = static_cast<const IZtCommandTable*>(static_cast<ZtEntry*>(command)->table);
    const auto* l = static_cast<const IZtSelectionListenerTable*>(static_cast<ZtEntry*>(listener)->table);
    const struct
    {
        Throw what;
        ZTresult code;
    } cases[] = {
        {Throw::Code, ZTe_NOACCESS},
        {Throw::BadAlloc, ZTe_OUTOFMEMORY},
        {Throw::Other, ZTe_FAILED},
        {Throw::Int, ZTe_FAILED},
    };
    for (const auto& k : cases) {
        g_throw = k.what;
        double value = 0;
        EXPECT_EQ(a->GetFlt(attributes, 0, &value), k.code);
        EXPECT_EQ(c->Execute(command, 0), k.code) << "an operation without a result on a slot with one";
        // Slots answering a count, a pointer or nothing answer their fallback.
        EXPECT_EQ(a->Count(attributes), 0);
        EXPECT_EQ(a->Hints(attributes, 0), nullptr);
        l->Added(listener, 0, nullptr);
    }
    CZtGenericPolymorph::Release(listener);
    CZtGenericPolymorph::Release(command);
    CZtGenericPolymorph::Release(attributes);
}

// An item instance of four interfaces, as the orb instance is made.
struct FourFaced : CZtImpl_PackageInstance, CZtImpl_StringTag, CZtImpl_TableauSource, CZtImpl_ViewItem3D
{
    ZTresult Initialize(void*, void*) override { return Seen(); }
    ZTresult Get(uint32_t, const char**) override { return Seen(); }
    ZTresult AddElements(void*) override { return Seen(); }
    ZTresult CountHandles(int32_t*) override { return Seen(); }
    ZTresult Seen()
    {
        seen.push_back(this);
        return ZTe_OK;
    }
    static std::vector<const void*> seen;
};
std::vector<const void*> FourFaced::seen;

TEST(ServerBases, EveryHandleOfAServerReachesTheOneObject)
{
    CZtPolymorph<FourFaced> p;
    p.addInterface(ZtPackageInstanceInterface<FourFaced>());
    p.addInterface(ZtStringTagInterface<FourFaced>());
    p.addInterface(ZtTableauSourceInterface<FourFaced>());
    p.addInterface(ZtViewItem3DInterface<FourFaced>());
    void* instance = p.spawn(nullptr);
    void* handles[3] = {};
    const ZtGUID guids[3] = {ZtGuids::StringTag, ZtGuids::TableauSource, ZtGuids::ViewItem3D};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(CZtGenericPolymorph::Query(instance, &guids[i], &handles[i]), ZTe_OK);
    FourFaced::seen.clear();
    const auto* pi = static_cast<const IZtPackageInstanceTable*>(static_cast<ZtEntry*>(instance)->table);
    const auto* tag = static_cast<const IZtStringTagTable*>(static_cast<ZtEntry*>(handles[0])->table);
    const auto* source = static_cast<const IZtTableauSourceTable*>(static_cast<ZtEntry*>(handles[1])->table);
    const auto* view = static_cast<const IZtViewItem3DTable*>(static_cast<ZtEntry*>(handles[2])->table);
    const char* text = nullptr;
    int32_t count = 0;
    EXPECT_EQ(pi->InstanceInit(instance, nullptr, nullptr), ZTe_OK);
    EXPECT_EQ(tag->Get(handles[0], 0, &text), ZTe_OK);
    EXPECT_EQ(source->AddElements(handles[1], nullptr), ZTe_OK);
    EXPECT_EQ(view->CountHandles(handles[2], &count), ZTe_OK);
    ASSERT_EQ(FourFaced::seen.size(), 4u);
    for (const void* o : FourFaced::seen)
        EXPECT_EQ(o, FourFaced::seen[0]);
    // What the object does not override still answers the defaults.
    EXPECT_EQ(tag->Set(handles[0], 0, "x"), ZTe_NOTIMPL);
    EXPECT_EQ(pi->DuplicateType(instance), ZTe_OK);
    for (void* h : handles)
        CZtGenericPolymorph::Release(h);
    CZtGenericPolymorph::Release(instance);
}

// A preset server that records its calls; Do and Slot13 are left to the base.
struct Recording : CZtImpl_PresetBrowserServer
{
    ZTresult Recognize(const char* p, const ZtGUID** d) override { return Note("Recognize", {p, d}, 1); }
    ZTresult DestinationTypes(const ZtGUID* const** l) override { return Note("DestinationTypes", {l}, 2); }
    ZTresult Apply(const char* p, void* d) override { return Note("Apply", {p, d}, 3); }
    ZTresult Slot7(void* a, void* b) override { return Note("Slot7", {a, b}, 5); }
    ZTresult Slot8(void** o) override { return Note("Slot8", {o}, 6); }
    ZTresult Slot9(void** o) override { return Note("Slot9", {o}, 7); }
    ZTresult Slot10(void* a, void* b, void* c) override { return Note("Slot10", {a, b, c}, 8); }
    ZTresult Metrics(void* a, void* b, void* c, void* d, void* e, void* f) override
    {
        return Note("Metrics", {a, b, c, d, e, f}, 9);
    }
    ZTresult Slot12(void* a, void* b) override { return Note("Slot12", {a, b}, 10); }
    ZTresult Note(const char* op, std::vector<const void*> args, ZTresult answer)
    {
        calls.emplace_back(op, std::move(args));
        return answer;
    }
    static std::vector<std::pair<std::string, std::vector<const void*>>> calls;
};
std::vector<std::pair<std::string, std::vector<const void*>>> Recording::calls;

void* g_wrapped = nullptr;

struct Forwarding : CZtProxy_PresetBrowserServer
{
    Forwarding() { wrapped.bind(g_wrapped); }
};

TEST(ServerBases, TheProxyPresetServerForwardsEveryOperation)
{
    CZtPolymorph<Recording> inner;
    inner.addInterface(ZtPresetBrowserServerInterface<Recording>());
    g_wrapped = inner.spawn(nullptr);
    {
        Instance<Forwarding, IZtPresetBrowserServerTable> proxy(ZtPresetBrowserServerInterface<Forwarding>());
        EXPECT_EQ(inner.hasInstances(), true);
        const auto* t = proxy.table;
        void* x = proxy.ifc;
        char a, b, c, d, e, f;
        const char* path = "/p.ztp";
        const ZtGUID* dest = nullptr;
        const ZtGUID* const* list = nullptr;
        void* out = nullptr;
        Recording::calls.clear();
        const struct
        {
            ZTresult got, want;
        } answers[] = {
            {t->Recognize(x, path, &dest), 1},
            {t->DestinationTypes(x, &list), 2},
            {t->Apply(x, path, &a), 3},
            {t->Do(x, path), ZTe_NOTIMPL}, // passed on unchanged
            {t->Slot7(x, &a, &b), 5},
            {t->Slot8(x, &out), 6},
            {t->Slot9(x, &out), 7},
            {t->Slot10(x, &a, &b, &c), 8},
            {t->Metrics(x, &a, &b, &c, &d, &e, &f), 9},
            {t->Slot12(x, &a, &b), 10},
            {t->Slot13(x, &a), ZTe_NOTIMPL},
        };
        for (size_t i = 0; i < std::size(answers); ++i)
            EXPECT_EQ(answers[i].got, answers[i].want) << "operation " << i + 1;
        const std::vector<std::pair<std::string, std::vector<const void*>>> want = {
            {"Recognize", {path, &dest}},
            {"DestinationTypes", {&list}},
            {"Apply", {path, &a}},
            {"Slot7", {&a, &b}},
            {"Slot8", {&out}},
            {"Slot9", {&out}},
            {"Slot10", {&a, &b, &c}},
            {"Metrics", {&a, &b, &c, &d, &e, &f}},
            {"Slot12", {&a, &b}},
        };
        EXPECT_EQ(Recording::calls, want);
    }
    // The proxy released the wrapped server: only the test's reference is left.
    EXPECT_EQ(CZtGenericPolymorph::Release(g_wrapped), 0);
    EXPECT_FALSE(inner.hasInstances());
}

} // namespace
