// codec.cpp -- the block codec, the stream decoder and encoder, and the
// document decompressor.
//
// Sections: settings and the capped writer; the chunk reader; block
// decoding (block data, implode, legacy records); block encoding; the
// document decompressor; free space.
#include <sys/statvfs.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include <tallyreel/codec.h>
#include <tallyreel/except.h>
#include <tallyreel/file.h>
#include <tallyreel/runtime.h>

const uint8_t kBlockSignature[16] = {0x23, 0x1D, 0xD5, 0x71, 0xDA, 0x81, 0x48, 0xA2,
                                     0xA8, 0x58, 0x98, 0xB2, 0x1B, 0x89, 0xEF, 0x99};

namespace {

std::atomic<uint64_t> s_plainLimit{uint64_t(1) << 30};

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

// Passes output on in pieces of at most chunk bytes and stops at the plain
// size limit.
struct CappedWriter
{
    CappedWriter(suWriteCallback w, void* c, size_t n)
        : write(w)
        , context(c)
        , chunk(n)
    {}
    suWriteCallback write;
    void* context;
    size_t chunk;
    uint64_t limit = suPlainSizeLimit();
    uint64_t total = 0;
    bool capped = false;
    bool stopped = false;

    // False once the output must stop.
    bool emit(const uint8_t* bytes, size_t n)
    {
        if (stopped)
            return false;
        if (n > limit - total) {
            n = static_cast<size_t>(limit - total);
            capped = stopped = true;
            suLog("Compressed stream: the plain content reaches the limit of %llu bytes; it ends there.",
                  static_cast<unsigned long long>(limit));
        }
        while (n > 0) {
            size_t piece = std::min(n, chunk);
            if (write(context, bytes, piece) != 0) {
                stopped = true;
                return false;
            }
            bytes += piece, n -= piece, total += piece;
        }
        return !stopped;
    }
};

// Serves a byte range in pieces of at most chunk bytes.
struct MemoryReader
{
    MemoryReader(const uint8_t* d, size_t s, size_t c)
        : data(d)
        , size(s)
        , chunk(c)
    {}
    const uint8_t* data;
    size_t size;
    size_t chunk;
    size_t at = 0;
    static size_t Read(void* context, const uint8_t** bytes)
    {
        auto* r = static_cast<MemoryReader*>(context);
        size_t n = std::min(r->chunk, r->size - r->at);
        *bytes = r->data + r->at;
        r->at += n;
        return n;
    }
};

int AppendTo(void* context, const uint8_t* bytes, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), bytes, bytes + count);
    return 0;
}

int CappedEmit(void* context, const uint8_t* bytes, size_t count)
{
    return static_cast<CappedWriter*>(context)->emit(bytes, count) ? 0 : 1;
}

} // namespace

void suSetPlainSizeLimit(uint64_t bytes)
{
    s_plainLimit = bytes;
}
uint64_t suPlainSizeLimit()
{
    return s_plainLimit;
}

// ---- the chunk reader

suChunkReader::suChunkReader(suReadCallback read, void* context, size_t chunkSize)
    : m_read(read)
    , m_context(context)
    , m_chunkSize(chunkSize ? chunkSize : 2048)
{}

size_t suChunkReader::read(uint8_t* target, size_t n)
{
    while (!m_ended && m_pending.size() - m_start < n) {
        const uint8_t* bytes = nullptr;
        size_t count = m_read(m_context, &bytes);
        if (count == 0) {
            m_ended = true;
            break;
        }
        if (m_start > 0 && m_start >= m_pending.size() / 2) {
            m_pending.erase(0, m_start);
            m_start = 0;
        }
        m_pending.append(bytes, count);
        if (count != m_chunkSize)
            m_ended = true;
    }
    size_t copy = std::min(n, m_pending.size() - m_start);
    memcpy(target, m_pending.data() + m_start, copy);
    m_start += copy;
    if (m_start == m_pending.size()) {
        m_pending.clear();
        m_start = 0;
    }
    return copy;
}

// ---- block decoding

CPRawCodec::~CPRawCodec() = default;

namespace {

void DecodeLegacy(CPRawCodec& codec, const std::vector<uint8_t>& data, std::vector<uint8_t>& out,
                  uint64_t limit)
{
    size_t at = 0;
    while (data.size() - at >= 4) {
        size_t plain = U16(data.data() + at), packed = U16(data.data() + at + 2);
        at += 4;
        if (plain == 0 || packed == 0)
            break;
        if (packed > data.size() - at) {
            suLog("Compressed stream: a record is cut short; the data ends before it.");
            break;
        }
        if (out.size() + plain > limit) {
            suLog("Compressed stream: the plain content reaches the limit of %llu bytes; it ends there.",
                  static_cast<unsigned long long>(limit));
            break;
        }
        size_t old = out.size();
        out.resize(old + plain);
        size_t got = plain;
        if (codec.decode(out.data() + old, &got, data.data() + at, packed) != Z_OK || got != plain) {
            out.resize(old);
            suLog("Compressed stream: a record does not inflate; the data ends before it.");
            break;
        }
        at += packed;
    }
}

} // namespace

int CPRawCodec::decodeStream(suReadCallback read, void* readContext, suWriteCallback write,
                             void* writeContext, size_t chunkSize)
{
    if (chunkSize == 0)
        chunkSize = 2048;
    suChunkReader reader(read, readContext, chunkSize);
    CappedWriter out(write, writeContext, chunkSize);
    uint8_t head[16];
    size_t got = reader.read(head, sizeof head);
    if (got == sizeof head && memcmp(head, kBlockSignature, sizeof head) == 0) {
        std::vector<uint8_t> packedBytes, block;
        for (unsigned index = 0;; index++) {
            uint8_t header[8] = {};
            reader.read(header, sizeof header);
            size_t plain = U32(header), packed = U32(header + 4);
            if (plain > kBlockPlainMax || packed > kBlockPackedMax) {
                suLog("Compressed stream: block %u has lengths beyond the limits; the data ends before it.",
                      index);
                break;
            }
            if (plain == 0 || packed == 0)
                break;
            packedBytes.resize(packed);
            if (reader.read(packedBytes.data(), packed) != packed) {
                suLog("Compressed stream: block %u is cut short; the data ends before it.", index);
                break;
            }
            block.resize(plain);
            size_t length = plain;
            if (decode(block.data(), &length, packedBytes.data(), packed) != Z_OK || length != plain) {
                suLog("Compressed stream: block %u does not inflate to its length; the data ends before it.",
                      index);
                break;
            }
            if (!out.emit(block.data(), plain))
                break;
        }
        return 0;
    }

    // Implode data, else legacy records.
    std::vector<uint8_t> data(head, head + got);
    uint8_t piece[2048];
    for (size_t n; (n = reader.read(piece, sizeof piece)) > 0;)
        data.insert(data.end(), piece, piece + n);
    std::vector<uint8_t> plain;
    CappedWriter collect(AppendTo, &plain, SIZE_MAX);
    MemoryReader source(data.data(), data.size(), 2048);
    int rc = suExplode(&MemoryReader::Read, &source, CappedEmit, &collect);
    if (rc != suExplodeOk && !collect.capped) {
        plain.clear();
        DecodeLegacy(*this, data, plain, collect.limit);
    }
    out.emit(plain.data(), plain.size());
    return 0;
}

// ---- block encoding

int CPRawCodec::encodeStream(EncodeRead read, EncodeWrite write, void* context)
{
    auto put = [&](const uint8_t* bytes, size_t n) {
        while (n > 0) {
            size_t piece = std::min<size_t>(n, 2048);
            write(bytes, piece, context);
            bytes += piece, n -= piece;
        }
    };
    put(kBlockSignature, sizeof kBlockSignature);
    std::vector<uint8_t> block(kBlockPlainMax), packed;
    for (;;) {
        size_t fill = 0;
        while (fill < kBlockPlainMax) {
            size_t length = kBlockPlainMax - fill;
            size_t n = read(block.data() + fill, &length, context);
            if (n == 0)
                break;
            fill += std::min(n, kBlockPlainMax - fill);
        }
        if (fill > 0) {
            size_t room = static_cast<size_t>(double(fill) * 1.01 + 20);
            packed.resize(room);
            size_t length = room;
            if (encode(packed.data(), &length, block.data(), fill) != Z_OK)
                throw CFileException(CFileException::genericException);
            uint8_t header[8];
            PutU32(header, uint32_t(fill));
            PutU32(header + 4, uint32_t(length));
            put(header, sizeof header);
            put(packed.data(), length);
        }
        if (fill != kBlockPlainMax)
            break;
    }
    const uint8_t end[8] = {};
    put(end, sizeof end);
    return 0;
}

int CPRawCodecZLib::encode(uint8_t* target, size_t* targetLength, const uint8_t* source, size_t sourceLength)
{
    uLongf length = *targetLength;
    int rc = compress2(target, &length, source, sourceLength, 9);
    *targetLength = length;
    return rc;
}

int CPRawCodecZLib::decode(uint8_t* target, size_t* targetLength, const uint8_t* source, size_t sourceLength)
{
    uLongf length = *targetLength;
    int rc = uncompress(target, &length, source, sourceLength);
    *targetLength = length;
    return rc;
}

// ---- the document decompressor

suCompressProc_c::~suCompressProc_c() = default;

namespace {

int WriteToFile(void* context, const uint8_t* bytes, size_t count)
{
    static_cast<CFile*>(context)->Write(bytes, count);
    return 0;
}

// The plain length the block headers announce (up to the limit), to size
// the target once.
uint64_t PlainLengthOf(const std::vector<uint8_t>& data, uint64_t limit)
{
    uint64_t total = 0;
    for (size_t at = 16; at + 8 <= data.size() && total < limit;) {
        uint32_t plain = U32(&data[at]), packed = U32(&data[at + 4]);
        if (plain == 0 || packed == 0 || plain > kBlockPlainMax || packed > kBlockPackedMax)
            break;
        total += plain;
        at += 8 + size_t(packed);
    }
    return std::min(total, limit);
}

std::vector<uint8_t> ReadWhole(CFile* source)
{
    source->SeekToBegin();
    uint64_t length = source->GetLength();
    if (length == 0)
        length = 100;
    std::vector<uint8_t> data(static_cast<size_t>(length));
    data.resize(source->Read(data.data(), data.size()));
    return data;
}

} // namespace

int suPkZipProc_c::decompress(int)
{
    m_result = 0;
    try {
        std::vector<uint8_t> input = ReadWhole(m_source);
        m_target->SeekToBegin();
        // The content is in memory: it moves in large pieces (no process-wide
        // buffer bounds them).
        const size_t piece = 65536;
        CappedWriter out(WriteToFile, m_target, piece);
        if (input.size() >= 16 && memcmp(input.data(), kBlockSignature, 16) == 0) {
            if (auto* memory = dynamic_cast<CMemFile*>(m_target))
                memory->reserve(PlainLengthOf(input, out.limit));
            CPRawCodecZLib codec;
            MemoryReader source(input.data(), input.size(), piece);
            codec.decodeStream(&MemoryReader::Read, &source, CappedEmit, &out, piece);
        } else {
            MemoryReader source(input.data(), input.size(), 2048);
            int rc = suExplode(&MemoryReader::Read, &source, CappedEmit, &out);
            if (rc != suExplodeOk && !out.capped)
                suLog(
                    "Compressed stream: the implode data ends with code %d; the %llu bytes before are kept.",
                    rc, static_cast<unsigned long long>(out.total));
        }
        m_target->SeekToBegin();
        m_result = out.total;
        return 1;
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {}
    suMessageBox("Error in Decompression");
    return 0;
}

int suPkZipProc_c::compress()
{
    try {
        std::vector<uint8_t> input = ReadWhole(m_source);
        m_target->SeekToBegin();
        struct Context
        {
            const std::vector<uint8_t>* input;
            size_t at;
            CFile* target;
            uint64_t written;
        } ctx{&input, 0, m_target, 0};
        auto read = [](uint8_t* buffer, size_t* length, void* c) -> size_t {
            auto* x = static_cast<Context*>(c);
            size_t n = std::min(*length, x->input->size() - x->at);
            if (n)
                memcpy(buffer, x->input->data() + x->at, n);
            x->at += n;
            *length = n;
            return n;
        };
        auto write = [](const uint8_t* bytes, size_t length, void* c) -> int {
            auto* x = static_cast<Context*>(c);
            x->target->Write(bytes, length);
            x->written += length;
            return 0;
        };
        CPRawCodecZLib codec;
        codec.encodeStream(read, write, &ctx);
        m_target->SeekToBegin();
        // An empty source has no ratio; it reports 0.
        return input.empty() ? 0 : static_cast<int>(ctx.written * 100 / input.size());
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {}
    suMessageBox("Error while compressing");
    return -1;
}

// ---- free space

bool suCheckDiskSpace(const std::string& path, uint64_t bytes)
{
    struct statvfs fs;
    std::string at = path;
    while (statvfs(at.c_str(), &fs) != 0) {
        size_t slash = at.find_last_of('/');
        if (slash == std::string::npos || at.empty())
            return true;
        at = slash == 0 ? "/" : at.substr(0, slash);
        if (at == "/" && statvfs("/", &fs) != 0)
            return true;
        if (at == "/")
            break;
    }
    uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (unit == 0)
        return true;
    uint64_t needed = (bytes + unit - 1) / unit;
    return uint64_t(fs.f_bavail) >= needed;
}
