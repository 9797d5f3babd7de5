// testobj.h -- helpers for the tests of document object readers: streams
// read under a registered document version, the sentinel written after
// each object, golden text dumps, and the cut and unknown-class checks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <tallyreel/archive.h>
#include <tallyreel/file.h>
#include <tallyreel/geom.h>

#include <docwriter/archive.h>

// Written after each object of a fixture; reading it back shows the object
// took exactly its own bytes.
constexpr int32_t kSentinel = 0x5E47A11E;

// An archive over the bytes, registered at the version.
struct VersionedStream
{
    VersionedStream(const docwriter::Bytes& bytes, unsigned version);
    CMemFile file;
    CArchive ar;
    suArchiveVersionMap registration;
    // Reads the sentinel and checks that nothing follows it.
    void expectSentinelAndEnd();
};

// What `write` writes, followed by the sentinel.
docwriter::Bytes WithSentinel(const std::function<void(docwriter::ArchiveWriter&)>& write);

// The cause of the archive exception that reading throws; 0 when none.
int ReadCause(const docwriter::Bytes& bytes, unsigned version, const std::function<void(CArchive&)>& read);
// Every cut of the bytes (0 to size - 1 bytes kept) gives end of file,
// reading the object and then the sentinel.
void ExpectEveryCutEndsAtEndOfFile(const docwriter::Bytes& bytes, unsigned version,
                                   const std::function<void(CArchive&)>& read);
// The bytes with the last letter of the first class name (the stream must
// start with a new-class tag) changed: an unknown class.
docwriter::Bytes WithUnknownFirstClass(docwriter::Bytes bytes);

// Compares the text with the golden file tests/data/golden/NAME.txt; with
// GLISTEN_UPDATE_GOLDEN=1 in the environment the file is written instead.
void ExpectGolden(const std::string& name, const std::string& text);

// Text of numbers and strings for dumps.
std::string DumpNumber(double v);
// The shortest text that reads back as the same float.
std::string DumpFloat(float v);
std::string DumpText(const std::u16string& s);

// Each component of a within the tolerance of b's.
void ExpectNear(const gcVec3_c& a, const gcVec3_c& b, double tolerance = 1e-12);
