// pvcurve_fit.cpp -- fitting a few control points to a dense stroke by
// simulated annealing.
//
// Sections: the knot list; span errors over a window of the control
// polygon; the proposals; the annealing loop.
//
// The control polygon is the first input point followed by the knots. A
// proposal changes one control point (move), adds one (insert) or takes one
// away (remove); the spans it touches read at most the control points within
// three places of the change, so each proposal copies that window only and
// costs at most four span errors. Knots live in blocks, so that inserting
// and removing cost the block's size rather than the knot count.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/scan.h>

#include <quillon/pvcurve.h>
#include <quillon/pvmathspline.h>

namespace {

constexpr int kSamples = 10;
constexpr int kBlock = 256;
constexpr int kWindow = 12;
constexpr int kSeed = 2251;

struct Knot
{
    double position[3];
    int32_t last;
    double fraction;
    double error;
};

// --- The knot list -----------------------------------------------------------------------------

class KnotList
{
public:
    struct Cursor
    {
        size_t block;
        size_t index;
    };

    int Count() const { return count_; }

    Cursor Find(int j) const
    {
        size_t b = 0;
        while (j >= static_cast<int>(blocks_[b].size())) {
            j -= static_cast<int>(blocks_[b].size());
            ++b;
        }
        return {b, static_cast<size_t>(j)};
    }
    Knot& At(Cursor c) { return blocks_[c.block][c.index]; }
    Knot& operator[](int j) { return At(Find(j)); }

    void Append(const Knot& k)
    {
        if (blocks_.empty() || blocks_.back().size() >= kBlock)
            blocks_.emplace_back().reserve(2 * kBlock);
        blocks_.back().push_back(k);
        ++count_;
    }
    void Insert(int j, const Knot& k)
    {
        Cursor c = j == count_ ? Cursor{blocks_.size() - 1, blocks_.back().size()} : Find(j);
        std::vector<Knot>& block = blocks_[c.block];
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(c.index), k);
        ++count_;
        if (block.size() > 2 * kBlock) {
            std::vector<Knot> tail(block.begin() + kBlock, block.end());
            block.resize(kBlock);
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(c.block) + 1, std::move(tail));
        }
    }
    void Erase(int j)
    {
        Cursor c = Find(j);
        std::vector<Knot>& block = blocks_[c.block];
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(c.index));
        --count_;
        if (block.empty())
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(c.block));
    }
    // Copies knots first .. first + n - 1 (all present) into out.
    void Copy(int first, int n, Knot* out) const
    {
        if (n <= 0)
            return;
        Cursor c = Find(first);
        for (int i = 0; i < n; ++i) {
            out[i] = blocks_[c.block][c.index];
            if (++c.index == blocks_[c.block].size()) {
                ++c.block;
                c.index = 0;
            }
        }
    }

private:
    std::vector<std::vector<Knot>> blocks_;
    int count_ = 0;
};

// --- Span errors -------------------------------------------------------------------------------

// A stretch of the control polygon as a proposal would leave it: points
// lo .. lo + n - 1 of a polygon of `count` points.
struct Window
{
    double p[kWindow][3];
    int lo;
    int n;
    int count;
};

double Dist2(const double* a, const double* b)
{
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// The squared distances of inputs first .. last to segment s of the window's
// polygon, each input matched to a sample by a monotone walk.
double SpanError(const Window& w, int s, const double (*in)[3], int first, int last)
{
    if (first > last)
        return 0.0;
    const int lo = std::max(0, s - 1);
    const int hi = std::min(w.count, s + 3);
    Cubic cubic;
    CubicEncodeV(&cubic, &w.p[lo - w.lo], hi - lo, s - lo);
    double samples[kSamples][3];
    for (int j = 0; j < kSamples; ++j)
        CubicEval0(&cubic, static_cast<double>(j) / (kSamples - 1), samples[j]);
    double sum = 0.0;
    int at = 0;
    for (int i = first; i <= last; ++i) {
        double d = Dist2(in[i], samples[at]);
        while (at < kSamples - 1) {
            const double next = Dist2(in[i], samples[at + 1]);
            if (!(next < d))
                break;
            d = next;
            ++at;
        }
        sum += d;
    }
    return sum;
}

// --- The proposals -----------------------------------------------------------------------------

enum { kMove = 0, kInsert = 1, kRemove = 2 };

struct Fit
{
    const double (*in)[3];
    int n;
    KnotList knots;
    int kmax;
    double w;
    double charge; // 2 / w
    int32_t random;

    double Draw() { return static_cast<double>(NextRandom(&random)); }
    // trunc(draw * range), kept below range (the draws reach 1).
    int DrawIndex(int range)
    {
        const int i = static_cast<int>(Draw() * range);
        return std::min(i, range - 1);
    }

    int First(int j) { return j == 0 ? 1 : knots[j - 1].last + 1; }

    // The window of control points around knot j (control point j + 1) after
    // the change: `kind` at knot j with the new point p.
    void Gather(Window& win, int kind, int j, const double* p)
    {
        const int k = knots.Count();
        const int oldCount = k + 1;
        win.count = kind == kInsert ? oldCount + 1 : kind == kRemove ? oldCount - 1 : oldCount;
        const int c = j + 1; // the changed control point (old numbering)
        const int lo = std::max(0, c - 4);
        const int hi = std::min(oldCount, c + 6);
        double old[kWindow][3];
        int m = 0;
        for (int i = lo; i < hi && i == 0; ++i, ++m)
            memcpy(old[m], in[0], sizeof(double) * 3);
        Knot stretch[kWindow];
        const int firstKnot = std::max(lo, 1) - 1;
        const int knotCount = hi - std::max(lo, 1);
        knots.Copy(firstKnot, knotCount, stretch);
        for (int i = 0; i < knotCount; ++i, ++m)
            memcpy(old[m], stretch[i].position, sizeof(double) * 3);
        win.lo = lo;
        win.n = 0;
        for (int i = 0; i < m; ++i) {
            const int at = lo + i;
            if (at == c && kind == kRemove)
                continue;
            if (at == c && kind == kInsert)
                memcpy(win.p[win.n++], p, sizeof(double) * 3);
            memcpy(win.p[win.n++], at == c && kind == kMove ? p : old[i], sizeof(double) * 3);
        }
    }

    void Point(int split, double u, double* out)
    {
        for (int i = 0; i < 3; ++i)
            out[i] = in[split][i] * (1.0 - u) + in[split + 1][i] * u;
    }

    bool Accept(double delta, double temperature)
    {
        if (delta <= 0.0)
            return true;
        return exp(-w * delta / temperature) > Draw();
    }

    void Insert(double temperature)
    {
        const int k = knots.Count();
        int j = 0, c = 0, b = 0;
        for (int tries = 0;; ++tries) {
            if (tries == 1000)
                return; // no span holds two inputs
            j = DrawIndex(k);
            c = First(j);
            b = knots[j].last;
            if (c < b)
                break;
        }
        const int split = std::min(c + static_cast<int>(Draw() * (b - c)), b - 1);
        const double u = Draw();
        Knot added = {};
        Point(split, u, added.position);
        added.last = split;
        added.fraction = u;
        Window win;
        Gather(win, kInsert, j, added.position);
        const double e1 = SpanError(win, j, in, c, split);
        const double e2 = SpanError(win, j + 1, in, split + 1, b);
        double delta = e1 + e2 - knots[j].error + charge;
        double e0 = 0.0, e3 = 0.0;
        if (j > 0) {
            e0 = SpanError(win, j - 1, in, First(j - 1), knots[j - 1].last);
            delta += e0 - knots[j - 1].error;
        }
        if (j + 1 < k) {
            e3 = SpanError(win, j + 2, in, b + 1, knots[j + 1].last);
            delta += e3 - knots[j + 1].error;
        }
        if (!Accept(delta, temperature))
            return;
        added.error = e1;
        knots.Insert(j, added);
        knots[j + 1].error = e2;
        if (j > 0)
            knots[j - 1].error = e0;
        if (j + 1 < k)
            knots[j + 2].error = e3;
    }

    void Move(double temperature)
    {
        const int k = knots.Count();
        const int j = DrawIndex(k - 1);
        const int d = First(j);
        const int e = knots[j + 1].last;
        const int split = std::min(d + static_cast<int>(Draw() * (e - d)), e - 1);
        const double u = Draw();
        double position[3];
        Point(split, u, position);
        Window win;
        Gather(win, kMove, j, position);
        const double e1 = SpanError(win, j, in, d, split);
        const double e2 = SpanError(win, j + 1, in, split + 1, e);
        double delta = e1 + e2 - knots[j].error - knots[j + 1].error;
        double e0 = 0.0, e3 = 0.0;
        if (j > 0) {
            e0 = SpanError(win, j - 1, in, First(j - 1), knots[j - 1].last);
            delta += e0 - knots[j - 1].error;
        }
        if (j + 2 < k) {
            e3 = SpanError(win, j + 2, in, e + 1, knots[j + 2].last);
            delta += e3 - knots[j + 2].error;
        }
        if (!Accept(delta, temperature))
            return;
        Knot& moved = knots[j];
        memcpy(moved.position, position, sizeof position);
        moved.last = split;
        moved.fraction = u;
        moved.error = e1;
        knots[j + 1].error = e2;
        if (j > 0)
            knots[j - 1].error = e0;
        if (j + 2 < k)
            knots[j + 2].error = e3;
    }

    void Remove(double temperature)
    {
        const int k = knots.Count();
        const int j = DrawIndex(k - 1);
        Window win;
        Gather(win, kRemove, j, nullptr);
        const double e1 = SpanError(win, j, in, First(j), knots[j + 1].last);
        double delta = e1 - knots[j].error - knots[j + 1].error - charge;
        double e0 = 0.0, e2 = 0.0;
        if (j > 0) {
            e0 = SpanError(win, j - 1, in, First(j - 1), knots[j - 1].last);
            delta += e0 - knots[j - 1].error;
        }
        if (j + 2 < k) {
            e2 = SpanError(win, j + 1, in, knots[j + 1].last + 1, knots[j + 2].last);
            delta += e2 - knots[j + 2].error;
        }
        if (!Accept(delta, temperature))
            return;
        knots.Erase(j);
        knots[j].error = e1;
        if (j > 0)
            knots[j - 1].error = e0;
        if (j + 2 < k)
            knots[j + 1].error = e2;
    }

    // --- The annealing loop ---

    int Run(double (*out)[3])
    {
        double sum = 0.0;
        for (int i = 1; i < n; ++i)
            sum += Dist2(in[i - 1], in[i]);
        w = 10.0 * (n - 1) / sum;
        charge = 2.0 / w;
        kmax = std::max(n / 2, 2);
        random = kSeed;
        const int k0 = n / 5;
        for (int i = 0; i < k0; ++i) {
            Knot knot = {};
            const int at = static_cast<int>((static_cast<int64_t>(i + 1) * (n - 1)) / k0);
            memcpy(knot.position, in[at], sizeof knot.position);
            knot.last = i + 1 == k0 ? n - 2 : at;
            knots.Append(knot);
        }
        for (int i = 0; i < k0; ++i) {
            Window win;
            Gather(win, kMove, i, knots[i].position);
            knots[i].error = SpanError(win, i, in, First(i), knots[i].last);
        }
        const int iterations = 10 * n + 1000;
        const double cooling = pow(0.0001, 1.0 / iterations);
        double temperature = 1000.0;
        for (int it = 0; it < iterations; ++it) {
            const double r = Draw();
            const int k = knots.Count();
            if (r < 0.3 && k > 1)
                Remove(temperature);
            else if ((r < 0.6 && k < kmax) || k == 1)
                Insert(temperature);
            else
                Move(temperature);
            temperature *= cooling;
        }
        memcpy(out[0], in[0], sizeof(double) * 3);
        const int k = knots.Count();
        for (int i = 0; i < k; ++i)
            memcpy(out[i + 1], knots[i].position, sizeof(double) * 3);
        return k + 1;
    }
};

} // namespace

extern "C" int CurveFitting(double (*out)[3], const double (*in)[3], int n)
{
    if (n < 5) {
        if (n > 0)
            memmove(out, in, sizeof(double) * 3 * static_cast<size_t>(n));
        return n < 0 ? 0 : n;
    }
    // A failed allocation ends the frame; the vectors free themselves.
    return CkptFrame(
        [&] {
            std::vector<double> copy(in[0], in[0] + 3 * static_cast<size_t>(n));
            Fit fit;
            fit.in = reinterpret_cast<const double(*)[3]>(copy.data());
            fit.n = n;
            return fit.Run(out);
        },
        [] { return 0; });
}
