// A page interface that keeps the pages and menu entries the durodive and
// handout lists ask for as plain values: which pages are open, shown or
// hidden, their titles and masks, the selected one, the entries of both
// menus, the status lines, and the unload's question with a scripted answer.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/session/DurodIvePages.h"

class RecordingPages : public DurodIvePages
{
  public:
    struct Page
    {
        wxString title;
        bool handout = false;
        bool shown = true;
        cms::Connection* objects = nullptr;
        std::vector<uint8_t> mask;
        int serial = 0;  // which opening made it
    };

    bool IsPageShown(const TTID& id) const override
    {
        auto it = pages.find(id);
        return it != pages.end() && it->second.shown;
    }
    void SelectPage(const TTID& id) override { selected = id; }
    void OpenPage(const DurodIveParameters& p, cms::Connection* objects) override
    {
        pages[p.DurodIveId] = Page{p.Name, p.IsHandout, true, objects, {}, ++openings};
        selected = p.DurodIveId;
    }
    void RetitlePage(const TTID& id, const wxString& label) override
    {
        if (IsPageShown(id))
            pages[id].title = label;
    }
    void ApplyPageMask(const TTID& id, const std::vector<uint8_t>& mask) override
    {
        auto it = pages.find(id);
        if (it != pages.end())
            it->second.mask = mask;
    }
    void HidePage(const TTID& id) override
    {
        auto it = pages.find(id);
        if (it != pages.end())
            it->second.shown = false;
    }
    bool ClosePage(const TTID& id) override { return pages.erase(id) != 0; }

    void AddPageEntry(PageMenu menu, int menuId, const wxString& label) override
    {
        Entries(menu)[menuId] = label;
    }
    void RetitlePageEntry(PageMenu menu, int menuId, const wxString& label) override
    {
        Entries(menu).at(menuId) = label;
    }
    void DropPageEntry(PageMenu menu, int menuId) override { Entries(menu).erase(menuId); }

    void UpdateEditMenu() override { ++editMenuUpdates; }
    void ShowPageStatus(const wxString& text) override { status.push_back(text); }

    std::optional<ShownDurodIve> CurrentDurodIvePage() const override
    {
        auto it = pages.find(selected);
        if (it == pages.end() || !it->second.shown || it->second.handout)
            return std::nullopt;
        return ShownDurodIve{selected, it->second.title, mapImage};
    }
    std::optional<UnloadChoice> AskUnload(const TTID& id) override
    {
        ++questions;
        if (whileAsked)
            whileAsked();
        if (!pages.count(id))
            return std::nullopt;
        return answer;
    }
    bool SaveUnloadCopy(DurodIveParameters& parameters) override
    {
        copies.push_back(parameters.DurodIveId);
        return copySaves;
    }

    std::map<int, wxString>& Entries(PageMenu menu)
    {
        return menu == PageMenu::DurodIves ? durodiveEntries : handoutEntries;
    }
    // The shown pages' titles in id order, the selected one as "*title".
    std::vector<wxString> Shown() const
    {
        std::vector<wxString> titles;
        for (const auto& [id, page] : pages)
            if (page.shown)
                titles.push_back((id == selected ? "*" : "") + page.title);
        return titles;
    }
    // The menu's labels in id order.
    static std::vector<wxString> Labels(const std::map<int, wxString>& entries)
    {
        std::vector<wxString> labels;
        for (const auto& [id, label] : entries)
            labels.push_back(label);
        return labels;
    }

    std::map<TTID, Page> pages;
    TTID selected;
    int openings = 0;
    std::map<int, wxString> durodiveEntries;
    std::map<int, wxString> handoutEntries;
    int editMenuUpdates = 0;
    std::vector<wxString> status;
    // The unload: the current page's map image, the user's answer (none:
    // declined), what happens while the question is open, and the copies.
    std::optional<TTID> mapImage;
    std::optional<UnloadChoice> answer;
    bool copySaves = true;  // what SaveUnloadCopy answers
    std::function<void()> whileAsked;
    int questions = 0;
    std::vector<TTID> copies;
};
