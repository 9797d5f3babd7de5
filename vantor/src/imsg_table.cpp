// imsg_table.cpp -- message tables: the table index, cached lookups through
// the message sources, the language sequence and the key dictionaries, the
// markers of misses, reference decoding, lines of a text, and the lookup
// functions by table, by name and by result code.
//
// Sections: lookups in the configuration; the entry cache; shared lookups;
// tables; references; lines.
#include <stdio.h>
#include <string.h>

#include <vantor/imsg.h>

#include <sollum/debug.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/scan.h>

#include <lingra/lang.h>

#include "imsg_internal.h"

namespace {

// The key that a null key stands for.
const char kNullKey[] = "4294967295";

uint32_t EntryHash(const void* element)
{
    return HashStringIndex(static_cast<const MsgEntry*>(element)->key);
}

void HashDestroyArm(void* table)
{
    HashDestroy(static_cast<HashTable*>(table));
}

// --- Lookups in the configuration -----------------------------------------------

// Asks the message sources, then each language of the table's sequence:
// its "Table", following the "Dictionary" of the table from key to key.
bool ConfigLookup(const MsgTable* t, const char* key, std::string& out)
{
    for (uint32_t i = 0; i < g_imsg.sources.count; ++i) {
        auto source = reinterpret_cast<MsgSourceFn>(g_imsg.sources.items[i]);
        if (const char* text = source(t->name, key)) {
            out = text;
            return true;
        }
    }
    const ImsgParms& p = g_imsg.parms;
    ConfigValue* messages = ConfigFindAtom(nullptr, p.messages, 0);
    if (!messages)
        return false;
    char names[3][32];
    const int n = ImsgSequence(t->language, names);
    for (int i = 0; i < n; ++i) {
        const std::string tableKey = std::string(t->name) + "." + names[i];
        ConfigValue* table = ConfigFindHash(messages, p.table, tableKey.c_str());
        if (!table)
            continue;
        std::string current = key;
        ConfigValue* dictionary = nullptr;
        bool dictionaryLooked = false;
        for (int step = 0;; ++step) {
            if (ConfigValue* v = ConfigFindHash(table, p.text, current.c_str())) {
                if (ImsgConfigText(v, out))
                    return true;
                break;
            }
            if (!dictionaryLooked) {
                dictionary = ConfigFindHash(messages, p.dictionary, t->name);
                dictionaryLooked = true;
            }
            std::string next;
            if (!dictionary
                || !ImsgConfigText(ConfigFindHash(dictionary, p.substitute, current.c_str()), next))
                break;
            // A chain that does not come to a text within the bound (one
            // that comes back to a key) gives the key up as missing.
            if (step == MSG_DICTIONARY_STEPS)
                return false;
            current = next;
        }
    }
    return false;
}

// --- The entry cache --------------------------------------------------------------

MsgEntry* FindCached(MsgTable* t, const char* key)
{
    for (auto* e = static_cast<MsgEntry*>(HashLookup(t->entries, HashStringIndex(key))); e; e = e->next)
        if (strcmp(e->key, key) == 0)
            return e;
    return nullptr;
}

MsgEntry* MakeEntry(MsgTable* t, const char* key, const std::string& found)
{
    std::string text;
    ImsgAppendConverted(text, found.c_str());
    if (DBtest("babel"))
        Jibberish(text.data(), 'M');
    auto* e = static_cast<MsgEntry*>(StdAlloc(sizeof(MsgEntry)));
    CkptArm2PS(0, StdFreeArm, e, sizeof(MsgEntry));
    e->key = StringCopy(key);
    CkptArm1(0, StringFreeArm, e->key);
    e->text = StringCopy(text.c_str());
    CkptArm1(0, StringFreeArm, e->text);
    HashAdd(t->entries, e);
    return e;
}

// The text of a marker: prefix, table, ":", key, and "=BUG!" when asked,
// cut to the marker limit at a whole character.
std::string MarkerText(const char* prefix, const char* table, const char* key, bool bug)
{
    std::string text = std::string(prefix) + (table ? table : "") + ":" + (key ? key : "");
    if (bug)
        text += "=BUG!";
    text.resize(ImsgCutLength(text.c_str(), MSG_MARKER_LIMIT));
    return text;
}

// Splits an entry's text into lines on first use: the pieces ended by line
// feeds, and the text after the last one when there is any.
bool Split(MsgEntry* e)
{
    if (e->lineCount)
        return true;
    if (!strchr(e->text, '\n')) {
        e->lineCount = 1;
        return true;
    }
    return ImsgGuard(false, [&] {
        int32_t n = 0;
        for (const char* p = e->text; *p; ++p)
            if (*p == '\n')
                ++n;
        const char* last = strrchr(e->text, '\n');
        const int32_t count = n + (last[1] ? 1 : 0);
        auto** lines = static_cast<char**>(StdAlloc(static_cast<size_t>(count) * sizeof(char*)));
        CkptArm2PS(0, StdFreeArm, lines, static_cast<size_t>(count) * sizeof(char*));
        const char* p = e->text;
        for (int32_t i = 0; i < count; ++i) {
            const char* end = strchr(p, '\n');
            const std::string line = end ? std::string(p, end) : std::string(p);
            lines[i] = StringCopy(line.c_str());
            CkptArm1(0, StringFreeArm, lines[i]);
            p = end ? end + 1 : p + line.size();
        }
        e->lines = lines;
        e->lineCount = count;
        return true;
    });
}

const char* Store(StrHash* set, const char* text)
{
    if (!set || !text)
        return nullptr;
    if (const char* kept = StrHashLookupKey(set, text))
        return kept;
    StrHashAdd(set, text, nullptr, 0);
    return StrHashLookupKey(set, text);
}

const char* StoreMarker(const std::string& text)
{
    return ImsgGuard<const char*>("!", [&] {
        const char* kept = Store(g_imsg.markers, text.c_str());
        return kept ? kept : "!";
    });
}

const char* KeyOrNull(const char* key)
{
    return key ? key : kNullKey;
}

} // namespace

// --- Shared lookups ------------------------------------------------------------------

int ImsgSequence(const char* language, char names[3][32])
{
    int n = 0;
    auto add = [&](const char* name, size_t length) {
        const size_t cut = length < 31 ? length : 31;
        memcpy(names[n], name, cut);
        names[n][cut] = '\0';
        ++n;
    };
    const size_t length = strlen(language);
    add(language, length);
    if (length > 2)
        add(language, 2);
    if (strcmp(language, "en_US") != 0)
        add("en_US", 5);
    return n;
}

MsgEntry* ImsgLookup(MsgTable* t, const char* key)
{
    if (!t || !key)
        return nullptr;
    if (MsgEntry* e = FindCached(t, key))
        return e;
    return ImsgGuard<MsgEntry*>(nullptr, [&]() -> MsgEntry* {
        std::string found;
        const bool ok = ConfigLookup(t, key, found);
        if (g_imsg.tracking)
            found = ok ? MarkerText("", t->name, key, false) : MarkerText("!", t->name, key, DBtest("bugme"));
        else if (!ok)
            return nullptr;
        return MakeEntry(t, key, found);
    });
}

MsgTable* ImsgNamedTable(const char* name)
{
    if (!name && g_imsg.last)
        return g_imsg.last;
    MsgTable* t = MsgTableFind(name, nullptr);
    if (t)
        g_imsg.last = t;
    return t;
}

const char* ImsgMissingMarker(const char* table, const char* key)
{
    return StoreMarker(MarkerText("!", table, key, DBtest("bugme")));
}

const char* ImsgAltMarker(const char* table, const char* key)
{
    return StoreMarker(MarkerText("[ALT] ", table, key, DBtest("bugme")));
}

void ImsgLogMissing(const MsgTable* table, const char* key)
{
    DBLprintf(3, "Message: can't find %s message %s\n", table ? table->name : "", key);
}

const char* ImsgNumberKey(char* buffer, uint32_t number)
{
    snprintf(buffer, 16, "%u", number);
    return buffer;
}

const char* ImsgIntern(const char* text)
{
    return ImsgGuard<const char*>(nullptr, [&] { return Store(g_imsg.texts, text); });
}

// --- Tables ----------------------------------------------------------------------------

MsgTable* MsgTableFind(const char* name, const char* language)
{
    if (!g_imsg.running)
        return nullptr;
    if (!name)
        name = "common";
    if (!language)
        language = LingraLanguage();
    const uint32_t hash = HashStringIndex(name) + HashStringIndex(language);
    for (auto* t = static_cast<MsgTable*>(HashLookup(g_imsg.tables, hash)); t; t = t->next)
        if (strcmp(t->name, name) == 0 && strcmp(t->language, language) == 0)
            return t;
    return ImsgGuard<MsgTable*>(nullptr, [&] {
        auto* t = static_cast<MsgTable*>(StdAlloc(sizeof(MsgTable)));
        CkptArm2PS(0, StdFreeArm, t, sizeof(MsgTable));
        t->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, t->name);
        t->language = StringCopy(language);
        CkptArm1(0, StringFreeArm, t->language);
        t->entries = HashCreate(EntryHash);
        CkptArm1(0, HashDestroyArm, t->entries);
        HashAdd(g_imsg.tables, t);
        return t;
    });
}

const char* MsgTableMessage(MsgTable* table, const char* key)
{
    if (!table)
        return MSG_MISSING_TABLE;
    key = KeyOrNull(key);
    if (MsgEntry* e = ImsgLookup(table, key))
        return e->text;
    ImsgLogMissing(table, key);
    return ImsgMissingMarker(table->name, key);
}

const char* MsgTableMessageInt(MsgTable* table, uint32_t number)
{
    char key[16];
    return MsgTableMessage(table, ImsgNumberKey(key, number));
}

const char* MsgTableAlternate(MsgTable* table, const char* key, const char* alternate)
{
    MsgEntry* e = ImsgLookup(table, KeyOrNull(key));
    return e ? e->text : alternate;
}

const char* MsgTableAlternateInt(MsgTable* table, uint32_t number, const char* alternate)
{
    char key[16];
    return MsgTableAlternate(table, ImsgNumberKey(key, number), alternate);
}

const char* MessageDictLookup(const char* tableName, const char* key)
{
    MsgTable* t = ImsgNamedTable(tableName);
    if (!t)
        return MSG_MISSING_TABLE;
    key = KeyOrNull(key);
    MsgEntry* e = ImsgLookup(t, key);
    return e ? e->text : ImsgMissingMarker(t->name, key);
}

const char* MessageDictAltLookup(const char* tableName, const char* key, const char* alternate)
{
    MsgEntry* e = ImsgLookup(ImsgNamedTable(tableName), KeyOrNull(key));
    return e ? e->text : alternate;
}

const char* MessageLookup(const char* tableName, uint32_t number)
{
    char key[16];
    return MessageDictLookup(tableName, ImsgNumberKey(key, number));
}

const char* MessageAltLookup(const char* tableName, uint32_t number, const char* alternate)
{
    char key[16];
    return MessageDictAltLookup(tableName, ImsgNumberKey(key, number), alternate);
}

const char* MessageCacheTable(MsgTable** slot, const char* tableName, const char* key)
{
    MsgTable* local = nullptr;
    MsgTable** table = slot ? slot : &local;
    if (!*table)
        *table = MsgTableFind(tableName, nullptr);
    if (!*table)
        return MSG_MISSING_TABLE;
    return MsgTableAlternate(*table, key, KeyOrNull(key));
}

const char* MessageCacheTableInt(MsgTable** slot, const char* tableName, uint32_t number)
{
    MsgTable* local = nullptr;
    MsgTable** table = slot ? slot : &local;
    if (!*table)
        *table = MsgTableFind(tableName, nullptr);
    if (!*table)
        return MSG_MISSING_TABLE;
    return MsgTableMessageInt(*table, number);
}

const char* CommonMsg(uint32_t number)
{
    if (!g_imsg.common)
        g_imsg.common = MsgTableFind("common", nullptr);
    return MsgTableMessageInt(g_imsg.common, number);
}

const char* ZtResultMsgHash(ZTresult code)
{
    snprintf(g_imsg.resultKey, sizeof g_imsg.resultKey, "%08x", static_cast<uint32_t>(code));
    return g_imsg.resultKey;
}

const char* ZtResultMsg(ZTresult code)
{
    if (!g_imsg.ztresult)
        g_imsg.ztresult = MsgTableFind("ztresult", nullptr);
    return MsgTableAlternate(g_imsg.ztresult, ZtResultMsgHash(code), MSG_UNKNOWN_RESULT);
}

// --- References --------------------------------------------------------------------

const char* MessageDecode(const char* text)
{
    if (!text || !g_imsg.running)
        return text;
    if (text[0] != '@')
        return g_imsg.tracking ? ImsgAltMarker("<no@>", "<no@>") : text;
    const char* name = text + 1;
    const char* at = strchr(name, '@');
    if (!at) {
        // No key: the text itself stands as its marker.
        std::string marker = text;
        if (DBtest("bugme"))
            marker += "=BUG!";
        return marker.size() > MSG_MARKER_LIMIT ? text : StoreMarker(marker);
    }
    if (static_cast<size_t>(at - name) > MSG_REFERENCE_LIMIT)
        return text;
    const std::string tableName(name, at);
    const char* key = at + 1;
    if (*key == '@')
        ++key; // the numeric form "@table@@9@"
    const char* end = strchr(key, '@');
    const size_t keyLength = end ? static_cast<size_t>(end - key) : strlen(key);
    if (keyLength > MSG_REFERENCE_LIMIT)
        return text;
    MsgEntry* e = ImsgLookup(MsgTableFind(tableName.c_str(), nullptr), std::string(key, keyLength).c_str());
    return e ? e->text : text;
}

// --- Lines ----------------------------------------------------------------------------

int MsgTableNumLines(MsgTable* table, const char* key)
{
    MsgEntry* e = ImsgLookup(table, KeyOrNull(key));
    return e && Split(e) ? e->lineCount : 0;
}

const char* MsgTableGetLine(MsgTable* table, const char* key, int index)
{
    MsgEntry* e = ImsgLookup(table, KeyOrNull(key));
    if (!e || !Split(e) || index < 0 || index >= e->lineCount)
        return nullptr;
    return e->lines ? e->lines[index] : e->text;
}
