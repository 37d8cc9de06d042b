// AppPanelDiceRoll: the docked panel of the dice roller.
#include "DurodIve/panels/AppPanelDiceRoll.h"

#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/log.h>

#include "DurodIve/app/ttZipResource.h"
#include "TtGameLib/ttScan.h"

namespace {

// Paints eight die buttons, flows them in rows above an expression box, and turns presses and
// typed text into rolls through the host. One index ties together the label, the picture, the
// button and its id (kFirstButtonId plus the index), and OnDiceRoll turns the id back into that
// index for RollButton. Buttons, typed text and list picks all empty the evaluator's list of dice
// before they roll. Only typed text that rolled is added to the box's list.
const char* const kLabels[AppPanelDiceRoll::kButtonCount] = {"d2",  "d4",  "d6",  "d8",
                                                             "d10", "d12", "d20", "d00"};
// The number in the picture's file name; it differs from the label's only for "d00", which takes
// "die-100-32.bmp".
const int kPictureSides[AppPanelDiceRoll::kButtonCount] = {2, 4, 6, 8, 10, 12, 20, 100};
constexpr int kFace = 32;

}  // namespace

// Walks from button 0 to the wanted one. The cell at x ends at x + cell.x, so the next fits only
// if the width reaches x + 2 * cell.x. With width 100 and cells of 40, button 1 lands at (40, 0)
// and button 2, which would end at 120, at (0, 40). A width below two cells gives a single column.
wxPoint DieButtonPlace(int index, int width, wxSize cell)
{
    int x = 0, y = 0;
    for (int i = 1; i <= index; ++i) {
        if (width < x + 2 * cell.x) {
            x = 0;
            y += cell.y;
        } else {
            x += cell.x;
        }
    }
    return wxPoint(x, y);
}

AppPanelDiceRoll::AppPanelDiceRoll(wxWindow* parent, DiceRollHost& host, ttZipResource* archive,
                                   wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_DICE_ROLL, "Roll Dice", id, pos, size, style, name),
      m_host(host),
      m_archive(archive),
      m_buttonArea(new wxWindow(this, 1, wxDefaultPosition, wxDefaultSize, 0, "panel")),
      m_combo(new wxComboBox(this, kComboId, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                             nullptr, wxCB_DROPDOWN | wxTE_PROCESS_ENTER, wxDefaultValidator,
                             "comboBox"))
{
    SetInitialSize(wxSize(476, 76));
    // Comes after the sizing, because the buttons are laid out by the client width at the end of
    // this call.
    CreateDieButtons();
    m_combo->Bind(wxEVT_TEXT_ENTER, &AppPanelDiceRoll::OnComboEnter, this);
    m_combo->Bind(wxEVT_COMBOBOX, &AppPanelDiceRoll::OnComboSelect, this);
    m_buttonArea->Bind(wxEVT_BUTTON, &AppPanelDiceRoll::OnDiceRoll, this, kFirstButtonId,
                       kFirstButtonId + kButtonCount);
}

const char* AppPanelDiceRoll::ButtonLabel(int index)
{
    return index >= 0 && index < kButtonCount ? kLabels[index] : "";
}

void AppPanelDiceRoll::CreateDieButtons()
{
    wxFont bold = GetFont().Bold();
    for (int i = 0; i < kButtonCount; ++i) {
        wxBitmap face(kFace, kFace);
        {
            // The inner block ends the DC before the mask is made from the bitmap, which must not
            // be selected into a DC at that point.
            wxMemoryDC dc(face);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(0, 0, kFace, kFace);
            const wxString blankName = wxString::Format("die-%d-32.bmp", kPictureSides[i]);
            wxBitmap blank =
                m_archive ? m_archive->GetBitmap(blankName, wxBITMAP_TYPE_BMP) : wxBitmap();
            // Without an archive the bitmap is not OK, and the face is the label alone on white.
            if (blank.IsOk()) {
                blank.SetMask(new wxMask(blank, *wxWHITE));
                dc.DrawBitmap(blank, 0, 0, true);
            }
            dc.SetFont(bold);
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            const wxString label = kLabels[i];
            dc.SetTextForeground(*wxBLACK);
            // Two black copies, one shifted right and down, one shifted left, leave a dark edge
            // around the white copy, which must be drawn last.
            dc.DrawLabel(label, wxRect(1, 1, kFace, kFace), wxALIGN_CENTER);
            dc.DrawLabel(label, wxRect(-1, 0, kFace, kFace), wxALIGN_CENTER);
            dc.SetTextForeground(*wxWHITE);
            dc.DrawLabel(label, wxRect(0, 0, kFace, kFace), wxALIGN_CENTER);
        }
        // Pure white turns transparent, on the ground and inside the label alike, so the button's
        // own colour shows there.
        face.SetMask(new wxMask(face, *wxWHITE));
        // The array starts out null, so only a repeated call has old buttons to replace.
        if (m_buttons[size_t(i)])
            m_buttons[size_t(i)]->Destroy();
        m_buttons[size_t(i)] = new wxBitmapButton(
            m_buttonArea, kFirstButtonId + i, face, wxDefaultPosition,
            wxSize(kButtonSize, kButtonSize), wxBU_AUTODRAW, wxDefaultValidator, "button");
        m_buttons[size_t(i)]->SetToolTip(kLabels[i]);
    }
    LayoutButtons(GetClientSize().GetWidth());
}

wxSize AppPanelDiceRoll::ButtonCell() const
{
    wxSize cell(kButtonSize, kButtonSize);
    // Width and height grow separately, and the largest need sets the one cell that all buttons
    // share: a best size of 46 by 38 makes it 46 by 40.
    for (const wxBitmapButton* button : m_buttons)
        if (button)
            cell.IncTo(button->GetBestSize());
    return cell;
}

void AppPanelDiceRoll::LayoutButtons(int width)
{
    const wxSize cell = ButtonCell();
    for (int i = 0; i < kButtonCount; ++i)
        if (m_buttons[size_t(i)])
            m_buttons[size_t(i)]->SetSize(wxRect(DieButtonPlace(i, width, cell), cell));
}

void AppPanelDiceRoll::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    const int h = m_combo->GetBestSize().GetHeight();
    m_combo->SetSize(0, client.GetHeight() - h, client.GetWidth(), h);
    // In a pane lower than the box the difference is negative, so the button area is held at
    // height 0.
    m_buttonArea->SetSize(0, 0, client.GetWidth(), std::max(0, client.GetHeight() - h));
    LayoutButtons(client.GetWidth());
    event.Skip();
}

void AppPanelDiceRoll::OnDiceRoll(wxCommandEvent& event)
{
    const int index = event.GetId() - kFirstButtonId;
    if (index < 0 || index >= kButtonCount) {
        wxFAIL_MSG("Dice rolls out of range");
        return;
    }
    RollButton(index);
}

void AppPanelDiceRoll::RollButton(int index)
{
    if (index < 0 || index >= kButtonCount)
        return;
    m_host.ClearCharParser();
    // The coin is not a dice expression for the chat: it is rolled here and posted as a plain
    // line.
    if (index > 0) {
        m_host.ChatDiceRoll(kLabels[index], TTID());
        return;
    }
    // The name is fetched before the toss, so without a row for the own player nothing is rolled
    // or posted.
    const std::optional<wxString> name = m_host.OwnPlayerName();
    if (!name)
        return;
    const char* side = m_host.Roll1d(2) == 1 ? "heads" : "tails";
    m_host.SendPlainChat(wxString::Format("%s has flipped a coin: <b>%s</b>", *name, side));
}

void AppPanelDiceRoll::RollExpression(const wxString& text)
{
    m_host.ClearCharParser();
    // Text that did not roll stays in the box, where it can be corrected.
    if (!m_host.ChatDiceRoll(text, TTID()))
        return;
    m_combo->SetValue(wxString());
    // A repeat keeps its old spelling and place: with "2d6" in the list, rolling "2D6" neither
    // adds an item nor moves the old one up.
    const wxString lower = ttAsciiLower(text);
    for (unsigned i = 0; i < m_combo->GetCount(); ++i)
        if (ttAsciiLower(m_combo->GetString(i)) == lower)
            return;
    m_combo->Insert(text, 0);
}

void AppPanelDiceRoll::OnComboEnter(wxCommandEvent& event)
{
    RollExpression(event.GetString());
}

void AppPanelDiceRoll::OnComboSelect(wxCommandEvent& event)
{
    // A pick rolls at once without RollExpression, so the box is not emptied and the list keeps
    // its order.
    m_host.ClearCharParser();
    m_host.ChatDiceRoll(event.GetString(), TTID());
}
