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
// replaced and the link stays. With kNoFollow a path that crosses a link
// anywhere (a folder on the way or the file itself) is refused instead, for
// writers that must stay inside a tree; beginAt saves a name inside a folder
// the caller has opened, so that a path below that folder can be walked
// without following links. The new file keeps the old file's permission
// bits (a new file gets 0666 less the umask). The temporary file is removed
// when the save is given up (abort, or the destructor without a commit).
// All work after begin is done relative to the folder's descriptor, so a
// folder renamed or replaced while the save runs cannot send the file
// elsewhere. One save belongs to one thread.
#pragma once

#include <stdio.h>

#include <string>

class CZtSaveFile
{
public:
    enum Flags {
        kNoFollow = 1, // refuse a path that crosses a symbolic link
    };

    CZtSaveFile() = default;
    ~CZtSaveFile() { abort(); }
    CZtSaveFile(const CZtSaveFile&) = delete;
    CZtSaveFile& operator=(const CZtSaveFile&) = delete;

    // Makes the temporary file; false when it cannot be made (a missing
    // folder, no access, a link refused, a folder in the way).
    bool begin(const char* path, int flags = 0);
    // The same for the file name (one name, no "/") in the open folder
    // (a descriptor the caller keeps; the save uses a copy of it). With
    // kNoFollow an existing link of that name is refused.
    bool beginAt(int folder, const char* name, int flags = 0);
    // The binary stream writing the temporary file (null before begin).
    FILE* stream() const { return m_stream; }
    // Flushes the data to disk and renames the file over the target; false,
    // with the temporary file removed and the target unchanged, on failure.
    bool commit();
    // Gives the save up.
    void abort();

private:
    bool start(int folder, const std::string& name, int flags);

    FILE* m_stream = nullptr;
    int m_folder = -1;  // descriptor of the target's folder, owned
    std::string m_name; // the target's name in that folder
    std::string m_temp; // the temporary file's name in that folder
};
