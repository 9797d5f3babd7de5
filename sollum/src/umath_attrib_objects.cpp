// umath_attrib_objects.cpp -- the attribute-backed value objects:
// "dynattributes" (an attribute list built at run time), "ordvaluearray" (a
// value array over values of one type) and "attr.wrap" (a value object that
// stands for one attribute of another object, pulling it before reading and
// pushing it after changing).
//
// Sections: "dynattributes"; "ordvaluearray"; "attr.wrap"; internal; exported.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "umath_attrib_internal.h"
#include "umath_internal.h"

namespace {

void FreeValueArm(void* type, void* value)
{
    ExoFree(static_cast<ExoType*>(type), value);
}

void ReleaseArm(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

// Strings read as whole numbers through a double, so "1e3" is 1000.
int32_t TextToInt(const char* text)
{
    return UmathTruncate(strtod(text, nullptr));
}

int32_t KindOf(ExoType* type)
{
    return static_cast<int32_t>(type->query(type, nullptr, EXOOP_KIND, nullptr));
}

void* RawOf(ExoType* type, void* value)
{
    return reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr));
}

// --- "dynattributes" ---------------------------------------------------------

struct DynEntry
{
    char* name;
    ExoType* type;
    void* value;
};

struct DynList
{
    OrdArray entries;
    void* outer;
};

DynList* DynOf(void* self)
{
    return static_cast<DynList*>(XObjectPtr(self));
}

void FreeEntry(void* element)
{
    auto* e = static_cast<DynEntry*>(element);
    ExoFree(e->type, e->value);
    StringFree(e->name);
    FreeHeap(e, sizeof(DynEntry));
}

void DynReference(void* data, int flag)
{
    if (flag)
        return;
    auto* list = static_cast<DynList*>(data);
    OrdFreeAll(&list->entries, FreeEntry);
    FreeHeap(list, sizeof(DynList));
}

DynEntry* EntryAt(void* self, uint32_t index)
{
    DynList* list = DynOf(self);
    return index < list->entries.count ? OrdAt<DynEntry>(&list->entries, index) : nullptr;
}

int32_t Dyn_Count(void* self) noexcept
{
    return static_cast<int32_t>(DynOf(self)->entries.count);
}

ZTresult Dyn_Name(void* self, uint32_t index, const char** name) noexcept
{
    DynEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    *name = e->name;
    return ZTe_OK;
}

ZTresult Dyn_Lookup(void* self, const char* name, uint32_t* index) noexcept
{
    DynList* list = DynOf(self);
    for (uint32_t i = 0; name && i < list->entries.count; ++i) {
        if (strcmp(OrdAt<DynEntry>(&list->entries, i)->name, name) == 0) {
            *index = i;
            return ZTe_OK;
        }
    }
    return ZTe_NOTFOUND;
}

ZTresult Dyn_Type(void* self, uint32_t index, int32_t* kind) noexcept
{
    DynEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    *kind = KindOf(e->type);
    return ZTe_OK;
}

ZTresult Dyn_TypeName(void* self, uint32_t index, const char** name) noexcept
{
    DynEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    *name = e->type->name;
    return ZTe_OK;
}

const void* Dyn_Hints(void*, uint32_t) noexcept
{
    return nullptr;
}

ZTresult Dyn_Value(void* self, uint32_t index, void** out, int32_t writable) noexcept
{
    DynEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    return CkptBoundary([&] {
        void* object = ExoWrapValue(e->type, e->value, writable ? EXOWRAP_WRITABLE : 0);
        if (!object)
            return ZTe_FAILED;
        *out = object;
        return ZTe_OK;
    });
}

// The numeric accessors' shared part: the entry at index, then `use(kind,
// raw)` on its raw storage, which answers whether the kind has that form.
template <class Use>
ZTresult WithEntry(void* self, uint32_t index, Use&& use)
{
    DynEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    return use(KindOf(e->type), RawOf(e->type, e->value)) ? ZTe_OK : ZTe_FAILED;
}

ZTresult Dyn_GetInt(void* self, uint32_t index, int32_t* out) noexcept
{
    return WithEntry(self, index, [&](int32_t kind, void* raw) {
        return UmathRawGet<int32_t>(kind, raw, out, TextToInt);
    });
}

ZTresult Dyn_SetInt(void* self, uint32_t index, int32_t value) noexcept
{
    return WithEntry(self, index, [&](int32_t kind, void* raw) { return UmathRawSet(kind, raw, value); });
}

ZTresult Dyn_GetFlt(void* self, uint32_t index, double* out) noexcept
{
    return WithEntry(self, index,
                     [&](int32_t kind, void* raw) { return UmathRawGet<double>(kind, raw, out, atof); });
}

ZTresult Dyn_SetFlt(void* self, uint32_t index, double value) noexcept
{
    return WithEntry(self, index, [&](int32_t kind, void* raw) { return UmathRawSet(kind, raw, value); });
}

ZTresult Dyn_GetString(void* self, uint32_t index, char* buffer, int32_t size) noexcept
{
    DynEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    if (ExoType* type = UmathLookupCode(e->type->code)) {
        ExoTextBuf buf = {buffer, size};
        type->query(type, e->value, EXOOP_RAWTEXT, &buf);
    }
    return ZTe_OK;
}

ZTresult Dyn_SetString(void* self, uint32_t index, const char* text) noexcept
{
    DynEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    return CkptBoundary([&] {
        e->type->modify(e->type, e->value, EXOOP_TEXT, const_cast<char*>(text));
        return ZTe_OK;
    });
}

IZtAttributesTable s_dynTable = {
    nullptr,   nullptr,   nullptr,    Dyn_Count,  Dyn_Name,   Dyn_Lookup, Dyn_Type,      Dyn_TypeName,
    Dyn_Hints, Dyn_Value, Dyn_GetInt, Dyn_SetInt, Dyn_GetFlt, Dyn_SetFlt, Dyn_GetString, Dyn_SetString,
};

// Adds an entry inside the caller's frame; answers its index.
uint32_t AddEntry(DynList* list, const char* name, const char* typeName)
{
    ExoType* type = ExoTypeLookup(0, typeName);
    if (!type)
        CkptRecover(ZTe_NOTFOUND);
    auto* e = static_cast<DynEntry*>(StdAlloc(sizeof(DynEntry)));
    CkptArm2PS(0, StdFreeArm, e, sizeof(DynEntry));
    e->name = StringCopy(name);
    CkptArm1(0, StringFreeArm, e->name);
    e->type = type;
    e->value = ExoAlloc(type);
    if (!e->value)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm2(0, FreeValueArm, type, e->value);
    const uint32_t index = list->entries.count;
    OrdAppend(&list->entries, e);
    return index;
}

// --- "ordvaluearray" ----------------------------------------------------------

struct ValueList
{
    OrdArray values;
    ExoType* type;
};

ValueList* ListOf(void* self)
{
    return static_cast<ValueList*>(XObjectPtr(self));
}

void ListReference(void* data, int flag)
{
    if (flag)
        return;
    auto* list = static_cast<ValueList*>(data);
    for (uint32_t i = 0; i < list->values.count; ++i)
        ExoFree(list->type, list->values.items[i]);
    OrdFree(&list->values);
    FreeHeap(list, sizeof(ValueList));
}

ZTresult Array_Type(void* self, int32_t* kind) noexcept
{
    *kind = KindOf(ListOf(self)->type);
    return ZTe_OK;
}

ZTresult Array_TypeName(void* self, const char** name) noexcept
{
    *name = ListOf(self)->type->name;
    return ZTe_OK;
}

int32_t Array_Count(void* self) noexcept
{
    return static_cast<int32_t>(ListOf(self)->values.count);
}

// Appends a new value in its allocated state; with `out`, hands it out as a
// writable value object sharing the array's storage.
ZTresult Array_AddEmpty(void* self, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return CkptBoundary([&] {
        ValueList* list = ListOf(self);
        void* value = ExoAlloc(list->type);
        if (!value)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm2(0, FreeValueArm, list->type, value);
        OrdAppend(&list->values, value);
        if (out)
            *out = ExoWrapValue(list->type, value, EXOWRAP_WRITABLE);
        return ZTe_OK;
    });
}

ZTresult Array_GetText(void* self, uint32_t index, char* buffer, int32_t size) noexcept
{
    ValueList* list = ListOf(self);
    if (index >= list->values.count)
        return ZTe_OUTOFBOUNDS;
    if (ExoType* type = UmathLookupCode(list->type->code)) {
        ExoTextBuf buf = {buffer, size};
        type->query(type, list->values.items[index], EXOOP_TEXT, &buf);
    }
    return ZTe_OK;
}

ZTresult Array_AddValue(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Array_AddInt(void*, int32_t) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Array_AddFloat(void*, double) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Array_AddString(void*, const char*) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Array_GetValue(void*, uint32_t, void**) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Array_GetInt(void*, uint32_t, int32_t*) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Array_GetFloat(void*, uint32_t, double*) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Array_FirstUnique(void*, int32_t*) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Array_Reset(void*) noexcept
{
    return ZTe_NOTIMPL;
}

IZtValueArrayTable s_arrayTable = {
    nullptr,        nullptr,        nullptr,       Array_Type,        Array_TypeName,  Array_Count,
    Array_AddEmpty, Array_AddValue, Array_AddInt,  Array_AddFloat,    Array_AddString, Array_GetValue,
    Array_GetInt,   Array_GetFloat, Array_GetText, Array_FirstUnique, Array_Reset,
};

// --- "attr.wrap" ----------------------------------------------------------------

struct AttrWrap
{
    ExoType* type;
    void* value; // the wrapper's own copy
    uint8_t flags;
    IZtAttributes* attributes; // holds a reference
    int32_t index;
    int32_t access;
    // The interfaces of a value object over the copy, through which the
    // operations run.
    IZtValue* value_;
    IZtValueStep* step;
    IZtValueStream* stream;
    IZtValueText* rawText;
    IZtValueText* text;
};

AttrWrap* WrapOf(void* self)
{
    return static_cast<AttrWrap*>(XObjectPtr(self));
}

void FreeWrap(AttrWrap* w)
{
    for (void* ifc :
         {static_cast<void*>(w->text), static_cast<void*>(w->rawText), static_cast<void*>(w->stream),
          static_cast<void*>(w->step), static_cast<void*>(w->value_), static_cast<void*>(w->attributes)})
        if (ifc)
            XObjectRelease(ifc);
    if (w->value)
        ExoFree(w->type, w->value);
    FreeHeap(w, sizeof(AttrWrap));
}

void WrapReference(void* data, int flag)
{
    if (!flag)
        FreeWrap(static_cast<AttrWrap*>(data));
}

void WrapFreeArm(void* w)
{
    FreeWrap(static_cast<AttrWrap*>(w));
}

// Refreshes the copy from the attribute.
void Pull(AttrWrap* w)
{
    IZtAttributes* a = w->attributes;
    const uint32_t i = static_cast<uint32_t>(w->index);
    switch (w->access) {
    case EXOKIND_INTEGER: {
        int32_t v = 0;
        if (!ZT_FAILED(a->table->GetInt(a, i, &v)))
            w->type->modify(w->type, w->value, EXOOP_RAW, &v);
        break;
    }
    case EXOKIND_FLOAT: {
        double v = 0.0;
        if (!ZT_FAILED(a->table->GetFlt(a, i, &v)))
            w->type->modify(w->type, w->value, EXOOP_RAW, &v);
        break;
    }
    case EXOKIND_STRING: {
        char buffer[512] = "";
        if (!ZT_FAILED(a->table->GetString(a, i, buffer, sizeof(buffer))))
            w->type->modify(w->type, w->value, EXOOP_RAW, buffer);
        break;
    }
    default: {
        void* object = nullptr;
        if (!ZT_FAILED(a->table->Value(a, i, &object, 0)) && object) {
            w->type->modify(w->type, w->value, EXOOP_RAW, object);
            XObjectRelease(object);
        }
        break;
    }
    }
}

// Writes the copy back to the attribute when the wrapper is writable.
void Push(AttrWrap* w)
{
    if (!(w->flags & EXOWRAP_WRITABLE))
        return;
    IZtAttributes* a = w->attributes;
    const uint32_t i = static_cast<uint32_t>(w->index);
    void* raw = RawOf(w->type, w->value);
    switch (w->access) {
    case EXOKIND_INTEGER:
        a->table->SetInt(a, i, *static_cast<int32_t*>(raw));
        break;
    case EXOKIND_FLOAT:
        a->table->SetFlt(a, i, *static_cast<double*>(raw));
        break;
    case EXOKIND_STRING:
        a->table->SetString(a, i, static_cast<char*>(raw));
        break;
    default: {
        void* object = nullptr;
        if (!ZT_FAILED(a->table->Value(a, i, &object, 1)) && object) {
            auto* v = static_cast<IZtValue*>(object);
            v->table->Copy(v, raw);
            XObjectRelease(object);
        }
        break;
    }
    }
}

template <class Fn>
ZTresult Pulled(void* self, Fn&& fn)
{
    return CkptBoundary([&] {
        AttrWrap* w = WrapOf(self);
        Pull(w);
        return fn(w);
    });
}

template <class Fn>
ZTresult PulledPushed(void* self, bool pull, Fn&& fn)
{
    return CkptBoundary([&] {
        AttrWrap* w = WrapOf(self);
        if (pull)
            Pull(w);
        const ZTresult code = fn(w);
        if (!ZT_FAILED(code))
            Push(w);
        return code;
    });
}

ZTresult Wrap_Clone(void* self, void** out) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->value_->table->Clone(w->value_, out); });
}

ZTresult Wrap_Copy(void* self, void* source) noexcept
{
    return PulledPushed(self, true, [&](AttrWrap* w) { return w->value_->table->Copy(w->value_, source); });
}

ZTresult Wrap_Compare(void* self, void* other, int32_t* order) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->value_->table->Compare(w->value_, other, order); });
}

int32_t Wrap_Type(void* self) noexcept
{
    return Pulled(self,
                  [&](AttrWrap* w) { return static_cast<ZTresult>(w->value_->table->Type(w->value_)); });
}

ZTresult Wrap_GetInt(void* self, int32_t* out) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->value_->table->GetInt(w->value_, out); });
}

ZTresult Wrap_SetInt(void* self, int32_t value) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->value_->table->SetInt(w->value_, value); });
}

ZTresult Wrap_GetFlt(void* self, double* out) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->value_->table->GetFlt(w->value_, out); });
}

ZTresult Wrap_SetFlt(void* self, double value) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->value_->table->SetFlt(w->value_, value); });
}

ZTresult Wrap_GetString(void* self, char* buffer, int32_t size) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->value_->table->GetString(w->value_, buffer, size); });
}

ZTresult Wrap_SetString(void* self, const char* text) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->value_->table->SetString(w->value_, text); });
}

void* Wrap_RawValue(void* self) noexcept
{
    void* raw = nullptr;
    Pulled(self, [&](AttrWrap* w) {
        raw = w->value_->table->RawValue(w->value_);
        return ZTe_OK;
    });
    return raw;
}

ZTresult Wrap_Step(void* self, int32_t count) noexcept
{
    return PulledPushed(self, true, [&](AttrWrap* w) { return w->step->table->Step(w->step, count); });
}

int32_t Wrap_Detent(void* self) noexcept
{
    AttrWrap* w = WrapOf(self);
    return w->step->table->Detent(w->step);
}

ZTresult Wrap_StepUnused5(void* self) noexcept
{
    return PulledPushed(self, true, [&](AttrWrap* w) { return w->step->table->Unused5(w->step); });
}

ZTresult Wrap_StepUnused6(void* self) noexcept
{
    return PulledPushed(self, true, [&](AttrWrap* w) { return w->step->table->Unused6(w->step); });
}

ZTresult Wrap_StepUnused7(void* self) noexcept
{
    return PulledPushed(self, true, [&](AttrWrap* w) { return w->step->table->Unused7(w->step); });
}

ZTresult Wrap_Write(void* self, void* stream) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->stream->table->Write(w->stream, stream); });
}

ZTresult Wrap_Read(void* self, void* stream) noexcept
{
    return PulledPushed(self, false, [&](AttrWrap* w) { return w->stream->table->Read(w->stream, stream); });
}

ZTresult Wrap_RawEncode(void* self, char* buffer, int32_t size) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->rawText->table->Encode(w->rawText, buffer, size); });
}

ZTresult Wrap_RawDecode(void* self, const char* text) noexcept
{
    return PulledPushed(self, false,
                        [&](AttrWrap* w) { return w->rawText->table->Decode(w->rawText, text); });
}

ZTresult Wrap_TextEncode(void* self, char* buffer, int32_t size) noexcept
{
    return Pulled(self, [&](AttrWrap* w) { return w->text->table->Encode(w->text, buffer, size); });
}

ZTresult Wrap_TextDecode(void* self, const char* text) noexcept
{
    return PulledPushed(self, false, [&](AttrWrap* w) { return w->text->table->Decode(w->text, text); });
}

IZtValueTable s_wrapValue = {nullptr,      nullptr,        nullptr,        Wrap_Clone,   Wrap_Copy,
                             Wrap_Compare, Wrap_Type,      Wrap_GetInt,    Wrap_SetInt,  Wrap_GetFlt,
                             Wrap_SetFlt,  Wrap_GetString, Wrap_SetString, Wrap_RawValue};
IZtValueStepTable s_wrapStep = {nullptr,     nullptr,          nullptr,          Wrap_Step,
                                Wrap_Detent, Wrap_StepUnused5, Wrap_StepUnused6, Wrap_StepUnused7};
IZtValueStreamTable s_wrapStream = {nullptr, nullptr, nullptr, Wrap_Write, Wrap_Read};
IZtValueTextTable s_wrapRawText = {nullptr, nullptr, nullptr, Wrap_RawEncode, Wrap_RawDecode};
IZtValueTextTable s_wrapText = {nullptr, nullptr, nullptr, Wrap_TextEncode, Wrap_TextDecode};

} // namespace

// --- Internal ---------------------------------------------------------------

void UmathAttribObjectsSetup()
{
    XCOMDefineObject("attr.wrap", WrapReference);
    XCOMAddInterface("attr.wrap", g_umathGuids.value, &s_wrapValue);
    XCOMAddInterface("attr.wrap", g_umathGuids.step, &s_wrapStep);
    XCOMAddInterface("attr.wrap", g_umathGuids.stream, &s_wrapStream);
    XCOMAddInterface("attr.wrap", g_umathGuids.rawText, &s_wrapRawText);
    XCOMAddInterface("attr.wrap", g_umathGuids.text, &s_wrapText);
    XCOMDefineObject("dynattributes", DynReference);
    XCOMAddInterface("dynattributes", g_umathGuids.attributes, &s_dynTable);
    XCOMDefineObject("ordvaluearray", ListReference);
    XCOMAddInterface("ordvaluearray", g_umathGuids.array, &s_arrayTable);
}

void* UmathAttrWrapCreate(ExoType* type, IZtAttributes* a, int index, int writable, int access)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* w = static_cast<AttrWrap*>(StdAlloc(sizeof(AttrWrap)));
        CkptArm1(0, WrapFreeArm, w);
        w->type = type;
        w->flags = writable ? EXOWRAP_WRITABLE : 0;
        w->index = index;
        w->access = access;
        w->attributes = static_cast<IZtAttributes*>(XObjectAddRef(a));
        w->value = ExoAlloc(type);
        if (!w->value)
            CkptRecover(ZTe_OUTOFMEMORY);
        w->value_ = static_cast<IZtValue*>(ExoWrapValue(type, w->value, w->flags));
        if (!w->value_)
            CkptRecover(ZTe_FAILED);
        w->step = static_cast<IZtValueStep*>(XObjectMorph(w->value_, g_umathGuids.step));
        w->stream = static_cast<IZtValueStream*>(XObjectMorph(w->value_, g_umathGuids.stream));
        w->rawText = static_cast<IZtValueText*>(XObjectMorph(w->value_, g_umathGuids.rawText));
        w->text = static_cast<IZtValueText*>(XObjectMorph(w->value_, g_umathGuids.text));
        void* object = XObjectAllocate("attr.wrap", w, g_umathGuids.value);
        if (!object)
            CkptRecover(ZTe_FAILED);
        return object;
    });
}

// --- Exported ---------------------------------------------------------------

void* DynAttrSubAlloc(void* outer)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* list = static_cast<DynList*>(StdAlloc(sizeof(DynList)));
        CkptArm2PS(0, StdFreeArm, list, sizeof(DynList));
        list->outer = outer;
        void* object = XObjectSubAllocate("dynattributes", list, outer, g_umathGuids.attributes);
        if (!object)
            CkptRecover(ZTe_FAILED);
        return object;
    });
}

ZTresult DynAttrAddAttribute(void* dynamic, const char* name, const char* typeName, int* index)
{
    DynList* list = DynOf(dynamic);
    if (!list || !name)
        return ZTe_INVALIDARG;
    for (uint32_t i = 0; i < list->entries.count; ++i) {
        DynEntry* e = OrdAt<DynEntry>(&list->entries, i);
        if (strcmp(e->name, name) == 0) {
            if (index)
                *index = static_cast<int>(i);
            return typeName && strcmp(e->type->name, typeName) == 0 ? ZTe_OK : ZTe_FAILED;
        }
    }
    return CkptBoundary([&] {
        const uint32_t i = AddEntry(list, name, typeName);
        if (index)
            *index = static_cast<int>(i);
        return ZTe_OK;
    });
}

int DynAttrMimic(void* dynamic, void* attributes)
{
    return CkptInner<int>(0, [&] {
        DynList* list = DynOf(dynamic);
        if (!list)
            CkptRecover(ZTe_INVALIDARG);
        auto* a = static_cast<IZtAttributes*>(attributes ? XObjectQuery(attributes, g_umathGuids.attributes)
                                                         : nullptr);
        CkptArm1(1, ReleaseArm, a);
        OrdFreeAll(&list->entries, FreeEntry);
        const int count = a ? AttribIDCount(a) : 0;
        for (int i = 0; i < count; ++i) {
            const char* name = AttribIDName(a, i);
            const char* typeName = AttribIDTypeName(a, i);
            if (!name || !typeName)
                CkptRecover(ZTe_FAILED);
            CkptInnerVoid([&] { AddEntry(list, name, typeName); });
        }
        return 1;
    });
}

void* ValueArrayFromOrd(const char* typeName, OrdArray* array)
{
    ExoType* type = typeName ? ExoTypeLookup(0, typeName) : nullptr;
    return CkptInner<void*>(nullptr, [&] {
        if (!type)
            CkptRecover(ZTe_NOTFOUND);
        auto* list = static_cast<ValueList*>(StdAlloc(sizeof(ValueList)));
        CkptArm2PS(0, StdFreeArm, list, sizeof(ValueList));
        list->type = type;
        void* object = XObjectAllocate("ordvaluearray", list, g_umathGuids.array);
        if (!object)
            CkptRecover(ZTe_FAILED);
        if (array) {
            list->values = *array;
            OrdInit(array);
        }
        return object;
    });
}
