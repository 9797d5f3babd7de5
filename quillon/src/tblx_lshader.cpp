// tblx_lshader.cpp -- layered shaders: the "lShader" objects with their
// priority-ordered nodes and merged vector type, node building, enumeration,
// the IZtTableauShader operations (vertex features and slicing), slices
// ("slice.lShader") and their evaluation, counters and debug dumps.
//
// Sections: Records, Nodes, Slices, Shader interface, Exported functions.
//
// Slicing walks the nodes in ascending priority, which is the reverse of
// evaluation order: a node is taken when it writes a requested packet, or
// writes a packet that a node taken before it (evaluated after it) reads.
#include <atomic>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "svec_internal.h"
#include "tblx_internal.h"
#include "tblx_lshader_internal.h"

namespace {

constexpr const char* kShaderObject = "lShader";
constexpr const char* kSliceObject = "slice.lShader";
constexpr const char* kDumpChannel = "tableaudump";

std::atomic<int> s_live{0};
std::atomic<int> s_evalCount{0};
const ZtGUID* s_sliceGuid;

typedef struct SliceEntry
{
    void (*evaluate)(void* data, GenVector* vector, void* setupValue);
    void* data;
    void* setupValue;
    void* nested; // slice interface, one reference, or null
    LShaderNode* node;
} SliceEntry;

typedef struct SliceRecord
{
    SliceEntry* entries;
    uint32_t count;
    uint32_t capacity;
} SliceRecord;

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

// --- Records ---

void NodeFree(LShaderNode* node, int withData)
{
    if (withData && node->methods && node->methods->free)
        node->methods->free(node->data);
    StringFree(node->name);
    Release(node->input);
    Release(node->output);
    FreeHeap(node, sizeof(LShaderNode));
}

void ClearNodes(LShader* shader)
{
    // Newest state first: a free method may look at nothing of the shader.
    while (shader->nodes.count)
        NodeFree(static_cast<LShaderNode*>(OrdPop(&shader->nodes)), 1);
    shader->last = nullptr;
    shader->typeValid = 0;
}

void ShaderFree(void* data)
{
    auto* shader = static_cast<LShader*>(data);
    ClearNodes(shader);
    OrdFree(&shader->nodes);
    if (shader->type) {
        // A caller may keep the merged type; it must not reach a freed master.
        XObjectSetMaster(shader->type, nullptr);
        XObjectRelease(shader->type);
    }
    if (shader->freeFn)
        shader->freeFn(shader->clientData);
    StringFree(shader->category);
    FreeHeap(shader, sizeof(LShader));
    s_live.fetch_sub(1, std::memory_order_relaxed);
}

// The merged input type, recomputed when a node change made it stale.
void* MergedType(LShader* shader)
{
    if (!shader->typeValid) {
        VTypeClear(shader->type);
        for (uint32_t i = 0; i < shader->nodes.count; ++i)
            VTypeMerge(shader->type, static_cast<LShaderNode*>(shader->nodes.items[i])->input);
        shader->typeValid = 1;
    }
    return shader->type;
}

void* QueryFallback(void* data, const ZtGUID* guid)
{
    const ZtGUID* vtype = VTypeGuid();
    if (!vtype || GUIDCompare(guid, vtype) != 0)
        return nullptr;
    return CkptGuard<void*>(nullptr, [&] { return XObjectAddRef(MergedType(static_cast<LShader*>(data))); });
}

LShaderNode* NodeAt(LShader* shader, uint32_t i)
{
    return static_cast<LShaderNode*>(shader->nodes.items[i]);
}

// --- Nodes ---

void UnlinkArm(void* shaderPtr, void* nodePtr)
{
    auto* shader = static_cast<LShader*>(shaderPtr);
    auto* node = static_cast<LShaderNode*>(nodePtr);
    OrdRemoveElt(&shader->nodes, node);
    if (shader->last == node)
        shader->last = nullptr;
    shader->typeValid = 0;
    NodeFree(node, 0);
}

// --- Slices ---

void SliceRecordFree(SliceRecord* slice)
{
    for (uint32_t i = 0; i < slice->count; ++i)
        Release(slice->entries[i].nested);
    if (slice->entries)
        FreeHeap(slice->entries, slice->capacity * sizeof(SliceEntry));
    FreeHeap(slice, sizeof(SliceRecord));
}

void SliceFree(void* data)
{
    SliceRecordFree(static_cast<SliceRecord*>(data));
}

// Evaluates the entries from the highest priority down.
ZTresult Slice_Evaluate(void* self, GenVector* vector) noexcept
{
    auto* slice = static_cast<SliceRecord*>(XObjectPtr(self));
    if (!slice)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        for (uint32_t i = slice->count; i > 0; --i) {
            const SliceEntry& e = slice->entries[i - 1];
            if (e.nested) {
                auto* nested = static_cast<LShaderSliceTable* const*>(e.nested);
                CkptMethod((*nested)->Evaluate(e.nested, vector));
            } else if (e.evaluate) {
                e.evaluate(e.data, vector, e.setupValue);
            }
        }
        return ZTe_OK;
    });
}

LShaderSliceTable s_sliceTable = {nullptr, nullptr, nullptr, Slice_Evaluate};

// Marks the nodes a slice for requested needs (algorithm in the file's
// opening comment); answers how many.
uint32_t SelectNodes(LShader* shader, void* requested)
{
    void* needed = VTypeAllocate(shader->category); // inputs of the nodes taken so far
    CkptArm1(1, Release, needed);
    void* wanted = VTypeCopy(requested); // outputs wanted so far
    CkptArm1(1, Release, wanted);
    uint32_t count = 0;
    for (uint32_t i = 0; i < shader->nodes.count; ++i) {
        LShaderNode* node = NodeAt(shader, i);
        node->selected = 0;
        if (node->always) {
            node->selected = 1;
            ++count;
            continue;
        }
        if (!(VTypeIntersect(node->input, requested, 0) & 1) && !(VTypeIntersect(node->input, needed, 1) & 2))
            continue;
        node->selected = 1;
        ++count;
        CkptInnerVoid([&] {
            VTypeClear(node->output);
            VTypeMerge(node->output, wanted);
            void* passed = nullptr;
            if (node->methods && node->methods->passType)
                node->methods->passType(node->data, node->output, &passed);
            CkptArm1(1, Release, passed);
            void* effective = passed ? passed : node->input;
            VTypeMerge(needed, effective);
            VTypeMergeByFlags(wanted, effective, VTYPE_GET, 1);
        });
    }
    return count;
}

void* MakeSlice(LShader* shader, void* requested, void* argument)
{
    return CkptInner<void*>(nullptr, [&] {
        if (!(VTypeIntersect(MergedType(shader), requested, 0) & 1))
            CkptRecover(ZTe_NOTFOUND);
        uint32_t selected = SelectNodes(shader, requested);
        if (!selected)
            CkptRecover(ZTe_NOTFOUND);
        auto* slice = static_cast<SliceRecord*>(StdAlloc(sizeof(SliceRecord)));
        CkptArm1(0, SliceFree, slice);
        slice->entries = static_cast<SliceEntry*>(StdAlloc(selected * sizeof(SliceEntry)));
        slice->capacity = selected;
        for (uint32_t i = 0; i < shader->nodes.count; ++i) {
            LShaderNode* node = NodeAt(shader, i);
            if (!node->selected)
                continue;
            SliceEntry& e = slice->entries[slice->count];
            CkptInnerVoid([&] {
                const LayerNodeMethods* m = node->methods;
                e.node = node;
                e.data = node->data;
                e.evaluate = m ? m->evaluate : nullptr;
                if (m && m->setup)
                    e.setupValue = m->setup(node->data, node->output, argument);
                else if (m && m->nestedSlice)
                    e.nested = m->nestedSlice(node->data, node->output, argument);
            });
            ++slice->count;
        }
        return XObjectAllocate(kSliceObject, slice, s_sliceGuid);
    });
}

// --- Shader interface ---

ZTresult Shd_Declare(void* self, void* element, void* vertex) noexcept
{
    return CkptBoundary([&] {
        LShader* shader = LShaderRecordOf(self);
        for (uint32_t i = 0; i < shader->nodes.count; ++i) {
            LShaderNode* node = NodeAt(shader, i);
            if (node->methods && node->methods->declare)
                node->methods->declare(node->data, element, vertex);
        }
        return ZTe_OK;
    });
}

ZTresult Shd_Slice(void* self, void* vectorType, void* argument, void** slice) noexcept
{
    if (!slice)
        return ZTe_INVALIDARG;
    *slice = nullptr;
    if (!vectorType)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        *slice = MakeSlice(LShaderRecordOf(self), vectorType, argument);
        return ZTe_OK;
    });
}

IZtTableauShaderTable s_shaderTable = {nullptr, nullptr, nullptr, Shd_Declare, Shd_Slice};

void Enumerate(void* shaderIfc, LShaderLayerFn fn, void* data, int reverse)
{
    CkptInnerVoid([&] {
        LShader* shader = LShaderRecordOf(shaderIfc);
        const uint32_t n = shader->nodes.count;
        for (uint32_t i = 0; i < n; ++i)
            fn(NodeAt(shader, reverse ? n - 1 - i : i)->data, data);
    });
}

} // namespace

LShader* LShaderRecordOf(void* shader)
{
    if (!shader || !XObjectIsType(shader, kShaderObject))
        CkptRecover(ZTe_INVALIDARG);
    return static_cast<LShader*>(XObjectCast(shader, kShaderObject));
}

LShaderNode* LShaderInsertNode(LShader* shader, int priority, const LayerNodeMethods* methods, const char* name,
                               int always, void* data)
{
    return CkptInner<LShaderNode*>(nullptr, [&] {
        auto* node = static_cast<LShaderNode*>(StdAlloc(sizeof(LShaderNode)));
        CkptArm2(0, [](void* n, void*) { NodeFree(static_cast<LShaderNode*>(n), 0); }, node, nullptr);
        node->priority = priority;
        node->always = always ? 1 : 0;
        node->methods = methods;
        node->name = name ? StringCopy(name) : nullptr;
        node->input = VTypeAllocate(shader->category);
        node->output = VTypeAllocate(shader->category);
        // After every node of lower or equal priority.
        uint32_t at = shader->nodes.count;
        while (at > 0 && NodeAt(shader, at - 1)->priority > priority)
            --at;
        if (!OrdInsertX(&shader->nodes, node, at))
            CkptRecover(ZTe_OUTOFMEMORY);
        node->data = data;
        shader->last = node;
        shader->typeValid = 0;
        return node;
    });
}

void LShaderArmUnlink(LShader* shader, LShaderNode* node)
{
    CkptArm2(0, UnlinkArm, shader, node);
}

void TblxDefineShaderTypes(void)
{
    s_sliceGuid = GUIDLookup(LSHADER_SLICE_GUID);
    if (!XCOMSetPacket(kShaderObject, 0, nullptr, ShaderFree)) {
        XCOMDefineObject(kShaderObject, nullptr);
        XCOMSetPacket(kShaderObject, 0, nullptr, ShaderFree);
        XCOMSetContainer(kShaderObject, QueryFallback);
        XCOMAddInterface(kShaderObject, TblxShaderGuid(), &s_shaderTable);
    }
    if (!XCOMSetPacket(kSliceObject, 0, nullptr, SliceFree)) {
        XCOMDefineObject(kSliceObject, nullptr);
        XCOMSetPacket(kSliceObject, 0, nullptr, SliceFree);
        XCOMAddInterface(kSliceObject, s_sliceGuid, &s_sliceTable);
    }
}

// --- Exported functions ---

extern "C" {

void* LShaderAllocate(const char* category, LShaderFreeFn freeFn, void* clientData, MeshBin* bin)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* record = static_cast<LShader*>(StdAlloc(sizeof(LShader)));
        CkptArm2PS(0, StdFreeArm, record, sizeof(LShader));
        record->category = StringCopy(category ? category : "sample");
        CkptArm1(0, StringFreeArm, record->category);
        record->type = VTypeAllocate(record->category);
        CkptArm1(0, Release, record->type);
        // The last step that may fail: from here the object owns the record.
        void* shader = XObjectAllocate(kShaderObject, record, nullptr);
        s_live.fetch_add(1, std::memory_order_relaxed);
        XObjectSetMaster(record->type, shader); // the type's other queries go to the shader
        record->object = shader;
        record->bin = bin;
        record->freeFn = freeFn;
        record->clientData = clientData;
        return shader;
    });
}

MeshBin* LShaderGetMeshBin(void* shader)
{
    return CkptInner<MeshBin*>(nullptr, [&] { return LShaderRecordOf(shader)->bin; });
}

const char* LShaderCategory(void* shader)
{
    return CkptInner<const char*>(nullptr, [&]() -> const char* { return LShaderRecordOf(shader)->category; });
}

void LShaderAddLayer(void* shader, int priority, const LayerNodeMethods* methods, const char* name, int always,
                     void* data)
{
    CkptInnerVoid([&] { LShaderInsertNode(LShaderRecordOf(shader), priority, methods, name, always, data); });
}

int LShaderAddPacket(void* shader, const char* packetName, int flags)
{
    return CkptInner<int>(0, [&] {
        LShader* record = LShaderRecordOf(shader);
        if (!record->last || !packetName)
            CkptRecover(ZTe_INVALIDARG);
        record->typeValid = 0;
        return VTypeAddPacket(record->last->input, packetName, flags);
    });
}

void LShaderMergeVType(void* shader, void* vectorType)
{
    CkptInnerVoid([&] {
        LShader* record = LShaderRecordOf(shader);
        if (!record->last || !vectorType)
            CkptRecover(ZTe_INVALIDARG);
        record->typeValid = 0;
        VTypeMerge(record->last->input, vectorType);
    });
}

void LShaderClear(void* shader)
{
    CkptInnerVoid([&] { ClearNodes(LShaderRecordOf(shader)); });
}

void LShaderEnumerateLayers(void* shader, LShaderLayerFn fn, void* data)
{
    Enumerate(shader, fn, data, 0);
}

void LShaderEnumerateLayersR(void* shader, LShaderLayerFn fn, void* data)
{
    Enumerate(shader, fn, data, 1);
}

int LShaderLiveCount(void)
{
    return s_live.load(std::memory_order_relaxed);
}

void LShaderEvalClearCount(void)
{
    s_evalCount.store(0, std::memory_order_relaxed);
}

int LShaderEvalCount(void)
{
    return s_evalCount.load(std::memory_order_relaxed);
}

void LShaderDump(void* shader)
{
    if (!DBtest(kDumpChannel))
        return;
    CkptInnerVoid([&] {
        LShader* record = LShaderRecordOf(shader);
        DBSprintf(kDumpChannel, "lshader %p (%s)\n", shader, record->category);
        for (uint32_t i = 0; i < record->nodes.count; ++i) {
            LShaderNode* node = NodeAt(record, i);
            DBSprintf(kDumpChannel, "  node %p(%p) : %s \n", static_cast<const void*>(node->methods), node->data,
                      node->name ? node->name : "(unknown)");
        }
        DBSprintf(kDumpChannel, "\n");
    });
}

void LShaderSliceDump(void* slice)
{
    if (!DBtest(kDumpChannel) || !slice || !XObjectIsType(slice, kSliceObject))
        return;
    auto* record = static_cast<SliceRecord*>(XObjectPtr(slice));
    DBSprintf(kDumpChannel, "\n");
    DBSprintf(kDumpChannel, "LShaderSlice 0x%p Nodes :\n", slice);
    for (uint32_t i = record->count; i > 0; --i) {
        const char* name = record->entries[i - 1].node->name;
        DBSprintf(kDumpChannel, "  LSNode : %s \n", name ? name : "(unknown)");
    }
    DBSprintf(kDumpChannel, "\n");
}

void LShaderDumpCount(void)
{
    if (DBtest(kDumpChannel))
        DBSprintf(kDumpChannel, "Number of currently allocated LShaders = %d\n", LShaderLiveCount());
}

} // extern "C"
