// image_attr.cpp -- the attribute list every image owns (a dynamic
// attribute list made as a sub-object of its image), and the attribute
// operations on any image.
#include <string.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/imageattr.h>
#include <sollum/ord.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "image_internal.h"

void* ImageAttrListCreate(void* outer)
{
    return DynAttrSubAlloc(outer);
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
    // A present name keeps its entry, index and type, whatever type is asked.
    const int present = AttribIDLookup(static_cast<IZtAttributes*>(list), name);
    if (present >= 0) {
        *index = static_cast<uint32_t>(present);
        return ZTe_OK;
    }
    int added = -1;
    const ZTresult r = DynAttrAddAttribute(list, name, typeName, &added);
    if (ZT_SUCCEEDED(r))
        *index = static_cast<uint32_t>(added);
    return r;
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
