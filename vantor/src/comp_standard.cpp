// comp_standard.cpp -- standard messages and dialogs in their headless
// form: every request is recorded and answered as a headless message box
// answers; the global abort request.
#include <stdarg.h>
#include <string.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include <vantor/comp.h>
#include <vantor/imsg.h>
#include <vantor/imsgobject.h>

#include <sollum/debug.h>

namespace {

// A recorded request with the texts it owns.
struct Record
{
    CompRequest view;
    std::string texts[6 + COMPREQ_MAX_ARGS];
};

struct CompState
{
    std::mutex lock;
    std::deque<Record> records;
    ZTresult answer = ZTeMSGDIALOG_INVALID;
};

CompState& State()
{
    static CompState s;
    return s;
}

std::atomic<int32_t> s_abort{0};

// Keeps a copy of text in the record's slot and points the view at it.
const char* Keep(Record& r, int slot, const char* text)
{
    if (!text)
        return nullptr;
    r.texts[slot] = text;
    return r.texts[slot].c_str();
}

// Adds a record; answers the set answer of message boxes.
ZTresult Add(int32_t kind, ZTresult code, const char* title, const char* help, const char* context,
             const char* table, const char* key, uint32_t number, const char* text, const MsgArg* args,
             int32_t count, uint32_t flags)
{
    CompState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.records.emplace_back();
    Record& r = s.records.back();
    CompRequest& v = r.view;
    v = CompRequest{};
    v.kind = kind;
    v.code = code;
    v.title = Keep(r, 0, title);
    v.help = Keep(r, 1, help);
    v.context = Keep(r, 2, context);
    v.table = Keep(r, 3, table);
    v.key = Keep(r, 4, key);
    v.number = number;
    v.text = Keep(r, 5, text);
    v.flags = flags;
    for (int32_t i = 0; args && i < count && i < COMPREQ_MAX_ARGS; ++i) {
        char buffer[64];
        const MsgArg& a = args[i];
        const char* shown = a.text;
        if (a.kind == MSGARG_INT) {
            MsgComposeTyped(buffer, sizeof buffer, "%1", &a, 1);
            shown = buffer;
        } else if (a.kind == MSGARG_DOUBLE) {
            MsgComposeTyped(buffer, sizeof buffer, "%1", &a, 1);
            shown = buffer;
        }
        v.args[i] = Keep(r, 6 + i, shown ? shown : "");
        v.argCount = i + 1;
    }
    return s.answer;
}

// The composed text of a table's message with typed arguments ("%1"...).
std::string Compose(const char* table, const char* key, uint32_t number, const MsgArg* args, int32_t count)
{
    MsgTable* t = MsgTableFind(table, nullptr);
    const char* pattern = key ? MsgTableMessage(t, key) : MsgTableMessageInt(t, number);
    if (!pattern)
        return std::string();
    char buffer[2404];
    MsgComposeTyped(buffer, sizeof buffer, pattern, args, count);
    return buffer;
}

} // namespace

ZTresult CompStandardMessage(void* message, const char* title, const char* help, const char* context)
{
    const char* table = message ? MsgObjTable(message) : nullptr;
    const char* key = message ? MsgObjIdent(message) : nullptr;
    return Add(COMPREQ_MESSAGE, message ? MsgObjCode(message) : 0, title, help, context, table, key, 0,
               message ? MsgObjMessage(message) : nullptr, nullptr, 0, 0);
}

ZTresult CompStandardMessageComposeTyped(const char* title, const char* help, ZTresult code,
                                         const char* table, const char* key, uint32_t number,
                                         const char* context, const MsgArg* args, int32_t count)
{
    const std::string text = Compose(table, key, number, args, count);
    return Add(COMPREQ_COMPOSE, code, title, help, context, table, key, number, text.c_str(), args, count, 0);
}

ZTresult CompStandardMessageCompose(const char* title, const char* help, ZTresult code, const char* table,
                                    const char* key, uint32_t number, const char* context, ...)
{
    MsgTable* t = MsgTableFind(table, nullptr);
    const char* pattern = key ? MsgTableMessage(t, key) : MsgTableMessageInt(t, number);
    char buffer[2404] = "";
    if (pattern) {
        va_list args;
        va_start(args, context);
        MsgComposeV(buffer, sizeof buffer, pattern, args);
        va_end(args);
    }
    return Add(COMPREQ_COMPOSE, code, title, help, context, table, key, number, buffer, nullptr, 0, 0);
}

int32_t CompStandardDialog(uint32_t buttons, const char* title, const char* text, const char* second)
{
    DBLprintf(1,
              "WARNING: CompStandardDialog() should be used for debugging purposes only.  Use "
              "CompStandardMessage() and CompStandardMessageCompose() instead.\n");
    const MsgArg args[] = {MsgArgText(second ? second : "")};
    Add(COMPREQ_DIALOG, 0, title, nullptr, nullptr, nullptr, nullptr, 0, text, second ? args : nullptr,
        second ? 1 : 0, buttons);
    return 0;
}

ZTresult CompStandardEyeDropper(uint8_t* rgb)
{
    Add(COMPREQ_EYEDROPPER, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
    (void)rgb;
    return ZTe_FAILED;
}

namespace {
// The monitors handed out: each a distinct address until its release.
struct Monitor
{
    int32_t steps;
};
} // namespace

void* CompStandardMonitor(const char* title)
{
    Add(COMPREQ_MONITOR, 0, title, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
    return new Monitor{0};
}

int32_t CompMonitorStep(void* monitor, uint32_t count)
{
    if (!monitor)
        return 0;
    static_cast<Monitor*>(monitor)->steps++;
    Add(COMPREQ_STEP, 0, nullptr, nullptr, nullptr, nullptr, nullptr, count, nullptr, nullptr, 0, 0);
    return 0;
}

void CompReleaseMonitor(void* monitor)
{
    if (!monitor)
        return;
    Add(COMPREQ_RELEASE, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
    delete static_cast<Monitor*>(monitor);
}

int32_t CompSetGlobalAbort(int32_t value)
{
    s_abort.store(value);
    return value;
}

int32_t CompIsGlobalAbortSet(void)
{
    return s_abort.load();
}

int32_t CompStandardCount(void)
{
    CompState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<int32_t>(s.records.size());
}

const CompRequest* CompStandardAt(int32_t index)
{
    CompState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (index < 0 || static_cast<size_t>(index) >= s.records.size())
        return nullptr;
    return &s.records[static_cast<size_t>(index)].view;
}

void CompStandardReset(void)
{
    CompState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.records.clear();
    s.answer = ZTeMSGDIALOG_INVALID;
}

void CompSetStandardAnswer(ZTresult answer)
{
    CompState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.answer = answer;
}
