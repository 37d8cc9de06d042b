// ChatListBox: the chat panel's HTML list, one row per kept chat entry of the
// main frame, each with its die pictures (drawn once per colour, sides and
// value into the memory file system) and the attack or damage icon the local
// player may act on. Its links show spells, find tokens, roll an attack's
// damage and open the damage menu. GUI thread.
#pragma once

#include <cstddef>
#include <functional>

#include <wx/htmllbox.h>
#include <wx/menu.h>

#include "DurodIve/panels/ChatHost.h"

class ttZipResource;
class wxHtmlCellEvent;

class ChatListBox : public wxHtmlListBox
{
  public:
    static constexpr int kDieSize = 32;
    // Shows a popup menu over the list (the toolkit's popup by default).
    using MenuPopup = std::function<void(wxWindow& list, wxMenu& menu)>;

    // host and archive (the dice and icons; null gives the toolkit's
    // missing-image pictures) outlive the list.
    ChatListBox(wxWindow* parent, wxWindowID id, ChatHost& host, ttZipResource* archive);
    ~ChatListBox() override;

    void SetMenuPopup(MenuPopup popup) { m_popup = std::move(popup); }
    // Shows the first count entries of the host, the last one in view (the
    // main frame's paced refresh after new entries).
    void ShowEntries(size_t count);

    // What a click on a row's link does (the list's own link handler).
    void ClickLink(size_t row, const wxString& link);

    // A command of the damage menu (6870 to 6873) on the selected row: the
    // target token's hit points less the amount go to the game's object
    // update and the notice to the chat. Nothing without a selected row, for
    // an amount of 0, without the token or when the local player may not act
    // for its owner.
    void ApplyDamage(int commandId);

    // The row's HTML.
    wxString RowHtml(size_t n) const;

  protected:
    wxString OnGetItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawSeparator(wxDC& dc, wxRect& rect, size_t n) const override;
    void OnLinkClicked(size_t n, const wxHtmlLinkInfo& link) override;

  private:
    void OnCellHover(wxHtmlCellEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    // The die picture's tag, drawing the picture on first use.
    wxString DieHtml(const wxColour& colour, int32_t sides, int32_t value) const;
    void OpenDamageMenu(size_t row, const TTID& tokenId);
    void RollDamage(const ChatEntry& entry);

    ChatHost& m_host;
    ttZipResource* m_archive;
    wxFont m_valueFont;
    wxFont m_smallValueFont;
    MenuPopup m_popup;
};
