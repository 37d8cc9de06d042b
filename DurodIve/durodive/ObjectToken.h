// ObjectToken: a creature or marker on a durodive, drawn from an image
// resource, with its combat numbers and the conditions shown on it. GUI
// thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxRect;

#include "DurodIve/durodive/TextBitmap.h"
#include "DurodIve/durodive/ttObject.h"

// One condition shown on a token, in display order.
struct TokenCondition
{
    TTID ConditionId;
    bool Timed = false;
    bool GmOnly = false;
    bool StackLeft = false;  // stacked down the token's left side
    bool OnTop = false;      // inserted at the front of the list
    int32_t TimerMax = 0;
    int32_t TimerCurrent = 0;
};

class ObjectToken : public ttObject
{
  public:
    std::string Label;   // UTF-8
    TTID ResourceId;     // the image drawn
    TTID ParentAssetId;  // the asset the token was made from
    int32_t ArmourClass = 0;
    int32_t SpellDC = 0;
    int32_t Move = 0;  // feet
    int32_t HitPointsCurrent = 0;
    int32_t HitPointsMaximum = 0;
    // Kept in memory only.
    int32_t Initiative = 0;
    int32_t ExtraA = 0;
    int32_t ExtraAMax = 0;
    int32_t ExtraB = 0;
    int32_t ExtraBMax = 0;
    std::vector<TokenCondition> Conditions;

    // TYPE 2, every field empty or 0, HEADING 255.
    ObjectToken();
    // TYPE 2, FLAGS 7, the local player as owner, numbers 0, no conditions.
    ObjectToken(const TTID& id, DurodIveState* window, const TTID& resourceId, ttPoint position,
                ttSize size, const TTID& parentAssetId, uint8_t heading,
                const wxString& label = wxString());
    // From a "token" element of a durodive file; never fails (unreadable
    // numbers are 0, unreadable points and sizes (-32768, -32768)).
    explicit ObjectToken(const wxXmlNode& element);

    std::unique_ptr<ttObject> Clone() const override;
    // Takes over the texts, the bar's measure and the sprites of former (what
    // this token was before a change replaced it), so that a change that
    // leaves the look alone (a move) draws from them again; what no longer
    // shows as before is drawn anew all the same.
    void TakeDrawingOf(ObjectToken& former);
    // The token as last drawn without (false) or with (true) its condition
    // icons; null before the first drawing.
    const wxBitmap& GetSprite(bool conditions) const
    {
        return m_sprites[conditions ? 1 : 0].bitmap;
    }
    // "LABEL", "RESOURCE_ID", "PARENT_ASSET_ID" (ids as text, "(invalid)"
    // when empty), "ARMOUR_CLASS", "HITPOINTS_CURRENT", "HITPOINTS_MAXIMUM",
    // "MOVE", "SPELL_DC", then the common fields. Never "CONDITIONS".
    void MsgEncode(NetMsg& msg) const override;
    std::unique_ptr<wxXmlNode> WriteXml() const override;
    // The owner is the local player, or the local player is the referee, or
    // the token's footprint is not wholly under fog; true without a window.
    bool CanAccess() const override;

    virtual void SetArmourClass(int32_t value) { ArmourClass = value; }
    // The maximum too unless it is -1.
    virtual void SetHitPoints(int32_t current, int32_t maximum);
    virtual void SetExtraPairB(int32_t value, int32_t maximum);
    virtual void SetExtraPairA(int32_t value, int32_t maximum);
    virtual void SetSpellDC(int32_t value) { SpellDC = value; }
    virtual void SetMove(int32_t value) { Move = value; }
    virtual void SetLabel(const wxString& label);
    virtual void SetInitiative(int32_t value) { Initiative = value; }

    bool HasCondition(const TTID& conditionId) const;

    // The hit-point bar, the picture, the health icon, the name, the
    // hit-point text and the handles, each as the settings allow.
    void Draw(wxDC& dc) const override;
    // Draw, then the conditions' icons at size icon in columns down the
    // token's right side (and its left for those stacked left); none for
    // an empty size.
    void DrawWithConditions(wxDC& dc, ttSize icon) const;
    // The token's sprite as it looks now (drawn again when its look changed,
    // its texts measured with dc), and the window point of the sprite's
    // top-left; with conditions at icon size as DrawWithConditions has them.
    // REQUIRES: !IsOffScreen().
    void SpriteNow(wxDC& dc, ttSize icon, wxBitmap& sprite, wxPoint& at) const;
    // Whether nothing of the token would be drawn in its window: wholly
    // outside, names and hit points included (a text never drawn counts as
    // reaching in). REQUIRES: a window.
    bool IsOffScreen() const;
    // The picture from the host's token images at topLeft plus their offset.
    void DrawImage(wxDC& dc, ttPoint topLeft, ttSize size, uint8_t heading) const override;
    // What the local player sees of the hit points: 0 nothing, 1 to 4 the
    // health icons (above 66 %, 33 to 66 %, below 33 %, any damage), 5 the
    // bar with "current/maximum".
    int GetHitPointMode() const;
    bool HasHealthIcon() const;
    // Text in rect with the alignment in note font font scaled by the zoom,
    // with a one-pixel black shadow down and to the right, kept in cache
    // for the next drawing.
    void DrawLabel(wxDC& dc, TextBitmap& cache, int font, const wxColour& colour,
                   const wxString& text, const wxRect& rect, int alignment) const;
    // 0 unhurt (or no maximum), 1 above 66 %, 2 from 33 to 66 %, 3 below 33 %.
    static int HitPointClass(int32_t current, int32_t maximum);
    // The condition ids of the four health icons.
    static const TTID& HealthIconId(int mode);

    // A token from a row of the durodive's object list (window null),
    // conditions from its nested "CONDITIONS" message included: each entry
    // a nested message with "CONDITION_ID" (others are skipped), on-top ones
    // inserted at the front.
    static std::unique_ptr<ObjectToken> MsgDecode(const NetMsg& msg);

  private:
    // What the token's drawing depends on besides its place on the screen.
    struct Look
    {
        float zoom = 0;
        ttSize rect;    // the screen rectangle's size
        ttSize zoomed;  // ZoomedSize
        uint8_t heading = NO_HEADING;
        int32_t editState = 0;
        int32_t handleMode = 0;
        int mode = 0;  // GetHitPointMode
        bool bar = false;
        bool name = false;
        int32_t current = 0;
        int32_t maximum = 0;
        std::string label;
        wxBitmap picture;  // held, so that a picture made again is told apart
        wxPoint pictureOffset;
        wxBitmap icon;  // the health icon
        int iconSize = 0;
        ttSize size;           // the map size, which places the condition columns
        ttSize conditionIcon;  // empty without condition icons
        std::vector<std::pair<wxBitmap, bool>> conditions;  // icon, stacked left

        bool operator==(const Look& other) const;
    };
    // A look drawn once and the offset of its bitmap from the screen
    // rectangle's top-left.
    struct Sprite
    {
        Look look;
        wxBitmap bitmap;
        wxPoint origin;
    };

    void insertCondition(const TokenCondition& condition);
    // The look of the token now, into look.
    void lookNow(const ttRect& screen, ttSize conditionIcon, Look& look) const;
    // Draws the look into a bitmap with alpha around the screen rectangle
    // put at (0, 0), measuring the texts with dc.
    void makeSprite(wxDC& dc, const Look& look, Sprite& sprite) const;
    // The top-lefts of the look's condition icons with the screen
    // rectangle at rect.
    std::vector<wxPoint> conditionPlaces(const Look& look, const wxRect& rect) const;
    void drawSprite(wxDC& dc, ttSize conditionIcon) const;
    // The bar, the picture, the health icon, the texts and the handles of
    // look with the screen rectangle at rect.
    void drawLook(wxDC& dc, const Look& look, const wxRect& rect) const;

    // The name and the hit-point text as last drawn, the height of the
    // bar's font as last measured, and the whole token as last drawn with
    // without and with its conditions: the same from one redraw to the
    // next, so that a redraw copies one bitmap per token.
    mutable TextBitmap m_nameText;
    mutable TextBitmap m_hitPointText;
    mutable wxFont m_barFont;
    mutable int m_barHeight = 0;
    mutable Sprite m_sprites[2];
    mutable Look m_lookNow;
};
