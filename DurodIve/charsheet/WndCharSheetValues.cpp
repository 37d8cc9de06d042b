// The character sheet's values: what a change does (evaluation and the
// refresh of dependents) and the map of the items that depend on each name.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/log.h>

#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t LOG_EVALUATION_ERROR = 0xFE0C1018;

bool IsFormulaNameStart(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsFormulaNamePart(wxUniChar c)
{
    return IsFormulaNameStart(c) || (c >= '0' && c <= '9');
}

// The variable names a formula's text mentions, lower-cased as the
// evaluator reads them: identifiers not followed by "(" (function calls),
// outside quoted texts, not after "$" (arguments, text variables) and not
// inside numbers or dice such as "2d6".
std::vector<wxString> MentionedNames(const wxString& formula)
{
    std::vector<wxString> names;
    const size_t n = formula.length();
    size_t i = 0;
    while (i < n) {
        const wxUniChar c = formula[i];
        if (c == '"') {
            i = formula.find('"', i + 1);
            i = i == wxString::npos ? n : i + 1;
        } else if (c == '$' || (c >= '0' && c <= '9')) {
            ++i;
            while (i < n && (IsFormulaNamePart(formula[i]) || formula[i] == '.'))
                ++i;
        } else if (IsFormulaNameStart(c)) {
            const size_t start = i;
            while (i < n && IsFormulaNamePart(formula[i]))
                ++i;
            size_t next = i;
            while (next < n && (formula[next] == ' ' || formula[next] == '\t'))
                ++next;
            if (next >= n || formula[next] != '(')
                names.push_back(formula.Mid(start, i - start).Lower());
        } else {
            ++i;
        }
    }
    return names;
}

}  // namespace

wxString WndCharSheet::GetValue(const wxString& name)
{
    TreatAs kind = TREAT_AS_INVALID;
    return GetVariable(name, kind);
}

void WndCharSheet::DoVariableUpdate(ttSheetItem* item, const wxString& name, const wxString& value,
                                    TreatAs kind)
{
    // An empty value (a character file's unset number) assigns nothing.
    if (kind != TREAT_AS_INVALID && kind != TREAT_AS_STRING && !value.empty()) {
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
            // The names the evaluation read, then those it could not read
            // yet because they are not set (a new character's abilities).
            std::vector<wxString> names = m_parser.GetUsedVariables(expression);
            for (const wxString& name : MentionedNames(expression))
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            for (const wxString& name : names) {
                AddDependent(name, item);
                item->RefreshFromData();
            }
        }
    }
}
