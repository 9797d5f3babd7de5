// image_file_movie.cpp -- the movie servers' file types for the file type
// registry: a lookup and a scan over the servers of the class "movie".
#include <string.h>

#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/imagefile.h>
#include <sollum/nfile.h>

#include "image_file_internal.h"

namespace {

enum Selection { kNone, kAll, kStereo, kPlain };

Selection Select(const char* className)
{
    if (!className)
        return kNone;
    if (strcmp(className, "movie_st") == 0)
        return kStereo;
    if (strcmp(className, "movie_nost") == 0)
        return kPlain;
    const ZtGUID* movie = GUIDClass("movie");
    const ZtGUID* asked = GUIDClass(className);
    return movie && asked == movie ? kAll : kNone;
}

bool Selected(Selection sel, ServerRecord* server)
{
    const bool stereo = ServerGetInfoTag(server, "movie.stereoscopic") != nullptr;
    return sel == kAll || (sel == kStereo && stereo) || (sel == kPlain && !stereo);
}

const char* TagOf(int what)
{
    return what == 1 ? "loader.dosPattern" : what == 2 ? "saver.dosType" : nullptr;
}

} // namespace

const char* ImageMovieLookup(const char* className, const char* serverName, int what)
{
    const Selection sel = Select(className);
    if (sel == kNone || !serverName || what < 0 || what > 2)
        return nullptr;
    ServerRecord* server = HostLookupServer("movie", serverName, 0);
    if (!server || !Selected(sel, server))
        return nullptr;
    return what == 0 ? ServerUserName(server) : ServerGetInfoTag(server, TagOf(what));
}

void ImageMovieScan(const char* className, int what, ImageMovieScanFn fn, void* data)
{
    const char* tag = TagOf(what);
    const Selection sel = Select(className);
    if (!tag || !fn || sel == kNone)
        return;
    const int count = HostNumServers("movie");
    for (int i = 0; i < count; ++i) {
        ServerRecord* server = ServerByIndex("movie", i);
        if (!server || !Selected(sel, server))
            continue;
        if (const char* value = ServerGetInfoTag(server, tag))
            fn(data, ServerUserName(server), value, ServerName(server));
    }
}

void ImageMovieRegister(void)
{
    // On every start: the registry forgets its sources when the file
    // service stops, and lists a source once.
    FileTypeSetAdditional(ImageMovieLookup, ImageMovieScan);
}
