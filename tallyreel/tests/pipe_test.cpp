// pipe_test.cpp -- compressed stream pipes: reading and writing through a
// worker, the caller-run and archive pipes, and their failures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <tallyreel/archive.h>
#include <tallyreel/codec.h>
#include <tallyreel/file.h>
#include <tallyreel/pipe.h>

#include <docwriter/compress.h>

using docwriter::Bytes;

namespace {

std::unique_ptr<CMemFile> MemoryFile(const Bytes& bytes)
{
    auto f = std::make_unique<CMemFile>();
    f->Write(bytes.data(), bytes.size());
    f->SeekToBegin();
    return f;
}

Bytes Content(const CMemFile& f)
{
    return Bytes(f.data(), f.data() + f.GetLength());
}

// Block data decoded by the document codec.
Bytes Decode(const Bytes& packed)
{
    auto source = MemoryFile(packed);
    CMemFile target;
    suPkZipProc_c proc(source.get(), &target, 0);
    EXPECT_EQ(proc.decompress(0), 1);
    return Content(target);
}

// Reads the pipe to its end in calls of at most `piece` bytes.
Bytes ReadAll(suCompressedStream_c& pipe, size_t piece)
{
    Bytes out, buffer(piece);
    for (;;) {
        size_t n = pipe.Read(buffer.data(), piece);
        EXPECT_LE(n, piece);
        if (n == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + long(n));
    }
    EXPECT_EQ(pipe.Read(buffer.data(), piece), 0u) << "the end stays the end";
    return out;
}

// A memory file whose Close keeps the content (the file pipes close their
// file).
class KeptFile : public CMemFile
{
public:
    void Close() override { closed = true; }
    bool closed = false;
};

// A file that fails: reads after `good` bytes, or every write.
class FailingFile : public CMemFile
{
public:
    explicit FailingFile(size_t good)
        : m_good(good)
    {}
    size_t Read(void* buffer, size_t count) override
    {
        if (GetPosition() + count > m_good)
            throw CFileException(CFileException::hardIO, -1, u"failing");
        return CMemFile::Read(buffer, count);
    }
    void Write(const void*, size_t) override
    {
        throw CFileException(CFileException::diskFull, -1, u"failing");
    }

private:
    size_t m_good;
};

int CloseCode(suCompressedStream_c& pipe)
{
    try {
        pipe.Close();
    } catch (const suCompressedStreamException& e) {
        return e.m_code;
    }
    return 0;
}

} // namespace

TEST(Pipe, ReadingGivesThePlainBytesInPiecesNoLargerThanAsked)
{
    const Bytes plain = docwriter::SamplePlain(30000, 3);
    struct Source
    {
        const char* name;
        Bytes bytes;
        int kind;
    };
    const Source sources[] = {
        {"blocks", docwriter::BlockEncode(plain, 10000).bytes, 0},
        {"blocks as kind 4", docwriter::BlockEncode(plain).bytes, 4},
        {"implode, kind 2", docwriter::Implode(plain), 2},
        {"legacy records", docwriter::LegacyRecords(plain), 0},
    };
    for (const Source& s : sources) {
        for (size_t piece : {size_t(1), size_t(7), size_t(4096), size_t(5000), size_t(100000)}) {
            SCOPED_TRACE(std::string(s.name) + ", pieces of " + std::to_string(piece));
            auto file = MemoryFile(s.bytes);
            suCompressedFile_c pipe(file.get(), false, s.kind);
            EXPECT_EQ(ReadAll(pipe, piece), plain);
            EXPECT_EQ(pipe.Read(nullptr, 0), 0u);
            EXPECT_EQ(CloseCode(pipe), 0);
        }
    }
    // The second file pipe reads on a worker too; so does a pipe whose
    // source is read whole first while a preload scope lives.
    auto file = MemoryFile(sources[0].bytes);
    suCompressedFile2_c second(file.get(), false, 0);
    second.runNow();
    EXPECT_EQ(ReadAll(second, 3000), plain);
    second.Close();
    {
        suPreloadScope scope;
        EXPECT_TRUE(suPreloadScope::aboveZero());
        auto preloaded = MemoryFile(sources[2].bytes);
        suCompressedFile_c pipe(preloaded.get(), false, 2);
        EXPECT_EQ(preloaded->GetPosition(), preloaded->GetLength()) << "read whole before the first Read";
        EXPECT_EQ(ReadAll(pipe, 4096), plain);
    }
    EXPECT_FALSE(suPreloadScope::aboveZero());
}

TEST(Pipe, WritingGivesTheBlockFormat)
{
    struct Case
    {
        size_t size, piece;
    };
    for (const Case& c : {Case{10000, 10000}, Case{10000, 1}, Case{10000, 4096}, Case{8192, 4096}, Case{0, 1},
                          Case{1048576 + 5, 100000}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in pieces of " + std::to_string(c.piece));
        const Bytes plain = docwriter::SamplePlain(c.size, 4);
        const Bytes expected = docwriter::BlockEncode(plain).bytes;
        for (bool onCaller : {false, true}) {
            if (onCaller && c.size > kBlockPlainMax)
                continue; // one encoder: the small cases show the caller's
            SCOPED_TRACE(onCaller ? "compressed on the caller" : "compressed on the worker");
            KeptFile target;
            std::unique_ptr<suCompressedFile_c> pipe;
            if (onCaller)
                pipe = std::make_unique<suCompressedFile2_c>(&target, true, 0);
            else
                pipe = std::make_unique<suCompressedFile_c>(&target, true, 0);
            for (size_t at = 0; at < plain.size(); at += c.piece)
                pipe->Write(plain.data() + at, std::min(c.piece, plain.size() - at));
            EXPECT_EQ(pipe->GetPosition(), 0u);
            EXPECT_EQ(pipe->Seek(100, CFile::begin), 0u);
            // The same bytes as a whole-stream encoder makes, which the
            // document codec reads back.
            pipe->Close();
            Bytes packed = Content(target);
            EXPECT_EQ(packed, expected);
            if (!onCaller) {
                EXPECT_EQ(Decode(packed), plain);
            }
            if (c.size == 0) {
                EXPECT_EQ(packed.size(), 24u);
            }
        }
    }
}

TEST(Pipe, CallerRunPipeCollectsUntilRunNow)
{
    const Bytes plain = docwriter::SamplePlain(20000, 6);
    KeptFile target;
    suCompressedFile2_c pipe(&target, true, 0);
    pipe.Write(plain.data(), plain.size()); // well over one buffer: nothing waits
    EXPECT_FALSE(pipe.hasRun());
    EXPECT_EQ(target.GetLength(), 0u);
    pipe.runNow();
    EXPECT_TRUE(pipe.hasRun());
    EXPECT_EQ(Decode(Content(target)), plain);
    EXPECT_THROW(pipe.Write(plain.data(), 1), CFileException);
    pipe.runNow(); // once only
    pipe.Close();
    EXPECT_TRUE(target.closed);
    EXPECT_EQ(Decode(Content(target)), plain);

    // Close compresses what was not run yet.
    KeptFile other;
    {
        suCompressedFile2_c late(&other, true, 0);
        late.Write(plain.data(), plain.size());
    }
    EXPECT_EQ(Decode(Content(other)), plain);
}

TEST(Pipe, ArchiveDataCarriesItsPackedLength)
{
    const Bytes plain = docwriter::SamplePlain(10000, 7);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << uint32_t(0xA1B2C3D4);
        suCompressedArchiveData_c pipe(&ar, true, 0);
        pipe.Write(plain.data(), plain.size());
        pipe.Close();
        EXPECT_EQ(pipe.total(), docwriter::BlockEncode(plain).bytes.size());
        ar << uint32_t(0x55667788);
        ar.Close();
    }
    Bytes bytes = Content(file);
    Bytes packed = docwriter::BlockEncode(plain).bytes;
    ASSERT_EQ(bytes.size(), 4 + 4 + packed.size() + 4);
    uint32_t count;
    memcpy(&count, bytes.data() + 4, 4);
    EXPECT_EQ(count, packed.size());
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 8 + long(packed.size())), packed);

    // Read back through an archive, after the word before it.
    auto source = MemoryFile(bytes);
    CArchive in(source.get(), CArchive::load);
    uint32_t before;
    in >> before;
    EXPECT_EQ(before, 0xA1B2C3D4u);
    suCompressedArchiveData_c reader(&in, false, 0);
    EXPECT_EQ(reader.total(), packed.size());
    EXPECT_EQ(ReadAll(reader, 1000), plain);
    EXPECT_EQ(CloseCode(reader), 0);

    // No readable prefix: nothing to read.
    auto shortSource = MemoryFile(Bytes{1, 2});
    CArchive shortArchive(shortSource.get(), CArchive::load);
    suCompressedArchiveData_c empty(&shortArchive, false, 0);
    EXPECT_EQ(empty.total(), 0u);
    EXPECT_EQ(ReadAll(empty, 100), Bytes());
    EXPECT_EQ(CloseCode(empty), 0);

    // Abort cuts the file back to where the data began.
    CMemFile aborted;
    CArchive ar(&aborted, CArchive::store);
    ar << uint32_t(1);
    suCompressedArchiveData_c pipe(&ar, true, 0);
    pipe.Write(plain.data(), plain.size());
    pipe.Abort();
    ar.Close();
    EXPECT_EQ(aborted.GetLength(), 4u);
}

TEST(Pipe, FailuresReachTheClient)
{
    const Bytes plain = docwriter::SamplePlain(300000, 8);
    const Bytes blocks = docwriter::BlockEncode(plain).bytes;
    const Bytes imploded = docwriter::Implode(docwriter::SamplePlain(20000, 9));

    // Closing early returns and reports nothing, even for corrupt data:
    // before any Read, or after a few bytes of data damaged further on.
    Bytes corrupt = imploded;
    corrupt[1] = 9; // no dictionary size: bad data
    Bytes damagedLater = imploded;
    for (size_t i = damagedLater.size() / 2; i < damagedLater.size(); i++)
        damagedLater[i] = uint8_t(i * 37);
    Bytes cutLater(imploded.begin(), imploded.begin() + long(imploded.size() / 2));
    struct Early
    {
        const char* name;
        const Bytes* bytes;
        int kind;
        size_t read;
    };
    for (const Early& e :
         {Early{"blocks", &blocks, 0, 10}, Early{"corrupt implode", &corrupt, 2, 0},
          Early{"implode damaged later", &damagedLater, 2, 10}, Early{"cut implode", &cutLater, 2, 10}}) {
        SCOPED_TRACE(e.name);
        auto file = MemoryFile(*e.bytes);
        suCompressedFile_c pipe(file.get(), false, e.kind);
        uint8_t bytes[10];
        EXPECT_EQ(pipe.Read(bytes, e.read), e.read);
        EXPECT_EQ(CloseCode(pipe), 0);
    }

    // Read to the end, an implode error surfaces at Close with its code.
    struct Damaged
    {
        const char* name;
        Bytes bytes;
        int code;
    };
    for (const Damaged& d : {Damaged{"cut", cutLater, suExplodeInputEnded},
                             Damaged{"bad dictionary", corrupt, suExplodeBadDictionary}}) {
        SCOPED_TRACE(d.name);
        auto file = MemoryFile(d.bytes);
        suCompressedFile_c pipe(file.get(), false, 2);
        ReadAll(pipe, 4096);
        EXPECT_EQ(CloseCode(pipe), d.code);
    }

    // A file error on the worker: the client's next wait rethrows it, Close
    // reports code 4.
    {
        FailingFile failing(5000);
        failing.CMemFile::Write(blocks.data(), blocks.size());
        failing.SeekToBegin();
        suCompressedFile_c pipe(&failing, false, 0);
        uint8_t buffer[4096];
        EXPECT_THROW(
            {
                while (pipe.Read(buffer, sizeof buffer) > 0) {}
            },
            CFileException);
        EXPECT_EQ(CloseCode(pipe), 4);
    }
    // Writing: the worker's file error comes back from Write or Close.
    {
        FailingFile failing(0);
        suCompressedFile_c pipe(&failing, true, 0);
        EXPECT_THROW(
            {
                for (int i = 0; i < 100; i++)
                    pipe.Write(blocks.data(), 4096);
                pipe.Close();
            },
            CFileException);
    }
    {
        FailingFile failing(0);
        suCompressedFile2_c pipe(&failing, true, 0);
        pipe.Write(blocks.data(), 10);
        EXPECT_THROW(pipe.Close(), CFileException);
    }
}

TEST(Pipe, WorkerStartsAndContracts)
{
    CMemFile file;
    file.Write("abc", 3);
    suFailWorkerStarts(1);
    EXPECT_THROW(suCompressedFile_c(&file, true, 0), CMemoryException);
    suFailWorkerStarts(1);
    EXPECT_THROW(suCompressedFile2_c(&file, false, 0), CMemoryException);
    EXPECT_EQ(file.GetLength(), 3u) << "the caller's file is left as it was";

    CMemFile target;
    suCompressedFile_c pipe(&target, true, 0);
    uint8_t byte;
    EXPECT_THROW(pipe.Read(&byte, 1), CFileException);
    EXPECT_THROW(pipe.SetFilePath(nullptr), CInvalidArgException);
    pipe.SetFilePath(u"plain.bin");
    EXPECT_EQ(pipe.GetFilePath(), u"plain.bin");
    pipe.Close();
    pipe.Close(); // once only
    auto reading = MemoryFile(docwriter::BlockEncode({1, 2, 3}).bytes);
    suCompressedFile_c reader(reading.get(), false, 0);
    EXPECT_THROW(reader.Write(&byte, 1), CFileException);

    // Either of two events: the one set ends the wait and only it is cleared.
    suEventHub hub;
    suEvent a(hub), b(hub);
    b.set();
    EXPECT_EQ(suEvent::waitEither(a, b), 1);
    EXPECT_FALSE(b.isSet());
    a.set();
    b.set();
    EXPECT_EQ(suEvent::waitEither(a, b), 0);
    EXPECT_TRUE(b.isSet());
}
