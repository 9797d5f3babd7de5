// services.h -- services of the fake engine's global object that format and
// package plug-ins use: the log service with recording subsystems and
// entries, the message service over a table of test texts, the file
// service over the real file system, the standard dialog service (monitors,
// message dialogs answered from a script), the platform service and the
// value service's text hints.
// Engine::offer... makes and offers each (engine.h).
//
//   auto& log = engine.offerLogService();
//   auto& io = log.addSubsystem("io-status");
//   ... the plug-in posts ...
//   EXPECT_EQ(io.lines(), (std::vector<std::string>{"[2] HDR: load/save error", "  Read Error."}));
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include <ztfake/engine.h>

namespace ztfake {

// One log entry: its type, text and children (held with a reference each).
class LogEntry : public Object
{
public:
    LogEntry(ZTresult type, std::string text);
    ~LogEntry() override;
    ZTresult type() const { return m_type; }
    const std::string& text() const { return m_text; }
    const std::vector<LogEntry*>& children() const { return m_children; }

private:
    friend struct LogSlots;
    ZTresult m_type;
    std::string m_text;
    std::vector<LogEntry*> m_children;
};

// A log subsystem: the entries added to it, in order.
class LogSubsystem : public Object
{
public:
    explicit LogSubsystem(std::string name);
    ~LogSubsystem() override;
    const std::string& name() const { return m_name; }
    const std::vector<LogEntry*>& entries() const { return m_entries; }
    // One line per entry, "[type] text", and one per child, indented by two
    // blanks per level.
    std::vector<std::string> lines() const;
    void clear();

private:
    friend struct LogSlots;
    std::string m_name;
    std::vector<LogEntry*> m_entries;
};

// "logservice": subsystems by name, new message entries.
class LogService : public Object
{
public:
    LogService();
    ~LogService() override;
    // Adds a subsystem (or finds the one of that name).
    LogSubsystem& addSubsystem(const char* name);
    LogSubsystem* subsystem(const char* name) const;

private:
    friend struct LogSlots;
    std::vector<LogSubsystem*> m_subsystems;
};

// "messageservice": message objects (Message, engine.h) and their texts,
// from the texts a test sets per table and key (a number key as its
// decimal text); "%1" to "%9" are filled from the message's arguments.
class MessageService : public Object
{
public:
    MessageService();
    void setText(const char* table, const char* key, const char* text);
    // The composed text of a message, or null when its table has no such key.
    bool compose(Message* message, std::string* out) const;

private:
    friend struct MessageServiceSlots;
    std::map<std::string, std::string> m_texts; // "table:key" -> text
};

// "fileservice": system folders a test names, paths composed as the engine
// composes them, folders made and files tested on the real file system.
class FileService : public Object
{
public:
    FileService();
    // Names a system folder; a null path forgets the name.
    void setSystemPath(const char* name, const char* path);

private:
    friend struct FileSlots;
    std::map<std::string, std::string> m_paths;
};

// "stddialogservice": monitors (Monitor, engine.h) and message dialogs. Each
// MessageOpen is recorded and answered from the queue of answers a test
// gives (ZTeMSGDIALOG_INVALID when the queue is empty).
class DialogService : public Object
{
public:
    struct Shown
    {
        std::string title;
        ZTresult code;
        std::string table;
        std::string key;
        std::map<int, std::string> arguments;
    };
    DialogService();
    ~DialogService() override;
    void answer(ZTresult code) { m_answers.push_back(code); }
    const std::vector<Shown>& shown() const { return m_shown; }
    // The monitors handed out, in order (the service keeps a reference).
    const std::vector<Monitor*>& monitors() const { return m_monitors; }
    // Monitors made from now on answer ZTe_ABORT from that step on.
    void abortMonitorsAt(int step) { m_abortAt = step; }

private:
    friend struct DialogSlots;
    std::deque<ZTresult> m_answers;
    std::vector<Shown> m_shown;
    std::vector<Monitor*> m_monitors;
    int m_abortAt = -1;
};

// "platformservice": OSType writes the type a test sets and otherwise leaves
// its argument unchanged (this is neither Windows nor Mac OS X).
class PlatformService : public Object
{
public:
    PlatformService();
    void setOSType(int32_t type) { m_osType = type; }

private:
    friend struct PlatformSlots;
    int32_t m_osType = 0;
};

// "valueservice": text hints over {value, name} tables ended by a null name
// (whose value is the default). Decoding: a name matches without regard to
// case (ZTe_OK), a number is used as it is and anything else gives the
// default (both ZTe_HINT_NOCHOICE); a null table takes numbers only.
// Encoding: the name of the value (ZTe_OK), else its number
// (ZTe_HINT_NOCHOICE), into the 256-byte buffer.
class ValueService : public Object
{
public:
    struct Hint
    {
        int32_t value;
        const char* name;
    };
    ValueService();
};

} // namespace ztfake
