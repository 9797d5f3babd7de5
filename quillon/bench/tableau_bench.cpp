// Box scans of a tableau: 100,000 surface elements (unit boxes on a
// 100 x 1000 grid, each an object answering only its bound) scanned with
// TableauScanBox for a box that holds 1% of them and for one that holds
// them all, against a plain loop over the same boxes in an array that
// tests the same overlap. Counters are elements per second.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/tblx.h>

namespace {

constexpr int kColumns = 100;
constexpr int kRows = 1000;
constexpr int kElements = kColumns * kRows;

struct Bound
{
    float box[6];
};

ZTresult ElementBound(void* self, float* box) noexcept
{
    memcpy(box, static_cast<Bound*>(XObjectPtr(self))->box, sizeof(Bound));
    return ZTe_OK;
}

IZtTableauSurfaceTable s_surface = {nullptr, nullptr, nullptr, ElementBound, nullptr, nullptr, nullptr, nullptr,
                                    nullptr};

struct ScannedTableau
{
    ScannedTableau()
    {
        CkptInitialize();
        TableauStartup();
        if (!XCOMSetPacket("tableauBench.element", 0, nullptr, nullptr)) {
            XCOMDefineObject("tableauBench.element", nullptr);
            XCOMAddInterface("tableauBench.element", GUIDLookup("tableauSurface"), &s_surface);
        }
        bounds.resize(kElements);
        tableau = TableauCreate(0.0f, 0.0f);
        for (int i = 0; i < kElements; ++i) {
            const float x = static_cast<float>(2 * (i % kColumns)), y = static_cast<float>(2 * (i / kColumns));
            bounds[i] = Bound{{x, y, 0.0f, x + 1.0f, y + 1.0f, 1.0f}};
            void* element = XObjectAllocate("tableauBench.element", &bounds[i], nullptr);
            TableauAddElement(tableau, element, nullptr);
            XObjectRelease(element);
        }
    }
    ~ScannedTableau()
    {
        TableauDestroy(tableau);
        TableauShutdown();
    }
    std::vector<Bound> bounds;
    Tableau* tableau = nullptr;
};

ScannedTableau& Scanned()
{
    static ScannedTableau scanned;
    return scanned;
}

// The box of the first tenth of the rows' first tenth of columns (1%), or
// of everything.
BBox ScanBox(bool all)
{
    BBox box;
    const double lo[3] = {-0.5, -0.5, -0.5};
    const double hi[3] = {all ? 2.0 * kColumns : 2.0 * kColumns / 10 - 1.5,
                          all ? 2.0 * kRows : 2.0 * kRows / 10 - 1.5, 1.5};
    BBoxInit(&box, lo);
    BBoxExpand(&box, hi);
    BBoxSetExtent(&box);
    return box;
}

void Count(void* data, TableauElt*)
{
    ++*static_cast<int*>(data);
}

void BM_TableauScanBox(benchmark::State& state)
{
    ScannedTableau& s = Scanned();
    const BBox box = ScanBox(state.range(0) != 0);
    int visited = 0;
    for (auto _ : state) {
        visited = 0;
        TableauScanBox(s.tableau, TABLEAU_SURFACE, &box, Count, &visited);
        benchmark::DoNotOptimize(visited);
    }
    state.counters["visited"] = visited;
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_TableauScanBox)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same overlap test over an array of the bounds.
void BM_TableauBoxLoop(benchmark::State& state)
{
    ScannedTableau& s = Scanned();
    const BBox box = ScanBox(state.range(0) != 0);
    int visited = 0;
    for (auto _ : state) {
        visited = 0;
        for (const Bound& b : s.bounds) {
            BBox e;
            for (int k = 0; k < 3; ++k) {
                e.min[k] = b.box[k];
                e.max[k] = b.box[k + 3];
            }
            if (BBoxOverlap(&e, &box))
                ++visited;
        }
        benchmark::DoNotOptimize(visited);
    }
    state.counters["visited"] = visited;
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_TableauBoxLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
