// lang.h -- languages and characters.
//
// The library keeps one current language and answers every question about
// characters and text for it. Each supported language ("en", "ja", "ko",
// "zh_CN") is a record of operations; the functions below forward to the
// record of the current language. Any other language name runs with the "en"
// record. Until a language is set the "en" record is current.
//
// Texts are byte strings. In "ja" (Shift-JIS) a byte 0x81-0x9F or 0xE0-0xFC
// followed by a byte of at least 0x40 is one character; in "ko" and "zh_CN" a
// byte 0xA1-0xFE followed by a byte 0xA1-0xFE is one character. A two-byte
// character's code is first byte * 256 + second; any other byte is a
// character by itself.
#pragma once

#include <lingra/export.h>

// Numbers of LingraSpecial.
enum {
    LINGRA_SPECIAL_ELLIPSIS = 1,  // "..."
    LINGRA_SPECIAL_DEGREE = 2,    // the degree sign
    LINGRA_SPECIAL_COPYRIGHT = 3, // the circled C symbol
    LINGRA_SPECIAL_CONFIGS = 4,   // "Configs"
    LINGRA_SPECIAL_SCRIPTS = 5,   // "Scripts" (6 too)
    LINGRA_SPECIAL_TRADEMARK = 7, // the trademark sign
};

// Mode bits of LingraCapitalize.
enum {
    LINGRA_CAP_KEEPMIXED = 1, // "en": leave a text of mixed letter case as it is
    LINGRA_CAP_ALLUPPER = 4,  // make every later character capital
    LINGRA_CAP_NOFIRST = 8,   // do not capitalise the first character
};

LINGRA_EXTERN_C_BEGIN

// Language selection. A null name selects the system language. Answers 0
// when the record found has the same name as the current language name
// (nothing changes), non-zero when the language was set.
LINGRA_API int LingraSetLanguage(const char* name);
// The current language name; the system language when none was set.
LINGRA_API const char* LingraLanguage(void);
// The name of the user's default locale (from LC_ALL or LANG); "en_US" for a
// locale the library does not name.
LINGRA_API const char* LingraSysLanguage(void);
// The locale identifier of a language name, 0 when unknown.
LINGRA_API int LingraIDObsolete(const char* name);

// A language-specific text by number (LINGRA_SPECIAL_*); null for others.
LINGRA_API const char* LingraSpecial(int number);
// The number of characters of a text.
LINGRA_API int LingraNumChar(const char* text);
// Copies `count` characters after the first `start` into `buffer` and
// terminates it ("en" counts bytes). Answers the buffer.
LINGRA_API char* LingraSubstring(const char* text, char* buffer, int start, int count);
// Stores the code of the character at `text` and, when `length` is not null,
// its byte length; answers the position after it. At the terminator the code
// is 0 and the answer null.
LINGRA_API const char* LingraPullChar(const char* text, int* code, int* length);
// Capitalises a text in place by the mode bits (LINGRA_CAP_*). "en" answers
// the byte length; the other languages the final capitalise flag.
LINGRA_API int LingraCapitalize(char* text, int mode);
// -1, 0 or 1 as `a` sorts before, equal to or after `b`.
LINGRA_API int LingraCompare(const char* a, const char* b);
// The first occurrence of a character (the last with `last` non-zero), null
// when there is none.
LINGRA_API char* LingraSearch(const char* text, int code, int last);
// The character set number of the current language (0, 128, 129 or 134).
LINGRA_API int LingraEncoding(void);
LINGRA_API int LingraCharUpper(int code);
LINGRA_API int LingraCharLower(int code);
// Skips blanks and tabs; answers the first other character's position.
LINGRA_API const char* LingraPullWhite(const char* text);
// True for the tab and the blank.
LINGRA_API int LingraIsWhite(int code);

LINGRA_EXTERN_C_END
