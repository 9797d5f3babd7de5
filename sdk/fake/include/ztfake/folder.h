// folder.h -- a temporary folder for tests that read and write files,
// removed with everything in it when the object goes.
//
//   ztfake::TempFolder dir;
//   dir.write("old.hdr", "bytes");
//   save(dir.path("old.hdr"));
//   EXPECT_EQ(dir.read("old.hdr"), "bytes");
//   EXPECT_EQ(dir.count(), 1);            // no temporary file left behind
#pragma once

#include <string>

namespace ztfake {

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, and a name in it.
    const std::string& path() const { return m_path; }
    std::string path(const std::string& name) const { return m_path + "/" + name; }
    // A file's bytes ("" when it cannot be read), and writing them.
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& bytes) const;
    // The entries of the folder.
    int count() const;

private:
    std::string m_path;
};

} // namespace ztfake
