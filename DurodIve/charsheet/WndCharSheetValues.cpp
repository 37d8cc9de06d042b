// The character sheet's values: what a change does (evaluation and the
// refresh of dependents) and the map of the items that depend on each name.
#include <cstdint>

#include <wx/log.h>

#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t LOG_EVALUATION_ERROR = 0xFE0C1018;

}  // namespace

wxString WndCharSheet::GetValue(const wxString& name)
{
    TreatAs kind = TREAT_AS_INVALID;
    return GetVariable(name, kind);
}

void WndCharSheet::DoVariableUpdate(ttSheetItem* item, const wxString& name, const wxString& value,
                                    TreatAs kind)
{
    if (kind != TREAT_AS_INVALID && kind != TREAT_AS_STRING) {
        // The value is one expression, never statements: a value such as
        // "1; hp=0" must not assign anything but the name.
        const double result = m_parser.ParseExpression(value);
        if (m_parser.GetState().error.empty())
            m_parser.SetVariable(name, result);
        if (!m_parser.GetState().error.empty()) {
            // The evaluator keeps no position of its errors.
            TT_LOG(wxLOG_Error, LOG_EVALUATION_ERROR,
                   "Parse Error! (in evaluated variables) %s in %s at %d",
                   ttFromUtf8(m_parser.GetState().error), name + "=" + value, 0);
        }
    }

    wxString refreshed = name;
    if (name.StartsWith("*") && name.Find('.') != wxNOT_FOUND)
        refreshed = name.BeforeFirst('.');
    const auto it = m_dependents.find(refreshed);
    if (it == m_dependents.end())
        return;
    // A copy, so that the walk stays valid whatever a refresh does.
    const std::vector<ttSheetItem*> items = it->second;
    for (ttSheetItem* dependent : items) {
        if (dependent != item)
            dependent->RefreshFromData();
    }
}

void WndCharSheet::AddDependent(const wxString& name, ttSheetItem* item)
{
    m_dependents[name].push_back(item);
}

void WndCharSheet::RebuildDependencies(bool clear)
{
    if (clear) {
        m_dependents.clear();
        return;
    }
    for (ttSheetItem* item : m_items) {
        for (const wxString& name : item->GetAffectedBy())
            AddDependent(name, item);
        for (const wxString& name : {item->GetVariableName(), item->GetAnnotationVariable()}) {
            if (name.empty())
                continue;
            AddDependent(name, item);
            item->RefreshFromData();
        }
        for (const wxString& expression :
             {item->GetExpression(), item->GetAnnotationExpression()}) {
            if (expression.empty())
                continue;
            for (const wxString& name : m_parser.GetUsedVariables(expression)) {
                AddDependent(name, item);
                item->RefreshFromData();
            }
        }
    }
}
