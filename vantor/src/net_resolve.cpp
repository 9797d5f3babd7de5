// net_resolve.cpp -- host names: dotted addresses, resolution at once or on
// a worker thread that reports through the networking port, and the
// machine's own IPv4 addresses.
//
// A resolution with a callback is a request shared by its worker and the
// main thread (two references). The worker posts its answer to the
// networking port under a lock, only while the port lives; the layer's stop
// takes the port away under that lock, discards queued answers and lets go
// of workers still blocked in the resolver after the grace period, so a
// late answer meets no freed state.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/mt.h>
#include <sollum/port.h>

#include "net_internal.h"

namespace {

std::atomic<NetGetAddrInfoFn> s_resolver{getaddrinfo};
std::atomic<void (*)(addrinfo*)> s_freeResult{freeaddrinfo};

struct ResolverErrorRow
{
    int error;
    const char* text;
    ZTresult result;
};

constexpr ResolverErrorRow kResolverErrors[] = {
    {EAI_MEMORY, "EAI_MEMORY - Memory allocation failure.", ZTe_FAILED},
    {EAI_BADFLAGS, "EAI_BADFLAGS - Invalid value for ai_flags.", ZTe_FAILED},
    {EAI_SOCKTYPE, "EAI_SOCKTYPE - ai_socktype not supported.", ZTe_FAILED},
    {EAI_FAMILY, "EAI_FAMILY - ai_family not supported.", ZTe_FAILED},
    {EAI_SERVICE, "EAI_SERVICE - servname not supported for ai_socktype.", ZTe_FAILED},
    // An unknown name is "no data" to the resolver the codes were made for.
    {EAI_NONAME, "EAI_NODATA - No address associated with nodename.", ZTe_NET_HOST_NOT_FOUND},
    {EAI_NODATA, "EAI_NODATA - No address associated with nodename.", ZTe_NET_HOST_NOT_FOUND},
    {EAI_AGAIN, "EAI_AGAIN - Temporary failure in name resolution.", ZTe_FAILED},
    {EAI_FAIL, "EAI_FAIL - Non-recoverable failure in name resolution.", ZTe_FAILED},
};

// Every IPv4 address of a resolution (first == true: the first only).
ZTresult Resolve(const char* host, const char* service, std::vector<uint32_t>* addresses, bool first)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const int error = s_resolver.load()(host, service, &hints, &list);
    if (error != 0) {
        for (const ResolverErrorRow& row : kResolverErrors) {
            if (row.error == error) {
                DBprintf("NetResolveHostNameToIP() failed:  Unable to resolve host \"%s\": %s\n",
                         host ? host : "", row.text);
                return row.result;
            }
        }
        DBprintf("NetResolveHostNameToIP() failed:  Unable to resolve host \"%s\"\n", host ? host : "");
        return ZTe_FAILED;
    }
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        addresses->push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        if (first)
            break;
    }
    s_freeResult.load()(list);
    return addresses->empty() ? ZTe_NET_HOST_NOT_FOUND : ZTe_OK;
}

// --- Requests ---

struct Request
{
    std::atomic<int32_t> refs{2}; // the worker's and the pending list's
    std::string host, service;
    int32_t hasService = 0;
    NetResolveFn callback = nullptr;
    void* data = nullptr;
    ZTresult result = ZTe_FAILED;
    uint32_t address = 0;
    MTThread* thread = nullptr;
};

struct Resolver
{
    std::mutex lock; // the port, against the workers
    Port* port = nullptr;
    int32_t ownerKey = 0;
    std::vector<Request*> pending; // main thread
    int32_t started = 0;
    std::vector<uint32_t> local;
    int32_t localRead = 0;
};

Resolver s_net;

void Unref(Request* r)
{
    if (r->refs.fetch_sub(1) == 1)
        delete r;
}

void ReleaseAnswer(void* data, uint32_t)
{
    Unref(static_cast<Request*>(data));
}

int32_t ResolveWorker(MTThread*, void* argument)
{
    auto* r = static_cast<Request*>(argument);
    std::vector<uint32_t> found;
    try {
        r->result = Resolve(r->host.c_str(), r->hasService ? r->service.c_str() : nullptr, &found, true);
    } catch (const std::bad_alloc&) {
        r->result = ZTe_OUTOFMEMORY;
    }
    r->address = found.empty() ? 0 : found.front();
    // The answer takes the worker's reference. A post that finds no memory
    // is tried again until it goes or the port is gone, so no caller waits
    // for an answer that was lost.
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(s_net.lock);
            if (!s_net.port) {
                Unref(r);
                return 0;
            }
            if (CkptGuard(0, [&] {
                    PortNotify(s_net.port, &s_net.ownerKey, 1, r);
                    return 1;
                }))
                return 0;
        }
        usleep(1000);
    }
}

void Forget(Request* r)
{
    for (size_t i = 0; i < s_net.pending.size(); i++) {
        if (s_net.pending[i] == r) {
            s_net.pending.erase(s_net.pending.begin() + long(i));
            MTThreadDestroy(r->thread);
            Unref(r);
            return;
        }
    }
}

// The networking port's listener, on the main thread.
void DeliverAnswer(void*, void*, uint32_t code, void* data)
{
    if (code != 1)
        return;
    auto* r = static_cast<Request*>(data);
    r->refs.fetch_add(1); // kept through the callback; the answer's release follows it
    Forget(r);
    r->callback(r->data, r->host.c_str(), r->hasService ? r->service.c_str() : nullptr, r->result,
                r->address);
    Unref(r);
}

void DestroyPortArm(void* port)
{
    PortDestroy(static_cast<Port*>(port));
}

} // namespace

void NetSetResolverHook(NetGetAddrInfoFn resolver, void (*freeResult)(addrinfo*))
{
    s_resolver = resolver ? resolver : getaddrinfo;
    s_freeResult = freeResult ? freeResult : freeaddrinfo;
}

void NetResolveStart(void)
{
    if (s_net.started)
        return;
    CkptInnerVoid([] {
        if (!MTStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, MTShutdown);
        Port* port = PortCreate(nullptr, &s_net.ownerKey, nullptr);
        CkptArm1(0, DestroyPortArm, port);
        PortSetAsync(port, ReleaseAnswer);
        PortAttach(port, &s_net, DeliverAnswer);
        std::lock_guard<std::mutex> hold(s_net.lock);
        s_net.port = port;
        s_net.started = 1;
    });
}

void NetResolveStop(void)
{
    if (!s_net.started)
        return;
    Port* port;
    {
        std::lock_guard<std::mutex> hold(s_net.lock);
        port = s_net.port;
        s_net.port = nullptr;
    }
    PortDestroy(port); // queued answers are released
    // Workers still resolving are asked to stop and, after the grace period,
    // let go; they find no port and drop their request.
    std::vector<Request*> pending;
    pending.swap(s_net.pending);
    for (Request* r : pending) {
        MTThreadDestroy(r->thread);
        Unref(r);
    }
    s_net.started = 0;
    MTShutdown();
}

void NetAddressesForget(void)
{
    s_net.local.clear();
    s_net.localRead = 0;
}

ZTresult NetStringToIP4(const char* text, uint32_t* address)
{
    in_addr parsed{};
    if (!text || inet_pton(AF_INET, text, &parsed) != 1) {
        if (address)
            *address = 0xFFFFFFFFu;
        return ZTe_FAILED;
    }
    if (address)
        *address = parsed.s_addr;
    return ZTe_OK;
}

ZTresult NetResolveHostNameToIP(const char* host, const char* service, NetResolveFn callback, void* data,
                                uint32_t* address)
{
    uint32_t ignored = 0;
    if (!address)
        address = &ignored;
    *address = 0;
    if (!callback) {
        std::vector<uint32_t> found;
        ZTresult code;
        try {
            code = Resolve(host, service, &found, true);
        } catch (const std::bad_alloc&) {
            return ZTe_OUTOFMEMORY;
        }
        if (!found.empty())
            *address = found.front();
        return code;
    }
    ZT_ASSERT_MAIN_THREAD();
    if (!s_net.started)
        return ZTe_FAILED;
    Request* r = new (std::nothrow) Request;
    if (!r)
        return ZTe_FAILED;
    try {
        r->host = host ? host : "";
        r->hasService = service != nullptr;
        r->service = service ? service : "";
        s_net.pending.push_back(r);
    } catch (const std::bad_alloc&) {
        delete r;
        return ZTe_FAILED;
    }
    r->callback = callback;
    r->data = data;
    r->thread =
        CkptGuard<MTThread*>(nullptr, [&] { return MTThreadCreate(ResolveWorker, r, MT_PRIORITY_NORMAL); });
    if (!r->thread || CkptGuard(-1, [&] { return MTThreadRun(r->thread); }) != 0) {
        s_net.pending.pop_back();
        MTThreadDestroy(r->thread);
        delete r;
        return ZTe_FAILED;
    }
    return ZTe_OK;
}

const uint32_t* NetLocalIP4Addresses(void)
{
    if (!s_net.localRead) {
        s_net.localRead = 1;
        s_net.local.clear();
        std::vector<uint32_t> found;
        try {
            const char* name = NetServiceGetComputerName();
            if (*name)
                Resolve(name, nullptr, &found, false);
            ifaddrs* list = nullptr;
            if (getifaddrs(&list) == 0) {
                for (const ifaddrs* i = list; i; i = i->ifa_next)
                    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
                        found.push_back(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
                freeifaddrs(list);
            }
            for (uint32_t a : found) {
                bool known = false;
                for (uint32_t b : s_net.local)
                    known = known || a == b;
                if (known || s_net.local.size() == 31)
                    continue;
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &a, text, sizeof text);
                DBSprintf("BonjourLocalTest", "Local IP %d: %s\n", int(s_net.local.size()), text);
                s_net.local.push_back(a);
            }
            s_net.local.push_back(0);
        } catch (const std::bad_alloc&) {
            s_net.local.clear();
        }
    }
    static const uint32_t kNone = 0;
    return s_net.local.empty() ? &kNone : s_net.local.data();
}
