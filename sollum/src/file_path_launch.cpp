// file_path_launch.cpp -- programs and documents: starting a program, opening
// a document with the desktop's program, revealing a file's folder. Paths may
// begin with an alias of the file service; programs start without a shell.
#include <string.h>

#include <string>
#include <vector>

#include <sollum/debug.h>
#include <sollum/nfile.h>
#include <sollum/path.h>

#include "zeze_file_internal.h"

using namespace zfile;

namespace {

// The local form of a path handed to another program, its leading alias
// ("res:...") resolved by the file service.
std::string LaunchPath(const char* path)
{
    std::string local(strlen(path) + NFILE_PATH_SIZE, '\0');
    NFileToLocalAlias(local.data(), path);
    local.resize(strlen(local.c_str()));
    return local;
}

} // namespace

int FileRevealInFileViewer(const char* path)
{
    if (!path || !*path)
        return 0;
    std::string folder;
    SplitPath(Trimmed(LaunchPath(path).c_str()), nullptr, &folder);
    if (folder.empty())
        folder.assign(1, '.');
    return Spawn({"xdg-open", folder}, 0) == 0;
}

int FileOpenWithDefaultApp(const char* path)
{
    if (!path || !*path)
        return 0;
    return Spawn({"xdg-open", LaunchPath(path)}, 0) == 0;
}

int FileExecute(const char* const* words, int show)
{
    if (!words || !words[0])
        return 0;
    size_t count = 0;
    while (words[count]) {
        if (++count > 128)
            return 0;
    }
    std::vector<std::string> argv;
    argv.push_back(LaunchPath(words[0]));
    for (size_t i = 1; i < count; ++i)
        argv.emplace_back(words[i]);
    int err = Spawn(argv, show);
    if (err) {
        DBprintf("FileExecute() call to CreateProcess() failed with error code %d\n", err);
        return 0;
    }
    return 1;
}
