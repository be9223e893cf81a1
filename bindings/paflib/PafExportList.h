#pragma once
// The paf* exports of libwendle that PafLibWrapper binds, in binding order, with
// whether the binding fails without them: X(name, required). Optional exports
// come after the list of the original binding, so its order stays as it was.

#define PAF_LIB_EXPORTS(X)  \
    X(pafOpenPafMemId, true) \
    X(pafOpenPafId, true) \
    X(pafOpenArfId, true) \
    X(pafClosePafId, true) \
    X(pafGetDpidId, true) \
    X(pafGetDpidNonAmasId, true) \
    X(pafFixLastLineId, true) \
    X(pafGetAddressId, true) \
    X(pafGetNextAddressId, true) \
    X(pafGetBorderPostcodesId, true) \
    X(pafGetPopupHintId, true) \
    X(pafGetNextPopupHintId, true) \
    X(pafDpidToAddressId, true) \
    X(pafGetAddressHintId, true) \
    X(pafGetNextAddressHintId, true) \
    X(pafGetFindStatusId, true) \
    X(pafGetParsedInputId, true) \
    X(pafGetPropertiesId, true) \
    X(pafSetPropertiesId, true) \
    X(pafValidateFullAddressId, true) \
    X(pafFormatAddressId, true) \
    X(pafFormatAddressS, true) \
    X(pafFormatAddress, true) \
    X(pafReadLocalityRecord, true) \
    X(pafReadGroupRecord, true) \
    X(pafReadPointRecord, true) \
    X(pafReadSynonymRecord, true) \
    X(pafReadBorderRecord, false) \
    X(pafGetLocalityRecordCount, true) \
    X(pafGetGroupRecordCount, true) \
    X(pafGetPointRecordCount, true) \
    X(pafGetSynonymRecordCount, true) \
    X(pafBuildBarcode_, true) \
    X(pafCustInfoBarcode, true) \
    X(pafGenerateBarcode, true) \
    X(pafDpidToBarcode, true) \
    X(pafPostcodeToBsp, true) \
    X(pafPostcodeToNpsp, true) \
    X(pafGetErrorDescription, true) \
    X(pafForceCloseAll, true) \
    X(pafUpdateArfs, false) \
    X(pafGetLocalityRecordCountId, true) \
    X(pafGetGroupRecordCountId, true) \
    X(pafGetPointRecordCountId, true) \
    X(pafGetSynonymRecordCountId, true) \
    X(pafReadLocalityRecordId, true) \
    X(pafReadGroupRecordId, true) \
    X(pafReadPointRecordId, true) \
    X(pafReadSynonymRecordId, true) \
    X(pafReadBorderRecordId, false) \
    X(pafSetGeographicalCodesId, true) \
    X(pafBeginPolygonSearch, false) \
    X(pafGetNextAddressInPolygon, false) \
    X(pafGetSearchStatistics, false) \
    X(pafBeginGifConcordance, false) \
    X(pafGetNextGifConcordance, false) \
    X(pafBeginAddressSearch, false) \
    X(pafGetNextAddressSearch, false) \
    X(pafValidatePartialAddressId, false)
