// system_folders.h -- a temporary folder holding the engine's system folders
// (res, module, user, prefs), with the system paths pointed into it, for
// fixtures that start the command system over an empty configuration.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <sollum/path.h>
#include <sollum/zezefile.h>

// Makes /tmp/<prefix>XXXXXX with the four system folders and points the
// system paths at them. Answers the folder, or "" when it could not be made.
inline std::string MakeSystemFolders(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    for (const char* sub : {"res", "module", "user", "prefs"})
        std::filesystem::create_directories(pattern + "/" + sub);
    FileSetSystemPath(ZEZE_SYSPATH_RESOURCE, (pattern + "/res").c_str());
    FileSetSystemPath(ZEZE_SYSPATH_MODULE, (pattern + "/module").c_str());
    FileSetSystemPath(ZEZE_SYSPATH_USER, (pattern + "/user").c_str());
    FileSetSystemPath(ZEZE_SYSPATH_PREFS, (pattern + "/prefs").c_str());
    return pattern;
}
