// The lobby's game records.
#include "DurodIve/lobby/LobbyGameInfo.h"

#include <algorithm>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

// The text of a string field; empty when the field is absent.
wxString StringField(const NetMsg& row, const char* name)
{
    const char* text = nullptr;
    return row.getString(name, text) == NETMSG_OK && text ? ttFromUtf8(text) : wxString();
}

// An absent field, or one that is not a string, gives a default TTID instead of an error.
TTID IdField(const NetMsg& row, const char* name)
{
    const char* text = nullptr;
    return row.getString(name, text) == NETMSG_OK && text ? TTID(text) : TTID();
}

}  // namespace

LobbyGameInfo::LobbyGameInfo()
    : valid(false),
      rowHeight(-1),
      statusCode(0),
      lastSession(wxInvalidDateTime),
      smallIconOffset(0, 0)
{
}

LobbyGameInfo::LobbyGameInfo(const TTID& gameId, const TTID& refereeId, char statusCode,
                             const wxString& ruleSystemId, const wxString& label,
                             const wxString& brokerConnection, const wxString& databaseConnection,
                             const wxString& inviteCode, const TTID& imageId,
                             const wxString& description, const wxDateTime& lastSession)
    : valid(true),
      rowHeight(-1),
      gameId(gameId),
      refereeId(refereeId),
      ruleSystemId(ruleSystemId),
      statusCode(statusCode),
      label(label),
      brokerConnection(brokerConnection),
      databaseConnection(databaseConnection),
      inviteCode(inviteCode),
      imageId(imageId),
      description(description),
      lastSession(lastSession),
      smallIconOffset(0, 0)
{
}

wxDateTime LobbyRowDate(const NetMsg& row, const char* name)
{
    // Seconds beyond these years would overflow as milliseconds.
    constexpr int64_t kFirst = -62135596800;  // 0001-01-01
    constexpr int64_t kLast = 253402300799;   // 9999-12-31 23:59:59
    NetMsgDt stamp;
    // The value -1 means unset, though it would also be a real second (the last of 1969). The
    // range is tested before the multiplication below, so the product always fits into 64 bits.
    if (row.getDt(name, stamp) != NETMSG_OK || stamp.seconds == -1 || stamp.seconds < kFirst ||
        stamp.seconds > kLast)
        return wxInvalidDateTime;
    // wxDateTime takes a wxLongLong as milliseconds since 1970: 1700000000 seconds become
    // 1700000000000.
    return wxDateTime(wxLongLong(stamp.seconds) * 1000);
}

LobbyGameInfo LobbyGameInfo::FromDirectoryRow(const NetMsg& row)
{
    const wxString status = StringField(row, "STATUS_CODE");
    // The test for empty comes first because there is no character 0 to read in an empty text.
    const char statusCode = status.empty() ? 0 : static_cast<char>(status[0].GetValue());
    const wxDateTime lastSession = LobbyRowDate(row, "LAST_SESSION");
    // The arguments go by position, and several neighbours are plain strings, so the compiler
    // would not notice two of them swapped. Keep the order of the constructor.
    return LobbyGameInfo(IdField(row, "GAME_ID"), IdField(row, "REFEREE_ID"), statusCode,
                         StringField(row, "RULE_SYSTEM_ID"), StringField(row, "LABEL"),
                         StringField(row, "MQ_CONNECT"), StringField(row, "DB_CONNECT"),
                         StringField(row, "INVITE_CODE"), TTID(), StringField(row, "DESCRIPTION"),
                         lastSession);
}

// A picture of 200 by 100 becomes 64 by 32 with offset (0, 16). One of 1000 by 5 would come out 0
// high by integer division, so the shorter side is held at 1 and the offset is (0, 31).
void LobbyGameInfo::SetIcon(const wxImage& picture)
{
    constexpr int kBox = 64;
    icon = picture;
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    // Without a size there is nothing to scale, and the divisions below would divide by zero. The
    // previous small icon is dropped so that it does not outlast its picture.
    if (w < 1 || h < 1) {
        smallIcon = wxImage();
        smallIconOffset = wxPoint(0, 0);
        return;
    }
    const int sw = w >= h ? kBox : std::max(1, w * kBox / h);
    const int sh = w >= h ? std::max(1, h * kBox / w) : kBox;
    smallIcon = picture.Scale(sw, sh, wxIMAGE_QUALITY_HIGH);
    smallIconOffset = wxPoint((kBox - sw) / 2, (kBox - sh) / 2);
}
