// Value objects: the "exo" wrapper of one raw value with its five value
// interfaces, the wrapping of raw values, and the value service on "global".
#include <stdlib.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/texthint.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "umath_internal.h"

namespace {

// The packet each "exo" object carries a copy of.
struct ExoPacket
{
    ExoType* type;
    void* value;
    uint8_t flags;
};

inline ExoPacket* PacketOf(void* self)
{
    return static_cast<ExoPacket*>(XObjectPtr(self));
}

inline bool Writable(const ExoPacket* p)
{
    return (p->flags & EXOWRAP_WRITABLE) != 0;
}

intptr_t Query(ExoPacket* p, int32_t op, void* arg)
{
    return p->type->query ? p->type->query(p->type, p->value, op, arg) : 0;
}

intptr_t Modify(ExoPacket* p, int32_t op, void* arg)
{
    return p->type->modify ? p->type->modify(p->type, p->value, op, arg) : -1;
}

void FreeValueArm(void* type, void* value)
{
    ExoFree(static_cast<ExoType*>(type), value);
}

IZtValueTable s_valueTable;

// The packet of another value object given by any of its interfaces; null
// when it is no value object of this module.
ExoPacket* OtherPacket(void* other)
{
    if (!other || !g_umathGuids.value)
        return nullptr;
    void* value = nullptr;
    auto* unknown = static_cast<IZtUnknown*>(other);
    if (unknown->table->Query(other, g_umathGuids.value, &value) != ZTe_OK || !value)
        return nullptr;
    ExoPacket* packet = nullptr;
    if (static_cast<ZtEntry*>(value)->table == &s_valueTable)
        packet = static_cast<ExoPacket*>(XObjectPtr(value));
    static_cast<IZtUnknown*>(value)->table->Release(value);
    return packet;
}

void ExoReference(void* data, int flag)
{
    auto* p = static_cast<ExoPacket*>(data);
    if (flag == 0 && (p->flags & EXOWRAP_OWNED) && p->value) {
        ExoFree(p->type, p->value);
        p->value = nullptr;
    }
}

void* ExoContainer(void* data, const ZtGUID* guid, void* self)
{
    auto* p = static_cast<ExoPacket*>(data);
    if (!p->type->query || !p->type->query(p->type, p->value, EXOOP_HASIFACE, const_cast<ZtGUID*>(guid)))
        return nullptr;
    int flags = p->flags & EXOWRAP_WRITABLE;
    void* sub = reinterpret_cast<void*>(p->type->query(p->type, p->value, EXOOP_SUBOBJECT, &flags));
    if (sub)
        XObjectSetMaster(sub, self);
    return sub;
}

// --- IZtValue ---------------------------------------------------------------

ZTresult Value_Clone(void* self, void** out) noexcept
{
    return CkptBoundary([&] {
        ExoPacket* p = PacketOf(self);
        void* copy = ExoAlloc(p->type);
        CkptArm2(0, FreeValueArm, p->type, copy);
        if (!p->type->modify || p->type->modify(p->type, copy, EXOOP_COPY, p->value) == 0)
            CkptRecover(ZTe_FAILED);
        *out = ExoWrapValue(p->type, copy, EXOWRAP_WRITABLE | EXOWRAP_OWNED);
        if (!*out)
            CkptRecover(ZTe_FAILED);
        return ZTe_OK;
    });
}

ZTresult Value_Copy(void* self, void* source) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ExoPacket* p = PacketOf(self);
        if (!Writable(p))
            return ZTe_NOACCESS;
        ExoPacket* other = OtherPacket(source);
        if (!other || other->type != p->type)
            return ZTe_INVALIDARG;
        return Modify(p, EXOOP_COPY, other->value) == 0 ? ZTe_FAILED : ZTe_OK;
    });
}

ZTresult Value_Compare(void* self, void* other, int32_t* order) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ExoPacket* p = PacketOf(self);
        ExoPacket* q = OtherPacket(other);
        // Values of different types have no order: their storage differs.
        if (!q || q->type != p->type)
            return ZTe_INVALIDARG;
        const int32_t result = static_cast<int32_t>(Modify(p, EXOOP_COMPARE, q->value));
        if (order)
            *order = result;
        return result == 0 ? ZTe_OK : ZTe_FALSE;
    });
}

int32_t Value_Type(void* self) noexcept
{
    return CkptGuard<int32_t>(0, [&] {
        ExoPacket* p = PacketOf(self);
        return p->type->query ? static_cast<int32_t>(p->type->query(p->type, nullptr, EXOOP_KIND, nullptr))
                              : 0;
    });
}

int32_t TextToInt(const char* text)
{
    return atoi(text);
}

int32_t KindOf(ExoPacket* p)
{
    return static_cast<int32_t>(Query(p, EXOOP_KIND, nullptr));
}

void* RawOf(ExoPacket* p)
{
    return reinterpret_cast<void*>(Query(p, EXOOP_RAW, nullptr));
}

// The numeric accessors' shared part: inside the boundary, a write first
// checks that the value may change; then `use(kind, raw)` reads or writes
// the raw storage and answers whether the kind has that form.
template <class Use>
ZTresult WithRaw(void* self, bool write, Use&& use)
{
    return CkptBoundary([&]() -> ZTresult {
        ExoPacket* p = PacketOf(self);
        if (write && !Writable(p))
            return ZTe_NOACCESS;
        const int32_t kind = KindOf(p);
        void* raw = RawOf(p);
        if (!raw)
            return ZTe_FAILED;
        return use(kind, raw) ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Value_GetInt(void* self, int32_t* out) noexcept
{
    return WithRaw(self, false,
                   [&](int32_t kind, void* raw) { return UmathRawGet<int32_t>(kind, raw, out, TextToInt); });
}

ZTresult Value_SetInt(void* self, int32_t value) noexcept
{
    return WithRaw(self, true, [&](int32_t kind, void* raw) { return UmathRawSet(kind, raw, value); });
}

ZTresult Value_GetFlt(void* self, double* out) noexcept
{
    return WithRaw(self, false,
                   [&](int32_t kind, void* raw) { return UmathRawGet<double>(kind, raw, out, atof); });
}

ZTresult Value_SetFlt(void* self, double value) noexcept
{
    return WithRaw(self, true, [&](int32_t kind, void* raw) { return UmathRawSet(kind, raw, value); });
}

ZTresult Value_GetString(void* self, char* buffer, int32_t size) noexcept
{
    return CkptBoundary([&] {
        ExoPacket* p = PacketOf(self);
        if (ExoType* type = UmathLookupCode(p->type->code)) {
            ExoTextBuf buf = {buffer, size};
            if (type->query)
                type->query(type, p->value, EXOOP_RAWTEXT, &buf);
        }
        return ZTe_OK;
    });
}

ZTresult Value_SetString(void* self, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ExoPacket* p = PacketOf(self);
        if (!Writable(p))
            return ZTe_NOACCESS;
        Modify(p, EXOOP_TEXT, const_cast<char*>(text));
        return ZTe_OK;
    });
}

void* Value_RawValue(void* self) noexcept
{
    return CkptGuard<void*>(nullptr, [&] { return RawOf(PacketOf(self)); });
}

// --- IZtValueStep -----------------------------------------------------------

ZTresult Step_Step(void* self, int32_t count) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ExoPacket* p = PacketOf(self);
        if (!Writable(p))
            return ZTe_NOACCESS;
        ExoStep step = {0.0, count, 0};
        return Modify(p, EXOOP_STEP, &step) == 0 ? ZTe_NOTIMPL : ZTe_OK;
    });
}

int32_t Step_Detent(void* self) noexcept
{
    return CkptGuard<int32_t>(
        0, [&] { return static_cast<int32_t>(Query(PacketOf(self), EXOOP_DETENT, nullptr)); });
}

ZTresult Step_Unused(void* self) noexcept
{
    return Writable(PacketOf(self)) ? ZTe_NOTIMPL : ZTe_NOACCESS;
}

IZtValueStepTable s_stepTable;

// --- IZtValueStream ---------------------------------------------------------

ZTresult Stream_Write(void* self, void*) noexcept
{
    DBfail("sollum/umath", __LINE__, "attempting to write stream into:", PacketOf(self)->type->name);
    return ZTe_NOTIMPL;
}

ZTresult Stream_Read(void* self, void*) noexcept
{
    ExoPacket* p = PacketOf(self);
    if (!Writable(p))
        return ZTe_NOACCESS;
    DBfail("sollum/umath", __LINE__, "attempting to read stream into:", p->type->name);
    return ZTe_NOTIMPL;
}

IZtValueStreamTable s_streamTable;

// --- IZtValueRawText and IZtValueText ---------------------------------------

ZTresult RawText_Encode(void* self, char* buffer, int32_t size) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ExoTextBuf buf = {buffer, size};
        return Query(PacketOf(self), EXOOP_RAWTEXT, &buf) ? ZTe_OK : ZTe_NOTIMPL;
    });
}

ZTresult RawDecode(ExoPacket* p, const char* text)
{
    const intptr_t r = Modify(p, EXOOP_RAWTEXT, const_cast<char*>(text));
    if (r == -1)
        return ZTe_NOTIMPL;
    return r == 0 ? ZTe_FAILED : ZTe_OK;
}

ZTresult RawText_Decode(void* self, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ExoPacket* p = PacketOf(self);
        if (!Writable(p))
            return ZTe_NOACCESS;
        return RawDecode(p, text);
    });
}

ZTresult Text_Encode(void* self, char* buffer, int32_t size) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ExoPacket* p = PacketOf(self);
        ExoTextBuf buf = {buffer, size};
        if (Query(p, EXOOP_TEXT, &buf))
            return ZTe_OK;
        return Query(p, EXOOP_RAWTEXT, &buf) ? ZTe_OK : ZTe_NOTIMPL;
    });
}

ZTresult Text_Decode(void* self, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ExoPacket* p = PacketOf(self);
        if (!Writable(p))
            return ZTe_NOACCESS;
        const intptr_t r = Modify(p, EXOOP_TEXT, const_cast<char*>(text));
        if (r == -1)
            return RawDecode(p, text);
        return r ? ZTe_OK : ZTe_FAILED;
    });
}

IZtValueTextTable s_rawTextTable;
IZtValueTextTable s_textTable;

// --- IZtValueService --------------------------------------------------------

ZTresult Service_Unused(void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Service_HintEncode(void*, int32_t value, const void* hints, char* buffer) noexcept
{
    return CkptBoundary([&] {
        ZTresult status = ZTe_OK;
        TextHintEncode2(value, static_cast<const TextHint*>(hints), buffer, &status);
        return status;
    });
}

ZTresult Service_HintDecode(void*, const char* text, const void* hints, int32_t* out) noexcept
{
    return CkptBoundary([&] {
        ZTresult status = ZTe_OK;
        const int32_t value = TextHintDecode2(text, static_cast<const TextHint*>(hints), &status);
        if (out)
            *out = value;
        return status;
    });
}

ZTresult Service_CreateValue(void*, const char* typeName, void** out) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ExoType* type = ExoTypeLookup(0, typeName);
        if (!type)
            return ZTe_NOTFOUND;
        void* value = ExoAlloc(type);
        CkptArm2(0, FreeValueArm, type, value);
        void* object = ExoWrapValue(type, value, EXOWRAP_WRITABLE | EXOWRAP_OWNED);
        if (!object)
            CkptRecover(ZTe_FAILED);
        *out = object;
        return ZTe_OK;
    });
}

IZtValueServiceTable s_serviceTable;

void FillTables()
{
    ValueTableFill(&s_valueTable, Value_Clone, Value_Copy, Value_Compare, Value_Type, Value_GetInt,
                   Value_SetInt, Value_GetFlt, Value_SetFlt, Value_GetString, Value_SetString,
                   Value_RawValue);

    s_stepTable.Step = Step_Step;
    s_stepTable.Detent = Step_Detent;
    s_stepTable.Unused5 = Step_Unused;
    s_stepTable.Unused6 = Step_Unused;
    s_stepTable.Unused7 = Step_Unused;

    s_streamTable.Write = Stream_Write;
    s_streamTable.Read = Stream_Read;

    s_rawTextTable.Encode = RawText_Encode;
    s_rawTextTable.Decode = RawText_Decode;
    s_textTable.Encode = Text_Encode;
    s_textTable.Decode = Text_Decode;

    s_serviceTable.Unused3 = Service_Unused;
    s_serviceTable.HintEncode = Service_HintEncode;
    s_serviceTable.HintDecode = Service_HintDecode;
    s_serviceTable.CreateValue = Service_CreateValue;
}

} // namespace

void UmathValueSetup()
{
    FillTables();
    // The object model outlived an earlier stop of the value types: their
    // object types and the service on "global" are still defined.
    if (XCOMSetPacket("exo", sizeof(ExoPacket), nullptr, nullptr))
        return;
    XCOMAddInterface("global", g_umathGuids.service, &s_serviceTable);
    XCOMDefineObject("exo", ExoReference);
    XCOMSetPacket("exo", sizeof(ExoPacket), nullptr, nullptr);
    XCOMSetContainer2("exo", ExoContainer);
    XCOMAddInterface("exo", g_umathGuids.value, &s_valueTable);
    XCOMAddInterface("exo", g_umathGuids.step, &s_stepTable);
    XCOMAddInterface("exo", g_umathGuids.stream, &s_streamTable);
    XCOMAddInterface("exo", g_umathGuids.rawText, &s_rawTextTable);
    XCOMAddInterface("exo", g_umathGuids.text, &s_textTable);
    UmathVectorObjectsSetup();
    UmathPointerObjectsSetup();
    UmathAttribObjectsSetup();
}

void* ExoWrapValue(ExoType* type, void* value, int flags)
{
    if (type->query) {
        int f = flags;
        if (void* own = reinterpret_cast<void*>(type->query(type, value, EXOOP_OBJECT, &f)))
            return own;
    }
    return CkptInner<void*>(nullptr, [&] {
        ExoPacket packet = {type, value, static_cast<uint8_t>(flags & 3)};
        return XObjectAllocate("exo", &packet, g_umathGuids.value);
    });
}

void* ExoValueToExport(ExoType* type, void* value, int writable)
{
    return ExoWrapValue(type, value, writable ? EXOWRAP_WRITABLE : 0);
}
