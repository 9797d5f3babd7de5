// testobj.cpp -- helpers for the tests of document object readers.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testdoc.h"
#include "testobj.h"

using docwriter::Bytes;

VersionedStream::VersionedStream(const Bytes& bytes, unsigned version)
    : ar(&file, CArchive::load)
    , registration(&ar)
{
    file.Write(bytes.data(), bytes.size());
    file.SeekToBegin();
    registration.version = version;
}

void VersionedStream::expectSentinelAndEnd()
{
    int32_t sentinel = 0;
    ar >> sentinel;
    EXPECT_EQ(sentinel, kSentinel);
    EXPECT_EQ(ar.remaining(), 0u);
}

int ReadCause(const Bytes& bytes, unsigned version, const std::function<void(CArchive&)>& read)
{
    VersionedStream s(bytes, version);
    try {
        read(s.ar);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return 0;
}

void ExpectEveryCutEndsAtEndOfFile(const Bytes& bytes, unsigned version,
                                   const std::function<void(CArchive&)>& read)
{
    for (size_t keep = 0; keep < bytes.size(); keep++) {
        Bytes cut(bytes.begin(), bytes.begin() + long(keep));
        auto readAndSentinel = [&](CArchive& ar) {
            read(ar);
            int32_t sentinel;
            ar >> sentinel;
        };
        ASSERT_EQ(ReadCause(cut, version, readAndSentinel), CArchiveException::endOfFile)
            << keep << " bytes kept";
    }
}

Bytes WithSentinel(const std::function<void(docwriter::ArchiveWriter&)>& write)
{
    docwriter::ArchiveWriter w;
    write(w);
    w.i32(kSentinel);
    return w.bytes();
}

Bytes WithUnknownFirstClass(Bytes bytes)
{
    // 0xFFFF, schema, name length, name.
    EXPECT_TRUE(bytes.size() > 6 && bytes[0] == 0xFF && bytes[1] == 0xFF);
    size_t length = bytes[4] | (bytes[5] << 8);
    bytes[6 + length - 1] = '?';
    return bytes;
}

void ExpectGolden(const std::string& name, const std::string& text)
{
    const char* root = getenv("GLISTEN_TEST_DATA");
    ASSERT_NE(root, nullptr);
    std::string path = std::string(root) + "/golden/" + name + ".txt";
    const char* update = getenv("GLISTEN_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no golden file " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "differs from " << path;
}

std::string DumpNumber(double v)
{
    char buffer[40];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string DumpFloat(float v)
{
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string DumpText(const std::u16string& s)
{
    return "\"" + suWideToAnsi(s) + "\"";
}

void ExpectNear(const gcVec3_c& a, const gcVec3_c& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
