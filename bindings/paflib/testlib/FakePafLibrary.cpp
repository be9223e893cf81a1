// A stand-in of libwendle for the binding's tests: every export of the
// binding's table answers its number in the table (from 1) and touches no
// argument, so a test can tell which export a pointer reached.

#include "addressfile/WendleApi.h"

extern "C" {

int pafOpenPafMemId(int*, int) { return 1; }
int pafOpenPafId(int*) { return 2; }
int pafOpenArfId(int*, int, const char*) { return 3; }
int pafClosePafId(int) { return 4; }
int pafGetDpidId(int, char*, int) { return 5; }
int pafGetDpidNonAmasId(int, char*, int) { return 6; }
int pafFixLastLineId(int, char*, int) { return 7; }
int pafGetAddressId(int, const char*, char*, int) { return 8; }
int pafGetNextAddressId(int, char*, int) { return 9; }
int pafGetBorderPostcodesId(int, short, char*, int) { return 10; }
int pafGetPopupHintId(int, const char*, const char*, int, char*, int) { return 11; }
int pafGetNextPopupHintId(int, char*, int) { return 12; }
int pafDpidToAddressId(int, long, char*, int) { return 13; }
int pafGetAddressHintId(int, const char*, const char*, char*, int) { return 14; }
int pafGetNextAddressHintId(int, char*, int) { return 15; }
int pafGetFindStatusId(int) { return 16; }
int pafGetParsedInputId(int, char*, int) { return 17; }
int pafGetPropertiesId(int, const char*, char*, int) { return 18; }
int pafSetPropertiesId(int, const char*, const char*) { return 19; }
int pafValidateFullAddressId(int, const char*, char*, int, int, char*) { return 20; }
int pafFormatAddressId(int, const char*, char*, long, int) { return 21; }
int pafFormatAddressS(char*, int) { return 22; }
int pafFormatAddress(const char*, char*, long) { return 23; }
int pafReadLocalityRecord(long, char*, long*, long*) { return 24; }
int pafReadGroupRecord(long, char*, long*, long*) { return 25; }
int pafReadPointRecord(long, char*) { return 26; }
int pafReadSynonymRecord(long, char*, long*) { return 27; }
int pafReadBorderRecord(int, int*, int*) { return 28; }
int pafGetLocalityRecordCount() { return 29; }
int pafGetGroupRecordCount() { return 30; }
int pafGetPointRecordCount() { return 31; }
int pafGetSynonymRecordCount() { return 32; }
int pafBuildBarcode_(const char*, const char*, const char*, int, char*, int*) { return 33; }
int pafCustInfoBarcode(char*, int) { return 34; }
int pafGenerateBarcode(char*, int) { return 35; }
int pafDpidToBarcode(char*, int) { return 36; }
int pafPostcodeToBsp(char*, int) { return 37; }
int pafPostcodeToNpsp(char*, int) { return 38; }
int pafGetErrorDescription(char*, int, int) { return 39; }
int pafForceCloseAll() { return 40; }
int pafUpdateArfs(int*, int*) { return 41; }
int pafGetLocalityRecordCountId(int) { return 42; }
int pafGetGroupRecordCountId(int) { return 43; }
int pafGetPointRecordCountId(int) { return 44; }
int pafGetSynonymRecordCountId(int) { return 45; }
int pafReadLocalityRecordId(int, long, char*, long*, long*) { return 46; }
int pafReadGroupRecordId(int, long, char*, long*, long*) { return 47; }
int pafReadPointRecordId(int, long, char*, int) { return 48; }
int pafReadSynonymRecordId(int, long, char*, long*) { return 49; }
int pafReadBorderRecordId(int, int, int*, int*) { return 50; }
int pafSetGeographicalCodesId(int, const char*) { return 51; }
int pafBeginPolygonSearch(int, const char*, const char*) { return 52; }
int pafGetNextAddressInPolygon(int, char*, int) { return 53; }
int pafGetSearchStatistics(int, const char*, const char*, const char*, const char*, char*, int) { return 54; }
int pafBeginGifConcordance(int, const char*, const char*, const char*, const char*, char*, int) { return 55; }
int pafGetNextGifConcordance(int, char*, int, char*, int, double*) { return 56; }
int pafBeginAddressSearch(int, const char*) { return 57; }
int pafGetNextAddressSearch(int, char*, int) { return 58; }
int pafValidatePartialAddressId(int, char*, int) { return 59; }

}  // extern "C"
