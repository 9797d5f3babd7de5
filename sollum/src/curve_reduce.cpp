// curve_reduce.cpp -- value and colour curve reduction with a corridor of
// admissible slopes.
#include <sollum/curvereduce.h>

namespace {

inline double Clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

// Channel access for the two point records.
struct ValueTraits
{
    using Point = CurvePoint;
    static constexpr int kChannels = 1;
    // The single-value form tests its corridor unclamped.
    static constexpr bool kClampCorridor = false;
    static double& Channel(Point& p, int) { return p.value; }
    static double Channel(const Point& p, int) { return p.value; }
};

struct ColorTraits
{
    using Point = ColorCurvePoint;
    static constexpr int kChannels = 3;
    static constexpr bool kClampCorridor = true;
    static double& Channel(Point& p, int c) { return c == 0 ? p.r : (c == 1 ? p.g : p.b); }
    static double Channel(const Point& p, int c) { return c == 0 ? p.r : (c == 1 ? p.g : p.b); }
};

template <class Tr>
class Reducer
{
public:
    using Point = typename Tr::Point;
    static constexpr int C = Tr::kChannels;

    Reducer(double tolerance, const Point* in, Point* out, bool clamp)
        : tol_(tolerance)
        , in_(in)
        , out_(out)
        , clamp_(clamp)
    {}

    int Run(int n)
    {
        if (n <= 0)
            return 0;
        out_[0] = in_[0];
        count_ = 1;
        if (n == 1)
            return 1;
        anchorPos_ = in_[0].pos;
        for (int c = 0; c < C; c++)
            anchor_[c] = Tr::Channel(in_[0], c);

        if (n > 2) {
            Start(1);
            for (int q = 2; q < n - 1; q++) {
                if (!Accept(q)) {
                    Emit();
                    Start(q);
                }
            }
            // The line to the last sample must stay in the corridor too.
            if (!LastInside(n - 1))
                Emit();
        }
        Point last = in_[n - 1];
        if (clamp_)
            for (int c = 0; c < C; c++)
                Tr::Channel(last, c) = Clamp01(Tr::Channel(last, c));
        out_[count_++] = last;
        return count_;
    }

private:
    void Start(int j)
    {
        const double d = in_[j].pos - anchorPos_;
        for (int c = 0; c < C; c++) {
            const double v = Tr::Channel(in_[j], c);
            upper_[c] = (v + tol_ - anchor_[c]) / d;
            lower_[c] = (v - tol_ - anchor_[c]) / d;
        }
        last_ = j;
    }

    void Bounds(int c, double d, double& up, double& lo) const
    {
        up = anchor_[c] + upper_[c] * d;
        lo = anchor_[c] + lower_[c] * d;
        if (Tr::kClampCorridor && clamp_) {
            up = Clamp01(up);
            lo = Clamp01(lo);
        }
    }

    // q is accepted when it is accepted in every channel; only then are the
    // corridors narrowed.
    bool Accept(int q)
    {
        const double d = in_[q].pos - anchorPos_;
        double nu[C], nl[C];
        for (int c = 0; c < C; c++) {
            double up, lo;
            Bounds(c, d, up, lo);
            const double v = Tr::Channel(in_[q], c);
            const double hiq = v + tol_, loq = v - tol_;
            nu[c] = upper_[c];
            nl[c] = lower_[c];
            bool narrowedUp = false;
            if (up > hiq && hiq > lo) {
                nu[c] = (hiq - anchor_[c]) / d;
                narrowedUp = true;
            }
            if (up > loq && loq > lo)
                nl[c] = (loq - anchor_[c]) / d;
            else if (!(lo > loq && hiq > up) && !narrowedUp)
                return false;
        }
        for (int c = 0; c < C; c++) {
            upper_[c] = nu[c];
            lower_[c] = nl[c];
        }
        last_ = q;
        return true;
    }

    bool LastInside(int q) const
    {
        const double d = in_[q].pos - anchorPos_;
        for (int c = 0; c < C; c++) {
            double up, lo;
            Bounds(c, d, up, lo);
            double v = Tr::Channel(in_[q], c);
            if (clamp_)
                v = Clamp01(v);
            const double a = up < lo ? up : lo, b = up < lo ? lo : up;
            if (!(v >= a && v <= b))
                return false;
        }
        return true;
    }

    // Emits the middle of the corridor at the last accepted sample and makes
    // it the anchor.
    void Emit()
    {
        Point& p = out_[count_++];
        p = in_[last_];
        const double d = p.pos - anchorPos_;
        for (int c = 0; c < C; c++) {
            double v = anchor_[c] + (upper_[c] + lower_[c]) / 2.0 * d;
            if (clamp_)
                v = Clamp01(v);
            Tr::Channel(p, c) = v;
            anchor_[c] = v;
        }
        anchorPos_ = p.pos;
    }

    double tol_;
    const Point* in_;
    Point* out_;
    bool clamp_;
    int count_ = 0;
    int last_ = 0;
    double anchorPos_ = 0.0;
    double anchor_[C] = {};
    double upper_[C] = {};
    double lower_[C] = {};
};

} // namespace

int CurveReduce(int n, double tolerance, const CurvePoint* in, CurvePoint* out, int clamp)
{
    return Reducer<ValueTraits>(tolerance, in, out, clamp != 0).Run(n);
}

int ColorCurveReduce(int n, double tolerance, const ColorCurvePoint* in, ColorCurvePoint* out, int clamp)
{
    return Reducer<ColorTraits>(tolerance, in, out, clamp != 0).Run(n);
}
