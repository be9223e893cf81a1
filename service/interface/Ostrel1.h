// The service's first namespace: rpc style, SOAP-encoded. Every type, field,
// field order and element name here is the published interface (the WSDL
// document /ostrel.wsdl); change nothing without changing the WSDL texts.
// soapcpp2 generates the serializers and the dispatcher from it at build time.

//gsoap ns1 service name: ostrel
//gsoap ns1 service type: ostrelPortType
//gsoap ns1 service port: http://localhost/soaplisten/
//gsoap ns1 service namespace: http://corvane.example/soap/
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns1 service style: rpc
//gsoap ns1 service encoding: encoded
//gsoap ns1 service documentation: Corvane's standardisation and address validation service
//gsoap ns1 schema namespace: http://corvane.example/soap/
//gsoap ns1 schema form: unqualified

struct ns1__NameValuePair {
    char* Name;
    char* Value;
};
struct ArrayOfNameValuePair {
    struct ns1__NameValuePair* __ptr;
    int __size;
};
struct ArrayOfstring {
    char** __ptr;
    int __size;
};
struct ns1__OutputFieldInfo {
    char* Name;
    char* Description;
    int Size;
};
struct ArrayOfOutputFieldInfo {
    struct ns1__OutputFieldInfo* __ptr;
    int __size;
};
struct ns1__AttachmentData {
    _xop__Include xop__Include;
};
struct ns1__MatchResultItem {
    wchar_t* Record;
    int Type;
    int Pass;
    float Score;
};
struct ArrayOfMatchResultItem {
    struct ns1__MatchResultItem* __ptr;
    int __size;
};
struct ns1__MatchResultsItem {
    wchar_t* InputRecord;
    struct ArrayOfMatchResultItem* Results;
};
struct ArrayOfMatchResultsItem {
    struct ns1__MatchResultsItem* __ptr;
    int __size;
};
struct ns1__ConcordanceResultItem {
    char* FieldName;
    char* Proportion;
    char* Value;
};
struct ArrayOfConcordanceResultItem {
    struct ns1__ConcordanceResultItem* __ptr;
    int __size;
};
struct ns1__SearchOneResultItem {
    wchar_t* Record;
    int Score;
};
struct ArrayOfSearchOneResultItem {
    struct ns1__SearchOneResultItem* __ptr;
    int __size;
};

// The same XML types with wide-string members (a trailing underscore maps to
// the same schema name): the records of BatchStan and BatchMatch and the
// properties of SearchOne.
struct ArrayOfstring_ {
    wchar_t** __ptr;
    int __size;
};
struct ns1__NameValuePair_ {
    wchar_t* Name;
    wchar_t* Value;
};
struct ArrayOfNameValuePair_ {
    struct ns1__NameValuePair_* __ptr;
    int __size;
};

// Operations, in the order in which the dispatcher tries them.


struct ns1__StandardiseResult {
    struct ArrayOfNameValuePair NameValuePairs;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: Standardise Standardises Input according to Grammar
//gsoap ns1 service method-action: Standardise ""
int ns1__Standardise(char* Grammar, char* Input, struct ArrayOfNameValuePair* Properties, struct ns1__StandardiseResult& result);

struct ns1__BatchStanResult {
    char* FieldNames;
    struct ArrayOfstring_ OutputRecords;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: BatchStan Standardises multiple Input records according to Grammar
//gsoap ns1 service method-action: BatchStan ""
int ns1__BatchStan(char* Grammar, struct ArrayOfstring_* InputRecords, struct ArrayOfNameValuePair* Properties, char* OutputDelimiter, struct ns1__BatchStanResult& result);

struct ns1__GrammarInfoResult {
    char* Description;
    char* OutputFormat;
    char* OutputDelimiter;
    char* OutputQualifier;
    char* SuggestedDivider;
    struct ArrayOfOutputFieldInfo OutputFields;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: GetGrammarInfo Returns information about a standardisation grammar
//gsoap ns1 service method-action: GetGrammarInfo ""
int ns1__GetGrammarInfo(char* Grammar, struct ArrayOfNameValuePair* Properties, struct ns1__GrammarInfoResult& result);

struct ns1__AddressesResult {
    struct ArrayOfstring Addresses;
    int ErrorCode;
    int FindStatus;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: GetAddresses Lists addresses matching given criteria
//gsoap ns1 service method-action: GetAddresses ""
int ns1__GetAddresses(char* Database, char* InputFields, int StartFrom, struct ArrayOfNameValuePair* Properties, struct ns1__AddressesResult& result);

//gsoap ns1 service method-documentation: GetAddressesHint Searches for addresses matching given criteria
//gsoap ns1 service method-action: GetAddressesHint ""
int ns1__GetAddressesHint(char* Database, char* LocalityLine, char* AddressLine, struct ArrayOfNameValuePair* Properties, struct ns1__AddressesResult& result);

struct ns1__StringResult {
    char* Result;
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns1 service method-documentation: DpidToAddress Looks up an address by its DPID
//gsoap ns1 service method-action: DpidToAddress ""
int ns1__DpidToAddress(char* Database, int Dpid, struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result);

//gsoap ns1 service method-documentation: GetProperties Returns specific information from the server
//gsoap ns1 service method-action: GetProperties ""
int ns1__GetProperties(char* Database, char* Name, struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result);

//gsoap ns1 service method-documentation: ValidateFullAddress Validates the Input address
//gsoap ns1 service method-action: ValidateFullAddress ""
int ns1__ValidateFullAddress(char* Database, char* Input, int Options, struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result);

//gsoap ns1 service method-documentation: FormatAddress Returns the Input address formatted
//gsoap ns1 service method-action: FormatAddress ""
int ns1__FormatAddress(char* Database, char* Input, int Options, struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result);

//gsoap ns1 service method-documentation: BuildBarcode Creates a 4-state barcode string from the given DPID
//gsoap ns1 service method-action: BuildBarcode ""
int ns1__BuildBarcode(char* FormatControl, char* Dpid, char* CustomerInfo, bool NCoding, struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result);

struct ns1__ValAddrResult {
    wchar_t* Address;
    int AddressQualityFlag;
    struct ArrayOfstring Addresses;
    int ErrorCode;
    int FindStatus;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: ValidateAddressWithOptions Validates the address and searches for matching options
//gsoap ns1 service method-action: ValidateAddressWithOptions ""
int ns1__ValidateAddressWithOptions(char* Database, wchar_t* LocalityLine, wchar_t* AddressLine, int Options, char* GenerateAddress, char* DrillDown, int StartFrom, struct ArrayOfNameValuePair* Properties, struct ns1__ValAddrResult& result);

struct ns1__PolygonResultD {
    struct ArrayOfstring Addresses;
    int ErrorCode;
    char* ErrorString;
    char* AttachmentChecksum;
};
//gsoap ns1 service method-action: PolygonSearchD ""
int ns1__PolygonSearchD(char* Database, char* Polygon, char* Start, char* Point, char* Range, bool Attachment, bool ZipAttachment, struct ArrayOfNameValuePair* Properties, struct ns1__PolygonResultD& result);

struct ns1__PolygonResult {
    struct ArrayOfstring Addresses;
    struct ns1__AttachmentData AddressesAttachment;
    int ErrorCode;
    char* ErrorString;
    char* AttachmentChecksum;
};
//gsoap ns1 service method-documentation: PolygonSearch Searches for addresses in given polygon, optionally returning result in MTOM format
//gsoap ns1 service method-action: PolygonSearch ""
//gsoap ns1 service method-output-mime-type: PolygonSearch application/x-gzip
int ns1__PolygonSearch(char* Database, char* Polygon, char* Start, char* Point, char* Range, bool Attachment, bool ZipAttachment, struct ArrayOfNameValuePair* Properties, struct ns1__PolygonResult& result);

struct ns1__FileAcknowledgeResult {
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns1 service method-documentation: FileAcknowledge tells server that file received
//gsoap ns1 service method-action: FileAcknowledge ""
int ns1__FileAcknowledge(char* FileName, struct ArrayOfNameValuePair* Properties, struct ns1__FileAcknowledgeResult& result);

//gsoap ns1 service method-documentation: GetSearchStatistics Service definition of function ns1__GetSearchStatistics
//gsoap ns1 service method-action: GetSearchStatistics ""
int ns1__GetSearchStatistics(char* Database, char* Search, char* Statistic, char* Param1, char* Param2, struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result);

struct ns1__RefreshModulesResult {
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns1 service method-documentation: RefreshModules Refresh Modules
//gsoap ns1 service method-action: RefreshModules ""
int ns1__RefreshModules(char* Module, struct ArrayOfNameValuePair* Properties, struct ns1__RefreshModulesResult& result);

//gsoap ns1 service method-documentation: HeartBeat tests server is working
//gsoap ns1 service method-action: HeartBeat ""
int ns1__HeartBeat(struct ns1__StringResult& result);

struct ns1__MatchRecordResult {
    struct ArrayOfMatchResultItem Results;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: MatchRecord Matches a record against a file
//gsoap ns1 service method-action: MatchRecord ""
int ns1__MatchRecord(char* MatchSpec, wchar_t* Record, struct ArrayOfNameValuePair* Properties, struct ns1__MatchRecordResult& result);

struct ns1__BatchMatchResult {
    struct ArrayOfMatchResultsItem Results;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: BatchMatch Matches multiple records against a file
//gsoap ns1 service method-action: BatchMatch ""
int ns1__BatchMatch(char* MatchSpec, struct ArrayOfstring_* InputRecords, struct ArrayOfNameValuePair* Properties, struct ns1__BatchMatchResult& result);

struct ns1__StandardiseAndWriteResult {
    int ErrorCode;
    char* ErrorString;
    wchar_t* StoredProcedureOutput;
};
//gsoap ns1 service method-documentation: StandardiseAndWrite Standardises a record and writes it to a stored procecure
//gsoap ns1 service method-action: StandardiseAndWrite ""
int ns1__StandardiseAndWrite(char* MatchSpec, wchar_t* Record, struct ArrayOfNameValuePair* Properties, struct ns1__StandardiseAndWriteResult& result);

struct ns1__GifConcordanceResult {
    struct ArrayOfConcordanceResultItem Results;
    struct ArrayOfstring InvalidInputValues;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: GetGifConcordance Calculates concordance between GIF fields
//gsoap ns1 service method-action: GetGifConcordance ""
int ns1__GetGifConcordance(char* Database, char* InputFieldName, struct ArrayOfstring* InputValues, char* OutputFieldNames, char* ProportionBy, struct ArrayOfNameValuePair* Properties, struct ns1__GifConcordanceResult& result);

struct ns1__SearchOneResult {
    struct ArrayOfSearchOneResultItem Results;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: SearchOne Single data item matching
//gsoap ns1 service method-action: SearchOne ""
int ns1__SearchOne(wchar_t* ReferenceData, wchar_t* SearchString, struct ArrayOfNameValuePair_* Properties, struct ns1__SearchOneResult& result);

struct ns1__SearchAddressesResult {
    struct ArrayOfstring Addresses;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: SearchAddresses Searches for addresses matching given single line
//gsoap ns1 service method-action: SearchAddresses ""
int ns1__SearchAddresses(char* Database, char* SingleLine, struct ArrayOfNameValuePair* Properties, struct ns1__SearchAddressesResult& result);

struct ns1__GenerateTokenResult {
    char* Token;
    time_t Expires;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns1 service method-documentation: GenerateToken Generates an authentication token that can be used instead of UserId and Password
//gsoap ns1 service method-action: GenerateToken ""
int ns1__GenerateToken(char* UserId, char* Password, int Expiration, char* IP, char* QueryLimit, struct ns1__GenerateTokenResult& result);
