#pragma once

#include <string>

#include "builder/frame/DataSourceSpec.h"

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
// "StateSyn.tin" from a table of a spec (fields 1-based), below the raw directory;
// nothing when the table has no path.
int CreateStateSynonymIndexFromSpec(const DataSourceSpec& spec, int synonymField, int stateField,
                                    const std::string& directory);
// "State.tin": the state of every locality, and the synonyms of the table tied
// to the localities of their state and postcode (minus their record numbers).
int CreateStateTinIndex(int width, bool nzLayout, const DataSourceSpec& spec, int synonymField, int stateField,
                        int postcodeField, const std::string& directory);
