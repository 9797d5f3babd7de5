// image_attr.cpp -- the attribute list every image owns ("image.attributes",
// an IZtAttributes object made as a sub-object of its image), and the
// attribute operations on any image.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/imageattr.h>
#include <sollum/ord.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "image_internal.h"

namespace {

struct AttrEntry
{
    char* name;
    ExoType* type;
    void* value;
};

struct AttrList
{
    OrdArray entries;
};

inline AttrList* ListOf(void* self)
{
    return static_cast<AttrList*>(XObjectPtr(self));
}

void FreeEntry(void* raw)
{
    auto* e = static_cast<AttrEntry*>(raw);
    if (e->value)
        ExoFree(e->type, e->value);
    StringFree(e->name);
    FreeHeap(e, sizeof(AttrEntry));
}

void ListRef(void* data, int flag)
{
    if (flag)
        return;
    auto* l = static_cast<AttrList*>(data);
    OrdFreeAll(&l->entries, FreeEntry);
    FreeHeap(l, sizeof(AttrList));
}

AttrEntry* EntryAt(void* self, uint32_t index)
{
    AttrList* l = ListOf(self);
    return index < l->entries.count ? static_cast<AttrEntry*>(l->entries.items[index]) : nullptr;
}

int32_t Kind(const AttrEntry* e)
{
    const intptr_t k = e->type->query(e->type, e->value, EXOOP_KIND, nullptr);
    return (k >= EXOKIND_INTEGER && k <= EXOKIND_STRING) ? static_cast<int32_t>(k) : EXOKIND_OTHER;
}

// Runs fn on a value object over the entry's raw value.
template <class Fn>
ZTresult WithValue(void* self, uint32_t index, Fn fn) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        AttrEntry* e = EntryAt(self, index);
        if (!e)
            return ZTe_OUTOFBOUNDS;
        void* value = ExoValueToExport(e->type, e->value, 1);
        if (!value)
            CkptRecover(ZTe_FAILED);
        CkptArm1(1, [](void* v) { XObjectRelease(v); }, value);
        return fn(value, static_cast<IZtValue*>(value)->table);
    });
}

int32_t AttrCount(void* self)
{
    return static_cast<int32_t>(ListOf(self)->entries.count);
}

ZTresult AttrName(void* self, uint32_t index, const char** name)
{
    AttrEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    *name = e->name;
    return ZTe_OK;
}

ZTresult AttrLookup(void* self, const char* name, uint32_t* index)
{
    AttrList* l = ListOf(self);
    for (uint32_t i = 0; i < l->entries.count; ++i) {
        if (strcmp(static_cast<AttrEntry*>(l->entries.items[i])->name, name) == 0) {
            *index = i;
            return ZTe_OK;
        }
    }
    return ZTe_NOTFOUND;
}

ZTresult AttrType(void* self, uint32_t index, int32_t* kind)
{
    AttrEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    *kind = Kind(e);
    return ZTe_OK;
}

ZTresult AttrTypeName(void* self, uint32_t index, const char** name)
{
    AttrEntry* e = EntryAt(self, index);
    if (!e)
        return ZTe_OUTOFBOUNDS;
    *name = e->type->name;
    return ZTe_OK;
}

const void* AttrHints(void*, uint32_t)
{
    return nullptr;
}

ZTresult AttrValue(void* self, uint32_t index, void** out, int32_t writable) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        AttrEntry* e = EntryAt(self, index);
        if (!e)
            return ZTe_OUTOFBOUNDS;
        *out = ExoValueToExport(e->type, e->value, writable);
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult AttrGetInt(void* self, uint32_t index, int32_t* out)
{
    return WithValue(self, index, [&](void* v, const IZtValueTable* t) { return t->GetInt(v, out); });
}

ZTresult AttrSetInt(void* self, uint32_t index, int32_t value)
{
    return WithValue(self, index, [&](void* v, const IZtValueTable* t) { return t->SetInt(v, value); });
}

ZTresult AttrGetFlt(void* self, uint32_t index, double* out)
{
    return WithValue(self, index, [&](void* v, const IZtValueTable* t) { return t->GetFlt(v, out); });
}

ZTresult AttrSetFlt(void* self, uint32_t index, double value)
{
    return WithValue(self, index, [&](void* v, const IZtValueTable* t) { return t->SetFlt(v, value); });
}

ZTresult AttrGetString(void* self, uint32_t index, char* buffer, int32_t size)
{
    return WithValue(self, index, [&](void* v, const IZtValueTable* t) { return t->GetString(v, buffer, size); });
}

ZTresult AttrSetString(void* self, uint32_t index, const char* text)
{
    return WithValue(self, index, [&](void* v, const IZtValueTable* t) { return t->SetString(v, text); });
}

IZtAttributesTable s_attrTable = {nullptr,    nullptr,    nullptr,    AttrCount,  AttrName,    AttrLookup,
                                  AttrType,   AttrTypeName, AttrHints, AttrValue, AttrGetInt, AttrSetInt,
                                  AttrGetFlt, AttrSetFlt, AttrGetString, AttrSetString};

void FreeListArm(void* l)
{
    FreeHeap(l, sizeof(AttrList));
}

} // namespace

void ImageAttrDefine(void)
{
    XCOMDefineObject("image.attributes", ListRef);
    XCOMAddInterface("image.attributes", g_imageGuids.attributes, &s_attrTable);
}

void* ImageAttrListCreate(void* outer)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* l = static_cast<AttrList*>(StdAlloc(sizeof(AttrList)));
        CkptArm1(0, FreeListArm, l);
        return XObjectSubAllocate("image.attributes", l, outer, g_imageGuids.attributes);
    });
}

void ImageAttrListRelease(void* list)
{
    if (list)
        XObjectRelease(list);
}

ZTresult ImageAttrListAdd(void* list, const char* name, const char* typeName, uint32_t* index)
{
    if (!list || !name || !typeName)
        return ZTe_INVALIDARG;
    if (AttrLookup(list, name, index) == ZTe_OK)
        return ZTe_OK; // a present name keeps its entry, index and type
    ExoType* type = ExoTypeLookup(0, typeName);
    if (!type)
        return ZTe_NOTFOUND;
    AttrList* l = ListOf(list);
    auto* e = static_cast<AttrEntry*>(StdAlloc(sizeof(AttrEntry)));
    CkptArm2PS(0, StdFreeArm, e, sizeof(AttrEntry));
    e->type = type;
    e->name = StringCopy(name);
    CkptArm1(0, StringFreeArm, e->name);
    e->value = ExoAlloc(type);
    if (!e->value)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm2(0, [](void* t, void* v) { ExoFree(static_cast<ExoType*>(t), v); }, type, e->value);
    if (!OrdAppend(&l->entries, e))
        CkptRecover(ZTe_OUTOFMEMORY);
    *index = l->entries.count - 1;
    return ZTe_OK;
}

void* ImageAttrListQuery(void* list)
{
    return list ? XObjectAddRef(list) : nullptr;
}

// ---- the attribute operations --------------------------------------------

namespace {

thread_local char t_text[IMAGE_ATTR_TEXT];

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

inline void Raise(ZTresult code)
{
    if (ZT_FAILED(code))
        CkptRecover(code);
}

} // namespace

int ImageAddAttribute(void* image, const char* name, const char* typeName, const void* value)
{
    if (!value)
        return -1;
    return CkptGuard(-1, [&]() -> int {
        void* attrs = XObjectMorph(image, g_imageGuids.attributes);
        CkptArm1(1, ReleaseArm, attrs);
        const IZtAttributesTable* at = static_cast<IZtAttributes*>(attrs)->table;
        uint32_t index = 0;
        if (void* w = XObjectQuery(image, g_imageGuids.indexWrite)) {
            CkptArm1(1, ReleaseArm, w);
            Raise(static_cast<IZtIndexImageWrite*>(w)->table->AddAttribute(w, name, typeName, &index));
        } else if (void* lw = XObjectQuery(image, g_imageGuids.layeredWrite)) {
            // The writable layered interface adds attributes in its slot 7.
            CkptArm1(1, ReleaseArm, lw);
            using AddFn = ZTresult (*)(void*, const char*, const char*, uint32_t*);
            Raise(reinterpret_cast<AddFn>(ZT_SLOT(lw, 7))(lw, name, typeName, &index));
        } else {
            void* iw = XObjectMorph(image, g_imageGuids.write);
            CkptArm1(1, ReleaseArm, iw);
            Raise(static_cast<IZtImageWrite*>(iw)->table->AddAttribute(iw, name, typeName, &index));
        }
        int32_t kind = 0;
        Raise(at->Type(attrs, index, &kind));
        switch (kind) {
        case EXOKIND_INTEGER:
            Raise(at->SetInt(attrs, index, *static_cast<const int*>(value)));
            break;
        case EXOKIND_FLOAT:
            Raise(at->SetFlt(attrs, index, *static_cast<const double*>(value)));
            break;
        case EXOKIND_STRING:
            Raise(at->SetString(attrs, index, static_cast<const char*>(value)));
            break;
        default:
            break;
        }
        return static_cast<int>(index);
    });
}

int ImageFindAttribute(void* image, const char* name, const char* typeName, void* out)
{
    return CkptGuard(-1, [&]() -> int {
        void* attrs = XObjectMorph(image, g_imageGuids.attributes);
        CkptArm1(1, ReleaseArm, attrs);
        const IZtAttributesTable* at = static_cast<IZtAttributes*>(attrs)->table;
        uint32_t index = 0;
        if (at->Lookup(attrs, name, &index) != ZTe_OK)
            return -1;
        int32_t kind = 0;
        Raise(at->Type(attrs, index, &kind));
        if (typeName) {
            const char* own = nullptr;
            Raise(at->TypeName(attrs, index, &own));
            if (!own || strcmp(own, typeName) != 0)
                return -1;
        }
        switch (kind) {
        case EXOKIND_INTEGER: {
            int32_t v = 0;
            Raise(at->GetInt(attrs, index, &v));
            *static_cast<int*>(out) = v;
            break;
        }
        case EXOKIND_FLOAT:
            Raise(at->GetFlt(attrs, index, static_cast<double*>(out)));
            break;
        case EXOKIND_STRING:
            Raise(at->GetString(attrs, index, t_text, IMAGE_ATTR_TEXT));
            *static_cast<const char**>(out) = t_text;
            break;
        default:
            break;
        }
        return static_cast<int>(index);
    });
}
