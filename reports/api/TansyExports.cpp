// The exports of libtansy: get and put functions over the library's one report
// specification, and the actions that run the reports, load, clear and save
// it. The library takes no lock: callers serialise their calls.

#include <cstring>
#include <new>

#include "reports/run/ReportRun.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

// Each exported function works on one file-wide specification, so values put by one call are read
// by later calls and used by the report run. Macros stamp out the get and put pairs for texts,
// switches and field roles, and small helpers hold their shared rules. Status 0 means success;
// failures come back as error numbers, except that a text getter returns the length it needs. A
// caller sets the field count before naming fields, and names fields before giving them roles.
#define TANSY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

RaziVarozuSpec gSpec;

// A text member: copied with its terminator when it has at most size
// characters (the buffer holds size + 1 bytes), else its length is returned.
int GetText(const char* member, char* buffer, int size) {
    // For "ABC" a size of 3 writes four bytes and returns 0, while a size of 2 writes nothing and
    // returns 3. A null buffer therefore asks for the length.
    int length = (int)std::strlen(member);
    if (!buffer || length > size) return length;
    std::memcpy(buffer, member, (size_t)length + 1);
    return 0;
}

// A null text is stored as an empty one, and a text over the limit is cut without an error, so the
// result is always 0.
int PutText(char* member, size_t limit, const char* text) {
    SetText(member, limit, text ? text : "");
    return 0;
}

int GetSwitch(bool member, int* value) {
    if (value) *value = member ? 1 : 0;
    return 0;
}

// The field of a 1-based number, null when there is none.
RaziVarozuSpec::FieldSpec* Field(int number) {
    // The range check comes before the subtraction, so 0 and negative numbers never become a huge
    // index after the cast.
    return number >= 1 && number <= gSpec.FieldCount() ? &gSpec.FieldList[(size_t)number - 1] : nullptr;
}

// The role is kept as a 0-based position, not a name. Shrinking the list can leave that position
// past its end, so it goes through FieldOrNone before it is used, and a role without a field reads
// as empty.
int GetRole(int index, char* buffer) {
    if (!buffer) return 0;
    buffer[0] = 0;
    if (gSpec.FieldOrNone(index) >= 0) std::strcpy(buffer, gSpec.FieldList[(size_t)index].Name);
    return 0;
}

// The index is written only after the name is found, so a failed put leaves the earlier role in
// place.
int PutRole(int& index, const char* name) {
    int found = name ? gSpec.FindField(name) : -1;
    if (found < 0) return ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD;
    index = found;
    return 0;
}

}  // namespace

// The limit counts characters without the terminator, so a getter's caller needs limit + 1 bytes
// to receive the longest text.
#define TANSY_TEXT(Name, member, limit)                                                              \
    TANSY_EXPORT int reportGet##Name(char* buffer, int size) { return GetText(member, buffer, size); } \
    TANSY_EXPORT int reportPut##Name(const char* text) { return PutText(member, limit, text); }

TANSY_TEXT(CustomerName, gSpec.Manifest.CustomerName, 50)
TANSY_TEXT(OutputDirectory, gSpec.OutputDirectory, kReportPathMax)
TANSY_TEXT(JobNumber, gSpec.Manifest.JobNumber, 30)
TANSY_TEXT(PafVersion, gSpec.Matching.PafVersion, 40)
TANSY_TEXT(ProcessDate, gSpec.Matching.ProcessDate, 30)
TANSY_TEXT(CertifiedDate, gSpec.Matching.CertifiedDate, 30)
TANSY_TEXT(SoftwareName, gSpec.Matching.SoftwareName, 50)
TANSY_TEXT(SoftwareVersion, gSpec.Matching.SoftwareVersion, 10)
TANSY_TEXT(ListProcessor, gSpec.Matching.ListProcessor, 50)
TANSY_TEXT(ListName, gSpec.Matching.ListName, 50)
TANSY_TEXT(ListOwner, gSpec.Matching.ListOwner, 50)

TANSY_EXPORT int reportGetFileName(char* buffer, int size) { return GetText(gSpec.Path, buffer, size); }

// A path is refused rather than cut, because a shortened path would name another file. The earlier
// path stays when this fails.
TANSY_EXPORT int reportPutFileName(const char* path) {
    if (!path) path = "";
    if (std::strlen(path) > kReportPathMax) return ERR_RAZIVAROZUSPEC_FILENAME_TOOLONG;
    gSpec.SetPath(path);
    return 0;
}

TANSY_EXPORT int reportGetQualifier(char* value) {
    if (value) *value = gSpec.Qualifier;
    return 0;
}
TANSY_EXPORT int reportPutQualifier(char value) {
    gSpec.Qualifier = value;
    return 0;
}
TANSY_EXPORT int reportGetDelimiter(char* value) {
    if (value) *value = gSpec.Delimiter;
    return 0;
}
TANSY_EXPORT int reportPutDelimiter(char value) {
    gSpec.Delimiter = value;
    return 0;
}

// Any non-zero value turns a switch on and reads back as 1, so putting 5 and getting gives 1.
#define TANSY_SWITCH(Name, member)                                                      \
    TANSY_EXPORT int reportGet##Name(int* value) { return GetSwitch(member, value); } \
    TANSY_EXPORT int reportPut##Name(int value) {                                     \
        member = value != 0;                                                          \
        return 0;                                                                     \
    }

// The exported names are what callers look up, and some differ from the member behind them:
// ResortFile sets SortByBsp and SortIntoLevel sets SortIntoBdt.
TANSY_SWITCH(FieldNamesOnFirstLine, gSpec.FieldNamesOnFirstLine)
TANSY_SWITCH(ManifestReport, gSpec.Manifest.ManifestReport)
TANSY_SWITCH(SummaryReport, gSpec.Matching.MatchingReport)
TANSY_SWITCH(ResortFile, gSpec.FileProcessing.SortByBsp)
TANSY_SWITCH(SortIntoStates, gSpec.FileProcessing.SortIntoStates)
TANSY_SWITCH(SortIntoLevel, gSpec.FileProcessing.SortIntoBdt)

TANSY_EXPORT int reportGetLettersPerTray(unsigned int* value) {
    if (value) *value = gSpec.Manifest.LettersPerTray;
    return 0;
}
// Zero is stored without complaint here; it is reportReport that turns it down.
TANSY_EXPORT int reportPutLettersPerTray(unsigned int value) {
    gSpec.Manifest.LettersPerTray = value;
    return 0;
}
TANSY_EXPORT int reportGetWeightOfLetter(double* value) {
    if (value) *value = gSpec.Manifest.WeightOfLetter;
    return 0;
}
// The weight is in kilograms: the console's answer of 20 grams is saved as 0.02.
TANSY_EXPORT int reportPutWeightOfLetter(double value) {
    gSpec.Manifest.WeightOfLetter = value;
    return 0;
}

TANSY_EXPORT int reportGetFieldCount(int* value) {
    if (value) *value = gSpec.FieldCount();
    return 0;
}

// Shrinking drops fields from the end and leaves the role positions alone; GetRole copes with
// those that no longer fit.
TANSY_EXPORT int reportPutFieldCount(int count) {
    if (count < 0) return ERR_RAZIVAROZUSPEC_INVALID_NUM_FIELDS;
    try {
        gSpec.FieldList.resize((size_t)count);
    } catch (const std::bad_alloc&) {
        // The exception is turned into a status here because the callers use a C interface.
        return ERR_RAZIVAROZUSPEC_OUTOFMEMORY;
    }
    return 0;
}

// The buffer has no size argument, so it must hold 51 bytes for a name of 50 characters. An
// unknown number gives an empty name and still returns 0, unlike the put function.
TANSY_EXPORT int reportGetFieldNames(int number, char* buffer) {
    if (!buffer) return 0;
    const RaziVarozuSpec::FieldSpec* field = Field(number);
    std::strcpy(buffer, field ? field->Name : "");
    return 0;
}

TANSY_EXPORT int reportPutFieldNames(int number, const char* name) {
    RaziVarozuSpec::FieldSpec* field = Field(number);
    if (!field) return ERR_RAZIVAROZUSPEC_INVALID_FIELD_NUM;
    SetText(field->Name, 50, name ? name : "");
    return 0;
}

TANSY_EXPORT int reportGetFieldSizes(int number, int* size) {
    const RaziVarozuSpec::FieldSpec* field = Field(number);
    if (size) *size = field ? field->Size : 0;
    return 0;
}

TANSY_EXPORT int reportPutFieldSizes(int number, int size) {
    RaziVarozuSpec::FieldSpec* field = Field(number);
    if (!field) return ERR_RAZIVAROZUSPEC_INVALID_FIELD_NUM;
    field->Size = size;
    return 0;
}

TANSY_EXPORT int reportGetLodgementState(char* buffer) {
    if (buffer) std::strcpy(buffer, NumberToState(gSpec.Manifest.State));
    return 0;
}

// The state is looked up before it is stored, so an unknown abbreviation leaves the earlier one in
// force.
TANSY_EXPORT int reportPutLodgementState(const char* abbreviation) {
    int state = StateToNumber(abbreviation);
    if (state < 0) return ERR_RAZIVAROZUSPEC_UNKNOWN_STATE;
    gSpec.Manifest.State = state;
    return 0;
}

#define TANSY_ROLE(Name, member)                                                       \
    TANSY_EXPORT int reportGet##Name(char* buffer) { return GetRole(member, buffer); } \
    TANSY_EXPORT int reportPut##Name(const char* name) { return PutRole(member, name); }

TANSY_ROLE(BspField, gSpec.BspField)
TANSY_ROLE(StateField, gSpec.StateField)
TANSY_ROLE(DpidField, gSpec.DpidField)
TANSY_ROLE(AmendedField, gSpec.AmendedField)

TANSY_EXPORT int reportReport(char* errorText, int (*progress)(int)) {
    // Validation comes first, so no report is started from a specification that fails it, and its
    // error number is passed on unchanged.
    int rc = gSpec.Validate(errorText);
    if (rc) return rc;
    return CreateReports(gSpec, nullptr, errorText, progress);
}

// A null path is read as an empty one, which fails as a file that can't be opened.
TANSY_EXPORT int reportLoadSpec(const char* path, char* errorText) {
    if (!path) path = "";
    return gSpec.Read(path, errorText);
}

TANSY_EXPORT int reportClearSpec() {
    gSpec.Clear();
    return 0;
}

TANSY_EXPORT int reportSaveSpec(const char* path) { return gSpec.Write(path ? path : ""); }
