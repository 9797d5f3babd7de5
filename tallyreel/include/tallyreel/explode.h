// explode.h -- the decoder of data compressed with the PKWARE Data
// Compression Library's implode method (fixed Huffman codes, a sliding
// window of 1024, 2048 or 4096 bytes).
//
// Each call keeps its own state; the code tables are built when the library
// is loaded, so any number of threads may decode at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include <tallyreel/export.h>

// Hands out the next input bytes (0: no more input); they stay valid until
// the next call.
typedef size_t (*suReadCallback)(void* context, const uint8_t** bytes);
// Takes the next output bytes; non-zero stops the decoding.
typedef int (*suWriteCallback)(void* context, const uint8_t* bytes, size_t count);

enum suExplodeResult {
    suExplodeOk = 0,
    suExplodeWriteFailed = 1,
    suExplodeInputEnded = 2,
    suExplodeBadLiteralCoding = -1,
    suExplodeBadDictionary = -2,
    suExplodeBadDistance = -3,
    suExplodeBadCode = -4, // no code of the table matches (cannot happen with complete tables)
};

// Decodes one implode stream; answers a suExplodeResult. Output leaves in
// blocks of 4096 bytes and one final partial block; bytes decoded before a
// failure have been written.
TALLYREEL_API int suExplode(suReadCallback read, void* readContext, suWriteCallback write,
                            void* writeContext);

// Whether the three fixed codes are complete (every bit sequence decodes).
TALLYREEL_API bool suExplodeTablesComplete();
