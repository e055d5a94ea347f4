#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace riz::scan {

// The first backslash in [p, end), or end. Coded texts have one every few bytes (every cell
// and parameter ends in an escape pair), where a call of memchr costs more than the search.
inline const char* FindBackslash(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i bs = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, bs));
        if (mask)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\\')
        ++p;
    return p;
}

// The first byte a coded value treats specially ("\", "<" or ">") in [p, end), or end.
inline const char* FindSpecial(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i bs = _mm_set1_epi8('\\');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(
            _mm_cmpeq_epi8(v, bs), _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\\' && *p != '<' && *p != '>')
        ++p;
    return p;
}

// The first backslash in [p, end) that is followed by second, or end. Which of them starts an
// escape pair is the caller's to tell (see EscapeStarts).
inline const char* FindPair(const char* p, const char* end, char second)
{
#if defined(__SSE2__)
    const __m128i bs = _mm_set1_epi8('\\');
    const __m128i sc = _mm_set1_epi8(second);
    while (end - p >= 17) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const int mask =
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, bs), _mm_cmpeq_epi8(w, sc)));
        if (mask)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (end - p >= 2 && !(p[0] == '\\' && p[1] == second))
        ++p;
    return end - p >= 2 ? p : end;
}

// Whether the backslash at bs starts an escape pair, in a text whose pairs begin at begin (a
// pair boundary at or before bs): it does when the run of backslashes that ends at bs is of
// odd length, counted back no further than begin.
inline bool EscapeStarts(const char* begin, const char* bs)
{
    const char* q = bs;
    while (q > begin && q[-1] == '\\')
        --q;
    return ((bs - q) & 1) == 0;
}

} // namespace riz::scan
