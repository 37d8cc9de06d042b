// Finding the element of a sheet list's row.
#include "DurodIve/charsheet/ttSheetListSupport.h"

#include <climits>

#include <wx/window.h>

// Ties list rows to container elements and sizes list columns. FindElementKey takes the first
// match in the container's order, and ArrayElementIndex turns such a key into an array position.
wxString FindElementKey(const WndCharSheet::SheetList& elements,
                        const std::function<bool(const wxString& text)>& matches)
{
    for (const auto& element : elements)
        if (matches(element.second))
            return element.first;
    return wxString();
}

int ArrayElementIndex(const WndCharSheet::SheetList& elements, const wxString& key)
{
    if (key.empty() || elements.find(key) == elements.end())
        return -1;
    unsigned long number = 0;
    // The upper bound is checked before the cast to int below, which could not hold a larger
    // number.
    if (!key.ToCULong(&number) || number > unsigned(INT_MAX))
        return -1;
    // Formatting the number back rejects other spellings: "00000012" gives 12, while "12" gives
    // -1.
    if (wxString::Format("%08d", int(number)) != key)
        return -1;
    return int(number);
}

ttHeaderItem MeasuredColumn(const wxWindow* window, const wxString& title, int type, int alignment,
                            const wxString& guide)
{
    ttHeaderItem column;
    column.Title = title;
    column.Type = type;
    column.Alignment = alignment;
    column.WidthGuide = guide;
    column.Width = window->GetTextExtent(guide).x;
    return column;
}
