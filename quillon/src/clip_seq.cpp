// clip_seq.cpp -- image sequences: the pattern field, patterns made from
// numbered file names, the frame range on disk, and the resolution of a
// pattern to the file of a time (hold, repeat and ping-pong ends, counted
// from the first frame).
//
// Folders are listed through private file references (the shared tree
// belongs to the main thread, and resolution runs on evaluation threads),
// files by name, and a listing is kept for 500 ms; one listing runs at a
// time, under the sequence semaphore.
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/fileref.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/timesys.h>

#include <quillon/clip.h>
#include <quillon/eval.h>
#include <quillon/item.h>

#include "clip_internal.h"

namespace {

// --- The field ------------------------------------------------------------------------------

struct Field
{
    std::string prefix; // the folder included
    std::string suffix;
    int minDigits = 1;
    int maxDigits = 0; // -1: unlimited
    bool raise = false;
    int raiseTo = 0;
};

// 1 with the field parsed, 0 without '[', -1 without a ']' after it.
int ParseField(const char* pattern, Field* field)
{
    const char* open = strchr(pattern, '[');
    if (!open)
        return 0;
    const char* close = strchr(open + 1, ']');
    if (!close)
        return -1;
    field->prefix.assign(pattern, static_cast<size_t>(open - pattern));
    field->suffix.assign(close + 1);
    int hashes = 0, questions = 0;
    bool unlimited = close == open + 1;
    for (const char* c = open + 1; c < close; ++c) {
        if (*c == '#') {
            ++hashes;
        } else if (*c == '*') {
            unlimited = true;
        } else if (*c == '?') {
            ++questions;
        } else if (*c == ':') {
            // The number after ':' (unless '-' follows) raises the first
            // frame; one too large for a frame number is ignored.
            int64_t value = 0;
            bool digits = false, overflow = false;
            for (const char* d = c + 1; d < close && *d >= '0' && *d <= '9'; ++d) {
                digits = true;
                value = value * 10 + (*d - '0');
                if (value > INT_MAX) {
                    overflow = true;
                    break;
                }
            }
            if (c[1] != '-' && digits && !overflow) {
                field->raise = true;
                field->raiseTo = static_cast<int>(value);
            }
            break;
        }
    }
    field->maxDigits = unlimited ? -1 : hashes;
    field->minDigits = questions > 0 ? questions : 1;
    return 1;
}

bool Fits(const std::string& path, const Field& f)
{
    return path.size() >= f.prefix.size() + f.suffix.size() && path.compare(0, f.prefix.size(), f.prefix) == 0 &&
           path.compare(path.size() - f.suffix.size(), f.suffix.size(), f.suffix) == 0;
}

// The frame number of a path that fits, or -1 when its number part does
// not match the field (or does not fit a frame number).
int64_t FrameOf(const std::string& path, const Field& f)
{
    const size_t m = path.size() - f.prefix.size() - f.suffix.size();
    if (static_cast<int>(m) < f.minDigits || (f.maxDigits >= 0 && m > static_cast<size_t>(f.maxDigits)))
        return -1;
    int64_t value = 0;
    for (size_t i = 0; i < m; ++i) {
        const char c = path[f.prefix.size() + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return -1;
    }
    return value;
}

// The path with its m digits replaced by the frame, zero-padded, keeping
// its lowest m digits.
std::string NameAtFrame(const std::string& path, const Field& f, int64_t frame)
{
    std::string out = path;
    const size_t m = path.size() - f.prefix.size() - f.suffix.size();
    uint64_t n = static_cast<uint64_t>(frame < 0 ? -frame : frame);
    for (size_t i = 0; i < m; ++i) {
        out[f.prefix.size() + m - 1 - i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return out;
}

// --- Folder listings -----------------------------------------------------------------------------

struct Listing
{
    std::vector<std::string> paths; // files by name
    std::chrono::steady_clock::time_point when;
};

std::map<std::string, Listing>* s_listings;

constexpr auto kRescan = std::chrono::milliseconds(500);

// The files of the pattern's folder (under the semaphore); null when the
// folder cannot be read.
const std::vector<std::string>* ListFolder(const std::string& prefix)
{
    const size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : prefix.substr(0, slash ? slash : 1);
    if (!s_listings)
        s_listings = new std::map<std::string, Listing>();
    const auto now = std::chrono::steady_clock::now();
    auto found = s_listings->find(folder);
    if (found != s_listings->end() && now - found->second.when < kRescan)
        return &found->second.paths;
    FileRef* ref = FileRefAllocPrivate(folder.c_str());
    if (!ref)
        return nullptr;
    std::vector<std::string> paths;
    bool ok = false;
    CkptInnerVoid([&] {
        CkptArm1(1, [](void* r) { FileRefFree(static_cast<FileRef*>(r)); }, ref);
        if (FileRefType(ref) != 2)
            return;
        FileRefScan(ref, 0);
        const int flags = FILEREF_FILES | FILEREF_ORDER_NAME;
        const int n = FileRefSubCount(ref, flags);
        for (int i = 0; i < n; ++i)
            if (FileRef* entry = FileRefSubRef(ref, flags, i))
                paths.emplace_back(FileRefPath(entry));
        ok = true;
    });
    if (!ok)
        return nullptr;
    Listing& listing = (*s_listings)[folder];
    listing.paths.swap(paths);
    listing.when = now;
    return &listing.paths;
}

struct SemaphoreHeld
{
    SemaphoreHeld() { MTSemaphoreWait(g_clip.sequenceSemaphore); }
    ~SemaphoreHeld() { MTSemaphoreSignal(g_clip.sequenceSemaphore); }
    SemaphoreHeld(const SemaphoreHeld&) = delete;
    SemaphoreHeld& operator=(const SemaphoreHeld&) = delete;
};

int64_t Clamp(int64_t v)
{
    return v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v);
}

// The frame to show: step 5 to 7 of resolving.
int64_t WantedFrame(double time, double fps, int64_t firstIn, int64_t first, int64_t last, int64_t start,
                    int endBehavior)
{
    int64_t f = firstIn - start + TimeToFrameWithFPS(time, nullptr, fps);
    if (f < first && endBehavior == VIDEOSEQ_HOLD)
        f = first;
    if (last != -1 && (f < first || f > last)) {
        if (endBehavior == VIDEOSEQ_HOLD) {
            f = last;
        } else if (endBehavior == VIDEOSEQ_REPEAT) {
            int64_t d = f - first;
            if (d < 0)
                d = -d;
            f = d % (last - first + 1) + first;
        } else {
            const int64_t span = last - first;
            if (span == 0) {
                f = first;
            } else {
                const double l = static_cast<double>(span);
                const double x = static_cast<double>(f - first) / l;
                const double frac = x - static_cast<double>(static_cast<int64_t>(x));
                const double h = x - 2.0 * static_cast<double>(static_cast<int64_t>(x / 2.0));
                f = static_cast<int64_t>(l / 2.0 * (2.0 * h + 4.0 * frac * (frac - h)) + 0.5) + first;
            }
        }
    }
    return Clamp(f);
}

char* CopyOut(const std::string& text)
{
    return StringCopy(text.c_str());
}

} // namespace

// --- Shared -----------------------------------------------------------------------------------------

bool ClipResolve(const char* pattern, double time, double fps, int first, int last, int start, int endBehavior,
                 std::string* resolved, std::string* nameAtFrame, bool* hadPattern)
{
    resolved->clear();
    if (nameAtFrame)
        nameAtFrame->clear();
    *hadPattern = false;
    if (!pattern)
        return false;
    Field field;
    const int parsed = ParseField(pattern, &field);
    if (parsed == 0) {
        *resolved = pattern;
        DBprintf("VideoSeqResolvePattern():  No pattern; returning \"%s\"\n", pattern);
        return true;
    }
    if (parsed < 0)
        return false;
    *hadPattern = true;
    int64_t lo = first, hi = last;
    if (field.raise && lo < field.raiseTo)
        lo = field.raiseTo;
    if (hi != -1 && hi < lo)
        std::swap(lo, hi);
    const int64_t wanted = WantedFrame(time, fps, first, lo, hi, start, endBehavior);

    SemaphoreHeld held;
    const std::vector<std::string>* files = ListFolder(field.prefix);
    if (!files)
        return false;
    std::string fallback;
    bool fitted = false;
    int64_t best = -1;
    for (const std::string& path : *files) {
        if (!Fits(path, field))
            continue;
        if (!fitted) {
            fallback = path;
            fitted = true;
        }
        const int64_t n = FrameOf(path, field);
        if (n < 0)
            continue;
        if (nameAtFrame && nameAtFrame->empty())
            *nameAtFrame = NameAtFrame(path, field, wanted);
        if (lo <= n && (hi == -1 || n <= hi) && n <= wanted && n > best) {
            best = n;
            *resolved = path;
        }
        if (n == wanted)
            break;
    }
    if (best < 0)
        *resolved = fallback;
    return true;
}

void ClipSequenceStop()
{
    delete s_listings;
    s_listings = nullptr;
}

// --- Exported -----------------------------------------------------------------------------------------

extern "C" {

char* VideoSeqFindPatternInFilename(const char* fileName)
{
    if (!fileName)
        return nullptr;
    return CkptInner<char*>(nullptr, [&]() -> char* {
        const std::string path = fileName;
        const size_t slash = path.rfind('/');
        const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        const size_t dot = path.rfind('.');
        const bool hasDot = dot != std::string::npos && dot >= nameStart;
        const size_t baseEnd = hasDot ? dot : path.size();
        // The last run of digits in [from, to).
        auto lastRun = [&](size_t from, size_t to, size_t* runStart, size_t* runEnd) {
            size_t i = to;
            while (i > from && !(path[i - 1] >= '0' && path[i - 1] <= '9'))
                --i;
            if (i == from)
                return false;
            *runEnd = i;
            while (i > from && path[i - 1] >= '0' && path[i - 1] <= '9')
                --i;
            *runStart = i;
            return true;
        };
        size_t runStart = 0, runEnd = 0;
        if (!lastRun(nameStart, baseEnd, &runStart, &runEnd)) {
            if (!hasDot || dot + 1 == path.size() || !lastRun(dot + 1, path.size(), &runStart, &runEnd))
                return nullptr;
        }
        std::string out = path.substr(0, runStart);
        out += '[';
        out.append(runEnd - runStart, '#');
        out += ']';
        out += path.substr(runEnd);
        return CopyOut(out);
    });
}

int VideoSeqFindPatternBounds(const char* pattern, int* first, int* last)
{
    Field field;
    if (!pattern || ParseField(pattern, &field) != 1)
        return 0;
    if (first)
        *first = -1;
    if (last)
        *last = -1;
    return CkptInner<int>(0, [&] {
        SemaphoreHeld held;
        const std::vector<std::string>* files = ListFolder(field.prefix);
        if (!files)
            return 0;
        int count = 0;
        int64_t lo = -1, hi = -1;
        for (const std::string& path : *files) {
            if (!Fits(path, field))
                continue;
            const int64_t n = FrameOf(path, field);
            if (n < 0)
                continue;
            ++count;
            lo = lo < 0 || n < lo ? n : lo;
            hi = n > hi ? n : hi;
        }
        if (first)
            *first = static_cast<int>(lo);
        if (last)
            *last = static_cast<int>(hi);
        return count;
    });
}

char* VideoSeqResolvePattern(const char* pattern, double time, double fps, int first, int last, int start,
                             int endBehavior, char** nameAtFrame)
{
    if (nameAtFrame)
        *nameAtFrame = nullptr;
    return CkptInner<char*>(nullptr, [&]() -> char* {
        std::string resolved, atFrame;
        bool hadPattern = false;
        if (!ClipResolve(pattern, time, fps, first, last, start, endBehavior, &resolved,
                         nameAtFrame ? &atFrame : nullptr, &hadPattern))
            return nullptr;
        char* out = CopyOut(resolved);
        if (nameAtFrame) {
            CkptArm1(0, [](void* s) { StringFree(static_cast<char*>(s)); }, out);
            *nameAtFrame = CopyOut(atFrame);
        }
        return out;
    });
}

char* VideoSeqActualFilename(CineEval* eval, CineItem* item, char** nameAtFrame)
{
    if (nameAtFrame)
        *nameAtFrame = nullptr;
    if (!eval || !item)
        return nullptr;
    return CkptInner<char*>(nullptr, [&]() -> char* {
        auto* pattern = static_cast<const char*>(CineEvalChannelVal(eval, item, ClipChannel(item, "pattern")));
        const double rate = CineEvalChannel(eval, item, ClipChannel(item, "fps")) * TimeGlobalFPS();
        const int first = CineEvalChannelInt(eval, item, ClipChannel(item, "firstFrame"));
        const int last = CineEvalChannelInt(eval, item, ClipChannel(item, "lastFrame"));
        const int start = CineEvalChannelInt(eval, item, ClipChannel(item, "startFrame"));
        const int end = CineEvalChannelInt(eval, item, ClipChannel(item, "endBehavior"));
        return VideoSeqResolvePattern(pattern ? pattern : "", CineEvalTime(eval), rate, first, last, start, end,
                                      nameAtFrame);
    });
}

char* VideoSeqEvalFilename(CineEval* eval, CineItem* item)
{
    return VideoSeqActualFilename(eval, item, nullptr);
}

void VideoSeqSetNameTag(uint32_t tag)
{
    g_clip.nameTag = tag;
}

} // extern "C"
