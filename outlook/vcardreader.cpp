/*
 * Turns vCard text into import contacts in two passes. SplitVCards walks the whole text once with
 * TLineWalker and records only the byte span of each card, from BEGIN to END.
 * TVCardFileSource::Open keeps the text and these spans, and Item reads a single card on demand
 * through ReadVCard. ReadVCard first finds the VERSION line, then joins folded and
 * quoted-printable physical lines into logical lines and hands each one to SplitLine, which
 * classifies the property and, where needed, its parameters. Values are decoded from
 * quoted-printable, converted to UTF-8 and unescaped before they fill the contact.
 */
#include "outlook/vcardreader.h"

#include "platform/strings.h"
#include "platform/text.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace riz {
namespace {

// Folds only ASCII A-Z. Every other byte, including UTF-8 lead and continuation bytes, passes
// through unchanged, so comparisons never depend on the C locale.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive equality for ASCII keywords. The lengths must match first, so "TEL" never
// equals "TELX".
bool SameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool StartsWithAscii(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameAscii(text.substr(0, prefix.size()), prefix);
}

// Only space and tab count as blanks, since CR and LF are already removed by TLineWalker.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The physical lines of a text, without their CR LF or LF (a CR alone was made a LF before,
// NormaliseLineEnds).
class TLineWalker
{
public:
    explicit TLineWalker(std::string_view text) : m_text(text) {}
    // Yields the next line and its starting offset, and returns false once m_pos reaches the end.
    // A last line without an LF is still returned, and its trailing CR is dropped too. Example:
    // "A\r\nB" gives "A" at 0, then "B" at 3.
    bool Next(std::string_view& line, std::size_t& start)
    {
        if (m_pos >= m_text.size())
            return false;
        start = m_pos;
        const char* base = m_text.data();
        const void* lf = std::memchr(base + m_pos, '\n', m_text.size() - m_pos);
        std::size_t end =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : m_text.size();
        const std::size_t next = lf ? end + 1 : end;
        if (end > m_pos && base[end - 1] == '\r')
            --end;
        line = m_text.substr(m_pos, end - m_pos);
        m_pos = next;
        return true;
    }
    // The offset just past the line most recently returned, including its LF; SplitVCards uses it
    // as the end of a card.
    std::size_t Position() const { return m_pos; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

bool IsBeginLine(std::string_view line)
{
    return SameAscii(TrimBlanks(line), "BEGIN:VCARD");
}

bool IsEndLine(std::string_view line)
{
    return SameAscii(TrimBlanks(line), "END:VCARD");
}

// Strict check: it rejects stray continuation bytes, truncated sequences, overlong forms such as
// 0xC0 0x80, surrogates D800-DFFF and code points above 10FFFF. Text that passes can therefore be
// kept without conversion.
bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned int cp = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must be below n.
        if (i + static_cast<std::size_t>(extra) >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An "=" followed by two hex digits becomes one byte, so "caf=E9" gives c, a, f and the byte E9.
// An "=" followed by anything else is kept as it is. The output never grows beyond the input.
std::string DecodeQuotedPrintable(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Two characters must follow the "=", so "=4" at the end is copied literally.
        if (s[i] == '=' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]);
            const int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        if (s[i] == '=' && i + 1 == s.size())
            break; // a soft line break left at the end
        out.push_back(s[i]);
    }
    return out;
}

// The bytes of a value as UTF-8: in its CHARSET when one is named, else as UTF-8 when they are
// valid UTF-8, else as Windows-1252 (the code page of the old desktop exports).
std::string ConvertToUtf8(std::string_view bytes, std::string_view charset)
{
    // A named charset wins over detection. An explicit UTF-8 falls through to the validity check,
    // so invalid bytes labelled UTF-8 still end up read as Windows-1252.
    if (!charset.empty() && !SameAscii(charset, "UTF-8") && !SameAscii(charset, "UTF8")) {
        if (SameAscii(charset, "ISO-8859-1") || SameAscii(charset, "WINDOWS-1252") ||
            SameAscii(charset, "CP1252") || SameAscii(charset, "US-ASCII"))
            return Cp1252ToUtf8(std::string(bytes));
        // Any other charset goes through Qt's decoder. One that Qt does not know leaves the
        // decoder invalid and falls through to the detection below.
        QStringDecoder decoder(QByteArray(charset.data(), static_cast<qsizetype>(charset.size())));
        if (decoder.isValid()) {
            const QString text =
                decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
            return text.toStdString();
        }
    }
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Cp1252ToUtf8(std::string(bytes));
}

// The same, without a copy when the bytes are already UTF-8 (the result then views them);
// otherwise the result lies in storage.
std::string_view AsUtf8(std::string_view bytes, std::string_view charset, std::string& storage)
{
    // Pure ASCII is returned without conversion, whatever the charset.
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return bytes;
    // With a named charset, non-ASCII bytes are always converted and copied, even when that
    // charset is UTF-8.
    if (charset.empty() && IsValidUtf8(bytes))
        return bytes;
    storage = ConvertToUtf8(bytes, charset);
    return storage;
}

enum class TProp
{
    Other,
    Version,
    FN,
    N,
    Org,
    Email,
    Tel,
    BDay
};

// Dispatches on the name's length first, so most unknown names cost at most one comparison; "n"
// and "N" both give N.
TProp PropOf(std::string_view name)
{
    switch (name.size()) {
    case 1:
        return Lower(name[0]) == 'n' ? TProp::N : TProp::Other;
    case 2:
        return SameAscii(name, "FN") ? TProp::FN : TProp::Other;
    case 3:
        if (SameAscii(name, "TEL"))
            return TProp::Tel;
        if (SameAscii(name, "ORG"))
            return TProp::Org;
        return TProp::Other;
    case 4:
        return SameAscii(name, "BDAY") ? TProp::BDay : TProp::Other;
    case 5:
        return SameAscii(name, "EMAIL") ? TProp::Email : TProp::Other;
    case 7:
        return SameAscii(name, "VERSION") ? TProp::Version : TProp::Other;
    default:
        return TProp::Other;
    }
}

// The parameters the import looks at.
struct TParams
{
    bool QuotedPrintable = false;
    bool Base64 = false;
    std::string_view Charset;
    bool Home = false, Work = false, Cell = false, Fax = false, Pager = false, Text = false;
    bool Typed = false; // home, work or cell, or a type that is none of them (fax ...)
};

// Sets the flags for one TYPE item, with or without quotes. Types not listed here, such as voice,
// pref or internet, set nothing and leave Typed false, so "TEL;TYPE=voice" counts as untyped.
void AddType(TParams& p, std::string_view type)
{
    type = TrimBlanks(type);
    if (type.size() >= 2 && type.front() == '"' && type.back() == '"')
        type = type.substr(1, type.size() - 2);
    if (type.empty())
        return;
    // By the first letter, so that most types cost one comparison.
    auto is = [&](const char* name) { return SameAscii(type, name); };
    switch (Lower(type[0])) {
    case 'h':
        if (is("home"))
            p.Home = p.Typed = true;
        break;
    case 'w':
        if (is("work"))
            p.Work = p.Typed = true;
        break;
    // "car", like "modem" below, is grouped with pagers, so such numbers are never imported.
    case 'c':
        if (is("cell"))
            p.Cell = p.Typed = true;
        else if (is("car"))
            p.Pager = p.Typed = true;
        break;
    case 'm':
        if (is("mobile"))
            p.Cell = p.Typed = true;
        else if (is("modem"))
            p.Pager = p.Typed = true;
        break;
    case 'f':
        if (is("fax"))
            p.Fax = p.Typed = true;
        break;
    case 'p':
    case 'b':
    case 'v':
    case 'i':
    case 't':
        // Numbers that are not a phone to send to.
        if (is("pager") || is("bbs") || is("video") || is("isdn") || is("textphone"))
            p.Pager = p.Typed = true;
        break;
    default:
        break;
    }
}

// Splits a comma list and passes every item, empty ones included, to AddType, which ignores the
// empty ones. "work,voice" sets only Work and Typed.
void AddTypes(TParams& p, std::string_view list)
{
    std::size_t pos = 0;
    while (pos <= list.size()) {
        const std::size_t comma = list.find(',', pos);
        const std::size_t end = comma == std::string_view::npos ? list.size() : comma;
        AddType(p, list.substr(pos, end - pos));
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
}

// Handles one parameter between ";" separators. A later CHARSET replaces an earlier one. Charset
// views the line, so it lives only as long as the card text.
void AddParam(TParams& p, std::string_view param)
{
    const std::size_t eq = param.find('=');
    if (eq == std::string_view::npos) {
        // vCard 2.1 names a type or an encoding without "TYPE=" or "ENCODING=".
        const std::string_view v = TrimBlanks(param);
        if (SameAscii(v, "QUOTED-PRINTABLE"))
            p.QuotedPrintable = true;
        else if (SameAscii(v, "BASE64") || SameAscii(v, "B"))
            p.Base64 = true;
        else
            AddTypes(p, v);
        return;
    }
    const std::string_view key = TrimBlanks(param.substr(0, eq));
    // Quotes are stripped only when they enclose the whole value.
    std::string_view value = TrimBlanks(param.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (SameAscii(key, "TYPE")) {
        AddTypes(p, value);
    } else if (SameAscii(key, "ENCODING")) {
        if (SameAscii(value, "QUOTED-PRINTABLE"))
            p.QuotedPrintable = true;
        else if (SameAscii(value, "BASE64") || SameAscii(value, "B"))
            p.Base64 = true;
    } else if (SameAscii(key, "CHARSET")) {
        p.Charset = value;
    } else if (SameAscii(key, "VALUE")) {
        if (SameAscii(value, "text"))
            p.Text = true;
    }
}

// One content line: [group "."] name *(";" param) ":" value.
struct TLine
{
    TProp Prop = TProp::Other;
    TParams Params;
    std::string_view Value;
};

// Splits a content line; false when it has no ":" (or no name before it).
bool SplitLine(std::string_view line, TLine& out, bool wantParams)
{
    // The name runs to the first ";" or ":".
    std::size_t i = 0;
    while (i < line.size() && line[i] != ';' && line[i] != ':')
        ++i;
    if (i == line.size() || i == 0)
        return false;
    std::string_view name = line.substr(0, i);
    // A group prefix such as "item1.TEL" is dropped; rfind keeps only the part after the last dot.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(dot + 1);
    out.Prop = PropOf(TrimBlanks(name));
    // Reset so that no flag from the previous line survives.
    out.Params = TParams{};
    // Only the properties the import takes need their parameters; in 2.1 every one does, as a
    // base64 value's lines may follow it unindented.
    wantParams = wantParams || out.Prop != TProp::Other;
    // With no ";" there are no parameters, so Params stays empty.
    if (line[i] == ':') {
        out.Value = line.substr(i + 1);
        return true;
    }
    // Parameters up to the first ":" outside quotes.
    bool quoted = false;
    // start marks the beginning of the current parameter; empty ones, as in ";;", are skipped by
    // the k > start test.
    std::size_t start = i + 1;
    for (std::size_t k = i + 1; k < line.size(); ++k) {
        const char c = line[k];
        // A ":" or ";" inside double quotes belongs to the parameter, as in TYPE="a:b".
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ';' || c == ':')) {
            if (wantParams && k > start)
                AddParam(out.Params, line.substr(start, k - start));
            if (c == ':') {
                out.Value = line.substr(k + 1);
                return true;
            }
            start = k + 1;
        }
    }
    // Parameters with no unquoted ":" after them mean the line has no value, and the caller treats
    // it as a broken line.
    return false;
}

// Whether a logical line's parameters ask for quoted-printable (its soft line breaks join the
// next physical line).
bool HeadSaysQuotedPrintable(std::string_view line)
{
    const std::size_t colon = line.find(':');
    const std::string_view head =
        line.substr(0, colon == std::string_view::npos ? line.size() : colon);
    // A head shorter than the keyword cannot contain it.
    if (head.size() < 16)
        return false;
    // Searches anywhere in the head, case-insensitively, so both ENCODING=QUOTED-PRINTABLE and a
    // bare QUOTED-PRINTABLE match. The first-letter test skips most positions without calling
    // SameAscii.
    for (std::size_t k = 0; k + 16 <= head.size(); ++k)
        if ((head[k] == 'Q' || head[k] == 'q') && SameAscii(head.substr(k, 16), "QUOTED-PRINTABLE"))
            return true;
    return false;
}

// Removes the escapes of a text value: in 3.0 and 4.0 "\\", "\,", "\;" and "\n"; in 2.1 only
// "\;". A line break becomes a blank: every field the import fills is one line.
std::string Unescape(std::string_view s, bool v21)
{
    std::string out(s);
    // Nothing to remove or replace, so the value is copied as it is.
    if (s.find_first_of("\\\r\n") == std::string_view::npos)
        return out;
    // Writing through w, which never passes i, compacts out in place. Example in 3.0: "a\,b\nc"
    // becomes "a,b c". In 2.1, "\n" keeps both characters, and in every version any other
    // backslash pair, such as "\x", keeps its backslash.
    std::size_t w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            const char n = s[i + 1];
            if (n == ';' || (!v21 && (n == ',' || n == '\\'))) {
                out[w++] = n;
                ++i;
                continue;
            }
            if (!v21 && (n == 'n' || n == 'N')) {
                out[w++] = ' ';
                ++i;
                continue;
            }
        }
        if (c == '\r' || c == '\n')
            c = ' ';
        out[w++] = c;
    }
    out.resize(w);
    return out;
}

// The components of a structured value (N, ORG), split at ";" that are not escaped.
std::vector<std::string_view> SplitComponents(std::string_view s)
{
    // The character after a backslash is skipped, so "\;" never splits. The result always has at
    // least one part; "Doe;John;;Dr.;" gives Doe, John, empty, Dr. and empty.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
            continue;
        }
        if (s[i] == ';') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

// Parts that are empty after Trim are left out, so missing components leave no double blanks.
std::string JoinNonEmpty(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& p : parts) {
        const std::string t = Trim(p);
        if (t.empty())
            continue;
        if (!out.empty())
            out.push_back(' ');
        out += t;
    }
    return out;
}

// Reads exactly count decimal digits from pos. It returns false when they run past the end or any
// of them is not a digit, and out is then left unchanged.
bool ReadDigits(std::string_view s, std::size_t pos, std::size_t count, int& out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (std::size_t k = pos; k < pos + count; ++k) {
        if (s[k] < '0' || s[k] > '9')
            return false;
        v = v * 10 + (s[k] - '0');
    }
    out = v;
    return true;
}

// BDAY: "YYYY-MM-DD", "YYYYMMDD", "--MMDD", "--MM-DD", each with an optional time after "T".
// False for anything else, and for a date that does not exist.
bool ParseBirthday(std::string_view s, int& year, int& month, int& day)
{
    // Anything from the first T or t on is a time and is dropped, so "1985-04-12T10:00" reads as
    // "1985-04-12".
    s = TrimBlanks(s);
    const std::size_t t = s.find_first_of("Tt");
    if (t != std::string_view::npos)
        s = s.substr(0, t);
    int y = 0, m = 0, d = 0;
    if (s.size() >= 2 && s[0] == '-' && s[1] == '-') {
        // A date without a year gets 9999, and callers see that as the year.
        y = 9999;
        if (s.size() == 6) {
            if (!ReadDigits(s, 2, 2, m) || !ReadDigits(s, 4, 2, d))
                return false;
        } else if (s.size() == 7 && s[4] == '-') {
            if (!ReadDigits(s, 2, 2, m) || !ReadDigits(s, 5, 2, d))
                return false;
        } else {
            return false;
        }
    } else if (s.size() == 8) {
        if (!ReadDigits(s, 0, 4, y) || !ReadDigits(s, 4, 2, m) || !ReadDigits(s, 6, 2, d))
            return false;
    } else if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
        if (!ReadDigits(s, 0, 4, y) || !ReadDigits(s, 5, 2, m) || !ReadDigits(s, 8, 2, d))
            return false;
    } else {
        return false;
    }
    // A yearless date is checked as if in 2000, a leap year, so "--0229" can pass. "1990-13-01"
    // fails. The outputs are set only on success.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y == 9999 ? 2000 : y, m))
        return false;
    year = y;
    month = m;
    day = d;
    return true;
}

// Keeps plain text as it is. A tel: URI loses its scheme and its parameters, so "tel:123;ext=4"
// gives "123".
std::string TelNumber(std::string_view value)
{
    value = TrimBlanks(value);
    if (StartsWithAscii(value, "tel:")) {
        value.remove_prefix(4);
        const std::size_t semi = value.find(';');
        if (semi != std::string_view::npos)
            value = value.substr(0, semi);
    }
    return std::string(value);
}

} // namespace

// Must run before SplitVCards and ReadVCard, which split only at LF. When any LF is present, CRs
// stay in place and TLineWalker drops one before each LF.
void NormaliseLineEnds(std::string& text)
{
    // Only a file without any LF ends its lines with CR alone.
    if (text.find('\n') == std::string::npos)
        std::replace(text.begin(), text.end(), '\r', '\n');
}

// Records spans only; no property is read here. Empty or blank lines are skipped, and an END with
// no card open is ignored.
std::vector<TVCardSpan> SplitVCards(std::string_view text, std::size_t maxCards)
{
    std::vector<TVCardSpan> cards;
    TLineWalker lines(text);
    std::string_view line;
    std::size_t start = 0;
    bool open = false;
    TVCardSpan current;
    while (lines.Next(line, start)) {
        // Only lines that begin with B or E (after blanks) can open or close a card.
        std::size_t k = 0;
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t'))
            ++k;
        if (k == line.size())
            continue;
        const char c = Lower(line[k]);
        if (c == 'b' && IsBeginLine(line)) {
            // A second BEGIN before an END closes the open card at this line's start and marks it
            // incomplete, so ReadVCard will later refuse it.
            if (open) {
                current.End = start;
                current.Complete = false;
                cards.push_back(current);
            }
            // Checked only when a new BEGIN appears, once more than maxCards spans are stored.
            // With maxCards 2, the fourth BEGIN returns three spans.
            if (cards.size() > maxCards)
                return cards;
            open = true;
            current = TVCardSpan{start, start, true};
        } else if (c == 'e' && open && IsEndLine(line)) {
            // The span includes the END line and its line end.
            current.End = lines.Position();
            current.Complete = true;
            cards.push_back(current);
            open = false;
        }
    }
    // A card still open at the end of the text runs to that end and is marked incomplete.
    if (open) {
        current.End = text.size();
        current.Complete = false;
        cards.push_back(current);
    }
    return cards;
}

TImportContact ReadVCard(std::string_view card, bool complete)
{
    // Incomplete spans are refused before any parsing.
    if (!complete)
        throw EImportItemError("vCard without END:VCARD");

    // The version decides how folded lines join and which escapes count.
    bool v21 = false;
    {
        TLineWalker walk(card);
        std::string_view line;
        std::size_t start = 0;
        while (walk.Next(line, start)) {
            // Only a line that starts exactly with VERSION:, with no group, parameters or leading
            // blank, sets the version. Only "2.1" selects the 2.1 rules; any other version, or
            // none, uses the rules of 3.0 and 4.0.
            if (StartsWithAscii(line, "VERSION:")) {
                v21 = TrimBlanks(line.substr(8)) == "2.1";
                break;
            }
        }
    }

    TImportContact contact;
    // N and ORG are only needed when the card has no FN.
    std::string fn, nValue, orgValue, untypedTel;
    bool haveEmail = false;
    bool inBase64 = false;

    // Handles one logical line. Fields that are filled once keep the first value found, so later
    // duplicates are ignored.
    auto handle = [&](std::string_view logical) {
        if (logical.empty())
            return;
        TLine l;
        // In 2.1 every line's parameters are read, which is how a base64 line is noticed.
        if (!SplitLine(logical, l, v21)) {
            // Writers of 2.1 put the lines of a base64 value (a photo) unindented below their
            // property; anything else without a property name is a broken card.
            if (inBase64)
                return;
            throw EImportItemError("vCard line without a property");
        }
        // Each line that splits sets or clears the flag. Lines that fail to split leave it as it
        // is, so all the unindented data lines of one photo are skipped.
        inBase64 = l.Params.Base64;
        if (l.Prop == TProp::Other || l.Prop == TProp::Version || l.Params.Base64)
            return;
        std::string decoded;
        std::string_view raw = l.Value;
        // Quoted-printable is decoded before the charset conversion, since CHARSET names the
        // encoding of the decoded bytes.
        if (l.Params.QuotedPrintable) {
            decoded = DecodeQuotedPrintable(raw);
            raw = decoded;
        }
        std::string converted;
        const std::string_view value = AsUtf8(raw, l.Params.Charset, converted);
        switch (l.Prop) {
        case TProp::FN:
            if (fn.empty())
                fn = Unescape(TrimBlanks(value), v21);
            break;
        case TProp::N:
            // N and ORG are kept escaped because they are split into components first and each
            // part is unescaped afterwards. An escaped ";" therefore stays inside its part.
            if (nValue.empty())
                nValue = value;
            break;
        case TProp::Org:
            if (orgValue.empty())
                orgValue = value;
            break;
        case TProp::Email:
            if (!haveEmail) {
                std::string email = Unescape(TrimBlanks(value), v21);
                if (!email.empty()) {
                    contact.Email1Address = std::move(email);
                    haveEmail = true;
                }
            }
            break;
        case TProp::Tel: {
            // A number typed fax or pager is dropped even when it is also home or work. Cell takes
            // precedence: TYPE=home,cell fills only the mobile number, while home,work fills both.
            const std::string number = TelNumber(value);
            if (number.empty() || l.Params.Fax || l.Params.Pager)
                break;
            if (l.Params.Cell && contact.MobileTelephoneNumber.empty())
                contact.MobileTelephoneNumber = number;
            if (l.Params.Home && !l.Params.Cell && contact.HomeTelephoneNumber.empty())
                contact.HomeTelephoneNumber = number;
            if (l.Params.Work && !l.Params.Cell && contact.BusinessTelephoneNumber.empty())
                contact.BusinessTelephoneNumber = number;
            // Only numbers with no recognised type are kept as the home fallback, and the first
            // such number wins.
            if (!l.Params.Typed && untypedTel.empty())
                untypedTel = number;
            break;
        }
        case TProp::BDay:
            // A VALUE=text birthday is free text and is not parsed. A BDAY that fails to parse
            // leaves BirthMonth at 0, so a later BDAY is still tried.
            if (contact.BirthMonth == 0 && !l.Params.Text)
                ParseBirthday(value, contact.BirthYear, contact.BirthMonth, contact.BirthDay);
            break;
        default:
            break;
        }
    };

    // Logical lines: a physical line that begins with a blank or a tab continues the one
    // before (3.0 and 4.0 drop that blank, 2.1 keeps it); a quoted-printable value whose line
    // ends with "=" continues on the next line.
    TLineWalker walk(card);
    std::string_view line;
    std::size_t start = 0;
    std::string joined;
    // pending views the card text. joined is a copy used once a line has continuations, and
    // pendingJoined says which of the two holds the logical line being built.
    std::string_view pending;
    bool pendingJoined = false;
    bool first = true;
    auto flush = [&] {
        if (pendingJoined)
            handle(joined);
        else
            handle(pending);
        pending = {};
        pendingJoined = false;
    };
    while (walk.Next(line, start)) {
        // A span begins at its BEGIN line, so the first line is skipped without a check.
        if (first) {
            first = false; // BEGIN:VCARD
            continue;
        }
        // Lines after END are never read.
        if (IsEndLine(line))
            break;
        const bool continues = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        const std::string_view current = pendingJoined ? std::string_view(joined) : pending;
        const bool softBreak =
            !current.empty() && current.back() == '=' && HeadSaysQuotedPrintable(current);
        // A continuation with nothing pending, such as one right after the BEGIN line or after an
        // empty line, is not joined and becomes its own logical line.
        if ((continues || softBreak) && !current.empty()) {
            if (!pendingJoined) {
                joined.assign(pending);
                pendingJoined = true;
            }
            // A soft break drops the trailing "=" and appends the next line whole, blanks
            // included. It takes precedence over folding when both apply.
            if (softBreak) {
                joined.pop_back();
                joined.append(line);
            } else {
                joined.append(v21 ? line : line.substr(1));
            }
            continue;
        }
        // When pending is empty, handle returns at once, as it does on the first call.
        flush();
        pending = line;
    }
    // Handles the last logical line before END.
    flush();

    // The untyped number is used only when no TEL was typed home.
    if (contact.HomeTelephoneNumber.empty())
        contact.HomeTelephoneNumber = untypedTel;
    contact.FullName = fn;
    if (contact.FullName.empty() && !nValue.empty()) {
        // family; given; additional; prefix; suffix, written as a name is spoken.
        const auto parts = SplitComponents(nValue);
        auto part = [&](std::size_t i) {
            return i < parts.size() ? Unescape(parts[i], v21) : std::string();
        };
        // Example: "Doe;John;Q;Dr.;Jr." gives "Dr. John Q Doe Jr.", and "Doe;;;;" gives "Doe".
        contact.FullName = JoinNonEmpty({part(3), part(1), part(2), part(0), part(4)});
    }
    if (contact.FullName.empty() && !orgValue.empty())
        contact.FullName = Trim(Unescape(SplitComponents(orgValue).front(), v21));
    if (contact.FullName.empty())
        throw EImportItemError("vCard without a name");
    return contact;
}

// The file is read only in Open.
TVCardFileSource::TVCardFileSource(std::string path) : m_path(std::move(path)) {}

// The text stands as the file's contents, so Open skips reading. The name goes into m_path, which
// Name returns.
std::unique_ptr<TVCardFileSource> TVCardFileSource::FromText(std::string name, std::string text)
{
    auto source = std::make_unique<TVCardFileSource>(std::move(name));
    source->m_text = std::move(text);
    source->m_haveText = true;
    return source;
}

void TVCardFileSource::Open()
{
    if (!m_haveText) {
        m_text = ReadImportFile(m_path, KeepGoing());
        m_haveText = true;
    }
    // File text and caller-given text both pass through ImportTextAsUtf8 and NormaliseLineEnds
    // before splitting.
    m_text = ImportTextAsUtf8(std::move(m_text));
    NormaliseLineEnds(m_text);
    m_cards = SplitVCards(m_text);
    if (m_cards.empty())
        throw EImportSourceError(Format(LoadStr(11698), Utf8ToCp1252(m_path)));
    // SplitVCards stops after kMaxImportItems + 1 spans, so this check catches every larger file.
    // The text and spans are released before the throw, which leaves Count at zero.
    if (m_cards.size() > kMaxImportItems) {
        m_cards.clear();
        m_text.clear();
        m_text.shrink_to_fit();
        throw EImportSourceError(
            Format(LoadStr(11870), Utf8ToCp1252(m_path), static_cast<int>(kMaxImportItems)));
    }
}

TImportItem TVCardFileSource::Item(int index)
{
    // Requires Open to have run, and at throws std::out_of_range for an index outside the spans.
    // Each card is parsed only here, so a malformed card raises EImportItemError for its own item,
    // not for the whole file.
    const TVCardSpan& span = m_cards.at(static_cast<std::size_t>(index));
    TImportItem item;
    item.MessageClass = kContactClass;
    item.Contact = ReadVCard(std::string_view(m_text).substr(span.Begin, span.End - span.Begin),
                             span.Complete);
    return item;
}

} // namespace riz
