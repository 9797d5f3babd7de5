// tpipe_internal.h -- the tool pipe's records and module state, shared by
// the sources of the family.
#pragma once

#include <stdint.h>

#include <sollum/config.h>
#include <sollum/exotype.h>
#include <sollum/host.h>
#include <sollum/ord.h>
#include <sollum/port.h>

#include <quillon/tpipe.h>

// The source name of the family's assertion lines.
#define TPIPE_SOURCE "tpipe"

struct ToolObjDesc
{
    char* name;
    const ToolObjOps* ops;
    const ToolObjAttrDesc* attributes;
    uint32_t flags;
    int privateSize;
};

struct ToolObj
{
    ToolObjDesc* desc;
    void* privateData;
    void* wrapper; // the "tool.wrapper" object (its tool interface)
    const ToolObjAttrDesc* attributes;
    ExoType** types;
    int count;
    void** values;
    char order[2];
    uint32_t task;
    uint32_t flags;
};

struct ToolPreset;

struct ToolPipeEntry
{
    void* tool;            // the server instance, deleted with ServerDelete
    IZtTool* toolIfc;      // its tool interface (own reference)
    IZtAttributes* attrs;  // its attributes interface (own reference), or null
    ToolPreset* preset;    // not owned
    char* name;
    char* order;
    uint32_t task;
    uint32_t flags;
};

struct ToolPipe
{
    OrdArray entries; // ToolPipeEntry*, sorted by order string
    uint32_t userFlags;
};

struct ToolPreset
{
    ToolPreset* next;
    ToolPreset* prev;
    char* name;
    ToolPipe* pipe;
    uint8_t flags; // bit 0: not stored
};

// The configuration parms of the schema.
struct TPipeParms
{
    ConfigParm* commandHelp;
    ConfigParm* helpTool;
    ConfigParm* helpUserName;
    ConfigParm* helpDesc;
    ConfigParm* helpTooltip;
    ConfigParm* helpAttribute;
    ConfigParm* attrType;
    ConfigParm* attrUserName;
    ConfigParm* attrDesc;
    ConfigParm* attrTooltip;
    ConfigParm* lists;
    ConfigParm* preset;
    ConfigParm* presetTool;
    ConfigParm* presetAttr;
    ConfigParm* cache;
    ConfigParm* cacheTool;
    ConfigParm* cacheAttr;
};

enum { TPIPE_PACKETS = 12 };

// Packet slots in registration order.
enum {
    TP_SUBJECT,
    TP_ACTIONCENTER,
    TP_AXIS,
    TP_XFRM,
    TP_CONTENT,
    TP_FALLOFF,
    TP_SYMMETRY,
    TP_TEXTURE,
    TP_ELTCENTER,
    TP_ELTAXIS,
    TP_PATHGEN,
    TP_PARTGEN,
};

struct TPipeState
{
    ToolPreset* presetsHead; // the preset list, in creation order
    ToolPreset* presetsTail;
    OrdArray destroyed;      // presets unlinked by destruction, freed at the last stop
    Port* port;              // "tool-presets"
    OrdArray userTools;      // owned name copies
    int userToolsBuilt;
    int userToolServers;     // names in userTools that came from servers
    const ZtGUID* toolGuid;
    const ZtGUID* attrGuid;
    const ZtGUID* uiGuid;
    const ZtGUID* seqGuid;
    const ZtGUID* textGuid;
    int packets[TPIPE_PACKETS];
    TPipeParms parms;
    OrdArray stacks[15]; // owned name copies; the top is the last
    ToolPreset* snapshot;
    void* pathWalk;      // the nearest-point search's path step object
    void* evalContext;   // the tool evaluation context
    int presetsLoaded;   // the first configuration synchronisation is done
};

extern TPipeState g_tpipe;

// --- Module helpers (tpipe_module.cpp) ---

// 1 when undoable changes are recorded now: main thread, and the undo state
// bits 0x110 equal 0x100.
int TPipeUndoRecording();
// The user tool list follows preset creation and destruction once built.
void TPipeUserToolAdd(const char* name);
void TPipeUserToolRemove(const char* name);

// --- Tool objects (tpipe_obj.cpp) ---

void TPipeDefineWrapper();
// The kind of a value type code: 1 integer, 2 float, 3 string, 0 object.
int TPipeKindOfCode(int32_t code);

// --- Packets and paths (tpipe_packet.cpp, tpipe_path.cpp) ---

void TPipeDefinePackets();
void TPipeDefinePathObjects();
void TPipePathShutdown();

// --- Pipes (tpipe_pipe.cpp) ---

ToolPipeEntry* TPipeEntry(ToolPipe* pipe, int index);
// A new entry for a new instance of the named server (null when none).
ToolPipeEntry* TPipeEntryCreate(const char* name);
void TPipeEntryFree(ToolPipeEntry* entry);
// Inserts after the entries with equal or smaller order strings.
void TPipeInsertSorted(ToolPipe* pipe, ToolPipeEntry* entry);
// Removes every entry, freeing them (no undo).
void TPipeEmpty(ToolPipe* pipe);
// The vector type of an entry's tool, or null.
void* TPipeEntryType(ToolPipeEntry* entry);
// Retires the entry at index (caches its settings, removes it undoably);
// deactivate: first deactivates it when active.
void TPipeRetire(ToolPipe* pipe, int index, int deactivate, int breakPreset);
// Removes and frees the entry without undo.
void TPipeRemoveEntry(ToolPipe* pipe, int index);

// --- Presets and their configuration (tpipe_preset.cpp, tpipe_config.cpp) ---

ToolPreset* TPipePresetOf(ToolPipe* pipe);
// Remembers the settings of the entry at index in the tool cache.
void TPipeCacheRetired(ToolPipe* pipe, int index);
// Copies an entry into pipe (sorted), linked to preset when given (else the
// source's preset); null when the tool no longer exists.
ToolPipeEntry* TPipeCopyEntry(ToolPipe* pipe, ToolPipeEntry* source, ToolPreset* preset, int usePreset);
// The "ToolPresetLists" value (made when create is set), or null.
ConfigValue* TPipeLists(int create);
// Applies the "Attr" items of a "Tool" item to a tool's attributes; the
// number of items.
int TPipeApplyAttrs(ConfigValue* toolItem, ConfigParm* attrParm, IZtAttributes* attrs);
// The "Tool" item named like the tool in a preset or cache entry, or null.
ConfigValue* TPipeFindToolItem(ConfigValue* entry, ConfigParm* toolParm, const char* name);
// Writes a tool into a preset or cache entry.
ZTresult TPipeWriteTool(ConfigValue* entry, int cache, ToolPipeEntry* e, uint32_t flags, int attributes);
// Applies the stored attributes of an entry's tool from the cache of its
// preset's name (or its own) or from the stored preset.
void TPipeApplyStored(ToolPipeEntry* e);
// Loads the stored (cache 0) or cached entry of the name into its preset.
ZTresult TPipeLoad(const char* name, int cache);
void TPipeDefineSequence();
// A new "attrSeq" object appending "Attr" items to a "Tool" item (a null
// parm makes one that writes nothing).
void* TPipeSequenceAllocate(ConfigParm* attrParm, ConfigValue* toolItem);
// Stores the source's tools under a new preset's name and drops its cache.
void TPipeStoreAtCreation(const char* name, ToolPipe* source);
void TPipeRemoveStored(const char* name);
// Fills a single-tool preset from the cache entry of its name; the number
// of tools added.
int TPipeFillSingle(const char* name, ToolPipe* pipe);
void TPipePresetSync(ConfigParm* parm, int direction);
void TPipePresetsShutdown();
// Frees the last import's answer.
void TPipeFilesShutdown();
