// lingra_lang_sys.cpp -- the user's default locale, read from the environment.
//
// The locale identifiers are the system's numeric language-and-region codes
// (0x409 English, United States). The user's locale is the first non-empty
// of LC_ALL and LANG, written language[_TERRITORY][.codeset][@modifier]; the
// C and POSIX locales, and no locale at all, stand for English (United
// States). A language the library knows in another territory answers that
// language's main identifier; an unknown language answers English (United
// States).
#include <cstdlib>
#include <cstring>

#include "lingra_internal.h"

namespace lingra {
namespace {

struct PosixLocale
{
    const char* name;
    int id;
};

// The first row of each language is its main identifier.
const PosixLocale kPosixLocales[] = {
    {"cs_CZ", 0x405},  {"de_DE", 0x407},  {"de_CH", 0x807}, {"de_AT", 0xC07},  {"de_LU", 0x1007},
    {"en_US", 0x409},  {"en_GB", 0x809},  {"en_AU", 0xC09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"es_ES", 0xC0A},  {"es_MX", 0x80A}, {"fr_FR", 0x40C},  {"fr_BE", 0x80C},
    {"fr_CA", 0xC0C},  {"fr_CH", 0x100C}, {"it_IT", 0x410}, {"it_CH", 0x810},  {"ja_JP", 0x411},
    {"ko_KR", 0x412},  {"nl_NL", 0x413},  {"nl_BE", 0x813}, {"pl_PL", 0x415},  {"pt_BR", 0x416},
    {"pt_PT", 0x816},  {"ru_RU", 0x419},  {"sv_SE", 0x41D}, {"sv_FI", 0x81D},  {"tr_TR", 0x41F},
    {"zh_CN", 0x804},  {"zh_TW", 0x404},  {"zh_HK", 0xC04}, {"zh_SG", 0x1004}, {"da_DK", 0x406},
    {"fi_FI", 0x40B},  {"hu_HU", 0x40E},  {"nb_NO", 0x414}, {"el_GR", 0x408},  {"uk_UA", 0x422},
};

} // namespace

int SysLocaleId()
{
    const char* env = std::getenv("LC_ALL");
    if (!env || !*env)
        env = std::getenv("LANG");
    if (!env || !*env)
        return 0x409;
    // Drop the codeset and the modifier.
    char name[32];
    size_t n = std::strcspn(env, ".@");
    if (n >= sizeof name)
        n = sizeof name - 1;
    std::memcpy(name, env, n);
    name[n] = 0;
    if (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)
        return 0x409;
    for (const PosixLocale& l : kPosixLocales)
        if (std::strcmp(l.name, name) == 0)
            return l.id;
    const size_t lang = std::strcspn(name, "_");
    for (const PosixLocale& l : kPosixLocales)
        if (std::strncmp(l.name, name, lang) == 0 && l.name[lang] == '_')
            return l.id;
    return 0x409;
}

} // namespace lingra
