// destination.h -- where a content package may write: names from a
// manifest or an archive checked to stay below their install folder, and
// folders and files made below an open install folder without following
// symbolic links.
//
// A package is outside input. Its names are refused when they could leave
// the folder they are installed into: an absolute name ("/x", "\x",
// "//host"), a drive ("C:x") or a ".." segment, with "\" read as "/". The
// install folder itself is the engine's (a system folder, which may be a
// link); below it every folder is opened without following a link, so a
// link planted in the tree cannot send a file elsewhere, and a path that
// crosses one is refused.
//
//   std::string name = entry;
//   if (!SafeRelativeName(&name)) return refused;
//   InstallFolder folder("/home/u/configs");
//   folder.MakeFolder("kit/a");                 // ZTe_OK or ZTe_ALREADYEXISTS
#pragma once

#include <string>

#include <ztresult.h>

// Turns every "\" of the name into "/" and answers whether the name is a
// relative path that stays below its folder (no leading "/", no drive, no
// ".." segment). The empty name is the folder itself and is accepted.
bool SafeRelativeName(std::string* name);

// Whether composed is folder itself (relative "") or folder, "/" and a
// name SafeRelativeName accepts (relative is that name, as written).
bool RelativeBelow(const std::string& folder, const std::string& composed, std::string* relative);

// An install folder, opened once; the paths its operations take are
// relative to it and already checked (SafeRelativeName).
class InstallFolder
{
public:
    enum Kind {
        kNothing, // nothing of that name
        kFile,    // a plain file
        kFolder,  // a folder
        kOther,   // a link, a device, or a link or file on the way to it
    };

    explicit InstallFolder(const std::string& path);
    ~InstallFolder();
    InstallFolder(const InstallFolder&) = delete;
    InstallFolder& operator=(const InstallFolder&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    int Descriptor() const { return m_fd; }

    // What is at the path, seen without following links.
    Kind Type(const std::string& relative) const;
    // Makes the folder and its missing parents: ZTe_OK, ZTe_ALREADYEXISTS
    // when it is a folder already, ZTe_NOACCESS for a link on the way or at
    // the name (or access denied), ZTe_INVALIDARG for a file in the way,
    // ZTe_NOTFOUND when it cannot be reached.
    ZTresult MakeFolder(const std::string& relative) const;
    // Opens the folder that holds the path's last name, making nothing and
    // following no link; the descriptor (the caller closes it) and the last
    // name, or a negative errno.
    int OpenParent(const std::string& relative, std::string* name) const;

private:
    std::string m_path;
    int m_fd = -1;
};
