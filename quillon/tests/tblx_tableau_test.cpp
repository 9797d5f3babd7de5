// tblx_tableau_test.cpp -- tableaux: elements by kind and their undo on
// failure, instances, transforms, the event port and per-tableau extra data.
#include "tblx_fixture.h"

#include <sollum/xtra.h>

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
