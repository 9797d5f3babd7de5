// Pointer value types (names beginning with '&'): one pointer per value,
// turned to and from text by the type's functions, and the "exo.pointer"
// object through which a pointer value hands out the object it points at.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/ord.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "umath_internal.h"

namespace {

// One allocation per pointer type: its record and its function record.
struct PointerType
{
    ExoType type;
    ExoPointerFuncs funcs;
};

inline ExoPointerFuncs* FuncsOf(ExoType* type)
{
    return reinterpret_cast<ExoPointerFuncs*>(type->size);
}

inline void*& P(void* value)
{
    return *static_cast<void**>(value);
}

// The "exo.pointer" object record.
struct PointerObject
{
    void** slot;
    ExoPointerFuncs* funcs;
    int32_t writable;
};

void* MakePointerObject(ExoType* type, void* value, int flags)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* record = static_cast<PointerObject*>(StdAlloc(sizeof(PointerObject)));
        CkptArm2PS(0, StdFreeArm, record, sizeof(PointerObject));
        record->slot = static_cast<void**>(value);
        record->funcs = FuncsOf(type);
        record->writable = (flags & EXOWRAP_WRITABLE) ? 1 : 0;
        return XObjectAllocate("exo.pointer", record, g_umathGuids.pointer);
    });
}

void* PointerAlloc(ExoType*)
{
    return CkptInner<void*>(nullptr, [] { return StdAlloc(sizeof(void*)); });
}

void PointerFree(ExoType*, void* value)
{
    if (value)
        FreeHeap(value, sizeof(void*));
}

intptr_t PointerQuery(ExoType* type, void* value, int32_t op, void* arg)
{
    ExoPointerFuncs* f = FuncsOf(type);
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT: {
        auto* buf = static_cast<ExoTextBuf*>(arg);
        if (!f->encode || !buf || !buf->buffer || buf->length < 1)
            return 0;
        buf->buffer[0] = 0;
        f->encode(P(value), buf);
        buf->buffer[buf->length - 1] = 0;
        return UmathPtr(buf->buffer);
    }
    case EXOOP_RAW:
        return UmathPtr(P(value));
    case EXOOP_HASIFACE:
        return f->object && UmathSameGuid(static_cast<const ZtGUID*>(arg), g_umathGuids.pointer) ? 1 : 0;
    case EXOOP_SUBOBJECT:
        return UmathPtr(MakePointerObject(type, value, arg ? *static_cast<int*>(arg) : 0));
    default:
        return 0;
    }
}

intptr_t PointerModify(ExoType* type, void* value, int32_t op, void* arg)
{
    ExoPointerFuncs* f = FuncsOf(type);
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
        P(value) = arg && f->decode ? f->decode(static_cast<const char*>(arg)) : nullptr;
        return 1;
    case EXOOP_RAW:
        P(value) = arg;
        return 1;
    case EXOOP_COPY:
        P(value) = P(arg);
        return 1;
    case EXOOP_CLEAR:
        P(value) = nullptr;
        return 1;
    case EXOOP_COMPARE:
        return ComparePointers(P(value), P(arg));
    case EXOOP_SHUTDOWN: {
        auto* record = reinterpret_cast<PointerType*>(type);
        StringFree(const_cast<char*>(record->type.name));
        FreeHeap(record, sizeof(PointerType));
        return 1;
    }
    default:
        return -1;
    }
}

// --- IZtValuePointer ----------------------------------------------------------

inline PointerObject* RecordOf(void* self)
{
    return static_cast<PointerObject*>(XObjectPtr(self));
}

ZTresult Pointer_Test(void* self) noexcept
{
    return *RecordOf(self)->slot ? ZTe_OK : ZTe_FALSE;
}

ZTresult Pointer_GetObject(void* self, void** out) noexcept
{
    PointerObject* o = RecordOf(self);
    if (!*o->slot || !o->funcs->object)
        return ZTe_FAILED;
    return CkptBoundary([&] {
        *out = o->funcs->object(*o->slot, o->funcs->client);
        return ZTe_OK;
    });
}

ZTresult Pointer_SetObject(void* self, void* object) noexcept
{
    PointerObject* o = RecordOf(self);
    if (!o->writable)
        return ZTe_NOACCESS;
    *o->slot = object ? XObjectPtr(object) : nullptr;
    return ZTe_OK;
}

IZtValuePointerTable s_pointerTable;

void FreePointerObject(void* data, int flag)
{
    if (flag == 0)
        FreeHeap(data, sizeof(PointerObject));
}

void FreePointerType(void* block)
{
    auto* record = static_cast<PointerType*>(block);
    StringFree(const_cast<char*>(record->type.name));
    FreeHeap(record, sizeof(PointerType));
}

} // namespace

void UmathPointerObjectsSetup()
{
    s_pointerTable.Test = Pointer_Test;
    s_pointerTable.GetObject = Pointer_GetObject;
    s_pointerTable.SetObject = Pointer_SetObject;
    XCOMDefineObject("exo.pointer", FreePointerObject);
    XCOMAddInterface("exo.pointer", g_umathGuids.pointer, &s_pointerTable);
}

int32_t ExoPointerDefine(const char* name, void* (*decode)(const char*), void (*encode)(void*, ExoTextBuf*),
                         void* (*object)(void*, void*), void* client)
{
    if (!name || name[0] != '&') {
        DBfail("sollum/umath", __LINE__, "pointer type names begin with '&':", name ? name : "");
        CkptRecover(ZTe_INVALIDARG);
        return -1;
    }
    return CkptInner<int32_t>(-1, [&]() -> int32_t {
        auto* record = static_cast<PointerType*>(StdAlloc(sizeof(PointerType)));
        CkptArm2PS(0, StdFreeArm, record, sizeof(PointerType));
        record->type.name = StringCopy(name);
        CkptArm1(0, StringFreeArm, const_cast<char*>(record->type.name));
        record->funcs = ExoPointerFuncs{decode, encode, object, client};
        record->type.size = reinterpret_cast<uintptr_t>(&record->funcs);
        record->type.alloc = PointerAlloc;
        record->type.free = PointerFree;
        record->type.query = PointerQuery;
        record->type.modify = PointerModify;
        const int32_t code = ExoTypeDefine(&record->type);
        if (code == 0)
            FreePointerType(record); // the name was taken: the first type stays
        return code;
    });
}
