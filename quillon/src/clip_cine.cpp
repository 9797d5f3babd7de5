// clip_cine.cpp -- image sub-scenes: image files loaded as small scenes
// of root type "mediaClip" holding one clip, attached to a main scene that
// refers to the clip; the "$ImageCine" saver that writes a sub-scene's
// edited image back to its file; and the editing of a clip's image.
#include <string.h>

#include <algorithm>
#include <string>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/xcom.h>

#include <zthost.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/clip.h>
#include <quillon/item.h>
#include <quillon/itemiface.h>
#include <quillon/itemtype.h>

#include "clip_internal.h"

namespace {

constexpr const char* kFormat = "$ImageCine";
constexpr uint32_t kCueTag = 0x43554520u; // 'CUE '

ServerRecord* s_saver;

// The first item of type code 2 of the scene, or null.
CineItem* SceneClip(Cinema* scene)
{
    return CineItemCount(scene, CLIP_TYPE_MEDIA) > 0 ? CineItemByIndex(scene, CLIP_TYPE_MEDIA, 0) : nullptr;
}

void SetText(CineAction* action, CineItem* item, const char* channel, const char* text)
{
    if (!CineActionSetString(action, item, ClipChannel(item, channel), text))
        CkptRecover(ZTe_FAILED);
}

// Stores the image (or null) as the value of the clip's "imageStack" channel.
void StoreImage(CineAction* action, CineItem* item, void* image)
{
    ExoType* type = ExoTypeLookup(0, "image");
    if (!type)
        CkptRecover(ZTe_NOTFOUND);
    void* value = ExoAlloc(type);
    CkptArm1(0, [](void* v) { ExoFree(ExoTypeLookup(0, "image"), v); }, value);
    type->modify(type, value, EXOOP_RAW, image);
    if (!CineActionSetCustom(action, item, ClipChannel(item, "imageStack"), value))
        CkptRecover(ZTe_FAILED);
}

// --- The "$ImageCine" saver ---------------------------------------------------------------------

// The scene of a scene object (null for any other object).
Cinema* SceneOfObject(void* object)
{
    const ZtGUID* guid = GUIDLookup("scene");
    void* ifc = object && guid ? XObjectQuery(object, guid) : nullptr;
    if (!ifc)
        return nullptr;
    auto* scene = XObjectIsType(ifc, "scene") ? static_cast<Cinema*>(XObjectPtr(ifc)) : nullptr;
    XObjectRelease(ifc);
    return scene;
}

ZTresult SVerify(void*, void*, void*) noexcept
{
    return ZTe_OK;
}

ZTresult SSave(void*, void* object, const char* path, void* monitor) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        Cinema* scene = SceneOfObject(object);
        CineItem* clip = scene ? SceneClip(scene) : nullptr;
        if (!clip)
            return ZTe_NOTFOUND;
        CineAction* setup = CineActionGetDefault(scene, kClipSetupAction);
        const int32_t format = CineItemLookupChannel(clip, "format");
        const int32_t stack = CineItemLookupChannel(clip, "imageStack");
        if (!setup || format < 0 || stack < 0)
            return ZTe_FAILED;
        void* image = CineActionValueCust(setup, clip, stack);
        if (!image)
            return ZTe_NOTFOUND;
        const std::string name = ClipActionText(setup, clip, "format");
        if (!ImageSave(image, name.empty() ? nullptr : name.c_str(), path, monitor))
            return ZTe_FAILED;
        SetText(setup, clip, "filename", path);
        return ZTe_OK;
    });
}

IZtSaverTable s_saverTable = {nullptr, nullptr, nullptr, SVerify, SSave};

void* CreateSaver(void*)
{
    return CkptInner<void*>(nullptr, [] {
        const ZtGUID* guid = GUIDLookup(ZT_GUID_SAVER);
        if (!XCOMSetPacket("saver.imagecine", 0, nullptr, nullptr)) {
            XCOMDefineObject("saver.imagecine", nullptr);
            XCOMAddInterface("saver.imagecine", guid, &s_saverTable);
        }
        return XObjectAllocate("saver.imagecine", nullptr, guid);
    });
}

// The scene services' clip load: the file as a still in an image
// sub-scene of the scene.
CineItem* LoadHook(Cinema* scene, const char* path, int still, int option)
{
    return ImageCinemaLoad(scene, path, still, option);
}

} // namespace

// The clip an item stands for: itself in an image sub-scene, else the item
// its reference chain ends at.
CineItem* ClipRefItem(CineItem* item)
{
    if (!item || CinemaItemRootType(CineItemContext(item)) == CLIP_TYPE_MEDIA)
        return item;
    CineItem* referred = CineItemReference(item);
    return referred ? referred : item;
}

void ClipCineRegister()
{
    if (!XCOMSetPacket("saver.imagecine", 0, nullptr, nullptr)) {
        XCOMDefineObject("saver.imagecine", nullptr);
        XCOMAddInterface("saver.imagecine", GUIDLookup(ZT_GUID_SAVER), &s_saverTable);
    }
    s_saver = HostAddBuiltIn("saver", kFormat, CreateSaver, nullptr);
    if (!s_saver)
        CkptRecover(ZTe_STARTUP);
    HostAddTag(s_saver, "server.username", "Image Scene");
    HostAddTag(s_saver, "saver.outClass", "scene2");
    IZtItemSetImageLoadHook(LoadHook);
}

void ClipCineUnregister()
{
    IZtItemSetImageLoadHook(nullptr);
    if (s_saver)
        ServerRemove(s_saver);
    s_saver = nullptr;
}

extern "C" {

CineItem* ImageCinemaLoad(Cinema* scene, const char* fileName, int still, int)
{
    if (!scene || !fileName)
        return nullptr;
    return CkptInner<CineItem*>(nullptr, [&]() -> CineItem* {
        const int count = CineSubCinemaCount(scene, CLIP_TYPE_MEDIA);
        for (int i = 0; i < count; ++i) {
            Cinema* sub = CineSubCinemaByIndex(scene, CLIP_TYPE_MEDIA, i);
            const char* name = sub ? CinemaFilename(sub) : nullptr;
            CineItem* clip = name && strcmp(name, fileName) == 0 ? SceneClip(sub) : nullptr;
            if (clip)
                return CineItemLocalize(scene, clip);
        }
        const char* format = nullptr;
        if (still) {
            format = ImageRecognizeFormat(fileName);
            if (!format)
                return nullptr;
        }
        Cinema* sub = CinemaCreate(CLIP_TYPE_MEDIA);
        if (!sub)
            CkptRecover(ZTe_FAILED);
        CkptArm1(0, [](void* s) { CinemaDestroy(static_cast<Cinema*>(s)); }, sub);
        CineAction* setup = CineActionGetDefault(sub, kClipSetupAction);
        CineItem* item = CineItemCreate(sub, still ? ClipStillType() : ClipSequenceType());
        if (!item || !setup)
            CkptRecover(ZTe_FAILED);
        if (still) {
            SetText(setup, item, "filename", fileName);
            SetText(setup, item, "format", format);
        } else {
            SetText(setup, item, "pattern", fileName);
        }
        CineItemInvalidateName(item);
        CinemaSetFileFormat(sub, kFormat);
        CinemaSetFilename(sub, fileName);
        if (!CineSubCinemaAdd(scene, sub, 1))
            CkptRecover(ZTe_FAILED);
        CinemaChanged(sub, 0);
        return CineItemLocalize(scene, item);
    });
}

CineItem* ImageCinemaAdd(Cinema* scene, const char* fileName, int still, int option)
{
    return ImageCinemaLoad(scene, fileName, still, option);
}

Cinema* ClipRefSubCinema(CineItem* item)
{
    if (!item)
        return nullptr;
    Cinema* own = CineItemContext(item);
    if (CinemaItemRootType(own) == CLIP_TYPE_MEDIA)
        return own;
    CineItem* last = item;
    for (CineItem* s = CineItemSource(item); s && s != last; s = CineItemSource(s))
        last = s;
    CineItem* referred = CineItemReference(last);
    return referred ? CineItemContext(referred) : nullptr;
}

CineAction* ClipEditAction(CineItem* item)
{
    CineItem* clip = ClipRefItem(item);
    return clip ? CineActionGetDefault(CineItemContext(clip), kClipSetupAction) : nullptr;
}

void* ClipImageEdit(CineAction* action, CineItem* item, CineEval* eval, void* monitor, int create)
{
    if (!item)
        return nullptr;
    return CkptInner<void*>(nullptr, [&]() -> void* {
        CineItem* clip = ClipRefItem(item);
        CineAction* edit = ClipEditAction(item);
        if (!edit)
            return nullptr;
        void* current = CineActionValueCust(edit, clip, ClipChannel(clip, "imageStack"));
        if (!create)
            return current;
        const bool sequence = CineItemType(clip) == ClipSequenceType();
        std::string file, atFrame;
        bool missing = false;
        ImageMetrics* metrics = nullptr;
        std::string metricsBlock;
        if (!sequence) {
            file = ClipActionText(action ? action : edit, clip, "filename");
            if (current)
                return current;
        } else {
            metricsBlock.assign(sizeof(ImageMetrics), '\0');
            metrics = reinterpret_cast<ImageMetrics*>(metricsBlock.data());
            VideoClipMetrics(eval, item, metrics);
            char* frameName = nullptr;
            char* resolved = VideoSeqActualFilename(eval, item, &frameName);
            file = resolved ? resolved : "";
            atFrame = frameName ? frameName : "";
            StringFree(resolved);
            StringFree(frameName);
            missing = file != atFrame;
            if (void* edited = atFrame.empty() ? nullptr : IEditCacheBaseImage(atFrame.c_str(), nullptr)) {
                StoreImage(edit, clip, edited);
                return edited;
            }
        }
        if (file.empty())
            return nullptr;
        void* image = ImageCacheBaseImage(file.c_str(), nullptr);
        image = image ? XObjectAddRef(image) : ImageLoad(file.c_str(), monitor);
        if (!image)
            return nullptr;
        CkptArm1(1, [](void* i) { XObjectRelease(i); }, image);
        if (missing && !atFrame.empty()) {
            void* from = IEditCacheBaseImage(file.c_str(), nullptr);
            void* base = from ? from : image;
            const int format = metrics->format ? metrics->format & ~ZT_PIXFMT_INDEXED : ImageGetFormat(base) & ~ZT_PIXFMT_INDEXED;
            void* copy = ImageDuplicate(base, static_cast<PixelFormat>(format));
            CkptArm1(1, [](void* i) { XObjectRelease(i); }, copy);
            if (!ImageSave(copy, metrics->formatName[0] ? metrics->formatName : nullptr, atFrame.c_str(), monitor))
                CkptRecover(ZTe_FAILED);
        }
        if (XObjectQuery(image, g_clip.indexed)) {
            void* direct = ImageDuplicate(image, static_cast<PixelFormat>(ImageGetFormat(image) & ~ZT_PIXFMT_INDEXED));
            CkptArm1(1, [](void* i) { XObjectRelease(i); }, direct);
            image = direct;
        }
        Cinema* scene = CineItemContext(clip);
        const bool changed = CinemaHasChanged(scene) != 0;
        StoreImage(edit, clip, image);
        if (sequence) {
            const std::string pattern = ClipActionText(edit, clip, "pattern");
            const size_t n = std::min(atFrame.size(), sizeof(metrics->fileName) - 1);
            memcpy(metrics->fileName, atFrame.data(), n);
            metrics->fileName[n] = 0;
            IEditCacheSetImage(pattern.c_str(), atFrame.c_str(), image, metrics);
        }
        if (!changed)
            CinemaChanged(scene, 0);
        return CineActionValueCust(edit, clip, ClipChannel(clip, "imageStack"));
    });
}

void ClipImageSet(CineAction* action, CineItem* item, void* image)
{
    if (!item)
        return;
    CkptInnerVoid([&] {
        CineItem* clip = ClipRefItem(item);
        CineAction* edit = action ? action : ClipEditAction(item);
        StoreImage(edit, clip, image);
        const bool still = CineItemType(clip) == ClipStillType();
        const std::string name = ClipActionText(edit, clip, still ? "filename" : "pattern");
        ImageCacheInvalidate(name.c_str());
        ImageCacheMetricsInvalidate(name.c_str());
        CineItemSetTag(clip, kCueTag, nullptr);
    });
}

void ClipImageClear(CineAction* action, CineItem* item)
{
    ClipImageSet(action, item, nullptr);
}

} // extern "C"
