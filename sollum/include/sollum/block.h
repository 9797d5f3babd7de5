// block.h -- block streams: a tree of nested blocks, each named by a
// descriptor, holding typed values, in one of three forms chosen by a mode:
//
//   mode 2            text   ("block.readtext", "block.writetext")
//   mode 4            XML    ("block.readxml", "block.writexml")
//   mode 20           XML, with the declaration before the first element
//   any other value   binary ("block.readbin", "block.writebin")
//
// In binary modes, bit 0 (1) makes destroying the reader or writer close its
// stream too; otherwise the stream stays the caller's.
//
// Binary form: a block is its identifier (4 bytes), its data length (4 bytes
// at the outer two levels, 2 bytes deeper), its data and a zero pad byte when
// the length is odd; numbers are big-endian; the lengths are patched when the
// outermost block closes. Text form: indented lines, "{ name" ... "}" per
// block. XML form: elements, attributes (begin flag ZT_BLOCK_ATTRIBUTE) and
// text. Readers and writers hold at most BLK_MAX_LEVELS open blocks.
//
// The reader and writer are objects of the object model (interfaces
// IZtBlockRead and IZtBlockWrite of <ztcom.h>); the functions below call
// their slots and raise every failure code a slot returns in the caller's
// checkpoint frame.
//
//   IZtBlockWrite* w = BlkWriteCreate(stream, BLK_MODE_XML_DECL);
//   BlkWriteBlock(w, &kScene, 0);
//   BlkWriteI4(w, values, 3);
//   BlkWriteEnd(w);
//   BlkWriteDestroy(w);
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/export.h>
#include <sollum/stream.h>

typedef ZtBlockDesc BlockDesc;

#define BLK_MAX_LEVELS 48

enum {
    BLK_MODE_BINARY = 0,
    BLK_MODE_CLOSE = 1, // binary modes: destroying also closes the stream
    BLK_MODE_TEXT = 2,
    BLK_MODE_XML = 4,
    BLK_MODE_XML_DECL = 20,
};

SOLLUM_EXTERN_C_BEGIN

// Module start and stop of the block family: defines the six object types.
SOLLUM_API int StreamStartup(void);
SOLLUM_API void StreamShutdown(void);

// --- Readers ------------------------------------------------------------------

SOLLUM_API IZtBlockRead* BlkReadCreate(ReadStream* stream, int mode);
SOLLUM_API void BlkReadDestroy(IZtBlockRead* reader);
SOLLUM_API ReadStream* BlkReadStream(IZtBlockRead* reader);
// The identifier of the block found and entered, or 0. Flags:
// ZT_BLOCKFIND_NEXT examines only the next block; ZT_BLOCKFIND_TAGEND (XML)
// answers ZT_BLOCK_TAGEND when the start tag being read ends.
SOLLUM_API uint32_t BlkFindBlock(IZtBlockRead* reader, const BlockDesc* list, int flags);
SOLLUM_API void BlkReadEnd(IZtBlockRead* reader);
SOLLUM_API int BlkReadDepth(IZtBlockRead* reader);
// The number of values read. A negative count asks for at most its
// magnitude and raises nothing.
SOLLUM_API int BlkReadI1(IZtBlockRead* reader, int8_t* values, int count);
SOLLUM_API int BlkReadU1(IZtBlockRead* reader, uint8_t* values, int count);
SOLLUM_API int BlkReadI2(IZtBlockRead* reader, int16_t* values, int count);
SOLLUM_API int BlkReadU2(IZtBlockRead* reader, uint16_t* values, int count);
SOLLUM_API int BlkReadI4(IZtBlockRead* reader, int32_t* values, int count);
SOLLUM_API int BlkReadU4(IZtBlockRead* reader, uint32_t* values, int count);
SOLLUM_API int BlkReadFP(IZtBlockRead* reader, float* values, int count);
SOLLUM_API int BlkReadFP8(IZtBlockRead* reader, double* values, int count);
// A string into buffer (size bytes, always terminated); the length as the
// form gives it (binary: bytes stored with the terminator).
SOLLUM_API int BlkReadString(IZtBlockRead* reader, char* buffer, int size, int flags);
SOLLUM_API uint32_t BlkReadIDCode(IZtBlockRead* reader, const BlockDesc* list);

// --- Writers ------------------------------------------------------------------

SOLLUM_API IZtBlockWrite* BlkWriteCreate(WriteStream* stream, int mode);
SOLLUM_API void BlkWriteDestroy(IZtBlockWrite* writer);
SOLLUM_API WriteStream* BlkWriteStream(IZtBlockWrite* writer);
// 0, or 1 when the form refuses the block at this place.
SOLLUM_API int BlkWriteBlock(IZtBlockWrite* writer, const BlockDesc* desc, int flags);
SOLLUM_API void BlkWriteEnd(IZtBlockWrite* writer);
SOLLUM_API int BlkWriteDepth(IZtBlockWrite* writer);
// 0, or 1 when the form refuses the values at this place.
SOLLUM_API int BlkWriteI1(IZtBlockWrite* writer, const int8_t* values, int count);
SOLLUM_API int BlkWriteU1(IZtBlockWrite* writer, const uint8_t* values, int count);
SOLLUM_API int BlkWriteI2(IZtBlockWrite* writer, const int16_t* values, int count);
SOLLUM_API int BlkWriteU2(IZtBlockWrite* writer, const uint16_t* values, int count);
SOLLUM_API int BlkWriteI4(IZtBlockWrite* writer, const int32_t* values, int count);
SOLLUM_API int BlkWriteU4(IZtBlockWrite* writer, const uint32_t* values, int count);
SOLLUM_API int BlkWriteFP(IZtBlockWrite* writer, const float* values, int count);
SOLLUM_API int BlkWriteFP8(IZtBlockWrite* writer, const double* values, int count);
SOLLUM_API int BlkWriteString(IZtBlockWrite* writer, const char* text);
SOLLUM_API int BlkWriteIDCode(IZtBlockWrite* writer, const BlockDesc* desc);
// XML only: the declaration and a document type with the NULL-terminated
// list of public identifiers, while nothing else has been written.
SOLLUM_API void BlkWriteXMLDocType(IZtBlockWrite* writer, const BlockDesc* desc, const char* const* ids);
// XML only: a comment, while no start tag is open.
SOLLUM_API void BlkWriteXMLComment(IZtBlockWrite* writer, const char* text);

SOLLUM_EXTERN_C_END
