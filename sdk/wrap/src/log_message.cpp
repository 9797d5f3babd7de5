// log_message.cpp -- posting two-level log entries for plug-in servers.
#include <stdlib.h>

#include <vector>

#include <ztwrap/log.h>
#include <ztwrap/wrappers.h>

namespace {

constexpr uint32_t kInfoTitle = 2402;
constexpr uint32_t kErrorTitle = 2401;
constexpr int32_t kFirstBuffer = 1024;

bool OnMainThread()
{
    static constexpr ZtGUID kThreads = ZtGuids::ThreadService;
    auto* threads = static_cast<IZtThreadService*>(ZtGetGlobal(&kThreads));
    return threads && threads->table->IsMainThread(threads) == 1;
}

// A new log entry of the type and text, held by the wrapper.
bool MakeEntry(IZtLogService* service, ZTresult type, const char* text, CZtLoc_LogEntry& into)
{
    return ZtAdoptFrom(into,
                       [&](void** out) { return service->table->MakeMessage(service, type, text, out); });
}

} // namespace

CZtLogMessage::CZtLogMessage(const char* subsystem)
    : m_subsystem(subsystem)
{
    fetchServices();
}

CZtLogMessage::~CZtLogMessage() = default;

void CZtLogMessage::fetchServices()
{
    static constexpr ZtGUID kLog = ZtGuids::LogService;
    static constexpr ZtGUID kMessages = ZtGuids::MessageService;
    m_logService = static_cast<IZtLogService*>(ZtGetGlobal(&kLog));
    m_messageService = static_cast<IZtMessageService*>(ZtGetGlobal(&kMessages));
}

bool CZtLogMessage::ensureLog()
{
    if (m_log.isBound())
        return true;
    fetchServices();
    if (!m_logService || !m_subsystem)
        return false;
    ZtAdoptFrom(m_log, [&](void** out) {
        return m_logService->table->SubSystemLookup(m_logService, m_subsystem, out);
    });
    return m_log.isBound();
}

bool CZtLogMessage::info(const char* text)
{
    if (!ensureLog())
        return false;
    return post(ZTe_INFO, name(), headerText(m_infoTitle, kInfoTitle, "load/save"), text);
}

bool CZtLogMessage::error(const char* text)
{
    if (!ensureLog())
        return false;
    return post(ZTe_WARNING, name(), headerText(m_errorTitle, kErrorTitle, "load/save error"), text);
}

bool CZtLogMessage::addToCurrent(const char* text)
{
    CZtLoc_LogEntry line;
    return MakeEntry(m_logService, ZTe_INFO, text ? text : "", line)
        && ZT_SUCCEEDED(m_current.AddChild(line.pointer()));
}

bool CZtLogMessage::append(const char* text)
{
    if (m_current.isBound())
        return addToCurrent(text);
    if (!ensureLog())
        return false;
    return post(ZTe_INFO, name(), headerText(m_infoTitle, kInfoTitle, "load/save"), text);
}

bool CZtLogMessage::postAppend(ZTresult type, const char* prefix, const char* title, const char* text)
{
    if (m_current.isBound())
        return addToCurrent(text);
    return post(type, prefix, title, text);
}

bool CZtLogMessage::post(ZTresult type, const char* prefix, const char* title, const char* text)
{
    if (!ensureLog())
        return false;
    std::string heading = prefix ? prefix : "";
    if (title && *title)
        heading.append(": ").append(title);
    CZtLoc_LogEntry entry;
    CZtLoc_LogEntry child;
    if (!MakeEntry(m_logService, type, heading.c_str(), entry)
        || !MakeEntry(m_logService, ZTe_INFO, text ? text : "", child))
        return false;
    if (ZT_FAILED(entry.AddChild(child.pointer())))
        return false;
    m_log.AddEntry(entry.pointer());
    m_current.bindFrom(entry);
    return true;
}

const char* CZtLogMessage::headerText(std::string& cache, uint32_t number, const char* fallback)
{
    if (!cache.empty())
        return cache.c_str();
    if (!OnMainThread() || !m_messageService) {
        cache = fallback;
        return cache.c_str();
    }
    CZtUser_Message message;
    if (!ZtAdoptFrom(message,
                     [&](void** out) { return m_messageService->table->Allocate(m_messageService, out); })
        || ZT_FAILED(message.SetMessage("common", nullptr, number))) {
        cache = fallback;
        return cache.c_str();
    }
    std::vector<char> buffer(kFirstBuffer);
    ZTresult code;
    while ((code = m_messageService->table->MessageText(m_messageService, message.pointer(), buffer.data(),
                                                        static_cast<int32_t>(buffer.size())))
           == ZTe_TRUNCATED)
        buffer.resize(buffer.size() * 2);
    if (ZT_SUCCEEDED(code))
        cache = buffer.data();
    return cache.c_str();
}
