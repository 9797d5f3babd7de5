// archive.h -- reading the entries of a package's zip archive (minizip):
// an entry's name and time, and its data streamed through a bounded copy
// that checks what the archive declares.
//
// An archive is outside input, so nothing is allocated by a size it
// declares: data goes through one 8192-byte block at a time, an entry stops
// once its output passes its declared size or the per-entry cap, a load
// stops once all its entries together pass the per-load cap, and an entry
// whose checksum does not match fails. Entry names longer than
// kEntryNameMax bytes are refused rather than cut.
//
//   ExtractBudget budget;
//   EntryInfo info;
//   if (CurrentEntryInfo(zip, &info) && unzOpenCurrentFile(zip) == UNZ_OK) {
//       CopyStatus s = CopyOpenEntry(zip, info.size, budget, sink, &n);
//       bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
//   }
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include <functional>
#include <string>

#include <unzip.h>

#include <ztresult.h>

constexpr size_t kEntryNameMax = 1023;
constexpr size_t kCopyBlock = 8192;

// How much a load may inflate: per entry and for the whole load.
struct ExtractBudget
{
    uint64_t entryCap = uint64_t(4) << 30;
    uint64_t loadLeft = uint64_t(16) << 30;
};

// The current entry as the archive's directory describes it.
struct EntryInfo
{
    std::string name;
    uint64_t size = 0;    // declared uncompressed size
    tm_unz date{};        // the DOS date and time, broken down
    bool tooLong = false; // the name is longer than kEntryNameMax: name holds its start
};

// False when the directory record cannot be read.
bool CurrentEntryInfo(unzFile zip, EntryInfo* info);

// The entry's DOS date and time read as local time.
time_t EntryTime(const tm_unz& date);

enum class CopyStatus {
    kOk,         // the whole entry went to the sink
    kZipError,   // data unreadable, or more than declared or allowed
    kWriteError, // the sink refused a block
};

// Reads the open current entry to its end, handing each block to write
// (which answers false when it could not take it all); *copied counts the
// bytes handed over. The budget's load allowance shrinks by them.
CopyStatus CopyOpenEntry(unzFile zip, uint64_t declared, ExtractBudget& budget,
                         const std::function<bool(const char*, size_t)>& write, uint64_t* copied);

// The current entry's whole data, at most cap bytes, with its checksum
// checked: ZTe_OK, or ZTe_FAILED (cannot be opened, empty, or *damaged set:
// too large, unreadable or corrupt).
ZTresult ReadCurrentEntry(unzFile zip, size_t cap, ExtractBudget& budget, std::string* out, bool* damaged);
