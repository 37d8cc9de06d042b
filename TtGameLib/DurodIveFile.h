// DurodIveFile: the record of one durodive (battle map): its image, grid
// geometry, texts, flags and map layout of named areas (DurodIveArea), loaded
// from and saved to one XML file with the root "ttasset". Objects on the map
// are read and written by a derived class through two virtual hooks.
// Value types without locks; used on the GUI thread.
#pragma once

#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

class wxInputStream;
class wxXmlDocument;
class wxXmlNode;

// One named area of a durodive's map layout.
class DurodIveArea
{
  public:
    int32_t Index = -1;  // slot index, -1 when unset
    TTID AreaId;
    wxString Label;
    wxString Narrate;  // HTML fragment for the players
    wxString GmNotes;  // HTML fragment for the referee
    wxString Cr;
    wxString Experience;
    bool Fog = false;  // hidden under fog
    std::vector<ttRect> Rects;

    DurodIveArea(const TTID& id, const wxString& label, const wxString& narrate,
                 const wxString& gmNotes);

    // An area from its "area" element. A missing "id" gives a new random id;
    // "narrate" and "gm-notes" become the markup of their contents with white
    // space collapsed; each "rect" of "dimensions" gives a rectangle (a
    // missing attribute gives 0).
    static DurodIveArea ReadXml(const wxXmlNode& element);
};

class DurodIveFile
{
  public:
    bool Modified = false;  // changed since last loaded or saved
    TTID ImageId;
    wxString ImageName;
    wxString ImageFile;      // full path of the map image
    wxString ThumbnailFile;  // full path, empty when none
    TTID DurodIveId;
    bool IsHandout = false;  // read from a "handout" element
    bool HasMask = false;
    bool IsHexagonal = false;
    bool StartFogged = false;  // the file's "fog" attribute
    wxString Name;
    wxString Attribution;
    wxString Description;
    wxString Tags;
    ttPoint ImageOrigin;
    ttSize GridSize;
    ttPoint GridOffset;
    ttSize MapSize;  // in cells
    std::vector<DurodIveArea> MapLayout;
    TTID CurrentArea;  // the area selected for work; not stored in the file

    // Empty texts and layout, then Reset.
    DurodIveFile();
    // As above, then Load of path; a file that cannot be read leaves the
    // reset record.
    explicit DurodIveFile(const wxString& path);
    DurodIveFile(const DurodIveFile&) = default;
    // Copies every field except CurrentArea, which this record keeps.
    DurodIveFile& operator=(const DurodIveFile& other);
    virtual ~DurodIveFile();

    // New random ImageId and DurodIveId, flags false, ImageOrigin
    // (-32767, 32768), grid and map sizes (0, 0), CurrentArea TTID_NONE.
    // Texts and MapLayout stay.
    void Reset();

    // Reads the file. False, and the record unchanged, when it cannot be
    // opened or parsed or has no root element. Otherwise Reset, then the
    // values found (texts not found keep their values, areas are appended),
    // Modified cleared, true. Meant for a freshly constructed record.
    bool Load(const wxString& path);
    // The same from the bytes of a file read from stream; relative image
    // paths are taken from fileFolder, as Load(path) takes them from the
    // file's own folder.
    bool Load(wxInputStream& stream, const wxString& fileFolder);

    // Writes the record to path (UTF-8, indentation 2). The file is replaced
    // only once it is written whole; true when it was. Modified is cleared
    // only then.
    bool Save(const wxString& path);

    // The id of the area at that position of MapLayout.
    // REQUIRES: 0 <= area < MapLayout.size(); otherwise an assertion is
    // reported and the empty id returned.
    TTID IndexToAreaId(int area) const;
    // Position of the first area with that id (all 20 bytes), or -1.
    int AreaIdToIndex(const TTID& id) const;
    // The first area with that id, TTID_NONE standing for CurrentArea; null
    // when there is none. Valid until MapLayout changes.
    DurodIveArea* FindArea(const TTID& id);
    const DurodIveArea* FindArea(const TTID& id) const;

    // Called by Load once for every child element of "objects". Ignores it.
    virtual void ReadObject(const wxXmlNode& element);
    // Called by Save with the new, still detached "objects" element; appends
    // the object elements and returns true to have the element written.
    // Appends nothing and returns true.
    virtual bool WriteObjects(wxXmlNode& objects);

  private:
    void readImage(const wxXmlNode& image, const wxString& fileFolder);
    void readLegacyImage(const wxXmlNode& image, const wxString& fileFolder);
    void readDurodIve(const wxXmlNode& element, const wxString& fileFolder);
    void readDocument(const wxXmlDocument& doc, const wxString& fileFolder);
};
