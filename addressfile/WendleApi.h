#pragma once
// The exported paf* functions of the address-file library libwendle, with one
// function type per export. The library declares its exports with these types
// and the bindings (PafLibWrapper) keep pointers of the same types, so both
// sides agree on every signature.
//
// Every function returns an int: 0 or an error code, unless its comment says
// otherwise. Output buffers are a pointer and a size in bytes that counts the
// terminating NUL, except where a function takes a length "len": then the
// buffer holds len + 1 bytes.

extern "C" {

// Ids: opening and closing.
using PafOpenArfIdProc = int(int* id, int openType, const char* arf);
using PafOpenArfId2Proc = int(int openType, const char* arf);  // the new id, or the code negated
using PafOpenPafMemIdProc = int(int* id, int openType);
using PafOpenPafIdProc = int(int* id);
using PafOpenPafId2Proc = int();  // the new id, or the code negated
using PafClosePafIdProc = int(int id);

// Look-ups in place and lists by id.
using PafLookupAddressProc = int(int id, char* address, int size, int amas);
using PafGetDpidIdProc = int(int id, char* address, int size);
using PafGetDpidNonAmasIdProc = int(int id, char* address, int size);
using PafFixLastLineIdProc = int(int id, char* address, int size);
using PafValidatePartialAddressIdProc = int(int id, char* address, int size);
using PafGetAddressIdProc = int(int id, const char* request, char* address, int size);
using PafGetNextAddressIdProc = int(int id, char* address, int size);
using PafGetPopupHintIdProc = int(int id, const char* localityLine, const char* streetLine, int flags, char* hint,
                                  int size);
using PafGetNextPopupHintIdProc = int(int id, char* hint, int size);
using PafDpidToAddressIdProc = int(int id, long dpid, char* address, int size);
using PafGetAddressHintIdProc = int(int id, const char* localityLine, const char* streetLine, char* hint, int size);
using PafGetNextAddressHintIdProc = int(int id, char* hint, int size);
using PafGetFindStatusIdProc = int(int id);  // the find status, or -1
using PafGetParsedInputIdProc = int(int id, char* address, int size);
using PafValidateFullAddressIdProc = int(int id, const char* input, char* output, int size, int flags,
                                         char* errorText);
using PafFormatAddressIdProc = int(int id, const char* input, char* output, long options, int size);
using PafSetGeographicalCodesIdProc = int(int id, const char* codes);

// Properties.
using PafGetPropertiesIdProc = int(int id, const char* name, char* value, int size);
using PafSetPropertiesIdProc = int(int id, const char* name, const char* value);

// Record functions by id that this version does not implement (6408; the counts 0).
using PafGetBorderPostcodesIdProc = int(int id, short postcode, char* postcodes, int size);
using PafGetCornerGeocodesIdProc = int(int id, void* first, void* second, void* third, int count);
using PafReadLocalityRecordIdProc = int(int id, long record, char* text, long* value1, long* value2);
using PafReadGroupRecordIdProc = int(int id, long record, char* text, long* value1, long* value2);
using PafReadPointRecordIdProc = int(int id, long record, char* text, int size);
using PafReadSynonymRecordIdProc = int(int id, long record, char* text, long* value);
using PafReadBorderRecordIdProc = int(int id, int postcode, int* values, int* count);
using PafGetLocalityRecordCountIdProc = int(int id);
using PafGetGroupRecordCountIdProc = int(int id);
using PafGetPointRecordCountIdProc = int(int id);
using PafGetSynonymRecordCountIdProc = int(int id);

// Polygon, concordance and free-text searches.
using PafBeginPolygonSearchProc = int(int id, const char* polygon, const char* point);
using PafGetNextAddressInPolygonProc = int(int id, char* address, int size);
using PafGetSearchStatisticsProc = int(int id, const char* text1, const char* text2, const char* text3,
                                       const char* text4, char* output, int size);
using PafBeginGifConcordanceProc = int(int id, const char* text1, const char* text2, const char* text3,
                                       const char* text4, char* output, int size);
using PafGetNextGifConcordanceProc = int(int id, char* output1, int size1, char* output2, int size2,
                                         double* value);
using PafBeginAddressSearchProc = int(int id, const char* input);
using PafGetNextAddressSearchProc = int(int id, char* address, int size);

// Reloading, closing and unloading.
using PafUpdateArfsProc = int(int* arfsChanged, int* idsMoved);
using PafForceCloseAllProc = int();
using PafUnloadPluginsProc = int();

// Error descriptions.
using PafGetErrorDescriptionProc = int(char* text, int code, int size);

// Id-less functions on the calling thread's implicit id.
using PafOpenPafMemProc = int(int openType);
using PafOpenPafProc = int();
using PafClosePafProc = int();
using PafGetDpidProc = int(char* address, int len);
using PafGetDpidNonAmasProc = int(char* address, int len);
using PafFixLastLineProc = int(char* address, int len);
using PafGetAddressProc = int(const char* request, char* address);  // address holds 255 bytes
using PafGetNextAddressProc = int(char* address);                   // 255 bytes
using PafGetPopupHintProc = int(const char* text1, const char* text2, int number, char* hint, int size);
using PafGetNextPopupHintProc = int(char* hint, int size);
using PafDpidToAddressProc = int(long dpid, char* address, int size);
using PafGetAddressHintProc = int(const char* text1, const char* text2, char* hint);  // 255 bytes
using PafGetNextAddressHintProc = int(char* hint);                                   // 255 bytes
using PafGet_FindStatusProc = int();                                                 // status, or -1
using PafGet_ParsedInputProc = int(char* address);                                   // 255 bytes
using PafGetPropertiesProc = int(const char* name, char* value, int size);
using PafSetPropertiesProc = int(const char* name, const char* value);
using PafValidateFullAddressProc = int(const char* input, char* output, int size, int flags, char* errorText);
using PafFormatAddressProc = int(const char* input, char* output, long options);  // output holds 250 bytes
using PafFormatAddressSProc = int(char* address, int len);
using PafGetBorderPostcodesProc = int(int postcode, char* postcodes, int size);
using PafReadLocalityRecordProc = int(long record, char* text, long* value1, long* value2);
using PafReadGroupRecordProc = int(long record, char* text, long* value1, long* value2);
using PafReadPointRecordProc = int(long record, char* text);
using PafReadSynonymRecordProc = int(long record, char* text, long* value);
using PafReadBorderRecordProc = int(int postcode, int* values, int* count);
using PafGetLocalityRecordCountProc = int();
using PafGetGroupRecordCountProc = int();
using PafGetPointRecordCountProc = int();
using PafGetSynonymRecordCountProc = int();

// Grammar callback: the command in buffer (len + 1 bytes), the answer over it.
using PafCallPafFromStanProc = int(char* buffer, int len);

// Barcodes and sort plans. In the in-place forms buffer holds len + 1 bytes;
// barcode (pafBuildBarcode_) holds at least 68 bytes; barcode and length may be null.
using PafBuildBarcode_Proc = int(const char* formatControlCode, const char* dpid, const char* customerInfo,
                                 int numeric, char* barcode, int* length);
using PafCustInfoBarcodeProc = int(char* buffer, int len);
using PafGenerateBarcodeProc = int(char* buffer, int len);
using PafDpidToBarcodeProc = int(char* buffer, int len);
using PafPostcodeToBspProc = int(char* buffer, int len);
using PafPostcodeToNpspProc = int(char* buffer, int len);

// The exports themselves, declared with their types; they leave the library
// whatever visibility its other code is built with.
#pragma GCC visibility push(default)
PafOpenArfIdProc pafOpenArfId;
PafOpenArfId2Proc pafOpenArfId2;
PafOpenPafMemIdProc pafOpenPafMemId;
PafOpenPafIdProc pafOpenPafId;
PafOpenPafId2Proc pafOpenPafId2;
PafClosePafIdProc pafClosePafId;
PafLookupAddressProc pafLookupAddress;
PafGetDpidIdProc pafGetDpidId;
PafGetDpidNonAmasIdProc pafGetDpidNonAmasId;
PafFixLastLineIdProc pafFixLastLineId;
PafValidatePartialAddressIdProc pafValidatePartialAddressId;
PafGetAddressIdProc pafGetAddressId;
PafGetNextAddressIdProc pafGetNextAddressId;
PafGetPopupHintIdProc pafGetPopupHintId;
PafGetNextPopupHintIdProc pafGetNextPopupHintId;
PafDpidToAddressIdProc pafDpidToAddressId;
PafGetAddressHintIdProc pafGetAddressHintId;
PafGetNextAddressHintIdProc pafGetNextAddressHintId;
PafGetFindStatusIdProc pafGetFindStatusId;
PafGetParsedInputIdProc pafGetParsedInputId;
PafValidateFullAddressIdProc pafValidateFullAddressId;
PafFormatAddressIdProc pafFormatAddressId;
PafSetGeographicalCodesIdProc pafSetGeographicalCodesId;
PafGetPropertiesIdProc pafGetPropertiesId;
PafSetPropertiesIdProc pafSetPropertiesId;
PafGetBorderPostcodesIdProc pafGetBorderPostcodesId;
PafGetCornerGeocodesIdProc pafGetCornerGeocodesId;
PafReadLocalityRecordIdProc pafReadLocalityRecordId;
PafReadGroupRecordIdProc pafReadGroupRecordId;
PafReadPointRecordIdProc pafReadPointRecordId;
PafReadSynonymRecordIdProc pafReadSynonymRecordId;
PafReadBorderRecordIdProc pafReadBorderRecordId;
PafGetLocalityRecordCountIdProc pafGetLocalityRecordCountId;
PafGetGroupRecordCountIdProc pafGetGroupRecordCountId;
PafGetPointRecordCountIdProc pafGetPointRecordCountId;
PafGetSynonymRecordCountIdProc pafGetSynonymRecordCountId;
PafBeginPolygonSearchProc pafBeginPolygonSearch;
PafGetNextAddressInPolygonProc pafGetNextAddressInPolygon;
PafGetSearchStatisticsProc pafGetSearchStatistics;
PafBeginGifConcordanceProc pafBeginGifConcordance;
PafGetNextGifConcordanceProc pafGetNextGifConcordance;
PafBeginAddressSearchProc pafBeginAddressSearch;
PafGetNextAddressSearchProc pafGetNextAddressSearch;
PafUpdateArfsProc pafUpdateArfs;
PafForceCloseAllProc pafForceCloseAll;
PafUnloadPluginsProc pafUnloadPlugins;
PafGetErrorDescriptionProc pafGetErrorDescription;
PafOpenPafMemProc pafOpenPafMem;
PafOpenPafProc pafOpenPaf;
PafClosePafProc pafClosePaf;
PafGetDpidProc pafGetDpid;
PafGetDpidNonAmasProc pafGetDpidNonAmas;
PafFixLastLineProc pafFixLastLine;
PafGetAddressProc pafGetAddress;
PafGetNextAddressProc pafGetNextAddress;
PafGetPopupHintProc pafGetPopupHint;
PafGetNextPopupHintProc pafGetNextPopupHint;
PafDpidToAddressProc pafDpidToAddress;
PafGetAddressHintProc pafGetAddressHint;
PafGetNextAddressHintProc pafGetNextAddressHint;
PafGet_FindStatusProc pafGet_FindStatus;
PafGet_ParsedInputProc pafGet_ParsedInput;
PafGetPropertiesProc pafGetProperties;
PafSetPropertiesProc pafSetProperties;
PafValidateFullAddressProc pafValidateFullAddress;
PafFormatAddressProc pafFormatAddress;
PafFormatAddressSProc pafFormatAddressS;
PafGetBorderPostcodesProc pafGetBorderPostcodes;
PafReadLocalityRecordProc pafReadLocalityRecord;
PafReadGroupRecordProc pafReadGroupRecord;
PafReadPointRecordProc pafReadPointRecord;
PafReadSynonymRecordProc pafReadSynonymRecord;
PafReadBorderRecordProc pafReadBorderRecord;
PafGetLocalityRecordCountProc pafGetLocalityRecordCount;
PafGetGroupRecordCountProc pafGetGroupRecordCount;
PafGetPointRecordCountProc pafGetPointRecordCount;
PafGetSynonymRecordCountProc pafGetSynonymRecordCount;
PafCallPafFromStanProc pafCallPafFromStan;
PafBuildBarcode_Proc pafBuildBarcode_;
PafCustInfoBarcodeProc pafCustInfoBarcode;
PafGenerateBarcodeProc pafGenerateBarcode;
PafDpidToBarcodeProc pafDpidToBarcode;
PafPostcodeToBspProc pafPostcodeToBsp;
PafPostcodeToNpspProc pafPostcodeToNpsp;
#pragma GCC visibility pop

}  // extern "C"
