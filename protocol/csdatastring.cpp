#include "protocol/csdatastring.h"

#include "protocol/ansicase.h"
#include "protocol/cserror.h"
#include "protocol/scan.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace riz {
using ansi::SameText;

namespace {

// The exact names of the parameters decoded so far: an open-addressing set of indices into
// the message's parameters, so that the duplicate check costs the same for the last of a
// hundred thousand parameters as for the first, and a message decodes in time linear in its
// size. Each slot keeps the name's hash beside the index, so that probing compares numbers in
// one array and looks at a parameter's name only when the hashes agree; no name is copied.
class TNameIndex final
{
public:
    explicit TNameIndex(const std::vector<std::unique_ptr<TCSParam>>& params) : m_params(params)
    {
        m_slots.assign(64, TSlot{});
    }

    // Adds the parameter at that index; false when one of exactly the same name is there.
    bool Insert(std::uint32_t index)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        const std::string& name = m_params[index]->Name;
        const std::uint32_t hash = Hash(name);
        const size_t mask = m_slots.size() - 1;
        size_t slot = hash & mask;
        while (m_slots[slot].index != kEmpty) {
            if (m_slots[slot].hash == hash && m_params[m_slots[slot].index]->Name == name)
                return false;
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = TSlot{index, hash};
        ++m_count;
        return true;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    struct TSlot
    {
        std::uint32_t index = kEmpty;
        std::uint32_t hash = 0;
    };

    static std::uint32_t Hash(const std::string& name)
    {
        const size_t h = std::hash<std::string_view>()(name);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }

    void Grow()
    {
        std::vector<TSlot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const TSlot& entry : old) {
            if (entry.index == kEmpty)
                continue;
            size_t slot = entry.hash & mask;
            while (m_slots[slot].index != kEmpty)
                slot = (slot + 1) & mask;
            m_slots[slot] = entry;
        }
    }

    const std::vector<std::unique_ptr<TCSParam>>& m_params;
    std::vector<TSlot> m_slots;
    size_t m_count = 0;
};

} // namespace

void TCSDataString::AddAttributes()
{
    AddAttribute("TYPE", Type);
    AddAttribute("NAME", Name);
    AddAttribute("VER", Ver);
    AddAttribute("PROGVER", ProgVer);
}

void TCSDataString::EncodeContent()
{
    size_t size = Text.size() + 16;
    for (const auto& p : Params)
        size += p->Name.size() + p->Value.size() + 3;
    Text.reserve(size);
    for (const auto& p : Params) {
        Text += p->Name;
        Text += '=';
        Text += p->Value;
        Text += "\\p";
    }
}

void TCSDataString::Decode(const std::string& text)
{
    Text = text;
    // The parameters are read from Text in place; no copy of the content is made.
    Content.clear();
    const std::string_view content = ParseTag();
    ClearParams();
    Type = GetAttribute("TYPE");
    Name = GetAttribute("NAME");
    Ver = GetAttribute("VER");
    ProgVer = GetAttribute("PROGVER");

    // A parameter's text is everything up to its "\p"; any other escape pair belongs to the
    // text unchanged, so the text is taken over as one piece. The duplicate check of AddParam
    // goes through an index here: scanning the list for each new name made an answer of many
    // small parameters cost time in the square of its size.
    TNameIndex names(Params);
    const char* start = content.data();
    const char* p = start;
    const char* const end = start + content.size();
    while (p < end) {
        // Only a "\p" whose backslash starts an escape pair ends a parameter; the pairs begin
        // afresh after each end, so the run of backslashes before the "p" tells.
        const char* bs = scan::FindPair(p, end, 'p');
        if (bs == end)
            break;
        if (!scan::EscapeStarts(start, bs)) {
            p = bs + 1;
            continue;
        }
        auto param = std::make_unique<TCSParam>();
        try {
            param->Decode(std::string_view(start, static_cast<size_t>(bs - start)));
        } catch (const ECSError& e) {
            throw ECSError(e.Code);
        }
        Params.push_back(std::move(param));
        if (!names.Insert(static_cast<std::uint32_t>(Params.size() - 1))) {
            Params.pop_back();
            throw ECSError(2001);
        }
        start = p = bs + 2;
    }
    // Text after the last "\p" is not a parameter.
}

void TCSDataString::AddParam(TCSParam param)
{
    for (const auto& p : Params)
        if (p->Name == param.Name)
            throw ECSError(2001);
    Params.push_back(std::make_unique<TCSParam>(std::move(param)));
}

TCSParam* TCSDataString::Find(const std::string& name) const
{
    for (const auto& p : Params)
        if (SameText(p->Name, name))
            return p.get();
    return nullptr;
}

TCSParam& TCSDataString::GetParam(const std::string& name)
{
    TCSParam* p = Find(name);
    if (!p)
        throw ECSError(2002, name);
    return *p;
}

const TCSParam& TCSDataString::GetParam(const std::string& name) const
{
    TCSParam* p = Find(name);
    if (!p)
        throw ECSError(2002, name);
    return *p;
}

bool TCSDataString::HasParam(const std::string& name) const
{
    return Find(name) != nullptr;
}

} // namespace riz
