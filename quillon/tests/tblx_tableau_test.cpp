// tblx_tableau_test.cpp -- tableaux: elements by kind and their undo on
// failure, instances, transforms, the event port and per-tableau extra data.
#include "tblx_fixture.h"

#include <capture.h>

#include <sollum/debug.h>
#include <sollum/xtra.h>

#include "../src/tblx_internal.h"

namespace {

class TableauTest : public TblxTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TblxTest::SetUp());
        tableau = TableauCreate(0.5f, 0.25f);
        ASSERT_MADE(tableau);
    }
    void TearDown() override
    {
        TableauDestroy(tableau);
        TblxTest::TearDown();
    }
    Tableau* tableau = nullptr;
};

TEST_F(TableauTest, AnElementIsListedOnceUnderEveryKindItAnswersWithItsOwnReferences)
{
    ScriptedElement data;
    void* element = Element("tblxTest.surfLight", &data);
    ASSERT_MADE(element);
    void* shader = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    ASSERT_MADE(shader);
    TableauAddElement(tableau, element, shader);
    ASSERT_EQ(TableauEltCount(tableau, TABLEAU_SURFACE), 1);
    ASSERT_EQ(TableauEltCount(tableau, TABLEAU_LIGHT), 1);
    EXPECT_EQ(TableauEltCount(tableau, TABLEAU_VOLUME), 0);
    TableauElt* surface = TableauEltByIndex(tableau, TABLEAU_SURFACE, 0);
    TableauElt* light = TableauEltByIndex(tableau, TABLEAU_LIGHT, 0);
    EXPECT_NE(surface, light);
    EXPECT_EQ(TableauEltType(light), TABLEAU_LIGHT);
    EXPECT_EQ(TableauEltShader(surface), shader); // the shader's first interface is tableauShader
    // Each record holds the element (object and kind interface) and the shader.
    EXPECT_EQ(RefCount(element), 1 + 2 * 2);
    EXPECT_EQ(RefCount(shader), 1 + 2);
    TableauDestroy(tableau);
    tableau = nullptr;
    EXPECT_EQ(RefCount(element), 1);
    EXPECT_EQ(RefCount(shader), 1);
    XObjectRelease(element);
    XObjectRelease(shader);
}

TEST_F(TableauTest, AFailedAddLeavesTheListsAsTheyWere)
{
    ScriptedElement data;
    void* element = Element("tblxTest.surfLight", &data);
    void* none = Element("tblxTest.none", &data);
    ASSERT_MADE(element);
    ASSERT_MADE(none);
    TableauAddElement(tableau, element, nullptr);

    // An element of no kind, and a "shader" without the shader interface.
    for (auto [what, shader] : {std::pair<void*, void*>{none, nullptr}, {element, none}}) {
        ZTresult code = ZTe_OK;
        CkptFrame([&] { TableauAddElement(tableau, what, shader); }, [&] { code = CkptLatchCode(); });
        EXPECT_TRUE(ZT_FAILED(code));
        EXPECT_EQ(TableauEltCount(tableau, TABLEAU_SURFACE), 1);
        EXPECT_EQ(TableauEltCount(tableau, TABLEAU_LIGHT), 1);
    }
    // The remembered element is the one from before the failures: an
    // instance of the element goes to its last kind's record.
    void* instance = Element("tblxTest.surface", &data);
    ASSERT_MADE(instance);
    TableauAddInstance(tableau, element, instance, nullptr);
    EXPECT_EQ(TableauInstCount(TableauEltByIndex(tableau, TABLEAU_LIGHT, 0)), 1);
    EXPECT_EQ(TableauInstCount(TableauEltByIndex(tableau, TABLEAU_SURFACE, 0)), 0);
    EXPECT_EQ(RefCount(element), 1 + 2 * 2);
    XObjectRelease(instance);
    XObjectRelease(none);
    XObjectRelease(element);
}

TEST_F(TableauTest, InstancesTakeTheInstanceItemAndTheirOwnShaderOrTheElements)
{
    ScriptedElement data, placed;
    placed.position[0][0] = 2.0;
    placed.position[1][0] = 5.0;
    void* element = Element("tblxTest.surface", &data);
    void* instance = Element("tblxTest.surface", &placed);
    void* stranger = Element("tblxTest.surface", &data);
    void* own = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    void* other = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    ASSERT_MADE(element);
    ASSERT_MADE(instance);
    ASSERT_MADE(stranger);
    ASSERT_MADE(own);
    ASSERT_MADE(other);
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    ASSERT_MADE(item);

    TableauAddElement(tableau, element, own);
    TableauSetInstanceItem(tableau, item);
    TableauAddInstance(tableau, element, instance, nullptr);
    TableauAddInstance(tableau, element, instance, other);
    TableauAddInstance(tableau, stranger, instance, nullptr); // not in the tableau: ignored
    TableauElt* elt = TableauEltByIndex(tableau, TABLEAU_SURFACE, 0);
    ASSERT_MADE(elt);
    ASSERT_EQ(TableauInstCount(elt), 2);
    EXPECT_EQ(TableauInstItem(elt, 0), item);
    EXPECT_EQ(TableauInstShader(elt, 0), own);
    EXPECT_EQ(TableauInstShader(elt, 1), other);

    double position[3], matrix[9];
    TableauInstXfrm(elt, 0, 1, position, matrix);
    EXPECT_EQ(position[0], 5.0);
    TableauEltXfrm(elt, 0, position, matrix);
    EXPECT_EQ(position[0], 0.0);
    EXPECT_EQ(matrix[4], 1.0);

    for (void* o : {element, instance, stranger, own, other})
        XObjectRelease(o);
}

TEST_F(TableauTest, EnvironmentsAreShadersAddedWithoutAnElement)
{
    void* shader = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    ASSERT_MADE(shader);
    TableauAddElement(tableau, nullptr, shader);
    EXPECT_EQ(TableauEnvironmentCount(tableau), 1);
    EXPECT_EQ(TableauEltCount(tableau, TABLEAU_SURFACE), 0);
    XObjectRelease(shader);
}

TEST_F(TableauTest, UnderAKindRestrictionOnlyThatKindIsAddedAndNoEnvironment)
{
    ScriptedElement data;
    void* element = Element("tblxTest.surfLight", &data);
    void* surfaceOnly = Element("tblxTest.surface", &data);
    void* shader = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    ASSERT_MADE(element);
    ASSERT_MADE(surfaceOnly);
    ASSERT_MADE(shader);
    // A context refreshing lights restricts what it adds to that kind.
    TxCon* con = TxConCreate(nullptr, setup);
    ASSERT_MADE(con);
    const double times[2] = {0.0, 0.5};
    TxConSetMultiples(con, 1, times);
    TxConSetFrame(con, 1.0);
    Tableau* t = TxConUpdate(con, 0);
    ASSERT_MADE(t);
    con->refreshKind = TABLEAU_LIGHT;
    TxConAddElement(con, element, nullptr);
    TxConAddElement(con, surfaceOnly, nullptr); // skipped silently
    TxConAddElement(con, nullptr, shader);      // no environment
    EXPECT_EQ(t->elements[TABLEAU_LIGHT].count, 1u);
    EXPECT_EQ(t->elements[TABLEAU_SURFACE].count, 0u);
    EXPECT_EQ(TableauEnvironmentCount(t), 0);
    TxConDestroy(con);
    EXPECT_EQ(RefCount(shader), 1);
    EXPECT_EQ(RefCount(surfaceOnly), 1);
    for (void* o : {element, surfaceOnly, shader})
        XObjectRelease(o);
}

TEST_F(TableauTest, AnEmptyKindAnswersNothingWithItsAssertionLine)
{
    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(TableauEltCount(tableau, TABLEAU_VOLUME), 0);
    EXPECT_NE(capture.str().find("TableauEltCount(): NULL list for given element type"), std::string::npos);
    capture.clear();
    EXPECT_EQ(TableauEltByIndex(tableau, TABLEAU_VOLUME, 0), nullptr);
    EXPECT_NE(capture.str().find("TableauEltByIndex(): NULL list for given element type"), std::string::npos);
    EXPECT_EQ(TableauEltCount(tableau, 7), 0);
    DBenable(0);
}

TEST_F(TableauTest, DestroyingReleasesEveryReferenceTheTableauTook)
{
    ScriptedElement data, placed;
    void* element = Element("tblxTest.surfLight", &data);
    void* instance = Element("tblxTest.surface", &placed);
    void* shader = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    void* override = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    void* environment = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    for (void* o : {element, instance, shader, override, environment})
        ASSERT_MADE(o);
    TableauSetBakeUV(tableau, "bake");
    TableauAddElement(tableau, element, shader);
    TableauAddInstance(tableau, element, instance, override);
    TableauAddElement(tableau, nullptr, environment);
    TableauElt* surface = TableauEltByIndex(tableau, TABLEAU_SURFACE, 0);
    ASSERT_MADE(surface);
    void* vertex = TableauEltVertex(surface);
    ASSERT_MADE(vertex);
    XObjectAddRef(vertex);
    int count = 0;
    TableauEltUVGradient(surface, &count);
    EXPECT_GT(RefCount(element), 1);
    EXPECT_GT(RefCount(instance), 1);
    TableauDestroy(tableau);
    tableau = nullptr;
    for (void* o : {element, instance, shader, override, environment})
        EXPECT_EQ(RefCount(o), 1);
    EXPECT_EQ(RefCount(vertex), 2); // the test's and the scripted element's
    for (void* o : {element, instance, shader, override, environment, vertex})
        XObjectRelease(o);
}

TEST_F(TableauTest, ElementsCarryExtraDataFreedWithTheirRecords)
{
    ScriptedElement data;
    void* element = Element("tblxTest.surfLight", &data);
    void* other = Element("tblxTest.surface", &data);
    ASSERT_MADE(element);
    ASSERT_MADE(other);
    TableauAddElement(tableau, element, nullptr);
    TableauAddElement(tableau, other, nullptr);
    ASSERT_EQ(tableau->elements[TABLEAU_SURFACE].count, 2u);
    ASSERT_EQ(tableau->elements[TABLEAU_LIGHT].count, 1u);
    // A slot made after the elements: the container enumerates them.
    static int freed;
    freed = 0;
    XtraSlot* slot = XtraAlloc(TABLEAU_ELEMENT_CONTAINER, nullptr, 0, [](void*, void*) { ++freed; }, nullptr);
    ASSERT_MADE(slot);
    static int value;
    for (int k : {TABLEAU_SURFACE, TABLEAU_LIGHT})
        for (int i = 0; i < TableauEltCount(tableau, k); ++i)
            XtraSet(slot, TableauEltByIndex(tableau, k, i), &value);
    EXPECT_EQ(XtraGet(slot, TableauEltByIndex(tableau, TABLEAU_LIGHT, 0)), &value);
    TableauDestroy(tableau);
    tableau = nullptr;
    EXPECT_EQ(freed, 3);
    XtraFree(slot);
    XObjectRelease(element);
    XObjectRelease(other);
}

TEST_F(TableauTest, InitialisingASampleAsksTheElementsOrTheInstancesInstanceInterface)
{
    ScriptedElement data, placed, light;
    void* element = Element("tblxTest.surface", &data);
    void* instance = Element("tblxTest.surface", &placed);
    void* noInstance = Element("tblxTest.surfLight", &light);
    ASSERT_MADE(element);
    ASSERT_MADE(instance);
    ASSERT_MADE(noInstance);
    TableauAddElement(tableau, element, nullptr);
    TableauAddInstance(tableau, element, instance, nullptr);
    TableauAddElement(tableau, noInstance, nullptr);
    int vector = 0;
    TableauElt* elt = TableauEltByIndex(tableau, TABLEAU_SURFACE, 0);
    ASSERT_MADE(elt);
    ASSERT_EQ(TableauInstCount(elt), 1);
    ASSERT_EQ(tableau->elements[TABLEAU_LIGHT].count, 1u);
    TableauEltInitSample(elt, &vector);
    EXPECT_EQ(data.initialisedVector, &vector);
    TableauInstInitSample(elt, -1, &vector);
    EXPECT_EQ(placed.initialisedVector, nullptr);
    TableauInstInitSample(elt, 0, &vector);
    EXPECT_EQ(placed.initialisedVector, &vector);
    TableauEltInitSample(TableauEltByIndex(tableau, TABLEAU_LIGHT, 0), &vector); // none: nothing
    EXPECT_EQ(light.initialisedVector, nullptr);
    for (void* o : {element, instance, noInstance})
        XObjectRelease(o);
}

TEST_F(TableauTest, TheDumpListsEnvironmentsKindsElementsAndInstancesWhenItsChannelIsOn)
{
    ScriptedElement data, placed;
    placed.position[0][0] = 1;
    placed.position[1][0] = 4;
    placed.matrix[0] = 2; // scales
    void* element = Element("tblxTest.surface", &data);
    void* instance = Element("tblxTest.surface", &placed);
    void* environment = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    ASSERT_MADE(element);
    ASSERT_MADE(instance);
    ASSERT_MADE(environment);
    TableauAddElement(tableau, element, nullptr);
    TableauAddInstance(tableau, element, instance, nullptr);
    TableauAddElement(tableau, nullptr, environment);
    TableauSetBakeUV(tableau, "bake");
    DebugCapture capture;
    TableauDump(tableau);
    EXPECT_EQ(capture.str(), "");
    DBselect("tableaudump", 1);
    TableauDump(tableau);
    DBselect("tableaudump", 0);
    const std::string& text = capture.str();
    for (const char* line : {"(at 0.500000 for 0.250000 s)\n", "  bake UV \"bake\"\n", "  1 environment(s)\n", " (sample)\n",
                             "  1 surface elements\n", "      0 gradient UVs, vertex description (nil)\n",
                             "      [0.000000 0.000000 0.000000], speed=0.000000, unscaled\n", "      1 instances\n",
                             "[1.000000 0.000000 0.000000], speed=3.000000, scaled\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    for (void* o : {element, instance, environment})
        XObjectRelease(o);
}

// Per-tableau data of another module: freed with the tableau while its
// port still takes a detach.
struct PortUser
{
    Port* port = nullptr;
    int freed = 0;
};

TEST_F(TableauTest, ExtraDataIsFreedWithTheTableauBeforeItsPort)
{
    static PortUser user;
    user = PortUser{};
    XtraSlot* slot = XtraAlloc(
        TABLEAU_CONTAINER, nullptr, 0,
        [](void* value, void*) {
            auto* u = static_cast<PortUser*>(value);
            PortDetach(u->port, u);
            ++u->freed;
        },
        nullptr);
    ASSERT_MADE(slot);
    user.port = TableauEventPort(tableau);
    XtraSet(slot, tableau, &user);
    PortAttach(user.port, &user, [](void*, void*, uint32_t, void*) {});
    TableauDestroy(tableau);
    tableau = nullptr;
    EXPECT_EQ(user.freed, 1);
    XtraFree(slot);
}

} // namespace
