// font_object.cpp -- outline font objects: font ids, the exported
// operations, the installed-font list and the helpers the kinds share.
//
// An OFont is the common record at the head of each kind's record; the kind
// fills in its destroy, build and width functions. The installed-font list is
// the text library's (one enumeration for the whole engine), copied into
// engine strings.
#include <limits.h>
#include <string.h>

#include <lingra/font.h>
#include <lingra/lang.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "font_internal.h"

namespace font {

void Fail(int line, ZTresult code)
{
    DBfail(FONT_SOURCE, line, "", "");
    Raise(code);
}

void Raise(ZTresult code)
{
    CkptRecover(code);
    // With no frame open the raise returns; every caller runs inside a frame
    // of the font code, so this is not reached.
    panic("font: failure raised outside a checkpoint frame");
}

const char* ParseInt(const char* text, int* value)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (*p < '0' || *p > '9')
        return nullptr;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return nullptr;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return nullptr;
    *value = static_cast<int>(v);
    return p;
}

char* CopyUpTo(const char* text, char stop, size_t limit)
{
    size_t n = 0;
    while (text[n] && text[n] != stop && n < limit)
        ++n;
    char* copy = static_cast<char*>(StdAlloc(n + 1));
    memcpy(copy, text, n);
    return copy;
}

namespace {

void DestroyArm(void* font)
{
    OFontDestroy(static_cast<OFont*>(font));
}

} // namespace

OFont* NewFont(size_t size, void (*destroy)(OFont*),
               int (*buildChar)(OFont*, int, OFontLineFunc, OFontCurveFunc, void*),
               int (*charWidth)(OFont*, int), int winding)
{
    auto* font = static_cast<OFont*>(StdAlloc(size));
    font->destroy = destroy;
    font->buildChar = buildChar;
    font->charWidth = charWidth;
    font->winding = winding;
    CkptArm1(0, DestroyArm, font);
    return font;
}

namespace {

// The failure action of KeepNames: drops what the completion set and puts
// the kept names back.
void ReturnNames(void* data)
{
    auto* kept = static_cast<KeptNames*>(data);
    StringFree(kept->font->name);
    StringFree(kept->font->cacheName);
    CkptAssignPtr(reinterpret_cast<void**>(&kept->font->name), kept->name);
    CkptAssignPtr(reinterpret_cast<void**>(&kept->font->cacheName), kept->cacheName);
}

} // namespace

void KeepNames(OFont* font, KeptNames* kept)
{
    kept->font = font;
    kept->name = font->name;
    kept->cacheName = font->cacheName;
    font->name = nullptr;
    font->cacheName = nullptr;
    CkptArm1(0, ReturnNames, kept);
}

void DropNames(KeptNames* kept)
{
    StringFree(kept->name);
    StringFree(kept->cacheName);
    kept->name = nullptr;
    kept->cacheName = nullptr;
}

} // namespace font

namespace {

int CompareEntries(const void* a, const void* b)
{
    return LingraCompare(static_cast<const OFontListEntry*>(a)->name,
                         static_cast<const OFontListEntry*>(b)->name);
}

void FreeListArm(void* list)
{
    OFontFreeList(static_cast<OrdArray*>(list));
}

} // namespace

extern "C" {

OFont* OFontLoad(const char* id)
{
    if (!id)
        return nullptr;
    return CkptInner<OFont*>(nullptr, [&]() -> OFont* {
        if (strncmp(id, "@P:", 3) == 0)
            return font::Type1OpenId(id);
        if (strncmp(id, "@T:", 3) == 0)
            return font::SystemOpenId(id);
        if (strcmp(id, "@T") == 0)
            return font::SystemOpenDialog();
        return font::Type1OpenPath(id);
    });
}

void OFontDestroy(OFont* font)
{
    if (!font)
        return;
    StringFree(font->name);
    StringFree(font->cacheName);
    font->name = nullptr;
    font->cacheName = nullptr;
    font->destroy(font);
}

const char* OFontName(OFont* font)
{
    return font->name ? font->name : "";
}

const char* OFontCacheName(OFont* font)
{
    return font->cacheName;
}

int OFontWinding(OFont* font)
{
    return font->winding;
}

int OFontBuildChar(OFont* font, int code, OFontLineFunc line, OFontCurveFunc curve, void* user)
{
    return font->buildChar(font, code, line, curve, user);
}

int OFontCharWidth(OFont* font, int code)
{
    return font->charWidth ? font->charWidth(font, code) : 0;
}

int OFontGetList(int kind, OrdArray* list)
{
    if (kind != 1)
        return 0;
    return CkptInner(0, [&] {
        OrdInit(list);
        CkptArm1(0, FreeListArm, list);
        const int count = LingraFontCount();
        for (int i = 0; i < count; ++i) {
            const char* name = LingraFontName(i);
            const char* cacheName = LingraFontCacheName(i);
            if (!name || !cacheName)
                break; // the text library's list went away meanwhile
            CkptInnerVoid([&] {
                auto* entry = static_cast<OFontListEntry*>(StdAlloc(sizeof(OFontListEntry)));
                CkptArm2PS(0, StdFreeArm, entry, sizeof(OFontListEntry));
                entry->name = StringCopy(name);
                CkptArm1(0, StringFreeArm, entry->name);
                entry->cacheName = StringCopy(cacheName);
                CkptArm1(0, StringFreeArm, entry->cacheName);
                OrdAppend(list, entry);
            });
        }
        OrdSort(list, CompareEntries);
        return static_cast<int>(list->count);
    });
}

void OFontFreeList(OrdArray* list)
{
    for (uint32_t i = 0; i < list->count; ++i) {
        auto* entry = static_cast<OFontListEntry*>(list->items[i]);
        StringFree(entry->name);
        StringFree(entry->cacheName);
        FreeHeap(entry, sizeof(OFontListEntry));
    }
    OrdFree(list);
}

} // extern "C"
