// pipe.h -- compressed stream pipes: files whose Write feeds plain bytes to
// a compressor on a worker thread, or whose Read takes plain bytes from a
// decompressor on a worker thread, in the formats of codec.h (block data;
// kind 2 means implode data when reading). Nothing on the document road
// makes them.
//
// Client and worker hand one 4096-byte buffer back and forth with three
// auto-reset events: data-ready (the buffer goes to its consumer),
// space-free (back to its producer) and worker-done. The flags they share
// (closed, reader holds the buffer, error code) are atomics written before
// the event that publishes them; an exception caught on the worker waits,
// under the events' mutex, for the client: at its next wait or at Close.
// Close (and destruction) ends the worker and joins its thread.
//
// What lies under the pipe: a CFile (suCompressedFile_c), the same with the
// compression run on the caller's thread (suCompressedFile2_c: storing
// collects every write in memory until runNow compresses it whole), or a
// CArchive in which the packed bytes follow a 4-byte count
// (suCompressedArchiveData_c).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <tallyreel/except.h>
#include <tallyreel/export.h>
#include <tallyreel/file.h>
#include <tallyreel/text.h>

class CArchive;

// The mutex and condition variable that a set of events shares, so that a
// wait can end on either of two of them.
class TALLYREEL_API suEventHub
{
public:
    std::mutex mutex;
    std::condition_variable changed;
};

// An auto-reset event: a wait that it ends clears it again.
class TALLYREEL_API suEvent
{
public:
    explicit suEvent(suEventHub& hub)
        : m_hub(hub)
    {}
    suEvent(const suEvent&) = delete;
    suEvent& operator=(const suEvent&) = delete;
    void set();
    void reset();
    bool isSet() const;
    // Waits until the event is set, and clears it.
    void wait();
    // Waits until a or b (one hub) is set and clears that one (a when both
    // are); answers 0 for a, 1 for b.
    static int waitEither(suEvent& a, suEvent& b);

private:
    suEventHub& m_hub;
    bool m_set = false; // guarded by the hub's mutex
};

// The failure of a pipe: a decoder's result code, or 4 for a file error on
// the worker.
class TALLYREEL_API suCompressedStreamException : public CFileException
{
public:
    explicit suCompressedStreamException(int code);
    int m_code;
};

// While one or more scopes live, a reading pipe reads its whole source
// before its worker starts. A process-wide counter.
class TALLYREEL_API suPreloadScope
{
public:
    suPreloadScope() { increment(); }
    ~suPreloadScope() { decrement(); }
    suPreloadScope(const suPreloadScope&) = delete;
    suPreloadScope& operator=(const suPreloadScope&) = delete;
    static void increment();
    static void decrement();
    static bool aboveZero();
};

class suPipeReadContext;

class TALLYREEL_API suCompressedStream_c : public CFile
{
public:
    static constexpr size_t kBufferSize = 4096;
    static constexpr size_t kChunk = 2048;

    ~suCompressedStream_c() override;

    // Reading pipes: up to count plain bytes, fewer only at the end of the
    // data. Storing pipes: CFileException (invalidFile), as is Write on a
    // reading pipe.
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    // A pipe has no position: 0, and seeking does nothing.
    uint64_t Seek(int64_t offset, unsigned from) override;
    uint64_t GetLength() const override { return 0; }
    uint64_t GetPosition() const override { return 0; }
    CString GetFilePath() const override { return m_path; }
    // Null throws CInvalidArgException.
    void SetFilePath(const char16_t* path);
    void Close() override = 0;
    // Ends the pipe without reporting its failures, then gives up what lies
    // underneath.
    virtual void Abort() = 0;
    void Flush() override = 0;

    bool isStoring() const { return m_storing; }
    bool isClosed() const { return m_closed.load(); }

protected:
    explicit suCompressedStream_c(bool storing);
    // The underlying bytes; used by the worker (or the caller's compression)
    // only, between construction and finish.
    virtual void rawWrite(const uint8_t* bytes, size_t count) = 0;
    virtual size_t rawRead(uint8_t* bytes, size_t count) = 0;
    // Whether the compression runs on the caller's thread (no worker).
    virtual bool runsOnCaller() const { return false; }
    // The decoder to run when reading: 2 is implode data, any other kind
    // block data.
    virtual int kind() const = 0;

    // Starts the worker; CMemoryException when no thread can start.
    void startWorker();
    // Ends the pipe (see Close); throws suCompressedStreamException for a
    // recorded error code, else the pending exception. Once only.
    void finish();
    // Encodes everything the buffer or the collected writes hold on the
    // calling thread (storing without a worker).
    void compressOnCaller();
    // Waits until the worker is gone (no-op when there is none).
    void joinWorker();

    std::vector<uint8_t> m_collected; // storing on the caller: every write
    size_t m_collectedAt = 0;         // what the compression has taken of it

private:
    friend class suPipeReadContext;
    // Encodes what take hands out, writes it raw, records a failure and
    // ends as the worker does.
    void encodeAndEnd(size_t (*take)(suCompressedStream_c*, uint8_t*, size_t));
    void compressorProcedure();
    void decompressorProcedure(suPipeReadContext* context);
    void waitForData();
    void waitForSpace();
    void handBack();                              // the consumer gives the emptied buffer back
    void handOver();                              // the producer gives the buffer to the consumer
    size_t take(uint8_t* target, size_t asked);   // the compressor's read
    void put(const uint8_t* bytes, size_t count); // the decompressor's write
    void setPending(std::exception_ptr e);
    std::exception_ptr pending(bool clear);
    void workerEnds();

    const bool m_storing;
    uint8_t m_buffer[kBufferSize];
    size_t m_cursor = 0; // next byte in the buffer
    size_t m_filled = 0; // bytes in the buffer not yet taken
    size_t m_free = kBufferSize;
    suEventHub m_hub;
    suEvent m_dataReady{m_hub};
    suEvent m_spaceFree{m_hub};
    suEvent m_workerDone{m_hub};
    std::atomic<int> m_readerHoldsBuffer{0};
    std::atomic<int> m_closed{0};
    std::atomic<int> m_errorCode{0};
    std::exception_ptr m_pending; // guarded by the hub's mutex
    std::thread m_worker;
    bool m_finished = false;
    bool m_sawEnd = false; // the client read to the end of the data (or its failure)
    CString m_path;
};

class TALLYREEL_API suCompressedFile_c : public suCompressedStream_c
{
public:
    // The caller owns the file; Close closes it.
    suCompressedFile_c(CFile* file, bool storing, int kind);
    ~suCompressedFile_c() override;
    // Ends the pipe (storing: the end of the plain data), then closes the
    // file; throws as finish does.
    void Close() override;
    void Abort() override;
    void Flush() override;
    // The caller's compression (suCompressedFile2_c); nothing here.
    virtual void runNow() {}

protected:
    // For derived classes: no worker is started.
    struct NoWorker
    {};
    suCompressedFile_c(CFile* file, bool storing, int kind, NoWorker);
    void rawWrite(const uint8_t* bytes, size_t count) override;
    size_t rawRead(uint8_t* bytes, size_t count) override;
    int kind() const override { return m_kind; }

    int m_kind;
    CFile* m_file;
};

class TALLYREEL_API suCompressedFile2_c : public suCompressedFile_c
{
public:
    // Reading starts a worker; storing collects the writes.
    suCompressedFile2_c(CFile* file, bool storing, int kind);
    ~suCompressedFile2_c() override;
    // Storing: compresses everything written so far, on this thread, into
    // the file (once; later writes are refused). Reading: only marks it.
    void runNow() override;
    // Runs the compression first when it has not run.
    void Close() override;
    bool hasRun() const { return m_run; }

protected:
    bool runsOnCaller() const override { return true; }

private:
    bool m_run = false;
};

class TALLYREEL_API suCompressedArchiveData_c : public suCompressedStream_c
{
public:
    // Storing: a 4-byte count goes into the archive now and is set at
    // Close; reading: the count is read now (none readable: no data).
    suCompressedArchiveData_c(CArchive* archive, bool storing, int kind);
    ~suCompressedArchiveData_c() override;
    // Ends the pipe; storing writes the count of packed bytes before them.
    void Close() override;
    // Ends the pipe and cuts the archive's file back to where the data began.
    void Abort() override;
    void Flush() override;
    uint32_t total() const { return m_total; }

protected:
    void rawWrite(const uint8_t* bytes, size_t count) override;
    size_t rawRead(uint8_t* bytes, size_t count) override;
    int kind() const override { return m_kind; }

private:
    int m_kind;
    CArchive* m_archive;
    std::mutex m_archiveMutex; // the worker's raw calls against Flush
    uint32_t m_readSoFar = 0;
    uint32_t m_total = 0;
    uint64_t m_start = 0;
};

#if GLISTEN_FAULT_INJECTION
// Tests: the next n worker starts fail as if no thread could be made.
TALLYREEL_API void suFailWorkerStarts(int n);
#endif
