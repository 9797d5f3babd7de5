// umath_attrib.cpp -- the attribute helpers: reading, writing, comparing,
// wrapping, encoding and copying the attributes of any object.
#include <stdlib.h>
#include <string.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "umath_attrib_internal.h"
#include "umath_internal.h"

namespace {

IZtAttributes* Query(void* object)
{
    if (!object || !g_umathGuids.attributes)
        return nullptr;
    return static_cast<IZtAttributes*>(XObjectQuery(object, g_umathGuids.attributes));
}

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

void ReleaseArm(void* ifc)
{
    Release(ifc);
}

void FreeValueArm(void* type, void* value)
{
    ExoFree(static_cast<ExoType*>(type), value);
}

// Runs fn on the object's attributes, or answers none.
template <class T, class Fn>
T WithAttributes(void* object, T none, Fn&& fn)
{
    IZtAttributes* a = Query(object);
    if (!a)
        return none;
    T result = fn(a);
    Release(a);
    return result;
}

IZtValue* ValueObject(IZtAttributes* a, int index, int writable)
{
    void* out = nullptr;
    if (ZT_FAILED(a->table->Value(a, static_cast<uint32_t>(index), &out, writable)))
        return nullptr;
    return static_cast<IZtValue*>(out);
}

// A temporary value of the attribute's type set from raw storage, and its
// read-only wrapper; both released by the frame's end.
IZtValue* TemporaryWrapper(IZtAttributes* a, int index, const void* raw)
{
    ExoType* type = AttribIDExoType(a, index);
    if (!type) {
        DBfail("sollum/umath", __LINE__, "AttribIDSet:", "no value type");
        CkptRecover(ZTe_NOINTERFACE);
    }
    void* value = ExoAlloc(type);
    CkptArm2(1, FreeValueArm, type, value);
    type->modify(type, value, EXOOP_RAW, const_cast<void*>(raw));
    auto* wrapper = static_cast<IZtValue*>(ExoValueToExport(type, value, 0));
    if (!wrapper)
        CkptRecover(ZTe_FAILED);
    CkptArm1(1, ReleaseArm, wrapper);
    return wrapper;
}

} // namespace

int AttribIDCount(IZtAttributes* a)
{
    return a->table->Count(a);
}

int AttribCount(void* object)
{
    return WithAttributes(object, 0, [](IZtAttributes* a) { return AttribIDCount(a); });
}

const char* AttribIDName(IZtAttributes* a, int index)
{
    const char* name = nullptr;
    return ZT_FAILED(a->table->Name(a, static_cast<uint32_t>(index), &name)) ? nullptr : name;
}

const char* AttribName(void* object, int index)
{
    return WithAttributes<const char*>(object, nullptr,
                                       [&](IZtAttributes* a) { return AttribIDName(a, index); });
}

int AttribIDLookup(IZtAttributes* a, const char* name)
{
    uint32_t index = 0;
    return ZT_FAILED(a->table->Lookup(a, name, &index)) ? -1 : static_cast<int>(index);
}

int AttribLookup(void* object, const char* name)
{
    return WithAttributes(object, -1, [&](IZtAttributes* a) { return AttribIDLookup(a, name); });
}

int AttribIDType(IZtAttributes* a, int index)
{
    int32_t kind = 0;
    return ZT_FAILED(a->table->Type(a, static_cast<uint32_t>(index), &kind)) ? 0 : kind;
}

int AttribType(void* object, int index)
{
    return WithAttributes(object, 0, [&](IZtAttributes* a) { return AttribIDType(a, index); });
}

const char* AttribIDTypeName(IZtAttributes* a, int index)
{
    const char* name = nullptr;
    return ZT_FAILED(a->table->TypeName(a, static_cast<uint32_t>(index), &name)) ? nullptr : name;
}

const char* AttribTypeName(void* object, int index)
{
    return WithAttributes<const char*>(object, nullptr,
                                       [&](IZtAttributes* a) { return AttribIDTypeName(a, index); });
}

const TextHint* AttribIDHints(IZtAttributes* a, int index)
{
    return static_cast<const TextHint*>(a->table->Hints(a, static_cast<uint32_t>(index)));
}

const TextHint* AttribHints(void* object, int index)
{
    return WithAttributes<const TextHint*>(object, nullptr,
                                           [&](IZtAttributes* a) { return AttribIDHints(a, index); });
}

ExoType* AttribIDExoType(IZtAttributes* a, int index)
{
    const char* name = AttribIDTypeName(a, index);
    return name ? ExoTypeLookup(0, name) : nullptr;
}

ExoType* AttribExoType(void* object, int index)
{
    return WithAttributes<ExoType*>(object, nullptr,
                                    [&](IZtAttributes* a) { return AttribIDExoType(a, index); });
}

namespace {

// The get of one base type; -1 for an object attribute.
int GetByType(IZtAttributes* a, int index, void* out, ZTresult* code)
{
    const uint32_t i = static_cast<uint32_t>(index);
    switch (AttribIDType(a, index)) {
    case EXOKIND_INTEGER:
        *code = a->table->GetInt(a, i, static_cast<int32_t*>(out));
        return 1;
    case EXOKIND_FLOAT:
        *code = a->table->GetFlt(a, i, static_cast<double*>(out));
        return 1;
    case EXOKIND_STRING: {
        auto* buf = static_cast<ExoTextBuf*>(out);
        *code = a->table->GetString(a, i, buf->buffer, buf->length);
        return 1;
    }
    default:
        DBfail("sollum/umath", __LINE__, "AttribIDGet:", "ZTi_TYPE_OBJECT, can't cope!");
        return -1;
    }
}

} // namespace

int AttribIDGet(IZtAttributes* a, int index, void* out)
{
    ZTresult code = ZTe_OK;
    if (GetByType(a, index, out, &code) < 0)
        return 0;
    return ZT_FAILED(code) ? 0 : 1;
}

int AttribGet(void* object, int index, void* out)
{
    return WithAttributes(object, 0, [&](IZtAttributes* a) {
        ZTresult code = ZTe_OK;
        return GetByType(a, index, out, &code) < 0 ? 0 : 1;
    });
}

int AttribIDSet(IZtAttributes* a, int index, const void* raw)
{
    return CkptInner<int>(0, [&] {
        const uint32_t i = static_cast<uint32_t>(index);
        switch (AttribIDType(a, index)) {
        case EXOKIND_INTEGER:
            CkptRecover(a->table->SetInt(a, i, *static_cast<const int32_t*>(raw)));
            break;
        case EXOKIND_FLOAT:
            CkptRecover(a->table->SetFlt(a, i, *static_cast<const double*>(raw)));
            break;
        case EXOKIND_STRING:
            CkptRecover(a->table->SetString(a, i, static_cast<const char*>(raw)));
            break;
        case EXOKIND_OTHER: {
            IZtValue* wrapper = TemporaryWrapper(a, index, raw);
            IZtValue* target = ValueObject(a, index, 1);
            if (!target)
                CkptRecover(ZTe_FAILED);
            CkptArm1(1, ReleaseArm, target);
            CkptRecover(target->table->Copy(target, wrapper));
            break;
        }
        default:
            CkptRecover(ZTe_FAILED);
        }
        return 0;
    });
}

int AttribSet(void* object, int index, const void* raw)
{
    return CkptInner<int>(0, [&] {
        IZtAttributes* a = Query(object);
        if (!a)
            CkptRecover(ZTe_NOINTERFACE);
        CkptArm1(1, ReleaseArm, a);
        return AttribIDSet(a, index, raw);
    });
}

int AttribIDCompare(IZtAttributes* a, int index, const void* raw)
{
    return CkptInner<int>(-1, [&] {
        const uint32_t i = static_cast<uint32_t>(index);
        switch (AttribIDType(a, index)) {
        case EXOKIND_INTEGER: {
            // Compared, not subtracted: the difference of two 32-bit values
            // overflows.
            int32_t v = 0;
            CkptRecover(a->table->GetInt(a, i, &v));
            const int32_t g = *static_cast<const int32_t*>(raw);
            return g < v ? -1 : (g > v ? 1 : 0);
        }
        case EXOKIND_FLOAT: {
            double v = 0.0;
            CkptRecover(a->table->GetFlt(a, i, &v));
            const double g = *static_cast<const double*>(raw);
            return v < g ? 1 : (v > g ? -1 : 0);
        }
        case EXOKIND_STRING: {
            char buffer[512] = "";
            CkptRecover(a->table->GetString(a, i, buffer, sizeof(buffer)));
            const int c = strcmp(static_cast<const char*>(raw), buffer);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case EXOKIND_OTHER: {
            IZtValue* wrapper = TemporaryWrapper(a, index, raw);
            IZtValue* target = ValueObject(a, index, 1);
            if (!target)
                CkptRecover(ZTe_FAILED);
            CkptArm1(1, ReleaseArm, target);
            int32_t order = 0;
            CkptRecover(target->table->Compare(target, wrapper, &order));
            return static_cast<int>(order);
        }
        default:
            CkptRecover(ZTe_FAILED);
            return -1;
        }
    });
}

int AttribCompare(void* object, int index, const void* raw)
{
    return WithAttributes(object, -1, [&](IZtAttributes* a) { return AttribIDCompare(a, index, raw); });
}

int AttribIDValueID(IZtAttributes* a, int index, void** out, int writable)
{
    return ZT_FAILED(a->table->Value(a, static_cast<uint32_t>(index), out, writable)) ? 0 : 1;
}

int AttribValueID(void* object, int index, void** out, int writable)
{
    return WithAttributes(object, 0,
                          [&](IZtAttributes* a) { return AttribIDValueID(a, index, out, writable); });
}

void* AttribIDWrapValue(IZtAttributes* a, int index, int writable)
{
    if (IZtValue* own = ValueObject(a, index, writable))
        return own;
    return CkptInner<void*>(nullptr, [&] {
        ExoType* type = AttribIDExoType(a, index);
        if (!type) {
            DBfail("sollum/umath", __LINE__, "AttribIDWrapValue:", "no value type");
            CkptRecover(ZTe_NOTFOUND);
        }
        return UmathAttrWrapCreate(type, a, index, writable, AttribIDType(a, index));
    });
}

void* AttribWrapValue(void* object, int index, int writable)
{
    return WithAttributes<void*>(object, nullptr,
                                 [&](IZtAttributes* a) { return AttribIDWrapValue(a, index, writable); });
}

int ValueObjEncode(void* value, int display, char* buffer, int length)
{
    if (!value)
        return 0;
    for (int pass = display ? 0 : 1; pass < 2; ++pass) {
        const ZtGUID* guid = pass == 0 ? g_umathGuids.text : g_umathGuids.rawText;
        auto* text = static_cast<IZtValueText*>(guid ? XObjectQuery(value, guid) : nullptr);
        if (!text)
            continue;
        const ZTresult code = text->table->Encode(text, buffer, length);
        Release(text);
        if (!ZT_FAILED(code))
            return 1;
    }
    return 0;
}

int AttribIDEncode(IZtAttributes* a, int index, char* buffer, int length)
{
    return CkptInner<int>(0, [&] {
        void* value = AttribIDWrapValue(a, index, 0);
        if (!value)
            return 0;
        CkptArm1(1, ReleaseArm, value);
        if (!ValueObjEncode(value, 1, buffer, length))
            return 0;
        return static_cast<int>(strlen(buffer));
    });
}

int AttribEncode(void* object, int index, char* buffer, int length)
{
    return WithAttributes(object, 0,
                          [&](IZtAttributes* a) { return AttribIDEncode(a, index, buffer, length); });
}

int AttribCopyAll(void* destination, void* source)
{
    return CkptInner<int>(-1, [&] {
        IZtAttributes* dst = Query(destination);
        IZtAttributes* src = Query(source);
        CkptArm1(1, ReleaseArm, dst);
        CkptArm1(1, ReleaseArm, src);
        if (!dst || !src)
            CkptRecover(ZTe_NOINTERFACE);
        const int count = AttribIDCount(src);
        int copied = 0;
        for (int s = 0; s < count; ++s) {
            const char* name = AttribIDName(src, s);
            uint32_t d = 0;
            const ZTresult found = dst->table->Lookup(dst, name, &d);
            if (found == ZTe_NOTFOUND)
                continue;
            CkptRecover(found);
            const char* srcType = AttribIDTypeName(src, s);
            const char* dstType = AttribIDTypeName(dst, static_cast<int>(d));
            if (!srcType || !dstType || strcmp(srcType, dstType) != 0)
                continue;
            ++copied;
            const uint32_t si = static_cast<uint32_t>(s);
            switch (AttribIDType(src, s)) {
            case EXOKIND_INTEGER: {
                int32_t v = 0;
                CkptRecover(src->table->GetInt(src, si, &v));
                CkptRecover(dst->table->SetInt(dst, d, v));
                break;
            }
            case EXOKIND_FLOAT: {
                double v = 0.0;
                CkptRecover(src->table->GetFlt(src, si, &v));
                CkptRecover(dst->table->SetFlt(dst, d, v));
                break;
            }
            case EXOKIND_STRING: {
                char buffer[1024] = "";
                CkptRecover(src->table->GetString(src, si, buffer, sizeof(buffer)));
                CkptRecover(dst->table->SetString(dst, d, buffer));
                break;
            }
            case EXOKIND_OTHER:
                // One frame per attribute: its value objects go at its end.
                CkptInnerVoid([&] {
                    IZtValue* from = ValueObject(src, s, 0);
                    if (!from)
                        CkptRecover(ZTe_FAILED);
                    CkptArm1(1, ReleaseArm, from);
                    IZtValue* to = ValueObject(dst, static_cast<int>(d), 1);
                    if (!to)
                        CkptRecover(ZTe_FAILED);
                    CkptArm1(1, ReleaseArm, to);
                    CkptRecover(to->table->Copy(to, from));
                });
                break;
            default:
                CkptRecover(ZTe_FAILED);
            }
        }
        if (count == AttribIDCount(dst))
            return copied == count ? 2 : 1;
        return copied > 0 ? 1 : 0;
    });
}
