#pragma once
// What the profile load checks in the saves beyond "does it parse": values no save of the game
// holds (a negative balance, an item or piece the catalog lacks, a menu index past the catalog,
// owned flags that are not flags) and entries of a kind the game never stores. Each is damaged
// like a value that does not parse: kept aside under its key, a sound value in its place, one
// warning naming the key (see DamagedValue.h).

#include "core/VandrelCore.h"

namespace SavedValues {

// What the menu shop's owned flags hold on a first run: nine items, the first owned.
inline constexpr char kFirstRunOwned[] = "100000000";

// Longest owned-flags string kept: one flag per item of that kind that can exist at all (36
// characters, 42 balls), so it never depends on what this catalog happens to list.
inline constexpr std::size_t kMostOwnedSkinFlags = 36, kMostOwnedBallFlags = 42;

// Entries of a kind the game never stores are kept aside before anything reads the saves; keys
// the profile or the menu reads get their sound value, any other key reads as absent as before.
void SetAsideUnreadable();

// The owned items under "ItemPlayer" and the pieces under "ItemBlueprint". A text longer than a
// list of the whole catalog could be (twice its JSON, and 64 KiB for spacing) is refused before
// it is parsed, so a huge value costs no memory. Entries the catalog does not have, and repeated
// ones, are damage: the key is replaced by the entries that are sound (as the catalog has them)
// and those are returned. A text that does not parse is replaced by the empty list and throws
// DamagedValueError. Needs the catalog.
VandrelCore::ItemPlayerList OwnedItems();
VandrelCore::ItemBlueprintList HeldPieces();

// "CurrentLevel" (an integer, 0 or more), "CurrentSkin" and "CurrentBall" (an integer index of
// an item of that kind in the catalog), "OwnedSkins" and "OwnedBalls" (a string of "0" and "1",
// at most the lengths above): a present key that is none of these gets its first-run value.
// Needs the catalog.
void CheckMenuKeys();

}  // namespace SavedValues
