// The vector system's interfaces: the packet service of "global", the packet
// interface of "vecPacket" objects, the vector type interface, and the
// "vec.stack" and "vec.list" objects over vectors, through their raw slots.
#include <gtest/gtest.h>

#include <functional>
#include <string.h>

#include <ztvector.h>

#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>

#include "svec_fixture.h"

namespace {

using svecfx::Calls;
using svecfx::Index;
using svecfx::kCategory;
using svecfx::MakeType;
using svecfx::Value;

const ZtGUID* VTypeGuidForTest()
{
    return GUIDLookup(ZT_GUID_VECTORTYPE);
}

template <class Table>
const Table* T(void* ifc)
{
    return static_cast<const Table*>(static_cast<ZtEntry*>(ifc)->table);
}

class SVecIfaceTest : public svecfx::SVecTest
{
protected:
    void SetUp() override
    {
        svecfx::SVecTest::SetUp();
        service_ = GlobalService(GUIDLookup(ZT_GUID_PACKETSERVICE));
        ASSERT_NE(service_, nullptr);
        type_ = MakeType({"svt.value", "svt.object"});
        ASSERT_NE(type_, nullptr);
        typed_ = GVCreate(kCategory, type_, 0);
        untyped_ = GVCreate(kCategory, nullptr, 0);
        list_ = GVCreate(kCategory, nullptr, 1);
        ASSERT_TRUE(typed_ && untyped_ && list_);
        typedStack_ = GVToExport(typed_);
        stack_ = GVToExport(untyped_);
        listObject_ = GVToExport(list_);
        ASSERT_TRUE(typedStack_ && stack_ && listObject_);
    }
    void TearDown() override
    {
        for (void* o : {typedStack_, stack_, listObject_, type_, service_})
            if (o)
                XObjectRelease(o);
        for (GenVector* v : {typed_, untyped_, list_})
            GVDestroy(v);
    }
    const IZtPacketServiceTable* Service() { return T<IZtPacketServiceTable>(service_); }

    void* service_ = nullptr;
    void* type_ = nullptr;
    GenVector* typed_ = nullptr;
    GenVector* untyped_ = nullptr;
    GenVector* list_ = nullptr;
    void* typedStack_ = nullptr;
    void* stack_ = nullptr;
    void* listObject_ = nullptr;
};

// The slot cases that answer a refusal, in one table.
TEST_F(SVecIfaceTest, SlotRefusals)
{
    void* packet = VPacketInterface(kCategory, Index().value);
    ASSERT_NE(packet, nullptr);
    const int outside = VPacketDefCount(kCategory);
    Value v{};
    void* out = &v;
    struct Row
    {
        const char* what;
        std::function<int64_t()> call;
        int64_t expect;
    };
    auto stack = T<IZtVectorStackTable>(stack_);
    auto list = T<IZtVectorListTable>(listObject_);
    const Row rows[] = {
        {"data packet asked for another interface",
         [&] {
             void* other = &v;
             return static_cast<int64_t>(
                 T<IZtVectorPacketTable>(packet)->Query(packet, VTypeGuidForTest(), &other));
         },
         ZTe_NOINTERFACE},
        {"pop right after creation", [&] { return static_cast<int64_t>(stack->Pop(stack_)); },
         ZTe_OUTOFBOUNDS},
        {"select the element at the count",
         [&] { return static_cast<int64_t>(list->Select(listObject_, list->Count(listObject_))); },
         ZTe_OUTOFBOUNDS},
        {"name of the index at the count",
         [&] {
             const char* name = "x";
             return static_cast<int64_t>(Service()->Name(service_, kCategory, outside, &name));
         },
         ZTe_OUTOFBOUNDS},
        // Untyped vectors: indexes outside their slots touch nothing.
        {"slot 3, index -1", [&] { return static_cast<int64_t>(stack->Optional(stack_, -1) != nullptr); }, 0},
        {"slot 3, index at the count",
         [&] { return static_cast<int64_t>(stack->Optional(stack_, outside) != nullptr); }, 0},
        {"slot 4, index -1", [&] { return static_cast<int64_t>(stack->Readable(stack_, -1, &out)); },
         ZTe_NOTFOUND},
        {"slot 5, index at the count",
         [&] { return static_cast<int64_t>(stack->Writable(stack_, outside, &out)); }, ZTe_NOTFOUND},
        {"slot 5 of a list, index far out",
         [&] { return static_cast<int64_t>(list->Writable(listObject_, 1 << 30, &out)); }, ZTe_NOTFOUND},
        {"slot 6, index -1", [&] { return static_cast<int64_t>(stack->SetPacket(stack_, -1, &v)); },
         ZTe_FAILED},
        {"slot 6, index at the count",
         [&] { return static_cast<int64_t>(stack->SetPacket(stack_, outside, &v)); }, ZTe_FAILED},
        {"slot 6 of a typed stack, packet not in the type",
         [&] {
             return static_cast<int64_t>(
                 T<IZtVectorStackTable>(typedStack_)->SetPacket(typedStack_, Index().plain, &v));
         },
         ZTe_FAILED},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), r.expect);
    }
    EXPECT_EQ(out, nullptr); // refused reads clear the answer
    EXPECT_EQ(list->Current(listObject_), 0);
    EXPECT_EQ(Calls().inits + Calls().copies, 0);

    svecfx::Asserts capture;
    auto typeTable = T<IZtVectorTypeTable>(type_);
    int32_t flags = -1;
    EXPECT_EQ(typeTable->ByIndex(type_, 0, typeTable->Count(type_, 0), &flags), 0);
    EXPECT_EQ(capture.str(), "#[fail] <svec>:3333 VType out of range\n \n");
}

TEST_F(SVecIfaceTest, PacketServiceFindsNamesMakesTypesAndReadsTypedVectors)
{
    auto s = Service();
    int32_t index = -1;
    EXPECT_EQ(s->Slot3(service_), ZTe_NOTIMPL);
    EXPECT_EQ(s->Lookup(service_, kCategory, "svt.value", &index), ZTe_OK);
    EXPECT_EQ(index, Index().value);
    EXPECT_EQ(s->Lookup(service_, kCategory, "svt.nothing", &index), ZTe_NOTFOUND);
    EXPECT_EQ(s->Lookup(service_, "svtest.elsewhere", "svt.value", &index), ZTe_NOTFOUND);
    const char* name = nullptr;
    EXPECT_EQ(s->Name(service_, kCategory, Index().plain, &name), ZTe_OK);
    EXPECT_STREQ(name, "svt.plain");
    EXPECT_EQ(s->Name(service_, kCategory, -1, &name), ZTe_OUTOFBOUNDS);

    void* made = nullptr;
    ASSERT_EQ(s->NewType(service_, kCategory, &made), ZTe_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(s->AddPacket(service_, made, "svt.plain", VTYPE_SET), ZTe_OK);
    EXPECT_EQ(s->AddPacket(service_, made, "svt.nothing", VTYPE_SET), ZTe_OK);
    EXPECT_EQ(VTypeCount(made), 1);
    auto t = T<IZtVectorTypeTable>(made);
    EXPECT_STREQ(t->Category(made), kCategory);
    EXPECT_EQ(t->Test(made, Index().plain), VTYPE_SET);
    EXPECT_EQ(t->Test(made, Index().value), 0);
    EXPECT_EQ(t->Count(made, VTYPE_SET), 1);
    EXPECT_EQ(t->Count(made, VTYPE_GET), 0);
    int32_t flags = 0;
    EXPECT_EQ(t->ByIndex(made, VTYPE_SET, 0, &flags), Index().plain);
    EXPECT_EQ(flags, VTYPE_SET);
    XObjectRelease(made);

    // Slot 6 answers the packet at the typed vector's current level.
    auto* value = static_cast<Value*>(GVPacket(typed_, Index().value, GV_WRITE));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(s->FastPacket(service_, typedStack_, Index().value), value);
    EXPECT_EQ(s->FastPacket(service_, typedStack_, Index().plain), nullptr);
    EXPECT_EQ(s->FastPacket(service_, typedStack_, -1), nullptr);
    EXPECT_EQ(s->FastPacket(service_, typedStack_, VPacketDefCount(kCategory)), nullptr);
    EXPECT_EQ(s->FastPacket(service_, stack_, Index().value), nullptr);
    EXPECT_EQ(s->FastPacket(service_, type_, Index().value), nullptr);
}

TEST_F(SVecIfaceTest, PacketInterfaceForwardsToTheHandlers)
{
    void* packet = VPacketInterface(kCategory, Index().value);
    void* plain = VPacketInterface(kCategory, Index().plain);
    void* object = VPacketInterface(kCategory, Index().object);
    ASSERT_TRUE(packet && plain && object);
    auto p = T<IZtVectorPacketTable>(packet);
    EXPECT_EQ(p->Size(packet), static_cast<int32_t>(sizeof(Value)));
    EXPECT_EQ(p->Interface(packet), nullptr);
    EXPECT_EQ(p->Interface(object), svecfx::ObjGuid());
    Value a{0.0f, 0.0f, 1, 0};
    Value b{1.0f, 0.0f, 2, 0};
    Value o{};
    EXPECT_EQ(p->Initialize(packet, &o), ZTe_OK);
    EXPECT_EQ(o.initialised, 7);
    EXPECT_EQ(p->Copy(packet, &o, &b), ZTe_OK);
    EXPECT_EQ(o.id, 2);
    EXPECT_EQ(p->Blend(packet, &o, &a, &b, 0.25f, 0), ZTe_OK);
    EXPECT_EQ(o.v, 0.25f);
    EXPECT_EQ(p->Invert(packet, &o), ZTe_OK);
    EXPECT_EQ(o.v, 0.75f);
    p->Reset(packet, &o);
    EXPECT_EQ(o.id, 0);
    p->Cleanup(packet, &o);
    EXPECT_EQ(Calls().cleanups, 1);
    for (auto slot : {p->Slot9, p->Slot10, p->Slot11})
        EXPECT_EQ(slot(packet), ZTe_NOTIMPL);
    // Without handlers: bytes are zeroed and copied, blend and invert do nothing.
    double bytes[3] = {1, 2, 3};
    double copy[3] = {};
    EXPECT_EQ(p->Copy(plain, copy, bytes), ZTe_OK);
    EXPECT_EQ(copy[2], 3.0);
    EXPECT_EQ(p->Blend(plain, copy, bytes, bytes, 0.5f, 1), ZTe_OK);
    EXPECT_EQ(p->Invert(plain, copy), ZTe_OK);
    EXPECT_EQ(copy[0], 1.0);
    p->Reset(plain, copy);
    EXPECT_EQ(copy[2], 0.0);
}

TEST_F(SVecIfaceTest, StackAndListObjects)
{
    auto stack = T<IZtVectorStackTable>(stack_);
    void* packet = nullptr;
    EXPECT_EQ(stack->Optional(stack_, Index().value), nullptr);
    ASSERT_EQ(stack->Writable(stack_, Index().value, &packet), ZTe_OK);
    static_cast<Value*>(packet)->v = 2.0f;
    EXPECT_EQ(stack->Push(stack_), ZTe_OK);
    EXPECT_EQ(GVCurrent(untyped_), 1);
    EXPECT_EQ(stack->Optional(stack_, Index().value), packet); // level 0's
    ASSERT_EQ(stack->Readable(stack_, Index().value, &packet), ZTe_OK);
    EXPECT_EQ(static_cast<Value*>(packet)->v, 2.0f);
    Value source{6.0f, 0.0f, 0, 0};
    EXPECT_EQ(stack->SetPacket(stack_, Index().value, &source), ZTe_OK);
    EXPECT_EQ(static_cast<Value*>(stack->Optional(stack_, Index().value))->v, 6.0f);
    EXPECT_EQ(stack->Pop(stack_), ZTe_OK);
    EXPECT_EQ(static_cast<Value*>(stack->Optional(stack_, Index().value))->v, 2.0f);
    // An object packet answers the object.
    ASSERT_EQ(stack->Readable(stack_, Index().object, &packet), ZTe_OK);
    EXPECT_EQ(XObjectPtr(packet), &svecfx::s_defaultData);

    auto list = T<IZtVectorListTable>(listObject_);
    int32_t index = -1;
    EXPECT_EQ(list->Count(listObject_), 0);
    EXPECT_EQ(list->Append(listObject_, &index), ZTe_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list->Append(listObject_, &index), ZTe_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list->Current(listObject_), 1);
    EXPECT_EQ(list->Count(listObject_), 2);
    EXPECT_EQ(list->Select(listObject_, 0), ZTe_OK);
    EXPECT_EQ(list->Current(listObject_), 0);
    EXPECT_EQ(list->Select(listObject_, -1), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(list->Clear(listObject_), ZTe_OK);
    EXPECT_EQ(list->Count(listObject_), 0);

    // A typed vector answers its type; an untyped one has none.
    void* asked = nullptr;
    EXPECT_EQ(T<IZtVectorStackTable>(typedStack_)->Query(typedStack_, VTypeGuidForTest(), &asked), ZTe_OK);
    EXPECT_EQ(asked, type_);
    if (asked)
        XObjectRelease(asked);
    EXPECT_EQ(stack->Query(stack_, VTypeGuidForTest(), &asked), ZTe_NOINTERFACE);
    // Releasing the objects leaves the vectors alone.
    void* extra = GVToExport(list_);
    ASSERT_NE(extra, nullptr);
    XObjectRelease(extra);
    EXPECT_EQ(GVAppend(list_), 0);
}

} // namespace
