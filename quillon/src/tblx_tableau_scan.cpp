// tblx_tableau_scan.cpp -- scans over a tableau's elements of one kind
// (with the population of proxies on the way), and element and instance
// bounds as double boxes.
#include <sollum/ckpt.h>
#include <sollum/mathmatrix.h>
#include <sollum/xcom.h>

#include "tblx_internal.h"

namespace {

constexpr float kFar = 1e10f;
const float kEverywhere[6] = {-kFar, -kFar, -kFar, kFar, kFar, kFar};

typedef void (*EltFn)(void* data, TableauElt* elt);

// Visits the elements of one kind that the test accepts, by index,
// re-reading the count before each (what a visit adds is visited too).
void ScanList(Tableau* tableau, int kind, TableauTestFn test, void* testData, EltFn visit, void* visitData)
{
    CkptInnerVoid([&] {
        CkptArm1(1, [](void* p) { static_cast<Tableau*>(p)->currentItem = nullptr; }, tableau);
        const OrdArray* list = &tableau->elements[kind];
        for (uint32_t i = 0; i < list->count; ++i) {
            auto* elt = static_cast<TableauElt*>(list->items[i]);
            float bound[6];
            const ZTresult code = TblxEltBound(elt, bound);
            if (code != ZT_TABLEAU_UNBOUNDED && (ZT_FAILED(code) || (test && !test(testData, bound))))
                continue;
            tableau->currentItem = elt->item;
            visit(visitData, elt);
        }
    });
}

struct Population
{
    Tableau* tableau;
    const float* box;
};

void Populate(void* data, TableauElt* proxy)
{
    auto* p = static_cast<Population*>(data);
    auto* ifc = static_cast<IZtTableauProxy*>(proxy->kindIfc);
    CkptInnerVoid([&] {
        void* object = TableauToExport(p->tableau);
        CkptArm1(1, [](void* o) { XObjectRelease(o); }, object);
        CkptMethod(ifc->table->Populate(ifc, p->box, object));
    });
}

// The common body of the scans: proxies first (unless proxies are
// scanned), then the kind's elements.
void Scan(Tableau* tableau, int kind, TableauTestFn test, void* testData, const float* box, TableauVisitFn visit,
          void* visitData)
{
    if (kind < 0 || kind >= TABLEAU_KINDS)
        return;
    if (kind != TABLEAU_PROXY) {
        Population population{tableau, box};
        ScanList(tableau, TABLEAU_PROXY, test, testData, Populate, &population);
    }
    ScanList(tableau, kind, test, testData, visit, visitData);
}

// BBoxOverlap of the bound widened to doubles with the box.
int OverlapsBox(void* data, const float* bound)
{
    const auto* box = static_cast<const BBox*>(data);
    for (int i = 0; i < 3; ++i)
        if (!(static_cast<double>(bound[i]) <= box->max[i] && box->min[i] <= static_cast<double>(bound[i + 3])))
            return 0;
    return 1;
}

struct RayData
{
    const void* ray;
    const void* extra;
};

int AnyRay(void*, const float*)
{
    return 1;
}

void BoxFromBound(BBox* box, const float* bound)
{
    for (int i = 0; i < 3; ++i) {
        box->min[i] = bound[i];
        box->max[i] = bound[i + 3];
    }
    BBoxSetExtent(box);
}

// The element's finite bound into bound; 0 (and the fallback box) when it
// fails or is unbounded.
int FiniteBound(TableauElt* elt, float* bound, BBox* box)
{
    const ZTresult code = TblxEltBound(elt, bound);
    if (ZT_FAILED(code) || code == ZT_TABLEAU_UNBOUNDED) {
        TblxFallbackBox(box);
        return 0;
    }
    return 1;
}

// Adds the bound's corners placed by the instance's start transform.
void AddInstanceCorners(TableauElt* elt, int index, const float* bound, BBox* box, int first)
{
    double position[3], matrix[9];
    TableauInstXfrm(elt, index, 0, position, matrix);
    for (int i = 0; i < 8; ++i) {
        const double corner[3] = {(i & 1) ? bound[0] : bound[3], (i & 2) ? bound[1] : bound[4],
                                  (i & 4) ? bound[2] : bound[5]};
        double placed[3];
        MatrixMultiply(placed, matrix, corner);
        for (int k = 0; k < 3; ++k)
            placed[k] += position[k];
        if (first && i == 0)
            BBoxInit(box, placed);
        else
            BBoxExpand(box, placed);
    }
}

} // namespace

void TblxFallbackBox(BBox* box)
{
    BoxFromBound(box, kEverywhere);
}

extern "C" {

void TableauScan(Tableau* tableau, int kind, TableauTestFn test, void* testData, TableauVisitFn visit,
                 void* visitData)
{
    Scan(tableau, kind, test, testData, kEverywhere, visit, visitData);
}

void TableauScanBox(Tableau* tableau, int kind, const BBox* box, TableauVisitFn visit, void* visitData)
{
    if (!box) {
        Scan(tableau, kind, nullptr, nullptr, kEverywhere, visit, visitData);
        return;
    }
    float population[6];
    for (int i = 0; i < 3; ++i) {
        population[i] = static_cast<float>(box->min[i]);
        population[i + 3] = static_cast<float>(box->max[i]);
    }
    Scan(tableau, kind, OverlapsBox, const_cast<BBox*>(box), population, visit, visitData);
}

void TableauScanRay(Tableau* tableau, int kind, const void* ray, const void* rayExtra, TableauVisitFn visit,
                    void* visitData)
{
    RayData data{ray, rayExtra};
    Scan(tableau, kind, AnyRay, &data, kEverywhere, visit, visitData);
}

int TableauEltBox(TableauElt* elt, BBox* box)
{
    float bound[6];
    if (!FiniteBound(elt, bound, box))
        return 0;
    BoxFromBound(box, bound);
    return 1;
}

int TableauInstBox(TableauElt* elt, int index, BBox* box)
{
    float bound[6];
    if (!FiniteBound(elt, bound, box))
        return 0;
    if (index < 0 || index >= TableauInstCount(elt)) {
        TblxFallbackBox(box);
        return 0;
    }
    AddInstanceCorners(elt, index, bound, box, 1);
    BBoxSetExtent(box);
    return 1;
}

int TableauEltBoxWithInst(TableauElt* elt, BBox* box)
{
    float bound[6];
    if (!FiniteBound(elt, bound, box))
        return 0;
    const int count = TableauInstCount(elt);
    if (count == 0) {
        BoxFromBound(box, bound);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        AddInstanceCorners(elt, i, bound, box, i == 0);
    BBoxSetExtent(box);
    return 1;
}

} // extern "C"
