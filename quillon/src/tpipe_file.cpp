// tpipe_file.cpp -- preset files: images saved as "PNG" under the extension
// "pre" that carry the preset's configuration text in the string attribute
// "ToolPreset" ("name:text"); exporting, importing through a private
// temporary configuration file, validating, and replacing the picture.
//
// Sections: Attribute text, Files, Interface.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <ztimage.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/imageattr.h>
#include <sollum/imagefile.h>
#include <sollum/path.h>
#include <sollum/xcom.h>
#include <sollum/zezecall.h>
#include <sollum/zezefile.h>

#include "tpipe_internal.h"

namespace {

const char kAttribute[] = "ToolPreset";
const char kFormat[] = "PNG";
// Texts longer than this are not read from a file (a bound for files from
// other people, far above any preset).
constexpr size_t kMaxText = 16u << 20;

// --- Attribute text ---

// The whole "ToolPreset" string of an image, however long; false when the
// image has none.
bool ReadAttribute(void* image, std::string* out)
{
    auto* a = static_cast<IZtAttributes*>(XObjectQuery(image, GUIDLookup(ZT_GUID_ATTRIBUTES)));
    if (!a)
        return false;
    bool found = false;
    uint32_t index = 0;
    const char* type = nullptr;
    if (!ZT_FAILED(a->table->Lookup(a, kAttribute, &index)) && !ZT_FAILED(a->table->TypeName(a, index, &type)) &&
        type && strcmp(type, "string") == 0) {
        for (size_t size = 4096; size <= kMaxText; size *= 2) {
            std::string buffer(size, '\0');
            if (ZT_FAILED(a->table->GetString(a, index, buffer.data(), static_cast<int32_t>(size))))
                break;
            const size_t n = strnlen(buffer.data(), size);
            if (n + 1 < size) { // it fitted with room to spare: the whole text
                out->assign(buffer.data(), n);
                found = true;
                break;
            }
        }
    }
    XObjectRelease(a);
    return found;
}

// --- Files ---

std::string WithExtension(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name + ".pre";
}

bool ReadFile(const std::string& path, std::string* out)
{
    FILE* f = ZEZE_CALL(fopen)(path.c_str(), "rb");
    if (!f)
        return false;
    char chunk[4096];
    size_t n = 0;
    bool ok = true;
    while ((n = ZEZE_CALL(fread)(chunk, 1, sizeof(chunk), f)) > 0) {
        if (out->size() + n > kMaxText) {
            ok = false;
            break;
        }
        out->append(chunk, n);
    }
    ZEZE_CALL(fclose)(f);
    return ok;
}

// Writes text to a new private file (mode 0600) in the temporary folder;
// its path, or "" when it cannot be written (nothing is left behind).
std::string WritePrivateTemp(const std::string& text)
{
    const char* folder = FileSystemPath(ZEZE_SYSPATH_TEMP);
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/tpreXXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return {};
    fchmod(fd, 0600);
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ZEZE_CALL(write)(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (ZEZE_CALL(close)(fd) != 0)
        ok = false;
    if (!ok) {
        ZEZE_CALL(unlink)(path.c_str());
        return {};
    }
    return path;
}

char* s_importName; // the last answer of ToolPresetImport

const char* Answer(const std::string& name)
{
    char* copy = static_cast<char*>(AllocHeap(name.size() + 1));
    if (!copy)
        return "";
    memcpy(copy, name.c_str(), name.size() + 1);
    if (s_importName)
        FreeHeap(s_importName, strlen(s_importName) + 1);
    s_importName = copy;
    return copy;
}

ToolPreset* PresetByName(const std::string& name)
{
    ToolPipe* pipe = ToolPresetLookup(name.c_str(), 0);
    return pipe ? TPipePresetOf(pipe) : nullptr;
}

} // namespace

void TPipeFilesShutdown()
{
    if (s_importName)
        FreeHeap(s_importName, strlen(s_importName) + 1);
    s_importName = nullptr;
}

extern "C" {

// --- Interface ---

ZTresult ToolPresetExport(ToolPipe* pipe, const char* fileName, void* image)
{
    ZT_ASSERT_MAIN_THREAD();
    ToolPreset* p = TPipePresetOf(pipe);
    if (!p || !image || !fileName)
        return ZTe_FAILED;
    const std::string path = WithExtension(fileName);
    const ZTresult stored = CkptGuard<ZTresult>(ZTe_FAILED, [&] {
        ConfigPushDirect(path.c_str());
        CkptArm0(0, [] { ConfigPopDirect(); });
        if (!TPipeLists(1))
            CkptRecover(ZTe_FAILED);
        p->flags &= ~1u;
        const ZTresult code = ToolPresetStore(pipe, 0);
        p->flags |= 1u;
        if (!ConfigPopDirect())
            return static_cast<ZTresult>(ZTe_FAILED);
        return code;
    });
    p->flags |= 1u;
    std::string text;
    if (ZT_FAILED(stored) || !ReadFile(path, &text))
        return ZTe_FAILED;
    const std::string value = std::string(p->name) + ":" + text;
    if (ImageAddAttribute(image, kAttribute, "string", value.c_str()) < 0)
        return ZTe_FAILED;
    return ZT_FAILED(ImageSave2(image, kFormat, path.c_str(), nullptr)) ? ZTe_FAILED : ZTe_OK;
}

const char* ToolPresetImport(const char* fileName)
{
    ZT_ASSERT_MAIN_THREAD();
    void* image = fileName ? ImageLoad(fileName, nullptr) : nullptr;
    if (!image)
        return "";
    std::string text;
    const bool found = ReadAttribute(image, &text);
    XObjectRelease(image);
    if (!found)
        return "";
    const size_t colon = text.find(':');
    const std::string name = colon == std::string::npos ? text : text.substr(0, colon);
    const std::string config = colon == std::string::npos ? text : text.substr(colon + 1);
    const std::string temp = WritePrivateTemp(config);
    if (temp.empty())
        return ""; // no preset read: the answer for no preset file
    CkptGuard<int>(0, [&] {
        ConfigPushDirect(temp.c_str());
        CkptArm0(1, [] { ConfigPopDirect(); });
        ToolPresetRecall(name.c_str());
        return 1;
    });
    ZEZE_CALL(unlink)(temp.c_str());
    if (ToolPreset* p = PresetByName(name))
        p->flags |= 1u;
    return Answer(name);
}

int ToolPresetFileValidate(const char* fileName, void** outImage, char* nameBuffer, int nameLength)
{
    ZT_ASSERT_MAIN_THREAD();
    if (nameBuffer && nameLength > 0)
        nameBuffer[0] = 0;
    if (outImage)
        *outImage = nullptr;
    void* image = fileName ? ImageLoad(fileName, nullptr) : nullptr;
    if (!image)
        return 0;
    std::string text;
    const bool found = ReadAttribute(image, &text);
    if (found && nameBuffer && nameLength > 0) {
        const size_t colon = text.find(':');
        const size_t n = std::min(colon == std::string::npos ? text.size() : colon, static_cast<size_t>(nameLength - 1));
        memcpy(nameBuffer, text.data(), n);
        nameBuffer[n] = 0;
    }
    if (outImage)
        *outImage = image;
    else
        XObjectRelease(image);
    return found ? 1 : 0;
}

int ToolBrushPresetReplaceThumb(const char* presetFile, void* image, const char* outFile)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!image || !presetFile)
        return 0;
    void* old = ImageLoad(presetFile, nullptr);
    if (!old)
        return 0;
    std::string text;
    const bool found = ReadAttribute(old, &text);
    XObjectRelease(old);
    if (!found || ImageAddAttribute(image, kAttribute, "string", text.c_str()) < 0)
        return 0;
    return ZT_FAILED(ImageSave2(image, kFormat, outFile ? outFile : presetFile, nullptr)) ? 0 : 1;
}

} // extern "C"
