// MakeDurodIveFile: a durodive picture and record written by a test.
#include "DurodIve/app/tests/support/DurodIveTestFile.h"

#include <wx/filefn.h>
#include <wx/image.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttText.h"

// Writes a chequered picture into a folder it makes, then fills a record that names the picture
// and saves it beside it; the first step that fails ends the work with false.
bool MakeDurodIveFile(const std::string& folder, const char* name, DurodIveFile& record,
                      wxString& path)
{
    const wxString dir = ttFromUtf8(folder);
    if (!wxMkdir(dir, 0700))
        return false;
    wxImage picture(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // At x 50, y 10 the sum is 1 + 0, odd and so dark; the square below it, 1 + 1, is
            // light.
            const bool dark = ((x / 40) + (y / 40)) % 2 != 0;
            picture.SetRGB(x, y, dark ? 60 : 200, dark ? 110 : 170, dark ? 60 : 120);
        }
    const wxString image = dir + "/map.png";
    if (!picture.SaveFile(image, wxBITMAP_TYPE_PNG))
        return false;
    record = DurodIveFile();
    record.DurodIveId = TTID::Generate();
    record.ImageId = TTID::Generate();
    record.ImageFile = image;
    record.Name = name;
    record.GridSize = ttSize(40, 40);
    // The cells follow from the picture: 320 / 40 is 8 and 200 / 40 is 5.
    record.MapSize = ttSize(8, 5);
    record.HasMask = true;
    path = dir + "/durodive.xml";
    return record.Save(path);
}
