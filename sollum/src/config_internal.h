// config_internal.h -- records and shared state of the configuration database:
// the value tree and sources (config_database.cpp), parms (config_parm.cpp),
// values (config_value.cpp), their text forms (config_parse.cpp), the merge
// (config_merge.cpp), validation (config_validate.cpp), start and stop
// (config_startup.cpp), its files (config_file.cpp) and its whole-database
// operations (config_save.cpp).
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include <sollum/config.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/ord.h>

// Parm flags.
enum {
    PARM_DECLARED = 1,
    PARM_USERTEXT = 2,
    PARM_MERGE = 4,
    PARM_FROZEN = 8,
};

// Value flags.
enum {
    VAL_OWNED = 1,
    VAL_OVERRIDE = 2,
    VAL_EXPORT = 4,
    VAL_MARKED = 8,
};

// Source flags.
enum {
    SRC_READ = 1,
    SRC_MERGED = 2,
    SRC_FOLDER = 4,
    SRC_SCANNED = 8,
    SRC_ASGIVEN = 0x10,
    SRC_KIT = 0x20,
};

struct ConfigValueList;

struct ConfigParm
{
    ListNode link;
    ConfigParm* parent;
    ListHeader children;
    char* name;
    char* signature;
    ConfigSyncFn sync;
    ConfigIndirectFn indirect;
    ConfigParm* dependsOn;
    const TextHint** hints;
    int32_t hintCount;
    int32_t kind;
    uint32_t flags;
};

struct ConfigValue
{
    ListNode link;
    ConfigValueList* owner; // null for a root
    ListHeader children;    // of ConfigValueList
    ConfigValue* origin;    // merged values: the source value behind it
    char* text;
    char* key;
    uint32_t flags;
};

struct ConfigValueList
{
    ListNode link;
    ConfigValue* value; // the value holding this list
    ConfigParm* parm;
    ListHeader values;
};

struct ConfigSource
{
    ConfigValue root;
    ListNode link; // in the list of all sources
    char* path;
    char* resolved;
    ConfigSource* importer;
    int32_t pathType; // 0 missing, 1 file, 2 folder
    uint64_t device;  // the resolved file's identity (0, 0 when unknown)
    uint64_t inode;
    OrdArray imports;
    uint32_t flags;
    int32_t refs;
    uint32_t scanTime;
};

struct ConfigKit
{
    ListNode link;
    char* name; // "kit_" and the kit name
    char* folder;
    ConfigSource* source; // the index file that declared it
};

struct ConfigLevel
{
    ConfigSource* source;
    ConfigValue* merged;
};

#define CONFIG_LEVELS 4

struct ConfigState
{
    char* database;
    ListHeader sources;
    ConfigLevel stack[CONFIG_LEVELS];
    int32_t level; // -1 before level 0 is pushed
    ListHeader parms;
    ListHeader kits;
    OrdArray syncs;   // parms with a sync function, in order of registration
    OrdArray waiters; // pairs {function, data}
    OrdArray optional, required, depends;
    OrdArray partial; // parms of a partial invalidation (null: all top-level)
    int32_t valid, enabled, fresh;
    int32_t syncDepth;
    int32_t partialPass;
    int32_t babel;
    OrdArray* basisPaths;
};

extern ConfigState g_conf;

// The source name of the database's assertion lines.
#define CONFIG_SOURCE "sollum/config"

template <class T>
T* ConfAlloc()
{
    return static_cast<T*>(StdAlloc(sizeof(T)));
}

// The first value of a value list (null for no list); ListNext and ListPrev
// walk on.
inline ConfigValue* FirstValue(ConfigValueList* list)
{
    return list ? ListFirst<ConfigValue>(&list->values) : nullptr;
}

// The list of a parm's children; the top-level parms for null.
inline ListHeader* ParmList(ConfigParm* parent)
{
    return parent ? &parent->children : &g_conf.parms;
}

inline bool HasChildParms(ConfigParm* parm)
{
    return !ListIsEmpty(&parm->children);
}

// The first signature field of a value's text: hashes keep field 0 in the key.
inline int KeyFrom(ConfigParm* parm)
{
    return parm->kind == CONFIG_HASH ? 1 : 0;
}

inline int SigLength(ConfigParm* parm)
{
    return parm && parm->signature ? static_cast<int>(strlen(parm->signature)) : 0;
}

// --- config_database.cpp -----------------------------------------------------------

// The given parent value, or the validated merged root for null.
ConfigValue* ConfResolveParent(ConfigValue* parent);
// The value of the list with the key.
ConfigValue* ConfFindKey(ConfigValueList* list, const char* key);
// The source value behind a merged value, made owned by the writable source.
ConfigValue* ConfMakeOwned(ConfigValue* merged);
// The merged atom of a parm under the parent, made owned (copy on write).
ConfigValue* ConfAtomCreate(ConfigValue* parent, ConfigParm* parm);
// The merged hash value of the key, made owned (copy on write).
ConfigValue* ConfHashAdd(ConfigValue* parent, ConfigParm* parm, const char* key);
void ConfSourceFree(ConfigSource* source);

ConfigParm* ConfParmOf(const ConfigValue* value);
ConfigSource* ConfSourceOfRoot(ConfigValue* root);
ConfigValue* ConfValueNew(ConfigValueList* list, ConfigValue* before);
ConfigValueList* ConfListFind(ConfigValue* value, ConfigParm* parm);
ConfigValueList* ConfListMake(ConfigValue* value, ConfigParm* parm);
// Unlinks and frees a value with everything under it.
void ConfValueFree(ConfigValue* value);
void ConfValueEmpty(ConfigValue* value);
ConfigParm* ConfParmChild(ConfigParm* parent, const char* name);
ConfigParm* ConfParmCreate(ConfigParm* parent, const char* name, int kind);
ConfigSource* ConfWritable(void);
ConfigValue* ConfMergedRoot(void);
void ConfReadAll(void);
void ConfSourceRelease(ConfigSource* source);
void ConfSourceClear(ConfigSource* source);
void ConfDropBasisPaths(void);

// --- config_parse.cpp --------------------------------------------------------------

// The fields [from, to) of the parm's signature written from the arguments
// (a rolling buffer), and read from text into the output pointers.
const char* ConfFormat(ConfigParm* parm, int from, int to, va_list* args);
int ConfParse(ConfigParm* parm, const char* text, int from, int to, va_list* args);

// --- config_merge.cpp --------------------------------------------------------------

// Merges every source into the merged tree of level 0.
void ConfMergeAll(void);
void ConfComputeMerge(void);
// Merges a source after its imports into the merged value.
void ConfMergeSource(ConfigSource* source, ConfigValue* merged, int owned);

// --- config_validate.cpp -----------------------------------------------------------

void ConfInvalidate(void);
void ConfStore(void);

// --- config_file.cpp ----------------------------------------------------------------

ConfigSource* ConfigSourceFind(const char* path, ConfigSource* importer);
const char* ConfigSourcePath(ConfigSource* source, int create);
ZTresult ConfigSourceRead(ConfigSource* source);
ConfigSource* ConfigSourceImport(const char* path, ConfigSource* importer, int create);
int ConfigWriteFile(ConfigSource* source);
// Whether path names something inside folder (both resolved through links;
// the path need not exist).
bool ConfPathInFolder(const char* path, const char* folder);
// Whether path lies in the resource folder: shipped files, which no save,
// export or direct file writes.
bool ConfInResourceFolder(const char* path);
// Platform tags: 1 true, 0 false, -1 unknown.
int ConfPlatformTag(const char* tag);
void ConfFilesStartup(void);
void ConfFilesShutdown(void);
void ConfKitsFree(void);
// Forgets the kits a source declared.
void ConfKitsDropSource(ConfigSource* source);
