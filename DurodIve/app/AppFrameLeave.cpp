// AppFrame: leaving a game, as the game's lifecycle (GameLifecycle) runs it:
// the close request and the shutdown's tick forwarded, and the window's part
// of leaving (the log page, the pages, the game's stores).
#include <wx/aui/auibook.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppPanelLog.h"
#include "DurodIve/app/AppVoice.h"

void AppFrame::OnClose(wxCloseEvent& event)
{
    switch (m_lifecycle.Leaving().Close(event.CanVeto())) {
        case GameLeaving::CloseOutcome::PassOn:
            event.Skip();
            break;
        case GameLeaving::CloseOutcome::Veto:
            event.Veto();
            break;
        case GameLeaving::CloseOutcome::Wait:
        case GameLeaving::CloseOutcome::ShutDown:
            break;
    }
}

void AppFrame::OnShutdownTimer(wxTimerEvent&)
{
    m_lifecycle.Leaving().Shutdown();
}

void AppFrame::StopVoice()
{
    SetVoice(nullptr);
}

void AppFrame::StopLogPanel()
{
    if (m_panelLog)
        m_panelLog->StopLogging();
}

void AppFrame::CloseGamePages()
{
    CloseDurodIvePages();
    while (m_notebook && m_notebook->GetPageCount() > 0)
        m_notebook->DeletePage(0);
}

void AppFrame::ClearGameStores()
{
    m_rules.Reset();
    m_combat.Reset();
    m_tokenImages.Clear();
    m_tokenBitmaps.Clear();
    m_transfer.Clear();
    m_uploadTimer.Stop();
    m_downloadTimer.Stop();
    m_resourceStore.Clear();
    m_assetStore.Clear();
}
