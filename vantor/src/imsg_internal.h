// imsg_internal.h -- shared inside the message module: the table and entry
// records, the module's state, the configuration schema it declares, and
// the helpers its parts share (cached lookups, markers, interned texts,
// cutting copies).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <ztcom.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/hash.h>
#include <sollum/module.h>
#include <sollum/ord.h>

#include <vantor/imsg.h>

#define IMSG_SOURCE "vantor/imsg"

// One looked-up text of a table. The first word chains the entry in its
// table's cache.
struct MsgEntry
{
    MsgEntry* next;
    char* key;
    char* text;        // after escape conversion (and masking under "babel")
    char** lines;      // the pieces of a text with line feeds; null otherwise
    int32_t lineCount; // 0 until the text is first split
};

// One table in one language. The first word chains the table in the index.
struct MsgTable
{
    MsgTable* next;
    char* name;
    char* language;
    HashTable* entries; // MsgEntry, by key
};

// The parms of the schema the module declares.
struct ImsgParms
{
    ConfigParm* messages;
    ConfigParm* table;      // "Messages" > "Table", key "name.language"
    ConfigParm* text;       // "Table" > "T" (key, text)
    ConfigParm* dictionary; // "Messages" > "Dictionary", key: the bare table name
    ConfigParm* substitute; // "Dictionary" > "E" (key, other key)
    ConfigParm* dispositions;
    ConfigParm* perContext; // "Dispositions" > "D"
    ConfigParm* global;     // "Dispositions" > "G"
    ConfigParm* commandHelp;
    ConfigParm* datatype;
    ConfigParm* datatypeUserName;
    ConfigParm* datatypeDescription;
    ConfigParm* datatypeHelpURL;
    ConfigParm* argumentType;
    ConfigParm* argumentTypeUserName;
    ConfigParm* argumentTypeDesc;
    ConfigParm* argumentTypeHelpURL;
    ConfigParm* option;
    ConfigParm* optionUserName;
    ConfigParm* optionDesc;
    ConfigParm* categories;
    ConfigParm* category;
    ConfigParm* categoryEntry; // "Category" > "C" (entry name, path)
    ConfigParm* canBeRecent;
    ConfigParm* recents;
    ConfigParm* recentList; // "Recents" > "R"
    ConfigParm* fileSystem;
    ConfigParm* fileType;
    ConfigParm* fileTypeClass;
    ConfigParm* fileTypePattern;
    ConfigParm* fileTypeExtension;
};

struct ImsgState
{
    ZtModuleCount module;
    int running;
    OrdArray sources;  // MsgSourceFn, in registration order
    HashTable* tables; // MsgTable, by (name, language)
    StrHash* markers;  // every marker handed out
    StrHash* texts;    // configuration texts handed out (help, categories, file types)
    int tracking;      // "msgtrak" was on at start
    int sequenceBuilt;
    char sequenceNames[3][32];
    const char* sequence[4];
    MsgTable* last; // the table last resolved by name
    MsgTable* common;
    MsgTable* ztresult;
    char resultKey[16];
    CommonAlertFn alert;
    void* alertData;
    int maxRecent;
    ImsgParms parms;
    const ZtGUID* messageGuid;
    const ZtGUID* serviceGuid;
    const ZtGUID* scriptQueryGuid;
};

extern ImsgState g_imsg;

// --- Lookups (imsg_table.cpp) ------------------------------------------------

// The cached entry of a key, looked up in the configuration on first use.
// Null for a missing key (never in tracking mode) and for a null table.
// Never raises.
MsgEntry* ImsgLookup(MsgTable* table, const char* key);
// The language sequence of a language: the language, its first two
// characters when it is longer, then "en_US" unless it is "en_US". Answers
// the number of names.
int ImsgSequence(const char* language, char names[3][32]);
// The table of a name through the last-table rule: a null name reuses the
// last table resolved by name; otherwise the named table (null: "common")
// is found and becomes the last table.
MsgTable* ImsgNamedTable(const char* name);
// Marker texts, stored once in the marker set: "!table:key" (the
// missing-key marker) and "[ALT] table:key", each with "=BUG!" while "bugme"
// is on. Never null.
const char* ImsgMissingMarker(const char* table, const char* key);
const char* ImsgAltMarker(const char* table, const char* key);
// The "can't find" line at level 3.
void ImsgLogMissing(const MsgTable* table, const char* key);
// The key text of a number ("%u") in a buffer of 16 bytes.
const char* ImsgNumberKey(char* buffer, uint32_t number);
// A stable copy of a text, kept until the module stops; null for null.
const char* ImsgIntern(const char* text);

// --- Text helpers (imsg_compose.cpp) -----------------------------------------

// Appends text with every backslash-n turned into a line feed; all other
// characters are copied whole, in the current encoding.
void ImsgAppendConverted(std::string& out, const char* text);
// Copies text into buffer (size bytes, terminated when size > 0), cut at a
// whole character. ZTe_OK, or ZTe_TRUNCATED when cut.
ZTresult ImsgCopyCut(char* buffer, size_t size, const char* text);
// The length of text's longest prefix of at most `limit` bytes that ends at
// a whole character.
size_t ImsgCutLength(const char* text, size_t limit);

// --- Schema and configuration (imsg_module.cpp) ------------------------------

// Declares a parm, or finds it when an earlier start (with the
// configuration still up) declared it already; raises ZTe_STARTUP when
// neither works. The text form declares an atom "s", with the user-name
// mark when asked.
ConfigParm* ImsgDeclare(ConfigParm* parent, const char* name, int kind, const char* signature);
ConfigParm* ImsgDeclareText(ConfigParm* parent, const char* name, bool userName);
// The text of a value's fields (ConfigGet of one "s"), copied out of the
// configuration's rolling buffer; false when the value holds none.
bool ImsgConfigText(ConfigValue* value, std::string& out);
// The value of an atom parm under a value, or null.
ConfigValue* ImsgAtom(ConfigValue* parent, ConfigParm* parm);
// The text of an atom parm under a value (interned), or null.
const char* ImsgAtomText(ConfigValue* parent, ConfigParm* parm);

// --- Message objects and the service (imsg_object.cpp, imsg_object_service.cpp) -----

// The packet of a "message.internal" object.
struct MsgRecord
{
    ZTresult code;
    char* text;  // the composed text, or null
    char* table; // the table name it came from, or null
    char* key;   // its key, or null
};

// The packet of a "messageservice.sq" object.
struct MsgQueryRecord
{
    void* message;    // the current message (one reference), or null
    int32_t argument; // the number the next "msgsub" fills
};

// Defines the object types and the "messageservice" interface of "global"
// once per life of the object model (the script query part:
// ImsgServiceInstall).
void ImsgObjectsInstall();
void ImsgServiceInstall();
// The record behind a "message" interface made here; null for any other
// interface (a foreign message object is never read past its table).
MsgRecord* ImsgRecordOf(void* message);
// A new message object's "message" interface (raises on failure).
void* ImsgNewMessage(void* master);
// A new message object with the record's code and a copy of its text.
void* ImsgDuplicate(const MsgRecord* record);
// Releases an interface; an action for CkptArm1.
void ImsgReleaseArm(void* ifc);

// --- Help texts and file types (imsg_help.cpp) -------------------------------

// Registers the file type callbacks with the file type registry unless it
// holds them already.
void ImsgFileTypesInstall();

// Runs body in a frame; a failure (running out of memory) is taken, so that
// it goes no further, and the fallback is answered.
template <class T, class Body>
inline T ImsgGuard(T fallback, Body&& body) noexcept
{
    return CkptFrame(std::forward<Body>(body), [&]() -> T {
        CkptSuckCode(nullptr);
        return fallback;
    });
}
