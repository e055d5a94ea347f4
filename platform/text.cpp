#include "platform/text.h"

#include "platform/germanorder.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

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

bool ToByte(char32_t cp, char& out)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = static_cast<char>(cp);
        return true;
    }
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

char CodePointToByte(char32_t cp)
{
    char b = '?';
    ToByte(cp, b);
    return b;
}

// The closest forms that Unicode's decompositions do not give: letters with a stroke or a bar,
// the dotless i, Hungarian ő ű (the code page's ö ü), apostrophes written as modifier letters,
// quotes, dashes and a few signs with a plain form. `To` is Windows-1252.
struct TFold
{
    char16_t From;
    const char* To;
};
constexpr TFold kFolds[] = {
    {0x0110, "D"},  {0x0111, "d"},    {0x0126, "H"},    {0x0127, "h"},    {0x0131, "i"},
    {0x0138, "k"},  {0x013F, "L"},    {0x0140, "l"},    {0x0141, "L"},    {0x0142, "l"},
    {0x0149, "'n"}, {0x014A, "N"},    {0x014B, "n"},    {0x0150, "\xD6"}, {0x0151, "\xF6"},
    {0x0166, "T"},  {0x0167, "t"},    {0x0170, "\xDC"}, {0x0171, "\xFC"}, {0x0180, "b"},
    {0x0181, "B"},  {0x018A, "D"},    {0x018E, "E"},    {0x018F, "E"},    {0x0190, "E"},
    {0x0197, "I"},  {0x0198, "K"},    {0x0199, "k"},    {0x01B5, "Z"},    {0x01B6, "z"},
    {0x01DD, "e"},  {0x01E4, "G"},    {0x01E5, "g"},    {0x0253, "b"},    {0x0257, "d"},
    {0x0259, "e"},  {0x025B, "e"},    {0x0268, "i"},    {0x02B9, "'"},    {0x02BA, "\""},
    {0x02BB, "'"},  {0x02BC, "'"},    {0x02BD, "'"},    {0x02C8, "'"},    {0x1E9E, "SS"},
    {0x2010, "-"},  {0x2011, "-"},    {0x2012, "-"},    {0x2015, "-"},    {0x201B, "'"},
    {0x201F, "\""}, {0x2023, "\x95"}, {0x2028, " "},    {0x2029, " "},    {0x2032, "'"},
    {0x2033, "\""}, {0x2035, "'"},    {0x2036, "\""},   {0x2043, "-"},    {0x2044, "/"},
    {0x2212, "-"},  {0x2215, "/"},    {0x2248, "~"},    {0x2260, "!="},   {0x2264, "<="},
    {0x2265, ">="}, {0x275B, "'"},    {0x275C, "'"},    {0x275D, "\""},   {0x275E, "\""},
    {0xFFFD, "?"},
};

// Cyrillic and Greek as passports spell them (ICAO 9303): а..я, ѐ..џ, α..ω.
constexpr const char* kCyrillic[32] = {
    "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "i",    "k",  "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "ie", "y", "",  "e", "iu", "ia"};
constexpr const char* kCyrillicMore[16] = {"e", "e",  "d",  "g", "ie", "dz", "i", "i",
                                           "j", "lj", "nj", "c", "k",  "i",  "u", "dz"};
constexpr const char* kGreek[25] = {"a", "v", "g", "d", "e",  "z",  "i", "th", "i",
                                    "k", "l", "m", "n", "x",  "o",  "p", "r",  "s",
                                    "s", "t", "y", "f", "ch", "ps", "o"};

bool Fold(char32_t c, std::string& out)
{
    const auto spelled = [&out](const char* text, bool capital) {
        out = text;
        if (capital && !out.empty() && out[0] >= 'a' && out[0] <= 'z')
            out[0] = static_cast<char>(out[0] - 32);
        return true;
    };
    if (c >= 0x0410 && c <= 0x042F)
        return spelled(kCyrillic[c - 0x0410], true);
    if (c >= 0x0430 && c <= 0x044F)
        return spelled(kCyrillic[c - 0x0430], false);
    if (c >= 0x0400 && c <= 0x040F)
        return spelled(kCyrillicMore[c - 0x0400], true);
    if (c >= 0x0450 && c <= 0x045F)
        return spelled(kCyrillicMore[c - 0x0450], false);
    if (c == 0x0490 || c == 0x0491)
        return spelled("g", c == 0x0490);
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2)
        return spelled(kGreek[c - 0x0391], true);
    if (c >= 0x03B1 && c <= 0x03C9)
        return spelled(kGreek[c - 0x03B1], false);
    for (const TFold& f : kFolds)
        if (f.From == c) {
            out = f.To;
            return true;
        }
    return false;
}

bool IsMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

bool IsLetter(QChar::Category category)
{
    return category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
}

// A base character with as many of its accents as one character of the code page holds:
// "ễ" (e, circumflex, tilde) gives "ê", "ą" gives "a". `all` tells whether every accent stayed.
bool Compose(char32_t base, const std::vector<char32_t>& marks, char& out, bool& all)
{
    const size_t n = std::min<size_t>(marks.size(), 4);
    for (int size = static_cast<int>(n); size >= 0; --size)
        for (unsigned mask = 0; mask < (1u << n); ++mask) {
            if (std::popcount(mask) != size)
                continue;
            std::u32string chars(1, base);
            for (size_t i = 0; i < n; ++i)
                if (mask & (1u << i))
                    chars += marks[i];
            const QString composed =
                QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()))
                    .normalized(QString::NormalizationForm_C);
            if (composed.size() == 1 && ToByte(composed.at(0).unicode(), out)) {
                all = static_cast<size_t>(size) == marks.size();
                return true;
            }
        }
    return false;
}

// The closest form of a character the code page lacks; false when it has none.
bool ClosestForm(char32_t c, std::string& out)
{
    if (Fold(c, out))
        return true;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Separator_Space) {
        out = " ";
        return true;
    }
    if (category == QChar::Number_DecimalDigit && QChar::digitValue(c) >= 0) {
        out.assign(1, static_cast<char>('0' + QChar::digitValue(c)));
        return true;
    }
    // The compatibility decomposition: accents apart from their letters, ligatures and
    // circled, full-width or superscript forms as their plain letters and digits.
    const QList<uint> parts =
        QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4();
    if (parts.size() == 1 && parts[0] == c)
        return false;
    // An accent dropped from a letter keeps the letter; from a sign ("≠" is "=" with a
    // stroke) it would say something else.
    const bool letter = IsLetter(category);
    std::string form;
    for (qsizetype i = 0; i < parts.size();) {
        const char32_t base = parts[i++];
        if (IsMark(base))
            return false;
        std::vector<char32_t> marks;
        while (i < parts.size() && IsMark(parts[i]))
            marks.push_back(parts[i++]);
        char byte = 0;
        bool all = false;
        std::string folded;
        if (Compose(base, marks, byte, all)) {
            if (!all && !letter)
                return false;
            form += byte;
        } else if (Fold(base, folded)) {
            if (!marks.empty() && !letter)
                return false;
            form += folded;
        } else {
            return false;
        }
    }
    out = form;
    return true;
}

enum class TFate
{
    Kept,     // the code page holds it
    Replaced, // by its closest form
    Unknown,  // a letter or digit without any: "?"
    Dropped,  // a symbol, an emoji
    Hidden,   // an accent without its letter, a joiner, a variation selector: goes unnamed
};

TFate FateOf(char32_t c, std::string& form)
{
    char byte = 0;
    if (ToByte(c, byte)) {
        form.assign(1, byte);
        return TFate::Kept;
    }
    if (ClosestForm(c, form))
        return TFate::Replaced;
    form = "?";
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
        return TFate::Hidden;
    case QChar::Other_Surrogate: // half of a pair: broken text, as an invalid byte
        return TFate::Unknown;
    default:
        return IsLetter(QChar::category(c)) || (QChar::category(c) >= QChar::Number_DecimalDigit &&
                                                QChar::category(c) <= QChar::Number_Other)
                   ? TFate::Unknown
                   : TFate::Dropped;
    }
}

TCp1252Fit FitComposed(const QString& text)
{
    TCp1252Fit fit;
    fit.Text.reserve(static_cast<size_t>(text.size()));
    const auto note = [&fit](const QString& from, const std::string& to, bool lost) {
        for (const TCp1252Change& c : fit.Changes)
            if (c.From == from && c.To == to)
                return;
        fit.Changes.push_back({from, to, lost});
    };
    // Dropped characters in a row are one change: an emoji with its joiners and modifiers.
    QString dropped;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        const QString piece = text.mid(i, length);
        i += length;
        std::string form;
        const TFate fate = FateOf(c, form);
        if (fate == TFate::Dropped || (fate == TFate::Hidden && !dropped.isEmpty())) {
            dropped += piece;
            continue;
        }
        if (!dropped.isEmpty()) {
            note(dropped, std::string(), true);
            dropped.clear();
        }
        if (fate == TFate::Hidden)
            continue;
        fit.Text += form;
        if (fate != TFate::Kept)
            note(piece, form, fate == TFate::Unknown);
    }
    if (!dropped.isEmpty())
        note(dropped, std::string(), true);
    return fit;
}

// UTF-8 as code points; a byte that starts no valid sequence is U+FFFD.
template <typename F> void DecodeUtf8(std::string_view utf8, F&& take)
{
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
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
            take(char32_t(0xFFFD));
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n) {
                ok = false;
                break;
            }
            const unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            take(char32_t(0xFFFD));
            ++i;
            continue;
        }
        take(cp);
        i += extra + 1;
    }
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

bool TCp1252Fit::LostSomething() const
{
    return std::any_of(Changes.begin(), Changes.end(),
                       [](const TCp1252Change& c) { return c.Lost; });
}

QStringList CharactersSentAsQuestionMarks(QStringView text)
{
    QStringList unknown;
    for (const TCp1252Change& c : FitToCp1252(text).Changes)
        if (c.Lost && c.To == "?")
            unknown << c.From;
    return unknown;
}

TCp1252Fit FitToCp1252(QStringView text)
{
    // Composed first: "e" followed by a combining acute is the code page's "é".
    return FitComposed(text.toString().normalized(QString::NormalizationForm_C));
}

TCp1252Fit FitUtf8ToCp1252(std::string_view utf8)
{
    // Byte by byte while the code page holds every character (nearly always).
    TCp1252Fit fit;
    fit.Text.reserve(utf8.size());
    bool outside = false;
    DecodeUtf8(utf8, [&fit, &outside](char32_t cp) {
        char byte = '?';
        if (cp != 0xFFFD && !ToByte(cp, byte))
            outside = true;
        fit.Text += byte;
    });
    if (!outside)
        return fit;
    QString text;
    text.reserve(static_cast<qsizetype>(utf8.size()));
    DecodeUtf8(utf8, [&text](char32_t cp) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        text += QString::fromUcs4(&cp, 1);
    });
    return FitToCp1252(text);
}

std::string Utf8ToCp1252(const std::string& utf8)
{
    return FitUtf8ToCp1252(utf8).Text;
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
    for (const QChar ch : text) {
        char byte = 0;
        if (!ToByte(ch.unicode(), byte))
            return FitToCp1252(text).Text;
        out += byte;
    }
    return out;
}

std::string PasswordFromQString(const QString& text)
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

namespace {

// The base letters of a text in upper case; with spelt, the German umlauts as "AE", "OE", "UE".
std::string SearchForm(const std::string& text, bool spelt)
{
    std::string out;
    out.reserve(text.size() + 4);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const TBaseLetters b = BaseLetters(c);
        out += b.First;
        if (b.Second)
            out += b.Second;
        else if (spelt &&
                 (c == 0xC4 || c == 0xE4 || c == 0xD6 || c == 0xF6 || c == 0xDC || c == 0xFC))
            out += 'E';
    }
    return out;
}

} // namespace

bool GermanSearchMatch(const std::string& name, const std::string& typed, bool atStart)
{
    if (typed.empty())
        return true;
    // What was typed in its plain letters: "mü" and "mu" look for the same.
    const std::string want = SearchForm(typed, false);
    const std::string spelt = SearchForm(typed, true);
    for (const std::string& form : {SearchForm(name, false), SearchForm(name, true)}) {
        for (const std::string* w : {&want, &spelt}) {
            const std::size_t at = form.find(*w);
            if (at != std::string::npos && (!atStart || at == 0))
                return true;
        }
    }
    return false;
}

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
