/*
 * Keeps typed values as text in one ordered map: setters format a value, getters look the key up
 * and scan its text again. Because an insert never replaces, changing a value takes Erase first
 * and then a setter. Defaults stand in for a missing key; text that is present but unreadable goes
 * to the scanner instead, except in GetPoint, which falls back to the default.
 */
#include "TtGameLib/AttributeMap.h"

#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

void AttributeMap::SetString(const wxString& key, const wxString& value)
{
    m_values.emplace(key, value);
}

void AttributeMap::SetInt(const wxString& key, int32_t value)
{
    // emplace alone would also keep the old value; the test saves formatting text that would be
    // thrown away.
    if (!Has(key))
        m_values.emplace(key, wxString::Format("%d", value));
}

void AttributeMap::SetFloat(const wxString& key, float value)
{
    if (!Has(key))
        m_values.emplace(key,
                         wxString::FromAscii(ttFormatFixed(static_cast<double>(value), 6).c_str()));
}

void AttributeMap::SetTTID(const wxString& key, const TTID& id)
{
    if (!Has(key))
        m_values.emplace(key, wxString::FromUTF8(id.ToText()));
}

void AttributeMap::SetPoint(const wxString& key, const ttPoint& point)
{
    if (!Has(key))
        m_values.emplace(key, FormatPoint(point));
}

bool AttributeMap::Has(const wxString& key) const
{
    return m_values.find(key) != m_values.end();
}

wxString AttributeMap::GetString(const wxString& key, const wxString& defaultValue) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? defaultValue : it->second;
}

int32_t AttributeMap::GetInt(const wxString& key, int32_t defaultValue) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? defaultValue : ttScanInt(it->second);
}

float AttributeMap::GetFloat(const wxString& key, float defaultValue) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? defaultValue : static_cast<float>(ttScanDouble(it->second));
}

bool AttributeMap::GetBool(const wxString& key, bool defaultValue) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return defaultValue;
    const wxString upper = ttAsciiUpper(it->second);
    if (upper == "TRUE")
        return true;
    if (upper == "FALSE")
        return false;
    // So "2" is true, while "yes", which has no leading digits, is false.
    return ttScanInt(it->second) != 0;
}

TTID AttributeMap::GetTTID(const wxString& key) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? TTID() : TTID(it->second);
}

ttPoint AttributeMap::GetPoint(const wxString& key, const ttPoint& defaultValue) const
{
    const auto it = m_values.find(key);
    // Filled in first, because the result of the scan is not checked: p must already hold the
    // answer for text that does not read as two numbers.
    ttPoint p = defaultValue;
    if (it != m_values.end())
        ttScanIntPair(it->second, p.x, p.y);
    return p;
}

bool AttributeMap::Erase(const wxString& key)
{
    return m_values.erase(key) != 0;
}

wxString AttributeMap::IndexedKey(const wxString& listName, const wxString& fieldName, int index)
{
    // Three digits are a minimum: 7 gives 007, but 1000 gives 1000, which sorts before 101 in the
    // map.
    return wxString::Format("%s%03d.%s", listName, index, fieldName);
}

wxString AttributeMap::CountKey(const wxString& listName)
{
    return "_" + listName + "-count";
}
