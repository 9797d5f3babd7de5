// bootstrap_cline.cpp -- the program's arguments: the full list, the flag
// word of each argument, the data arguments, option matching with the
// built-in debug options, and the application icon hook.
#include <string.h>

#include <vantor/bootstrap.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/scan.h>
#include <sollum/texthint.h>

namespace {

struct CLineState
{
    OrdArray full;      // engine strings; element 0 is the program name
    OrdArray data;      // the data arguments: pointers into `full`
    uint32_t* flags;    // one word per element of `full` at the last validation
    uint32_t flagCount; // the words in `flags`
    bool cleanupRegistered;
};

CLineState s_cline;
PCAppIconFn s_iconFunction;

void FreeFlags()
{
    if (s_cline.flags)
        FreeHeap(s_cline.flags, s_cline.flagCount * sizeof(uint32_t));
    s_cline.flags = nullptr;
    s_cline.flagCount = 0;
}

void ResetData()
{
    s_cline.data.count = 0;
}

// The global clean-up: everything the lists hold.
void Cleanup(void*)
{
    OrdFreeAllStrings(&s_cline.full);
    OrdFree(&s_cline.data);
    FreeFlags();
    s_cline.cleanupRegistered = false;
}

// --- The built-in debug options ---------------------------------------------

enum {
    DEBUG_LEVEL = 1,
    DEBUG_LOGFILE = 2,
    DEBUG_CHANNEL_ON = 3,
    DEBUG_CHANNEL_OFF = 4,
};

// The level names of -debug; a text that names none gives the default, 2.
const TextHint kDebugLevels[] = {
    {0, "quiet"}, {1, "error"}, {2, "normal"}, {3, "trace"}, {4, "verbose"}, {2, nullptr},
};

void DebugOption(uintptr_t which, const char* value)
{
    switch (which) {
    case DEBUG_LEVEL:
        DBenable(value ? TextHintDecode(value, kDebugLevels) : 2);
        break;
    case DEBUG_LOGFILE:
        DBlogFile(value);
        break;
    case DEBUG_CHANNEL_ON:
        DBselect(value, 1);
        break;
    case DEBUG_CHANNEL_OFF:
        DBselect(value, 0);
        break;
    }
}

const CLineOption kBuiltIn[] = {
    {"debug", DEBUG_LEVEL, DebugOption},
    {":dblog", DEBUG_LOGFILE, DebugOption},
    {":dbon", DEBUG_CHANNEL_ON, DebugOption},
    {":dboff", DEBUG_CHANNEL_OFF, DebugOption},
    {nullptr, 0, nullptr},
};

// Whether the option text (after its "-") names the option: the argument's
// characters are lower-cased, the name is taken as written, and at most
// CLINE_NAME_LIMIT characters decide.
bool Matches(const char* name, const char* text)
{
    int n = 0;
    while (n < CLINE_NAME_LIMIT && name[n] && text[n]
           && LowerCase(static_cast<unsigned char>(text[n])) == name[n])
        ++n;
    if (n == CLINE_NAME_LIMIT)
        return true;
    return name[n] == '\0' && (text[n] == '\0' || text[n] == ':');
}

} // namespace

void CLineInitialize(void)
{
    OrdResetAndFreeAllStrings(&s_cline.full);
    ResetData();
    FreeFlags();
    if (!s_cline.cleanupRegistered)
        s_cline.cleanupRegistered = GlobalListSetCleanup(Cleanup, nullptr) != 0;
}

void CLineInsert(const char* text)
{
    CkptInnerVoid([&] {
        char* copy = StringCopy(text ? text : "");
        CkptArm1(0, StringFreeArm, copy);
        OrdAppend(&s_cline.full, copy);
    });
}

void CLineStripArgs(int count, const char* const* texts)
{
    CLineInitialize();
    for (int i = 0; i < count; ++i)
        CLineInsert(texts[i]);
    CLineValidate();
}

void CLineValidate(void)
{
    CkptInnerVoid([&] {
        FreeFlags();
        ResetData();
        const uint32_t n = s_cline.full.count;
        if (n == 0)
            return;
        auto* flags = static_cast<uint32_t*>(StdAlloc(n * sizeof(uint32_t)));
        CkptArm2PS(0, StdFreeArm, flags, n * sizeof(uint32_t));
        CkptArm0(0, ResetData);
        for (uint32_t i = 1; i < n; ++i) {
            auto* text = OrdAt<char>(&s_cline.full, i);
            if (text[0] == '-') {
                flags[i] = CLINE_OPTION;
            } else {
                flags[i] = CLINE_DATA;
                OrdAppend(&s_cline.data, text);
            }
        }
        s_cline.flags = flags;
        s_cline.flagCount = n;
    });
    CLineParseOptions(kBuiltIn);
}

void CLineParseOptions(const CLineOption* table)
{
    if (!table)
        return;
    for (const CLineOption* e = table; e->name; ++e) {
        const bool needsValue = e->name[0] == ':';
        const char* name = e->name + (needsValue ? 1 : 0);
        for (uint32_t i = 1; i < s_cline.flagCount; ++i) {
            if ((s_cline.flags[i] & (CLINE_OPTION | CLINE_MATCHED)) != CLINE_OPTION)
                continue;
            const char* text = OrdAt<char>(&s_cline.full, i) + 1;
            if (!Matches(name, text))
                continue;
            s_cline.flags[i] |= CLINE_MATCHED;
            const char* colon = strchr(text, ':');
            const char* value = colon ? colon + 1 : nullptr;
            if (needsValue && !value)
                s_cline.flags[i] |= CLINE_NOVALUE;
            else if (e->handler)
                e->handler(e->userValue, value);
        }
    }
}

const OrdArray* CLineFullArguments(void)
{
    return &s_cline.full;
}

const OrdArray* CLineDataArguments(void)
{
    return &s_cline.data;
}

uint32_t CLineFlags(int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= s_cline.flagCount)
        return 0;
    return s_cline.flags[index];
}

void PCAppSetIconFunc(PCAppIconFn function)
{
    s_iconFunction = function;
}

int PCAppSetIconResource(int resource)
{
    return s_iconFunction ? s_iconFunction(resource) : 0;
}
