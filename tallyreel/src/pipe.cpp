// pipe.cpp -- compressed stream pipes.
//
// Sections: events; exceptions and the preload scope; the buffer hand-over;
// the worker procedures; client Read, Write and finish; the file pipes; the
// archive pipe.
#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include <tallyreel/archive.h>
#include <tallyreel/codec.h>
#include <tallyreel/explode.h>
#include <tallyreel/pipe.h>

namespace {

std::atomic<int> s_preload{0};
std::atomic<int> s_failStarts{0};

} // namespace

// ---- events

void suEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(m_hub.mutex);
        m_set = true;
    }
    m_hub.changed.notify_all();
}

void suEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_hub.mutex);
    m_set = false;
}

bool suEvent::isSet() const
{
    std::lock_guard<std::mutex> lock(m_hub.mutex);
    return m_set;
}

void suEvent::wait()
{
    std::unique_lock<std::mutex> lock(m_hub.mutex);
    m_hub.changed.wait(lock, [&] { return m_set; });
    m_set = false;
}

int suEvent::waitEither(suEvent& a, suEvent& b)
{
    std::unique_lock<std::mutex> lock(a.m_hub.mutex);
    a.m_hub.changed.wait(lock, [&] { return a.m_set || b.m_set; });
    if (a.m_set) {
        a.m_set = false;
        return 0;
    }
    b.m_set = false;
    return 1;
}

// ---- exceptions and the preload scope

suCompressedStreamException::suCompressedStreamException(int code)
    : CFileException(CFileException::genericException, -1)
    , m_code(code)
{
    m_message = "A compressed stream failed (code " + std::to_string(code) + ").";
}

void suPreloadScope::increment()
{
    s_preload++;
}
void suPreloadScope::decrement()
{
    s_preload--;
}
bool suPreloadScope::aboveZero()
{
    return s_preload.load() > 0;
}

#if GLISTEN_FAULT_INJECTION
void suFailWorkerStarts(int n)
{
    s_failStarts = n;
}
#endif

// ---- the buffer hand-over

suCompressedStream_c::suCompressedStream_c(bool storing)
    : m_storing(storing)
{
    m_dataReady.reset();
    m_workerDone.reset();
    m_spaceFree.set();
}

suCompressedStream_c::~suCompressedStream_c()
{
    // Derived destructors closed the pipe; a worker left running (a
    // constructor that failed after the start) is ended the same way.
    try {
        finish();
    } catch (...) {}
    joinWorker();
}

void suCompressedStream_c::setPending(std::exception_ptr e)
{
    std::lock_guard<std::mutex> lock(m_hub.mutex);
    m_pending = std::move(e);
}

std::exception_ptr suCompressedStream_c::pending(bool clear)
{
    std::lock_guard<std::mutex> lock(m_hub.mutex);
    std::exception_ptr e = m_pending;
    if (clear)
        m_pending = nullptr;
    return e;
}

void suCompressedStream_c::handBack()
{
    m_readerHoldsBuffer = 0;
    m_dataReady.reset();
    m_spaceFree.set();
}

void suCompressedStream_c::handOver()
{
    m_spaceFree.reset();
    m_dataReady.set();
}

void suCompressedStream_c::waitForData()
{
    if (m_readerHoldsBuffer.load() || m_closed.load()) {
        if (std::exception_ptr e = pending(false))
            std::rethrow_exception(e);
        return;
    }
    suEvent::waitEither(m_dataReady, m_workerDone);
    m_readerHoldsBuffer = 1;
}

void suCompressedStream_c::waitForSpace()
{
    if (m_closed.load()) {
        if (std::exception_ptr e = pending(true))
            std::rethrow_exception(e);
        return;
    }
    suEvent::waitEither(m_spaceFree, m_workerDone);
}

size_t suCompressedStream_c::take(uint8_t* target, size_t asked)
{
    size_t n = std::min(asked, m_filled);
    if (n)
        memcpy(target, m_buffer, n);
    if (n < m_filled) {
        // The reader asked for less than the buffer holds: the rest stays.
        memmove(m_buffer, m_buffer + n, m_filled - n);
        m_filled -= n;
        m_cursor = m_filled;
        m_free = kBufferSize - m_filled;
        return n;
    }
    m_filled = 0;
    m_cursor = 0;
    m_free = kBufferSize;
    handBack();
    return n;
}

void suCompressedStream_c::put(const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        waitForSpace();
        size_t n = std::min(count, kBufferSize);
        memcpy(m_buffer, bytes, n);
        m_cursor = 0;
        m_filled = n;
        m_free = kBufferSize - n;
        handOver();
        bytes += n, count -= n;
    }
}

// ---- the worker procedures

// The decompressing worker's source: the preloaded bytes, or the stream's
// raw reads while it is open.
class suPipeReadContext
{
public:
    explicit suPipeReadContext(suCompressedStream_c* s)
        : stream(s)
        , readBuffer(suCompressedStream_c::kChunk + 1)
    {}

    static size_t Read(void* context, const uint8_t** bytes)
    {
        auto* c = static_cast<suPipeReadContext*>(context);
        if (c->preloaded) {
            size_t n = std::min(c->chunk, c->preload.size() - c->preloadAt);
            *bytes = c->preload.data() + c->preloadAt;
            c->preloadAt += n;
            return n;
        }
        if (c->ended || c->stream->m_closed.load())
            return 0;
        size_t n = c->stream->rawRead(c->readBuffer.data(), c->chunk);
        if (n != c->chunk)
            c->ended = true;
        *bytes = c->readBuffer.data();
        return n;
    }

    static int Write(void* context, const uint8_t* bytes, size_t count)
    {
        static_cast<suPipeReadContext*>(context)->stream->put(bytes, count);
        return 0;
    }

    void loadWhole()
    {
        uint8_t piece[suCompressedStream_c::kChunk];
        for (size_t n; (n = stream->rawRead(piece, sizeof piece)) > 0;)
            preload.insert(preload.end(), piece, piece + n);
        preloaded = true;
    }

    suCompressedStream_c* stream;
    bool ended = false;
    bool preloaded = false;
    std::vector<uint8_t> preload;
    size_t preloadAt = 0;
    std::vector<uint8_t> readBuffer;
    size_t chunk = suCompressedStream_c::kChunk;
};

namespace {

struct EncodeContext
{
    suCompressedStream_c* stream;
    size_t (*take)(suCompressedStream_c*, uint8_t*, size_t);
    void (*write)(suCompressedStream_c*, const uint8_t*, size_t);
};

size_t EncodeRead(uint8_t* buffer, size_t* length, void* context)
{
    auto* c = static_cast<EncodeContext*>(context);
    size_t n = c->take(c->stream, buffer, *length);
    *length = n;
    return n;
}

int EncodeWrite(const uint8_t* bytes, size_t length, void* context)
{
    auto* c = static_cast<EncodeContext*>(context);
    c->write(c->stream, bytes, length);
    return 0;
}

} // namespace

void suCompressedStream_c::startWorker()
{
    if (s_failStarts.load() > 0) {
        s_failStarts--;
        throw CMemoryException();
    }
    try {
        if (m_storing) {
            m_worker = std::thread([this] { compressorProcedure(); });
            return;
        }
        auto context = std::make_unique<suPipeReadContext>(this);
        if (suPreloadScope::aboveZero())
            context->loadWhole();
        suPipeReadContext* handed = context.get();
        m_worker = std::thread([this, handed] { decompressorProcedure(handed); });
        context.release();
    } catch (const std::system_error&) {
        throw CMemoryException();
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
}

void suCompressedStream_c::workerEnds()
{
    m_closed = 1;
    m_workerDone.set();
}

void suCompressedStream_c::encodeAndEnd(size_t (*take)(suCompressedStream_c*, uint8_t*, size_t))
{
    EncodeContext context{
        this,
        take,
        [](suCompressedStream_c* s, const uint8_t* bytes, size_t count) { s->rawWrite(bytes, count); },
    };
    try {
        CPRawCodecZLib codec;
        codec.encodeStream(EncodeRead, EncodeWrite, &context);
    } catch (const CException&) {
        setPending(std::current_exception());
    } catch (const std::bad_alloc&) {
        setPending(std::make_exception_ptr(CMemoryException()));
    }
    workerEnds();
}

void suCompressedStream_c::compressorProcedure()
{
    encodeAndEnd([](suCompressedStream_c* s, uint8_t* buffer, size_t asked) {
        s->waitForData();
        return s->take(buffer, asked);
    });
}

void suCompressedStream_c::decompressorProcedure(suPipeReadContext* handed)
{
    std::unique_ptr<suPipeReadContext> context(handed);
    try {
        if (kind() == 2) {
            m_errorCode =
                suExplode(suPipeReadContext::Read, context.get(), suPipeReadContext::Write, context.get());
        } else {
            CPRawCodecZLib codec;
            codec.decodeStream(suPipeReadContext::Read, context.get(), suPipeReadContext::Write,
                               context.get(), kChunk);
        }
    } catch (const CFileException&) {
        setPending(std::current_exception());
        m_errorCode = 4;
    } catch (const CException&) {
        setPending(std::current_exception());
    } catch (const std::bad_alloc&) {
        setPending(std::make_exception_ptr(CMemoryException()));
    }
    context.reset();
    workerEnds();
}

void suCompressedStream_c::compressOnCaller()
{
    m_collectedAt = 0;
    encodeAndEnd([](suCompressedStream_c* s, uint8_t* buffer, size_t asked) {
        size_t n = std::min(asked, s->m_collected.size() - s->m_collectedAt);
        if (n)
            memcpy(buffer, s->m_collected.data() + s->m_collectedAt, n);
        s->m_collectedAt += n;
        return n;
    });
    m_collected.clear();
    m_collected.shrink_to_fit();
}

void suCompressedStream_c::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

// ---- client Read, Write and finish

size_t suCompressedStream_c::Read(void* buffer, size_t count)
{
    if (m_storing)
        throw CFileException(CFileException::invalidFile, -1, m_path);
    auto* out = static_cast<uint8_t*>(buffer);
    size_t moved = 0;
    while (moved < count) {
        try {
            waitForData();
        } catch (...) {
            m_sawEnd = true; // the worker's failure ends the data
            throw;
        }
        if (m_filled == 0) {
            handBack();
            m_sawEnd = true;
            // Nothing is left: a worker that failed says so now rather than
            // at the next call.
            if (std::exception_ptr e = m_closed.load() ? pending(false) : nullptr)
                std::rethrow_exception(e);
            break;
        }
        size_t n = std::min(count - moved, m_filled);
        memcpy(out + moved, m_buffer + m_cursor, n);
        m_cursor += n;
        m_filled -= n;
        moved += n;
        if (m_filled == 0)
            handBack();
    }
    return moved;
}

void suCompressedStream_c::Write(const void* buffer, size_t count)
{
    if (!m_storing)
        throw CFileException(CFileException::invalidFile, -1, m_path);
    auto* in = static_cast<const uint8_t*>(buffer);
    if (runsOnCaller()) {
        // No worker takes the buffer: collect everything for the compression.
        if (m_closed.load())
            throw CFileException(CFileException::genericException, -1, m_path);
        m_collected.insert(m_collected.end(), in, in + count);
        return;
    }
    while (count > 0) {
        size_t n = std::min(count, m_free);
        memcpy(m_buffer + m_cursor, in, n);
        m_cursor += n;
        m_filled += n;
        m_free -= n;
        in += n, count -= n;
        if (m_free == 0) {
            handOver();
            waitForSpace();
            if (m_free == 0) // the worker ended without taking it
                throw CFileException(CFileException::genericException, -1, m_path);
        }
    }
}

uint64_t suCompressedStream_c::Seek(int64_t, unsigned)
{
    return 0;
}

void suCompressedStream_c::SetFilePath(const char16_t* path)
{
    if (!path)
        throw CInvalidArgException();
    m_path = path;
}

void suCompressedStream_c::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    struct Join
    {
        suCompressedStream_c* stream;
        ~Join() { stream->joinWorker(); }
    } join{this};
    const bool worker = m_worker.joinable(); // none when storing on the caller or after a failed start
    if (m_storing) {
        if (worker) {
            handOver(); // what the buffer holds
            waitForSpace();
            handOver(); // now empty: the end of the plain data
            if (!m_closed.load())
                m_workerDone.wait();
        }
    } else {
        if (worker && !m_closed.load()) {
            // Closing early: the worker's reads end and its puts stop waiting.
            m_closed = 1;
            handBack();
            m_workerDone.wait();
        }
        // A reader that stopped before the end of the data does not see
        // what the decoder said about the rest (even when the decoder
        // finished first).
        if (!m_sawEnd)
            m_errorCode = 0;
    }
    joinWorker();
    if (int code = m_errorCode.load())
        throw suCompressedStreamException(code);
    if (std::exception_ptr e = pending(true))
        std::rethrow_exception(e);
}

// ---- the file pipes

suCompressedFile_c::suCompressedFile_c(CFile* file, bool storing, int kind)
    : suCompressedFile_c(file, storing, kind, NoWorker{})
{
    try {
        startWorker();
    } catch (...) {
        m_file = nullptr; // a pipe that never ran leaves the caller's file alone
        throw;
    }
}

suCompressedFile_c::suCompressedFile_c(CFile* file, bool storing, int kind, NoWorker)
    : suCompressedStream_c(storing)
    , m_kind(kind)
    , m_file(file)
{}

suCompressedFile_c::~suCompressedFile_c()
{
    try {
        Close();
    } catch (...) {}
}

void suCompressedFile_c::Close()
{
    struct CloseFile
    {
        CFile*& file;
        ~CloseFile()
        {
            if (CFile* f = file) {
                file = nullptr;
                try {
                    f->Close();
                } catch (...) {}
            }
        }
    } closeFile{m_file};
    finish();
}

void suCompressedFile_c::Abort()
{
    try {
        finish();
    } catch (...) {}
    if (CFile* f = m_file) {
        m_file = nullptr;
        try {
            f->Close();
        } catch (...) {}
    }
}

void suCompressedFile_c::Flush()
{
    if (m_file)
        m_file->Flush();
}

void suCompressedFile_c::rawWrite(const uint8_t* bytes, size_t count)
{
    m_file->Write(bytes, count);
}

size_t suCompressedFile_c::rawRead(uint8_t* bytes, size_t count)
{
    return m_file->Read(bytes, count);
}

suCompressedFile2_c::suCompressedFile2_c(CFile* file, bool storing, int kind)
    : suCompressedFile_c(file, storing, kind, NoWorker{})
{
    try {
        if (!storing)
            startWorker();
    } catch (...) {
        m_file = nullptr;
        throw;
    }
}

suCompressedFile2_c::~suCompressedFile2_c()
{
    try {
        Close();
    } catch (...) {}
}

void suCompressedFile2_c::runNow()
{
    bool first = !m_run;
    m_run = true;
    if (first && isStoring())
        compressOnCaller();
}

void suCompressedFile2_c::Close()
{
    if (isStoring() && m_file)
        runNow();
    suCompressedFile_c::Close();
}

// ---- the archive pipe

suCompressedArchiveData_c::suCompressedArchiveData_c(CArchive* archive, bool storing, int kind)
    : suCompressedStream_c(storing)
    , m_kind(kind)
    , m_archive(archive)
{
    if (storing) {
        m_archive->Flush();
        m_start = m_archive->GetFile()->GetPosition();
        *m_archive << uint32_t(0);
        m_archive->Flush();
    } else {
        try {
            *m_archive >> m_total;
        } catch (const CArchiveException&) {
            m_total = 0;
        }
    }
    startWorker();
}

suCompressedArchiveData_c::~suCompressedArchiveData_c()
{
    try {
        Close();
    } catch (...) {}
}

void suCompressedArchiveData_c::Close()
{
    CArchive* archive = m_archive;
    struct Forget
    {
        CArchive*& archive;
        ~Forget() { archive = nullptr; } // the caller owns it
    } forget{m_archive};
    finish();
    if (!archive || !isStoring())
        return;
    archive->Flush();
    CFile* file = archive->GetFile();
    file->Seek(int64_t(m_start), CFile::begin);
    uint8_t count[4];
    for (int i = 0; i < 4; i++)
        count[i] = uint8_t(m_total >> (8 * i));
    file->Write(count, sizeof count);
    file->SeekToEnd();
}

void suCompressedArchiveData_c::Abort()
{
    try {
        finish();
    } catch (...) {}
    CArchive* archive = m_archive;
    m_archive = nullptr;
    if (!archive || !isStoring())
        return;
    try {
        archive->Flush();
        CFile* file = archive->GetFile();
        file->Seek(int64_t(m_start), CFile::begin);
        file->SetLength(m_start);
    } catch (const CException&) {}
}

void suCompressedArchiveData_c::Flush()
{
    std::lock_guard<std::mutex> lock(m_archiveMutex);
    if (m_archive && isStoring())
        m_archive->Flush();
}

void suCompressedArchiveData_c::rawWrite(const uint8_t* bytes, size_t count)
{
    std::lock_guard<std::mutex> lock(m_archiveMutex);
    m_archive->Write(bytes, count);
    m_total += uint32_t(count);
}

size_t suCompressedArchiveData_c::rawRead(uint8_t* bytes, size_t count)
{
    std::lock_guard<std::mutex> lock(m_archiveMutex);
    size_t n = std::min<size_t>(count, m_total - m_readSoFar);
    size_t got = n ? m_archive->Read(bytes, n) : 0;
    m_readSoFar += uint32_t(got);
    return got;
}
