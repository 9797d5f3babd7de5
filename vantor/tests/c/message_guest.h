/*
 * message_guest.h -- what the message guest module answers to its test: the
 * results of the message interfaces as a plug-in sees them through raw
 * table slots.
 */
#ifndef MESSAGE_GUEST_H
#define MESSAGE_GUEST_H

#include <stdint.h>

#include <ztresult.h>

#define MESSAGE_GUEST_ENTRY "GuestUseMessages"

typedef struct GuestMessageAnswers
{
    /* a new message */
    ZTresult newCode;
    ZTresult newTable;
    ZTresult newKey;
    /* SetMessage("common", null, 42) */
    ZTresult setMissing;
    char missingKey[16];
    char missingTable[16];
    char missingText[64];
    /* "Saved %1 items to %2" */
    ZTresult argInt;
    ZTresult argString;
    ZTresult argAgain;
    ZTresult argTen;
    char savedText[64];
    /* "100%% of %1 done" */
    ZTresult argPercent;
    char percentText[64];
    /* Reset */
    ZTresult resetCode;
    ZTresult resetText;
    char resetKey[16];
    /* the host's prepared message (code 0x84800005, text "abcdef") */
    ZTresult cutResult;
    char cutText[8];
    ZTresult duplicated;
    ZTresult duplicateCode;
    ZTresult duplicateTable;
    ZTresult duplicateKey;
    char duplicateText[16];
    /* LookupText */
    char decoded[32];
    char looked[32];
    /* reference counts */
    int32_t releasedTo;
} GuestMessageAnswers;

typedef int (*GuestUseMessagesFn)(void* global, void* prepared, GuestMessageAnswers* out);

#endif /* MESSAGE_GUEST_H */
