// opalnt_layer.cpp -- the window-system layer's start and stop, its message
// queue (a locked list and an eventfd), watched descriptors, the wake-up, the
// keep-awake counter, the keys-down snapshot and tablet attributes.
//
// Sections: State, Start and stop, Queue and wake-up, Watched descriptors,
// Keep-awake, Keys and buttons.
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/host.h>
#include <sollum/port.h>
#include <ztresult.h>

#include <vantor/net.h>

#include "opalnt_internal.h"

// --- State ---

namespace {

struct Watch
{
    int descriptor;
    int16_t events;
    ZezeDescriptorFn callback;
    void* data;
    int32_t queued; // a readiness message waits in the queue
};

struct Layer
{
    const ZezeBackend* backend = nullptr;
    std::mutex lock; // the queue only
    std::deque<ZezeMessage> queue;
    std::atomic<int> wakeFd{-1};
    std::atomic<int32_t> hasWaited{0};
    std::atomic<int32_t> wakePending{0};
    std::vector<Watch> watches;
    Port* inputCycle = nullptr;
    int32_t ownerKey = 0; // 1 while "input-cycle" exists
    int32_t insomnia = 0;
    std::vector<uint16_t> keysDown;
};

Layer s_layer;

// The key table of the window procedure: the first row of a virtual key
// gives its key code (the extended-key column plays no part here).
struct KeyRow
{
    uint8_t vk;
    uint16_t code;
};

constexpr KeyRow kKeyTable[] = {
    {0x70, 0x1101}, {0x71, 0x1102}, {0x72, 0x1103}, {0x73, 0x1104}, {0x74, 0x1105}, {0x75, 0x1106},
    {0x76, 0x1107}, {0x77, 0x1108}, {0x78, 0x1109}, {0x79, 0x110A}, {0x7A, 0x110B}, {0x7B, 0x110C},
    {0x25, 0x1110}, {0x27, 0x1111}, {0x26, 0x1112}, {0x28, 0x1113}, {0x1B, 0x1120}, {0x09, 0x1121},
    {0x08, 0x1122}, {0x0D, 0x1123}, {0x2D, 0x1130}, {0x2E, 0x1131}, {0x24, 0x1132}, {0x23, 0x1133},
    {0x21, 0x1134}, {0x22, 0x1135}, {0x60, 0x1140}, {0x61, 0x1141}, {0x62, 0x1142}, {0x63, 0x1143},
    {0x64, 0x1144}, {0x65, 0x1145}, {0x66, 0x1146}, {0x67, 0x1147}, {0x68, 0x1148}, {0x69, 0x1149},
    {0x6A, 0x114B}, {0x6B, 0x114D}, {0x6D, 0x114C}, {0x6F, 0x114A}, {0x6E, 0x114E}, {0x10, 0x1161},
    {0x11, 0x1162}, {0x12, 0x1160}, {0x2F, 0x118E}, {0xBA, 0x103B}, {0xBB, 0x103D}, {0xBC, 0x102C},
    {0xBD, 0x102D}, {0xBE, 0x102E}, {0xBF, 0x102F}, {0xC0, 0x1060}, {0xDB, 0x105B}, {0xDC, 0x105C},
    {0xDD, 0x105D}, {0xDE, 0x1027}, {0xDF, 0x1060},
};

void SignalQueue()
{
    const int fd = s_layer.wakeFd.load();
    if (fd < 0)
        return;
    const uint64_t one = 1;
    while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {}
}

void DrainEventFd()
{
    uint64_t count = 0;
    while (read(s_layer.wakeFd.load(), &count, sizeof count) < 0 && errno == EINTR) {}
}

void StopLayer()
{
    if (s_layer.inputCycle) {
        PortDestroy(s_layer.inputCycle);
        s_layer.inputCycle = nullptr;
    }
    s_layer.ownerKey = 0;
    // Resolutions still running are let go; sockets still open are closed.
    NetShutdown();
    PortSetTickle(nullptr);
    ZezeTimersStop();
    ZezeWindowsReset();
    ZezePointersReset();
    if (s_layer.backend)
        s_layer.backend->stop();
    s_layer.backend = nullptr;
    const int fd = s_layer.wakeFd.exchange(-1);
    if (fd >= 0)
        close(fd);
    std::lock_guard<std::mutex> hold(s_layer.lock);
    s_layer.queue.clear();
    s_layer.watches.clear();
    s_layer.hasWaited = 0;
    s_layer.wakePending = 0;
    s_layer.insomnia = 0;
    s_layer.keysDown.clear();
}

} // namespace

const ZezeBackend* ZezeBackendInUse(void)
{
    return s_layer.backend;
}

// --- Start and stop ---

void ZEZEWin_Startup(void)
{
    if (s_layer.backend)
        return;
    CkptInnerVoid([] {
        if (!PortsStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, PortsShutdown);
        if (!HostStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, HostShutdown);
        CkptArm0(0, StopLayer);
        const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0)
            CkptRecover(ZTe_FAILED);
        s_layer.wakeFd = fd;
        // Only the headless backend exists; it also serves without a display.
        s_layer.backend = ZezeHeadlessBackend();
        s_layer.backend->start();
        ZezeTimersStart();
        ZezeLoopReset();
        PortSetTickle(ZEZE_WakeUp);
        // The networking port that delivers resolutions on the main thread.
        NetStartup();
        s_layer.inputCycle = GlobalPortAcquire("input-cycle", nullptr, &s_layer.ownerKey, nullptr);
        s_layer.ownerKey = 1;
    });
}

void ZEZEWin_Shutdown(void)
{
    if (!s_layer.backend)
        return;
    StopLayer();
    HostShutdown();
    PortsShutdown();
}

const char* ZEZEWin_BackendName(void)
{
    return s_layer.backend ? s_layer.backend->name : nullptr;
}

// The "input-cycle" port and its owner key (opalnt_loop.cpp notifies it).
Port* ZezeInputCyclePort(void*(*ownerKey))
{
    *ownerKey = &s_layer.ownerKey;
    return s_layer.ownerKey ? s_layer.inputCycle : nullptr;
}

// --- Queue and wake-up ---

int ZEZE_PostMessage(void* window, uint32_t message, uintptr_t param1, intptr_t param2)
{
    {
        std::lock_guard<std::mutex> hold(s_layer.lock);
        if (s_layer.wakeFd.load() < 0)
            return 0;
        s_layer.queue.push_back(ZezeMessage{window, message, param1, param2});
    }
    SignalQueue();
    return 1;
}

void ZEZE_WakeUp(void)
{
    // Every queued port event wakes the loop; one wake message at a time is
    // enough, since its dispatch delivers every event queued until then.
    if (s_layer.wakePending.exchange(1) == 0) {
        if (!ZEZE_PostMessage(nullptr, ZEZE_MSG_WAKE, 0, 0))
            s_layer.wakePending = 0;
    } else {
        SignalQueue();
    }
}

void ZezeSetHasWaited(void)
{
    s_layer.hasWaited = 1;
}

int ZezeQueueTake(ZezeMessage* out)
{
    std::lock_guard<std::mutex> hold(s_layer.lock);
    if (s_layer.queue.empty())
        return 0;
    *out = s_layer.queue.front();
    s_layer.queue.pop_front();
    return 1;
}

int ZezeQueueTakeCode(ZezeMessage* out, uint32_t code)
{
    std::lock_guard<std::mutex> hold(s_layer.lock);
    for (auto it = s_layer.queue.begin(); it != s_layer.queue.end(); ++it) {
        if (it->message == code) {
            *out = *it;
            s_layer.queue.erase(it);
            return 1;
        }
    }
    return 0;
}

void ZezeQueueWait(int timeoutMs)
{
    std::vector<pollfd> fds;
    fds.push_back(pollfd{s_layer.wakeFd.load(), POLLIN, 0});
    const int connection = s_layer.backend ? s_layer.backend->connection() : -1;
    if (connection >= 0)
        fds.push_back(pollfd{connection, POLLIN, 0});
    const size_t firstWatch = fds.size();
    for (const Watch& w : s_layer.watches)
        fds.push_back(pollfd{w.descriptor, w.queued ? int16_t(0) : w.events, 0});
    int n;
    while ((n = poll(fds.data(), fds.size(), timeoutMs)) < 0 && errno == EINTR) {}
    if (n <= 0)
        return;
    if (fds[0].revents & POLLIN)
        DrainEventFd();
    for (size_t i = firstWatch; i < fds.size(); i++) {
        if (!fds[i].revents)
            continue;
        for (Watch& w : s_layer.watches) {
            if (w.descriptor != fds[i].fd || w.queued)
                continue;
            w.queued = 1;
            std::lock_guard<std::mutex> hold(s_layer.lock);
            s_layer.queue.push_back(
                ZezeMessage{nullptr, ZEZE_MSG_DESCRIPTOR, uintptr_t(w.descriptor), fds[i].revents});
        }
    }
}

void ZezeDefaultProcedure(const ZezeMessage* message)
{
    switch (message->message) {
    case ZEZE_MSG_TIMER:
        ZezeTimerFire(uint32_t(message->param1));
        break;
    case ZEZE_MSG_WAKE:
        s_layer.wakePending = 0;
        break;
    case ZEZE_MSG_DESCRIPTOR:
        for (Watch& w : s_layer.watches) {
            if (w.descriptor != int(message->param1))
                continue;
            w.queued = 0;
            const ZezeDescriptorFn callback = w.callback;
            void* data = w.data;
            callback(data, w.descriptor, int16_t(message->param2));
            break;
        }
        break;
    default:
        break;
    }
}

// --- Watched descriptors ---

int ZEZE_WatchDescriptor(int descriptor, int16_t events, ZezeDescriptorFn callback, void* data)
{
    ZT_ASSERT_MAIN_THREAD();
    if (descriptor < 0 || !callback || s_layer.wakeFd.load() < 0)
        return 0;
    for (Watch& w : s_layer.watches) {
        if (w.descriptor == descriptor) {
            w.events = events;
            w.callback = callback;
            w.data = data;
            return 1;
        }
    }
    s_layer.watches.push_back(Watch{descriptor, events, callback, data, 0});
    return 1;
}

void ZEZE_UnwatchDescriptor(int descriptor)
{
    ZT_ASSERT_MAIN_THREAD();
    for (size_t i = 0; i < s_layer.watches.size(); i++) {
        if (s_layer.watches[i].descriptor == descriptor) {
            s_layer.watches.erase(s_layer.watches.begin() + long(i));
            return;
        }
    }
}

// --- Keep-awake ---

// Keeping the system awake is always allowed until the window manager's
// setting for it exists.
static int InsomniaAllowed()
{
    return 1;
}

int32_t WManBeginInsomnia(void)
{
    if (!InsomniaAllowed())
        return 0;
    if (s_layer.insomnia++ == 0 && s_layer.backend)
        s_layer.backend->setExecutionState(0x80000041u);
    return s_layer.insomnia;
}

int32_t WManEndInsomnia(void)
{
    if (!InsomniaAllowed())
        return 0;
    if (--s_layer.insomnia == 0 && s_layer.backend)
        s_layer.backend->setExecutionState(0x80000000u);
    if (s_layer.insomnia < 0) {
        DBfail("front/opalnt", __LINE__,
               "WARNING:  WManEndInsomnia() called more times than WManBeginInsomnia!", "");
        s_layer.insomnia = 0;
    }
    return s_layer.insomnia;
}

int32_t WManTestInsomnia(void)
{
    return s_layer.insomnia != 0;
}

// --- Keys and buttons ---

static void RebuildKeysDown()
{
    s_layer.keysDown.clear();
    if (!s_layer.backend)
        return;
    for (int vk = 0; vk < 256; vk++) {
        if (!(s_layer.backend->keyState(vk) & 0x80))
            continue;
        if (vk == 0x20 || (vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) {
            s_layer.keysDown.push_back(uint16_t(0x1000 + vk));
            continue;
        }
        for (const KeyRow& row : kKeyTable) {
            if (row.vk == vk) {
                s_layer.keysDown.push_back(row.code);
                break;
            }
        }
    }
}

int WManTestKey(uint16_t code)
{
    RebuildKeysDown();
    for (uint16_t k : s_layer.keysDown)
        if (k == code)
            return 1;
    return 0;
}

const uint16_t* WManKeysDown(int32_t* count)
{
    RebuildKeysDown();
    if (count)
        *count = int32_t(s_layer.keysDown.size());
    return s_layer.keysDown.data();
}

int ZEZE_MouseButtonsDown(void)
{
    return s_layer.backend && s_layer.backend->buttons() != 0;
}

uint32_t ZEZE_InputAttr(uint32_t code, float* value)
{
    if (!s_layer.backend)
        return ZTe_NOTIMPL;
    return s_layer.backend->inputAttr(code, value);
}
