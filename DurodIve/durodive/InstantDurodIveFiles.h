// The ready-made durodive files ("*.kqx") of a folder and their safe reading.
// A ready-made durodive comes from a content pack, so the pictures it names
// are taken only from its own folder or the folders below it: a file whose
// map picture lies elsewhere (an absolute path, a ".." step) is refused, and
// such a thumbnail is dropped. Pure file work; any thread.
#pragma once

#include <vector>

#include <wx/string.h>

class DurodIveFile;

// Every "*.kqx" in folder and all its sub-folders, hidden ones included, in
// the order found; none when the folder does not exist.
std::vector<wxString> FindInstantDurodIveFiles(const wxString& folder);

// Whether a picture reference of a durodive file (as written in it) stays
// inside the file's folder: relative, and without a ".." step.
bool IsContainedReference(const wxString& reference);

enum class InstantLoad
{
    Loaded,   // read, its pictures inside its folder
    Unread,   // not a durodive file; record holds the empty defaults
    Refused,  // its map picture lies outside its folder (logged)
};

// Reads the file at path into record with its picture paths made from the
// file's folder. A thumbnail outside the folder is dropped (logged).
InstantLoad LoadInstantDurodIve(const wxString& path, DurodIveFile& record);
