// awin_help.cpp -- help keys: whether a key has a help page, read from the
// configuration ("HelpURLs" > "HelpURL", key and URL).
#include <vantor/awin.h>

#include <sollum/config.h>

int WManTestHelpKey(const char* key)
{
    if (!key || !*key)
        return 0;
    ConfigParm* root = ConfigFindParm(nullptr, "HelpURLs");
    ConfigParm* entry = root ? ConfigFindParm(root, "HelpURL") : nullptr;
    ConfigValue* urls = root ? ConfigFindAtom(nullptr, root, 0) : nullptr;
    ConfigValue* value = urls && entry ? ConfigFindHash(urls, entry, key) : nullptr;
    const char* url = nullptr;
    return value && ConfigGet(value, &url) && url && *url ? 1 : 0;
}
