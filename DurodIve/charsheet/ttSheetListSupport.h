// Helpers of the sheet items that keep records in a container variable:
// their columns and finding the element a row came from.
#pragma once

#include <functional>

#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttListItem.h"

// The key of the first element whose text matches; empty when none does.
wxString FindElementKey(const WndCharSheet::SheetList& elements,
                        const std::function<bool(const wxString& text)>& matches);

// The array index of the element stored under key: the key must be one of
// the elements' and be written "%08d" of a number from 0 up; else -1.
int ArrayElementIndex(const WndCharSheet::SheetList& elements, const wxString& key);

// A column of that title, type and alignment as wide as the guide text in
// the window's font.
ttHeaderItem MeasuredColumn(const wxWindow* window, const wxString& title, int type, int alignment,
                            const wxString& guide);
