// codec.h -- compressed streams: the block format, legacy records and the
// document decompressor.
//
// Block format (little-endian): a 16-byte signature, then blocks of an
// 8-byte header (plain length 1..1,048,576, packed length 1..2,097,152) and
// one zlib stream, then an end marker of two zero lengths. Data without the
// signature is implode data (explode.h); the stream decoder falls back to
// legacy records (16-bit plain and packed lengths, one zlib stream each)
// when it is no valid implode data.
//
// Everything is decoded in memory, on the calling thread, with per-call
// state. A block whose packed bytes are cut short or do not inflate to its
// plain length ends the data before it (logged), as a header beyond the
// limits does. The plain output is capped (suSetPlainSizeLimit, 1 GiB by
// default): the data ends at the cap, logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <tallyreel/explode.h>
#include <tallyreel/export.h>
#include <tallyreel/text.h>

class CFile;

constexpr size_t kBlockPlainMax = 0x100000;  // 1,048,576
constexpr size_t kBlockPackedMax = 0x200000; // 2,097,152
TALLYREEL_API extern const uint8_t kBlockSignature[16];

TALLYREEL_API void suSetPlainSizeLimit(uint64_t bytes);
TALLYREEL_API uint64_t suPlainSizeLimit();

// The block codec.
class TALLYREEL_API CPRawCodec
{
public:
    // encodeStream's callbacks: read fills the buffer (*length in: room,
    // out: bytes) and answers the count (0 at the end); write takes bytes.
    typedef size_t (*EncodeRead)(uint8_t* buffer, size_t* length, void* context);
    typedef int (*EncodeWrite)(const uint8_t* bytes, size_t length, void* context);

    virtual ~CPRawCodec();
    // One block; answer zlib's result code (0 for success).
    virtual int encode(uint8_t* target, size_t* targetLength, const uint8_t* source, size_t sourceLength) = 0;
    virtual int decode(uint8_t* target, size_t* targetLength, const uint8_t* source, size_t sourceLength) = 0;

    // Decodes block data, or implode data and then legacy records when the
    // signature is missing; writes in pieces of at most chunkSize. Answers 0.
    int decodeStream(suReadCallback read, void* readContext, suWriteCallback write, void* writeContext,
                     size_t chunkSize);
    // Encodes the whole input as block data. Answers 0.
    int encodeStream(EncodeRead read, EncodeWrite write, void* context);
};

class TALLYREEL_API CPRawCodecZLib : public CPRawCodec
{
public:
    int encode(uint8_t* target, size_t* targetLength, const uint8_t* source, size_t sourceLength) override;
    int decode(uint8_t* target, size_t* targetLength, const uint8_t* source, size_t sourceLength) override;
};

// The buffered reader of decodeStream: pending bytes, an end flag and the
// chunk size; a callback read shorter than the chunk size ends the input.
class TALLYREEL_API suChunkReader
{
public:
    suChunkReader(suReadCallback read, void* context, size_t chunkSize);
    // Copies up to n bytes; answers the count.
    size_t read(uint8_t* target, size_t n);
    bool ended() const { return m_ended && m_pending.empty(); }

private:
    suReadCallback m_read;
    void* m_context;
    size_t m_chunkSize;
    bool m_ended = false;
    std::basic_string<uint8_t> m_pending;
    size_t m_start = 0; // consumed bytes at the front of m_pending
};

// A compression procedure between two files.
class TALLYREEL_API suCompressProc_c
{
public:
    suCompressProc_c(CFile* source, CFile* target, int mode)
        : m_source(source)
        , m_target(target)
        , m_mode(mode)
    {}
    virtual ~suCompressProc_c();
    virtual int compress() = 0;
    virtual int decompress(int mode) = 0;

protected:
    CFile* m_source;
    CFile* m_target;
    int m_mode;
};

// The document decompressor: the whole source into the target, in memory.
class TALLYREEL_API suPkZipProc_c : public suCompressProc_c
{
public:
    suPkZipProc_c(CFile* source, CFile* target, int mode)
        : suCompressProc_c(source, target, mode)
    {}
    // 1 when the target received the plain content (also the part before
    // damage), 0 when a file failed (logged as "Error in Decompression").
    int decompress(int mode) override;
    // The packed size as a whole percentage of the plain size, -1 on failure.
    int compress() override;
    // The plain length of the last decompression.
    uint64_t result() const { return m_result; }

private:
    uint64_t m_result = 0;
};

// True when the file system holding path has room for bytes more bytes
// (also when that cannot be found out).
TALLYREEL_API bool suCheckDiskSpace(const std::string& path, uint64_t bytes);
