// tpipe.h -- the tool pipe: tools, the tool vector packets they share, pipes
// of tools, presets (named pipes kept in the configuration and in preset
// files), tool help, tool stacks and the tool evaluation context.
//
// A tool is an instance of a server of class "tool" with the tool interface
// of <zttool.h> and an attributes interface (its settings). Most tools are
// defined with ToolObjDefine: a table of plain functions and a list of
// attribute descriptors, whose instances are "tool.wrapper" objects.
//
//   ToolPipeStartup();
//   ToolObjDefine("xfrm.move", &s_moveOps, s_moveAttrs, TOOLTASK_INDEX_ACTR, 0);
//   ToolPipe* pipe = ToolPipeCreate();
//   ToolPipeAdd(pipe, "xfrm.move");          // undoable
//   ToolPipeEvaluate(pipe, toolVector, 0);   // every enabled tool, in order
//   ToolPipeDestroy(pipe);
//   ToolPipeShutdown();
//
// Tools talk through a tool vector: a sample vector of the packet category
// "tool". Each tool's vector type names the packets it reads and writes;
// the pipe orders its tools by task (CONT, SNAP, CONS, ACEN, AXIS, PATH,
// WGHT, PINK, NOZL, BRSH, PTCL, SIDE, EFFR, ACTR, POST) and evaluates them in
// that order.
//
// Undo recreates tools by name: a tool object handed out by a pipe (or by
// ToolPipeAdd) is no longer valid after an undo or redo that touched its
// entry. Ask the pipe again instead of keeping it.
//
// Everything here belongs to the main thread and is module-wide state; the
// transform packet record and its operations (ToolXfrmPacket, TVXfrm*) are
// in <quillon/pvmathsym.h>, where the symmetry tables use them too.
#pragma once

#include <stdint.h>

#include <ztcom.h>
#include <zttool.h>

#include <quillon/export.h>
#include <quillon/pvmathsym.h>
#include <quillon/svec.h>

typedef struct ToolObj ToolObj;
typedef struct ToolPipe ToolPipe;

// The task index of a tool definition's flags word (its low byte); an index
// above 14 counts as 0.
enum {
    TOOLTASK_INDEX_ACTR = 0,
    TOOLTASK_INDEX_WGHT = 1,
    TOOLTASK_INDEX_ACEN = 2,
    TOOLTASK_INDEX_SNAP = 3,
    TOOLTASK_INDEX_CONS = 4,
    TOOLTASK_INDEX_AXIS = 5,
    TOOLTASK_INDEX_SIDE = 6,
    TOOLTASK_INDEX_PATH = 7,
    TOOLTASK_INDEX_PTCL = 8,
    TOOLTASK_INDEX_PINK = 9,
    TOOLTASK_INDEX_NOZL = 10,
    TOOLTASK_INDEX_BRSH = 11,
    TOOLTASK_INDEX_EFFR = 12,
    TOOLTASK_INDEX_CONT = 13,
    TOOLTASK_INDEX_POST = 14,
};

// Entry flags of a pipe. Stored flags have a letter in the configuration;
// the runtime bits (TOOLF_RUNTIME) are cleared whenever flags are stored,
// loaded or copied from a preset.
enum {
    TOOLF_ENABLED = 0x1,      // E: evaluated, and activated as a dependency
    TOOLF_ACTIVE = 0x2,       // runtime
    TOOLF_RUNTIME4 = 0x4,     // runtime
    TOOLF_AUTOACTIVE = 0x10,  // A
    TOOLF_DEPENDENCY = 0x20,  // runtime: activated on behalf of a later entry
    TOOLF_P = 0x40,           // P: stored and copied
    TOOLF_LOCKED = 0x80,      // L: attribute changes are not remembered
    TOOLF_D = 0x100,          // D: stored and copied
    TOOLF_NOATTRS = 0x200,    // N: no attributes stored in presets
    TOOLF_EXCLUSIVE = 0x400,  // X: deactivated with a later entry only from its preset
    TOOLF_RUNTIME10000 = 0x10000,
    TOOLF_T = 0x20000,
    TOOLF_S = 0x1000000,
    TOOLF_F = 0x2000000,
    TOOLF_Q = 0x10000000,
    TOOLF_G = 0x20000000,
    TOOLF_RUNTIME = 0x10026,
    TOOLF_NEW = 0x33000001, // a tool added by ToolPipeAdd: E, S, F, Q, G
};

// The functions of a tool defined with ToolObjDefine; any may be null but
// the vector type function. Each receives the instance first.
typedef struct ToolObjOps
{
    void (*init)(ToolObj* tool, int mode); // 1 after creation, 0 on reset, -1 before destruction
    void* (*vectorType)(ToolObj* tool);    // the tool's vector type; kept by the tool
    void (*evaluate)(ToolObj* tool, GenVector* vector);
    ZTresult (*uiHints)(ToolObj* tool, int index, void* argument);         // UI hints slot 3
    ZTresult (*uiDisable)(ToolObj* tool, int index, void* argument);       // UI hints slot 5
    void* (*privateValue)(ToolObj* tool, int index);                       // the value in the private data
    int (*privateSet)(ToolObj* tool, int index, const void* value);        // non-zero on success
    ZTresult (*sequence)(ToolObj* tool, void* sequence);                   // writes the settings
    int (*taskAsAttr)(ToolObj* tool, uint32_t task);                       // bit 0: that task's tools are settings
    ZTresult (*uiValueHints)(ToolObj* tool, int index, void* argument);    // UI hints slot 4
} ToolObjOps;

// One attribute of a defined tool: its name, the value type code and a hint
// table passed through. A list ends at the first null name or type code 0.
typedef struct ToolObjAttrDesc
{
    const char* name;
    int32_t typeCode;
    const void* hints;
} ToolObjAttrDesc;

// Callback of a path step object: one sample of a walked path.
typedef void (*ToolPathStepFn)(void* userData, double t, const double* position);
// Callback of activation: index of the entry, 0 for a dependency, 1 for the
// activated entry.
typedef void (*ToolActivateFn)(void* client, int index, int self);

QUILLON_EXTERN_C_BEGIN

// --- Module and tool servers ------------------------------------------------------------

// Counted start and stop; only the first start and the last stop do work.
QUILLON_API int ToolPipeStartup(void);
QUILLON_API void ToolPipeShutdown(void);

// Tool servers: their count, the name at an index ("(!!!none!!!)" past the
// end), a new instance by index or name (null when none; delete it with
// ServerDelete).
QUILLON_API int ToolCount(void);
QUILLON_API const char* ToolNameByIndex(int index);
QUILLON_API void* ToolByIndex(int index);
QUILLON_API void* ToolByName(const char* name);
// The user tool list: the tool servers sorted by bytes, then the presets not
// named like a server, built on first use. The list keeps its own copies of
// the names. Out of range: null (logged).
QUILLON_API int UserToolCount(void);
QUILLON_API const char* UserToolNameByIndex(int index);

// Undoable settings of a tool (any object with an attributes interface).
// value points at an int32_t, a double or a text, by the attribute's kind
// (a text for object attributes, decoded by the value type). Decode sets the
// attribute from its display text.
QUILLON_API void ToolAttrSet(void* tool, int index, const void* value);
QUILLON_API void ToolAttrDecode(void* tool, int index, const char* text);

// --- Tool objects ---------------------------------------------------------------------

// Registers a tool server of class "tool" made from the table. flags: the
// low byte is the task index, the upper bits are copied into every
// instance. privateSize bytes of zero-filled private data per instance (0:
// none); with private data the tool keeps its values there (privateValue,
// privateSet). The definition lasts for the life of the program.
QUILLON_API int ToolObjDefine(const char* name, const ToolObjOps* ops, const ToolObjAttrDesc* attributes,
                              uint32_t flags, int privateSize);
// For the table functions: the raw attribute values, the private data, the
// server name, the "tool.wrapper" object (no new reference), the instance
// flags (the definition's flags without the low byte).
QUILLON_API void** ToolObjAttr(ToolObj* tool);
QUILLON_API void* ToolObjAttrData(ToolObj* tool);
QUILLON_API const char* ToolObjName(ToolObj* tool);
QUILLON_API void* ToolObjXObject(ToolObj* tool);
QUILLON_API uint32_t ToolObjFlags(ToolObj* tool);
// The task code and order byte of a task index (index above 14: 0).
QUILLON_API uint32_t ToolTaskCode(int index);
QUILLON_API int ToolTaskOrder(int index);

// --- Tool vector packets -----------------------------------------------------------------

// The packets of a tool vector at its current level (fetched for reading
// and writing); the object packets answer the held object's interface.
QUILLON_API void* TVSubjectPacket(GenVector* vector);
QUILLON_API double* TVActionCenterPacket(GenVector* vector);
QUILLON_API void* TVAxisPacket(GenVector* vector);
QUILLON_API ToolXfrmPacket* TVXfrmPacket(GenVector* vector);
QUILLON_API void* TVContentPacket(GenVector* vector);
QUILLON_API void TVContentSetPacket(GenVector* vector, const void* content);
QUILLON_API IZtFalloff* TVFalloffPacket(GenVector* vector);
QUILLON_API void* TVSymmetryPacket(GenVector* vector);
QUILLON_API void* TVTexturePacket(GenVector* vector);
QUILLON_API void* TVElementCenterPacket(GenVector* vector);
QUILLON_API void* TVElementAxisPacket(GenVector* vector);
QUILLON_API IZtPathGenerator* TVPathGenPacket(GenVector* vector);
QUILLON_API void TVPathGenSetPacket(GenVector* vector, void* generator);
QUILLON_API void* TVParticleGenPacket(GenVector* vector);
QUILLON_API void TVParticleGenSetPacket(GenVector* vector, void* generator);
// 1 when the object's operation is still the default object's.
QUILLON_API int TVFalloffIsDefault(void* falloff);
QUILLON_API int TVFalloffScreenIsDefault(void* falloff);
QUILLON_API int TVElementCenterIsDefault(void* center);
QUILLON_API int TVElementAxisIsDefault(void* axis);

// --- Paths ------------------------------------------------------------------------

// A new "def.pathwalk" object whose step calls fn; a new "def.baggenerator"
// object making blocks of blockSize bytes. The caller releases both.
QUILLON_API void* ToolPathStepAllocate(ToolPathStepFn fn, void* userData);
QUILLON_API void* ToolBagGenAllocate(int blockSize);
// The parameter of the point of the generator's path nearest to position
// (three floats); the squared distance into *squaredDistance when given.
// Module-wide search state: not re-entrant.
QUILLON_API double NearestPointOnPath(IZtPathGenerator* generator, void* context, const float* position,
                                      double* squaredDistance);

// --- Pipes ---------------------------------------------------------------------------

QUILLON_API ToolPipe* ToolPipeCreate(void);
QUILLON_API void ToolPipeDestroy(ToolPipe* pipe);
QUILLON_API int ToolPipeCount(ToolPipe* pipe);
QUILLON_API void* ToolPipeLookupTool(ToolPipe* pipe, const char* name);
QUILLON_API int ToolPipeNameIndex(ToolPipe* pipe, const char* name);
QUILLON_API int ToolPipeFindIndex(ToolPipe* pipe, void* tool);
QUILLON_API const char* ToolPipeFindName(ToolPipe* pipe, void* tool);
QUILLON_API int ToolPipeHasTask(ToolPipe* pipe, uint32_t task, int* index);
QUILLON_API int ToolPipeHasActor(ToolPipe* pipe, int* index);
QUILLON_API int ToolPipeIsAutoActive(ToolPipe* pipe, int* index);
QUILLON_API void* ToolPipeTool(ToolPipe* pipe, int index);
QUILLON_API IZtAttributes* ToolPipeAttrs(ToolPipe* pipe, int index);
QUILLON_API uint32_t ToolPipeTask(ToolPipe* pipe, int index);
QUILLON_API const char* ToolPipeName(ToolPipe* pipe, int index);
QUILLON_API uint32_t ToolPipeFlags(ToolPipe* pipe, int index);
QUILLON_API void ToolPipeSetFlags(ToolPipe* pipe, int index, uint32_t flags);
QUILLON_API void ToolPipeSetPresetFlags(ToolPipe* pipe, int index, uint32_t flags);
QUILLON_API const char* ToolPipePresetName(ToolPipe* pipe, int index);
QUILLON_API uint32_t ToolPipeUserFlags(ToolPipe* pipe);
QUILLON_API void ToolPipeSetUserFlags(ToolPipe* pipe, uint32_t flags);
QUILLON_API int ToolPipeTaskCooperates(uint32_t task);

// Undoable changes.
QUILLON_API void* ToolPipeAdd(ToolPipe* pipe, const char* name);
QUILLON_API void ToolPipeRemove(ToolPipe* pipe, int index);
// Retires every entry of the task (0: every entry); answers the preset kept
// because another tool claims the task as its setting, or null.
QUILLON_API ToolPipe* ToolPipeClearTask(ToolPipe* pipe, uint32_t task);
QUILLON_API int ToolPipeMove(ToolPipe* pipe, void* tool, int newIndex);

QUILLON_API void ToolPipeActivate(ToolPipe* pipe, int index);
QUILLON_API void ToolPipeClientActivate(ToolPipe* pipe, int index, ToolActivateFn callback, void* client);
QUILLON_API void ToolPipeDeactivate(ToolPipe* pipe, int index);
QUILLON_API uint32_t ToolPipeIsActive(ToolPipe* pipe, int index);

QUILLON_API int ToolPipeIsRequired(ToolPipe* pipe, int index);
QUILLON_API int ToolPipeIsUsed(ToolPipe* pipe, int index, uint32_t flagMask);
QUILLON_API int ToolPipePacketUsed(ToolPipe* pipe, const char* packet, uint32_t flagMask);
QUILLON_API int ToolPipePacketIsSet(ToolPipe* pipe, const char* packet, uint32_t flagMask);
QUILLON_API int ToolPipeTaskShouldBeAttr(ToolPipe* pipe, uint32_t task);

// Evaluates the enabled entries (and, with activeOnly, only the active
// ones) in order; the task form only entries of the tasks of a list ended
// by 0.
QUILLON_API void ToolPipeEvaluate(ToolPipe* pipe, GenVector* vector, int activeOnly);
QUILLON_API void ToolPipeEvaluateTask(ToolPipe* pipe, GenVector* vector, const uint32_t* tasks, int activeOnly);

// --- Presets ---------------------------------------------------------------------------
// A preset is a named pipe; callers hold presets by their pipes. Events on
// the global port "tool-presets": 0 created (data: the name), 1 destroyed
// or its creation undone (the name), 2 renamed (the current name), 3
// reloaded from the configuration (its pipe), 4 posted by callers.

enum {
    TOOLPRESET_CREATED = 0,
    TOOLPRESET_DESTROYED = 1,
    TOOLPRESET_RENAMED = 2,
    TOOLPRESET_RELOADED = 3,
    TOOLPRESET_USER = 4,
};

// Undoable; with a source pipe the preset copies its tools (brushOnly: only
// BRSH and NOZL tools) and is stored in the configuration under the name.
QUILLON_API ToolPipe* ToolPresetCreate(const char* name, ToolPipe* source, int brushOnly);
QUILLON_API void ToolPresetDestroy(ToolPipe* pipe);
QUILLON_API const char* ToolPresetName(ToolPipe* pipe);
QUILLON_API int ToolPresetCount(void);
QUILLON_API ToolPipe* ToolPresetByIndex(int index);
QUILLON_API void ToolPresetSetName(ToolPipe* pipe, const char* name);
// The first preset of the name; with create, a single-tool preset of a tool
// server of that name is made (its tools from the cache when it has some).
QUILLON_API ToolPipe* ToolPresetLookup(const char* name, int create);
QUILLON_API ZTresult ToolPresetRecall(const char* name);
QUILLON_API int ToolPresetUpdate(ToolPipe* pipe, int index);
QUILLON_API int ToolPipeInsertPreset(ToolPipe* pipe, ToolPipe* presetPipe, uint32_t task);
QUILLON_API void ToolPipeRemovePreset(ToolPipe* pipe, ToolPipe* presetPipe);
QUILLON_API int ToolPipeBreakPreset(ToolPipe* pipe, const char* presetName);
QUILLON_API int ToolPipeTestPreset(ToolPipe* pipe, ToolPipe* presetPipe);
QUILLON_API void ToolPipeTakeSnapShot(ToolPipe* pipe);
QUILLON_API ToolPipe* ToolPipeSnapShot(void);
QUILLON_API int ToolPipeToolRestore(ToolPipe* pipe, int index, const char* presetName, int fromCache);
QUILLON_API void ToolPresetNotify(int event, void* data);

// --- Preset configuration ---------------------------------------------------------------
// "ToolPresetLists" > "ToolPreset" (stored presets) and "ToolCache" (what the
// tools of a preset, or a lone tool, looked like when they last left a pipe).

QUILLON_API ZTresult ToolPresetStore(ToolPipe* pipe, int noAttributes);
QUILLON_API ZTresult ToolPresetWriteCache(ToolPipe* pipe);
QUILLON_API ZTresult ToolPresetReadCache(const char* name);
QUILLON_API int ToolPresetClearCache(const char* name, int reset);
QUILLON_API int ToolPresetPurge(const char* name);
QUILLON_API int ToolPresetConfigTest(const char* name);
QUILLON_API int ToolPresetExportConfig(void);
QUILLON_API int ToolPresetStashCount(void);
QUILLON_API const char* ToolPresetStashName(int index);

// --- Preset files -----------------------------------------------------------------------
// A preset file is an image saved as "PNG" under the extension "pre" with
// the string attribute "ToolPreset": the preset's name, ":", and the text of
// a configuration file holding its stored entry. Exported and imported
// presets are marked not to be stored in the configuration.

// 0, or ZTe_FAILED when no preset owns the pipe, image is null, or the
// file cannot be written or read back.
QUILLON_API ZTresult ToolPresetExport(ToolPipe* pipe, const char* fileName, void* image);
// The preset's name (valid until the next import), or "" for a file that
// is no preset file or whose text cannot be staged for reading.
QUILLON_API const char* ToolPresetImport(const char* fileName);
// 1 for a preset file, its name (cut to nameLength - 1 bytes) into
// nameBuffer and the loaded image to *outImage (the caller's reference,
// also when it is no preset file); 0 otherwise.
QUILLON_API int ToolPresetFileValidate(const char* fileName, void** outImage, char* nameBuffer, int nameLength);
// Gives image the preset text of presetFile and saves it to outFile (to
// presetFile when null): 1, or 0 when image is null, presetFile is no
// preset file or the save fails.
QUILLON_API int ToolBrushPresetReplaceThumb(const char* presetFile, void* image, const char* outFile);

QUILLON_EXTERN_C_END

// --- Help, stacks and the evaluation context ---------------------------------------------

typedef struct Cinema Cinema;
typedef struct CineAction CineAction;
typedef struct CineEval CineEval;

QUILLON_EXTERN_C_BEGIN

// Help texts of a tool (by server name) and of its attributes from the
// "CommandHelp" > "Tool" entries keyed "name@language", in the current
// language with English ("en_US") as the fallback; null when missing.
// Texts stay valid until the next configuration read.
QUILLON_API const char* ToolHelpUserName(const char* tool);
QUILLON_API const char* ToolHelpUserNameL(const char* tool, const char* language);
QUILLON_API const char* ToolHelpDesc(const char* tool);
QUILLON_API const char* ToolHelpTooltip(const char* tool);
QUILLON_API const char* ToolHelpAttrTypeName(const char* tool, const char* attribute);
QUILLON_API const char* ToolHelpAttrUserName(const char* tool, const char* attribute);
QUILLON_API const char* ToolHelpAttrDesc(const char* tool, const char* attribute);
QUILLON_API const char* ToolHelpAttrToolTip(const char* tool, const char* attribute);

// A stack of preset names per task. Push answers the new depth (-1 for a
// task that is not one of the fifteen); pop and refer answer the preset of
// the top name (a tool server's name makes its single-tool preset), null
// when empty; clear with task 0 empties every stack.
QUILLON_API int ToolStackPush(uint32_t task, ToolPipe* pipe);
QUILLON_API ToolPipe* ToolStackPop(uint32_t task);
QUILLON_API ToolPipe* ToolStackRefer(uint32_t task);
QUILLON_API void ToolStackClear(uint32_t task);

// One scene evaluation the tools share: made for the scene at time 0 with
// the action and evaluated once (null on failure).
QUILLON_API CineEval* ToolEvalContextCreate(Cinema* scene, CineAction* action);
QUILLON_API void ToolEvalContextDestroy(void);
QUILLON_API CineEval* ToolEvalContext(void);

QUILLON_EXTERN_C_END
