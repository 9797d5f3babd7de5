// imsghelp.h -- texts and choices around messages and commands, stored in
// the configuration: message dispositions, and the help texts of value data
// types and argument types.
//
// Dispositions. The remembered answer of a message dialog that the user
// asked not to be shown again, keyed by the message's table and key
// ("table#key" in "G" and "D", "table#key@context" in "D" with a context):
//
//   <atom type="Messages"><atom type="Dispositions">
//     <hash type="G" key="files#12">ok</hash>
//     <hash type="D" key="files#12@export">no</hash>
//   </atom></atom>
//
// A stored -1 means that the global disposition applies. Answers of
// MessageDisposition carry MSG_DISPOSITION_GLOBAL when the global
// disposition decided; setters store values without it.
//
// Help texts. "CommandHelp" > "Datatype" (key "type@language": "UserName",
// "Description", "HelpURL") and "CommandHelp" > "ArgumentType" (key
// "argtype@language": "UserName", "Desc", "HelpURL", and "Option" entries
// with "UserName" and "Desc"). A type missing in the current language is
// looked up in en_US ("*:type@en_US" for data types). Texts answered stay
// valid until the message module stops.
//
// The file types of "FileSystem" > "FileType" (atoms "Class", "Pattern",
// "Extension"; user names from the message table "filetypes") answer the
// file type registry (FileTypeLookup, FileTypeScan) once the message module
// has started. Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <sollum/texthint.h>

#include <vantor/export.h>

enum {
    MSG_DISPOSITION_DIALOG = 0, // show the dialog
    MSG_DISPOSITION_OK = 0x101,
    MSG_DISPOSITION_YES = 0x101,
    MSG_DISPOSITION_YESTOALL = 0x102,
    MSG_DISPOSITION_NO = 0x103,
    MSG_DISPOSITION_CANCEL = 0x104,
    MSG_DISPOSITION_HIDDEN = 0x201,
    MSG_DISPOSITION_BUTTON = 0x100,   // bit of the button answers
    MSG_DISPOSITION_GLOBAL = 0x10000, // bit of answers the global disposition decided
    MSG_DISPOSITION_USE_GLOBAL = -1,  // stored: the global disposition applies
};

VANTOR_EXTERN_C_BEGIN

// --- Dispositions (each takes a message object's "message" interface) ---------

// The disposition to apply for the message in a context (null: none).
VANTOR_API int32_t MessageDisposition(void* message, const char* context);
// Stores value & ~MSG_DISPOSITION_GLOBAL in "D"; 1 when stored, else 0.
VANTOR_API int MessageSetDisposition(void* message, const char* context, int32_t value);
// The "G" value | MSG_DISPOSITION_GLOBAL when one is stored and is not -1; else 0.
VANTOR_API int32_t MessageGlobalDisposition(void* message);
VANTOR_API int MessageSetGlobalDisposition(void* message, int32_t value);
// Removes the stored dispositions; those the user database cannot remove
// (they override a shipped file) are set to 0 when `all` is set.
VANTOR_API void MessageDispositionResetAll(int all);

// --- Data types ------------------------------------------------------------------

// The texts of a value data type, or null.
VANTOR_API const char* DatatypeUserName(const char* type);
VANTOR_API const char* DatatypeDesc(const char* type);
VANTOR_API const char* DatatypeHelpURL(const char* type);
// The mini image of the type ("{exotype} type"); 0 while there are no mini
// images.
VANTOR_API int DatatypeIcon(const char* type);

// --- Argument types ----------------------------------------------------------------

// The user name; without one the argument type's own name (logged at level 1).
VANTOR_API const char* ArgTypeUserName(const char* argType);
VANTOR_API const char* ArgTypeDesc(const char* argType);
VANTOR_API const char* ArgTypeHelpURL(const char* argType);
// The option's user name; without one the option's own name.
VANTOR_API const char* ArgTypeOptionUserName(const char* argType, const char* option);
VANTOR_API const char* ArgTypeOptionDesc(const char* argType, const char* option);
// The user names of the choices of a hint table (their own names without an
// argument type), as a null-terminated array of copies that the caller
// frees with ArgTypeFreeStringList. Failures pass on to the caller's frame.
VANTOR_API char** ArgTypeCreateStringList(const char* argType, const TextHint* hints);
VANTOR_API void ArgTypeFreeStringList(char** list);

VANTOR_EXTERN_C_END
