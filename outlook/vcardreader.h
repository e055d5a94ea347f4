#pragma once

#include "outlook/importsource.h"

#include <string>
#include <string_view>
#include <vector>

namespace riz {

// vCard 2.1, 3.0 and 4.0: cards split out of a text, each read into the properties the import
// takes. Folded lines, parameters with or without names and quotes, the escapes of the
// version, QUOTED-PRINTABLE with CHARSET, and texts in UTF-8 or, where they are not valid
// UTF-8, Windows-1252.
//
// A card gives: FN as the name (else the parts of N, else ORG), the first EMAIL, the first TEL
// of each of the types home, work and cell (a TEL without one of these types is taken as the
// home number when the card has no home TEL; fax and pager numbers are not), and BDAY
// (a date without a year, --MMDD, has the year 9999).

// Where one card lies in the text: from its BEGIN line to its END line. Complete is false when
// the text ends, or another BEGIN comes, before its END.
struct TVCardSpan
{
    std::size_t Begin = 0;
    std::size_t End = 0;
    bool Complete = true;
};

// Lines end in LF or CR LF for the functions below; a text whose lines end in a CR alone (old
// Mac files) gets LF instead.
void NormaliseLineEnds(std::string& text);

// The cards of a text; empty when it holds no BEGIN:VCARD line. Stops after maxCards + 1 cards:
// more than maxCards is all a caller needs to know to refuse the text.
std::vector<TVCardSpan> SplitVCards(std::string_view text, std::size_t maxCards = kMaxImportItems);

// Reads one card (the text from its BEGIN line to its END line); EImportItemError when it is
// malformed (a line that is not a property, no END line, no name at all).
TImportContact ReadVCard(std::string_view card, bool complete = true);

// The vCards of one file: a source of contacts. Open refuses, naming the file, a file that
// cannot be read, holds no card at all or more than kMaxImportItems (naming the cap).
class TVCardFileSource final : public IImportSource
{
public:
    explicit TVCardFileSource(std::string path);
    // Reads cards from a text the caller holds (the display name stands in for the path).
    static std::unique_ptr<TVCardFileSource> FromText(std::string name, std::string text);

    std::string Name() const override { return m_path; }
    void Open() override;
    int Count() const override { return static_cast<int>(m_cards.size()); }
    TImportItem Item(int index) override;

private:
    std::string m_path;
    std::string m_text;
    bool m_haveText = false;
    std::vector<TVCardSpan> m_cards;
};

} // namespace riz
