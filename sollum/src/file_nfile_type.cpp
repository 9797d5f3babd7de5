// file_nfile_type.cpp -- the registry of file types (class, name, description,
// pattern, extension), the temporary types of the class "$temp" and the
// additional sources that file dialogs and loaders build their filters from.
#include <sollum/ckpt.h>
#include <sollum/math.h>
#include <sollum/nfile.h>

#include <ctype.h>
#include <string.h>

#include <list>
#include <optional>
#include <string>
#include <vector>

#include "file_nfile_internal.h"

namespace {

struct TypeFields
{
    std::optional<std::string> description, pattern, extension;

    const char* Field(int field) const
    {
        const std::optional<std::string>* f = field == FILETYPE_DESCRIPTION ? &description
            : field == FILETYPE_PATTERN                                     ? &pattern
            : field == FILETYPE_EXTENSION                                   ? &extension
                                                                            : nullptr;
        return f && *f ? (*f)->c_str() : nullptr;
    }
};

struct FileTypeRecord
{
    std::string typeClass;
    std::string name;
    TypeFields fields;
};

struct TempType
{
    std::string name;
    TypeFields fields;
};

struct Source
{
    FileTypeLookupFn lookup;
    FileTypeSourceScanFn scan;
};

std::list<FileTypeRecord> s_types; // newest first
std::vector<TempType> s_temp;
std::vector<Source> s_sources;

constexpr const char* kTempClass = "$temp";

std::optional<std::string> Copy(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

bool Same(const char* a, const std::string& b)
{
    return b == (a ? a : "");
}

const char* Answer(const std::string& text)
{
    char* out = static_cast<char*>(RollBuf(static_cast<uint32_t>(text.size() < 512 ? 512 : text.size() + 1)));
    memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

void Join(std::string& list, const char* pattern)
{
    if (!pattern || !*pattern)
        return;
    if (!list.empty())
        list += ';';
    list += pattern;
}

const char* TempLookup(const char* typeClass, const char* name, int field)
{
    if (!typeClass || strcmp(typeClass, kTempClass) != 0)
        return nullptr;
    if (!name) {
        if (field != FILETYPE_PATTERN)
            return nullptr;
        std::string list;
        for (const TempType& t : s_temp)
            Join(list, t.fields.Field(FILETYPE_PATTERN));
        return list.empty() ? nullptr : Answer(list);
    }
    for (const TempType& t : s_temp)
        if (t.name == name)
            return t.fields.Field(field);
    return nullptr;
}

void TempScan(const char* typeClass, int field, FileTypeScanFn function, void* data)
{
    if (!typeClass || strcmp(typeClass, kTempClass) != 0)
        return;
    if (field != FILETYPE_PATTERN && field != FILETYPE_EXTENSION)
        return;
    for (const TempType& t : s_temp)
        if (const char* value = t.fields.Field(field))
            function(data, t.fields.Field(FILETYPE_DESCRIPTION), value, t.name.c_str());
}

// The extension of a pattern such as "*.cfg": the letters and digits after
// its first two characters, at most three.
std::optional<std::string> ExtensionOf(const char* pattern)
{
    if (!pattern || strlen(pattern) < 2)
        return std::nullopt;
    std::string out;
    for (const char* p = pattern + 2; *p && out.size() < 3 && isalnum(static_cast<unsigned char>(*p)); ++p)
        out += *p;
    return out.empty() ? std::nullopt : std::optional<std::string>(out);
}

} // namespace

void FileTypeSetup()
{
    FileTypeSetAdditional(TempLookup, TempScan);
}

void FileTypeTeardown()
{
    s_types.clear();
    s_temp.clear();
    s_sources.clear();
}

void FileTypeDefine(const char* typeClass, const char* name, const char* description, const char* pattern,
                    const char* extension)
{
    CkptInnerVoid([&] {
        FileTypeRecord r{typeClass ? typeClass : "", name ? name : "",
                         TypeFields{Copy(description), Copy(pattern), Copy(extension)}};
        if (!extension)
            r.fields.extension = ExtensionOf(pattern);
        s_types.push_front(std::move(r));
    });
}

const char* FileTypeLookup(const char* typeClass, const char* name, int field)
{
    return CkptInner<const char*>(nullptr, [&]() -> const char* {
        if (name) {
            for (const FileTypeRecord& r : s_types)
                if (Same(typeClass, r.typeClass) && r.name == name)
                    if (const char* value = r.fields.Field(field))
                        return value;
            for (const Source& s : s_sources)
                if (const char* value = s.lookup ? s.lookup(typeClass, name, field) : nullptr)
                    return value;
            return nullptr;
        }
        if (field != FILETYPE_PATTERN)
            return nullptr;
        std::string list;
        for (const FileTypeRecord& r : s_types)
            if (Same(typeClass, r.typeClass))
                Join(list, r.fields.Field(FILETYPE_PATTERN));
        for (const Source& s : s_sources)
            if (s.lookup)
                Join(list, s.lookup(typeClass, nullptr, FILETYPE_PATTERN));
        return list.empty() ? nullptr : Answer(list);
    });
}

void FileTypeScan(const char* typeClass, int field, FileTypeScanFn function, void* data)
{
    if (!function)
        return;
    for (const FileTypeRecord& r : s_types)
        if (Same(typeClass, r.typeClass))
            if (const char* value = r.fields.Field(field))
                function(data, r.fields.Field(FILETYPE_DESCRIPTION), value, r.name.c_str());
    for (const Source& s : s_sources)
        if (s.scan)
            s.scan(typeClass, field, function, data);
}

void FileTypeTempAdd(const char* name, const char* description, const char* pattern, const char* extension)
{
    CkptInnerVoid([&] {
        s_temp.push_back(
            TempType{name ? name : "", TypeFields{Copy(description), Copy(pattern), Copy(extension)}});
    });
}

void FileTypeTempReset(void)
{
    s_temp.clear();
}

void FileTypeSetAdditional(FileTypeLookupFn lookup, FileTypeSourceScanFn scan)
{
    for (const Source& s : s_sources)
        if (s.lookup == lookup && s.scan == scan)
            return; // listed once, however often its library starts
    CkptInnerVoid([&] { s_sources.push_back(Source{lookup, scan}); });
}
