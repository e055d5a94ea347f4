#include "platform/text.h"

#include "platform/germanorder.h"

#include <array>

namespace riz {
namespace {

// Unicode code points of the bytes 0x80..0x9F. Undefined bytes keep their C1 control code.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t ByteToCodePoint(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F)
        return kHigh[b - 0x80];
    return b;
}

char CodePointToByte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

unsigned char UpperByte(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 32;
    switch (c) {
    case 0x9A:
        return 0x8A; // š
    case 0x9C:
        return 0x8C; // œ
    case 0x9E:
        return 0x8E; // ž
    case 0xFF:
        return 0x9F; // ÿ
    default:
        return c;
    }
}

unsigned char LowerByte(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32;
    switch (c) {
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8E:
        return 0x9E;
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

} // namespace

std::string Cp1252ToUtf8(const std::string& cp1252)
{
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 8);
    for (unsigned char b : cp1252)
        AppendUtf8(out, ByteToCodePoint(b));
    return out;
}

std::string Utf8ToCp1252(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out += '?';
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n) {
                ok = false;
                break;
            }
            unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out += CodePointToByte(cp);
        i += extra + 1;
    }
    return out;
}

QString ToQString(std::string_view cp1252)
{
    // Written in place: lists of thousands of rows convert every cell, many of them empty.
    if (cp1252.empty())
        return QString();
    QString s(static_cast<qsizetype>(cp1252.size()), Qt::Uninitialized);
    QChar* out = s.data();
    for (unsigned char b : cp1252)
        *out++ = QChar(static_cast<char16_t>(ByteToCodePoint(b)));
    return s;
}

std::string FromQString(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += '?';
            ++i;
            continue;
        }
        out += CodePointToByte(ch.unicode());
    }
    return out;
}

std::string AnsiUpperCase(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
    return out;
}

std::string AnsiLowerCase(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(LowerByte(static_cast<unsigned char>(c)));
    return out;
}

int AnsiCompareText(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = UpperByte(static_cast<unsigned char>(a[i]));
        unsigned char y = UpperByte(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

// One letter of a text as the German order sees it: up to two base letters (upper case) and
// whether the letter carried a mark.
struct TBaseLetters
{
    char First = 0;
    char Second = 0;
    bool Marked = false;
};

TBaseLetters BaseLetters(unsigned char c)
{
    // Windows-1252 0xC0 .. 0xFF: the base letter of each, upper case ('*' for the two signs).
    static const char kLatin1[] =
        "AAAAAA*CEEEEIIIIDNOOOOO*OUUUUYT*AAAAAA*CEEEEIIIIDNOOOOO*OUUUUYTY";
    if (c < 0x80)
        return {static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c), 0, false};
    switch (c) {
    case 0x8A:
    case 0x9A:
        return {'S', 0, true}; // Š š
    case 0x8E:
    case 0x9E:
        return {'Z', 0, true}; // Ž ž
    case 0x8C:
    case 0x9C:
        return {'O', 'E', true}; // Œ œ
    case 0x9F:
        return {'Y', 0, true}; // Ÿ
    case 0xC6:
    case 0xE6:
        return {'A', 'E', true}; // Æ æ
    case 0xDE:
    case 0xFE:
        return {'T', 'H', true}; // Þ þ
    case 0xDF:
        return {'S', 'S', true}; // ß
    default:
        break;
    }
    if (c >= 0xC0 && kLatin1[c - 0xC0] != '*')
        return {kLatin1[c - 0xC0], 0, true};
    return {static_cast<char>(c), 0, false};
}

// The base letters of a text one after the other, with the marks of the letters they came from.
class TBaseReader
{
public:
    explicit TBaseReader(const std::string& text) : m_text(text) {}
    bool Next(char& letter, bool& marked)
    {
        if (m_pending) {
            letter = m_pending;
            marked = true;
            m_pending = 0;
            return true;
        }
        if (m_pos >= m_text.size())
            return false;
        const TBaseLetters b = BaseLetters(static_cast<unsigned char>(m_text[m_pos++]));
        letter = b.First;
        marked = b.Marked;
        m_pending = b.Second;
        return true;
    }

private:
    const std::string& m_text;
    std::size_t m_pos = 0;
    char m_pending = 0;
};

} // namespace

int CompareGermanText(const std::string& a, const std::string& b)
{
    TBaseReader x(a), y(b);
    int marks = 0; // the first difference of marks, for names with the same base letters
    for (;;) {
        char cx = 0, cy = 0;
        bool mx = false, my = false;
        const bool hx = x.Next(cx, mx);
        const bool hy = y.Next(cy, my);
        if (!hx || !hy) {
            if (hx != hy)
                return hx ? 1 : -1;
            break;
        }
        if (cx != cy)
            return static_cast<unsigned char>(cx) < static_cast<unsigned char>(cy) ? -1 : 1;
        if (marks == 0 && mx != my)
            marks = mx ? 1 : -1;
    }
    if (marks != 0)
        return marks;
    if (const int c = AnsiCompareText(a, b))
        return c;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool AnsiSameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

std::string Trim(const std::string& text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

} // namespace riz
