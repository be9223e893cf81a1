#pragma once

// The name indexes (.tin) of the ARF in the current directory, built from its
// record databases. 0 or the first error.

// "Locality.tin": every locality and synonym name (cleaned of punctuation);
// "Lobby.tin" too with the New Zealand layout when lobby names exist.
int CreateLocalityTinIndexes(int width, bool nzLayout);
// "Street.tin": every street name of the Group and Altern databases.
int CreateStreetTinIndex();
// "StateSyn.tin" from a raw file of "synonym,state" lines; asked for when no
// path is given and prompt is set.
int CreateStateSynonymIndex(bool prompt, const char* path);
