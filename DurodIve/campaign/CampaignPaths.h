// The files of a campaign folder: the record of an id, the file of a copied
// picture, and the safe write of an XML document. Paths only ever come from a
// well-formed id or a plain file name, and stay inside the folder. Plain
// functions; any thread.
#pragma once

#include <wx/string.h>

class wxXmlDocument;

// True for 20 ASCII letters and digits, the only ids that name files.
bool IsCampaignFileId(const wxString& text);
// folder/ID.xml, or empty when the id text is not a well-formed id.
wxString CampaignRecordPath(const wxString& folder, const wxString& idText);
// True when path (made absolute and normalised) lies inside folder.
bool IsInsideFolder(const wxString& folder, const wxString& path);

// Copies the file into folder under its own name; when a different file has
// that name, under the first free "name-2.ext", "name-3.ext" ... A file with
// the same bytes is used as it is. True with the copy's full path; false with
// why when the copy could not be made.
bool CopyIntoFolder(const wxString& source, const wxString& folder, wxString& copy, wxString& why);

// Writes the document (UTF-8, indent 2) to a temporary file beside path and
// renames it over path, so that a failed write leaves the old file whole.
// False with why on failure.
bool SaveXmlReplacing(wxXmlDocument& document, const wxString& path, wxString& why);
