// save.h -- how a plug-in writes a file in place of an older one: into a
// new temporary file beside it, renamed over it only when complete, so that
// a failed save never leaves a partial file and never loses the old one.
//
//   CZtSaveFile file;
//   if (!file.begin(path)) return ZTe_NOACCESS;
//   fwrite(data, 1, size, file.stream());
//   if (!file.commit()) return ZTe_FAILED;   // the old file is unchanged
//
// A path that is a symbolic link is written through: the link's target is
// replaced and the link stays. The new file keeps the old file's permission
// bits (a new file gets 0666 less the umask). The temporary file is removed
// when the save is given up (abort, or the destructor without a commit).
// One save belongs to one thread.
#pragma once

#include <stdio.h>

#include <string>

class CZtSaveFile
{
public:
    CZtSaveFile() = default;
    ~CZtSaveFile() { abort(); }
    CZtSaveFile(const CZtSaveFile&) = delete;
    CZtSaveFile& operator=(const CZtSaveFile&) = delete;

    // Makes the temporary file; false when it cannot be made (a missing
    // folder, no access).
    bool begin(const char* path);
    // The binary stream writing the temporary file (null before begin).
    FILE* stream() const { return m_stream; }
    // Flushes the data to disk and renames the file over the target; false,
    // with the temporary file removed and the target unchanged, on failure.
    bool commit();
    // Gives the save up.
    void abort();

private:
    FILE* m_stream = nullptr;
    std::string m_target;
    std::string m_temp;
};
