// clip.h -- media clips: the scene items that stand for images the shader
// tree uses (a still image file, a numbered image sequence, a blank image
// of one colour), the image sequences' file patterns, and image files
// loaded as small sub-scenes whose images painting can edit.
//
// Every video clip carries an image stack in its channel "imageStack". At
// evaluation the modifier "$videoClip" fills it: the clip's source filter
// ("ifilt.applyStill", "ifilt.applySeq" or "ifilt.applyBlank"), then
// "alpha.strip" when "alphaMode" is 0, then "ifilt.interlace" when
// "interlace" is not 0. The image library evaluates and caches the stack.
//
// Sequence patterns are full paths with one bracketed field for the frame
// number: "/shots/render[####].tga". In the field each '#' allows one more
// digit, '*' any number, each '?' requires one more (at least 1); a ':'
// ends the field, and a number after it raises the first frame. Paths
// compare byte for byte. Folders are listed by name, at most once per
// 500 ms, one listing at a time (the sequence semaphore), so resolution may
// run on evaluation threads.
//
// ClipStartup is counted; the scene-changing functions run on the main
// thread. Names handed back are engine strings the caller frees
// (StringFree).
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/evalstack.h>
#include <sollum/imagecache.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/export.h>

// Item type codes (the still, sequence and blank types get theirs from the
// type registry: CineLookupType("videoStill") and so on).
enum {
    CLIP_TYPE_MEDIA = 2,
    CLIP_TYPE_VIDEO = 30,
};

#define CLIP_TYPE_STILL_NAME "videoStill"
#define CLIP_TYPE_SEQUENCE_NAME "videoSequence"
#define CLIP_TYPE_BLANK_NAME "videoBlank"

// End behaviours of a sequence.
enum {
    VIDEOSEQ_HOLD = 0,
    VIDEOSEQ_REPEAT = 1,
    VIDEOSEQ_PINGPONG = 2,
};

// The clip source interface of the still, sequence and blank types.
#define ZT_GUID_CLIPSOURCE "C2D117EF-D154-53D1-8B45-ED83DC168B74"
// The indexed-image interface (an image that is a colour map and indexes).
#define ZT_GUID_INDEXEDIMAGE "8F91DE60-4428-570E-8670-0EDDE49E14FF"

typedef struct IZtClipSourceTable
{
    ZT_COMMON_SLOTS;
    /* 3: declares the type's inputs on the modifier's evaluation; the
     *    attribute index of the first */
    ZTresult (*DeclareInputs)(void* self, void* evaluation, int32_t* first);
    /* 4: a new source filter from the modifier's attributes */
    ZTresult (*MakeSource)(void* self, void* attributes, int32_t first, void** filter);
    /* 5: does nothing */
    ZTresult (*Reserved)(void* self);
} IZtClipSourceTable;

ZT_CHECK_COMMON(IZtClipSourceTable);
ZT_CHECK_SLOT(IZtClipSourceTable, DeclareInputs, 3);
ZT_CHECK_SLOT(IZtClipSourceTable, MakeSource, 4);
ZT_CHECK_SLOT(IZtClipSourceTable, Reserved, 5);

typedef struct IZtClipSource
{
    const IZtClipSourceTable* table;
    void* object;
} IZtClipSource;

QUILLON_EXTERN_C_BEGIN

// --- The clip module ------------------------------------------------------------------

// Counted: the first start starts the scene database and the image library,
// defines the clip types, the audio packages, the "$videoClip" modifier, the
// filter objects, the "$ImageCine" saver and the cache listener on
// "cinema-db". 1, or 0 when the first start failed.
QUILLON_API int ClipStartup(void);
QUILLON_API void ClipShutdown(void);

// Appends "alpha.only" (the alpha as grey) when alphaOnly is set, else
// "alpha.strip" (alpha made opaque, reported as RGB).
QUILLON_API void ImageStackAddAlphaFilter(EvalStack* stack, int alphaOnly);
// The metrics of the item's evaluated image stack (left alone without one).
QUILLON_API void VideoClipMetrics(CineEval* eval, CineItem* item, ImageMetrics* metrics);
// The item's evaluated image stack at the size (borrowed from the cache),
// with its metrics when asked; null without a stack.
QUILLON_API void* VideoClipPreviewEvaluate(CineEval* eval, CineItem* item, int width, int height,
                                           ImageMetrics* metrics);
// Constants until clips carry durations and audio.
QUILLON_API double ClipDuration(CineItem* item);
QUILLON_API void ClipSetDuration(CineItem* item, double duration);
QUILLON_API int AudioClipBitRate(CineItem* item);
QUILLON_API void AudioClipSetBitRate(CineItem* item, int rate);

// --- Image sequences ------------------------------------------------------------------

// The pattern of a numbered file name (its last run of digits in the base
// name, else in the extension, made a field of as many '#'), or null.
QUILLON_API char* VideoSeqFindPatternInFilename(const char* fileName);
// The number of files matching the pattern, with the smallest and largest
// frame numbers (-1 when none). 0 and outputs left alone for a pattern
// without a field; 0 for a folder that cannot be read.
QUILLON_API int VideoSeqFindPatternBounds(const char* pattern, int* first, int* last);
// The file of the pattern for the time: the newest existing frame at or
// before the wanted one within [first, last] (last -1: open), else the first
// file that fits the pattern, else an empty name. With nameAtFrame, also
// the name the wanted frame's file has (empty when no file matches). A
// pattern without '[' comes back unchanged; null for a field without ']'
// or a folder that cannot be read.
QUILLON_API char* VideoSeqResolvePattern(const char* pattern, double time, double fps, int first, int last,
                                         int start, int endBehavior, char** nameAtFrame);
// The same from a sequence item's evaluated channels at the evaluation's
// time, at "fps" times the global frame rate.
QUILLON_API char* VideoSeqEvalFilename(CineEval* eval, CineItem* item);
QUILLON_API char* VideoSeqActualFilename(CineEval* eval, CineItem* item, char** nameAtFrame);
// The item tag whose text replaces a sequence's resolved name (0: none).
QUILLON_API void VideoSeqSetNameTag(uint32_t tag);

// --- Image sub-scenes and editing --------------------------------------------------------

// Loads an image file as a clip in an image sub-scene of the scene (a
// still with the still flag, else a sequence whose pattern is the name) and
// answers the scene's reference item for it; a sub-scene of the same file
// name (byte for byte) is reused. Null when the file is no recognised image
// (still flag) or nothing could be made. The last argument is not read.
QUILLON_API CineItem* ImageCinemaLoad(Cinema* scene, const char* fileName, int still, int option);
QUILLON_API CineItem* ImageCinemaAdd(Cinema* scene, const char* fileName, int still, int option);
// The image sub-scene of a clip or of a reference to one, or null.
QUILLON_API Cinema* ClipRefSubCinema(CineItem* item);
// The "setup" action of the scene of the clip the item refers to.
QUILLON_API CineAction* ClipEditAction(CineItem* item);
// The clip's editable image (held in its "imageStack" channel): without
// create, the one there is (or null); with create, made from the file when
// missing (for a missing sequence frame, written to the frame's file
// first). Editing leaves the scene's changed state as it was.
QUILLON_API void* ClipImageEdit(CineAction* action, CineItem* item, CineEval* eval, void* monitor, int create);
// Replaces (ClipImageSet) or drops (ClipImageClear) the edited image, and
// invalidates the cached images of the clip's file.
QUILLON_API void ClipImageSet(CineAction* action, CineItem* item, void* image);
QUILLON_API void ClipImageClear(CineAction* action, CineItem* item);

QUILLON_EXTERN_C_END
