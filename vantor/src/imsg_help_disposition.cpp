// imsg_help_disposition.cpp -- message dispositions: the remembered answers of
// message dialogs, per message, per message and context, and globally.
#include <string>

#include <vantor/imsghelp.h>
#include <vantor/imsgobject.h>

#include <sollum/config.h>

#include "imsg_internal.h"

namespace {

// "table#key", or "table#key@context"; false when the message has no table
// or no key.
bool MessageKey(void* message, const char* context, std::string& out)
{
    const char* table = MsgObjIDTable(message);
    const char* key = MsgObjIDIdent(message);
    if (!table || !key)
        return false;
    out = std::string(table) + "#" + key;
    if (context)
        out += std::string("@") + context;
    return true;
}

ConfigValue* Dispositions(int create)
{
    if (!g_imsg.running)
        return nullptr;
    ConfigValue* messages = ConfigFindAtom(nullptr, g_imsg.parms.messages, create);
    return messages ? ConfigFindAtom(messages, g_imsg.parms.dispositions, create) : nullptr;
}

// The stored value of a key in "G" or "D".
bool Stored(ConfigParm* parm, const std::string& key, int32_t& value)
{
    ConfigValue* dispositions = Dispositions(0);
    ConfigValue* v = dispositions ? ConfigFindHash(dispositions, parm, key.c_str()) : nullptr;
    return v && ConfigGet(v, &value);
}

int32_t GlobalValue(const std::string& key)
{
    int32_t g = 0;
    return Stored(g_imsg.parms.global, key, g) && g != MSG_DISPOSITION_USE_GLOBAL ? g : 0;
}

int Store(ConfigParm* parm, const std::string& key, int32_t value)
{
    return ImsgGuard(0, [&] {
        ConfigValue* dispositions = Dispositions(1);
        ConfigValue* v = dispositions ? ConfigAddHash(dispositions, parm, key.c_str()) : nullptr;
        // -1 ("use the global disposition") is stored as it is: taking the
        // bit out of it would store a value that means nothing.
        const int32_t stored = value == MSG_DISPOSITION_USE_GLOBAL ? value : value & ~MSG_DISPOSITION_GLOBAL;
        return v && ConfigSet(v, stored) ? 1 : 0;
    });
}

int32_t Disposition(void* message, const char* context)
{
    std::string key;
    if (!MessageKey(message, nullptr, key))
        return MSG_DISPOSITION_GLOBAL;
    const int32_t g = GlobalValue(key);
    std::string dkey = key;
    if (context)
        dkey += std::string("@") + context;
    int32_t d = 0;
    if (!Stored(g_imsg.parms.perContext, dkey, d))
        return context ? Disposition(message, nullptr) : g | MSG_DISPOSITION_GLOBAL;
    if (d == MSG_DISPOSITION_USE_GLOBAL)
        return g | MSG_DISPOSITION_GLOBAL;
    if (g == 0 || d == MSG_DISPOSITION_HIDDEN)
        return d;
    if (d & MSG_DISPOSITION_BUTTON)
        return g == MSG_DISPOSITION_HIDDEN ? d : g | MSG_DISPOSITION_GLOBAL;
    return (g & MSG_DISPOSITION_BUTTON) ? 0 : g | MSG_DISPOSITION_GLOBAL;
}

} // namespace

int32_t MessageDisposition(void* message, const char* context)
{
    return ImsgGuard<int32_t>(MSG_DISPOSITION_GLOBAL, [&] { return Disposition(message, context); });
}

int MessageSetDisposition(void* message, const char* context, int32_t value)
{
    std::string key;
    return MessageKey(message, context, key) ? Store(g_imsg.parms.perContext, key, value) : 0;
}

int32_t MessageGlobalDisposition(void* message)
{
    return ImsgGuard<int32_t>(0, [&] {
        std::string key;
        int32_t g = 0;
        if (!MessageKey(message, nullptr, key) || !Stored(g_imsg.parms.global, key, g)
            || g == MSG_DISPOSITION_USE_GLOBAL)
            return 0;
        return g | MSG_DISPOSITION_GLOBAL;
    });
}

int MessageSetGlobalDisposition(void* message, int32_t value)
{
    std::string key;
    return MessageKey(message, nullptr, key) ? Store(g_imsg.parms.global, key, value) : 0;
}

void MessageDispositionResetAll(int all)
{
    if (!g_imsg.running)
        return;
    ImsgGuard(0, [&] {
        for (ConfigParm* parm : {g_imsg.parms.global, g_imsg.parms.perContext}) {
            ConfigValue* dispositions = Dispositions(0);
            for (int i = dispositions ? ConfigHashCount(dispositions, parm) - 1 : -1; i >= 0; --i) {
                // Looked up again each time: a change may rebuild the merged tree.
                dispositions = Dispositions(0);
                ConfigValue* v = dispositions ? ConfigHashByIndex(dispositions, parm, i) : nullptr;
                const int test = ConfigTestValue(v);
                if (test > 0 && (test & CONFIG_TEST_OVERRIDE)) {
                    if (all)
                        ConfigSet(v, static_cast<int32_t>(0));
                } else {
                    ConfigRemValue(v);
                }
            }
        }
        return 0;
    });
}
