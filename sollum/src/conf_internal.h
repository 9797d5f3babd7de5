// conf_internal.h -- records and shared state of the configuration database
// (conf_database.cpp), its files (conf_file.cpp) and its whole-database
// operations (conf_save.cpp).
#pragma once

#include <stdint.h>

#include <sollum/config.h>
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

// --- conf_database.cpp -----------------------------------------------------------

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
void ConfInvalidate(void);
void ConfComputeMerge(void);
void ConfStore(void);
// Merges a source after its imports into the merged value.
void ConfMergeSource(ConfigSource* source, ConfigValue* merged, int owned);
ConfigSource* ConfWritable(void);
ConfigValue* ConfMergedRoot(void);
void ConfReadAll(void);
void ConfSourceRelease(ConfigSource* source);
void ConfSourceClear(ConfigSource* source);
void ConfDropBasisPaths(void);

// --- conf_file.cpp ----------------------------------------------------------------

ConfigSource* ConfigSourceFind(const char* path, ConfigSource* importer);
const char* ConfigSourcePath(ConfigSource* source, int create);
ZTresult ConfigSourceRead(ConfigSource* source);
ConfigSource* ConfigSourceImport(const char* path, ConfigSource* importer, int create);
int ConfigWriteFile(ConfigSource* source);
// Platform tags: 1 true, 0 false, -1 unknown.
int ConfPlatformTag(const char* tag);
void ConfFilesStartup(void);
void ConfFilesShutdown(void);
void ConfKitsFree(void);
// Forgets the kits a source declared.
void ConfKitsDropSource(ConfigSource* source);
