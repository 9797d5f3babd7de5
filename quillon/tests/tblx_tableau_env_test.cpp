// tblx_tableau_env_test.cpp -- packets of a tableau's environments: the
// first environment that sets the packet fills it; nobody setting it leaves
// the destination as it was.
#include "tblx_fixture.h"

#include <ztvector.h>

#include <quillon/svec.h>

#include "../src/tblx_internal.h"

namespace {

constexpr const char* kPacket = "tblxTest.envPacket";

// An environment: the flags its type gives the packet, the value its slice
// writes, and what slicing answers.
struct ScriptedEnvironment
{
    int32_t flags = VTYPE_SET;
    float value[4] = {};
    ZTresult sliceCode = ZTe_OK;
    bool noSlice = false;
    int evaluated = 0;
};

ScriptedEnvironment* EnvOf(void* self)
{
    return static_cast<ScriptedEnvironment*>(XObjectPtr(self));
}

ZTresult SliceEvaluate(void* self, GenVector* vector) noexcept
{
    ScriptedEnvironment* e = EnvOf(self);
    ++e->evaluated;
    void* data = GVPacket(vector, VPacketOffset("sample", kPacket), GV_WRITE);
    if (!data)
        return ZTe_FAILED;
    memcpy(data, e->value, sizeof(e->value));
    return ZTe_OK;
}

ZTresult EnvDeclare(void*, void*, void*) noexcept
{
    return ZTe_OK;
}

ZTresult EnvSlice(void* self, void*, void*, void** slice) noexcept
{
    ScriptedEnvironment* e = EnvOf(self);
    *slice = nullptr;
    if (ZT_FAILED(e->sliceCode) || e->noSlice)
        return e->sliceCode;
    return CkptBoundary([&] { *slice = XObjectAllocate("tblxTest.slice", e, nullptr); });
}

const char* EnvCategory(void*) noexcept
{
    return "sample";
}

int32_t EnvTest(void* self, int32_t index) noexcept
{
    return index == VPacketOffset("sample", kPacket) ? EnvOf(self)->flags : 0;
}

IZtTableauShaderTable s_env = {nullptr, nullptr, nullptr, EnvDeclare, EnvSlice};
IZtVectorTypeTable s_envType = {nullptr, nullptr, nullptr, EnvCategory, EnvTest, nullptr, nullptr};
LShaderSliceTable s_slice = {nullptr, nullptr, nullptr, SliceEvaluate};

class EnvironmentTest : public TblxTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TblxTest::SetUp());
        if (!XCOMSetPacket("tblxTest.env", 0, nullptr, nullptr)) {
            XCOMDefineObject("tblxTest.env", nullptr);
            XCOMAddInterface("tblxTest.env", GUIDLookup("tableauShader"), &s_env);
            XCOMAddInterface("tblxTest.env", GUIDLookup(ZT_GUID_VECTORTYPE), &s_envType);
            XCOMDefineObject("tblxTest.slice", nullptr);
            XCOMAddInterface("tblxTest.slice", GUIDLookup(LSHADER_SLICE_GUID), &s_slice);
        }
        if (VPacketOffset("sample", kPacket) < 0)
            VPacketDefine("sample", kPacket, nullptr, sizeof(float[4]));
        ASSERT_GE(VPacketOffset("sample", kPacket), 0);
        tableau = TableauCreate(0.0f, 0.0f);
        ASSERT_MADE(tableau);
    }
    void TearDown() override
    {
        TableauDestroy(tableau);
        TblxTest::TearDown();
    }
    void AddEnvironment(ScriptedEnvironment* data)
    {
        void* shader = XObjectAllocate("tblxTest.env", data, nullptr);
        ASSERT_MADE(shader);
        TableauAddElement(tableau, nullptr, shader);
        XObjectRelease(shader);
    }
    Tableau* tableau = nullptr;
};

TEST_F(EnvironmentTest, TheFirstEnvironmentSettingThePacketFillsItAndNobodyLeavesItUntouched)
{
    const float untouched[4] = {-1, -1, -1, -1};
    float destination[4];
    memcpy(destination, untouched, sizeof(destination));
    TableauEnvironmentPacket(tableau, kPacket, destination); // no environments
    EXPECT_EQ(memcmp(destination, untouched, sizeof(destination)), 0);

    ScriptedEnvironment reads, empty, sets, later;
    reads.flags = VTYPE_GET; // holds it without setting it
    empty.noSlice = true;    // sets it, but slices to nothing
    sets.value[0] = 1;
    sets.value[3] = 4;
    later.value[0] = 9;
    for (ScriptedEnvironment* e : {&reads, &empty})
        ASSERT_NO_FATAL_FAILURE(AddEnvironment(e));
    TableauEnvironmentPacket(tableau, kPacket, destination);
    EXPECT_EQ(memcmp(destination, untouched, sizeof(destination)), 0);
    TableauEnvironmentPacket(tableau, "tblxTest.noSuchPacket", destination);
    EXPECT_EQ(memcmp(destination, untouched, sizeof(destination)), 0);

    for (ScriptedEnvironment* e : {&sets, &later})
        ASSERT_NO_FATAL_FAILURE(AddEnvironment(e));
    TableauEnvironmentPacket(tableau, kPacket, destination);
    EXPECT_EQ(destination[0], 1.0f);
    EXPECT_EQ(destination[3], 4.0f);
    EXPECT_EQ(sets.evaluated, 1);
    EXPECT_EQ(later.evaluated, 0);
    EXPECT_EQ(reads.evaluated + empty.evaluated, 0);
}

TEST_F(EnvironmentTest, ASliceFailureReachesTheCaller)
{
    ScriptedEnvironment failing;
    failing.sliceCode = ZTe_OUTOFMEMORY;
    ASSERT_NO_FATAL_FAILURE(AddEnvironment(&failing));
    float destination[4] = {};
    ZTresult code = ZTe_OK;
    CkptFrame([&] { TableauEnvironmentPacket(tableau, kPacket, destination); }, [&] { code = CkptLatchCode(); });
    EXPECT_EQ(code, ZTe_OUTOFMEMORY);
}

} // namespace
