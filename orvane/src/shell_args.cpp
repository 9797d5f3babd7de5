// shell_args.cpp -- the application's command-line options: the option
// table, its handler and the settings the options write.
#include <orvane/shell.h>

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <sollum/path.h>

#include "shell_internal.h"

namespace {

ShellSettings g_settings = {nullptr, nullptr, nullptr, -1, 0, 0, {0}, nullptr};

enum { OPT_CONFIG = 2, OPT_PROMPT = 3, OPT_LEAK = 4, OPT_NOLEAK = 5, OPT_CMD = 8, OPT_PATH = 9, OPT_TELNET = 10, OPT_NOWIN = 11,
       OPT_TELNETBIND = 12 };

// A port: the whole text a decimal number in 0..65535; -1 otherwise.
int32_t ParsePort(const char* text)
{
    if (!text || !*text)
        return -1;
    const char* p = text;
    if (*p == '-' || *p == '+')
        ++p;
    if (!*p)
        return -1;
    for (const char* q = p; *q; ++q)
        if (!isdigit(static_cast<unsigned char>(*q)))
            return -1;
    if (strlen(p) > 6)
        return -1;
    long value = strtol(text, nullptr, 10);
    return value < 0 || value > 65535 ? -1 : static_cast<int32_t>(value);
}

void SetTelnet(const char* value)
{
    if (!value)
        return;
    const char* at = strchr(value, '@');
    int raw = 0;
    const char* portText = value;
    if (at) {
        size_t wordLength = static_cast<size_t>(at - value);
        if (wordLength > 30)
            return;
        char word[31];
        for (size_t i = 0; i < wordLength; ++i)
            word[i] = static_cast<char>(tolower(static_cast<unsigned char>(value[i])));
        word[wordLength] = 0;
        portText = at + 1;
        if (strcmp(word, "pipe") == 0) {
            if (strlen(portText) > 255)
                return;
            strcpy(g_settings.pipeName, portText);
            g_settings.pipe = 1;
            g_settings.raw = 0;
            g_settings.telnetPort = -1;
            return;
        }
        raw = strcmp(word, "raw") == 0;
    }
    int32_t port = ParsePort(portText);
    if (port < 0)
        return;
    g_settings.telnetPort = port;
    g_settings.raw = raw;
    g_settings.pipe = 0;
}

void SetPath(const char* value)
{
    if (!value)
        return;
    char name[25];
    size_t n = 0;
    while (isalpha(static_cast<unsigned char>(value[n]))) {
        if (n == 24)
            return;
        name[n] = static_cast<char>(tolower(static_cast<unsigned char>(value[n])));
        ++n;
    }
    name[n] = 0;
    if (value[n] != '=')
        return;
    int index = FileSystemPathIndex(name);
    if (index >= 0)
        FileSetSystemPath(index, value + n + 1);
}

void OptionHandler(uintptr_t id, const char* value)
{
    switch (id) {
    case OPT_CONFIG:
        g_settings.config = value;
        break;
    case OPT_PROMPT:
        g_settings.prompt = value && *value ? value : nullptr;
        break;
    case OPT_CMD:
        g_settings.cmd = value;
        break;
    case OPT_PATH:
        SetPath(value);
        break;
    case OPT_TELNET:
        SetTelnet(value);
        break;
    case OPT_TELNETBIND: // the address the telnet port listens on
        g_settings.telnetBind = value && *value ? value : nullptr;
        break;
    default: // the GL leak flag and the hidden main window: nothing headless
        break;
    }
}

const CLineOption kOptions[] = {
    {":config", OPT_CONFIG, OptionHandler}, {":prompt", OPT_PROMPT, OptionHandler},
    {"leak", OPT_LEAK, OptionHandler},      {"noleak", OPT_NOLEAK, OptionHandler},
    {":cmd", OPT_CMD, OptionHandler},       {":path", OPT_PATH, OptionHandler},
    {":telnet", OPT_TELNET, OptionHandler}, {"nowin", OPT_NOWIN, OptionHandler},
    {":telnetbind", OPT_TELNETBIND, OptionHandler},
    {nullptr, 0, nullptr},
};

} // namespace

void ShellParseArguments(void)
{
    CLineParseOptions(kOptions);
}

const ShellSettings* ShellGetSettings(void)
{
    return &g_settings;
}

void ShellClearSettings(void)
{
    g_settings = ShellSettings{nullptr, nullptr, nullptr, -1, 0, 0, {0}, nullptr};
}
