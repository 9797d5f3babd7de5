// cmds2_query_values.cpp -- "queryvalues": the value array a query fills
// (IZtValueArray of <ztcom.h>), and the QueryVal functions over any value
// array.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vantor/cmds2query.h>

#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"

namespace {

struct QueryValues
{
    OrdArray values; // raw values of `type`
    ExoType* type;
};

QueryValues* ValuesOf(void* self)
{
    return static_cast<QueryValues*>(XObjectPtr(self));
}

bool IntegerStored(int32_t code)
{
    return code == EXOCODE_INTEGER || code == EXOCODE_BOOLEAN || code == EXOCODE_AXIS
        || code == EXOCODE_PIXEL;
}

bool TextStored(int32_t code)
{
    return code == EXOCODE_STRING || code == EXOCODE_FILEPATH;
}

bool FloatStored(int32_t code)
{
    return code >= 1 && code <= 19 && !IntegerStored(code) && !TextStored(code);
}

void FreeAll(QueryValues* q)
{
    for (uint32_t i = 0; i < q->values.count; ++i)
        ExoFree(q->type, q->values.items[i]);
    q->values.count = 0;
}

void ValuesReference(void* data, int flag)
{
    if (flag)
        return;
    auto* q = static_cast<QueryValues*>(data);
    FreeAll(q);
    OrdFree(&q->values);
    FreeHeap(q, sizeof(QueryValues));
}

// Appends a new value set by `set` (which may raise); the value is freed
// when anything fails.
template <class Set>
ZTresult Append(void* self, Set&& set, void** out = nullptr)
{
    return CkptBoundary([&] {
        QueryValues* q = ValuesOf(self);
        void* value = ExoAlloc(q->type);
        CkptArm2(0, CmdFreeValueArm, q->type, value);
        set(q->type, value);
        OrdAppend(&q->values, value);
        if (out)
            *out = ExoWrapValue(q->type, value, EXOWRAP_WRITABLE);
    });
}

void* At(void* self, uint32_t index)
{
    QueryValues* q = ValuesOf(self);
    return index < q->values.count ? q->values.items[index] : nullptr;
}

void* RawOf(ExoType* type, void* value)
{
    return reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr));
}

ZTresult V_Type(void* self, int32_t* kind) noexcept
{
    if (kind)
        *kind = CmdQueryKindOfCode(ValuesOf(self)->type->code);
    return ZTe_OK;
}

ZTresult V_TypeName(void* self, const char** name) noexcept
{
    if (name)
        *name = ValuesOf(self)->type->name;
    return ZTe_OK;
}

int32_t V_Count(void* self) noexcept
{
    return static_cast<int32_t>(ValuesOf(self)->values.count);
}

ZTresult V_AddEmpty(void* self, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return Append(
        self, [](ExoType*, void*) {}, out);
}

ZTresult V_AddValue(void* self, void* source) noexcept
{
    if (!source)
        return ZTe_INVALIDARG;
    return Append(self, [&](ExoType* type, void* value) {
        void* target = ExoWrapValue(type, value, EXOWRAP_WRITABLE);
        CkptArm1(1, CmdReleaseArm, target);
        CkptRecover(ValueTable(target)->Copy(target, source));
    });
}

ZTresult V_AddInt(void* self, int32_t v) noexcept
{
    const int32_t code = ValuesOf(self)->type->code;
    if (IntegerStored(code))
        return Append(self, [&](ExoType* type, void* value) { type->modify(type, value, EXOOP_RAW, &v); });
    if (FloatStored(code)) {
        double d = v;
        return Append(self, [&](ExoType* type, void* value) { type->modify(type, value, EXOOP_RAW, &d); });
    }
    return ZTe_FAILED;
}

ZTresult V_AddFloat(void* self, double d) noexcept
{
    const int32_t code = ValuesOf(self)->type->code;
    if (IntegerStored(code)) {
        int32_t v = CmdTruncToInt(d);
        return Append(self, [&](ExoType* type, void* value) { type->modify(type, value, EXOOP_RAW, &v); });
    }
    if (FloatStored(code))
        return Append(self, [&](ExoType* type, void* value) { type->modify(type, value, EXOOP_RAW, &d); });
    return ZTe_FAILED;
}

ZTresult V_AddString(void* self, const char* text) noexcept
{
    if (!TextStored(ValuesOf(self)->type->code))
        return ZTe_FAILED;
    return Append(self, [&](ExoType* type, void* value) {
        type->modify(type, value, EXOOP_RAW, const_cast<char*>(text ? text : ""));
    });
}

ZTresult V_GetValue(void* self, uint32_t index, void** out) noexcept
{
    if (out)
        *out = nullptr;
    void* value = At(self, index);
    if (!value)
        return ZTe_OUTOFBOUNDS;
    return CkptBoundary([&]() -> ZTresult {
        void* object = ExoWrapValue(ValuesOf(self)->type, value, 0);
        if (!object)
            return ZTe_FAILED;
        if (out)
            *out = object;
        else
            CmdRelease(object);
        return ZTe_OK;
    });
}

ZTresult V_GetInt(void* self, uint32_t index, int32_t* out) noexcept
{
    void* value = At(self, index);
    if (!value)
        return ZTe_OUTOFBOUNDS;
    ExoType* type = ValuesOf(self)->type;
    int32_t v = 0;
    if (IntegerStored(type->code)) {
        v = *static_cast<int32_t*>(RawOf(type, value));
    } else if (TextStored(type->code)) {
        const char* text = static_cast<const char*>(RawOf(type, value));
        v = static_cast<int32_t>(strtol(text ? text : "", nullptr, 10));
    } else if (FloatStored(type->code)) {
        const double d = *static_cast<double*>(RawOf(type, value));
        v = CmdTruncToInt(d);
    } else {
        return ZTe_FAILED;
    }
    if (out)
        *out = v;
    return ZTe_OK;
}

ZTresult V_GetFloat(void* self, uint32_t index, double* out) noexcept
{
    void* value = At(self, index);
    if (!value)
        return ZTe_OUTOFBOUNDS;
    ExoType* type = ValuesOf(self)->type;
    double d = 0.0;
    if (IntegerStored(type->code)) {
        d = *static_cast<int32_t*>(RawOf(type, value));
    } else if (TextStored(type->code)) {
        const char* text = static_cast<const char*>(RawOf(type, value));
        d = strtod(text ? text : "", nullptr);
    } else if (FloatStored(type->code)) {
        d = *static_cast<double*>(RawOf(type, value));
    } else {
        return ZTe_FAILED;
    }
    if (out)
        *out = d;
    return ZTe_OK;
}

ZTresult V_GetText(void* self, uint32_t index, char* buffer, int32_t size) noexcept
{
    void* value = At(self, index);
    if (!value)
        return ZTe_OUTOFBOUNDS;
    if (!buffer || size < 1)
        return ZTe_INVALIDARG;
    ExoType* type = ValuesOf(self)->type;
    ExoTextBuf text = {buffer, size};
    buffer[0] = 0;
    return CkptBoundary([&] { type->query(type, value, EXOOP_RAWTEXT, &text); });
}

ZTresult V_FirstUnique(void* self, int32_t* out) noexcept
{
    QueryValues* q = ValuesOf(self);
    if (out)
        *out = -1;
    for (uint32_t i = 1; i < q->values.count; ++i) {
        if (q->type->modify(q->type, q->values.items[i], EXOOP_COMPARE, q->values.items[0]) != 0) {
            if (out)
                *out = static_cast<int32_t>(i);
            return ZTe_OK;
        }
    }
    return ZTe_NOTFOUND;
}

ZTresult V_Reset(void* self) noexcept
{
    FreeAll(ValuesOf(self));
    return ZTe_OK;
}

IZtValueArrayTable s_valuesTable = {
    nullptr,    nullptr,     nullptr,    V_Type,   V_TypeName, V_Count,   V_AddEmpty,    V_AddValue, V_AddInt,
    V_AddFloat, V_AddString, V_GetValue, V_GetInt, V_GetFloat, V_GetText, V_FirstUnique, V_Reset,
};

// The raw storage of a value of any value array, through its value object.
void* RawStorage(void* values, int32_t index)
{
    void* object = nullptr;
    if (!values || index < 0
        || ZT_FAILED(ArrayTable(values)->GetValue(values, static_cast<uint32_t>(index), &object)) || !object)
        return nullptr;
    void* raw = ValueTable(object)->RawValue(object);
    CmdRelease(object); // the storage stays the array's
    return raw;
}

} // namespace

int32_t CmdQueryKindOfCode(int32_t code)
{
    if (IntegerStored(code))
        return EXOKIND_INTEGER;
    if (TextStored(code))
        return EXOKIND_STRING;
    return FloatStored(code) ? EXOKIND_FLOAT : EXOKIND_OTHER;
}

void Cmds2QueryValuesInstall()
{
    if (XCOMSetPacket("queryvalues", 0, nullptr, nullptr))
        return;
    XCOMDefineObject("queryvalues", ValuesReference);
    XCOMAddInterface("queryvalues", g_cmdGuids.valueArray, &s_valuesTable);
}

void* CmdSysCreateQueryObject(const char* typeName)
{
    ExoType* type = typeName ? ExoTypeLookup(0, typeName) : nullptr;
    if (!type)
        return nullptr;
    return CkptGuard<void*>(nullptr, [&] {
        auto* q = static_cast<QueryValues*>(StdAlloc(sizeof(QueryValues)));
        CkptArm2PS(0, StdFreeArm, q, sizeof(QueryValues));
        q->type = type;
        return XObjectAllocate("queryvalues", q, g_cmdGuids.valueArray);
    });
}

int32_t QueryValType(void* values)
{
    int32_t kind = -1;
    if (!values || ZT_FAILED(ArrayTable(values)->Type(values, &kind)))
        return -1;
    return kind;
}

const char* QueryValTypeName(void* values)
{
    const char* name = nullptr;
    if (!values || ZT_FAILED(ArrayTable(values)->TypeName(values, &name)))
        return nullptr;
    return name;
}

ExoType* QueryValExoType(void* values)
{
    if (values && static_cast<const ZtEntry*>(values)->table == &s_valuesTable)
        return ValuesOf(values)->type;
    const char* name = QueryValTypeName(values);
    return name ? ExoTypeLookup(0, name) : nullptr;
}

int32_t QueryValCount(void* values)
{
    return values ? ArrayTable(values)->Count(values) : 0;
}

ZTresult QueryValAddEmptyValue(void* values, void** value)
{
    if (value)
        *value = nullptr;
    return values ? ArrayTable(values)->AddEmpty(values, value) : ZTe_INVALIDARG;
}

ZTresult QueryValAddValue(void* values, const void* raw)
{
    ExoType* type = QueryValExoType(values);
    if (!type || !raw)
        return ZTe_FAILED;
    return CkptBoundary([&] {
        void* object = ExoWrapValue(type, const_cast<void*>(raw), 0);
        CkptArm1(1, CmdReleaseArm, object);
        CkptRecover(ArrayTable(values)->AddValue(values, object));
    });
}

ZTresult QueryValAddExoValue(void* values, const void* raw)
{
    ExoType* type = QueryValExoType(values);
    if (!type)
        return ZTe_FAILED;
    return CkptBoundary([&]() -> ZTresult {
        void* value = ExoAlloc(type);
        CkptArm2(1, CmdFreeValueArm, type, value);
        if (type->modify(type, value, EXOOP_RAW, const_cast<void*>(raw)) != 1)
            return ZTe_FAILED;
        void* object = ExoWrapValue(type, value, 0);
        CkptArm1(1, CmdReleaseArm, object);
        return ArrayTable(values)->AddValue(values, object);
    });
}

ZTresult QueryValAddInt(void* values, int32_t value)
{
    return values ? ArrayTable(values)->AddInt(values, value) : ZTe_INVALIDARG;
}

ZTresult QueryValAddFloat(void* values, double value)
{
    return values ? ArrayTable(values)->AddFloat(values, value) : ZTe_INVALIDARG;
}

ZTresult QueryValAddString(void* values, const char* text)
{
    return values ? ArrayTable(values)->AddString(values, text) : ZTe_INVALIDARG;
}

void* QueryValGetValue(void* values, int32_t index)
{
    return RawStorage(values, index);
}

void* QueryValGetExoValue(void* values, int32_t index)
{
    if (index < 0 || index >= QueryValCount(values))
        return nullptr;
    return RawStorage(values, index);
}

int32_t QueryValGetInt(void* values, int32_t index, int32_t fallback)
{
    int32_t v = 0;
    if (!values || index < 0
        || ZT_FAILED(ArrayTable(values)->GetInt(values, static_cast<uint32_t>(index), &v)))
        return fallback;
    return v;
}

double QueryValGetFloat(void* values, int32_t index, double fallback)
{
    double v = 0.0;
    if (!values || index < 0
        || ZT_FAILED(ArrayTable(values)->GetFloat(values, static_cast<uint32_t>(index), &v)))
        return fallback;
    return v;
}

const char* QueryValGetString(void* values, int32_t index, char* buffer, int32_t length)
{
    if (!values || index < 0 || length < 1)
        return nullptr;
    if (!buffer)
        buffer = static_cast<char*>(RollBuf(static_cast<uint32_t>(length)));
    if (ZT_FAILED(ArrayTable(values)->GetText(values, static_cast<uint32_t>(index), buffer, length)))
        return nullptr;
    return buffer;
}

int32_t QueryValFirstUnique(void* values)
{
    int32_t index = -1;
    if (!values || ZT_FAILED(ArrayTable(values)->FirstUnique(values, &index)))
        return -1;
    return index;
}

ZTresult QueryValReset(void* values)
{
    return values ? ArrayTable(values)->Reset(values) : ZTe_INVALIDARG;
}
