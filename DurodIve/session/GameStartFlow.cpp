// GameStartFlow: starting a game, step by step.
#include "DurodIve/session/GameStartFlow.h"

#include <wx/filename.h>
#include <wx/log.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/session/GameHeartbeat.h"
#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameLinkHookup.h"
#include "DurodIve/session/GameListWatch.h"
#include "DurodIve/session/GameNetworkLink.h"
#include "DurodIve/session/GamePresence.h"
#include "DurodIve/session/GameStartPaths.h"
#include "DurodIve/session/GameStartView.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t kStartInfoCode = 0xFE061015;
constexpr uint32_t kStartCacheErrorCode = 0xFE0C1000;

}  // namespace

GameStartFlow::GameStartFlow(const Parts& parts, AppConfig& config, GameStartView& view)
    : m_parts(parts), m_config(config), m_view(view)
{
}

// The order matters. The identity is filled first because the title and the folders depend on it,
// the connection opens before anything that needs senders, and the list watch starts last, when
// the folders, rules and views are in place. False means that the network did not open and that
// none of the later steps ran.
bool GameStartFlow::Start(const GameStartRequest& request)
{
    GameIdentity& identity = m_parts.identity;
    identity.gameLabel = request.label;
    identity.game = request.game;
    identity.referee = request.referee;
    identity.ruleSystem = request.ruleSystem;
    // Asked only after the referee field is set, so the answer is about this game. For anyone but
    // the referee, inviteCode is left as it was.
    if (identity.IsReferee())
        identity.inviteCode = request.inviteCode;
    // Set at every start, so a private recipient chosen in an earlier game does not carry over.
    identity.chatRecipient = TTID_EVERYONE;

    wxLogGeneric(wxLOG_Trace, "My Id: %s -- Referee Id: %s ", ttFromUtf8(identity.player.ToText()),
                 ttFromUtf8(identity.referee.ToText()));
    wxLogGeneric(wxLOG_Trace, "Joining game %s / %s", request.label,
                 ttFromUtf8(identity.game.ToText()));
    m_view.ShowGameTitle();

    std::string reason;
    // On failure the identity already holds the new game's values, but no folders, menus, presence
    // or heartbeat have been set up.
    if (!m_parts.link.OpenGameNetwork(request.connection, request.sessionToken, reason)) {
        m_view.ShowJoinFailure(reason);
        return false;
    }
    // Must follow the opening, since the link's senders and list receivers are null until then.
    m_parts.hookup.HookUp(m_parts.link);
    SetUpFolders();

    m_view.BindGameLists();
    m_view.ShowGameMenus();
    // Presence goes out on the game's queues, so it has to come after the hookup.
    m_parts.presence.Activate(true);
    m_parts.heartbeat.Start();
    // StartVoice runs first, as the argument, and its result becomes the "HAS_AUDIO" value the
    // other members hear.
    m_parts.presence.AnnounceAudio(m_view.StartVoice());
    m_parts.listWatch.Start();
    return true;
}

void GameStartFlow::SetUpFolders()
{
    const GameIdentity& identity = m_parts.identity;
    AppDirectories& dirs = m_config.Directories();
    // The cache folder is made of the two ids only when both are plain.
    const wxString cache = GameCacheDirectory(dirs.user, identity.player, identity.game);
    // Stored before the folder is made, so dirs.cache keeps this path even when making it fails.
    dirs.cache = cache;
    if (MakeGameCacheDirectory(cache)) {
        TT_LOG(wxLOG_Info, kStartInfoCode, "Setting file cache to : %s", cache);
        m_view.UseGameCache(cache);
    } else {
        TT_LOG(wxLOG_Info, kStartCacheErrorCode, "Could not access cache folder %s", cache);
        // The view gets an empty path in place of the one that failed, and the start goes on: a
        // missing cache does not stop the game.
        m_view.UseGameCache(wxString());
    }

    // With an install folder of C:\Table on Windows this gives C:\Table\Rules.
    const wxString rulesRoot = dirs.install + wxFileName::GetPathSeparator() + "Rules";
    // Has to be set before LoadGameRuleSet, which is given only the name of the rule system and
    // not its folder.
    dirs.rules = GameRuleSystemDirectory(rulesRoot, identity.ruleSystem);
    TT_LOG(wxLOG_Info, kStartInfoCode, "Attempting to load ruleset %s from %s", identity.ruleSystem,
           dirs.rules);
    // Without a rules folder the ruleset is skipped, but the asset folders are still loaded and
    // the game still starts.
    if (!dirs.rules.empty())
        m_view.LoadGameRuleSet(identity.ruleSystem);
    m_view.LoadGameAssetFolders();

    // Logged at the end so that the lines show the folders as this game uses them, with the cache
    // path set above.
    TT_LOG(wxLOG_Info, kStartInfoCode, "User Directory %s", dirs.user);
    TT_LOG(wxLOG_Info, kStartInfoCode, "Install Directory %s", dirs.install);
    TT_LOG(wxLOG_Info, kStartInfoCode, "Log Directory %s", dirs.log);
    TT_LOG(wxLOG_Info, kStartInfoCode, "Asset Directory %s", dirs.asset);
    TT_LOG(wxLOG_Info, kStartInfoCode, "Local Asset Directory %s", dirs.localAsset);
    TT_LOG(wxLOG_Info, kStartInfoCode, "Campaign Directory %s",
           m_config.GetCampaignDirectory(identity.game));
    TT_LOG(wxLOG_Info, kStartInfoCode, "Cache Directory %s", dirs.cache);
}
