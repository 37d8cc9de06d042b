// The art generator's colours, shared by the pictures it draws.
#pragma once

#include "DurodIve/app/art/ArtCanvas.h"

// Fixed colours as red, green and blue, with a fourth number for alpha where one is given. As
// inline constants they can be included by several source files without clashing.
inline const ArtColour kClear{0, 0, 0, 0};
// Slightly bluish and not pure black.
inline const ArtColour kBlack{20, 20, 24};
inline const ArtColour kWhite{255, 255, 255};
inline const ArtColour kGold{230, 186, 84};
inline const ArtColour kDarkGold{150, 108, 36};
inline const ArtColour kNavy{20, 26, 51};
inline const ArtColour kIndigo{52, 36, 92};
inline const ArtColour kParchment{236, 224, 196};
inline const ArtColour kParchmentDark{204, 182, 138};
inline const ArtColour kInk{92, 64, 36};
inline const ArtColour kBlue{42, 93, 176};
inline const ArtColour kRed{196, 40, 40};
inline const ArtColour kGreen{52, 140, 72};
inline const ArtColour kGrey{128, 128, 136};
inline const ArtColour kPaper{252, 244, 200};
