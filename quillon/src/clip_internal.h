// clip_internal.h -- what the clip module's sources share: the module
// state, channel helpers and the makers of the filter objects.
#pragma once

#include <stdint.h>

#include <string>

#include <ztcom.h>

#include <sollum/imagecache.h>

#include <quillon/clip.h>
#include <quillon/item.h>

struct ClipState
{
    const ZtGUID* clipSource;
    const ZtGUID* indexed;
    const ZtGUID* evalFilter;
    const ZtGUID* imageFilter;
    const ZtGUID* metrics;
    void* sequenceSemaphore; // one folder listing at a time
    uint32_t nameTag;        // VideoSeqSetNameTag
    int cinemaKey;           // the cache listener's key on "cinema-db"
};

extern ClipState g_clip;

constexpr int32_t kClipSetupAction = 0;
constexpr int32_t kClipEditAction = 9;

// The item's channel of that name; raises ZTe_NOTFOUND when it has none.
int32_t ClipChannel(CineItem* item, const char* name);
// The codes of the still, sequence and blank types (-1 before the start).
int32_t ClipStillType();
int32_t ClipSequenceType();
int32_t ClipBlankType();
// A string channel's text in the action ("" when it holds none).
std::string ClipActionText(CineAction* action, CineItem* item, const char* channel);

// --- Filter objects (clip_filter.cpp) ------------------------------------------------------

// Blank image record: size, pixel format and colour.
struct ClipBlank
{
    int32_t width;
    int32_t height;
    int32_t format;
    float colour[4];
};

// Defines the filter object types once per life of the object model.
void ClipDefineFilters();
// New filter objects, each with one reference for the caller.
void* ClipAlphaFilter(int alphaOnly);
void* ClipInterlaceFilter(int parity);
void* ClipStillFilter(CineItem* item, const char* fileName);
void* ClipBlankFilter(const ClipBlank& blank);
// The sequence filter takes over nothing: it copies what it keeps.
void* ClipSequenceFilter(CineItem* item, const char* pattern, double time, double rate, int first, int last,
                         int start, int endBehavior, const char* resolved);
// The still image a clip shows: the edited image of its "imageStack"
// channel in the scene's "setup" action, or null (borrowed).
void* ClipEditedImage(CineItem* item);

// --- Sequences (clip_seq.cpp) ---------------------------------------------------------------

// Resolves into resolved (and nameAtFrame when given); false for a field
// without ']' or a folder that cannot be read.
bool ClipResolve(const char* pattern, double time, double fps, int first, int last, int start, int endBehavior,
                 std::string* resolved, std::string* nameAtFrame, bool* hadPattern);
void ClipSequenceStop();

// --- Image sub-scenes (clip_cine.cpp) -------------------------------------------------------

// The clip an item stands for: itself in an image sub-scene, else the
// item its reference leads to.
CineItem* ClipRefItem(CineItem* item);
void ClipCineRegister();
void ClipCineUnregister();
