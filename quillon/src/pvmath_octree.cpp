// pvmath_octree.cpp -- the metadata kind "octtree": polygons binned by the
// mesh-bin function table into two bin tables (hidden, visible), each bin
// an octree of float boxes that is sorted on first use.
//
// Sections: bins and cells; the bin table and its stand-in; binning;
// validation; bounds, sorting and consolidation; definition; public
// functions.
#include <math.h>
#include <string.h>

#include <atomic>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/mt.h>
#include <sollum/xtra.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/pvmathot.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr uint32_t kRefresh = 0x80;
constexpr uint32_t kPolyTypeChange = 0x100;
constexpr uint32_t kUVChange = 0x200;
constexpr uint32_t kPositionChange = 0x20;
constexpr uint32_t kBinCheck = 0x1000;
constexpr uint32_t kStalePending = 0x1007; // pending bits that make MeshOTPolyBin validate
constexpr uint16_t kCurveSetMark = 0x800;  // polygons the display keeps in its curve set
constexpr uint32_t kDisplayState = 0x4;
constexpr uint32_t kNoDisplayState = 0x8;
constexpr int kSplitLimit = 8;
constexpr int kThinChild = 4;

MeshMetaKind* s_otKind;
DBTimerRecord s_binTimer;
DBTimerRecord s_boundsTimer;
DBTimerRecord s_sortTimer;
DBTimerRecord s_consolidateTimer;

uint32_t LoadState(MeshOT* ot, int table)
{
    return std::atomic_ref<uint32_t>(ot->tableState[table]).load(std::memory_order_acquire);
}

void StoreState(MeshOT* ot, int table, uint32_t state)
{
    std::atomic_ref<uint32_t>(ot->tableState[table]).store(state, std::memory_order_release);
}

bool StateHas(MeshOT* ot, int table, uint32_t bit)
{
    return (LoadState(ot, table) & bit) != 0;
}

void SetWalking(MeshOT* ot, int32_t on)
{
    std::atomic_ref<int32_t>(ot->walking).store(on, std::memory_order_relaxed);
}

// --- Bins and cells -------------------------------------------------------------------------

uint32_t BinHash(const void* element)
{
    return HashPointerIndex(static_cast<const MeshOTBin*>(element)->key);
}

MeshOTBin* FindBin(HashTable* table, void* key)
{
    for (auto* bin = static_cast<MeshOTBin*>(HashLookup(table, HashPointerIndex(key))); bin; bin = bin->next)
        if (bin->key == key)
            return bin;
    return nullptr;
}

// Calls fn (bin) for every bin of the table; fn may free the bin.
template <class Fn>
void ForBins(HashTable* table, Fn&& fn)
{
    HashCursor cursor;
    for (void* e = HashIterate(table, &cursor, nullptr); e; e = HashIterate(table, &cursor, e))
        fn(static_cast<MeshOTBin*>(e));
}

MeshOTCell* NewCell(MeshOT* ot)
{
    auto* cell = static_cast<MeshOTCell*>(StdAlloc(sizeof(MeshOTCell)));
    *cell = MeshOTCell{};
    cell->number = ++ot->cellCounter;
    return cell;
}

void FreeCells(MeshOTCell* cell)
{
    if (!cell)
        return;
    for (MeshOTCell* child : cell->children)
        FreeCells(child);
    FreeHeap(cell, sizeof(MeshOTCell));
}

void EmptyTables(MeshOT* ot)
{
    for (int t = 0; t < 2; ++t) {
        ForBins(ot->tables[t], [](MeshOTBin* bin) {
            PVMathVBBinDestroy(bin);
            FreeCells(bin->root);
            FreeHeap(bin, sizeof(MeshOTBin));
        });
        HashClear(ot->tables[t]);
        StoreState(ot, t, 0);
    }
    PVMathVariantsFreeShared(ot);
    ot->displayWanted = ot->curveSet = 0;
    ot->cellCounter = 0;
    ot->binnedCount = 0;
}

void BoxUnion(float* box, const float* other)
{
    for (int k = 0; k < 3; ++k) {
        box[k] = fminf(box[k], other[k]);
        box[k + 3] = fmaxf(box[k + 3], other[k + 3]);
    }
}

// --- The bin table and its stand-in ---------------------------------------------------------

// Without the shading model's table every polygon goes into one bin.
int s_defaultBin;
void* DefaultBinOf(void*, MeshPolygon*)
{
    return &s_defaultBin;
}
const MeshBinFunctions kDefaultBins = {nullptr, nullptr, DefaultBinOf, nullptr, nullptr, nullptr, nullptr, nullptr};

const MeshBinFunctions* Bins()
{
    const auto* table = static_cast<const MeshBinFunctions*>(PVMathBinTable());
    return table ? table : &kDefaultBins;
}

void* BinOf(MeshOT* ot, MeshPolygon* polygon)
{
    return Bins()->binOf ? Bins()->binOf(ot->binContext, polygon) : &s_defaultBin;
}

// The shading model's queries on a bin's cached vertex buffer; without
// them the buffers count as valid.
int BinAVBIsValid(void* key)
{
    return Bins()->avbIsValid ? Bins()->avbIsValid(key) : 1;
}
void BinAVBReset(void* key)
{
    if (Bins()->avbReset)
        Bins()->avbReset(key);
}

// The item of a mesh, for debug lines: through the hook the mesh item
// module installs (a scan of every scene), else none.
MeshItemOfFn s_itemOf;

CineItem* MeshItemOf(Mesh* mesh)
{
    return s_itemOf ? s_itemOf(mesh) : nullptr;
}

// --- Binning -------------------------------------------------------------------------------

void ComputeBox(MeshOT* ot, MeshPolygon* polygon, float* box)
{
    if (polygon->type && polygon->type->bound) {
        polygon->type->bound(polygon, ot->mesh, ot->points, box);
        return;
    }
    for (int i = 0; i < 6; ++i)
        box[i] = 0.0f;
    for (int i = 0; i < polygon->vertexCount; ++i) {
        const float* p = MeshPPositionV(ot->points, ot->mesh, polygon->vertexList[i]);
        for (int k = 0; k < 3; ++k) {
            box[k] = i == 0 ? p[k] : fminf(box[k], p[k]);
            box[k + 3] = i == 0 ? p[k] : fmaxf(box[k + 3], p[k]);
        }
    }
}

MeshOTEntry* EntryOf(MeshOT* ot, MeshPolygon* polygon)
{
    return MeshSlotPeek<MeshOTEntry>(ot->entrySlot, &polygon->head);
}

int TableOf(const MeshPolygon* polygon)
{
    return (polygon->head.marks & MESH_MARK_HIDE) ? 0 : 1;
}

void FreeBinArm(void* bin)
{
    FreeHeap(bin, sizeof(MeshOTBin));
}

void FreeCellArm(void* cell)
{
    FreeHeap(cell, sizeof(MeshOTCell));
}

MeshOTBin* MakeBin(MeshOT* ot, HashTable* table, void* key)
{
    return CkptInner<MeshOTBin*>(nullptr, [&] {
        auto* bin = static_cast<MeshOTBin*>(StdAlloc(sizeof(MeshOTBin)));
        *bin = MeshOTBin{};
        PVMathVBBinInit(bin);
        CkptArm1(0, FreeBinArm, bin);
        bin->owner = ot;
        bin->key = key;
        bin->root = NewCell(ot);
        CkptArm1(0, FreeCellArm, bin->root);
        HashAdd(table, bin);
        return bin;
    });
}

void BinPolygon(MeshOT* ot, MeshPolygon* polygon)
{
    auto* entry = MeshSlotGet<MeshOTEntry>(ot->entrySlot, &polygon->head);
    if (!entry)
        return;
    entry->polygon = polygon;
    HashTable* table = ot->tables[TableOf(polygon)];
    void* key = BinOf(ot, polygon);
    MeshOTBin* bin = FindBin(table, key);
    if (!bin)
        bin = MakeBin(ot, table, key);
    entry->bin = bin;
    ComputeBox(ot, polygon, entry->box);
    entry->next = bin->root->list;
    bin->root->list = entry;
    bin->polygonCount++;
    ot->binnedCount++;
}

// --- Bounds, sorting and consolidation -------------------------------------------------------

// Moves the entries of the cell and of every cell below it to the head of
// the root's list, and frees the cells.
void MoveToRoot(MeshOTCell* cell, MeshOTCell* root)
{
    while (MeshOTEntry* e = cell->list) {
        cell->list = e->next;
        e->next = root->list;
        root->list = e;
    }
    for (MeshOTCell*& child : cell->children)
        if (child) {
            MoveToRoot(child, root);
            child = nullptr;
        }
    FreeHeap(cell, sizeof(MeshOTCell));
}

void Consolidate(MeshOT* ot, int table)
{
    DBtimer(&s_consolidateTimer, DBTIMER_START, nullptr);
    ForBins(ot->tables[table], [](MeshOTBin* bin) {
        for (MeshOTCell*& child : bin->root->children)
            if (child) {
                MoveToRoot(child, bin->root);
                child = nullptr;
            }
    });
    DBtimer(&s_consolidateTimer, DBTIMER_STOP, "OT consolidate (%d)", table);
}

void Split(MeshOT* ot, MeshOTCell* cell)
{
    if (!cell->list)
        return;
    int count = 0;
    memcpy(cell->box, cell->list->box, sizeof cell->box);
    for (MeshOTEntry* e = cell->list; e; e = e->next, ++count)
        BoxUnion(cell->box, e->box);
    if (count <= kSplitLimit || FVecEqual(cell->box, cell->box + 3, 3))
        return;
    double centre[3], tolerance[3];
    for (int k = 0; k < 3; ++k) {
        centre[k] = (static_cast<double>(cell->box[k]) + cell->box[k + 3]) * 0.5;
        tolerance[k] = fabs(static_cast<double>(cell->box[k + 3]) - cell->box[k]) * 0.15;
    }
    int noted[8] = {};
    MeshOTEntry* kept = cell->list;
    cell->list = nullptr;
    for (int skipped = -1; skipped < 3; ++skipped) {
        MeshOTEntry* list = kept;
        kept = nullptr;
        int moved = 0;
        while (MeshOTEntry* e = list) {
            list = e->next;
            bool keep = false, neutral = true;
            int child = 0;
            for (int k = 0; k < 3; ++k) {
                const double middle = (static_cast<double>(e->box[k]) + e->box[k + 3]) * 0.5;
                child |= middle > centre[k] ? (1 << k) : 0;
                if (keep || k == skipped || tolerance[k] == 0.0)
                    continue;
                neutral = false;
                const double half = fabs(static_cast<double>(e->box[k + 3]) - e->box[k]) * 0.5;
                if (half - fabs(middle - centre[k]) > tolerance[k])
                    keep = true;
            }
            if (keep || neutral) {
                e->next = kept;
                kept = e;
                continue;
            }
            if (!cell->children[child])
                cell->children[child] = NewCell(ot);
            e->next = cell->children[child]->list;
            cell->children[child]->list = e;
            noted[child]++;
            moved++;
        }
        if (moved)
            break;
    }
    cell->list = kept;
    int keptCount = 0;
    for (MeshOTEntry* e = kept; e; e = e->next)
        ++keptCount;
    // Thin children go back into the cell.
    while (keptCount < kSplitLimit) {
        int thinnest = -1;
        for (int i = 0; i < 8; ++i)
            if (cell->children[i] && (thinnest < 0 || noted[i] < noted[thinnest]))
                thinnest = i;
        if (thinnest < 0 || noted[thinnest] >= kThinChild || noted[thinnest] + keptCount > kSplitLimit)
            break;
        MeshOTCell* child = cell->children[thinnest];
        while (MeshOTEntry* e = child->list) {
            child->list = e->next;
            e->next = cell->list;
            cell->list = e;
        }
        keptCount += noted[thinnest];
        FreeCells(child);
        cell->children[thinnest] = nullptr;
    }
    for (MeshOTCell* child : cell->children)
        if (child)
            Split(ot, child);
}

// --- Validation ------------------------------------------------------------------------------

void RecomputeBoxes(MeshOT* ot, Mesh* mesh, uint32_t mode)
{
    MeshForLivePolygons(mesh, mode, nullptr, [&](MeshPolygon* p) {
        MeshOTEntry* entry = EntryOf(ot, p);
        if (entry && entry->bin && !(p->head.marks & kCurveSetMark))
            ComputeBox(ot, p, entry->box);
    });
}

// The bin check of a validation for exactly 0x1000: the number of changes
// found (a polygon whose bin is missing, or a bin whose buffer went).
uint32_t CountBinChanges(MeshOT* ot, Mesh* mesh)
{
    uint32_t changes = 0;
    MeshEnumeratePols(
        mesh, 0, nullptr,
        [](MeshPolygon* p, void* data, void*) {
            auto* o = static_cast<MeshOT*>(data);
            if (MeshElementDead(&p->head) || FindBin(o->tables[TableOf(p)], BinOf(o, p)))
                return 0;
            return 1;
        },
        ot, nullptr, nullptr)
        ? ++changes
        : 0;
    if (changes)
        return changes;
    for (HashTable* table : ot->tables) {
        bool found = false;
        ForBins(table, [&](MeshOTBin* bin) {
            if (!found && !BinAVBIsValid(bin->key)) {
                found = true;
                ++changes;
            }
        });
    }
    return changes;
}

int OTValidate(void* data, Mesh* mesh, uint32_t bits)
{
    auto* ot = static_cast<MeshOT*>(data);
    if (!MTSysMainThread()) {
        DBfail("quillon/pvmath", 7269, "MTSysMainThread()", "octree validation off the main thread");
        CkptRecover(ZTe_ABORT);
    }
    PVMathVBRecreateRefresh(ot);
    if (bits & kRefresh) {
        ot->points = MeshPPValidate(mesh);
        RecomputeBoxes(ot, mesh, MESH_MARK_DELTA);
        PVMathVBRefreshMarked(ot, mesh);
        PVMathVBChanged(ot, mesh, bits);
        if (!MeshIsStroke(mesh))
            for (int t = 0; t < 2; ++t) {
                if (LoadState(ot, t) & MESHOT_SORTED)
                    Consolidate(ot, t);
                StoreState(ot, t, ot->displayWanted ? kDisplayState : kNoDisplayState);
            }
        return 1;
    }
    if (bits == kPolyTypeChange && ot->binnedCount) {
        PVMathVBFreeAll(ot);
        return 1;
    }
    if ((bits == kUVChange || bits == kPositionChange) && ot->binnedCount) {
        ot->points = MeshPPValidate(mesh);
        for (int t = 0; t < 2; ++t) {
            Consolidate(ot, t);
            StoreState(ot, t, (LoadState(ot, t) & ~(MESHOT_BOUNDS | MESHOT_SORTED)) | kNoDisplayState);
        }
        RecomputeBoxes(ot, mesh, 0);
        PVMathVBRefresh(ot);
        PVMathVBChanged(ot, mesh, bits);
        return 1;
    }
    DBtimer(&s_binTimer, DBTIMER_START, "OT binning start");
    if (bits == kBinCheck) {
        ot->binsChanged = CountBinChanges(ot, mesh);
        if (!ot->binsChanged) {
            DBtimer(&s_binTimer, DBTIMER_STOP, "OT binning end: skipped (no bin changes)");
            return 1;
        }
    } else {
        ot->binsChanged = 1;
    }
    for (HashTable* table : ot->tables)
        ForBins(table, [](MeshOTBin* bin) { BinAVBReset(bin->key); });
    EmptyTables(ot);
    if (Bins()->binningStart)
        Bins()->binningStart(ot->binContext);
    ot->points = MeshPPValidate(mesh);
    // A failure here passes on: the entry stays stale and is binned again.
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) { BinPolygon(ot, p); });
    if (Bins()->binningDone)
        Bins()->binningDone(ot->binContext);
    DBtimer(&s_binTimer, DBTIMER_STOP, "OT binning end: complete");
    return 1;
}

void DestroyTableArm(void* table)
{
    HashDestroy(static_cast<HashTable*>(table));
}

void FreeOTArm(void* ot)
{
    FreeHeap(ot, sizeof(MeshOT));
}

void* OTCreate(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* ot = static_cast<MeshOT*>(StdAlloc(sizeof(MeshOT)));
        *ot = MeshOT{};
        CkptArm1(0, FreeOTArm, ot);
        ot->mesh = mesh;
        for (HashTable*& table : ot->tables) {
            table = HashCreate(BinHash);
            CkptArm1(0, DestroyTableArm, table);
        }
        ot->entrySlot =
            XtraAlloc(kPoly, mesh ? MeshRootOf(mesh) : nullptr, sizeof(MeshOTEntry), nullptr, nullptr);
        if (Bins()->contextCreate)
            ot->binContext = Bins()->contextCreate(mesh);
        return static_cast<void*>(ot);
    });
}

void OTDestroy(void* data)
{
    auto* ot = static_cast<MeshOT*>(data);
    EmptyTables(ot);
    PVMathVariantsDestroy(ot);
    for (HashTable* table : ot->tables)
        HashDestroy(table);
    if (Bins()->contextRelease)
        Bins()->contextRelease(ot->mesh, ot->binContext);
    XtraFree(ot->entrySlot);
    FreeHeap(ot, sizeof(MeshOT));
}

const MeshMetaHandlers kOTHandlers = {OTCreate, OTDestroy, OTValidate, nullptr, 0};

void PrintInvalidateAll(Mesh* mesh)
{
    if (DBlevel() < 2)
        return; // the line would not show: spare the scan
    if (CineItem* item = MeshItemOf(mesh))
        DBprintf("MeshOTInvalidateAll(): mesh =%p, item = %s \n", static_cast<void*>(mesh),
                 CineItemUniqueName(item));
}

} // namespace

// --- Definition --------------------------------------------------------------------------------

MeshMetaKind* PVMathOctreeKind(void)
{
    return s_otKind;
}

MeshOTBin* PVMathFindBin(HashTable* table, void* key)
{
    return FindBin(table, key);
}

const MeshMetaHandlers* PVMathOctreeHandlers(const char* name, MeshMetaKind*** variable)
{
    if (strcmp(name, "octtree") != 0)
        return nullptr;
    *variable = &s_otKind;
    return &kOTHandlers;
}

extern "C" {

// --- Public functions -------------------------------------------------------------------------

MeshOT* MeshOTValidatePCount(Mesh* mesh, int* count)
{
    if (Bins()->prepare && mesh && !MeshMetaTestValid(s_otKind, mesh))
        Bins()->prepare(mesh);
    auto* ot = static_cast<MeshOT*>(MeshMetaValidate(s_otKind, mesh));
    if (count)
        *count = ot ? static_cast<int>(ot->binnedCount) : 0;
    return ot;
}

MeshOT* MeshOTValidateSubdivision(Mesh* mesh, int tables)
{
    MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
    if (ot && (tables & 0x1))
        MeshOTTableSort(ot, 0);
    if (ot && (tables & 0x2))
        MeshOTTableSort(ot, 1);
    return ot;
}

void* MeshOTPolyBin(Mesh* mesh, MeshPolygon* polygon)
{
    uint32_t pending = 0;
    auto* ot = static_cast<MeshOT*>(MeshMetaRetrieve(s_otKind, mesh, &pending));
    if (!ot || (pending & kStalePending))
        ot = MeshOTValidatePCount(mesh, nullptr);
    MeshOTEntry* entry = ot ? EntryOf(ot, polygon) : nullptr;
    return entry && entry->bin ? entry->bin->key : nullptr;
}

void MeshOTInvalidate(Mesh* mesh)
{
    MeshMetaInvalidate(s_otKind, mesh, 0);
}

void MeshOTSetItemHook(MeshItemOfFn fn)
{
    s_itemOf = fn;
}

CineItem* MeshOTItemOf(Mesh* mesh)
{
    return mesh ? MeshItemOf(mesh) : nullptr;
}

void MeshOTInvalidateAll(Mesh* mesh)
{
    PrintInvalidateAll(mesh);
    MeshMetaInvalidate(s_otKind, mesh, -1);
}

void MeshOTBinInvalidate(Mesh* mesh)
{
    MeshMetaInvalidate(s_otKind, mesh, static_cast<int32_t>(kBinCheck));
}

void MeshOTBinInvalidateAll(Mesh* mesh)
{
    PrintInvalidateAll(mesh);
    MeshMetaInvalidate(s_otKind, MeshInstRoot(mesh), static_cast<int32_t>(kBinCheck));
}

void MeshOTTableBounds(MeshOT* ot, int table)
{
    if (StateHas(ot, table, MESHOT_BOUNDS))
        return;
    PVMathLockScope lock;
    if (StateHas(ot, table, MESHOT_BOUNDS))
        return;
    DBtimer(&s_boundsTimer, DBTIMER_START, nullptr);
    const bool deform = MeshInstIsDeform(ot->mesh) != 0;
    ForBins(ot->tables[table], [&](MeshOTBin* bin) {
        MeshOTCell* root = bin->root;
        for (MeshOTEntry* e = root->list; e; e = e->next) {
            if (deform)
                ComputeBox(ot, e->polygon, e->box);
            if (e == root->list)
                memcpy(root->box, e->box, sizeof root->box);
            else
                BoxUnion(root->box, e->box);
        }
    });
    StoreState(ot, table, LoadState(ot, table) | MESHOT_BOUNDS);
    DBtimer(&s_boundsTimer, DBTIMER_STOP, "OT bounds (%d)", table);
}

void MeshOTTableSort(MeshOT* ot, int table)
{
    if (StateHas(ot, table, MESHOT_SORTED))
        return;
    PVMathLockScope lock;
    if (StateHas(ot, table, MESHOT_SORTED))
        return;
    DBtimer(&s_sortTimer, DBTIMER_START, nullptr);
    MeshOTTableBounds(ot, table);
    SetWalking(ot, 1);
    const bool sorted = CkptFrame(
        [&] {
            ForBins(ot->tables[table], [&](MeshOTBin* bin) { Split(ot, bin->root); });
            return true;
        },
        [&] {
            // A sort cut short leaves the bins flat, as they were.
            Consolidate(ot, table);
            SetWalking(ot, 0);
            CkptPropagate();
            return false;
        });
    if (!sorted)
        return;
    SetWalking(ot, 0);
    StoreState(ot, table, LoadState(ot, table) | MESHOT_SORTED);
    DBtimer(&s_sortTimer, DBTIMER_STOP, "OT sorting (%d)", table);
}

} // extern "C"
