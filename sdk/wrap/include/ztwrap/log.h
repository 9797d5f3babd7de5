// log.h -- how a plug-in server reports a load or a save in a log subsystem
// of the engine ("io-status"), and the wrappers of the log interfaces.
//
// A server keeps one log-message object, made with the subsystem's name (a
// literal: it is not copied), and posts two-level entries: a title made of
// the server's name, ": " and a short title text ("load/save",
// "load/save error"), with the caller's text as its child:
//
//   class HDRLog : public CZtBrightforgeLogMessage {
//       const char* name() override { return "HDR"; }
//   };
//   HDRLog log("io-status");
//   log.error("Read Error.");   // "HDR: load/save error" > "Read Error."
//
// The title texts are messages 2402 and 2401 of the table "common", fetched
// once on the main thread; on other threads, or when the engine has no such
// message, the English defaults are used and kept. With no log service or no
// subsystem of that name nothing is posted, nothing fails, and the next post
// looks again.
#pragma once

#include <string>

#include <ztwrap/localize.h>

class CZtLoc_Log : public CZtLocalize<IZtLog>
{
public:
    CZtLoc_Log()
        : CZtLocalize(ZtGuids::LogSubSystem)
    {}
    ~CZtLoc_Log() override = default;
    ZT_FORWARD(AddEntry)
    ZT_FORWARD(SetRolling)
    ZT_FORWARD(ClearRolling)
    ZT_FORWARD(EntryCount)
    ZT_FORWARD(EntryByIndex)
    ZT_FORWARD(PeekEntry)
    ZT_FORWARD(CurrentEntry)
    ZT_FORWARD(SetMax)
    ZT_FORWARD(Max)
    ZT_FORWARD(Rolling)
    ZT_FORWARD(ClearAll)
    ZT_FORWARD(Name)
};

class CZtLoc_LogEntry : public CZtLocalize<IZtLogEntry>
{
public:
    CZtLoc_LogEntry()
        : CZtLocalize(ZtGuids::LogEntry)
    {}
    ~CZtLoc_LogEntry() override = default;
    ZT_FORWARD(AddChild)
    ZT_FORWARD(SetSubtitle)
    ZT_FORWARD(SetDesc)
    ZT_FORWARD(SetValue)
    ZT_FORWARD(AddPair)
    ZT_FORWARD(Class)
    ZT_FORWARD(Type)
    ZT_FORWARD(Time)
    ZT_FORWARD(TimeString)
    ZT_FORWARD(ChildCount)
    ZT_FORWARD(ChildByIndex)
    ZT_FORWARD(PeekChild)
    ZT_FORWARD(SubSystemCount)
    ZT_FORWARD(SubSystemByIndex)
    ZT_FORWARD(Message)
    ZT_FORWARD(Subtitle)
    ZT_FORWARD(Desc)
    ZT_FORWARD(InfoBlock)
    ZT_FORWARD(Value)
    ZT_FORWARD(PairCount)
    ZT_FORWARD(PairName)
    ZT_FORWARD(PairValue)
};

class CZtLogMessage
{
public:
    // subsystem: the log subsystem's name, a text that outlives the object.
    explicit CZtLogMessage(const char* subsystem);
    virtual ~CZtLogMessage();
    CZtLogMessage(const CZtLogMessage&) = delete;
    CZtLogMessage& operator=(const CZtLogMessage&) = delete;

    // The title prefix of posted entries: the server's name.
    virtual const char* name() = 0;
    virtual const char* version() = 0;
    // A line naming the maker; none by default.
    virtual const char* copyright() { return nullptr; }

    // Finds the subsystem when it is not found yet; true when it is.
    bool ensureLog();
    // An information entry titled with message 2402 ("load/save"); true when posted.
    bool info(const char* text);
    // A warning entry titled with message 2401 ("load/save error"); true when posted.
    bool error(const char* text);
    // Adds the text as a further line under the entry posted last; before
    // any post, posts it as info does. True when the line was added.
    bool append(const char* text);
    // As append, but before any post it posts the text under a title of the
    // type, prefix and title text given.
    bool postAppend(ZTresult type, const char* prefix, const char* title, const char* text);

protected:
    // One title entry of the type, "prefix: title" (the prefix alone for an
    // empty title), with the text as its child; true when posted.
    bool post(ZTresult type, const char* prefix, const char* title, const char* text);
    // The title text of a message number of "common", found once.
    const char* headerText(std::string& cache, uint32_t number, const char* fallback);

private:
    void fetchServices();
    bool addToCurrent(const char* text);

    const char* m_subsystem;
    std::string m_errorTitle;
    std::string m_infoTitle;
    IZtLogService* m_logService = nullptr;         // borrowed from the global cache
    IZtMessageService* m_messageService = nullptr; // borrowed from the global cache
    CZtLoc_Log m_log;
    CZtLoc_LogEntry m_current; // the title entry posted last
};

// The log-message variant of the engine's own plug-ins: version "5" and the
// maker's line. Each plug-in's class answers its server name.
class CZtBrightforgeLogMessage : public CZtLogMessage
{
public:
    using CZtLogMessage::CZtLogMessage;
    const char* version() override { return "5"; }
    const char* copyright() override { return "Copyright Brightforge. All rights reserved."; }
};
