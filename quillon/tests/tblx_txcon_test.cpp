// tblx_txcon_test.cpp -- texture contexts: collecting elements from items'
// tableau sources, the item filter, dropping a kind, the shader cache and
// instance substitution, the context object's item shader, and instances
// of an instancer.
#include "tblx_fixture.h"

#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

namespace {

// Items of the package "tblxTest" add one scripted surface element with
// the shader of their untagged bin; asked for instances, they place their
// element with the instance item's shader.
struct Calls
{
    std::vector<CineItem*> elements;
    std::vector<CineItem*> instanceItems;
    ScriptedElement data;
    void* element = nullptr;
};

Calls* g_calls;

void AddElements(void*, CineItem* item, TxCon* con)
{
    g_calls->elements.push_back(item);
    MeshBin* bin = MeshBinLookup(item, nullptr);
    TxConAddElement(con, g_calls->element, TxConLookupShaderNoInst(con, item, bin, 1, 0, 0.0f));
}

void AddInstance(void*, CineItem* item, TxCon* con, void* instance)
{
    CineItem* instancer = TxConGetInstanceData(con, nullptr, nullptr);
    g_calls->instanceItems.push_back(instancer);
    MeshBin* bin = MeshBinLookup(item, nullptr);
    TxConAddInstance(con, g_calls->element, instance, TxConLookupShader(con, item, bin, 1, 0, 0.0f));
}

const TableauSourceFuncs kFuncs = {AddElements, nullptr, AddInstance, nullptr, nullptr, nullptr};

class TxConTest : public TblxTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TblxTest::SetUp());
        type = CineLookupType("tblxTest");
        if (type < 0) {
            ASSERT_EQ(CinePackageDefine("tblxTest"), 1);
            type = CineDefineType(0, ILOC_TYPE_LOCATOR, nullptr);
            ASSERT_GT(type, 0);
            ASSERT_EQ(TableauItemPackage("tblxTest", &kFuncs, nullptr), ZTe_OK);
        }
        g_calls = &calls;
        calls.element = Element("tblxTest.surface", &calls.data);
        ASSERT_MADE(calls.element);
        con = TxConCreate(nullptr, setup);
        ASSERT_MADE(con);
        const double times[2] = {0.0, 0.5};
        TxConSetMultiples(con, 1, times);
        TxConSetFrame(con, 1.0);
        ASSERT_MADE(TxConGetEvalFrame(con));
    }
    void TearDown() override
    {
        TxConDestroy(con);
        if (calls.element)
            XObjectRelease(calls.element);
        g_calls = nullptr;
        TblxTest::TearDown();
    }
    int32_t type = 0;
    Calls calls;
    TxCon* con = nullptr;
};

TEST_F(TxConTest, AnUpdateAsksEveryItemThatPassesTheFilterAndCamerasNot)
{
    CineItem* a = Make(type);
    CineItem* b = Make(type);
    CineItem* camera = Make(ILOC_TYPE_CAMERA);
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    ASSERT_MADE(camera);
    TxConSetItemFilter(con, [](void* data, CineItem* item) { return item != data ? 1 : 0; }, b);

    Tableau* tableau = TxConUpdate(con, 0);
    ASSERT_MADE(tableau);
    EXPECT_EQ(calls.elements, std::vector<CineItem*>{a});
    ASSERT_EQ(TableauEltCount(tableau, TABLEAU_SURFACE), 1);
    TableauElt* elt = TableauEltByIndex(tableau, TABLEAU_SURFACE, 0);
    EXPECT_EQ(TableauEltItem(elt), a);
    float duration = 0.0f;
    EXPECT_EQ(TableauGetTime(tableau, &duration), 1.0f);
    EXPECT_EQ(duration, 0.5f);
    EXPECT_EQ(CineEvalTime(TxConGetEvalEnd(con)), 1.5);

    // Dropping the surfaces tells the tableau's listeners first.
    static int heard;
    heard = -1;
    PortAttach(TableauEventPort(tableau), &heard, [](void* user, void*, uint32_t code, void* data) {
        if (code == TABLEAU_EVENT_DROPKIND)
            *static_cast<int*>(user) = *static_cast<int*>(data);
    });
    TxConFlushElements(con, 0, TABLEAU_SURFACE);
    EXPECT_EQ(heard, TABLEAU_SURFACE);
    EXPECT_EQ(TableauEltCount(tableau, TABLEAU_SURFACE), 0);
    PortDetach(TableauEventPort(tableau), &heard);
}

TEST_F(TxConTest, ShadersAreCachedPerItemBinKindIndexAndDissolve)
{
    CineItem* a = Make(type);
    CineItem* b = Make(type);
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    ASSERT_MADE(TxConUpdate(con, 0));
    MeshBin* bin = MeshBinLookup(a, nullptr);
    ASSERT_MADE(bin);
    void* s = TxConLookupShaderNoInst(con, a, bin, 1, 0, 0.5f);
    ASSERT_MADE(s);
    EXPECT_EQ(TxConLookupShaderNoInst(con, a, bin, 1, 0, 0.5f), s);
    for (void* other : {TxConLookupShaderNoInst(con, a, bin, 1, 0, 0.25f), TxConLookupShaderNoInst(con, a, bin, 2, 0, 0.5f),
                        TxConLookupShaderNoInst(con, a, bin, 1, 1, 0.5f), TxConLookupShaderNoInst(con, b, bin, 1, 0, 0.5f),
                        TxConLookupShaderNoInst(con, a, nullptr, 1, 0, 0.5f)})
        EXPECT_NE(other, s);
    EXPECT_EQ(LShaderGetMeshBin(s), bin);
    uint32_t size = 0;
    const auto* dissolve = static_cast<const float*>(LShaderStatic(s, "sample.dissolve", &size));
    ASSERT_MADE(dissolve);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(*dissolve, 0.5f);
    const auto* shaderType = static_cast<const int32_t*>(LShaderStatic(TxConLookupShaderNoInst(con, a, bin, 2, 3, 0.5f), "shaderType", &size));
    ASSERT_MADE(shaderType);
    EXPECT_EQ(shaderType[0], 2);
    EXPECT_EQ(shaderType[1], 3);
}

TEST_F(TxConTest, TheContextObjectGivesARejectedItemTheHideShaderWithOneReference)
{
    CineItem* a = Make(type);
    CineItem* b = Make(type);
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    ASSERT_MADE(TxConUpdate(con, 0));
    TxConSetItemFilter(con, [](void* data, CineItem* item) { return item != data ? 1 : 0; }, b);
    auto* ctx = static_cast<IZtTableau*>(TxConToExport(con));
    ASSERT_MADE(ctx);
    EXPECT_EQ(ctx->table->ItemTest(ctx, CineItemAsXObject(a)), ZTe_OK);
    EXPECT_EQ(ctx->table->ItemTest(ctx, CineItemAsXObject(b)), ZTe_FALSE);

    void* hide = nullptr;
    ASSERT_EQ(ctx->table->ItemShader(ctx, CineItemAsXObject(b), nullptr, &hide), ZTe_OK);
    ASSERT_MADE(hide);
    EXPECT_EQ(LShaderGetMeshBin(hide), nullptr);
    uint32_t size = 0;
    EXPECT_NE(LShaderStatic(hide, "displace", &size), nullptr);
    EXPECT_EQ(size, 44u);
    const int before = RefCount(hide);
    XObjectRelease(hide);
    EXPECT_EQ(RefCount(hide), before - 1); // still held by the module

    void* shader = nullptr;
    ASSERT_EQ(ctx->table->ItemShader(ctx, CineItemAsXObject(a), nullptr, &shader), ZTe_OK);
    EXPECT_EQ(shader, TxConLookupShader(con, a, MeshBinLookup(a, nullptr), 1, 0, 0.0f));
    XObjectRelease(shader);

    // The "tableau" object of a snapshot has no item shaders.
    auto* plain = static_cast<IZtTableau*>(TableauToExport(TxConGetTableau(con)));
    ASSERT_MADE(plain);
    EXPECT_EQ(plain->table->ItemShader(plain, CineItemAsXObject(a), nullptr, &shader), ZTe_NOTIMPL);
    XObjectRelease(plain);
    XObjectRelease(ctx);
}

TEST_F(TxConTest, AnInstancersItemAndDissolveReplaceTheSourcesWhileItsInstancesAreAdded)
{
    CineItem* source = Make(type);
    CineItem* instancer = Make(ILOC_TYPE_LOCATOR);
    ASSERT_MADE(source);
    ASSERT_MADE(instancer);
    ASSERT_MADE(TxConUpdate(con, 0));
    TxConInstanceDesc desc{};
    desc.startPosition[1] = 3.0;
    desc.endPosition[1] = 4.0;
    for (int i = 0; i < 9; i += 4)
        desc.startMatrix[i] = desc.endMatrix[i] = 1.0;
    desc.dissolve = 0.25;
    TxConAddInstanceItem(con, instancer, source, &desc);
    EXPECT_EQ(desc.object, nullptr); // the context's own instance object is gone again
    EXPECT_EQ(calls.instanceItems, std::vector<CineItem*>{instancer});
    EXPECT_EQ(TxConGetInstanceData(con, nullptr, nullptr), nullptr);

    Tableau* tableau = TxConGetTableau(con);
    ASSERT_EQ(TableauEltCount(tableau, TABLEAU_SURFACE), 1);
    TableauElt* elt = TableauEltByIndex(tableau, TABLEAU_SURFACE, 0);
    ASSERT_EQ(TableauInstCount(elt), 1);
    EXPECT_EQ(TableauInstItem(elt, 0), instancer);
    double position[3], matrix[9];
    TableauInstXfrm(elt, 0, 1, position, matrix);
    EXPECT_EQ(position[1], 4.0);
    void* shader = TableauInstShader(elt, 0);
    MeshBin* bin = MeshBinLookup(source, nullptr);
    EXPECT_EQ(shader, TxConLookupShaderNoInst(con, instancer, bin, 1, 0, 0.25f));
    EXPECT_NE(shader, TableauEltShader(elt));
}

} // namespace
