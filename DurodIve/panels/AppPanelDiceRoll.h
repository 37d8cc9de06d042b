// AppPanelDiceRoll: the docked panel of the dice roller ("Roll Dice"): eight
// die buttons (ids 1000 to 1007: a coin, then d4 to d20 and d00) that roll one
// die of their kind into the chat for the own player, and an expression box
// (id 2) that rolls any dice expression and remembers those that rolled.
// GUI thread.
#pragma once

#include <array>
#include <optional>

#include <wx/string.h>

#include "DurodIve/app/AppPanel.h"

class ttZipResource;
class wxBitmapButton;
class wxComboBox;

// What the dice roller needs of the main frame.
class DiceRollHost
{
  public:
    virtual ~DiceRollHost() = default;
    // Empties the own evaluator's list of dice rolled.
    virtual void ClearCharParser() = 0;
    // Rolls the expression for the player (empty: the own player) and posts
    // the result to the chat; false when it did not roll.
    virtual bool ChatDiceRoll(const wxString& expression, const TTID& playerId) = 0;
    // One die of that many sides.
    virtual int Roll1d(int sides) = 0;
    // The own player's name in the players panel; none without a row there.
    virtual std::optional<wxString> OwnPlayerName() = 0;
    // A line from the own player to everyone, without dice.
    virtual void SendPlainChat(const wxString& message) = 0;
};

// The place of button index (0 to 7) when the buttons flow left to right in
// rows in a panel width wide: the next goes beside the last unless that
// would not fit whole, then it starts a new row.
wxPoint DieButtonPlace(int index, int width, wxSize cell = wxSize(40, 40));

class AppPanelDiceRoll : public AppPanel
{
  public:
    static constexpr int kFirstButtonId = 1000;
    static constexpr int kButtonCount = 8;
    static constexpr int kButtonSize = 40;
    static constexpr int kComboId = 2;

    // The toolkit panel's arguments, the main frame (host) and the image
    // archive of the blank dice (null: the toolkit's missing-image
    // pictures), both outliving the panel.
    AppPanelDiceRoll(wxWindow* parent, DiceRollHost& host, ttZipResource* archive,
                     wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                     const wxString& name = wxPanelNameStr);

    // The labels of the buttons by index: "d2" (the coin) to "d00".
    static const char* ButtonLabel(int index);

    // A button pressed: the coin (index 0) or the button's die, into the chat.
    void RollButton(int index);
    // The expression box's Enter: rolls the text; when it rolled the box is
    // emptied and the text, unless the list holds it already in any letter
    // case, becomes the list's first item.
    void RollExpression(const wxString& text);

    wxComboBox* GetExpressionBox() const { return m_combo; }
    wxBitmapButton* GetButton(int index) const { return m_buttons[size_t(index)]; }

    void OnSize(wxSizeEvent& event) override;

  private:
    void CreateDieButtons();
    void LayoutButtons(int width);
    // The buttons' cell: their size, or the toolkit's least size for them.
    wxSize ButtonCell() const;
    void OnDiceRoll(wxCommandEvent& event);
    void OnComboEnter(wxCommandEvent& event);
    void OnComboSelect(wxCommandEvent& event);

    DiceRollHost& m_host;
    ttZipResource* m_archive;
    wxWindow* m_buttonArea;  // child windows, destroyed with the panel
    wxComboBox* m_combo;
    std::array<wxBitmapButton*, kButtonCount> m_buttons{};
};
