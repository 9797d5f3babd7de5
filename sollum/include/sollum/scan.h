// scan.h -- text scanning, bounded copies, ASCII names, four-character codes,
// the process-wide random generator and the sound hook.
//
// Scanning functions take a position in a zero-terminated text and return the
// position after what they read, or null when there was nothing to read; a
// null position given in returns null. "Blank" means the space or the tab.
// Destination buffers of the word functions are not bounded: a buffer as
// long as the scanned text (plus its terminator) always suffices.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <sollum/export.h>

// Packs a four-character literal with its first character highest:
// ZT_ID4('M','O','3','D') == 0x4D4F3344.
#ifndef ZT_ID4 /* also given by the engine's and the SDK's other headers */
#define ZT_ID4(a, b, c, d)                                                                                   \
    ((uint32_t)(uint8_t)(a) << 24 | (uint32_t)(uint8_t)(b) << 16 | (uint32_t)(uint8_t)(c) << 8               \
     | (uint32_t)(uint8_t)(d))
#endif

// Commands passed to the platform layer's sound operation.
enum {
    AUDIO_CMD_STARTUP = 0,
    AUDIO_CMD_SHUTDOWN = 1,
    AUDIO_CMD_SAMPLE = 2,
};

// What AudioSample hands to the sound operation; the platform stores its
// answer in result.
typedef struct AudioSampleData
{
    int32_t a;
    int32_t b;
    int32_t c;
    int32_t result;
} AudioSampleData;

SOLLUM_EXTERN_C_BEGIN

// --- Scanning ---------------------------------------------------------------

// Skips blanks.
SOLLUM_API const char* PullWhite(const char* text);
// Advances to the first blank or the terminator.
SOLLUM_API const char* PullNonWhite(const char* text);
// Copies the characters up to the first blank or the terminator into word
// (when not null), then skips the blanks after it. Blanks before the word are
// not skipped.
SOLLUM_API const char* PullWord(const char* text, char* word);
// Copies characters into buffer (when not null) until one of stops or the
// terminator; returns the position of that character (not skipped).
SOLLUM_API const char* PullDown(const char* text, const char* stops, char* buffer);
// Blanks, an optional '-' directly before the digits, decimal digits. The
// value wraps in 32 bits. Null (value untouched) when no digit follows.
SOLLUM_API const char* PullInteger(const char* text, int32_t* value);
// Blanks, then hexadecimal digits (no prefix). Null when there is no digit.
SOLLUM_API const char* PullHexInt(const char* text, uint32_t* value);
// Blanks, an optional sign and blanks again, then [digits][(.|,)digits]
// [(E|e)[sign]digits]. Null when nothing follows the sign; "." reads as 0.
SOLLUM_API const char* PullDouble(const char* text, double* value);
// As PullDouble without a sign.
SOLLUM_API const char* PullUDouble(const char* text, double* value);
// Skips blanks and reads a word, in double quotes or up to the next blank,
// then skips the blanks after it. Inside quotes, \\ and \" stand for \ and ";
// other backslashes are kept. An unclosed quote gives what was read and null.
SOLLUM_API const char* PullQuoteWord(const char* text, char* word);
// Writes word so that PullQuoteWord reads it back: in double quotes when
// force is set, the word is empty, starts with a double quote or holds a
// blank. output must hold 2 * strlen(word) + 3 bytes. Returns output.
SOLLUM_API char* QuoteWord(char* output, const char* word, int force);

// --- Copying and comparing --------------------------------------------------

// Copies at most size - 1 characters and always terminates (when size > 0).
// ZTe_OK, ZTe_TRUNCATED when the text did not fit, ZTe_FAILED for a null text
// (the buffer is left empty).
SOLLUM_API ZTresult SafeStrncpy(char* buffer, const char* text, int size);
// Compares with a-z folded to A-Z: -1, 0 or 1. Texts equal apart from case
// give 0 when equalOnly is set, else the case-sensitive order decides.
SOLLUM_API int CIstrcmp(const char* a, const char* b, int equalOnly);
SOLLUM_API int UpperCase(int c);
SOLLUM_API int LowerCase(int c);
// 1 when ident is a well-formed internal name: a small letter first (or a
// capital when capitalFirst is set, or one of allowedFirst), then letters,
// digits and allowedAfter. Otherwise 0, with a warning above debug level 2.
SOLLUM_API int InternalIdentOK(const char* ident, int capitalFirst, const char* allowedAfter,
                               const char* allowedFirst);
// Masks text in place: capitals become letter as a capital, small letters
// letter as a small one. Returns text.
SOLLUM_API char* Jibberish(char* text, int letter);

// --- Four-character codes ---------------------------------------------------

// The four characters of code, most significant first, in one static buffer
// that the next call overwrites.
SOLLUM_API const char* ID4String(uint32_t code);
// Up to four characters, blank-padded, the first one highest.
SOLLUM_API uint32_t StringID4(const char* text);

// --- Random numbers (minimal standard generator) ----------------------------

// A value in 0 .. n-1 (0 when n is 0; the state still steps).
SOLLUM_API int IRandom(int n);
// A value in (0, 1].
SOLLUM_API float FRandom(void);
// A value in (-1, 1].
SOLLUM_API float ZRandom(void);
// Sets the process-wide state (1 at load); returns the previous one.
SOLLUM_API int32_t SeedRandom(int32_t seed);
// Steps a caller-held state and returns it as FRandom does.
SOLLUM_API float NextRandom(int32_t* state);

// --- Sound hook -------------------------------------------------------------

SOLLUM_API int AudioStartup(void);
SOLLUM_API void AudioShutdown(void);
SOLLUM_API int AudioSample(void* handle, int32_t a, int32_t b, int32_t c, int32_t* out);

SOLLUM_EXTERN_C_END
