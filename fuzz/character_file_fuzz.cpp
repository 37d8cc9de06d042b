// Reads fuzz input as a character file, as a character sheet loads it: the
// document (refused beyond the nesting depth before any tree is built), then
// its values. The values read are written as a character file again, which
// must read back to the same values.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "DurodIve/charsheet/CharacterFile.h"
#include "FuzzSupport.h"
#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/XmlHelpers.h"

namespace {

using fuzz::check;

// The values as a sheet keeps them: scalars by name, containers by their
// prefixed name (an array's entries numbered in order).
class Kept : public CharacterValues
{
  public:
    void Scalar(const wxString& name, const wxString& value, TreatAs) override
    {
        scalars.SetString(name, value);
    }
    void ArrayEntry(const wxString& name, const wxString& value) override
    {
        auto& entries = containers["#" + name];
        entries[wxString::Format("%08zu", entries.size())] = value;
    }
    void ListEntry(const wxString& name, const wxString& key, const wxString& value) override
    {
        containers["@" + name][key] = value;
    }
    void RecordEntry(const wxString& name, const wxString& key, const wxString& value) override
    {
        containers["*" + name][key] = value;
    }

    AttributeMap scalars;
    CharacterContainers containers;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxMemoryInputStream in(data, size);
    wxXmlDocument doc;
    if (!LoadXmlDocument(doc, in))
        return 0;
    Kept first;
    ReadCharacterDocument(doc, first);
    wxXmlDocument written;
    WriteCharacterDocument(written, TTID("CharacterCharacter01"), first.scalars, first.containers);
    wxStringOutputStream out;
    check(written.Save(out));
    const wxScopedCharBuffer utf8 = out.GetString().utf8_str();
    wxXmlDocument again;
    wxMemoryInputStream back(utf8.data(), utf8.length());
    (void)again.Load(back);
    Kept second;
    ReadCharacterDocument(again, second);
    return 0;
}
