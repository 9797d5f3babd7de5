// tblx_tableau_scan_test.cpp -- scans over a tableau's elements (bounds,
// tests, proxies populated on the way) and element and instance boxes.
#include "tblx_fixture.h"

#include <sollum/geombox.h>

#include "../src/tblx_internal.h"

namespace {

// A proxy: its bound, how often it was populated and with which box, and
// the element it adds to the tableau the first time.
struct ScriptedProxy
{
    float bound[6] = {0, 0, 0, 1, 1, 1};
    void* adds = nullptr; // an element object, added once
    int populated = 0;
    float box[6] = {};
};

ScriptedProxy* ProxyOf(void* self)
{
    return static_cast<ScriptedProxy*>(XObjectPtr(self));
}

ZTresult ProxyBounds(void* self, float* box) noexcept
{
    memcpy(box, ProxyOf(self)->bound, sizeof(ProxyOf(self)->bound));
    return ZTe_OK;
}

ZTresult ProxyNothing(void*) noexcept
{
    return ZTe_OK;
}

ZTresult ProxyPopulate(void* self, const float* box, void* tableau) noexcept
{
    ScriptedProxy* p = ProxyOf(self);
    memcpy(p->box, box, sizeof(p->box));
    if (p->populated++ == 0 && p->adds) {
        auto* t = static_cast<IZtTableau*>(tableau);
        return t->table->AddElement(t, p->adds, nullptr);
    }
    return ZTe_OK;
}

IZtTableauProxyTable s_proxy = {nullptr,      nullptr,      nullptr,      ProxyBounds,
                                ProxyNothing, ProxyNothing, ProxyNothing, ProxyPopulate};

class ScanTest : public TblxTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TblxTest::SetUp());
        if (!XCOMSetPacket("tblxTest.proxy", 0, nullptr, nullptr)) {
            XCOMDefineObject("tblxTest.proxy", nullptr);
            XCOMAddInterface("tblxTest.proxy", GUIDLookup("tableauProxy"), &s_proxy);
        }
        tableau = TableauCreate(0.0f, 0.0f);
        ASSERT_MADE(tableau);
    }
    void TearDown() override
    {
        TableauDestroy(tableau);
        for (void* o : objects)
            XObjectRelease(o);
        TblxTest::TearDown();
    }
    // An element object kept until the test ends.
    void* Keep(void* object)
    {
        if (object)
            objects.push_back(object);
        return object;
    }
    // Adds a surface element over data as the item's (its object through
    // object when not null).
    void AddSurface(ScriptedElement* data, CineItem* item, void** object = nullptr)
    {
        void* element = Keep(Element("tblxTest.surface", data));
        ASSERT_MADE(element);
        if (object)
            *object = element;
        const uint32_t before = tableau->elements[TABLEAU_SURFACE].count;
        tableau->currentItem = item;
        TableauAddElement(tableau, element, nullptr);
        tableau->currentItem = nullptr;
        ASSERT_EQ(tableau->elements[TABLEAU_SURFACE].count, before + 1);
    }

    // What a scan visited: the elements' scripted data and their items.
    struct Visits
    {
        std::vector<ScriptedElement*> elements;
        std::vector<CineItem*> items;
        Tableau* tableau = nullptr;
    };
    static void Visit(void* data, TableauElt* elt)
    {
        auto* v = static_cast<Visits*>(data);
        v->elements.push_back(tblx_fixture::Of(elt->element));
        v->items.push_back(v->tableau ? v->tableau->currentItem : nullptr);
    }

    Tableau* tableau = nullptr;
    std::vector<void*> objects;
};

TEST_F(ScanTest, ABoxScanVisitsOverlappingAndUnboundedElementsAndPopulatesProxiesOncePerScan)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    ASSERT_MADE(item);
    ScriptedElement inside, outside, unbounded, failing, added;
    outside.bound[0] = outside.bound[1] = outside.bound[2] = 50;
    outside.bound[3] = outside.bound[4] = outside.bound[5] = 51;
    unbounded.boundCode = ZT_TABLEAU_UNBOUNDED;
    failing.boundCode = ZTe_FAILED;
    for (ScriptedElement* e : {&inside, &outside, &unbounded, &failing})
        ASSERT_NO_FATAL_FAILURE(AddSurface(e, item));
    ScriptedProxy proxyData;
    proxyData.adds = Keep(Element("tblxTest.surface", &added));
    void* proxy = Keep(XObjectAllocate("tblxTest.proxy", &proxyData, nullptr));
    ASSERT_MADE(proxyData.adds);
    ASSERT_MADE(proxy);
    CineItem* proxyItem = Make(ILOC_TYPE_LOCATOR);
    ASSERT_MADE(proxyItem);
    tableau->currentItem = proxyItem;
    TableauAddElement(tableau, proxy, nullptr);
    tableau->currentItem = nullptr;
    ASSERT_EQ(tableau->elements[TABLEAU_PROXY].count, 1u);

    BBox box;
    const double lo[3] = {0.5, 0.5, 0.5}, hi[3] = {2, 2, 2};
    BBoxInit(&box, lo);
    BBoxExpand(&box, hi);
    for (int scan = 1; scan <= 2; ++scan) {
        Visits v;
        v.tableau = tableau;
        TableauScanBox(tableau, TABLEAU_SURFACE, &box, Visit, &v);
        // The proxy's element (added in the first scan, with the proxy's
        // item) is visited after the others, by the same scan.
        EXPECT_EQ(v.elements, (std::vector<ScriptedElement*>{&inside, &unbounded, &added})) << scan;
        EXPECT_EQ(v.items, (std::vector<CineItem*>{item, item, proxyItem})) << scan;
        EXPECT_EQ(proxyData.populated, scan);
        EXPECT_EQ(proxyData.box[0], 0.5f);
        EXPECT_EQ(proxyData.box[5], 2.0f);
        EXPECT_EQ(tableau->currentItem, nullptr);
    }
    ASSERT_EQ(TableauEltCount(tableau, TABLEAU_SURFACE), 5);

    // A box away from the proxy: not populated; the unbounded element still.
    BBox far;
    const double there[3] = {50.5, 50.5, 50.5};
    BBoxInit(&far, there);
    Visits v;
    TableauScanBox(tableau, TABLEAU_SURFACE, &far, Visit, &v);
    EXPECT_EQ(v.elements, (std::vector<ScriptedElement*>{&outside, &unbounded}));
    EXPECT_EQ(proxyData.populated, 2);

    // A test that rejects everything: only the unbounded element; a ray
    // scan: every element whose bound does not fail; neither without a box
    // populates through a rejecting test, the ray scan with the whole space.
    Visits rejected;
    TableauScan(tableau, TABLEAU_SURFACE, [](void*, const float*) { return 0; }, nullptr, Visit, &rejected);
    EXPECT_EQ(rejected.elements, (std::vector<ScriptedElement*>{&unbounded}));
    EXPECT_EQ(proxyData.populated, 2);
    Visits rays;
    const double ray[6] = {};
    TableauScanRay(tableau, TABLEAU_SURFACE, ray, nullptr, Visit, &rays);
    EXPECT_EQ(rays.elements.size(), 4u);
    EXPECT_EQ(proxyData.populated, 3);
    EXPECT_EQ(proxyData.box[0], -1e10f);
    EXPECT_EQ(proxyData.box[3], 1e10f);

    // Scanning the proxies themselves populates nothing.
    Visits proxies;
    TableauScanBox(tableau, TABLEAU_PROXY, nullptr, Visit, &proxies);
    EXPECT_EQ(proxies.elements.size(), 1u);
    EXPECT_EQ(proxyData.populated, 3);
}

TEST_F(ScanTest, APopulateFailureReachesTheCallerAndClearsTheCurrentItem)
{
    ScriptedElement none;
    ScriptedProxy proxyData;
    // Adding an object of no kind fails inside the populate call.
    proxyData.adds = Keep(Element("tblxTest.none", &none));
    void* proxy = Keep(XObjectAllocate("tblxTest.proxy", &proxyData, nullptr));
    ASSERT_MADE(proxy);
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    ASSERT_MADE(item);
    tableau->currentItem = item;
    TableauAddElement(tableau, proxy, nullptr);
    tableau->currentItem = nullptr;
    ASSERT_EQ(tableau->elements[TABLEAU_PROXY].count, 1u);
    ZTresult code = ZTe_OK;
    CkptFrame([&] { TableauScanBox(tableau, TABLEAU_SURFACE, nullptr, Visit, nullptr); },
              [&] { code = CkptLatchCode(); });
    EXPECT_EQ(code, ZTe_NOTFOUND);
    EXPECT_EQ(tableau->currentItem, nullptr);
}

TEST_F(ScanTest, BoxesAreTheBoundPlacedByTheInstancesOrTheFallbackWithoutAFiniteBound)
{
    // Bound (0,0,0)-(1,2,3); instance A turned a quarter about z and moved
    // by (10,0,0); instance B moved by (0,0,-5).
    ScriptedElement data, a, b, unbounded, failing;
    data.bound[4] = 2;
    data.bound[5] = 3;
    a.position[0][0] = 10;
    a.position[1][0] = 99; // the end transform is not used
    const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    memcpy(a.matrix, quarter, sizeof(quarter));
    b.position[0][2] = -5;
    unbounded.boundCode = ZT_TABLEAU_UNBOUNDED;
    failing.boundCode = ZTe_FAILED;
    void* ia = Keep(Element("tblxTest.surface", &a));
    void* ib = Keep(Element("tblxTest.surface", &b));
    ASSERT_MADE(ia);
    ASSERT_MADE(ib);
    void* element = nullptr;
    for (ScriptedElement* e : {&unbounded, &failing, &data}) {
        ASSERT_NO_FATAL_FAILURE(AddSurface(e, nullptr, &element));
        TableauAddInstance(tableau, element, ia, nullptr);
    }
    TableauElt* elt = TableauEltByIndex(tableau, TABLEAU_SURFACE, 2);
    ASSERT_MADE(elt);
    ASSERT_EQ(TableauInstCount(elt), 1);

    BBox box;
    auto expect = [&](const BBox& got, std::vector<double> lo, std::vector<double> hi) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(got.min[i], lo[i]) << i;
            EXPECT_DOUBLE_EQ(got.max[i], hi[i]) << i;
            EXPECT_DOUBLE_EQ(got.extent[i], hi[i] - lo[i]) << i;
        }
    };
    ASSERT_EQ(TableauEltBox(elt, &box), 1);
    expect(box, {0, 0, 0}, {1, 2, 3});
    ASSERT_EQ(TableauInstBox(elt, 0, &box), 1);
    expect(box, {8, 0, 0}, {10, 1, 3}); // (x, y) -> (-y, x), then +10 in x
    TableauAddInstance(tableau, element, ib, nullptr);
    ASSERT_EQ(TableauInstCount(elt), 2);
    ASSERT_EQ(TableauEltBoxWithInst(elt, &box), 1);
    expect(box, {0, 0, -5}, {10, 2, 3});
    EXPECT_EQ(TableauInstBox(elt, 2, &box), 0); // no such instance

    // Unbounded and failing bounds: 0 and the same untransformed fallback.
    for (int i = 0; i < 2; ++i) {
        TableauElt* other = TableauEltByIndex(tableau, TABLEAU_SURFACE, i);
        ASSERT_MADE(other);
        BBox boxes[3];
        EXPECT_EQ(TableauEltBox(other, &boxes[0]), 0);
        EXPECT_EQ(TableauInstBox(other, 0, &boxes[1]), 0);
        EXPECT_EQ(TableauEltBoxWithInst(other, &boxes[2]), 0);
        for (const BBox& got : boxes)
            expect(got, {-1e10, -1e10, -1e10}, {1e10, 1e10, 1e10});
    }

    // An element without instances: its own bound.
    ScriptedElement alone;
    ASSERT_NO_FATAL_FAILURE(AddSurface(&alone, nullptr));
    TableauElt* own = TableauEltByIndex(tableau, TABLEAU_SURFACE, 3);
    ASSERT_MADE(own);
    ASSERT_EQ(TableauEltBoxWithInst(own, &box), 1);
    expect(box, {0, 0, 0}, {1, 1, 1});
}

} // namespace
