#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

#include <QStringView>
#include <vector>

// The system's texts are Windows-1252 bytes: one byte is one character. These helpers convert
// at the boundaries (widgets, files in UTF-8, the command line). A character that Windows-1252
// cannot hold goes as its closest form (FitToCp1252); the five bytes that Windows-1252 leaves
// undefined map to the C1 controls and back, so every byte survives a round trip.
namespace riz {

// One change FitToCp1252 made to a text.
struct TCp1252Change
{
    QString From;      // one character, or a run of dropped ones (an emoji with its joiners)
    std::string To;    // what goes instead, in Windows-1252; empty when dropped
    bool Lost = false; // dropped, or a letter without any Latin form that goes as "?"
};

struct TCp1252Fit
{
    std::string Text;                   // Windows-1252
    std::vector<TCp1252Change> Changes; // each distinct change once, in order of appearance
    bool LostSomething() const;
};

// A text as Windows-1252 can carry it: what the code page holds stays (typographic quotes and
// dashes, the euro sign, ß among them); a letter it lacks becomes its closest form (Ł L, ş s,
// ı i, ễ ê, ﬁ fi, Cyrillic and Greek in their Latin spelling); other quotes, dashes and spaces
// their plain forms; emoji and other symbols go, with their joiners and variation selectors; a
// letter of no Latin form (Chinese, Arabic ...) goes as "?". Invalid UTF-8 bytes become "?".
TCp1252Fit FitToCp1252(QStringView text);
// The characters of a text that go as "?" (letters of no Latin form: Chinese, Arabic ...), each
// once, in order of appearance. Closest forms (ş s) and dropped emoji are not among them: the
// fields show those as they are typed. Every send asks or refuses by this list.
QStringList CharactersSentAsQuestionMarks(QStringView text);
TCp1252Fit FitUtf8ToCp1252(std::string_view utf8);

std::string Cp1252ToUtf8(const std::string& cp1252);
// Both are FitToCp1252's text, quick where every character is one of the code page's.
std::string Utf8ToCp1252(const std::string& utf8);
std::string FromQString(const QString& text);
// A password as the program always sent it: what the code page lacks becomes "?". An account
// made while every such character went as "?" must still log in.
std::string PasswordFromQString(const QString& text);

QString ToQString(std::string_view cp1252);

// Upper case in the code page (ASCII letters and the accented letters of Windows-1252).
std::string AnsiUpperCase(const std::string& text);
std::string AnsiLowerCase(const std::string& text);
// Case-insensitive comparison in the code page; <0, 0, >0.
int AnsiCompareText(const std::string& a, const std::string& b);
bool AnsiSameText(const std::string& a, const std::string& b);

std::string Trim(const std::string& text);

} // namespace riz
