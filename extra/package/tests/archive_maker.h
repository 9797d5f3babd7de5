// archive_maker.h -- zip archives written by the tests (minizip): entries
// with their names, data and times, deflated or stored, and stored entries
// whose directory declares another size or checksum than their data has.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <zip.h>
#include <zlib.h>

namespace archivemake {

struct Entry
{
    std::string name;
    std::string data;
    // The DOS time: 2021-03-04 05:06:08 unless set.
    int year = 2021, month = 3, day = 4, hour = 5, minute = 6, second = 8;
    bool stored = false;
    // Stored entries only: what the directory declares (-1: the truth).
    int64_t declaredSize = -1;
    int64_t declaredCrc = -1;
};

inline Entry File(std::string name, std::string data)
{
    Entry e;
    e.name = std::move(name);
    e.data = std::move(data);
    return e;
}

// Writes the archive; false when minizip refused something.
inline bool Write(const std::string& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = static_cast<uInt>(e.year);
        info.tmz_date.tm_mon = static_cast<uInt>(e.month - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(e.day);
        info.tmz_date.tm_hour = static_cast<uInt>(e.hour);
        info.tmz_date.tm_min = static_cast<uInt>(e.minute);
        info.tmz_date.tm_sec = static_cast<uInt>(e.second);
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        if (e.stored) {
            // Raw: the data as it stands, with the declared size and checksum.
            ok = ok
                && zipOpenNewFileInZip2_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                                           1, 0)
                    == ZIP_OK
                && zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK
                && zipCloseFileInZipRaw64(zip, e.declaredSize < 0 ? e.data.size() : uint64_t(e.declaredSize),
                                          e.declaredCrc < 0 ? crc : uLong(e.declaredCrc))
                    == ZIP_OK;
        } else {
            ok = ok
                && zipOpenNewFileInZip64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0)
                    == ZIP_OK
                && (e.data.empty()
                    || zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size()))
                        == ZIP_OK)
                && zipCloseFileInZip(zip) == ZIP_OK;
        }
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace archivemake
