// AppFrame: the lines typed into a chat field and the dice rolls, which the
// game session's chat commands run; the frame tells them the voice calls'
// details and shows their local lines.
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/session/ChatRow.h"
#include "TtGameLib/ttText.h"
#include "voice/VoiceEngine.h"

void AppFrame::ChatCommand(const wxString& text)
{
    m_chatCommands.Run(text, m_config.Options().gmAttackDiceVisibility);
}

void AppFrame::ClearCharParser()
{
    m_chatCommands.ClearRolls();
}

bool AppFrame::ChatDiceRoll(const wxString& expression, const TTID& playerId)
{
    return m_chatCommands.Roll(expression, playerId, m_config.Options().gmAttackDiceVisibility);
}

int AppFrame::Roll1d(int sides)
{
    return m_chatCommands.Roll1d(sides);
}

void AppFrame::LocalLineKept()
{
    RefreshChatSoon();
}

std::optional<std::vector<wxString>> AppFrame::CallDetails(int32_t callId)
{
    voice::Engine* engine = GetVoiceEngine();
    const std::optional<voice::CallInfo> info = engine ? engine->callInfo(callId) : std::nullopt;
    if (!info)
        return std::nullopt;
    return std::vector<wxString>{
        wxString::Format("Call %d %s, media %s", callId, voice::CallStateText(info->state),
                         voice::MediaStatusText(info->media)),
        EscapeChatText(ttFromUtf8(info->remoteUri))};
}
