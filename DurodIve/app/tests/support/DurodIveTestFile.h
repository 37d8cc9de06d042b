// A small durodive made by a test: a picture of coloured squares (320 x 200
// pixels, squares of 40) and its record beside it, 8 x 5 cells of 40 with a
// fog mask.
#pragma once

#include <string>

#include <wx/string.h>

#include "TtGameLib/DurodIveFile.h"

// Writes "map.png" and "durodive.xml" into the new folder (fresh durodive and
// image ids, named name); the record in record, the record file's path in
// path. False when the folder or a file could not be written.
bool MakeDurodIveFile(const std::string& folder, const char* name, DurodIveFile& record,
                      wxString& path);
