// imsg_help.cpp -- help texts of value data types and argument types, the
// option name lists of popups, and the file type texts offered to the file
// type registry.
#include <string.h>

#include <string>

#include <vantor/imsg.h>
#include <vantor/imsghelp.h>

#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/nfile.h>

#include <lingra/lang.h>

#include "imsg_internal.h"

namespace {

// --- Help entries -----------------------------------------------------------------

enum HelpKind {
    HELP_DATATYPE,
    HELP_ARGTYPE,
};

// The help entry of a type in the current language, else in en_US.
ConfigValue* HelpEntry(HelpKind kind, const char* name)
{
    if (!g_imsg.running || !name)
        return nullptr;
    const ImsgParms& p = g_imsg.parms;
    ConfigValue* help = ConfigFindAtom(nullptr, p.commandHelp, 0);
    if (!help)
        return nullptr;
    ConfigParm* parm = kind == HELP_DATATYPE ? p.datatype : p.argumentType;
    const char* language = LingraLanguage();
    const std::string key = std::string(name) + "@" + language;
    if (ConfigValue* entry = ConfigFindHash(help, parm, key.c_str()))
        return entry;
    if (kind == HELP_DATATYPE)
        return ConfigFindHash(help, parm, (std::string("*:") + name + "@en_US").c_str());
    if (strcmp(language, "en_US") != 0)
        return ConfigFindHash(help, parm, (std::string(name) + "@en_US").c_str());
    return nullptr;
}

const char* HelpText(HelpKind kind, const char* name, ConfigParm* atom)
{
    return ImsgGuard<const char*>(nullptr, [&] { return ImsgAtomText(HelpEntry(kind, name), atom); });
}

const char* OptionText(const char* argType, const char* option, ConfigParm* atom)
{
    if (!option)
        return nullptr;
    return ImsgGuard<const char*>(nullptr, [&]() -> const char* {
        ConfigValue* entry = HelpEntry(HELP_ARGTYPE, argType);
        ConfigValue* o = entry ? ConfigFindHash(entry, g_imsg.parms.option, option) : nullptr;
        return ImsgAtomText(o, atom);
    });
}

// --- File types ---------------------------------------------------------------------

// The user name of a file type: its text in the table "filetypes", else its
// own name.
const char* FileTypeUserName(const char* name)
{
    MsgTable* t = ImsgNamedTable("filetypes");
    if (!t)
        return g_imsg.tracking ? ImsgAltMarker("filetypes", name) : name;
    MsgEntry* e = ImsgLookup(t, name);
    return e ? e->text : name;
}

// Whether a file type of class `entryClass` answers for the class asked:
// the same name, or two names of the same class GUID.
bool SameClass(const char* asked, const char* entryClass)
{
    if (!asked)
        return false;
    if (strcmp(asked, entryClass) == 0)
        return true;
    const ZtGUID* a = GUIDClass(asked);
    const ZtGUID* b = GUIDClass(entryClass);
    return a && b && GUIDCompare(a, b) == 0;
}

ConfigValue* FileSystem()
{
    return ConfigFindAtom(nullptr, g_imsg.parms.fileSystem, 0);
}

// The class of a "FileType" entry, or null after the debug line.
const char* EntryClass(ConfigValue* entry, const char* name)
{
    const char* klass = ImsgAtomText(entry, g_imsg.parms.fileTypeClass);
    if (!klass)
        DBprintf("FileType entry has no class: %s\n", name);
    return klass;
}

ConfigParm* FieldParm(int field)
{
    return field == FILETYPE_PATTERN ? g_imsg.parms.fileTypePattern : g_imsg.parms.fileTypeExtension;
}

// A question only our source answers: whether the registry still holds it.
const char kProbeClass[] = "$imsg.probe";
const char kProbeAnswer[] = "imsg";

const char* FileTypeText(const char* typeClass, const char* name, int field)
{
    if (typeClass && strcmp(typeClass, kProbeClass) == 0)
        return kProbeAnswer;
    if (!g_imsg.running || !name)
        return nullptr;
    return ImsgGuard<const char*>(nullptr, [&]() -> const char* {
        if (field == FILETYPE_DESCRIPTION)
            return FileTypeUserName(name);
        if (field != FILETYPE_PATTERN && field != FILETYPE_EXTENSION)
            return nullptr;
        ConfigValue* fs = FileSystem();
        ConfigValue* entry = fs ? ConfigFindHash(fs, g_imsg.parms.fileType, name) : nullptr;
        if (!entry)
            return nullptr;
        const char* klass = EntryClass(entry, name);
        if (!klass || !SameClass(typeClass, klass))
            return nullptr;
        return ImsgAtomText(entry, FieldParm(field));
    });
}

void FileTypeEnumerate(const char* typeClass, int field, FileTypeScanFn function, void* data)
{
    if (!g_imsg.running || !function || (field != FILETYPE_PATTERN && field != FILETYPE_EXTENSION))
        return;
    ImsgGuard(0, [&] {
        // The merged tree is looked up again for every entry: a callback may
        // change the configuration.
        for (int i = 0;; ++i) {
            ConfigValue* fs = FileSystem();
            if (!fs || i >= ConfigHashCount(fs, g_imsg.parms.fileType))
                break;
            ConfigValue* entry = ConfigHashByIndex(fs, g_imsg.parms.fileType, i);
            const char* raw = ConfigGetRawHash(entry);
            const std::string name = raw ? raw : "";
            const char* klass = EntryClass(entry, name.c_str());
            if (!klass || !SameClass(typeClass, klass))
                continue;
            const char* value = ImsgAtomText(entry, FieldParm(field));
            if (!value)
                continue;
            function(data, FileTypeUserName(name.c_str()), value, name.c_str());
        }
        return 0;
    });
}

// Frees a list of `slots` entries whose texts run up to the first null.
void FreeListArm(void* block, size_t slots)
{
    auto** list = static_cast<char**>(block);
    for (size_t i = 0; i < slots && list[i]; ++i)
        StringFree(list[i]);
    FreeHeap(list, slots * sizeof(char*));
}

} // namespace

void ImsgFileTypesInstall()
{
    // The registry keeps its sources until the file service stops (with the
    // configuration); a restart of this module alone finds its source
    // there. The callbacks answer nothing while the module is stopped.
    if (FileTypeLookup(kProbeClass, kProbeClass, FILETYPE_DESCRIPTION) == kProbeAnswer)
        return;
    FileTypeSetAdditional(FileTypeText, FileTypeEnumerate);
}

// --- Data types ----------------------------------------------------------------------

const char* DatatypeUserName(const char* type)
{
    return HelpText(HELP_DATATYPE, type, g_imsg.parms.datatypeUserName);
}

const char* DatatypeDesc(const char* type)
{
    return HelpText(HELP_DATATYPE, type, g_imsg.parms.datatypeDescription);
}

const char* DatatypeHelpURL(const char* type)
{
    return HelpText(HELP_DATATYPE, type, g_imsg.parms.datatypeHelpURL);
}

int DatatypeIcon(const char*)
{
    return 0;
}

// --- Argument types ------------------------------------------------------------------

const char* ArgTypeUserName(const char* argType)
{
    if (const char* text = HelpText(HELP_ARGTYPE, argType, g_imsg.parms.argumentTypeUserName))
        return text;
    DBLprintf(1, "No user name for ArgType %s\n", argType ? argType : "");
    return argType;
}

const char* ArgTypeDesc(const char* argType)
{
    return HelpText(HELP_ARGTYPE, argType, g_imsg.parms.argumentTypeDesc);
}

const char* ArgTypeHelpURL(const char* argType)
{
    return HelpText(HELP_ARGTYPE, argType, g_imsg.parms.argumentTypeHelpURL);
}

const char* ArgTypeOptionUserName(const char* argType, const char* option)
{
    if (const char* text = OptionText(argType, option, g_imsg.parms.optionUserName))
        return text;
    DBSprintf("msgtrak", "No user name for ArgType %s option %s\n", argType ? argType : "",
              option ? option : "");
    return option;
}

const char* ArgTypeOptionDesc(const char* argType, const char* option)
{
    return OptionText(argType, option, g_imsg.parms.optionDesc);
}

char** ArgTypeCreateStringList(const char* argType, const TextHint* hints)
{
    return CkptInner<char**>(nullptr, [&] {
        const int count = hints ? TextHintChoiceCount(hints) : 0;
        const size_t size = static_cast<size_t>(count + 1) * sizeof(char*);
        auto** list = static_cast<char**>(StdAlloc(size));
        CkptArm2PS(0, FreeListArm, list, static_cast<size_t>(count + 1));
        for (int i = 0; i < count; ++i) {
            const TextHint* choice = TextHintChoiceByIndex(hints, i);
            const char* text = "***ERROR***";
            if (choice && argType) {
                text = ArgTypeOptionUserName(argType, choice->name);
            } else if (choice) {
                DBSprintf("msgtrak", "No ArgType specified, option %s\n", choice->name);
                text = choice->name;
            }
            list[i] = StringCopy(text);
        }
        return list;
    });
}

void ArgTypeFreeStringList(char** list)
{
    if (!list)
        return;
    size_t n = 0;
    while (list[n])
        ++n;
    FreeListArm(list, n + 1);
}
