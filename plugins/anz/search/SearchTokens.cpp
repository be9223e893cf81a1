// The token finders of a free-text search in their order.

#include "plugins/anz/search/SearchTokens.h"

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/search/NameTokens.h"
#include "plugins/anz/search/NumberTokens.h"
#include "plugins/anz/search/TokenKinds.h"

int LookForTokens(PafDb& db, const SearchWords& words, const TypeWordLists& lists,
                  const std::vector<std::string>& poiFiles, bool nz, std::vector<SearchToken>& tokens,
                  LocalityWordCache* cache) {
    // Cleared before the check for words, so an empty line does not keep the tokens of an earlier
    // search.
    tokens.clear();
    if (words.words.empty())
        return 0;
    // Shares the token list with the free functions below, so all finders add to one list.
    NameFinders names(db, words, tokens, nz, cache);
    LookForPostcodes(words, tokens);
    // New Zealand towns are looked up in the index that PafDb calls the state index.
    if (nz) {
        if (int rc = names.LookForNamesByTstIndex(db.StateIndex(), KindTown, KindTownBeginning, false))
            return rc;
        // A set may come without lobbies; this index is skipped when not loaded.
        if (db.LobbyIndex().IsLoaded())
            if (int rc = names.LookForNamesByTstIndex(db.LobbyIndex(), KindLobby, KindLobbyBeginning, false))
                return rc;
    }
    // A failing finder ends the search for tokens at once, and the list then holds only what was
    // found before.
    if (int rc = names.LookForNamesByTstIndex(db.LocalityIndex(), KindLocality, KindLocalityBeginning, true))
        return rc;
    if (int rc = names.LookForStreetNames())
        return rc;
    LookForTypes(words, lists.streetTypes, KindStreetType, 3, tokens);
    LookForTypes(words, lists.streetSuffixes, KindStreetSuffix, 2, tokens);
    LookForTypes(words, lists.flatTypes, KindFlatType, 2, tokens);
    LookForTypes(words, lists.levelTypes, KindLevelType, 3, tokens);
    // Asked once, so both finders below follow the same answer about postal types.
    const bool postal = HasPostalTypes(db.Codes());
    LookForHardCodedTokens(words, tokens, nz, postal);
    LookForNumbers(words, tokens, nz, postal);
    LookForOrdinals(words, tokens);
    if (int rc = names.LookForBuildingNames())
        return rc;
    // The code of the last finder is the result of the whole function.
    return names.LookForPointsOfInterest(poiFiles);
}
