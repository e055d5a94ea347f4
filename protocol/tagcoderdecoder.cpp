/*
 * Writes and reads one element of the form <Tag name="value" ...>content</Tag>. Encode lets a
 * subclass refill Attributes, then lets it append its content straight after the opening tag.
 * ParseTag checks the frame around Text, walks the attribute text with a small state machine and
 * returns the content as a view. DecodeTag copies that view into Content. Attributes serves both
 * directions and is cleared at the start of each.
 */
#include "protocol/tagcoderdecoder.h"

#include "protocol/cserror.h"

namespace riz {
namespace {

// Names take ASCII letters, digits and underscores only, so any byte above 127 is refused.
bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Unquoted values hold only digits and dots, such as 3 or 1.5; a sign or a letter needs quotes.
bool IsBareChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

} // namespace

const std::string& TCSTagCoderDecoder::Encode()
{
    if (Tag.empty())
        throw ECSError(4007);
    // Attributes set with AddAttribute before Encode are dropped here, so only what AddAttributes
    // adds is written, in the order added.
    ClearAttributes();
    AddAttributes();
    // Text is rebuilt from scratch, and the returned reference shows the new element until Text
    // next changes.
    Text.clear();
    Text += '<';
    Text += Tag;
    for (const auto& [name, value] : Attributes) {
        Text += ' ';
        Text += name;
        Text += "=\"";
        Text += value;
        Text += '"';
    }
    Text += '>';
    // EncodeContent appends directly to Text, between the two tags.
    EncodeContent();
    Text += "</";
    Text += Tag;
    Text += '>';
    return Text;
}

void TCSTagCoderDecoder::DecodeTag()
{
    Content = std::string(ParseTag());
}

std::string_view TCSTagCoderDecoder::ParseTag()
{
    ClearAttributes();
    const size_t L = Text.size();
    const size_t t = Tag.size();
    // The shortest frame for Tag "ab" is "<ab></ab>", which is 2 * 2 + 5 = 9 characters.
    if (L < 2 * t + 5)
        throw ECSError(4001);
    if (Text.compare(0, t + 1, "<" + Tag) != 0)
        throw ECSError(4002);
    if (Text.compare(L - (t + 3), t + 3, "</" + Tag + ">") != 0)
        throw ECSError(4003);
    const size_t gt = Text.find('>'); // 0-based; the closing tag guarantees one
    // The closing tag holds the last '>', so finding it first means the opening tag was never
    // closed.
    if (gt == L - 1)
        throw ECSError(4004);

    // Attribute text: after "<Tag" up to the first ">".
    const size_t attrBegin = t + 1;
    // Example: Tag "ab" and Text <ab x="1">hi</ab> give L = 17 and the first '>' at 9, so the
    // content runs from 10 to 12 and is "hi".
    const size_t attrEnd = gt;
    const size_t contentBegin = gt + 1;
    const size_t contentEnd = L - (t + 3);
    // An empty element gives an empty view rather than a view at the end of Text.
    const std::string_view content =
        contentEnd > contentBegin
            ? std::string_view(Text).substr(contentBegin, contentEnd - contentBegin)
            : std::string_view();

    enum class State
    {
        Between,
        Name,
        AfterEquals,
        Quoted,
        Bare
    };
    State state = State::Between;
    std::string name;
    std::string value;
    bool escaped = false;
    // Only the text between the tag name and the first '>' is scanned. Errors 4001 to 4004 leave
    // Attributes empty; a 4005 part way through keeps the attributes read before it.
    for (size_t i = attrBegin; i < attrEnd; ++i) {
        const char c = Text[i];
        switch (state) {
        case State::Between:
            // Runs of spaces separate attributes, and anything else must begin a name.
            if (c == ' ')
                break;
            if (!IsNameChar(c))
                throw ECSError(4005);
            name.assign(1, c);
            state = State::Name;
            break;
        case State::Name:
            // No space is allowed before or after '='.
            if (c == '=') {
                state = State::AfterEquals;
            } else if (IsNameChar(c)) {
                name += c;
            } else {
                throw ECSError(4005);
            }
            break;
        case State::AfterEquals:
            if (c == '"') {
                value.clear();
                escaped = false;
                state = State::Quoted;
            } else if (IsBareChar(c)) {
                value.assign(1, c);
                state = State::Bare;
            } else {
                throw ECSError(4005);
            }
            break;
        case State::Quoted:
            // A backslash takes the next character literally, so \" puts a quote into the value.
            if (escaped) {
                value += c;
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                // Repeated names are all kept; GetAttribute returns the first one.
                Attributes.emplace_back(name, value);
                state = State::Between;
            } else {
                value += c;
            }
            break;
        case State::Bare:
            if (c == ' ') {
                Attributes.emplace_back(name, value);
                state = State::Between;
            } else if (IsBareChar(c)) {
                value += c;
            } else {
                throw ECSError(4005);
            }
            break;
        }
    }
    // A value still open when the attribute text ends is left out.
    return content;
}

void TCSTagCoderDecoder::AddAttribute(const std::string& name, const std::string& value)
{
    Attributes.emplace_back(name, value);
}

std::string TCSTagCoderDecoder::GetAttribute(const std::string& name) const
{
    // A missing name and an empty value both give an empty string.
    for (const auto& [n, v] : Attributes)
        if (n == name)
            return v;
    return std::string();
}

void TCSTagCoderDecoder::ClearAttributes()
{
    Attributes.clear();
}

} // namespace riz
