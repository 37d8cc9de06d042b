// The columns of the record dialogs: a caption over a control and, where
// the dialog gives them, example lines in grey, all at least as wide as the
// column and never narrower than their texts need.
#pragma once

#include <initializer_list>

#include <wx/string.h>

class wxSizer;
class wxWindow;

// The border around each column and each button of the record dialogs.
constexpr int kDialogColumnBorder = 10;

// Sets the window's minimum width to width, or to its best width when wider.
void SetDialogColumnWidth(wxWindow* window, int width);

// A vertical sizer of the caption (a static text with captionId), the
// control and one grey line per example, each expanding to the column.
wxSizer* MakeDialogColumn(wxWindow* parent, int captionId, const wxString& caption,
                          wxWindow* control, int width,
                          std::initializer_list<const char*> examples = {});

// The row of the stock OK and Cancel buttons, each with the border around it.
wxSizer* MakeDialogButtons(wxWindow* parent);
