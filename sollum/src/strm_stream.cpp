// Streams: read streams over files and memory buffers, write streams to
// files, standard output and growing memory blocks.
//
// Sections: helpers; file read streams; memory read streams; write streams;
// exported functions.
#include <sollum/stream.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/zezecall.h>
#include <sollum/zezesave.h>

namespace {

const char* s_stdoutName = nullptr;

// --- Helpers ------------------------------------------------------------------

void SwapElements(void* values, int64_t count, int size)
{
    auto* p = static_cast<uint8_t*>(values);
    for (int64_t i = 0; i < count; ++i, p += size)
        std::reverse(p, p + size);
}

// Runs one operation of a stream that latches: any failure inside sets the
// stream's error to ZTe_IO_ERROR and answers the failure's own code.
template <class S, class Body>
int32_t Latching(S* stream, Body&& body)
{
    return CkptFrame(std::forward<Body>(body), [&]() -> int32_t {
        stream->error = ZTe_IO_ERROR;
        return CkptLatchCode();
    });
}

// The element slots of a stream kind, all through its one element function
// (bytes, 16-bit and 32-bit words, swapped to little-endian or native).
// The entries shared by the file and memory readers. A stream that has failed
// answers its error. An element read takes at most the whole elements left and
// calls read(n) with n > 0; a line read into a buffer with no room for a
// character stores just the terminator; a skip of less than one byte does
// nothing.
template <class Read>
int32_t ReadWholeElements(ReadStream* s, int32_t count, int size, Read&& read)
{
    if (s->error)
        return s->error;
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, s->remaining / size));
    return n == 0 ? 0 : read(n);
}

template <class Read>
int32_t ReadLineInto(ReadStream* s, char* buffer, int32_t size, Read&& read)
{
    if (s->error)
        return s->error;
    if (size < 2) {
        if (size == 1)
            buffer[0] = 0;
        return 0;
    }
    return read();
}

template <class Skip>
int32_t SkipBytes(ReadStream* s, int64_t count, Skip&& skip)
{
    if (s->error)
        return s->error;
    return count < 1 ? 0 : skip();
}

using ReadElementsFn = int32_t (*)(ReadStream* s, void* buffer, int32_t count, int size, bool swap);
using WriteElementsFn = int32_t (*)(WriteStream* s, const void* values, int32_t count, int size, bool swap);

template <ReadElementsFn Elements, int Size, bool Swap>
int32_t ReadAs(ReadStream* s, void* buffer, int32_t count)
{
    return Elements(s, buffer, count, Size, Swap);
}

template <WriteElementsFn Elements, int Size, bool Swap>
int32_t WriteAs(WriteStream* s, const void* values, int32_t count)
{
    return Elements(s, values, count, Size, Swap);
}

template <ReadElementsFn Elements>
void SetReaders(ReadStream* s)
{
    s->read = ReadAs<Elements, 1, false>;
    s->readU2 = ReadAs<Elements, 2, true>;
    s->readU2Native = ReadAs<Elements, 2, false>;
    s->readU4 = ReadAs<Elements, 4, true>;
    s->readU4Native = ReadAs<Elements, 4, false>;
}

template <WriteElementsFn Elements>
void SetWriters(WriteStream* s)
{
    s->write = WriteAs<Elements, 1, false>;
    s->writeU2 = WriteAs<Elements, 2, true>;
    s->writeU2Native = WriteAs<Elements, 2, false>;
    s->writeU4 = WriteAs<Elements, 4, true>;
    s->writeU4Native = WriteAs<Elements, 4, false>;
}

// --- File read streams --------------------------------------------------------

struct FileSource
{
    FILE* file;
    void* monitor; // IZtMonitor interface pointer or null
    int64_t step;  // bytes per progress step
    int64_t sinceStep;
};

struct FileReadStream
{
    ReadStream stream;
    FileSource source;
};

FileSource* FileSrc(ReadStream* s)
{
    return static_cast<FileSource*>(s->source);
}

// Counts bytes toward the next progress step and reports whole steps.
void Progress(FileSource* src, int64_t bytes)
{
    src->sinceStep += bytes;
    if (src->sinceStep < src->step)
        return;
    const int64_t steps = src->sinceStep / src->step;
    src->sinceStep -= steps * src->step;
    if (src->monitor) {
        auto* m = static_cast<IZtMonitor*>(src->monitor);
        const ZTresult code = m->table->Increment(m, static_cast<uint32_t>(steps));
        if (ZT_FAILED(code))
            CkptRecover(code);
    }
}

int32_t FileReadElements(ReadStream* s, void* buffer, int32_t count, int size, bool swap)
{
    return ReadWholeElements(s, count, size, [&](int64_t n) {
        return Latching(s, [&]() -> int32_t {
            FileSource* src = FileSrc(s);
            if (ZEZE_CALL(fread)(buffer, static_cast<size_t>(size), static_cast<size_t>(n), src->file)
                < static_cast<size_t>(n))
                CkptRecover(ZTe_IO_ERROR);
            s->remaining -= n * size;
            if (swap)
                SwapElements(buffer, n, size);
            Progress(src, n * size);
            return static_cast<int32_t>(n);
        });
    });
}

void FileReadClose(ReadStream* s)
{
    ZEZE_CALL(fclose)(FileSrc(s)->file);
    FreeHeap(s, sizeof(FileReadStream));
}

int32_t FileReadLine(ReadStream* s, char* buffer, int32_t size)
{
    return ReadLineInto(s, buffer, size, [&] {
        return Latching(s, [&]() -> int32_t {
            FileSource* src = FileSrc(s);
            int32_t stored = 0;
            int64_t consumed = 0;
            while (s->remaining > 0) {
                const int c = ZEZE_CALL(fgetc)(src->file);
                if (c == EOF)
                    CkptRecover(ZTe_IO_ERROR);
                --s->remaining;
                ++consumed;
                if (c == '\n')
                    break;
                if (c == '\r') {
                    if (s->remaining > 0) {
                        const int next = ZEZE_CALL(fgetc)(src->file);
                        if (next == '\n') {
                            --s->remaining;
                            ++consumed;
                        } else if (next != EOF) {
                            ungetc(next, src->file);
                        }
                    }
                    break;
                }
                if (stored < size - 1)
                    buffer[stored++] = static_cast<char>(c);
            }
            buffer[stored] = 0;
            Progress(src, consumed);
            return stored;
        });
    });
}

int32_t FileSkip(ReadStream* s, int64_t count)
{
    return SkipBytes(s, count, [&] {
        return Latching(s, [&]() -> int32_t {
            FileSource* src = FileSrc(s);
            // A skip past the data is refused like a memory stream's, so that
            // `remaining` never goes below 0.
            if (count > s->remaining || fseeko(src->file, count, SEEK_CUR) != 0)
                CkptRecover(ZTe_IO_ERROR);
            s->remaining -= count;
            Progress(src, count);
            return 0;
        });
    });
}

int32_t FilePeek(ReadStream* s, char* character)
{
    if (s->error)
        return s->error;
    FILE* f = FileSrc(s)->file;
    const int c = ZEZE_CALL(fgetc)(f);
    if (c == EOF)
        return 1;
    ungetc(c, f);
    *character = static_cast<char>(c);
    return 0;
}

// --- Memory read streams ------------------------------------------------------

struct MemSource
{
    const uint8_t* buffer;
    int64_t length;
    int64_t position;
    int owned;
};

struct MemReadStream
{
    ReadStream stream;
    MemSource source;
};

MemSource* MemSrc(ReadStream* s)
{
    return static_cast<MemSource*>(s->source);
}

int32_t MemReadElements(ReadStream* s, void* buffer, int32_t count, int size, bool swap)
{
    return ReadWholeElements(s, count, size, [&](int64_t n) {
        MemSource* src = MemSrc(s);
        memcpy(buffer, src->buffer + src->position, static_cast<size_t>(n * size));
        src->position += n * size;
        s->remaining -= n * size;
        if (swap)
            SwapElements(buffer, n, size);
        return static_cast<int32_t>(n);
    });
}

void MemReadClose(ReadStream* s)
{
    MemSource* src = MemSrc(s);
    if (src->owned && src->buffer)
        FreeHeap(const_cast<uint8_t*>(src->buffer), static_cast<size_t>(src->length));
    FreeHeap(s, sizeof(MemReadStream));
}

int32_t MemReadLine(ReadStream* s, char* buffer, int32_t size)
{
    return ReadLineInto(s, buffer, size, [&] {
        MemSource* src = MemSrc(s);
        int32_t stored = 0;
        while (s->remaining > 0) {
            const uint8_t c = src->buffer[src->position++];
            --s->remaining;
            if (c == '\n')
                break;
            if (stored < size - 1)
                buffer[stored++] = static_cast<char>(c);
        }
        buffer[stored] = 0;
        return stored;
    });
}

int32_t MemSkip(ReadStream* s, int64_t count)
{
    return SkipBytes(s, count, [&]() -> int32_t {
        MemSource* src = MemSrc(s);
        if (count > src->length - src->position) {
            DBfail("strm", __LINE__, "skip", "past the end of the buffer");
            return ZTe_IO_ERROR;
        }
        src->position += count;
        s->remaining -= count;
        return 0;
    });
}

int32_t MemPeek(ReadStream* s, char* character)
{
    if (s->error)
        return s->error;
    MemSource* src = MemSrc(s);
    if (src->position >= src->length)
        return 1;
    *character = static_cast<char>(src->buffer[src->position]);
    return 0;
}

// --- Write streams ----------------------------------------------------------

// Writes count values of size bytes with their bytes reversed, through a
// bounce buffer so that the caller's array stays as it is.
template <class WriteRaw>
void WriteSwapped(const void* values, int32_t count, int size, WriteRaw&& writeRaw)
{
    uint8_t bounce[512];
    const auto* p = static_cast<const uint8_t*>(values);
    const int per = static_cast<int>(sizeof bounce) / size;
    for (int32_t done = 0; done < count;) {
        const int n = std::min(per, count - done);
        memcpy(bounce, p + static_cast<size_t>(done) * size, static_cast<size_t>(n) * size);
        SwapElements(bounce, n, size);
        writeRaw(bounce, n);
        done += n;
    }
}

void Advance(WriteStream* s, int64_t bytes)
{
    s->position += bytes;
    s->length = std::max(s->length, s->position);
}

FILE* FileOf(WriteStream* s)
{
    return static_cast<FILE*>(s->sink);
}

void FileWriteRaw(WriteStream* s, const void* data, int32_t count, int size)
{
    if (count <= 0)
        return;
    if (ZEZE_CALL(fwrite)(data, static_cast<size_t>(size), static_cast<size_t>(count), FileOf(s))
        < static_cast<size_t>(count))
        CkptRecover(ZTe_IO_ERROR);
    Advance(s, static_cast<int64_t>(count) * size);
}

int32_t FileWriteElements(WriteStream* s, const void* values, int32_t count, int size, bool swap)
{
    if (s->error)
        return s->error;
    if (count <= 0)
        return 0;
    return Latching(s, [&]() -> int32_t {
        if (swap)
            WriteSwapped(values, count, size, [&](const void* b, int n) { FileWriteRaw(s, b, n, size); });
        else
            FileWriteRaw(s, values, count, size);
        return 0;
    });
}

int32_t FileSeek(WriteStream* s, int64_t position)
{
    if (s->error)
        return s->error;
    const int64_t target = std::clamp<int64_t>(position, 0, s->length);
    return Latching(s, [&]() -> int32_t {
        if (fseeko(FileOf(s), target, SEEK_SET) != 0)
            CkptRecover(ZTe_IO_ERROR);
        s->position = target;
        return 0;
    });
}

int32_t FileFlush(WriteStream* s)
{
    if (s->error)
        return s->error;
    return Latching(s, [&]() -> int32_t {
        if (ZEZE_CALL(fflush)(FileOf(s)) != 0)
            CkptRecover(ZTe_IO_ERROR);
        return 0;
    });
}

void FileWriteClose(WriteStream* s)
{
    FILE* f = FileOf(s);
    if (f == stdout)
        fflush(f);
    else
        ZEZE_CALL(fclose)(f);
    FreeHeap(s, sizeof(WriteStream));
}

void SetFileWrite(WriteStream* s, FILE* f)
{
    s->sink = f;
    s->close = FileWriteClose;
    SetWriters<FileWriteElements>(s);
    s->seek = FileSeek;
    s->flush = FileFlush;
}

WriteStream* OpenWrite(const char* path, const char* fileMode)
{
    FILE* f = nullptr;
    const bool toStdout = s_stdoutName && path && strcmp(path, s_stdoutName) == 0;
    if (toStdout)
        f = stdout;
    else if (path)
        f = ZEZE_CALL(fopen)(path, fileMode);
    if (!f)
        return nullptr;
    return CkptInner<WriteStream*>(nullptr, [&] {
        if (!toStdout)
            CkptArm1(
                0,
                [](void* file) {
                    ZEZE_CALL(fclose)
                    (static_cast<FILE*>(file));
                },
                f);
        auto* s = static_cast<WriteStream*>(StdAlloc(sizeof(WriteStream)));
        SetFileWrite(s, f);
        return s;
    });
}

// Write streams of a safe save: a file stream over the save's temporary
// file. Closing without the commit gives the save up.
struct SaveWriteStream
{
    WriteStream stream;
    FileSave* save;
};

void SaveWriteClose(WriteStream* s)
{
    FileSaveAbort(reinterpret_cast<SaveWriteStream*>(s)->save);
    FreeHeap(s, sizeof(SaveWriteStream));
}

// Memory write streams: the sink is the data area of a block whose first 4
// bytes hold its capacity in data bytes.
uint8_t* BlockOf(void* data)
{
    return static_cast<uint8_t*>(data) - 4;
}

uint32_t CapacityOf(void* data)
{
    uint32_t capacity;
    memcpy(&capacity, BlockOf(data), 4);
    return capacity;
}

void Reserve(WriteStream* s, int64_t bytes)
{
    const int64_t capacity = s->sink ? CapacityOf(s->sink) : 0;
    const int64_t need = s->position + bytes;
    if (need <= capacity)
        return;
    const int64_t size = std::max({2 * capacity, int64_t{1024}, need + 4});
    if (size - 4 > int64_t{UINT32_MAX})
        CkptRecover(ZTe_OUTOFMEMORY);
    auto* block = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(size)));
    const uint32_t header = static_cast<uint32_t>(size - 4);
    memcpy(block, &header, 4);
    if (s->sink) {
        memcpy(block + 4, s->sink, static_cast<size_t>(s->length));
        FreeHeap(BlockOf(s->sink), static_cast<size_t>(capacity) + 4);
    }
    s->sink = block + 4;
}

void MemWriteRaw(WriteStream* s, const void* data, int32_t count, int size)
{
    const int64_t bytes = static_cast<int64_t>(count) * size;
    Reserve(s, bytes);
    memcpy(static_cast<uint8_t*>(s->sink) + s->position, data, static_cast<size_t>(bytes));
    Advance(s, bytes);
}

int32_t MemWriteElements(WriteStream* s, const void* values, int32_t count, int size, bool swap)
{
    if (s->error)
        return s->error;
    if (count <= 0)
        return 0;
    return Latching(s, [&]() -> int32_t {
        if (swap) {
            Reserve(s, static_cast<int64_t>(count) * size);
            WriteSwapped(values, count, size, [&](const void* b, int n) { MemWriteRaw(s, b, n, size); });
        } else {
            MemWriteRaw(s, values, count, size);
        }
        return 0;
    });
}

int32_t MemSeek(WriteStream* s, int64_t position)
{
    if (s->error)
        return s->error;
    s->position = std::clamp<int64_t>(position, 0, s->length);
    return 0;
}

void MemWriteClose(WriteStream* s)
{
    MemStrmFreeBlock(s->sink);
    FreeHeap(s, sizeof(WriteStream));
}

} // namespace

// --- Exported functions -------------------------------------------------------

ReadStream* FileStrmReadOpen(const char* path, void* monitor)
{
    FILE* f = path ? ZEZE_CALL(fopen)(path, "rb") : nullptr;
    if (!f)
        return nullptr;
    int64_t size = -1;
    if (fseeko(f, 0, SEEK_END) == 0)
        size = ftello(f);
    if (size < 0 || fseeko(f, 0, SEEK_SET) != 0) {
        ZEZE_CALL(fclose)(f);
        return nullptr;
    }
    return CkptInner<ReadStream*>(nullptr, [&] {
        CkptArm1(
            0,
            [](void* file) {
                ZEZE_CALL(fclose)
                (static_cast<FILE*>(file));
            },
            f);
        auto* fs = static_cast<FileReadStream*>(StdAlloc(sizeof(FileReadStream)));
        CkptArm2PS(0, StdFreeArm, fs, sizeof(FileReadStream));
        ReadStream* s = &fs->stream;
        fs->source.file = f;
        fs->source.monitor = monitor;
        fs->source.step = std::max<int64_t>(1, size / 1000);
        s->source = &fs->source;
        s->remaining = size;
        s->close = FileReadClose;
        SetReaders<FileReadElements>(s);
        s->readLine = FileReadLine;
        s->skip = FileSkip;
        s->peek = FilePeek;
        if (monitor) {
            auto* m = static_cast<IZtMonitor*>(monitor);
            const ZTresult code = m->table->Initialize(m, static_cast<uint32_t>(size / fs->source.step));
            if (ZT_FAILED(code))
                CkptRecover(code);
        }
        return s;
    });
}

ReadStream* MemStrmReadCreate(const void* buffer, int64_t length, int copy)
{
    return CkptInner<ReadStream*>(nullptr, [&] {
        if (length < 0 || (!buffer && length > 0))
            CkptRecover(ZTe_INVALIDARG);
        auto* ms = static_cast<MemReadStream*>(StdAlloc(sizeof(MemReadStream)));
        CkptArm2PS(0, StdFreeArm, ms, sizeof(MemReadStream));
        ReadStream* s = &ms->stream;
        if (copy && length > 0) {
            auto* own = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(length)));
            memcpy(own, buffer, static_cast<size_t>(length));
            ms->source.buffer = own;
            ms->source.owned = 1;
        } else {
            ms->source.buffer = static_cast<const uint8_t*>(buffer);
        }
        ms->source.length = length;
        s->source = &ms->source;
        s->remaining = length;
        s->close = MemReadClose;
        SetReaders<MemReadElements>(s);
        s->readLine = MemReadLine;
        s->skip = MemSkip;
        s->peek = MemPeek;
        return s;
    });
}

void StrmReadDestroy(ReadStream* stream)
{
    if (stream)
        stream->close(stream);
}

WriteStream* FileStrmWriteOpen(const char* path)
{
    return OpenWrite(path, "wb");
}

WriteStream* FileStrmWriteText(const char* path)
{
    return OpenWrite(path, "w");
}

WriteStream* FileStrmWriteSave(const char* path, int flags, ZTresult* code)
{
    FileSave* save = FileSaveBegin(path, flags, code);
    if (!save)
        return nullptr;
    return CkptInner<WriteStream*>(nullptr, [&] {
        CkptArm1(
            0, [](void* p) { FileSaveAbort(static_cast<FileSave*>(p)); }, save);
        auto* s = static_cast<SaveWriteStream*>(StdAlloc(sizeof(SaveWriteStream)));
        SetFileWrite(&s->stream, FileSaveStream(save));
        s->stream.close = SaveWriteClose;
        s->save = save;
        return &s->stream;
    });
}

ZTresult FileStrmWriteCommit(WriteStream* stream)
{
    if (!stream)
        return ZTe_INVALIDARG;
    ZTresult code = stream->error;
    if (stream->close != SaveWriteClose) {
        if (!code && stream->flush)
            code = stream->flush(stream);
        StrmWriteDestroy(stream);
        return code;
    }
    auto* s = reinterpret_cast<SaveWriteStream*>(stream);
    if (code) {
        SaveWriteClose(stream); // a write failed: the old file stays
        return code;
    }
    code = FileSaveCommit(s->save);
    FreeHeap(s, sizeof(SaveWriteStream));
    return code;
}

const char* FileStrmSelectStdout(const char* name)
{
    s_stdoutName = name;
    return name;
}

WriteStream* MemStrmWriteCreate(void)
{
    return CkptInner<WriteStream*>(nullptr, [&] {
        auto* s = static_cast<WriteStream*>(StdAlloc(sizeof(WriteStream)));
        s->close = MemWriteClose;
        SetWriters<MemWriteElements>(s);
        s->seek = MemSeek;
        s->flush = nullptr;
        return s;
    });
}

void* MemStrmWritePurge(WriteStream* stream, int64_t* capacity)
{
    void* data = stream->sink;
    if (capacity)
        *capacity = data ? CapacityOf(data) : 0;
    stream->sink = nullptr;
    stream->length = 0;
    stream->position = 0;
    stream->error = 0;
    return data;
}

void MemStrmFreeBlock(void* data)
{
    if (data)
        FreeHeap(BlockOf(data), static_cast<size_t>(CapacityOf(data)) + 4);
}

void StrmWriteDestroy(WriteStream* stream)
{
    if (stream)
        stream->close(stream);
}

int32_t Swap2(void* values, int32_t count)
{
    if (count == 0)
        return -1;
    SwapElements(values, count, 2);
    return count;
}

int32_t Swap4(void* values, int32_t count)
{
    if (count == 0)
        return -1;
    SwapElements(values, count, 4);
    return count;
}
