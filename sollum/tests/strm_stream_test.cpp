// Streams: files, memory and standard output; big-endian and native numbers;
// line reads; the latched failure; progress steps; reads across the stdio
// buffer's refills.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_test_util.h"
#include <capture.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/stream.h>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Stream, FileWriteNumbersAndSeek)
{
    TempFolder dir;
    const std::string path = dir / "n.bin";
    WriteStream* w = FileStrmWriteOpen(path.c_str());
    ASSERT_NE(w, nullptr);
    const uint16_t v2 = 0x0102;
    const uint32_t v4 = 0x0A0B0C0D;
    EXPECT_EQ(w->writeU2(w, &v2, 1), 0);
    EXPECT_EQ(w->writeU2Native(w, &v2, 1), 0);
    EXPECT_EQ(w->writeU4(w, &v4, 1), 0);
    EXPECT_EQ(v4, 0x0A0B0C0Du); // the caller's value is left as it was
    EXPECT_EQ(w->write(w, "xy", 2), 0);
    EXPECT_EQ(w->position, 10);
    EXPECT_EQ(w->seek(w, 100), 0); // never extends
    EXPECT_EQ(w->position, 10);
    EXPECT_EQ(w->seek(w, 4), 0);
    EXPECT_EQ(w->write(w, "ZZ", 2), 0);
    EXPECT_EQ(w->length, 10);
    EXPECT_EQ(w->flush(w), 0);
    StrmWriteDestroy(w);
    EXPECT_EQ(ReadAll(path), std::string("\x01\x02\x02\x01ZZ\x0C\x0Dxy", 10));

    ReadStream* r = FileStrmReadOpen(path.c_str(), nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->remaining, 10);
    uint16_t a[10];
    EXPECT_EQ(r->readU2(r, a, 1), 1);
    EXPECT_EQ(a[0], 0x0102);
    EXPECT_EQ(r->readU2Native(r, a, 1), 1);
    EXPECT_EQ(a[0], 0x0102); // 02 01 as stored, on a little-endian host
    // 6 bytes left: 10 values asked, 3 read.
    EXPECT_EQ(r->skip(r, 1), 0);
    EXPECT_EQ(r->remaining, 5);
    EXPECT_EQ(r->readU2(r, a, 10), 2);
    EXPECT_EQ(r->remaining, 1);
    char c = 0;
    EXPECT_EQ(r->peek(r, &c), 0);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(r->read(r, &c, 5), 1);
    EXPECT_EQ(r->peek(r, &c), 1);
    EXPECT_EQ(r->read(r, &c, 5), 0);
    StrmReadDestroy(r);

    EXPECT_EQ(FileStrmReadOpen((dir / "missing").c_str(), nullptr), nullptr);
    EXPECT_EQ(FileStrmWriteOpen((dir / "no/such/folder").c_str()), nullptr);
}

TEST(Stream, TruncatedFileLatchesTheError)
{
    TempFolder dir;
    const std::string path = dir / "t.bin";
    WriteFile(path, std::string(100000, 'a'));
    ReadStream* r = FileStrmReadOpen(path.c_str(), nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(truncate(path.c_str(), 10), 0);
    // What the file buffer already holds may still arrive; then the read fails.
    uint32_t v[256];
    int32_t got = 0;
    while ((got = r->readU4(r, v, 256)) == 256) {}
    EXPECT_EQ(got, ZTe_IO_ERROR);
    EXPECT_GT(r->remaining, 0);
    EXPECT_EQ(r->error, ZTe_IO_ERROR);
    char line[8];
    char c;
    EXPECT_EQ(r->read(r, v, 1), ZTe_IO_ERROR);
    EXPECT_EQ(r->readLine(r, line, 8), ZTe_IO_ERROR);
    EXPECT_EQ(r->skip(r, 1), ZTe_IO_ERROR);
    EXPECT_EQ(r->peek(r, &c), ZTe_IO_ERROR);
    StrmReadDestroy(r);

    // A skip past the data is refused and latched.
    ReadStream* s = FileStrmReadOpen(path.c_str(), nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->remaining, 10);
    EXPECT_EQ(s->skip(s, 11), ZTe_IO_ERROR);
    EXPECT_EQ(s->read(s, v, 1), ZTe_IO_ERROR);
    StrmReadDestroy(s);
}

TEST(Stream, ReadLineEndsAtLineBreaks)
{
    struct Case
    {
        std::string data;
        std::vector<std::string> fileLines; // lines from a file stream
        std::vector<std::string> memLines;  // lines from a memory stream
    };
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}, {"a\r", "b"}},
        {"a\rb\n", {"a", "b"}, {"a\rb"}},
        {"\n\nxyz", {"", "", "xyz"}, {"", "", "xyz"}},
        {"abcdefghij\nk", {"abcde", "k"}, {"abcde", "k"}}, // cut to the buffer
        {"a\r", {"a"}, {"a\r"}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const std::string path = dir / "l.txt";
        WriteFile(path, c.data);
        ReadStream* f = FileStrmReadOpen(path.c_str(), nullptr);
        ASSERT_MADE(f);
        ReadStream* m = MemStrmReadCreate(c.data.data(), static_cast<int64_t>(c.data.size()), 0);
        ASSERT_MADE(m);
        ASSERT_NE(f, nullptr);
        if (!m)
            StrmReadDestroy(f);
        ASSERT_NE(m, nullptr);
        for (auto [stream, expected] : {std::pair{f, &c.fileLines}, std::pair{m, &c.memLines}}) {
            std::vector<std::string> got;
            char buffer[6];
            while (stream->remaining > 0) {
                const int n = stream->readLine(stream, buffer, sizeof buffer);
                ASSERT_EQ(n, static_cast<int>(strlen(buffer)));
                got.emplace_back(buffer);
            }
            EXPECT_EQ(got, *expected);
            StrmReadDestroy(stream);
        }
    }
    // Buffers below 2 bytes: only the terminator, nothing read.
    ReadStream* m = MemStrmReadCreate("abc", 3, 0);
    ASSERT_MADE(m);
    char one[1] = {'x'};
    EXPECT_EQ(m->readLine(m, one, 1), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(m->readLine(m, nullptr, 0), 0);
    EXPECT_EQ(m->remaining, 3);
    StrmReadDestroy(m);
}

TEST(Stream, MemoryReadCopiesOrReadsInPlace)
{
    char* data = strdup("\x12\x34\x56\x78rest");
    ReadStream* inPlace = MemStrmReadCreate(data, 8, 0);
    ASSERT_MADE(inPlace);
    ReadStream* copied = MemStrmReadCreate(data, 8, 1);
    ASSERT_MADE(copied);
    data[4] = 'R';
    char tmp[4];
    EXPECT_EQ(inPlace->skip(inPlace, 4), 0);
    EXPECT_EQ(inPlace->read(inPlace, tmp, 1), 1);
    EXPECT_EQ(tmp[0], 'R');
    free(data); // the copy does not need it any more
    uint32_t v;
    EXPECT_EQ(copied->readU4(copied, &v, 1), 1);
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_EQ(copied->read(copied, tmp, 1), 1);
    EXPECT_EQ(tmp[0], 'r');
    StrmReadDestroy(copied);

    // A skip past the end reports and fails, without latching.
    DBenable(1);
    {
        DebugCapture capture;
        EXPECT_EQ(inPlace->skip(inPlace, 10), ZTe_IO_ERROR);
        EXPECT_NE(capture.str().find("#[fail] <strm>"), std::string::npos);
    }
    DBenable(0);
    EXPECT_EQ(inPlace->error, 0);
    StrmReadDestroy(inPlace);
}

TEST(Stream, MemoryWriteGrowsAndPurges)
{
    WriteStream* w = MemStrmWriteCreate();
    ASSERT_MADE(w);
    int64_t capacity = -1;
    EXPECT_EQ(MemStrmWritePurge(w, &capacity), nullptr);
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(w->flush, nullptr);

    EXPECT_EQ(w->write(w, "hello", 5), 0);
    const uint32_t big = 0x01020304;
    EXPECT_EQ(w->writeU4(w, &big, 1), 0);
    // Past the first block: 1020 data bytes, then at least doubled.
    std::string filler(3000, 'f');
    EXPECT_EQ(w->write(w, filler.data(), static_cast<int>(filler.size())), 0);
    EXPECT_EQ(w->length, 3009);
    EXPECT_EQ(w->seek(w, 5), 0);
    EXPECT_EQ(w->writeU2Native(w, "\xAA\xBB", 1), 0);
    EXPECT_EQ(w->position, 7);
    EXPECT_EQ(w->length, 3009);
    auto* data = static_cast<char*>(MemStrmWritePurge(w, &capacity));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(capacity, 3009); // the bytes needed: more than twice 1020
    EXPECT_EQ(std::string(data, 9), std::string("hello\xAA\xBB\x03\x04", 9));
    EXPECT_EQ(w->length, 0);
    EXPECT_EQ(w->sink, nullptr);
    MemStrmFreeBlock(data);
    MemStrmFreeBlock(nullptr);

    // Written text is terminated; the stream is usable after a purge.
    EXPECT_EQ(w->write(w, "abc", 3), 0);
    data = static_cast<char*>(MemStrmWritePurge(w, &capacity));
    EXPECT_STREQ(data, "abc"); // zero past the written length
    EXPECT_EQ(capacity, 1020);
    MemStrmFreeBlock(data);
    EXPECT_EQ(w->write(w, "x", 1), 0);
    StrmWriteDestroy(w); // frees the unpurged block
}

TEST(Stream, StandardOutputByName)
{
    TempFolder dir;
    const std::string path = dir / "out.txt";
    fflush(stdout);
    const int saved = dup(1);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, 1);
    close(fd);

    FileStrmSelectStdout("-");
    WriteStream* w = FileStrmWriteOpen("-");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->write(w, "to stdout\n", 10), 0);
    StrmWriteDestroy(w);
    // Standard output is still open after the close.
    EXPECT_EQ(fputs("after\n", stdout) >= 0, true);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    FileStrmSelectStdout(nullptr);
    EXPECT_EQ(ReadAll(path), "to stdout\nafter\n");
}

// A monitor that records its calls and can ask to stop.
struct TestMonitor
{
    IZtMonitor ifc;
    uint32_t total = 0;
    uint64_t steps = 0;
    int calls = 0;
    ZTresult answer = ZTe_OK;
};

TestMonitor* MonitorOf(void* self)
{
    return reinterpret_cast<TestMonitor*>(self);
}

const IZtMonitorTable kMonitorTable = {
    nullptr,
    nullptr,
    nullptr,
    [](void* self, uint32_t total) -> ZTresult {
        MonitorOf(self)->total = total;
        return ZTe_OK;
    },
    [](void* self, uint32_t steps) -> ZTresult {
        MonitorOf(self)->steps += steps;
        MonitorOf(self)->calls++;
        return MonitorOf(self)->answer;
    },
};

TEST(Stream, ProgressInAboutAThousandSteps)
{
    TempFolder dir;
    const std::string path = dir / "p.bin";
    WriteFile(path, std::string(50000, 'p'));
    TestMonitor monitor;
    monitor.ifc.table = &kMonitorTable;
    ReadStream* r = FileStrmReadOpen(path.c_str(), &monitor.ifc);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(monitor.total, 1000u); // step of 50 bytes
    char buffer[64];
    while (r->remaining > 0)
        ASSERT_GT(r->read(r, buffer, 7), 0);
    EXPECT_EQ(monitor.steps, 1000u);
    StrmReadDestroy(r);

    // A monitor that asks to stop fails the read and latches the stream.
    monitor.answer = ZTe_ABORT;
    r = FileStrmReadOpen(path.c_str(), &monitor.ifc);
    EXPECT_EQ(r->read(r, buffer, 60), ZTe_ABORT);
    EXPECT_EQ(r->error, ZTe_IO_ERROR);
    EXPECT_EQ(r->read(r, buffer, 1), ZTe_IO_ERROR);
    StrmReadDestroy(r);
}

// File and memory streams give the same results for a mix of reads that
// cross the file buffer's refill edges at every offset.
TEST(Stream, ReadsAcrossRefillEdgesMatchMemory)
{
    std::string data;
    for (int i = 0; i < 20000; ++i)
        data += (i % 53 == 0) ? '\n' : static_cast<char>('a' + i % 26);
    TempFolder dir;
    const std::string path = dir / "big.txt";
    WriteFile(path, data);
    ReadStream* f = FileStrmReadOpen(path.c_str(), nullptr);
    ASSERT_NE(f, nullptr);
    ReadStream* m = MemStrmReadCreate(data.data(), static_cast<int64_t>(data.size()), 0);
    ASSERT_MADE(m);
    for (int step = 0; m->remaining > 0; ++step) {
        char a[300], b[300];
        int ra = 0, rb = 0, size = 1;
        const int64_t skip = std::min<int64_t>(13, m->remaining);
        switch (step % 4) {
        case 0:
            ra = f->readU4(f, a, 37);
            rb = m->readU4(m, b, 37);
            size = 4;
            break;
        case 1:
            ra = f->readLine(f, a, 40);
            rb = m->readLine(m, b, 40);
            break;
        case 2:
            ra = f->readU2Native(f, a, 101);
            rb = m->readU2Native(m, b, 101);
            size = 2;
            break;
        default:
            ra = f->skip(f, skip);
            rb = m->skip(m, skip);
            size = 0;
            break;
        }
        ASSERT_EQ(ra, rb) << step;
        ASSERT_EQ(f->remaining, m->remaining);
        ASSERT_EQ(memcmp(a, b, static_cast<size_t>(ra) * size), 0);
    }
    StrmReadDestroy(f);
    StrmReadDestroy(m);
}

TEST(Stream, SwapReversesInPlace)
{
    uint16_t two[2] = {0x0102, 0x0304};
    uint32_t four[1] = {0x01020304};
    EXPECT_EQ(Swap2(two, 2), 2);
    EXPECT_EQ(two[0], 0x0201);
    EXPECT_EQ(two[1], 0x0403);
    EXPECT_EQ(Swap4(four, 1), 1);
    EXPECT_EQ(four[0], 0x04030201u);
    EXPECT_EQ(Swap2(two, 0), -1);
    EXPECT_EQ(Swap4(four, 0), -1);
}

} // namespace
