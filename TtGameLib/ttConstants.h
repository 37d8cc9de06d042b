// Texts shared by many modules of the client: file names, attribute keys and
// the names of the ruleset lists. One definition each for the whole program.
#pragma once

// File name of a game's campaign file inside its campaign directory.
inline constexpr char kCampaignFileName[] = "campaign.xml";
// Key in an asset's AttributeMap holding the path of the file the asset
// description was read from.
inline constexpr char kAssetSourceFileKey[] = ".asset-source-file";
// Kind of a ruleset entry that names none.
inline constexpr char kUnknownEntryKind[] = "unknown";

// Names of the ruleset lists.
inline constexpr char kListArmour[] = "armour";
inline constexpr char kListWeapon[] = "weapon";
inline constexpr char kListMundaneItem[] = "mundane_item";
inline constexpr char kListSpell[] = "spell";
inline constexpr char kListFeat[] = "feat";
inline constexpr char kListMagicItem[] = "magic_item";
