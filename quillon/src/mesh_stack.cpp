// mesh_stack.cpp -- the evaluation-stack type "meshStack": its path, the
// mesh filter interface, and the filter object types "mstack.synth" (what a
// mesh stack answers when asked for a mesh filter), "mfilt.apply" and
// "mfilt.legacy". The filters answer ZTe_NOTIMPL until mesh stacks evaluate.
#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "mesh_internal.h"

#define MESH_GUID_FILTER "EC56639A-5738-5525-BD7A-8A805B9A85D2"

namespace {

// The mesh filter interface: the path interface of "meshStack".
struct MeshFilterTable
{
    ZT_COMMON_SLOTS;
    int32_t (*Type)(void* self);                      /* 3: the filter type word */
    ZTresult (*Modify)(void* self, void* mesh);       /* 4 */
    ZTresult (*Generate)(void* self, void** outMesh); /* 5 */
};

ZT_CHECK_COMMON(MeshFilterTable);
ZT_CHECK_SLOT(MeshFilterTable, Type, 3);
ZT_CHECK_SLOT(MeshFilterTable, Modify, 4);
ZT_CHECK_SLOT(MeshFilterTable, Generate, 5);

const char* const kFilterTypes[] = {"mstack.synth", "mfilt.apply", "mfilt.legacy"};

int32_t s_stackPath = -1;

int32_t FilterType(void*) noexcept
{
    return 0;
}

ZTresult FilterModify(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult FilterGenerate(void*, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return ZTe_NOTIMPL;
}

const char* FilterTypeName(void*) noexcept
{
    return "meshStack";
}

int32_t FilterCompare(void*, void*) noexcept
{
    return 0;
}

ZTresult FilterTakeOver(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

MeshFilterTable s_filter;
IZtEvalFilterTable s_identity;

// A mesh stack asked for the mesh filter interface: its synthesised filter.
void* SynthFilter(void*, const ZtGUID* guid, EvalStack* stack)
{
    return XObjectAllocate("mstack.synth", stack, guid);
}

} // namespace

void MeshStackDefine(void)
{
    const ZtGUID* guid = MeshGuid(MESH_GUID_FILTER);
    s_stackPath = EvalStackTypeAddPath("meshStack", guid);
    EvalStackTypeAddQuery("meshStack", guid, SynthFilter, nullptr);
}

void MeshStackObjectsDefine(void)
{
    s_filter.Type = FilterType;
    s_filter.Modify = FilterModify;
    s_filter.Generate = FilterGenerate;
    s_identity.TypeName = FilterTypeName;
    s_identity.Compare = FilterCompare;
    s_identity.TakeOver = FilterTakeOver;
    for (const char* name : kFilterTypes) {
        if (XCOMSetPacket(name, 0, nullptr, nullptr))
            continue; // defined in an earlier life of this module
        XCOMDefineObject(name, nullptr);
        XCOMAddInterface(name, MeshGuid(MESH_GUID_FILTER), &s_filter);
        XCOMAddInterface(name, MeshGuid(EVAL_GUID_FILTER), &s_identity);
    }
}
