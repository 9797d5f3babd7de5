// services.cpp -- the fake engine's log, message, file, dialog, platform and
// value services.
//
// Sections: log service, subsystems and entries; message service; file
// service; dialog service; platform service; value service.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <ztfake/services.h>

namespace ztfake {

namespace {

const ZtGUID kLogService = Guid(ZT_GUID_LOGSERVICE);
const ZtGUID kLog = Guid(ZT_GUID_LOGSUBSYSTEM);
const ZtGUID kLogEntry = Guid(ZT_GUID_LOGENTRY);
const ZtGUID kMessage = Guid(ZT_GUID_MESSAGE);
const ZtGUID kMessageService = Guid(ZT_GUID_MESSAGESERVICE);
const ZtGUID kMonitor = Guid(ZT_GUID_MONITOR);
const ZtGUID kFileService = Guid(ZT_GUID_FILESERVICE);
const ZtGUID kDialogService = Guid(ZT_GUID_STDDIALOGSERVICE);
const ZtGUID kPlatformService = Guid(ZT_GUID_PLATFORMSERVICE);

} // namespace

// ---------------------------------------------------------------------------
// Log service, subsystems and entries

struct LogSlots
{
    static ZTresult SubSystemLookup(void* self, const char* name, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 6);
        LogSubsystem* s = name ? Object::as<LogService>(self)->subsystem(name) : nullptr;
        if (!s)
            return ZTe_NOTFOUND;
        *out = s->ref(kLog);
        return ZTe_OK;
    }
    static ZTresult MakeMessage(void* self, ZTresult type, const char* text, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 13);
        *out = (new LogEntry(type, text ? text : ""))->first();
        return ZTe_OK;
    }
    static ZTresult AddEntry(void* self, void* entry) noexcept
    {
        ZTFAKE_ENTER(self, 3);
        auto* e = Object::as<LogEntry>(entry);
        if (!e)
            return ZTe_INVALIDARG;
        e->addRef();
        Object::as<LogSubsystem>(self)->m_entries.push_back(e);
        return ZTe_OK;
    }
    static ZTresult Name(void* self, const char** name) noexcept
    {
        ZTFAKE_ENTER(self, 14);
        *name = Object::as<LogSubsystem>(self)->m_name.c_str();
        return ZTe_OK;
    }
    static ZTresult AddChild(void* self, void* child) noexcept
    {
        ZTFAKE_ENTER(self, 3);
        auto* c = Object::as<LogEntry>(child);
        if (!c)
            return ZTe_INVALIDARG;
        c->addRef();
        Object::as<LogEntry>(self)->m_children.push_back(c);
        return ZTe_OK;
    }
    static ZTresult Class(void* self, int32_t* klass) noexcept
    {
        ZTFAKE_ENTER(self, 8);
        *klass = ZT_LOGENTRY_MESSAGE;
        return ZTe_OK;
    }
    static ZTresult Type(void* self, ZTresult* type) noexcept
    {
        ZTFAKE_ENTER(self, 9);
        *type = Object::as<LogEntry>(self)->m_type;
        return ZTe_OK;
    }
    static ZTresult ChildCount(void* self, int32_t* count) noexcept
    {
        ZTFAKE_ENTER(self, 12);
        *count = static_cast<int32_t>(Object::as<LogEntry>(self)->m_children.size());
        return ZTe_OK;
    }
    static ZTresult Message(void* self, const char** text) noexcept
    {
        ZTFAKE_ENTER(self, 17);
        *text = Object::as<LogEntry>(self)->m_text.c_str();
        return ZTe_OK;
    }
};

LogEntry::LogEntry(ZTresult type, std::string text)
    : Object("logentry")
    , m_type(type)
    , m_text(std::move(text))
{
    static const IZtLogEntryTable table = [] {
        IZtLogEntryTable t{};
        ZTFAKE_COMMON(t);
        t.AddChild = &LogSlots::AddChild;
        ZTFAKE_STUB(t, SetSubtitle);
        ZTFAKE_STUB(t, SetDesc);
        ZTFAKE_STUB(t, SetValue);
        ZTFAKE_STUB(t, AddPair);
        t.Class = &LogSlots::Class;
        t.Type = &LogSlots::Type;
        ZTFAKE_STUB(t, Time);
        ZTFAKE_STUB(t, TimeString);
        t.ChildCount = &LogSlots::ChildCount;
        ZTFAKE_STUB(t, ChildByIndex);
        ZTFAKE_STUB(t, PeekChild);
        ZTFAKE_STUB(t, SubSystemCount);
        ZTFAKE_STUB(t, SubSystemByIndex);
        t.Message = &LogSlots::Message;
        ZTFAKE_STUB(t, Subtitle);
        ZTFAKE_STUB(t, Desc);
        ZTFAKE_STUB(t, InfoBlock);
        ZTFAKE_STUB(t, Value);
        ZTFAKE_STUB(t, PairCount);
        ZTFAKE_STUB(t, PairName);
        ZTFAKE_STUB(t, PairValue);
        return t;
    }();
    add(kLogEntry, &table);
}

LogEntry::~LogEntry()
{
    for (LogEntry* c : m_children)
        c->release();
}

LogSubsystem::LogSubsystem(std::string name)
    : Object("logsubsystem")
    , m_name(std::move(name))
{
    static const IZtLogTable table = [] {
        IZtLogTable t{};
        ZTFAKE_COMMON(t);
        t.AddEntry = &LogSlots::AddEntry;
        ZTFAKE_STUB(t, SetRolling);
        ZTFAKE_STUB(t, ClearRolling);
        ZTFAKE_STUB(t, EntryCount);
        ZTFAKE_STUB(t, EntryByIndex);
        ZTFAKE_STUB(t, PeekEntry);
        ZTFAKE_STUB(t, CurrentEntry);
        ZTFAKE_STUB(t, SetMax);
        ZTFAKE_STUB(t, Max);
        ZTFAKE_STUB(t, Rolling);
        ZTFAKE_STUB(t, ClearAll);
        t.Name = &LogSlots::Name;
        return t;
    }();
    add(kLog, &table);
}

LogSubsystem::~LogSubsystem()
{
    clear();
}

void LogSubsystem::clear()
{
    for (LogEntry* e : m_entries)
        e->release();
    m_entries.clear();
}

namespace {

void Lines(const LogEntry* e, const std::string& indent, std::vector<std::string>& out)
{
    out.push_back(indent + "[" + std::to_string(e->type()) + "] " + e->text());
    for (const LogEntry* c : e->children())
        Lines(c, indent + "  ", out);
}

} // namespace

std::vector<std::string> LogSubsystem::lines() const
{
    std::vector<std::string> out;
    for (const LogEntry* e : m_entries)
        Lines(e, "", out);
    return out;
}

LogService::LogService()
    : Object("logservice")
{
    static const IZtLogServiceTable table = [] {
        IZtLogServiceTable t{};
        ZTFAKE_COMMON(t);
        ZTFAKE_STUB(t, ScriptQuery);
        ZTFAKE_STUB(t, SubSystemCount);
        ZTFAKE_STUB(t, SubSystemByIndex);
        t.SubSystemLookup = &LogSlots::SubSystemLookup;
        ZTFAKE_STUB(t, Master);
        ZTFAKE_STUB(t, InfoBlockCount);
        ZTFAKE_STUB(t, InfoBlockByIndex);
        ZTFAKE_STUB(t, InfoBlockLookup);
        ZTFAKE_STUB(t, FieldsSameGroup);
        ZTFAKE_STUB(t, FieldParts);
        t.MakeMessage = &LogSlots::MakeMessage;
        ZTFAKE_STUB(t, MakeInfoBlockEntry);
        ZTFAKE_STUB(t, MakePairs);
        ZTFAKE_STUB(t, SetMonitor);
        ZTFAKE_STUB(t, AcquireMonitor);
        ZTFAKE_STUB(t, EnableLogging);
        ZTFAKE_STUB(t, IsLoggingEnabled);
        ZTFAKE_STUB(t, MakeFromMessageObject);
        ZTFAKE_STUB(t, DebugLine);
        ZTFAKE_STUB(t, DebugChannelLine);
        return t;
    }();
    add(kLogService, &table);
}

LogService::~LogService()
{
    for (LogSubsystem* s : m_subsystems)
        s->release();
}

LogSubsystem& LogService::addSubsystem(const char* name)
{
    if (LogSubsystem* s = subsystem(name))
        return *s;
    m_subsystems.push_back(new LogSubsystem(name));
    return *m_subsystems.back();
}

LogSubsystem* LogService::subsystem(const char* name) const
{
    for (LogSubsystem* s : m_subsystems)
        if (s->name() == name)
            return s;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Message service

struct MessageServiceSlots
{
    static ZTresult Allocate(void* self, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 4);
        *out = (new ztfake::Message)->first();
        return ZTe_OK;
    }
    static ZTresult MessageText(void* self, void* message, char* buffer, int32_t length) noexcept
    {
        ZTFAKE_ENTER(self, 6);
        std::string text;
        auto* m = Object::as<ztfake::Message>(message);
        if (!m || length <= 0 || !Object::as<MessageService>(self)->compose(m, &text)) {
            if (length > 0)
                buffer[0] = '\0';
            return ZTe_FAILED;
        }
        const size_t room = static_cast<size_t>(length) - 1;
        const size_t n = text.size() < room ? text.size() : room;
        memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return text.size() > room ? ZTe_TRUNCATED : ZTe_OK;
    }
    static ZTresult LookupText(void* self, const char* table, const char* key, const char** out) noexcept
    {
        ZTFAKE_ENTER(self, 7);
        auto* s = Object::as<MessageService>(self);
        const std::string k = std::string(table ? table : "") + ":" + (key ? key : "");
        auto it = s->m_texts.find(k);
        if (it == s->m_texts.end()) {
            auto& missing = s->m_texts["!" + k];
            missing = "!" + k;
            *out = missing.c_str();
        } else {
            *out = it->second.c_str();
        }
        return ZTe_OK;
    }
};

MessageService::MessageService()
    : Object("messageservice")
{
    static const IZtMessageServiceTable table = [] {
        IZtMessageServiceTable t{};
        ZTFAKE_COMMON(t);
        ZTFAKE_STUB(t, ScriptQuery);
        t.Allocate = &MessageServiceSlots::Allocate;
        ZTFAKE_STUB(t, Duplicate);
        t.MessageText = &MessageServiceSlots::MessageText;
        t.LookupText = &MessageServiceSlots::LookupText;
        return t;
    }();
    add(kMessageService, &table);
}

void MessageService::setText(const char* table, const char* key, const char* text)
{
    Message::addKnown(table);
    m_texts[std::string(table) + ":" + key] = text;
}

bool MessageService::compose(Message* message, std::string* out) const
{
    const std::string key = message->key().empty() ? std::to_string(message->number()) : message->key();
    auto it = m_texts.find(message->table() + ":" + key);
    if (it == m_texts.end())
        return false;
    out->clear();
    const std::string& text = it->second;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            auto arg = message->arguments().find(text[i + 1] - '0');
            out->append(arg == message->arguments().end() ? text.substr(i, 2) : arg->second);
            ++i;
        } else {
            out->push_back(text[i]);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// File service

struct FileSlots
{
    static ZTresult SystemPath(void* self, const char* name, const char** folder) noexcept
    {
        ZTFAKE_ENTER(self, 3);
        auto* s = Object::as<FileService>(self);
        auto it = name ? s->m_paths.find(name) : s->m_paths.end();
        if (it == s->m_paths.end()) {
            *folder = nullptr;
            return ZTe_NOTFOUND;
        }
        *folder = it->second.c_str();
        return ZTe_OK;
    }
    static int Compose(void* self, char* result, const char* name, const char* folder) noexcept
    {
        ZTFAKE_COUNT(self, 8);
        std::string out;
        int code = 0;
        if (name && name[0] == '/') {
            out = name;
            code = 1;
        } else if (!name || !*name) {
            out = folder ? folder : "";
            code = 1;
        } else {
            out = folder ? folder : "";
            if (!out.empty() && out.back() != '/' && out.back() != ':')
                out += '/';
            out += name;
        }
        snprintf(result, 1024, "%s", out.c_str());
        return code;
    }
    static ZTresult MakeDir(void* self, const char* path) noexcept
    {
        ZTFAKE_ENTER(self, 13);
        if (!path || !*path)
            return ZTe_INVALIDARG;
        struct stat st;
        if (stat(path, &st) == 0)
            return ZTe_ALREADYEXISTS;
        const std::string p = path;
        for (size_t i = 1; i <= p.size(); ++i) {
            if (i < p.size() && p[i] != '/')
                continue;
            const std::string part = p.substr(0, i);
            if (stat(part.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return ZTe_INVALIDARG;
                continue;
            }
            if (mkdir(part.c_str(), 0777) != 0)
                return errno == EACCES || errno == EPERM ? ZTe_NOACCESS : ZTe_NOTFOUND;
        }
        return ZTe_OK;
    }
    static ZTresult TestType(void* self, const char* path, int* type) noexcept
    {
        ZTFAKE_ENTER(self, 14);
        struct stat st;
        if (!path || stat(path, &st) != 0) {
            *type = 0;
            return 1;
        }
        *type = S_ISDIR(st.st_mode) ? 2 : 1;
        return 0;
    }
};

FileService::FileService()
    : Object("fileservice")
{
    static const IZtFileServiceTable table = [] {
        IZtFileServiceTable t{};
        ZTFAKE_COMMON(t);
        t.SystemPath = &FileSlots::SystemPath;
        ZTFAKE_STUB(t, DefaultIO);
        ZTFAKE_STUB(t, IsRelative);
        ZTFAKE_STUB(t, PathsDiffer);
        ZTFAKE_STUB(t, ParseName);
        t.Compose = &FileSlots::Compose;
        ZTFAKE_STUB(t, MakeRelative);
        ZTFAKE_STUB(t, MakeUnique);
        ZTFAKE_STUB(t, Extension);
        ZTFAKE_STUB(t, SetExtension);
        t.MakeDir = &FileSlots::MakeDir;
        t.TestType = &FileSlots::TestType;
        ZTFAKE_STUB(t, TestMode);
        ZTFAKE_STUB(t, Rename);
        ZTFAKE_STUB(t, Copy);
        ZTFAKE_STUB(t, Delete);
        ZTFAKE_STUB(t, OpenWithDefaultApp);
        ZTFAKE_STUB(t, Reveal);
        ZTFAKE_STUB(t, Execute);
        ZTFAKE_STUB(t, ToURL);
        ZTFAKE_STUB(t, FromURL);
        ZTFAKE_STUB(t, ToNeutral);
        ZTFAKE_STUB(t, ToPlatform);
        ZTFAKE_STUB(t, ResolveAlias);
        return t;
    }();
    add(kFileService, &table);
}

void FileService::setSystemPath(const char* name, const char* path)
{
    if (path)
        m_paths[name] = path;
    else
        m_paths.erase(name);
}

// ---------------------------------------------------------------------------
// Dialog service

struct DialogSlots
{
    static DialogService* D(void* self) { return Object::as<DialogService>(self); }
    static ZTresult MonitorAllocate(void* self, const char* /*title*/, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 4);
        auto* m = new Monitor;
        m->abortAt(D(self)->m_abortAt);
        D(self)->m_monitors.push_back(m);
        *out = m->ref(kMonitor);
        return ZTe_OK;
    }
    static ZTresult MonitorRelease(void* self) noexcept
    {
        ZTFAKE_ENTER(self, 5);
        return ZTe_OK;
    }
    static ZTresult MessageAllocate(void* self, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 6);
        *out = (new ztfake::Message)->first();
        return ZTe_OK;
    }
    static ZTresult MessageOpen(void* self, void* message, const char* title, void*, void*) noexcept
    {
        ZTFAKE_ENTER(self, 7);
        DialogService* d = D(self);
        DialogService::Shown shown{title ? title : "", ZTe_OK, {}, {}, {}};
        if (auto* m = Object::as<ztfake::Message>(message)) {
            shown.code = m->code();
            shown.table = m->table();
            shown.key = m->key().empty() ? std::to_string(m->number()) : m->key();
            shown.arguments = m->arguments();
        }
        d->m_shown.push_back(shown);
        if (d->m_answers.empty())
            return ZTeMSGDIALOG_INVALID;
        const ZTresult answer = d->m_answers.front();
        d->m_answers.pop_front();
        return answer;
    }
};

DialogService::DialogService()
    : Object("stddialogservice")
{
    static const IZtStdDialogServiceTable table = [] {
        IZtStdDialogServiceTable t{};
        ZTFAKE_COMMON(t);
        ZTFAKE_STUB(t, Slot3);
        t.MonitorAllocate = &DialogSlots::MonitorAllocate;
        t.MonitorRelease = &DialogSlots::MonitorRelease;
        t.MessageAllocate = &DialogSlots::MessageAllocate;
        t.MessageOpen = &DialogSlots::MessageOpen;
        return t;
    }();
    add(kDialogService, &table);
}

DialogService::~DialogService()
{
    for (Monitor* m : m_monitors)
        m->release();
}

// ---------------------------------------------------------------------------
// Platform service

struct PlatformSlots
{
    static ZTresult OSType(void* self, int32_t* type) noexcept
    {
        ZTFAKE_ENTER(self, 12);
        const int32_t t = Object::as<PlatformService>(self)->m_osType;
        if (t == ZT_OSTYPE_WINDOWS || t == ZT_OSTYPE_MACOSX)
            *type = t;
        return ZTe_OK;
    }
    static int32_t IsWin32Build(void* self) noexcept
    {
        ZTFAKE_COUNT(self, 20);
        return 1;
    }
};

PlatformService::PlatformService()
    : Object("platformservice")
{
    static const IZtPlatformServiceTable table = [] {
        IZtPlatformServiceTable t{};
        ZTFAKE_COMMON(t);
        ZTFAKE_STUB(t, Slot3);
        ZTFAKE_STUB(t, Slot4);
        ZTFAKE_STUB(t, Slot5);
        ZTFAKE_STUB(t, Slot6);
        ZTFAKE_STUB(t, Slot7);
        ZTFAKE_STUB(t, Slot8);
        ZTFAKE_STUB(t, Slot9);
        ZTFAKE_STUB(t, Slot10);
        ZTFAKE_STUB(t, Slot11);
        t.OSType = &PlatformSlots::OSType;
        ZTFAKE_STUB(t, Slot13);
        ZTFAKE_STUB(t, Slot14);
        ZTFAKE_STUB(t, PathCount);
        ZTFAKE_STUB(t, PathByIndex);
        ZTFAKE_STUB(t, PathNameByIndex);
        ZTFAKE_STUB(t, ImportPathCount);
        ZTFAKE_STUB(t, ImportPathByIndex);
        t.IsWin32Build = &PlatformSlots::IsWin32Build;
        return t;
    }();
    add(kPlatformService, &table);
}

ValueService::ValueService()
    : Object("valueservice")
{
    static const IZtValueServiceTable table = [] {
        IZtValueServiceTable t{};
        ZTFAKE_COMMON(t);
        ZTFAKE_STUB(t, Unused3);
        t.HintEncode = [](void* self, int32_t value, const void* hints, char* buffer) noexcept {
            ZTFAKE_ENTER(self, 4);
            for (const auto* h = static_cast<const Hint*>(hints); h && h->name; ++h)
                if (h->value == value) {
                    snprintf(buffer, 256, "%s", h->name);
                    return ZTe_OK;
                }
            snprintf(buffer, 256, "%d", static_cast<int>(value));
            return ZTe_HINT_NOCHOICE;
        };
        t.HintDecode = [](void* self, const char* text, const void* hints, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 5);
            const auto* h = static_cast<const Hint*>(hints);
            for (; h && h->name; ++h)
                if (text && !strcasecmp(text, h->name)) {
                    *out = h->value;
                    return ZTe_OK;
                }
            char* end = nullptr;
            const long number = text ? strtol(text, &end, 10) : 0;
            *out = text && *text && end && !*end ? static_cast<int32_t>(number) : h ? h->value : 0;
            return ZTe_HINT_NOCHOICE;
        };
        ZTFAKE_STUB(t, CreateValue);
        return t;
    }();
    add(Guid(ZT_GUID_VALUESERVICE), &table);
}

} // namespace ztfake
