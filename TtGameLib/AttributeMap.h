// AttributeMap: a bag of named text attributes (assets, tokens, ruleset
// entries, settings entries) with typed access. Every value is kept as text and
// converted on each call; setters only insert, so the first value of a key
// stays. A value type without a lock; one thread at a time uses a map.
#pragma once

#include <cstdint>
#include <map>

#include <wx/string.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

class AttributeMap
{
  public:
    using Container = std::map<wxString, wxString>;
    using const_iterator = Container::const_iterator;

    // Setters insert the value only when the key is absent; otherwise they do
    // nothing and the existing value stays.
    void SetString(const wxString& key, const wxString& value);
    void SetInt(const wxString& key, int32_t value);           // "%d"
    void SetFloat(const wxString& key, float value);           // "%f" of the value as double
    void SetTTID(const wxString& key, const TTID& id);         // "(invalid)" for an empty id
    void SetPoint(const wxString& key, const ttPoint& point);  // "%d,%d"

    bool Has(const wxString& key) const;
    // A copy of the value, or of defaultValue when the key is absent.
    wxString GetString(const wxString& key, const wxString& defaultValue = wxString()) const;
    // The value's leading integer as atoi reads it; defaultValue when absent.
    int32_t GetInt(const wxString& key, int32_t defaultValue) const;
    // The value as atof reads it, narrowed to float; defaultValue when absent.
    float GetFloat(const wxString& key, float defaultValue) const;
    // "TRUE" or "FALSE" in any letter case, else a non-zero integer is true;
    // defaultValue when absent.
    bool GetBool(const wxString& key, bool defaultValue) const;
    // The first 20 characters of the value; the empty id when absent.
    TTID GetTTID(const wxString& key) const;
    // The point when "%d,%d" reads both numbers from the start of the value
    // (anything after the second is ignored); defaultValue otherwise.
    ttPoint GetPoint(const wxString& key, const ttPoint& defaultValue) const;

    // Removes the key (for callers that replace a value); true when it was there.
    bool Erase(const wxString& key);
    void Clear() { m_values.clear(); }

    // Key of one field of one item of a list kept in a map: "%s%03d.%s" of the
    // list name, the item index and the field name ("attack007.name"). The
    // item count goes under CountKey of the list name, "_%s-count".
    static wxString IndexedKey(const wxString& listName, const wxString& fieldName, int index);
    static wxString CountKey(const wxString& listName);

    // Iteration in key order (plain case-sensitive comparison).
    const_iterator begin() const { return m_values.begin(); }
    const_iterator end() const { return m_values.end(); }
    size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }

    bool operator==(const AttributeMap& o) const { return m_values == o.m_values; }
    bool operator!=(const AttributeMap& o) const { return !(*this == o); }

  private:
    Container m_values;
};
