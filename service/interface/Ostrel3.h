// The NAMF 2009 address-validation interface: one document/literal operation,
// execute, that carries a batch of named requests. Its types live in the NAMF
// schema namespace (ns4), execute and executeResponse in the web-service
// namespace (ns3). The published document is /ostrel3.wsdl; change nothing
// here without changing it. The two namespace URIs are fixed here once.

//gsoap ns3 service name: ostrel3
//gsoap ns3 service type: ostrel3PortType
//gsoap ns3 service port: http://localhost/soaplisten/
//gsoap ns3 service namespace: http://corvane.example/namf/2009/service
//gsoap ns3 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns3 service style: document
//gsoap ns3 service encoding: literal
//gsoap ns3 schema namespace: http://corvane.example/namf/2009/service
//gsoap ns3 schema form: qualified
//gsoap ns4 schema namespace: http://corvane.example/namf/2009/schema
//gsoap ns4 schema elementForm: qualified
//gsoap ns4 schema attributeForm: unqualified

typedef char* xsd__decimal;

enum ns4__priorityValue { ns4__priorityValue__CRITICAL, ns4__priorityValue__WARNING, ns4__priorityValue__INFO, ns4__priorityValue__DEBUG };
enum ns4__statusValue { ns4__statusValue__OK, ns4__statusValue__ERROR };
enum ns4__addressStatusValue { ns4__addressStatusValue__OFF, ns4__addressStatusValue__VAL, ns4__addressStatusValue__INV, ns4__addressStatusValue__OBS };

struct ns4__feature {
    char* featureValue 0;
    int __sizefeature 0;
    struct ns4__feature* feature 0;
    @char* name 0;
};
struct ns4__features {
    int __sizefeature 0;
    struct ns4__feature* feature 0;
};
struct ns4__attribute {
    char* attributeValue 0;
    int __sizeattribute 0;
    struct ns4__attribute* attribute 0;
    @char* name 0;
};
struct ns4__attributes {
    int __sizeattribute 0;
    struct ns4__attribute* attribute 0;
};
struct ns4__result {
    struct ns4__attributes* attributes 0;
    @enum ns4__statusValue status 1;
    @bool completed 1;
    @bool hasErrorsInResponseElements 1;
};
struct ns4__address {
    char* addressIdentifier 0;
    enum ns4__addressStatusValue* status 0;
    char* complexUnitType 0;
    char* complexUnitIdentifier 0;
    char* complexLevelType 0;
    char* complexLevelNumber 0;
    char* complexStreetNumber1 0;
    char* complexStreetNumber2 0;
    char* complexStreetName 0;
    char* complexStreetType 0;
    char* complexStreetSuffix 0;
    char* siteName 0;
    char* lotIdentifier 0;
    char* cadastralIdentifier 0;
    char* streetNumber1 0;
    char* streetNumber2 0;
    char* streetName 0;
    char* streetType 0;
    char* streetSuffix 0;
    char* postalDeliveryTypeCode 0;
    char* postalDeliveryIdentifier 0;
    char* localityName 0;
    char* stateTerritory 0;
    char* postcode 0;
    char* unstructuredAddressLine1 0;
    char* unstructuredAddressLine2 0;
    char* unstructuredAddressLine3 0;
    char* unstructuredAddressLine4 0;
    char* countryNameCode 0;
    char* locationDescriptor 0;
    char* deliveryPointIdentifier 0;
    char* geoFeature 0;
    char* geoDatumCode 0;
    char* geoVerticalDatumCode 0;
    xsd__decimal geoNorthSouthCoordinate 0;
    xsd__decimal geoEastWestCoordinate 0;
    xsd__decimal geoHeight 0;
    xsd__decimal geoPositionalUncertainty 0;
    char* geoContainment 0;
};
struct ns4__note {
    char* __item;
    @char* name 0;
    @enum ns4__priorityValue* priority 0;
};
struct ns4__notes {
    int __sizenote 0;
    struct ns4__note* note 0;
};
struct ns4__error {
    char* __item;
    @char* code 0;
};
struct ns4__responseResult {
    struct ns4__address* address 0;
    struct ns4__attributes* attributes 0;
    struct ns4__notes* notes 0;
};
struct ns4__callVersion {
    char* description 1;
    char* version 1;
    struct ns4__features* features 0;
    struct ns4__attributes* attributes 0;
};
struct ns4__callVersions {
    int __sizecallVersion 0;
    struct ns4__callVersion* callVersion 0;
    @char* name 0;
};
struct ns4__response {
    int __sizeresponseResult 0;
    struct ns4__responseResult* responseResult 0;
    int __sizecallVersions 0;
    struct ns4__callVersions* callVersions 0;
    struct ns4__notes* notes 0;
    enum ns4__statusValue status 1;
    int __sizeerror 0;
    struct ns4__error* error 0;
    @char* id 0;
};
struct ns4__responses {
    struct ns4__notes* notes 0;
    struct ns4__result* result 1;
    int __sizeerror 0;
    struct ns4__error* error 0;
    int __sizeresponse 0;
    struct ns4__response* response 0;
    @char* id 0;
};
struct ns4__authentication {
    char* username 1;
    char* password 1;
};
struct ns4__request {
    struct ns4__features* features 0;
    struct ns4__address* address 0;
    struct ns4__attributes* attributes 0;
    @char* id 0;
    @char* name 0;
};
struct ns4__requests {
    struct ns4__authentication* authentication 1;
    struct ns4__features* features 1;
    int __sizerequest 0;
    struct ns4__request* request 0;
    @char* id 0;
    @char* version 0;
};

struct ns3__executeResponse {
    struct ns4__responses* ns4__responses 0;
};
//gsoap ns3 service method-documentation: execute NAMF compliant request
//gsoap ns3 service method-action: execute ""
int ns3__execute(struct ns4__requests* ns4__requests, struct ns3__executeResponse& result);
