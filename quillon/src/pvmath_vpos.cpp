// pvmath_vpos.cpp -- vertex position sources (VPos) and the tool transform
// record.
//
// Sections: the stack of entries; setters and queries; reading positions;
// tool transforms.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmathsym.h>

namespace {

constexpr int kBlockEntries = 12;

// Entries live in blocks of twelve, so an entry's address stays valid
// while the stack grows; blocks are kept for reuse until the record goes.
struct VPosBlock
{
    VPosEntry entries[kBlockEntries];
    VPosBlock* next;
};

} // namespace

struct VPos
{
    VPosBlock first;
    int32_t top; // index of the current entry
    VMap* morph; // the map that counts as the base
    float scratch[3];
};

namespace {

VPosEntry* EntryAt(VPos* vpos, int index)
{
    VPosBlock* block = &vpos->first;
    for (; index >= kBlockEntries; index -= kBlockEntries)
        block = block->next;
    return &block->entries[index];
}

float* MorphFn(void* data, MeshVertex* vertex, float* buffer)
{
    const float* value = VMapGet(static_cast<VMap*>(data), vertex);
    if (!value)
        return nullptr;
    float base[3];
    MeshVertexPosF(vertex->head.mesh, vertex, base);
    for (int k = 0; k < 3; ++k)
        buffer[k] = base[k] + value[k];
    return buffer;
}

float* SpotFn(void* data, MeshVertex* vertex, float* buffer)
{
    const float* value = VMapGet(static_cast<VMap*>(data), vertex);
    if (!value)
        return nullptr;
    memcpy(buffer, value, 3 * sizeof(float));
    return buffer;
}

// The position under the top entry from its function, or null.
const float* FromFunction(VPos* vpos, MeshVertex* vertex)
{
    const VPosEntry* e = EntryAt(vpos, vpos->top);
    return e->fn ? e->fn(e->data, vertex, vpos->scratch) : nullptr;
}

} // namespace

extern "C" {

// --- The stack of entries ---

VPos* VPosCreate(void)
{
    return CkptInner<VPos*>(nullptr, [] {
        auto* vpos = static_cast<VPos*>(StdAlloc(sizeof(VPos)));
        memset(vpos, 0, sizeof(VPos));
        return vpos;
    });
}

void VPosDestroy(VPos* vpos)
{
    if (!vpos)
        return;
    for (VPosBlock* b = vpos->first.next; b;) {
        VPosBlock* next = b->next;
        FreeHeap(b, sizeof(VPosBlock));
        b = next;
    }
    FreeHeap(vpos, sizeof(VPos));
}

VPosEntry* VPosPush(VPos* vpos)
{
    const int next = vpos->top + 1;
    if (next % kBlockEntries == 0) {
        VPosBlock* block = &vpos->first;
        for (int i = next - kBlockEntries; i >= kBlockEntries; i -= kBlockEntries)
            block = block->next;
        if (!block->next) {
            auto* fresh = static_cast<VPosBlock*>(StdAlloc(sizeof(VPosBlock)));
            memset(fresh, 0, sizeof(VPosBlock));
            block->next = fresh;
        }
    }
    vpos->top = next;
    VPosEntry* e = EntryAt(vpos, next);
    *e = VPosEntry{nullptr, nullptr};
    return e;
}

void VPosPop(VPos* vpos)
{
    if (vpos->top > 0)
        --vpos->top;
}

int VPosDepth(const VPos* vpos)
{
    return vpos->top + 1;
}

const VPosEntry* VPosTop(const VPos* vpos)
{
    return EntryAt(const_cast<VPos*>(vpos), vpos->top);
}

// --- Setters and queries ---

void VPosBase(VPos*, VPosEntry* entry)
{
    *entry = VPosEntry{nullptr, nullptr};
}

void VPosMORF(VPos*, VPosEntry* entry, VMap* map)
{
    *entry = VPosEntry{MorphFn, map};
}

void VPosSPOT(VPos*, VPosEntry* entry, VMap* map)
{
    *entry = VPosEntry{SpotFn, map};
}

void VPosVMap(VPos*, VPosEntry* entry, VMap* map)
{
    *entry = VPosEntry{nullptr, map};
}

void VPosSetMorph(VPos* vpos, VMap* map)
{
    vpos->morph = map;
}

int VPosIsBase(VPos* vpos)
{
    const VPosEntry* e = VPosTop(vpos);
    if (vpos->morph)
        return e->data == vpos->morph ? 1 : 0;
    return e->fn ? 0 : 1;
}

int VPosDimension(VPos* vpos)
{
    const VPosEntry* e = VPosTop(vpos);
    return e->data ? VMapDimension(static_cast<VMap*>(e->data)) : 3;
}

// --- Reading positions ---

void VPosPosition(VPos* vpos, MeshVertex* vertex, double* out)
{
    if (const float* p = FromFunction(vpos, vertex)) {
        for (int k = 0; k < 3; ++k)
            out[k] = p[k];
        return;
    }
    MeshVertexPos(vertex->head.mesh, vertex, out);
}

void VPosPositionF(VPos* vpos, MeshVertex* vertex, float* out)
{
    if (const float* p = FromFunction(vpos, vertex)) {
        memcpy(out, p, 3 * sizeof(float));
        return;
    }
    MeshVertexPosF(vertex->head.mesh, vertex, out);
}

const float* VPosPositionV(VPos* vpos, MeshVertex* vertex)
{
    if (const float* p = FromFunction(vpos, vertex))
        return p;
    return MeshVertexPosV(vertex->head.mesh, vertex);
}

const float* VPosPositionPV(VPos* vpos, MeshVertex* vertex, MeshPolygon* polygon)
{
    const VPosEntry* e = VPosTop(vpos);
    if (!e->fn && e->data) {
        auto* map = static_cast<VMap*>(e->data);
        return polygon ? VMapEval(map, vertex, polygon) : VMapGet(map, vertex);
    }
    return VPosPositionV(vpos, vertex);
}

// --- Tool transforms ---

int TVXfrmIdentity(ToolXfrmPacket* xfrm)
{
    xfrm->flags = 0;
    for (int i = 0; i < 3; ++i)
        xfrm->offset[i] = 0.0;
    for (int i = 0; i < 9; ++i)
        xfrm->matrix[i] = xfrm->inverse[i] = i % 4 == 0 ? 1.0 : 0.0;
    return 1;
}

int TVXfrmIsIdentity(const ToolXfrmPacket* xfrm)
{
    for (int i = 0; i < 3; ++i)
        if (!(xfrm->offset[i] == 0.0))
            return 0;
    for (int i = 0; i < 9; ++i)
        if (!(xfrm->matrix[i] == (i % 4 == 0 ? 1.0 : 0.0)))
            return 0;
    return 1;
}

int TVXfrmApply(const ToolXfrmPacket* xfrm, double* p)
{
    if (xfrm->flags & 0x2) {
        const double* m = xfrm->matrix;
        const double x = p[0], y = p[1], z = p[2];
        for (int r = 0; r < 3; ++r)
            p[r] = m[3 * r] * x + m[3 * r + 1] * y + m[3 * r + 2] * z;
    }
    if (xfrm->flags & 0x1)
        for (int k = 0; k < 3; ++k)
            p[k] += xfrm->offset[k];
    return xfrm->flags & 0x3 ? 1 : 0;
}

int TVXfrmApplyF(const ToolXfrmPacket* xfrm, float* p)
{
    double d[3] = {p[0], p[1], p[2]};
    const int applied = TVXfrmApply(xfrm, d);
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<float>(d[k]);
    return applied;
}

int TVXfrmApplyInverse(const ToolXfrmPacket* xfrm, double* p)
{
    if (xfrm->flags & 0x1)
        for (int k = 0; k < 3; ++k)
            p[k] -= xfrm->offset[k];
    if (xfrm->flags & 0x2) {
        const double x = p[0], y = p[1], z = p[2];
        for (int r = 0; r < 3; ++r) {
            // The stored inverse, or the transpose of the matrix.
            const double* m = xfrm->flags & 0x4 ? &xfrm->inverse[3 * r] : nullptr;
            const double a = m ? m[0] : xfrm->matrix[r];
            const double b = m ? m[1] : xfrm->matrix[3 + r];
            const double c = m ? m[2] : xfrm->matrix[6 + r];
            p[r] = a * x + b * y + c * z;
        }
    }
    return xfrm->flags & 0x3 ? 1 : 0;
}

int TVXfrmApplyInverseF(const ToolXfrmPacket* xfrm, float* p)
{
    double d[3] = {p[0], p[1], p[2]};
    const int applied = TVXfrmApplyInverse(xfrm, d);
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<float>(d[k]);
    return applied;
}

} // extern "C"
