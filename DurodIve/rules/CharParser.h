// The formula evaluator of one character: its numeric variables, text
// variables and user functions, and the formula state on which every formula
// of that character is evaluated.
//
// Formula errors never throw: they leave the error text in the state (see
// GetState) and make the evaluation yield 0.
//
// Not locked: evaluators are made and used on the GUI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "DurodIve/rules/Formula.h"
#include "TtGameLib/TTID.h"

class wxXmlNode;

// Where the pick lists of a definitions file go; the main frame registers them.
class PickListHandler
{
  public:
    virtual ~PickListHandler() = default;
    // Registers the list of a "picklist" element under its "name" (the first
    // list of a name wins); false, doing nothing, when it has no name.
    virtual bool ProcessPickList(const wxXmlNode* picklist) = 0;
};

class CharParser
{
  public:
    explicit CharParser(const TTID& ownerId);
    CharParser(const CharParser&) = delete;
    CharParser& operator=(const CharParser&) = delete;

    // Evaluates the text after resetting the result, text mode, error text,
    // used and assigned names, text output and tooltip; the roll list is kept.
    double Parse(const wxString& text);

    // Evaluates the text as one expression, as Parse does with the text put in
    // parentheses: statements, assignments and function definitions are not
    // expressions and fail with a syntax error. A text that IsFormulaExpression
    // refuses is not evaluated at all: the state is reset as by Parse and the
    // error text is FORMULA_ERROR_NOT_EXPRESSION. Calls of user functions run
    // their bodies as usual, within the evaluator's bounds.
    double ParseExpression(const wxString& text);

    // Sets a numeric variable as the assignment "name=value;" would: the name
    // lower-cased, the value rounded to six decimals, the name recorded as used
    // and the result set. A name that is not an identifier of the language
    // sets nothing and leaves "syntax error"; a value that is not finite sets
    // nothing either. Answers the value it was given.
    double SetVariable(const wxString& name, double value);

    // Evaluates "?" followed by the text and answers the text output, or the
    // error text when the evaluation left one. With dex_mod 2, "d20+dex_mod"
    // gives "d20+2".
    wxString EvaluateText(const wxString& text);

    // The variable of exactly that name, or the default.
    double GetVariable(const wxString& name, double defaultValue) const;

    // Evaluates the text (unless it is empty, when the previous evaluation is
    // described) and answers the names it used, in byte order; no names, and a
    // warning in the log, when the evaluation left an error text.
    std::vector<wxString> GetUsedVariables(const wxString& text);

    // Defines the user function of a "define" element: its "function"
    // attribute holds the head (name and "()"), its text content the body.
    // Logs an error and answers false when the definition failed.
    bool DefineFunctionXml(const wxXmlNode* define);

    // DefineFunctionXml for the element and each following sibling named
    // "define". Answers true.
    bool DefineFunctionsXml(const wxXmlNode* first);

    // Loads a definitions file (such as "char-common.xml"): the "define"
    // children of each "sheet" element, and each "picklist" element, which
    // goes to the handler (none: pick lists are skipped). False when the file
    // has no root element.
    bool LoadDefinitions(const wxString& path, PickListHandler* pickLists);

    wxString GetTextVariable(const wxString& name, const wxString& defaultValue) const;
    // Replaces any text variable of that name.
    void SetTextVariable(const wxString& name, const wxString& value);

    // Removes the numeric variable of exactly that name, if there is one.
    void RemoveVariable(const std::string& name);

    // Empties the list of dice rolled.
    void ClearRolls();

    // The formula state: error text, roll list, outputs and the rest.
    FormulaState& GetState() { return m_state; }
    const FormulaState& GetState() const { return m_state; }

    const TTID& GetOwnerId() const { return m_ownerId; }

  private:
    std::map<std::string, double> m_variables;
    FormulaState m_state;
    TTID m_ownerId;
};

// True when the name reads as one identifier of the formula language: a byte
// from "A" to "z", then such bytes or digits, and neither a lower-case keyword
// nor a dice term such as "d6".
bool IsFormulaIdentifier(const std::string& name);

// False when the text holds a ";", a "=" or a "{" anywhere (inside quotes
// too): the marks of statement lists, assignments and function bodies, none
// of which an expression of the language has. True otherwise, also for the
// empty text, which still fails to evaluate.
bool IsFormulaExpression(const wxString& text);
