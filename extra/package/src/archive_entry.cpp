// archive_entry.cpp -- entry names and times, and the bounded copy of an
// entry's data.
#include <string.h>

#include <package/archive.h>

bool CurrentEntryInfo(unzFile zip, EntryInfo* info)
{
    unz_file_info64 raw{};
    char name[kEntryNameMax + 1];
    if (unzGetCurrentFileInfo64(zip, &raw, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    info->tooLong = raw.size_filename > kEntryNameMax;
    info->name.assign(name, info->tooLong ? kEntryNameMax : raw.size_filename);
    info->size = raw.uncompressed_size;
    info->date = raw.tmu_date;
    return true;
}

time_t EntryTime(const tm_unz& date)
{
    struct tm t
    {};
    t.tm_year = static_cast<int>(date.tm_year) - 1900;
    t.tm_mon = static_cast<int>(date.tm_mon);
    t.tm_mday = static_cast<int>(date.tm_mday);
    t.tm_hour = static_cast<int>(date.tm_hour);
    t.tm_min = static_cast<int>(date.tm_min);
    t.tm_sec = static_cast<int>(date.tm_sec);
    t.tm_isdst = -1;
    return mktime(&t);
}

CopyStatus CopyOpenEntry(unzFile zip, uint64_t declared, ExtractBudget& budget,
                         const std::function<bool(const char*, size_t)>& write, uint64_t* copied)
{
    char block[kCopyBlock];
    uint64_t total = 0;
    *copied = 0;
    while (true) {
        const int n = unzReadCurrentFile(zip, block, sizeof block);
        if (n == 0)
            return CopyStatus::kOk;
        if (n < 0)
            return CopyStatus::kZipError;
        total += static_cast<uint64_t>(n);
        if (total > declared || total > budget.entryCap || static_cast<uint64_t>(n) > budget.loadLeft)
            return CopyStatus::kZipError;
        budget.loadLeft -= static_cast<uint64_t>(n);
        if (!write(block, static_cast<size_t>(n)))
            return CopyStatus::kWriteError;
        *copied = total;
    }
}

ZTresult ReadCurrentEntry(unzFile zip, size_t cap, ExtractBudget& budget, std::string* out, bool* damaged)
{
    out->clear();
    *damaged = false;
    EntryInfo info;
    if (!CurrentEntryInfo(zip, &info) || info.tooLong || unzOpenCurrentFile(zip) != UNZ_OK)
        return ZTe_FAILED;
    uint64_t copied = 0;
    const CopyStatus status = CopyOpenEntry(
        zip, info.size, budget,
        [&](const char* data, size_t n) {
            if (out->size() + n > cap)
                return false;
            out->append(data, n);
            return true;
        },
        &copied);
    const bool whole = unzCloseCurrentFile(zip) == UNZ_OK;
    *damaged = status != CopyStatus::kOk || !whole;
    if (*damaged || out->empty()) {
        out->clear();
        return ZTe_FAILED;
    }
    return ZTe_OK;
}
