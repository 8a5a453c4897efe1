#include "dsp/fftPlan.h"

#include "dsp/VectorLanes.h"

#include <cmath>
#include <cstring>
#include <numbers>

// The complex core is a decimation-in-time radix-4 transform on split real and imaginary arrays,
// with one radix-2 pass at the end when the size is an odd power of two. It always turns with
// e^(-i...); the other direction is the same transform on the swapped parts (conj trick), so one
// set of tables serves both signs. Inner loops work on four floats at a time (eight in the later
// passes where the processor has AVX2).

namespace {

// The kernels are always inlined, so that a caller compiled for wider vectors gets them wide too
// (and the calling convention of wide vectors never comes into play).
#define ARV_KERNEL [[gnu::always_inline]] inline
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <class T>
ARV_KERNEL T Load(const float* p) noexcept
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
ARV_KERNEL void Store(float* p, T v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

template <class T>
constexpr int Width = sizeof(T) / sizeof(float);

// Arrays that run in parallel are set apart by a power of two plus one cache line, so that large
// transforms do not pile every stream onto the same cache sets.
constexpr int Pad = 16;

V4 Reversed(V4 v) noexcept { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// (re, im) pairs of four points from eight interleaved floats, and back.
void Deinterleave(const float* p, V4& r, V4& i) noexcept
{
    const V4 lo = Load<V4>(p), hi = Load<V4>(p + 4);
    r = __builtin_shufflevector(lo, hi, 0, 2, 4, 6);
    i = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
}
void Interleave(float* p, V4 r, V4 i) noexcept
{
    Store(p, __builtin_shufflevector(r, i, 0, 4, 1, 5));
    Store(p + 4, __builtin_shufflevector(r, i, 2, 6, 3, 7));
}

// The first radix-4 pass needs no twiddles: X0 = A+B+C+D, X2 = A+B-C-D, X1 = A-B-i(C-D), X3 = A-B+i(C-D).
template <class T>
struct TQuad {
    T r[4], i[4];
};
template <class T>
TQuad<T> QuadButterfly(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di) noexcept
{
    const T s0r = ar + br, s0i = ai + bi, s1r = ar - br, s1i = ai - bi;
    const T s2r = cr + dr, s2i = ci + di, s3r = cr - dr, s3i = ci - di;
    return {{s0r + s2r, s1r + s3i, s0r - s2r, s1r - s3i}, {s0i + s2i, s1i - s3r, s0i - s2i, s1i + s3r}};
}

// Rows of four vectors become columns: lane t of every row, stored at Dest[t].
void StoreTransposed(const V4 (&x)[4], float* const (&aDest)[4]) noexcept
{
    const V4 t0 = __builtin_shufflevector(x[0], x[1], 0, 4, 1, 5);
    const V4 t1 = __builtin_shufflevector(x[0], x[1], 2, 6, 3, 7);
    const V4 t2 = __builtin_shufflevector(x[2], x[3], 0, 4, 1, 5);
    const V4 t3 = __builtin_shufflevector(x[2], x[3], 2, 6, 3, 7);
    Store(aDest[0], __builtin_shufflevector(t0, t2, 0, 1, 4, 5));
    Store(aDest[1], __builtin_shufflevector(t0, t2, 2, 3, 6, 7));
    Store(aDest[2], __builtin_shufflevector(t1, t3, 0, 1, 4, 5));
    Store(aDest[3], __builtin_shufflevector(t1, t3, 2, 3, 6, 7));
}

int Log2(int n) noexcept
{
    int l = 0;
    while ((1 << l) < n)
        ++l;
    return l;
}

int Reverse(int x, int aBits) noexcept
{
    int r = 0;
    for (int b = 0; b < aBits; ++b, x >>= 1)
        r = (r << 1) | (x & 1);
    return r;
}

// Combines four blocks of H points into one of 4H: A, B, C, D are the transforms of the samples
// 4n, 4n+2, 4n+1 and 4n+3 of the block. tw: w^j, w^2j, w^3j (re rows, then im rows), w = e^(-2 pi i / 4H).
template <class T>
ARV_KERNEL void Radix4Pass(float* re, float* im, int m, int h, const float* tw) noexcept
{
    const int row = h + Pad;
    const float* w1r = tw;
    const float* w1i = tw + row;
    const float* w2r = tw + 2 * row;
    const float* w2i = tw + 3 * row;
    const float* w3r = tw + 4 * row;
    const float* w3i = tw + 5 * row;
    for (int g = 0; g < m; g += 4 * h) {
        float* r0 = re + g;
        float* r1 = r0 + h;
        float* r2 = r1 + h;
        float* r3 = r2 + h;
        float* i0 = im + g;
        float* i1 = i0 + h;
        float* i2 = i1 + h;
        float* i3 = i2 + h;
        for (int j = 0; j < h; j += Width<T>) {
            const T ar = Load<T>(r0 + j), ai = Load<T>(i0 + j);
            const T Br = Load<T>(r1 + j), Bi = Load<T>(i1 + j);
            const T Cr = Load<T>(r2 + j), Ci = Load<T>(i2 + j);
            const T Dr = Load<T>(r3 + j), Di = Load<T>(i3 + j);
            const T c1 = Load<T>(w1r + j), s1 = Load<T>(w1i + j);
            const T c2 = Load<T>(w2r + j), s2 = Load<T>(w2i + j);
            const T c3 = Load<T>(w3r + j), s3 = Load<T>(w3i + j);
            const T br = Br * c2 - Bi * s2, bi = Br * s2 + Bi * c2;
            const T cr = Cr * c1 - Ci * s1, ci = Cr * s1 + Ci * c1;
            const T dr = Dr * c3 - Di * s3, di = Dr * s3 + Di * c3;
            const T s0r = ar + br, s0i = ai + bi;
            const T s1r = ar - br, s1i = ai - bi;
            const T s2r = cr + dr, s2i = ci + di;
            const T s3r = cr - dr, s3i = ci - di;
            Store(r0 + j, s0r + s2r);
            Store(i0 + j, s0i + s2i);
            Store(r2 + j, s0r - s2r);
            Store(i2 + j, s0i - s2i);
            Store(r1 + j, s1r + s3i);   // s1 - i s3
            Store(i1 + j, s1i - s3r);
            Store(r3 + j, s1r - s3i);   // s1 + i s3
            Store(i3 + j, s1i + s3r);
        }
    }
}

// The last pass of an odd power of two: two blocks of H points into one of 2H = the whole size.
template <class T>
ARV_KERNEL void Radix2Pass(float* re, float* im, int h, const float* tw) noexcept
{
    const float* wr = tw;
    const float* wi = tw + h + Pad;
    for (int j = 0; j < h; j += Width<T>) {
        const T er = Load<T>(re + j), ei = Load<T>(im + j);
        const T Or = Load<T>(re + h + j), Oi = Load<T>(im + h + j);
        const T c = Load<T>(wr + j), s = Load<T>(wi + j);
        const T tr = Or * c - Oi * s, ti = Or * s + Oi * c;
        Store(re + j, er + tr);
        Store(im + j, ei + ti);
        Store(re + h + j, er - tr);
        Store(im + h + j, ei - ti);
    }
}

// The passes after the first: radix-4 from blocks of 4 on, then radix-2 for an odd power of two.
// Wide vectors serve where a block is at least that wide.
template <class TWide>
ARV_KERNEL void AllPasses(float* re, float* im, int m, const float* aTw4, const float* aTw2) noexcept
{
    int h = m >= 4 ? 4 : 1;
    for (; 4 * h <= m; h *= 4) {
        if (h >= Width<TWide>)
            Radix4Pass<TWide>(re, im, m, h, aTw4);
        else
            Radix4Pass<V4>(re, im, m, h, aTw4);   // h >= 4 here
        aTw4 += 6 * (h + Pad);
    }
    if (h < m) {
        if (h >= Width<TWide>)
            Radix2Pass<TWide>(re, im, h, aTw2);
        else if (h >= Width<V4>)
            Radix2Pass<V4>(re, im, h, aTw2);
        else
            Radix2Pass<float>(re, im, h, aTw2);
    }
}

void PassesPortable(float* re, float* im, int m, const float* aTw4, const float* aTw2) noexcept
{
    AllPasses<V4>(re, im, m, aTw4, aTw2);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight floats a step where the processor has AVX2, chosen once per plan.
[[gnu::target("avx2")]] void PassesAvx2(float* re, float* im, int m, const float* aTw4, const float* aTw2) noexcept
{
    AllPasses<V8>(re, im, m, aTw4, aTw2);
}
#else
void PassesAvx2(float* re, float* im, int m, const float* tw4, const float* tw2) noexcept
{
    AllPasses<V4>(re, im, m, tw4, tw2);
}
#endif

}   // namespace

TFftPlan::TFftPlan(int aPoints) : points(aPoints < 1 ? 1 : aPoints)
{
    const int m = points;
    work.assign(size_t(2 * m + Pad), 0.0f);
    re = work.data();
    im = work.data() + m + Pad;

    // First pass (m >= 4): the points q, q + m/2, q + m/4, q + 3m/4 form the group of four at
    // 4 g, g being q bit-reversed over the remaining bits, so the bit-reversal happens while loading.
    if (m >= 4) {
        quadTarget.resize(size_t(m / 4));
        const int bits = Log2(m) - 2;
        for (int q = 0; q < m / 4; ++q)
            quadTarget[size_t(q)] = Reverse(q, bits);
    }

    int h = m >= 4 ? 4 : 1;
    for (; 4 * h <= m; h *= 4) {
        const size_t at = twiddles4.size(), row = size_t(h + Pad);
        twiddles4.resize(at + 6 * row);
        for (int j = 0; j < h; ++j) {
            for (size_t p = 1; p <= 3; ++p) {
                const double a = -2.0 * std::numbers::pi * double(int(p) * j) / double(4 * h);
                twiddles4[at + (2 * p - 2) * row + size_t(j)] = float(std::cos(a));
                twiddles4[at + (2 * p - 1) * row + size_t(j)] = float(std::sin(a));
            }
        }
    }
    if (h < m) {
        twiddles2.resize(size_t(2 * h + Pad));
        for (int j = 0; j < h; ++j) {
            const double a = -2.0 * std::numbers::pi * double(j) / double(m);
            twiddles2[size_t(j)] = float(std::cos(a));
            twiddles2[size_t(h + Pad + j)] = float(std::sin(a));
        }
    }

    const int halfCount = m / 2 + 1;
    realTwiddles.resize(size_t(2 * halfCount));
    for (int k = 0; k < halfCount; ++k) {
        const double a = std::numbers::pi * double(k) / double(m);
        realTwiddles[size_t(k)] = float(std::cos(a));
        realTwiddles[size_t(halfCount + k)] = float(std::sin(a));
    }
    cosineTwiddles.resize(size_t(2 * (m + 1)));
    for (int k = 0; k <= m; ++k) {
        const double a = std::numbers::pi * double(k) / double(4 * m);
        cosineTwiddles[size_t(k)] = float(std::cos(a));
        cosineTwiddles[size_t(m + 1 + k)] = float(std::sin(a));
    }
    scratch.assign(size_t(2 * m), 0.0f);
    wide = HaveAvx2();
}

void TFftPlan::Run(const float* aSource, int aSign) noexcept
{
    const int m = points;
    // Sign +1 runs the e^(-i...) core on the swapped parts: real parts are read from the odd
    // places and imaginary parts from the even ones.
    swapped = aSign > 0;
    const int ro = swapped ? 1 : 0, io = 1 - ro;
    if (m < 4) {
        for (int k = 0; k < m; ++k) {   // bit reversal of at most one bit is the identity
            re[k] = aSource[2 * k + ro];
            im[k] = aSource[2 * k + io];
        }
    } else if (m < 16) {
        for (int q = 0; q < m / 4; ++q) {
            const float* a = aSource + 2 * q;
            const float* b = a + m;           // q + m/2
            const float* c = a + m / 2;       // q + m/4
            const float* d = a + 3 * m / 2;   // q + 3m/4
            const TQuad<float> x = QuadButterfly(a[ro], a[io], b[ro], b[io], c[ro], c[io], d[ro], d[io]);
            const int g = 4 * quadTarget[size_t(q)];
            for (int t = 0; t < 4; ++t) {
                re[g + t] = x.r[t];
                im[g + t] = x.i[t];
            }
        }
    } else {
        // Four neighbouring q at a time: contiguous loads, one transpose to the four targets.
        for (int q = 0; q < m / 4; q += 4) {
            V4 ar, ai, br, bi, cr, ci, dr, di;
            Deinterleave(aSource + 2 * q, ar, ai);
            Deinterleave(aSource + 2 * q + m, br, bi);
            Deinterleave(aSource + 2 * q + m / 2, cr, ci);
            Deinterleave(aSource + 2 * q + 3 * m / 2, dr, di);
            const TQuad<V4> x =
                swapped ? QuadButterfly(ai, ar, bi, br, ci, cr, di, dr) : QuadButterfly(ar, ai, br, bi, cr, ci, dr, di);
            const int32_t* g = quadTarget.data() + q;
            float* const rd[4] = {re + 4 * g[0], re + 4 * g[1], re + 4 * g[2], re + 4 * g[3]};
            float* const id[4] = {im + 4 * g[0], im + 4 * g[1], im + 4 * g[2], im + 4 * g[3]};
            StoreTransposed(x.r, rd);
            StoreTransposed(x.i, id);
        }
    }
    Passes();
}

void TFftPlan::Passes() noexcept
{
    (wide ? PassesAvx2 : PassesPortable)(re, im, points, twiddles4.data(), twiddles2.data());
}

void TFftPlan::Complex(float* aData, int aSign) noexcept
{
    Run(aData, aSign);
    const float* r = ResultRe().data();
    const float* i = ResultIm().data();
    int k = 0;
    for (; k + 4 <= points; k += 4)
        Interleave(aData + 2 * k, Load<V4>(r + k), Load<V4>(i + k));
    for (; k < points; ++k) {
        aData[2 * k] = r[k];
        aData[2 * k + 1] = i[k];
    }
}

namespace {

// The real transform's split of z (the n reals as n/2 complex points) into the spectra E of the
// even and O of the odd samples, X[k] = E[k] + e^(2 pi i k / n) O[k], for the pairs k, m - k.
// One body for four pairs in vectors (m - k descending in the lanes) and for single pairs.
template <class T>
struct TPair {
    T kr, ki, jr, ji;
};
template <class T>
TPair<T> SplitPair(T aZkr, T aZki, T aZjr, T aZji, T c, T s) noexcept
{
    const T half = T{} + 0.5f;
    const T er = half * (aZkr + aZjr), ei = half * (aZki - aZji);
    const T orr = half * (aZki + aZji), oi = half * (aZjr - aZkr);
    const T tr = c * orr - s * oi, ti = c * oi + s * orr;
    return {er + tr, ei + ti, er - tr, ti - ei};
}
// The inverse: z[k] and z[m - k] from X[k] and X[m - k].
template <class T>
TPair<T> JoinPair(T p, T q, T r, T t, T c, T s) noexcept
{
    const T half = T{} + 0.5f;
    const T er = half * (p + r), ei = half * (q - t);
    const T dr = half * (p - r), di = half * (q + t);
    const T orr = dr * c + di * s, oi = di * c - dr * s;
    return {er - oi, ei + orr, er + oi, orr - ei};
}

}   // namespace

void TFftPlan::Real(float* aData, int aSign) noexcept
{
    const int m = points;
    const int halfCount = m / 2 + 1;
    const float* cs = realTwiddles.data();
    const float* sn = realTwiddles.data() + halfCount;
    int k = 1;
    if (aSign > 0) {
        Run(aData, +1);
        const float* zr = ResultRe().data();
        const float* zi = ResultIm().data();
        aData[0] = zr[0] + zi[0];
        aData[1] = zr[0] - zi[0];
        for (; k + 4 <= m / 2; k += 4) {
            const int j = m - k - 3;
            const TPair<V4> x = SplitPair(Load<V4>(zr + k), Load<V4>(zi + k), Reversed(Load<V4>(zr + j)),
                                          Reversed(Load<V4>(zi + j)), Load<V4>(cs + k), Load<V4>(sn + k));
            Interleave(aData + 2 * k, x.kr, x.ki);
            Interleave(aData + 2 * j, Reversed(x.jr), Reversed(x.ji));
        }
        for (; k <= m / 2; ++k) {
            const int j = m - k;
            const TPair<float> x = SplitPair(zr[k], zi[k], zr[j], zi[j], cs[k], sn[k]);
            aData[2 * k] = x.kr;
            aData[2 * k + 1] = x.ki;
            aData[2 * j] = x.jr;
            aData[2 * j + 1] = x.ji;
        }
    } else {
        // The inverse halves X[0] and X[n/2] before combining; the inverse complex transform then
        // gives m z = n/2 times the original values.
        const float x0 = aData[0], xm = aData[1];
        aData[0] = 0.5f * (x0 + xm);
        aData[1] = 0.5f * (x0 - xm);
        for (; k + 4 <= m / 2; k += 4) {
            const int j = m - k - 3;
            V4 p, q, r, t;
            Deinterleave(aData + 2 * k, p, q);
            Deinterleave(aData + 2 * j, r, t);
            const TPair<V4> z = JoinPair(p, q, Reversed(r), Reversed(t), Load<V4>(cs + k), Load<V4>(sn + k));
            Interleave(aData + 2 * k, z.kr, z.ki);
            Interleave(aData + 2 * j, Reversed(z.jr), Reversed(z.ji));
        }
        for (; k <= m / 2; ++k) {
            const int j = m - k;
            const TPair<float> z =
                JoinPair(aData[2 * k], aData[2 * k + 1], aData[2 * j], aData[2 * j + 1], cs[k], sn[k]);
            aData[2 * k] = z.kr;
            aData[2 * k + 1] = z.ki;
            aData[2 * j] = z.jr;
            aData[2 * j + 1] = z.ji;
        }
        Complex(aData, -1);
    }
}

void TFftPlan::Cosine(float* aData, int aSign) noexcept
{
    // Through a real transform of the reordered input (even samples forward, odd ones backward).
    const int n = 2 * points;
    const int half = points;
    const float* cs = cosineTwiddles.data();
    const float* sn = cosineTwiddles.data() + points + 1;
    float* v = scratch.data();
    if (aSign > 0) {
        for (int i = 0; i < half; ++i) {
            v[i] = aData[2 * i];
            v[n - 1 - i] = aData[2 * i + 1];
        }
        Real(v, +1);
        aData[0] = v[0];
        aData[half] = v[1] * cs[half];
        for (int k = 1; k < half; ++k) {
            const float a = v[2 * k], b = v[2 * k + 1];
            aData[k] = a * cs[k] - b * sn[k];
            aData[n - k] = a * sn[k] + b * cs[k];
        }
    } else {
        v[0] = aData[0];
        v[1] = aData[half] * float(std::numbers::sqrt2);
        for (int k = 1; k < half; ++k) {
            const float y = aData[k], z = aData[n - k];
            v[2 * k] = cs[k] * y + sn[k] * z;
            v[2 * k + 1] = cs[k] * z - sn[k] * y;
        }
        Real(v, -1);
        for (int i = 0; i < half; ++i) {
            aData[2 * i] = v[i];
            aData[2 * i + 1] = v[n - 1 - i];
        }
    }
}

// The file may share a compile unit with others: the macro and the silenced warning end here.
#undef ARV_KERNEL
#pragma GCC diagnostic pop
