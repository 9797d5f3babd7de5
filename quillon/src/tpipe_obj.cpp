// tpipe_obj.cpp -- tools defined by a table of functions (ToolObjDefine):
// the task index table, the "tool.wrapper" objects with their tool,
// attributes and UI hints interfaces, and the instance factory.
//
// Sections: Tasks, Instances, Tool interface, Attributes interface, UI hints,
// Definitions.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <ztcommand.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "svec_internal.h"
#include "tpipe_internal.h"

namespace {

const char kWrapper[] = "tool.wrapper";
const char kToolClass[] = "tool";

// --- Tasks ---

struct TaskInfo
{
    uint32_t code;
    uint8_t order;
};

const TaskInfo kTasks[15] = {
    {ZT_TOOLTASK_ACTR, 0xF0}, {ZT_TOOLTASK_WGHT, 0x90}, {ZT_TOOLTASK_ACEN, 0x60}, {ZT_TOOLTASK_SNAP, 0x40},
    {ZT_TOOLTASK_CONS, 0x41}, {ZT_TOOLTASK_AXIS, 0x70}, {ZT_TOOLTASK_SIDE, 0xD0}, {ZT_TOOLTASK_PATH, 0x80},
    {ZT_TOOLTASK_PTCL, 0xC0}, {ZT_TOOLTASK_PINK, 0xB0}, {ZT_TOOLTASK_NOZL, 0xB1}, {ZT_TOOLTASK_BRSH, 0xB2},
    {ZT_TOOLTASK_EFFR, 0xD8}, {ZT_TOOLTASK_CONT, 0x38}, {ZT_TOOLTASK_POST, 0xF1},
};

const TaskInfo& Task(int index)
{
    return kTasks[index < 0 || index > 14 ? 0 : index];
}

// --- Instances ---

ToolObj* Obj(void* self)
{
    return static_cast<ToolObj*>(XObjectPtr(self));
}

void FreeObj(void* data)
{
    auto* t = static_cast<ToolObj*>(data);
    if (!t)
        return;
    const ToolObjOps* ops = t->desc->ops;
    if (t->privateData) {
        if (ops && ops->init)
            ops->init(t, -1);
        FreeHeap(t->privateData, static_cast<size_t>(t->desc->privateSize));
    }
    for (int i = 0; i < t->count; ++i)
        if (t->values && t->values[i])
            ExoFree(t->types[i], t->values[i]);
    if (t->values)
        FreeHeap(t->values, sizeof(void*) * static_cast<size_t>(t->count));
    if (t->types)
        FreeHeap(t->types, sizeof(ExoType*) * static_cast<size_t>(t->count));
    FreeHeap(t, sizeof(ToolObj));
}

void FreeObjArm(void* data)
{
    FreeObj(data);
}

int CountAttributes(const ToolObjAttrDesc* list)
{
    int n = 0;
    while (list && list[n].name && list[n].typeCode != 0)
        ++n;
    return n;
}

void* MakeInstance(void* data)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* desc = static_cast<ToolObjDesc*>(data);
        auto* t = static_cast<ToolObj*>(StdAlloc(sizeof(ToolObj)));
        CkptArm1(0, FreeObjArm, t);
        t->desc = desc;
        t->flags = desc->flags & ~0xFFu;
        const TaskInfo& task = Task(static_cast<int>(desc->flags & 0xFF));
        t->task = task.code;
        t->order[0] = static_cast<char>(task.order);
        t->attributes = desc->attributes;
        const int n = CountAttributes(desc->attributes);
        if (n > 0) {
            t->types = static_cast<ExoType**>(StdAlloc(sizeof(ExoType*) * static_cast<size_t>(n)));
            t->values = static_cast<void**>(StdAlloc(sizeof(void*) * static_cast<size_t>(n)));
            t->count = n;
            for (int i = 0; i < n; ++i) {
                ExoType* type = ExoTypeLookup(desc->attributes[i].typeCode, nullptr);
                if (!type)
                    CkptRecover(ZTe_NOTFOUND);
                t->types[i] = type;
                t->values[i] = ExoAlloc(type);
            }
        }
        if (desc->privateSize > 0)
            t->privateData = StdAlloc(static_cast<size_t>(desc->privateSize));
        if (desc->ops && desc->ops->init)
            desc->ops->init(t, 1);
        void* object = XObjectAllocate(kWrapper, t, nullptr);
        if (!object)
            CkptRecover(ZTe_OUTOFMEMORY);
        t->wrapper = object;
        return object;
    });
}

// --- Tool interface ---

ZTresult T_Reset(void* self) noexcept
{
    return CkptBoundary([&] {
        ToolObj* t = Obj(self);
        if (t->desc->ops && t->desc->ops->init)
            t->desc->ops->init(t, 0);
        return ZTe_OK;
    });
}

ZTresult T_Evaluate(void* self, void* vector) noexcept
{
    return CkptBoundary([&] {
        ToolObj* t = Obj(self);
        if (t->desc->ops && t->desc->ops->evaluate)
            t->desc->ops->evaluate(t, GVFromExport(vector));
        return ZTe_OK;
    });
}

void* T_VectorType(void* self) noexcept
{
    return CkptGuard<void*>(nullptr, [&]() -> void* {
        ToolObj* t = Obj(self);
        return t->desc->ops && t->desc->ops->vectorType ? t->desc->ops->vectorType(t) : nullptr;
    });
}

const char* T_Order(void* self) noexcept
{
    return Obj(self)->order;
}

uint32_t T_Task(void* self) noexcept
{
    return Obj(self)->task;
}

ZTresult T_Sequence(void* self, void* sequence) noexcept
{
    return CkptBoundary([&] {
        ToolObj* t = Obj(self);
        if (!t->desc->ops || !t->desc->ops->sequence)
            return static_cast<ZTresult>(ZTe_NOTIMPL);
        return t->desc->ops->sequence(t, sequence);
    });
}

int32_t T_TaskAsAttr(void* self, uint32_t task) noexcept
{
    return CkptGuard<int32_t>(0, [&] {
        ToolObj* t = Obj(self);
        return t->desc->ops && t->desc->ops->taskAsAttr ? t->desc->ops->taskAsAttr(t, task) : 0;
    });
}

IZtToolTable s_toolTable = {nullptr, nullptr, nullptr, T_Reset,    T_Evaluate,
                            T_VectorType, T_Order, T_Task, T_Sequence, T_TaskAsAttr};

// --- Attributes interface ---

int Kind(const ToolObj* t, uint32_t index)
{
    return TPipeKindOfCode(t->types[index]->code);
}

int32_t TruncInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(trunc(x));
}

const char* TextOf(const ToolObj* t, uint32_t index)
{
    const char* text = static_cast<const ExoText*>(t->values[index])->buffer;
    return text ? text : "";
}

int32_t A_Count(void* self) noexcept
{
    return Obj(self)->count;
}

ZTresult A_Name(void* self, uint32_t index, const char** name) noexcept
{
    ToolObj* t = Obj(self);
    if (index >= static_cast<uint32_t>(t->count))
        return ZTe_OUTOFBOUNDS;
    *name = t->attributes[index].name;
    return ZTe_OK;
}

ZTresult A_Lookup(void* self, const char* name, uint32_t* index) noexcept
{
    ToolObj* t = Obj(self);
    for (int i = 0; name && i < t->count; ++i)
        if (strcmp(t->attributes[i].name, name) == 0) {
            *index = static_cast<uint32_t>(i);
            return ZTe_OK;
        }
    return ZTe_NOTFOUND;
}

ZTresult A_Type(void* self, uint32_t index, int32_t* kind) noexcept
{
    ToolObj* t = Obj(self);
    if (index >= static_cast<uint32_t>(t->count))
        return ZTe_OUTOFBOUNDS;
    *kind = Kind(t, index);
    return ZTe_OK;
}

ZTresult A_TypeName(void* self, uint32_t index, const char** name) noexcept
{
    ToolObj* t = Obj(self);
    if (index >= static_cast<uint32_t>(t->count))
        return ZTe_OUTOFBOUNDS;
    *name = t->types[index]->name;
    return ZTe_OK;
}

const void* A_Hints(void* self, uint32_t index) noexcept
{
    ToolObj* t = Obj(self);
    return index < static_cast<uint32_t>(t->count) ? t->attributes[index].hints : nullptr;
}

ZTresult A_Value(void* self, uint32_t index, void** out, int32_t writable) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        if (index >= static_cast<uint32_t>(t->count))
            return ZTe_OUTOFBOUNDS;
        void* raw = t->values[index];
        if (t->privateData) {
            if (Kind(t, index) != EXOKIND_OTHER || !t->desc->ops->privateValue)
                return ZTe_INVALIDARG;
            raw = t->desc->ops->privateValue(t, static_cast<int>(index));
        }
        void* object = raw ? ExoWrapValue(t->types[index], raw, writable ? EXOWRAP_WRITABLE : 0) : nullptr;
        if (!object)
            return ZTe_FAILED;
        *out = object;
        return ZTe_OK;
    });
}

// A tool with private data: the pointer to the value of an attribute of the
// wanted kind, or null with the answer in *code.
void* PrivateValue(ToolObj* t, uint32_t index, int kind, ZTresult* code)
{
    if (Kind(t, index) != kind || !t->desc->ops->privateValue) {
        *code = ZTe_INVALIDARG;
        return nullptr;
    }
    void* p = t->desc->ops->privateValue(t, static_cast<int>(index));
    if (!p)
        *code = ZTe_FAILED;
    return p;
}

ZTresult PrivateSet(ToolObj* t, uint32_t index, int kind, const void* value)
{
    if (Kind(t, index) != kind || !t->desc->ops->privateSet)
        return ZTe_INVALIDARG;
    return t->desc->ops->privateSet(t, static_cast<int>(index), value) ? ZTe_OK : ZTe_FAILED;
}

ZTresult A_GetInt(void* self, uint32_t index, int32_t* out) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        if (index >= static_cast<uint32_t>(t->count))
            return ZTe_OUTOFBOUNDS;
        if (t->privateData) {
            ZTresult code = ZTe_OK;
            auto* p = static_cast<const int32_t*>(PrivateValue(t, index, EXOKIND_INTEGER, &code));
            if (p)
                *out = *p;
            return code;
        }
        switch (Kind(t, index)) {
        case EXOKIND_INTEGER:
            *out = *static_cast<const int32_t*>(t->values[index]);
            return ZTe_OK;
        case EXOKIND_FLOAT:
            *out = TruncInt(*static_cast<const double*>(t->values[index]));
            return ZTe_OK;
        case EXOKIND_STRING:
            *out = static_cast<int32_t>(strtol(TextOf(t, index), nullptr, 10));
            return ZTe_OK;
        default:
            return ZTe_FAILED;
        }
    });
}

ZTresult A_GetFlt(void* self, uint32_t index, double* out) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        if (index >= static_cast<uint32_t>(t->count))
            return ZTe_OUTOFBOUNDS;
        if (t->privateData) {
            ZTresult code = ZTe_OK;
            auto* p = static_cast<const double*>(PrivateValue(t, index, EXOKIND_FLOAT, &code));
            if (p)
                *out = *p;
            return code;
        }
        switch (Kind(t, index)) {
        case EXOKIND_INTEGER:
            *out = *static_cast<const int32_t*>(t->values[index]);
            return ZTe_OK;
        case EXOKIND_FLOAT:
            *out = *static_cast<const double*>(t->values[index]);
            return ZTe_OK;
        case EXOKIND_STRING:
            *out = strtod(TextOf(t, index), nullptr);
            return ZTe_OK;
        default:
            return ZTe_FAILED;
        }
    });
}

ZTresult A_GetString(void* self, uint32_t index, char* buffer, int32_t size) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        if (index >= static_cast<uint32_t>(t->count))
            return ZTe_OUTOFBOUNDS;
        if (!buffer || size < 1)
            return ZTe_INVALIDARG;
        if (t->privateData) {
            ZTresult code = ZTe_OK;
            auto* p = static_cast<const char*>(PrivateValue(t, index, EXOKIND_STRING, &code));
            if (p) {
                const size_t n = strnlen(p, static_cast<size_t>(size - 1));
                memcpy(buffer, p, n);
                buffer[n] = 0;
            }
            return code;
        }
        buffer[0] = 0;
        ExoTextBuf text = {buffer, size};
        t->types[index]->query(t->types[index], t->values[index], EXOOP_TEXT, &text);
        buffer[size - 1] = 0;
        return ZTe_OK;
    });
}

ZTresult A_SetInt(void* self, uint32_t index, int32_t value) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        if (index >= static_cast<uint32_t>(t->count))
            return ZTe_OUTOFBOUNDS;
        if (t->privateData)
            return PrivateSet(t, index, EXOKIND_INTEGER, &value);
        switch (Kind(t, index)) {
        case EXOKIND_INTEGER:
            *static_cast<int32_t*>(t->values[index]) = value;
            return ZTe_OK;
        case EXOKIND_FLOAT:
            *static_cast<double*>(t->values[index]) = value;
            return ZTe_OK;
        default:
            return ZTe_FAILED;
        }
    });
}

ZTresult A_SetFlt(void* self, uint32_t index, double value) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        if (index >= static_cast<uint32_t>(t->count))
            return ZTe_OUTOFBOUNDS;
        if (t->privateData)
            return PrivateSet(t, index, EXOKIND_FLOAT, &value);
        switch (Kind(t, index)) {
        case EXOKIND_INTEGER:
            *static_cast<int32_t*>(t->values[index]) = TruncInt(value);
            return ZTe_OK;
        case EXOKIND_FLOAT:
            *static_cast<double*>(t->values[index]) = value;
            return ZTe_OK;
        case EXOKIND_STRING:
            return ZTe_FAILED;
        default:
            return ZTe_OK;
        }
    });
}

ZTresult A_SetString(void* self, uint32_t index, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        if (index >= static_cast<uint32_t>(t->count))
            return ZTe_OUTOFBOUNDS;
        if (t->privateData)
            return PrivateSet(t, index, EXOKIND_STRING, text);
        if (Kind(t, index) != EXOKIND_STRING)
            return ZTe_FAILED;
        t->types[index]->modify(t->types[index], t->values[index], EXOOP_RAW, const_cast<char*>(text ? text : ""));
        return ZTe_OK;
    });
}

IZtAttributesTable s_attrTable = {nullptr,    nullptr,   nullptr,     A_Count,   A_Name,    A_Lookup,
                                  A_Type,     A_TypeName, A_Hints,    A_Value,   A_GetInt,  A_SetInt,
                                  A_GetFlt,   A_SetFlt,  A_GetString, A_SetString};

// --- UI hints ---

ZTresult U_Hints(void* self, int32_t index, void* argument) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        return t->desc->ops && t->desc->ops->uiHints ? t->desc->ops->uiHints(t, index, argument) : ZTe_OK;
    });
}

ZTresult U_ValueHints(void* self, int32_t index, void** argument) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        return t->desc->ops && t->desc->ops->uiValueHints ? t->desc->ops->uiValueHints(t, index, argument)
                                                          : ZTe_OK;
    });
}

ZTresult U_Disable(void* self, int32_t index, void* argument) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ToolObj* t = Obj(self);
        return t->desc->ops && t->desc->ops->uiDisable ? t->desc->ops->uiDisable(t, index, argument)
                                                       : static_cast<ZTresult>(ZTe_NOTIMPL);
    });
}

IZtUIHelpTable s_uiTable = {nullptr, nullptr, nullptr, U_Hints, U_ValueHints, U_Disable};

// --- Definitions ---

void FreeDesc(void* data)
{
    auto* d = static_cast<ToolObjDesc*>(data);
    StringFree(d->name);
    FreeHeap(d, sizeof(ToolObjDesc));
}

} // namespace

int TPipeKindOfCode(int32_t code)
{
    switch (code) {
    case 1:
    case 10:
    case 11:
    case 13:
        return EXOKIND_INTEGER;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 12:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
        return EXOKIND_FLOAT;
    case 8:
    case 15:
        return EXOKIND_STRING;
    default:
        return EXOKIND_OTHER;
    }
}

void TPipeDefineWrapper()
{
    if (XCOMSetPacket(kWrapper, 0, nullptr, FreeObj))
        return;
    XCOMDefineObject(kWrapper, nullptr);
    XCOMSetPacket(kWrapper, 0, nullptr, FreeObj);
    XCOMAddInterface(kWrapper, g_tpipe.toolGuid, &s_toolTable);
    XCOMAddInterface(kWrapper, g_tpipe.attrGuid, &s_attrTable);
    XCOMAddInterface(kWrapper, g_tpipe.uiGuid, &s_uiTable);
}

extern "C" {

int ToolObjDefine(const char* name, const ToolObjOps* ops, const ToolObjAttrDesc* attributes, uint32_t flags,
                  int privateSize)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<int>(0, [&] {
        // The descriptor goes on the clean-up list before a server can
        // point at it, so a later failure never leaves a server with freed
        // data.
        ToolObjDesc* d = CkptInner<ToolObjDesc*>(nullptr, [&] {
            auto* made = static_cast<ToolObjDesc*>(StdAlloc(sizeof(ToolObjDesc)));
            CkptArm2PS(0, StdFreeArm, made, sizeof(ToolObjDesc));
            made->name = StringCopy(name ? name : "");
            CkptArm1(0, StringFreeArm, made->name);
            if (!GlobalListSetCleanup(FreeDesc, made))
                CkptRecover(ZTe_OUTOFMEMORY);
            return made;
        });
        d->ops = ops;
        d->attributes = attributes;
        d->flags = flags;
        d->privateSize = privateSize > 0 ? privateSize : 0;
        if (!ops || !ops->vectorType)
            DBfail(TPIPE_SOURCE, __LINE__, name ? name : "", "tool needs vector type!");
        HostAddBuiltIn(kToolClass, d->name, MakeInstance, d);
        return 1;
    });
}

void** ToolObjAttr(ToolObj* tool)
{
    return tool->values;
}

void* ToolObjAttrData(ToolObj* tool)
{
    return tool->privateData;
}

const char* ToolObjName(ToolObj* tool)
{
    return tool->desc->name;
}

void* ToolObjXObject(ToolObj* tool)
{
    return tool->wrapper;
}

uint32_t ToolObjFlags(ToolObj* tool)
{
    return tool->flags;
}

uint32_t ToolTaskCode(int index)
{
    return index < 0 || index > 14 ? 0 : kTasks[index].code;
}

int ToolTaskOrder(int index)
{
    return index < 0 || index > 14 ? 0 : kTasks[index].order;
}

} // extern "C"
