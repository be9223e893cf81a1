// The service's second namespace: document style, literal. Every type, field,
// field order and element name here is the published interface (the WSDL
// documents /ostrel2.wsdl and /ostrel2a.wsdl; the last three operations are in
// no WSDL); change nothing without changing the WSDL texts. soapcpp2 generates
// the serializers and the dispatcher from it at build time.

//gsoap ns2 service name: ostrel2
//gsoap ns2 service type: ostrel2PortType
//gsoap ns2 service port: http://localhost/soaplisten/
//gsoap ns2 service namespace: http://corvane.example/soap2/
//gsoap ns2 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns2 service style: document
//gsoap ns2 service encoding: literal
//gsoap ns2 service documentation: Corvane's standardisation and address validation service
//gsoap ns2 schema namespace: http://corvane.example/soap2/
//gsoap ns2 schema form: qualified

struct ns2__NameValuePair {
    char* Name;
    char* Value;
};
struct ns2__NameValueArray {
    int __sizeitem;
    struct ns2__NameValuePair* item;
};
struct ns2__StringArray {
    int __sizeitem;
    char** item;
};
struct ns2__OutputFieldInfo {
    char* Name;
    char* Description;
    int Size;
};
struct ns2__OutputFieldInfoArray {
    int __sizeitem;
    struct ns2__OutputFieldInfo* item;
};
struct ns2__AttachmentData {
    _xop__Include xop__Include;
};
struct ns2__MatchResultItem {
    wchar_t* Record;
    int Type;
    int Pass;
    float Score;
};
struct ns2__MatchResultArray {
    int __sizeitem;
    struct ns2__MatchResultItem* item;
};
struct ns2__MatchResultsItem {
    wchar_t* InputRecord;
    struct ns2__MatchResultArray Results;
};
struct ns2__MatchResultsArray {
    int __sizeitem;
    struct ns2__MatchResultsItem* item;
};
struct ns2__ConcordanceResultItem {
    char* FieldName;
    char* Proportion;
    char* Value;
};
struct ns2__ConcordanceResultArray {
    int __sizeitem;
    struct ns2__ConcordanceResultItem* item;
};
struct ns2__SearchOneResultItem {
    wchar_t* Record;
    int Score;
};
struct ns2__SearchOneResultArray {
    int __sizeitem;
    struct ns2__SearchOneResultItem* item;
};
struct ns2__ServerUrls {
    char* Url;
    char* ExternalUrl;
    char* UrlSSL;
    char* ExternalUrlSSL;
};
struct ns2__ServerUrlsArray {
    int __sizeitem;
    struct ns2__ServerUrls* item;
};

// The same XML types with wide-string members (a trailing underscore maps to
// the same schema name).
struct ns2__StringArray_ {
    int __sizeitem;
    wchar_t** item;
};
struct ns2__NameValuePair_ {
    wchar_t* Name;
    wchar_t* Value;
};
struct ns2__NameValueArray_ {
    int __sizeitem;
    struct ns2__NameValuePair_* item;
};

// Operations, in the order in which the dispatcher tries them.


struct ns2__StandardiseResult {
    struct ns2__NameValueArray OutputFields;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: Standardise Standardises Input according to Grammar
//gsoap ns2 service method-action: Standardise ""
int ns2__Standardise(char* Grammar, char* Input, struct ns2__NameValueArray* Properties, struct ns2__StandardiseResult& result);

struct ns2__BatchStanResult {
    char* FieldNames;
    struct ns2__StringArray_ OutputRecords;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: BatchStan Standardises multiple Input records according to Grammar
//gsoap ns2 service method-action: BatchStan ""
int ns2__BatchStan(char* Grammar, struct ns2__StringArray_* InputRecords, struct ns2__NameValueArray* Properties, char* OutputDelimiter, struct ns2__BatchStanResult& result);

struct ns2__GrammarInfoResult {
    char* Description;
    char* OutputFormat;
    char* OutputDelimiter;
    char* OutputQualifier;
    char* SuggestedDivider;
    struct ns2__OutputFieldInfoArray OutputFields;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: GetGrammarInfo Returns information about a standardisation grammar
//gsoap ns2 service method-action: GetGrammarInfo ""
int ns2__GetGrammarInfo(char* Grammar, struct ns2__NameValueArray* Properties, struct ns2__GrammarInfoResult& result);

struct ns2__GetAddressesResult {
    struct ns2__StringArray Addresses;
    int ErrorCode;
    int FindStatus;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: GetAddresses Lists addresses matching given criteria
//gsoap ns2 service method-action: GetAddresses ""
int ns2__GetAddresses(char* Database, char* InputFields, int StartFrom, struct ns2__NameValueArray* Properties, struct ns2__GetAddressesResult& result);

struct ns2__GetHintAddressesResult {
    struct ns2__StringArray Addresses;
    int ErrorCode;
    int FindStatus;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: GetAddressesHint Searches for addresses matching given criteria
//gsoap ns2 service method-action: GetAddressesHint ""
int ns2__GetAddressesHint(char* Database, char* LocalityLine, char* AddressLine, struct ns2__NameValueArray* Properties, struct ns2__GetHintAddressesResult& result);

struct ns2__DpidToAddressResult {
    char* Result;
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns2 service method-documentation: DpidToAddress Looks up an address by its DPID
//gsoap ns2 service method-action: DpidToAddress ""
int ns2__DpidToAddress(char* Database, int Dpid, struct ns2__NameValueArray* Properties, struct ns2__DpidToAddressResult& result);

struct ns2__GetPropertiesResult {
    char* Result;
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns2 service method-documentation: GetProperties Returns specific information from the server
//gsoap ns2 service method-action: GetProperties ""
int ns2__GetProperties(char* Database, char* Name, struct ns2__NameValueArray* Properties, struct ns2__GetPropertiesResult& result);

struct ns2__ValidateFullAddressResult {
    char* Result;
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns2 service method-documentation: ValidateFullAddress Validates the Input address
//gsoap ns2 service method-action: ValidateFullAddress ""
int ns2__ValidateFullAddress(char* Database, char* Input, int Options, struct ns2__NameValueArray* Properties, struct ns2__ValidateFullAddressResult& result);

struct ns2__FormatAddressResult {
    char* Result;
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns2 service method-documentation: FormatAddress Returns the Input address formatted
//gsoap ns2 service method-action: FormatAddress ""
int ns2__FormatAddress(char* Database, char* Input, int Options, struct ns2__NameValueArray* Properties, struct ns2__FormatAddressResult& result);

struct ns2__BuildBarcodeResult {
    char* Result;
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns2 service method-documentation: BuildBarcode Creates a 4-state barcode string from the given DPID
//gsoap ns2 service method-action: BuildBarcode ""
int ns2__BuildBarcode(char* FormatControl, char* Dpid, char* CustomerInfo, bool NCoding, struct ns2__NameValueArray* Properties, struct ns2__BuildBarcodeResult& result);

struct ns2__ValAddrResult {
    wchar_t* Address;
    int AddressQualityFlag;
    struct ns2__StringArray Addresses;
    int ErrorCode;
    int FindStatus;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: ValidateAddressWithOptions Validates the address and searches for matching options
//gsoap ns2 service method-action: ValidateAddressWithOptions ""
int ns2__ValidateAddressWithOptions(char* Database, wchar_t* LocalityLine, wchar_t* AddressLine, int Options, char* GenerateAddress, char* DrillDown, int StartFrom, struct ns2__NameValueArray* Properties, struct ns2__ValAddrResult& result);

struct ns2__PolygonResultD {
    struct ns2__StringArray Addresses;
    int ErrorCode;
    char* ErrorString;
    char* AttachmentChecksum;
};
//gsoap ns2 service method-action: PolygonSearchD ""
int ns2__PolygonSearchD(char* Database, char* Polygon, char* Start, char* Point, char* Range, bool Attachment, bool ZipAttachment, struct ns2__NameValueArray* Properties, struct ns2__PolygonResultD& result);

struct ns2__PolygonResult {
    struct ns2__StringArray Addresses;
    struct ns2__AttachmentData AddressesAttachment;
    int ErrorCode;
    char* ErrorString;
    char* AttachmentChecksum;
};
//gsoap ns2 service method-documentation: PolygonSearch Searches for addresses in given polygon, optionally returning result in MTOM format
//gsoap ns2 service method-action: PolygonSearch ""
//gsoap ns2 service method-output-mime-type: PolygonSearch application/x-gzip
int ns2__PolygonSearch(char* Database, char* Polygon, char* Start, char* Point, char* Range, bool Attachment, bool ZipAttachment, struct ns2__NameValueArray* Properties, struct ns2__PolygonResult& result);

struct ns2__FileAcknowledgeResult {
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns2 service method-documentation: FileAcknowledge tells server that file received
//gsoap ns2 service method-action: FileAcknowledge ""
int ns2__FileAcknowledge(char* FileName, struct ns2__NameValueArray* Properties, struct ns2__FileAcknowledgeResult& result);

struct ns2__StringResult {
    char* Result;
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns2 service method-documentation: GetSearchStatistics retrieves statistics of a given search
//gsoap ns2 service method-action: GetSearchStatistics ""
int ns2__GetSearchStatistics(char* Database, char* Search, char* Statistic, char* Param1, char* Param2, struct ns2__NameValueArray* Properties, struct ns2__StringResult& result);

struct ns2__RefreshModulesResult {
    char* ErrorString;
    int ErrorCode;
};
//gsoap ns2 service method-documentation: RefreshModules Refresh Modules
//gsoap ns2 service method-action: RefreshModules ""
int ns2__RefreshModules(char* Module, struct ns2__NameValueArray* Properties, struct ns2__RefreshModulesResult& result);

//gsoap ns2 service method-documentation: HeartBeat tests server is working
//gsoap ns2 service method-action: HeartBeat ""
int ns2__HeartBeat(struct ns2__StringResult& result);

struct ns2__MatchRecordResult {
    struct ns2__MatchResultArray Results;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: MatchRecord Matches a record against a file
//gsoap ns2 service method-action: MatchRecord ""
int ns2__MatchRecord(char* MatchSpec, wchar_t* Record, struct ns2__NameValueArray* Properties, struct ns2__MatchRecordResult& result);

struct ns2__BatchMatchResult {
    struct ns2__MatchResultsArray Results;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: BatchMatch Matches multiple records against a file
//gsoap ns2 service method-action: BatchMatch ""
int ns2__BatchMatch(char* MatchSpec, struct ns2__StringArray_* InputRecords, struct ns2__NameValueArray* Properties, struct ns2__BatchMatchResult& result);

struct ns2__StandardiseAndWriteResult {
    char* ErrorString;
    int ErrorCode;
    wchar_t* StoredProcedureOutput;
};
//gsoap ns2 service method-documentation: StandardiseAndWrite Standardises a record and writes it to a stored procecure
//gsoap ns2 service method-action: StandardiseAndWrite ""
int ns2__StandardiseAndWrite(char* MatchSpec, wchar_t* Record, struct ns2__NameValueArray* Properties, struct ns2__StandardiseAndWriteResult& result);

struct ns2__GifConcordanceResult {
    struct ns2__ConcordanceResultArray Results;
    struct ns2__StringArray InvalidInputValues;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: GetGifConcordance Calculates concordance between GIF fields
//gsoap ns2 service method-action: GetGifConcordance ""
int ns2__GetGifConcordance(char* Database, char* InputFieldName, struct ns2__StringArray* InputValues, char* OutputFieldNames, char* ProportionBy, struct ns2__NameValueArray* Properties, struct ns2__GifConcordanceResult& result);

struct ns2__SearchOneResult {
    struct ns2__SearchOneResultArray Results;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: SearchOne Single data item matching
//gsoap ns2 service method-action: SearchOne ""
int ns2__SearchOne(wchar_t* ReferenceData, wchar_t* SearchString, struct ns2__NameValueArray_* Properties, struct ns2__SearchOneResult& result);

struct ns2__SearchAddressesResult {
    struct ns2__StringArray Addresses;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: SearchAddresses Searches for addresses matching given single line
//gsoap ns2 service method-action: SearchAddresses ""
int ns2__SearchAddresses(char* Database, char* SingleLine, struct ns2__NameValueArray* Properties, struct ns2__SearchAddressesResult& result);

struct ns2__GenerateTokenResult {
    char* Token;
    time_t Expires;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-documentation: GenerateToken Generates an authentication token that can be used instead of UserId and Password
//gsoap ns2 service method-action: GenerateToken ""
int ns2__GenerateToken(char* UserId, char* Password, int Expiration, char* IP, char* QueryLimit, struct ns2__GenerateTokenResult& result);

struct ns2__ServerParticipateResult {
    struct ns2__ServerUrlsArray ServerList;
    char* ErrorString;
};
//gsoap ns2 service method-action: ServerParticipateRequest ""
int ns2__ServerParticipateRequest(struct ns2__ServerUrls* Urls, char* VersionInformation, bool ThirdParty, bool Remove, struct ns2__NameValueArray* Properties, struct ns2__ServerParticipateResult& result);

struct ns2__GetServerListResult {
    struct ns2__StringArray ServerList;
    char* ErrorString;
};
//gsoap ns2 service method-action: GetServerList ""
int ns2__GetServerList(struct ns2__StringArray* GrammarList, struct ns2__NameValueArray* Properties, struct ns2__GetServerListResult& result);

struct ns2__GrammarPropertyResult {
    char* Result;
    int ErrorCode;
    char* ErrorString;
};
//gsoap ns2 service method-action: GetGrammarProperty ""
int ns2__GetGrammarProperty(char* Grammar, char* PropertyName, struct ns2__NameValueArray* Properties, struct ns2__GrammarPropertyResult& result);
