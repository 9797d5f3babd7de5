// stream.h -- byte streams: read streams over files and memory buffers, write
// streams to files, standard output and growing memory blocks.
//
// A stream is a plain record of function fields, not an object; the engine's
// libraries call the fields directly, so their order is part of the contract:
//
//   ReadStream* in = FileStrmReadOpen(path, nullptr);
//   uint32_t v;
//   if (in->readU4(in, &v, 1) == 1) ...      // big-endian in the data
//   StrmReadDestroy(in);
//
// Numbers travel big-endian: readU2/readU4 and writeU2/writeU4 convert
// between big-endian data and the host's order; the Native variants copy the
// bytes as they are.
//
// The function fields never raise. Each returns a count (reads) or 0
// (writes, seek, skip, flush), or a failure code. A failure of a file stream
// or of a memory write stream latches ZTe_IO_ERROR in `error`; from then on
// every function of the stream returns ZTe_IO_ERROR at once. The stream is
// still closed and freed normally.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztcom.h>
#include <ztresult.h>

#include <sollum/export.h>

typedef struct ReadStream ReadStream;
typedef struct WriteStream WriteStream;

struct ReadStream
{
    void* source;      // the file source or memory source record
    int64_t remaining; // bytes not yet read
    ZTresult error;    // sticky failure code; 0 while healthy
    void (*close)(ReadStream* stream);
    // (stream, buffer, count) -> elements read, cut to what remains.
    int32_t (*read)(ReadStream* stream, void* buffer, int32_t count);
    // One line into buffer (size bytes, NUL-terminated) -> bytes stored.
    int32_t (*readLine)(ReadStream* stream, char* buffer, int32_t size);
    int32_t (*readU2)(ReadStream* stream, void* buffer, int32_t count);
    int32_t (*readU2Native)(ReadStream* stream, void* buffer, int32_t count);
    int32_t (*readU4)(ReadStream* stream, void* buffer, int32_t count);
    int32_t (*readU4Native)(ReadStream* stream, void* buffer, int32_t count);
    // Skips count bytes forward (a count below 1 skips nothing).
    int32_t (*skip)(ReadStream* stream, int64_t count);
    // 0 with the next byte, 1 at the end of the data.
    int32_t (*peek)(ReadStream* stream, char* character);
};

struct WriteStream
{
    void* sink;       // the open file, or the memory block's data area
    int64_t length;   // the largest position written so far
    int64_t position; // current write position in bytes
    ZTresult error;   // sticky failure code; 0 while healthy
    void (*close)(WriteStream* stream);
    int32_t (*write)(WriteStream* stream, const void* data, int32_t count);
    int32_t (*writeU2)(WriteStream* stream, const void* values, int32_t count);
    int32_t (*writeU2Native)(WriteStream* stream, const void* values, int32_t count);
    int32_t (*writeU4)(WriteStream* stream, const void* values, int32_t count);
    int32_t (*writeU4Native)(WriteStream* stream, const void* values, int32_t count);
    // Moves to an absolute position, cut to the length: never extends.
    int32_t (*seek)(WriteStream* stream, int64_t position);
    // Flushes the file; null for memory streams.
    int32_t (*flush)(WriteStream* stream);
};

SOLLUM_EXTERN_C_BEGIN

// Opens a file for binary reading; null when it cannot be opened. With a
// monitor (an IZtMonitor interface pointer), progress is reported in about
// 1000 steps over the file. Allocation failures are raised.
SOLLUM_API ReadStream* FileStrmReadOpen(const char* path, void* monitor);
// Reads the first length bytes of buffer; with copy non-zero the stream
// keeps its own copy, otherwise the buffer must outlive the stream.
SOLLUM_API ReadStream* MemStrmReadCreate(const void* buffer, int64_t length, int copy);
SOLLUM_API void StrmReadDestroy(ReadStream* stream);

// Opens a file for binary writing ("wb"), or for text writing ("w"). A path
// equal (byte for byte) to the standard-output name writes to standard
// output instead, which closing the stream leaves open. Null when the file
// cannot be opened; allocation failures are raised.
SOLLUM_API WriteStream* FileStrmWriteOpen(const char* path);
SOLLUM_API WriteStream* FileStrmWriteText(const char* path);
// Saves a file safely (sollum/zezesave.h): the data goes to a temporary file
// beside the file to replace (a link is followed to its target; flags as
// FileSaveBegin's), which FileStrmWriteCommit puts in place. Destroying the
// stream without the commit gives the save up and leaves the old file. Null
// when the save cannot begin, with the reason in *code (code may be null).
SOLLUM_API WriteStream* FileStrmWriteSave(const char* path, int flags, ZTresult* code);
// Ends a stream of FileStrmWriteSave: 0 when the new file is in place, else
// the failure (a write that failed before, a flush, the rename) with the old
// file left as it was. Any other write stream is flushed. The stream is
// destroyed in every case.
SOLLUM_API ZTresult FileStrmWriteCommit(WriteStream* stream);
// Sets the standard-output name (kept, not copied; null until set).
SOLLUM_API const char* FileStrmSelectStdout(const char* name);

// An empty memory write stream; its block grows as data is written.
SOLLUM_API WriteStream* MemStrmWriteCreate(void);
// Hands the written data to the caller (null when nothing was written) and
// empties the stream; capacity (when not null) receives the block's capacity.
// The bytes past the written length are zero. Free with MemStrmFreeBlock.
SOLLUM_API void* MemStrmWritePurge(WriteStream* stream, int64_t* capacity);
SOLLUM_API void MemStrmFreeBlock(void* data);
SOLLUM_API void StrmWriteDestroy(WriteStream* stream);

// Reverse the byte order of count 16- or 32-bit values in place; answer the
// count, or -1 when it is 0.
SOLLUM_API int32_t Swap2(void* values, int32_t count);
SOLLUM_API int32_t Swap4(void* values, int32_t count);

SOLLUM_EXTERN_C_END
