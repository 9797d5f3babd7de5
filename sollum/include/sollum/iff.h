// iff.h -- IFF files: one "FORM" chunk with a four-character form type,
// chunks inside it with 4-byte lengths, sub-chunks inside those with 2-byte
// lengths; numbers big-endian, odd lengths padded with one zero byte.
//
// The writer is a binary block writer whose FORM and chunks are its outer
// two levels. The reader checks the form, hands property chunks to registered
// handlers and stops at the chunks the caller asks for:
//
//   IFFReader* in = IFFRCreate(stream);
//   IFFRFormType(in, ZT_ID4('L','W','O','2'));
//   const uint32_t stops[] = {ZT_ID4('P','N','T','S'), 0};
//   while (uint32_t id = IFFRParse(in, stops))
//       BlkReadFP(IFFToBlockRead(in), xyz, 3);   // read the chunk
//   IFFRDestroy(in);                                // the stream stays open
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/export.h>
#include <sollum/stream.h>

typedef struct IFFReader IFFReader;
typedef struct IFFWriter IFFWriter;

// Reads a property chunk (entered) and answers the value to store.
typedef void* (*IFFPropReadFn)(IFFReader* reader, void* user, uint32_t chunk);
// Frees a stored value.
typedef void (*IFFPropFreeFn)(void* value, void* user);

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API IFFReader* IFFRCreate(ReadStream* stream);
SOLLUM_API void IFFRDestroy(IFFReader* reader);
// Sets the form type the file must have; answers it.
SOLLUM_API uint32_t IFFRFormType(IFFReader* reader, uint32_t type);
// The next chunk of the 0-terminated stop list, entered and ready to read;
// 0 at the end of the FORM or when the file is not a FORM of the type.
// The previous chunk need not be ended. Damaged data raises ZTe_IO_ERROR.
SOLLUM_API uint32_t IFFRParse(IFFReader* reader, const uint32_t* stopList);
// Registers a property handler: chunks of that identifier are read by it
// (the value it answers replaces the previous one) and not offered to the
// caller.
SOLLUM_API void IFFRSetProp(IFFReader* reader, uint32_t chunk, IFFPropReadFn read, IFFPropFreeFn free,
                            void* user);
// The value stored by the newest handler of the chunk, or null.
SOLLUM_API void* IFFRGetProp(IFFReader* reader, uint32_t chunk);
SOLLUM_API IZtBlockRead* IFFToBlockRead(IFFReader* reader);
// Bytes of the current chunk (or sub-chunk) not yet read.
SOLLUM_API int64_t IFFRChunkLength(IFFReader* reader);

SOLLUM_API IFFWriter* IFFWCreate(WriteStream* stream);
SOLLUM_API void IFFWDestroy(IFFWriter* writer);
// Opens a chunk; a type other than 0 is written as its first 4 bytes. The
// FORM is IFFWChunkOpen(writer, 'FORM', form type).
SOLLUM_API void IFFWChunkOpen(IFFWriter* writer, uint32_t chunk, uint32_t type);
// Closes the innermost chunk; the lengths are written when the FORM closes.
SOLLUM_API void IFFWChunkClose(IFFWriter* writer);
SOLLUM_API IZtBlockWrite* IFFToBlockWrite(IFFWriter* writer);

SOLLUM_EXTERN_C_END
