// DurodIvePages: the windows that the durodive and handout lists show, as
// the game session asks them of the main frame: the notebook's pages of the
// durodives and handouts (shown, or hidden and still open), the entries of
// the "&DurodIves" and "&Handouts" menus, the status line, and the unload's
// question and copy. The frame implements it; the session decides when.
// GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

namespace cms {
class Connection;
}
class DurodIveParameters;

// The menu of a page's entry.
enum class PageMenu
{
    DurodIves,
    Handouts,
};

// The current notebook page when it is a durodive's.
struct ShownDurodIve
{
    TTID id;
    wxString title;
    // The map image's resource id of the page's window; none without one.
    std::optional<TTID> mapImage;
};

// What the user asked in the unload question.
struct UnloadChoice
{
    bool deleteOnServer = false;
    bool saveCopy = false;
};

class DurodIvePages
{
  public:
    virtual ~DurodIvePages() = default;

    // Whether the id's page is in the notebook (hidden pages do not count).
    virtual bool IsPageShown(const TTID& id) const = 0;
    // Makes the shown page of the id the selected one.
    virtual void SelectPage(const TTID& id) = 0;
    // A new page of the record (a handout page when the record is a
    // handout's), added as the selected page and titled with its name; an
    // open page of the id goes first. The window takes the map image when
    // the resource store holds it; with objects, the page follows the
    // durodive's object list on that connection.
    virtual void OpenPage(const DurodIveParameters& parameters, cms::Connection* objects) = 0;
    // The shown page's title; nothing without a shown page.
    virtual void RetitlePage(const TTID& id, const wxString& label) = 0;
    // Unpacks the mask into the fog grid of the open page's window (shown
    // or hidden); a mask of another length than the grid's leaves it.
    virtual void ApplyPageMask(const TTID& id, const std::vector<uint8_t>& mask) = 0;
    // The shown page leaves the notebook and stays open.
    virtual void HidePage(const TTID& id) = 0;
    // The open page (shown or hidden) is destroyed; false when there was
    // none.
    virtual bool ClosePage(const TTID& id) = 0;

    // The menu's entry of that command id.
    virtual void AddPageEntry(PageMenu menu, int menuId, const wxString& label) = 0;
    virtual void RetitlePageEntry(PageMenu menu, int menuId, const wxString& label) = 0;
    virtual void DropPageEntry(PageMenu menu, int menuId) = 0;

    // The edit menu follows the current page.
    virtual void UpdateEditMenu() = 0;
    // A line in the status bar.
    virtual void ShowPageStatus(const wxString& text) = 0;

    // The current page, when it shows a durodive.
    virtual std::optional<ShownDurodIve> CurrentDurodIvePage() const = 0;
    // Asks whether to unload the durodive that the current page shows; none
    // when the user declines or the page went while the question was open.
    virtual std::optional<UnloadChoice> AskUnload(const TTID& id) = 0;
    // Saves the record with the objects of its open page's window as the
    // unload's copy, under a name of its own; false (logged and shown to
    // the user) when it was not saved or there is no page.
    virtual bool SaveUnloadCopy(DurodIveParameters& parameters) = 0;
};
