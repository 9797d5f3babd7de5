// config.h -- the configuration database: every persistent setting of the
// engine, declared by modules as a tree of named parms and read from a stack
// of configuration files ("*.cfg", XML) merged into one view.
//
// Sources. Each configuration file is one source. The user configuration
// database is the one writable source; it imports the shipped resource
// folder and the module and user folders, whose ".cfg" files and kit index
// files ("index.cfg" of a sub-folder) are read too. The merged tree shows
// every source at once: a later import overrides an earlier one, and the
// user database overrides all. Changes are written into the user database
// only (copy on write), so shipped defaults are never modified.
//
// Parms and values are opaque. A parm lives until ConfigShutdown; a merged
// value stays valid until the merged tree is next invalidated. A null parent
// value means the top level of the merged tree (of the pushed direct file
// while one is pushed).
//
// Value text forms, one signature letter per field, fields joined by one
// blank (for a hash parm the first letter types the key):
//
//   f  double                "%.7g"
//   i  int32_t               a choice name or number, through the letter's hint table
//   s  const char*           quoted unless it is the last field
//   t  const char*           as "s"; read back as one run of non-blank characters
//   x  uint32_t              'ABCD' when all four bytes are printable, else hex
//
// ConfigGet and ConfigGetHash take pointers of those types (const char** for
// "s" and "t"); any of them may be null. Strings read by one call share one
// rolling buffer of 1024 bytes.
//
// Everything runs on the main thread; nothing is locked.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/ord.h>
#include <sollum/texthint.h>

typedef struct ConfigParm ConfigParm;
typedef struct ConfigValue ConfigValue;

// Parm kinds.
enum {
    CONFIG_ATOM = 0,
    CONFIG_LIST = 1,
    CONFIG_HASH = 2,
};

// Directions of a sync function.
enum {
    CONFIG_SYNC_APPLY = 0, // the merged tree was rebuilt: read it
    CONFIG_SYNC_STORE = 1, // the merged tree is about to go, or a save: write it
};

// Bits of ConfigTestValue.
enum {
    CONFIG_TEST_OWNED = 1,
    CONFIG_TEST_OVERRIDE = 2,
    CONFIG_TEST_4 = 4,
    CONFIG_TEST_8 = 8,
};

// Flags of ConfigExport.
enum {
    CONFIG_EXPORT_KEEP = 1,   // keep the values the file already holds
    CONFIG_EXPORT_IMPORT = 2, // import the written file into the user database
};

typedef void (*ConfigSyncFn)(ConfigParm* parm, int direction);
// Adds to values the values that belong with value when marks are spread.
typedef void (*ConfigIndirectFn)(ConfigValue* value, OrdArray* values);
typedef void (*ConfigEnableFn)(void* data);
typedef void (*ConfigExportMarkFn)(void* data);
typedef int (*ConfigEnumFn)(void* data, ConfigValue* value);

SOLLUM_EXTERN_C_BEGIN

// --- Lifecycle ----------------------------------------------------------------

// Sets the database file name (before ConfigStartup); a non-empty
// fileOrFolder also makes its folder the "prefs" system path.
SOLLUM_API void ConfigSetDatabase(const char* prefix, const char* name, const char* fileOrFolder);
// PREFIXNAME.CFG (upper case) in fileOrFolder (the "prefs" folder when
// empty); a fileOrFolder that is not a folder is answered as an absolute
// path. Rolling buffer of 1024 bytes.
SOLLUM_API const char* ConfigGenerateName(const char* prefix, const char* name, const char* fileOrFolder);
SOLLUM_API const char* ConfigGetDatabase(void);
SOLLUM_API int ConfigStartup(void);
SOLLUM_API void ConfigShutdown(void);
SOLLUM_API void ConfigMasterEnable(void);
SOLLUM_API void ConfigWaitForEnable(ConfigEnableFn function, void* data);
// 0 while the user database is fresh (its file did not exist at start and
// nothing has been invalidated or saved since), else 1.
SOLLUM_API int ConfigHasUserConfig(void);

// Platform tags of the "and" and "or" root attributes of configuration
// files: 1 true, 0 false, -1 unknown ("!" before a tag inverts it). Profile
// 0 (the default) is this system; profile 1 answers as the 32-bit Windows
// build does, for reading files made for it.
SOLLUM_API int ConfigPlatformTag(const char* tag);
SOLLUM_API void ConfigSetPlatformProfile(int profile);

// --- Schema -------------------------------------------------------------------

SOLLUM_API ConfigParm* ConfigAddParm(ConfigParm* parent, const char* name, int kind, const char* signature);
// Path components separated by "." or "/", any case.
SOLLUM_API ConfigParm* ConfigFindParm(ConfigParm* parent, const char* path);
// Count and index the declared parms only.
SOLLUM_API int ConfigParmCount(ConfigParm* parent);
SOLLUM_API ConfigParm* ConfigParmByIndex(ConfigParm* parent, int index);
SOLLUM_API int ConfigParmType(ConfigParm* parm);
SOLLUM_API void ConfigParmSetHint(ConfigParm* parm, int letterIndex, const TextHint* table);
SOLLUM_API void ConfigParmSetUserName(ConfigParm* parm);
SOLLUM_API void ConfigParmSetIndirect(ConfigParm* parm, ConfigIndirectFn function);
SOLLUM_API void ConfigParmSetDependsOn(ConfigParm* parm, ConfigParm* other);
SOLLUM_API void ConfigSetSyncFunc(ConfigParm* parm, ConfigSyncFn function);
SOLLUM_API void ConfigTrackSetOptional(ConfigParm* parm);
SOLLUM_API void ConfigTrackSetRequired(ConfigParm* parm);

// --- Values -------------------------------------------------------------------

SOLLUM_API ConfigValue* ConfigFindAtom(ConfigValue* parent, ConfigParm* parm, int create);
SOLLUM_API ConfigValue* ConfigLookupAtom(ConfigValue* parent, const char* path, int create);

SOLLUM_API int ConfigListCount(ConfigValue* parent, ConfigParm* parm);
SOLLUM_API ConfigValue* ConfigListByIndex(ConfigValue* parent, ConfigParm* parm, int index);
SOLLUM_API ConfigValue* ConfigListAppend(ConfigValue* parent, ConfigParm* parm);
SOLLUM_API int ConfigListMove(ConfigValue* value, ConfigValue* after);

// The key argument is typed by the parm's first signature letter.
SOLLUM_API ConfigValue* ConfigFindHash(ConfigValue* parent, ConfigParm* parm, ...);
SOLLUM_API ConfigValue* ConfigAddHash(ConfigValue* parent, ConfigParm* parm, ...);
SOLLUM_API int ConfigHashCount(ConfigValue* parent, ConfigParm* parm);
SOLLUM_API ConfigValue* ConfigHashByIndex(ConfigValue* parent, ConfigParm* parm, int index);
SOLLUM_API int ConfigGetHash(ConfigValue* value, ...);
SOLLUM_API const char* ConfigGetRawHash(ConfigValue* value);
SOLLUM_API const char* ConfigGenHashString(const char* suffix);

// 1 when every field was read, 0 otherwise.
SOLLUM_API int ConfigGet(ConfigValue* value, ...);
// 1 when set (or unchanged), 0 when refused.
SOLLUM_API int ConfigSet(ConfigValue* value, ...);
SOLLUM_API const char* ConfigRawGet(ConfigValue* value);
SOLLUM_API int ConfigRawSet(ConfigValue* value, const char* text);
SOLLUM_API int ConfigTestValue(ConfigValue* value);
SOLLUM_API const char* ConfigValueFilepath(ConfigValue* value);
SOLLUM_API int ConfigRemValue(ConfigValue* value);
SOLLUM_API int ConfigClear(ConfigValue* parent, ConfigParm* parm);
SOLLUM_API int ConfigMakeEmpty(ConfigValue* value);

// --- The whole database ----------------------------------------------------------

SOLLUM_API void ConfigValidate(void);
SOLLUM_API void ConfigPartialInvalidateBegin(void);
SOLLUM_API void ConfigPartialInvalidateParm(ConfigParm* parm);
SOLLUM_API void ConfigPartialInvalidateEnd(void);

// Writes the user database: 1, or 0 when it cannot be written (the file is
// then left as it was) or there is no database.
SOLLUM_API int ConfigSave(void);
SOLLUM_API int ConfigRevert(void);
SOLLUM_API void ConfigReset(void);

SOLLUM_API int ConfigBasisAdd(const char* file);
SOLLUM_API int ConfigBasisCount(void);
SOLLUM_API const char* ConfigBasisByIndex(int index);
SOLLUM_API int ConfigBasisRemove(int index);
// The resolved paths of all folder sources (strings owned by the database).
SOLLUM_API const OrdArray* ConfigBasisPath(void);

SOLLUM_API int ConfigExport(const char* file, ConfigParm* parm, ConfigExportMarkFn markFunction, void* data,
                            int flags);
SOLLUM_API void ConfigExportValue(ConfigValue* value, int on);
SOLLUM_API void ConfigExportParm(ConfigValue* value, ConfigParm* parm, int on);
SOLLUM_API int ConfigImport(const char* file);

SOLLUM_API void ConfigMarkValue(ConfigValue* value, int on);
SOLLUM_API void ConfigMarkParm(ConfigValue* value, ConfigParm* parm, int indirect, int on);
SOLLUM_API int ConfigValueIsMarked(ConfigValue* value);
SOLLUM_API int ConfigMarkEnumerate(ConfigParm* parm, ConfigEnumFn function, void* data);

// At most four levels (the user database and three pushed files); a deeper
// push fails with ZTe_OUTOFBOUNDS.
SOLLUM_API void ConfigPushDirect(const char* file);
SOLLUM_API int ConfigPopDirect(void);

SOLLUM_EXTERN_C_END
