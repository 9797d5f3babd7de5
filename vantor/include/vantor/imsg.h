// imsg.h -- message tables: every text the system shows to a user.
//
// A message table is a named set of texts keyed by number or name, one set
// per language, stored in the configuration database:
//
//   <atom type="Messages">
//     <hash type="Table" key="common.en_US">
//       <hash type="T" key="42">Saved %1 items</hash>
//     </hash>
//     <hash type="Dictionary" key="common">      (key substitutions, any language)
//       <hash type="E" key="43">42</hash>
//     </hash>
//   </atom>
//
// A key is looked up in the language sequence: the current language, its
// two-letter prefix when the name is longer (de after de_DE), then en_US.
// Registered message sources (MsgTableAddService) are asked before the
// configuration. A found text is cached for the life of the module: it
// costs one configuration fetch per text and language, then one hash
// lookup. A stored backslash-n becomes a line feed.
//
// The numbered forms ("Int") print the number with "%u", so the key "42"
// and the number 42 name the same text. A reference "@table@key@" (or
// "@table@@number@") names a text in any place that takes a user text; see
// MessageDecode.
//
// Misses: the "Message" forms log "Message: can't find %s message %s" at
// level 3 and answer the missing-key marker "!table:key"; the "Alternate"
// forms answer the caller's alternate. Markers are stored once and stay
// valid until the module stops. Debug channels change what users see:
// "msgtrak" (on at start: every text reads "table:key"), "bugme" ("=BUG!"
// after markers), "babel" (letters masked to M and m).
//
// Every text answered belongs to the module or to the caller (alternates,
// keys, the input of MessageDecode): never free one. Everything runs on the
// main thread.
#pragma once

#include <stddef.h>
#include <stdarg.h>
#include <stdint.h>

#include <ztresult.h>

#include <sollum/export.h>

#include <vantor/export.h>

typedef struct MsgTable MsgTable;

// A message source: the text of (table, key), or null to pass.
typedef const char* (*MsgSourceFn)(const char* table, const char* key);
// The alert hook: hook(userData, a, b, c); the three words pass unchanged.
typedef int (*CommonAlertFn)(void* userData, uintptr_t a, uintptr_t b, uintptr_t c);

// Kinds of composition arguments (MsgArg).
enum {
    MSGARG_TEXT = 0,   // `text`, used as it stands
    MSGARG_INT = 1,    // `integer`, printed with `format` or "%d"
    MSGARG_DOUBLE = 2, // `number`, printed with `format` or "%g"
};

// One argument of MsgComposeTyped.
typedef struct MsgArg
{
    int32_t kind;
    int32_t integer;
    double number;
    const char* text;
    // A numeric format with one conversion of the argument's kind
    // ("%5.2f"), or null.
    const char* format;
} MsgArg;

// The texts of misses.
#define MSG_MISSING_TABLE "$MISSING TABLE"
#define MSG_UNKNOWN_RESULT "(unknown ZtResult code)"
// Longest table name or key inside a reference, and longest marker text;
// longer ones are not found (references) or cut (markers).
#define MSG_REFERENCE_LIMIT 99
#define MSG_MARKER_LIMIT 119
// Key substitutions a lookup follows before it gives the key up as missing.
#define MSG_DICTIONARY_STEPS 16
// Bytes MsgDimTextInParentheses adds to its text (plus the terminator).
#define MSG_DIM_EXTRA 9

VANTOR_EXTERN_C_BEGIN

// --- The module ----------------------------------------------------------------

// Counted start and stop. The first start starts the configuration and the
// object model, declares the schema of messages, command help, categories
// and file types, and defines the message objects and the "messageservice"
// interface of "global"; 1, or 0 with the code latched.
VANTOR_API int MsgTableStartup(void);
VANTOR_API void MsgTableShutdown(void);

// --- Tables and lookups ----------------------------------------------------------

// The table of a name (null: "common") and a language (null: the current
// one), made on first use; null only when memory runs out or the module is
// not running.
VANTOR_API MsgTable* MsgTableFind(const char* name, const char* language);
VANTOR_API const char* MsgTableMessage(MsgTable* table, const char* key);
VANTOR_API const char* MsgTableMessageInt(MsgTable* table, uint32_t number);
// The text, or alternate (which may be null); a null table answers it at once.
VANTOR_API const char* MsgTableAlternate(MsgTable* table, const char* key, const char* alternate);
VANTOR_API const char* MsgTableAlternateInt(MsgTable* table, uint32_t number, const char* alternate);

// By table name. A null name reuses the table last resolved by name (by
// these four, by category user names and by file type names); otherwise
// the named table (null: "common") becomes the last table. A null key of
// the Dict forms looks up "4294967295". Misses answer the missing-key
// marker without a log line, or the alternate.
VANTOR_API const char* MessageLookup(const char* tableName, uint32_t number);
VANTOR_API const char* MessageAltLookup(const char* tableName, uint32_t number, const char* alternate);
VANTOR_API const char* MessageDictLookup(const char* tableName, const char* key);
VANTOR_API const char* MessageDictAltLookup(const char* tableName, const char* key, const char* alternate);

// The caller keeps the table in *slot; while it is null the table is found
// by name and stored there ("$MISSING TABLE" when none can be had). A
// missing key answers the key itself (the Int form: the logged marker).
VANTOR_API const char* MessageCacheTable(MsgTable** slot, const char* tableName, const char* key);
VANTOR_API const char* MessageCacheTableInt(MsgTable** slot, const char* tableName, uint32_t number);

// A text of the "common" table, or the logged missing-key marker.
VANTOR_API const char* CommonMsg(uint32_t number);
// The text of a result code in the table "ztresult" (key "%08x"), or
// "(unknown ZtResult code)".
VANTOR_API const char* ZtResultMsg(ZTresult code);
// The key "%08x" of a code, in a static buffer shared with ZtResultMsg.
VANTOR_API const char* ZtResultMsgHash(ZTresult code);

// The text a reference names: "@table@key@" or "@table@@number@". A text
// without a leading "@" is answered unchanged; a reference whose key is
// missing, or whose table name or key is longer than 99 characters, answers
// the input unchanged.
VANTOR_API const char* MessageDecode(const char* text);

// Lines of a text: its pieces ended by line feeds (a text without line feed
// is one line). 0 lines and null for a missing key or an index outside.
VANTOR_API int MsgTableNumLines(MsgTable* table, const char* key);
VANTOR_API const char* MsgTableGetLine(MsgTable* table, const char* key, int index);

// The language sequence, null-terminated; built once per start of the module.
VANTOR_API const char* const* LanguageSequence(void);
// Appends a source that is asked before the configuration.
VANTOR_API void MsgTableAddService(MsgSourceFn source);

VANTOR_API void CommonAlertOverride(CommonAlertFn hook, void* userData);
// hook(userData, a, b, c), or 0 without a hook.
VANTOR_API int CommonAlert(uintptr_t a, uintptr_t b, uintptr_t c);

// --- Composition -----------------------------------------------------------------

// Composes a pattern with numbered arguments "%1" to "%9" into buffer
// (size bytes, always terminated, cut at a whole character) and answers
// buffer. Each number 1 to k must appear once; "%%" is a percent sign and
// backslash-n a line feed. Errors are written as the text: "$NULL PATTERN",
// "$INVALID PATTERN", "$BAD ARGUMENT PATTERN #n".
//
// The arguments, in number order, are texts. A text that begins with "%" is
// a numeric format with one conversion, followed by its value: an int when
// it holds "d" and no "f", a double when it holds "f" and no "d":
//
//   MsgCompose(buf, sizeof buf, "%2 of %1", "%d", 3, "files");  // "files of 3"
//
// Text from outside (a typed line, a file name) must never be passed this
// way: use MsgComposeTyped, which takes every text as it stands.
VANTOR_API char* MsgCompose(char* buffer, size_t size, const char* pattern, ...);
VANTOR_API char* MsgComposeV(char* buffer, size_t size, const char* pattern, va_list args);
// The same with typed arguments: args[n - 1] is argument n; missing ones
// are "(invalid)".
VANTOR_API char* MsgComposeTyped(char* buffer, size_t size, const char* pattern, const MsgArg* args,
                                 int count);

// Copies text into buffer (strlen(text) + MSG_DIM_EXTRA + 1 bytes) with a
// trailing note in parentheses dimmed: the rich-text colour command
// "\x03(c:4113)" goes before the blanks and the note. Answers buffer.
VANTOR_API char* MsgDimTextInParentheses(const char* text, char* buffer);
// Breaks text in place into lines of about `maximum` characters, at blanks
// and tabs. Answers text.
VANTOR_API char* AdjustTextLineLength(char* text, int maximum);

VANTOR_EXTERN_C_END

#ifdef __cplusplus
inline MsgArg MsgArgText(const char* text)
{
    return MsgArg{MSGARG_TEXT, 0, 0.0, text, nullptr};
}
inline MsgArg MsgArgInt(int32_t value, const char* format = nullptr)
{
    return MsgArg{MSGARG_INT, value, 0.0, nullptr, format};
}
inline MsgArg MsgArgDouble(double value, const char* format = nullptr)
{
    return MsgArg{MSGARG_DOUBLE, 0, value, nullptr, format};
}
#endif
