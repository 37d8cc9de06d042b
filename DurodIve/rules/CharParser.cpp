/*
 * Evaluates the formulas of one character by handing UTF-8 text to FormulaParse over a single
 * state that lives as long as the evaluator. Variables, user functions and rolls carry over from
 * call to call, while the error text, outputs and used names describe just the latest evaluation
 * or SetVariable, so read them before starting another. Definitions from XML take the same route:
 * each is rewritten as formula text and parsed.
 */
#include "DurodIve/rules/CharParser.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <wx/log.h>
#include <wx/xml/xml.h>

#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t LOG_PARSE_ERROR = 0x000B0022;
constexpr uint32_t LOG_DEFINITION_ERROR = 0xFE0C1016;

// Logs one record carrying the "Code" value, when the log level lets it through.
void LogCoded(wxLogLevel level, const char* function, uint32_t code, const wxString& text)
{
    if (!wxLog::IsLevelEnabled(level, wxLOG_COMPONENT))
        return;
    // The text goes in as an argument of "%s", so a percent sign in a formula or error text is not
    // read as a format specifier.
    wxLogger(level, __FILE__, __LINE__, function, wxLOG_COMPONENT)
        .Store("Code", code)
        .Log("%s", text);
}

bool IsIdentifierByte(unsigned char c)
{
    // The range runs through the six ASCII characters between "Z" and "a" as well; the underscore
    // is one of them, which names such as "dex_mod" need.
    return c >= 0x41 && c <= 0x7A;
}

// The text of the first text or character-data child; empty when none.
wxString FirstTextContent(const wxXmlNode* element)
{
    for (const wxXmlNode* n = element->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() == wxXML_TEXT_NODE || n->GetType() == wxXML_CDATA_SECTION_NODE)
            return n->GetContent();
    }
    return wxString();
}

}  // namespace

// Digits may follow the first byte but not lead. A lone "d" passes and so does "d6x", while "d6"
// is refused because the scanner would take it as dice.
bool IsFormulaIdentifier(const std::string& name)
{
    if (name.empty() || !IsIdentifierByte(static_cast<unsigned char>(name[0])))
        return false;
    for (unsigned char c : name) {
        if (!IsIdentifierByte(c) && !(c >= '0' && c <= '9'))
            return false;
    }
    static const char* const keywords[] = {"min",   "max",  "print", "tooltip",
                                           "floor", "ceil", "return"};
    for (const char* k : keywords) {
        if (name == k)
            return false;
    }
    // "d" and digits scans as a dice term
    if (name.size() > 1 && name[0] == 'd' &&
        name.find_first_not_of("0123456789", 1) == std::string::npos)
        return false;
    return true;
}

bool IsFormulaExpression(const wxString& text)
{
    return text.find_first_of(";={") == wxString::npos;
}

// m_state keeps a reference to m_variables, so m_variables has to stay declared before it in the
// class.
CharParser::CharParser(const TTID& ownerId) : m_state(m_variables), m_ownerId(ownerId) {}

double CharParser::Parse(const wxString& text)
{
    m_state.result = 0;
    m_state.textMode = false;
    // Reset leaves the error text and both name sets alone, so they are cleared here; otherwise an
    // old error would make this evaluation look failed.
    m_state.error.clear();
    m_state.usedNames.clear();
    m_state.assignedNames.clear();
    m_state.Reset();
    return FormulaParse(m_state, ttToUtf8(text));
}

double CharParser::ParseExpression(const wxString& text)
{
    // Parentheses alone would not confine the text: "1);x=(2" would become "(1);x=(2)", two
    // statements with an assignment. Refusing the marks first prevents that.
    if (!IsFormulaExpression(text)) {
        // An empty text makes FormulaParse return at once, so this call does nothing but reset the
        // state. It must come before SetError, since Parse clears the error.
        Parse(wxString());
        m_state.SetError(FORMULA_ERROR_NOT_EXPRESSION);
        return 0;
    }
    return Parse("(" + text + ")");
}

// Does directly what parsing an assignment would do, without running the scanner. The state is
// reset first, so a refused name or value also wipes the previous result and outputs.
double CharParser::SetVariable(const wxString& name, double value)
{
    m_state.result = 0;
    m_state.textMode = false;
    m_state.error.clear();
    m_state.usedNames.clear();
    m_state.assignedNames.clear();
    m_state.Reset();

    const std::string bytes = ttToUtf8(name);
    if (!IsFormulaIdentifier(bytes)) {
        m_state.SetError("syntax error");
        return value;
    }
    if (!std::isfinite(value)) {
        m_state.SetError(FORMULA_ERROR_NOT_FINITE);
        return value;
    }
    // The value as the six-decimal literal of the assignment would give it.
    const std::string literal = ttFormatFixed(value, 6);
    double rounded = 0;
    // Reading the literal back gives the stored value its rounding: 1/3 becomes "0.333333" and
    // then 0.333333. The caller still gets the unrounded value back.
    std::from_chars(literal.data(), literal.data() + literal.size(), rounded);

    const std::string key = LowerText(bytes);
    m_variables[key] = rounded;
    m_state.usedNames[key] = 1;
    m_state.assignedNames.insert(key);
    m_state.result = rounded;
    return value;
}

wxString CharParser::EvaluateText(const wxString& text)
{
    m_state.textOutput.clear();
    m_state.tooltip.clear();
    // The leading "?" makes the rest a text output statement, and the scanner turns text mode on
    // when it meets it, so dice terms stay text and are not rolled.
    Parse("?" + text);
    return ttFromUtf8(m_state.error.empty() ? m_state.textOutput : m_state.error);
}

double CharParser::GetVariable(const wxString& name, double defaultValue) const
{
    // The key is compared as given, without lower-casing. SetVariable stores lower-cased keys, so
    // "Dex_Mod" misses a variable that "dex_mod" finds.
    const auto it = m_variables.find(ttToUtf8(name));
    return it == m_variables.end() ? defaultValue : it->second;
}

std::vector<wxString> CharParser::GetUsedVariables(const wxString& text)
{
    // The names come from really evaluating the text, so its assignments and dice rolls take
    // effect too. With an empty text the names of the previous evaluation are still in the state.
    if (!text.empty())
        Parse(text);
    std::vector<wxString> names;
    if (!m_state.error.empty()) {
        LogCoded(wxLOG_Warning, "CharParser::GetUsedVariables", LOG_PARSE_ERROR,
                 "Parse error: " + ttFromUtf8(m_state.error));
        return names;
    }
    names.reserve(m_state.usedNames.size());
    for (const auto& used : m_state.usedNames)
        names.push_back(ttFromUtf8(used.first));
    return names;
}

bool CharParser::DefineFunctionXml(const wxXmlNode* define)
{
    wxString head;
    if (define && define->GetAttribute("function", &head)) {
        const wxString body = FirstTextContent(define);
        // A head of "f()" and a body of "d20+1" are parsed as "f()={d20+1};", the language's own
        // form of a function definition.
        Parse(head + "={" + body + "};");
        if (!m_state.error.empty()) {
            LogCoded(wxLOG_Error, "CharParser::DefineFunctionXml", LOG_DEFINITION_ERROR,
                     "User defined function has error " + head + "() {" + body + "}");
        }
    }
    return m_state.error.empty();
}

bool CharParser::DefineFunctionsXml(const wxXmlNode* first)
{
    for (const wxXmlNode* n = first; n; n = n->GetNext()) {
        // Results are ignored, so one failed definition does not stop the later ones. Each parse
        // clears the error text, and what remains afterwards concerns the last definition parsed.
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "define")
            DefineFunctionXml(n);
    }
    return true;
}

bool CharParser::LoadDefinitions(const wxString& path, PickListHandler* pickLists)
{
    wxXmlDocument doc;
    {
        // The inner block ends the silence before the definitions are read, so errors that
        // DefineFunctionXml logs still appear.
        wxLogNull quiet;  // a missing or unreadable file is answered by the result
        if (!LoadXmlDocument(doc, path) || !doc.GetRoot())
            return false;
    }
    for (const wxXmlNode* child = doc.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (child->GetName() == "sheet") {
            for (const wxXmlNode* n = child->GetChildren(); n; n = n->GetNext()) {
                if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "define")
                    DefineFunctionXml(n);
            }
        } else if (child->GetName() == "picklist" && pickLists) {
            pickLists->ProcessPickList(child);
        }
    }
    return true;
}

wxString CharParser::GetTextVariable(const wxString& name, const wxString& defaultValue) const
{
    const auto it = m_state.textVariables.find(ttToUtf8(name));
    return it == m_state.textVariables.end() ? defaultValue : ttFromUtf8(it->second);
}

void CharParser::SetTextVariable(const wxString& name, const wxString& value)
{
    // The name is stored with its case unchanged, and GetTextVariable looks it up the same way.
    m_state.textVariables[ttToUtf8(name)] = ttToUtf8(value);
}

void CharParser::RemoveVariable(const std::string& name)
{
    m_variables.erase(name);
}

void CharParser::ClearRolls()
{
    // Parse keeps the rolls, so dice of successive evaluations pile up until this is called.
    m_state.rolls.clear();
}
