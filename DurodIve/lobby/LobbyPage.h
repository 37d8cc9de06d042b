// LobbyPage: the base of every lobby page, of the header strip and of the
// page container. It gives a page its fonts and standard sizes, paints its
// background from the lobby picture (black where the picture does not reach)
// and routes its size and show events to virtual handlers. LobbyPageId
// numbers the pages that DlgLobby::ShowPage switches between. GUI thread.
#pragma once

#include <initializer_list>

#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/image.h>
#include <wx/panel.h>

class DlgLobby;
class wxDC;

enum class LobbyPageId : int
{
    Login = 1,
    NewPlayer = 2,
    NewPlayerConfirm = 3,
    CreateGame = 4,
    EditGame = 5,
    JoinGame = 6,
    Progress = 7,
    None = 8,  // and any other value: no task page
};

class LobbyPage : public wxPanel
{
  public:
    // picture: the dialog's lobby picture; dialog: the lobby dialog (neither
    // owned). The page's own font becomes the text font.
    LobbyPage(wxWindow* parent, const wxImage* picture, DlgLobby* dialog, const wxPoint& pos,
              const wxSize& size, long style, const wxString& name);
    ~LobbyPage() override;

    // Repaints the background at once; the event goes on.
    virtual void OnSize(wxSizeEvent& event);
    // Runs when the page is shown and when it is hidden; does nothing.
    virtual void OnShow(wxShowEvent& event);

    void OnEraseBackground(wxEraseEvent& event);
    // Black over the page, then the part of the picture at the page's place
    // in its parent, unchanged.
    void PaintBackground(wxDC& dc);

    const wxImage* GetPicture() const { return m_picture; }
    DlgLobby* GetDialog() const { return m_dialog; }

    const wxFont& GetTitleFont() const { return m_titleFont; }
    const wxFont& GetEntryFont() const { return m_entryFont; }
    const wxFont& GetBannerFont() const { return m_bannerFont; }
    const wxFont& GetTextFont() const { return m_textFont; }
    const wxFont& GetSystemFont() const { return m_systemFont; }
    const wxFont& GetMediumFont() const { return m_mediumFont; }
    // "Hy^" in the title font and "^LOG OFFy" in the text font.
    const wxSize& GetTitleExtent() const { return m_titleExtent; }
    const wxSize& GetSmallExtent() const { return m_smallExtent; }
    // Text fields and one-line labels: 5 title widths by one title height.
    const wxSize& GetStandardSize() const { return m_standardSize; }
    // The pages' main buttons: 4 title widths by 1.2 title heights.
    const wxSize& GetLargeButtonSize() const { return m_largeButtonSize; }

    // The height the page needs to show all of its controls without
    // overlap (0 until SettleControls has run).
    int GetContentHeight() const { return m_contentHeight; }

    // Grows the control to its best size where that is larger: an entry
    // field or choice only in height (its width is the layout's), a label
    // or button in both.
    static void GrowToBestSize(wxWindow* control);

    // Faces of the two fonts the program ships (the title and banner fonts).
    static const char* const kTitleFace;
    static const char* const kBannerFace;

  protected:
    // Fits the page's controls to their texts at the fonts they have: each
    // grows to its best size, then wherever a control overlaps one that
    // starts higher, it and every control that starts at or below it move
    // down by the overlap (controls in one row keep their row). The
    // anchored controls, which OnSize puts at the page's bottom, take no
    // part; the content height is what the others need with the tallest
    // anchored control below them.
    void SettleControls(std::initializer_list<wxWindow*> anchored = {});
    // For a page that lays itself out on every size event.
    void SetContentHeight(int height) { m_contentHeight = height; }
    void SetStandardSize(const wxSize& size) { m_standardSize = size; }
    void SetLargeButtonSize(const wxSize& size) { m_largeButtonSize = size; }

  private:
    // The settling of SettleControls with the anchored controls it was
    // given last.
    void Settle();
    // Grows the controls again (settles them again when they were settled).
    void RefitControls();

    const wxImage* m_picture;
    DlgLobby* m_dialog;
    wxFont m_titleFont;
    wxFont m_entryFont;
    wxFont m_bannerFont;
    wxFont m_textFont;
    wxFont m_systemFont;
    wxFont m_mediumFont;
    wxSize m_titleExtent;
    wxSize m_smallExtent;
    wxSize m_standardSize;
    wxSize m_largeButtonSize;
    int m_contentHeight = 0;
    // SettleControls' anchored controls, and whether it has run.
    std::vector<wxWindow*> m_anchored;
    bool m_settled = false;
    // Whether the controls fit again after the next paint, once the toolkit
    // has drawn (and so styled) the entry fields shown.
    bool m_refitAfterPaint = false;
};
