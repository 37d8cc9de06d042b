// The HTML of one chat row.
#include "DurodIve/panels/ChatRowHtml.h"

#include <regex>
#include <string>

#include "TtGameLib/ttAttackListItem.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace {

// Ids in links are this many bytes, and ChatLinkId cuts exactly this many after the prefix. The
// anchor pattern in AllowedTag spells the same length as {20}, so the two must change together.
constexpr size_t kIdLength = 20;

// Compares against ASCII ranges directly, so the result does not depend on the locale. The length
// is in UTF-8 bytes, and a non-ASCII letter fails on its first byte.
bool IsIdText(const std::string& text)
{
    if (text.size() != kIdLength)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Strips blanks at both ends, and slashes at the end only. So "br /" becomes "br" and matches the
// plain name, while the leading slash of "/b" stays and still marks a closing tag.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n/");
    // When the text holds nothing but slashes and blanks, first points at a slash but last finds
    // nothing. The length is then 0 and the result is empty.
    return text.substr(first, last == std::string::npos || last < first ? 0 : last - first + 1);
}

// Quotes are left as they are, so the result is fit for text between tags but not for an attribute
// value.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
}

// The tag's own markup when the program writes such tags itself, else none.
// Counts the links and fonts it opens and closes.
bool AllowedTag(const std::string& inside, std::string& out, int& links, int& fonts)
{
    // This pattern has no icase flag, unlike the font one, so "A HREF" is not taken as a link. The
    // quotes are optional on input, and the id must be followed by the end of the tag, which
    // leaves no room for further attributes.
    static const std::regex anchor(R"re(^a\s+href\s*=\s*"?(spell:|token:)([A-Za-z0-9]{20})"?$)re");
    static const std::regex font(R"re(^font\s+color\s*=\s*"?(#?[A-Za-z0-9]{1,20})"?$)re",
                                 std::regex::icase);
    const std::string tag = Trimmed(inside);
    const std::string name = Lower(tag);
    static const char* const plain[] = {"b",  "i",  "u",  "em",  "strong",
                                        "/b", "/i", "/u", "/em", "/strong"};
    for (const char* p : plain)
        if (name == p) {
            // Output is rebuilt from the matched name and not copied from the input, so "<B >"
            // comes out as "<b>". These tags are not counted, and SanitizeChatHtml does not close
            // them at the end.
            out += "<" + name + ">";
            return true;
        }
    if (name == "br") {
        out += "<br>";
        return true;
    }
    std::smatch m;
    // A link opens only while none is open, so anchors never nest. A second one before "</a>"
    // falls through to false and is shown as text.
    if (links == 0 && std::regex_match(tag, m, anchor)) {
        out += "<a href=\"" + m[1].str() + m[2].str() + "\">";
        ++links;
        return true;
    }
    // A closing tag counts only against one opened in the same line. A stray "</a>" or "</font>"
    // is shown as text and cannot close markup that surrounds the message in the row.
    if (name == "/a" && links > 0) {
        out += "</a>";
        --links;
        return true;
    }
    // Fonts may nest, so the counter can go above 1. Only the colour is captured and written back,
    // and a font tag with any other attribute does not match.
    if (std::regex_match(tag, m, font)) {
        out += "<font color=\"" + m[1].str() + "\">";
        ++fonts;
        return true;
    }
    if (name == "/font" && fonts > 0) {
        out += "</font>";
        --fonts;
        return true;
    }
    return false;
}

// A character reference at text[i] ("&amp;", "&#38;", "&#x26;"): its length,
// or 0.
size_t ReferenceLength(const std::string& text, size_t i)
{
    static const std::regex reference(
        R"re(^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{0,15});)re");
    std::smatch m;
    // The longest reference the pattern accepts is 18 characters: the ampersand, 16 name
    // characters and the semicolon. A window of 32 therefore never cuts one short and keeps the
    // copy small for each ampersand in a long line.
    const std::string rest = text.substr(i, 32);
    if (std::regex_search(rest, m, reference))
        return size_t(m.length(0));
    return 0;
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> ParseDiceRolls(const wxString& diceRolls)
{
    std::vector<std::pair<int32_t, int32_t>> rolls;
    const std::string text = ttToUtf8(diceRolls);
    size_t start = 0;
    // The comparison includes the end of the text, so a last piece without a semicolon is still
    // read. For "20,15;6,3;" the pieces are "20,15", "6,3" and an empty one, after which start is
    // 11 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        int32_t sides = 0, value = 0;
        if (ttScanIntPair(piece.c_str(), sides, value))
            rolls.emplace_back(sides, value);
        start = end + 1;
    }
    return rolls;
}

int32_t DiePictureSides(int32_t sides)
{
    switch (sides) {
        case 4:
        case 6:
        case 8:
        case 10:
        case 12:
        case 20:
        case 100:
            return sides;
        default:
            return 2;
    }
}

wxString DieColourText(const wxColour& colour)
{
    return wxString::Format("%02x%02x%02x", colour.Red(), colour.Green(), colour.Blue());
}

// The name is built from all that makes two pictures differ, so equal rolls in one colour share a
// name. Colour (255, 0, 128) with 20 sides and value 7 gives "ff0080die-20-7.bmp".
wxString DiePictureName(const wxString& colourText, int32_t sides, int32_t value)
{
    return wxString::Format("%sdie-%d-%d.bmp", colourText, sides, value);
}

wxString MemoryImageTag(const wxString& name, int width, int height)
{
    return wxString::Format("<img src=\"memory:%s\" width=\"%d\" height=\"%d\">", name, width,
                            height);
}

// Walks the UTF-8 text once and writes each piece either as rebuilt markup or escaped. Multi-byte
// characters pass through bytewise, because none of their bytes equals an ASCII sign tested here.
wxString SanitizeChatHtml(const wxString& html)
{
    const std::string text = ttToUtf8(html);
    std::string out;
    out.reserve(text.size() + 16);
    int links = 0, fonts = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '<') {
            const size_t close = text.find('>', i + 1);
            const size_t nextOpen = text.find('<', i + 1);
            // A "<" begins a tag only if its ">" comes before the next "<". In "a < b <b>c" the
            // first one is therefore escaped alone, and the scan goes on one character later and
            // still finds the bold tag.
            if (close != std::string::npos && (nextOpen == std::string::npos || close < nextOpen)) {
                const std::string inside = text.substr(i + 1, close - i - 1);
                // AllowedTag appends to out itself when it accepts the tag. On false it has
                // written nothing, so the whole tag, brackets included, is appended here as text.
                if (!AllowedTag(inside, out, links, fonts))
                    AppendEscaped(out, text.substr(i, close - i + 1));
                i = close + 1;
                continue;
            }
            out += "&lt;";
            ++i;
            continue;
        }
        if (c == '&') {
            // An existing reference is kept whole, so "&amp;" is not escaped a second time into
            // "&amp;amp;". Any other ampersand becomes a reference of its own.
            const size_t length = ReferenceLength(text, i);
            if (length) {
                out += text.substr(i, length);
                i += length;
            } else {
                out += "&amp;";
                ++i;
            }
            continue;
        }
        if (c == '>')
            out += "&gt;";
        else
            out += c;
        ++i;
    }
    // Without these closers an open link or font would run on into the dice cell that
    // AssembleChatRow places after the message.
    for (; links > 0; --links)
        out += "</a>";
    for (; fonts > 0; --fonts)
        out += "</font>";
    return ttFromUtf8(out);
}

wxString ChatIconHtml(const ChatEntry& entry, const ChatIconRights& rights)
{
    // Attack is tested first and returns in every branch. A row with both values set never shows
    // the damage icon, not even when the attack icon is withheld.
    if (entry.attack != 0) {
        if (!rights.mayAttack)
            return wxString();
        const char* picture = "target-32.png";
        if (entry.content == CHAT_CONTENT_ATTACK_ADVANTAGE)
            picture = "target-advantage-32.png";
        else if (entry.content == CHAT_CONTENT_ATTACK_DISADVANTAGE)
            picture = "target-disadvantage-32.png";
        const wxString icon = MemoryImageTag(picture, 32, 32);
        // Without a damage text there is nothing to roll, so the picture is shown without a link.
        if (ttAttackListItem::FromText(entry.extra).Damage.empty())
            return icon;
        return "<a href=\"attack:\">" + icon + "</a>";
    }
    if (entry.damage != 0) {
        if (!rights.mayDamage)
            return wxString();
        const char* picture =
            entry.content == CHAT_CONTENT_DAMAGE_ICON_2 ? "bloodsplat-32.png" : "blooddrop-32.png";
        // ChatDamageLink reads this form back. The prefix, the 20-character id and the slash must
        // stay in step with the offsets it computes.
        return wxString::Format("<a href=\"damage:%s/%d\">", ttFromUtf8(entry.destTokenId.ToText()),
                                entry.damage) +
               MemoryImageTag(picture, 32, 32) + "</a>";
    }
    return wxString();
}

wxString AssembleChatRow(const wxString& message, const wxString& icon, const wxString& dice)
{
    const wxString open = "<table><tr valign=CENTER>";
    const wxString close = "</tr></table>";
    if (!icon.empty() && !dice.empty())
        return open + "<td>" + icon + "</td><td>" + message + "</td><td align=CENTER>" + dice +
               "</td>" + close;
    if (!icon.empty())
        return open + "<td>" + icon + "</td><td>" + message + "</td>" + close;
    if (!dice.empty())
        return open + "<td>" + message + "</td><td align=CENTER>" + dice + "</td>" + close;
    return message;
}

// Integer division rounds down, and the small cases are raised to 1. Damage 9 gives 4 for half and
// 2 for a quarter, while damage 3 gives 1 for both. The full command and any unknown id return the
// damage unchanged.
int32_t DamageAmount(int commandId, int32_t damage)
{
    switch (commandId) {
        case kDamageHalfId:
            return damage < 4 ? 1 : damage / 2;
        case kDamageQuarterId:
            return damage < 8 ? 1 : damage / 4;
        case kDamageDoubleId:
            return 2 * damage;
        default:
            return damage;
    }
}

wxString DamageMenuLabel(int commandId, int32_t damage)
{
    const int32_t amount = DamageAmount(commandId, damage);
    switch (commandId) {
        case kDamageHalfId:
            return wxString::Format("%4d  (Half Damage", amount);
        case kDamageQuarterId:
            return wxString::Format("%4d  (Quarter Damage)", amount);
        case kDamageDoubleId:
            return wxString::Format("%4d  (Double Damage)", amount);
        default:
            return wxString::Format("%4d  (Full Damage)", amount);
    }
}

wxString DamageNotice(int32_t amount, int32_t damage, const TTID& tokenId,
                      const wxString& tokenLabel)
{
    const std::string text = ttToUtf8(tokenLabel);
    std::string escaped;
    // The label is free text put inside HTML, so a "<" in a token's name must not start a tag. The
    // link around it has the form that SanitizeChatHtml lets through.
    AppendEscaped(escaped, text);
    return wxString::Format("Subtracted %d hp%s of %d damage from <a href=\"token:%s\">%s</a>",
                            amount, amount == 1 ? "" : "s", damage, ttFromUtf8(tokenId.ToText()),
                            ttFromUtf8(escaped));
}

bool ChatLinkId(const wxString& link, const char* prefix, TTID& id)
{
    const std::string text = ttToUtf8(link);
    const std::string head(prefix);
    // A link shorter than the prefix compares unequal here, which also keeps the substr below
    // within range.
    if (text.compare(0, head.size(), head) != 0)
        return false;
    // Text after the id is ignored, which lets ChatDamageLink use this function although its link
    // goes on with a slash and a number. The id is written only on success.
    const std::string rest = text.substr(head.size(), kIdLength);
    if (!IsIdText(rest))
        return false;
    id = TTID(rest);
    return true;
}

bool ChatDamageLink(const wxString& link, TTID& tokenId, int32_t& damage)
{
    if (!ChatLinkId(link, "damage:", tokenId))
        return false;
    const std::string text = ttToUtf8(link);
    // For "damage:" this is 7 + 20 = 27, the index of the slash. The size is checked before the
    // character is read. A link that fails here has already set tokenId, so callers must use the
    // outputs only on true.
    const size_t slash = std::string("damage:").size() + kIdLength;
    if (text.size() <= slash || text[slash] != '/')
        return false;
    damage = ttScanInt(text.c_str() + slash + 1);
    return true;
}
