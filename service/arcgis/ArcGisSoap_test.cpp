// The ArcGIS SOAP services of the running selvane, posted as hand-written
// envelopes: the WSDL documents, the catalog, the descriptions and the four
// geocoding operations, with their faults.

#include <gtest/gtest.h>

#include <string>

#include "common/TestScratch.h"
#include "service/arcgis/ArcGisServerTest.h"
#include "service/arcgis/ArcGisSoap.h"

namespace {

using namespace arcgistest;

// The path Call, Ok and Fault post to when a test names none. The catalog tests pass
// "/arcgis/services" instead, and the AU and refused-path cases pass their own.
const char kGeocodePath[] = "/arcgis/services/Locators/NZ/GeocodeServer";

// The body goes in as it stands, so the caller must hand over well-formed XML with its own
// escapes. The prefixes used in operation names and xsi:type values (ns6, xsd, xsi) are bound here
// and nowhere else, so a new prefix in a test needs its declaration added to this element.
std::string Envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:ns6=\"http://www.esri.com/schemas/ArcGIS/9.0\"><SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The value is not escaped, which lets OutputReference nest a WKID element in it. A plain text
// value with "&" or "<" would have to be escaped by the caller.
std::string Property(const std::string& key, const std::string& value, const std::string& type = "xsd:string") {
    return "<PropertySetProperty><Key>" + key + "</Key><Value xsi:type=\"" + type + "\">" + value +
           "</Value></PropertySetProperty>";
}

// The reference is declared as projected whatever the number. Descriptions relies on that: 9999
// goes out as a ProjectedCoordinateSystem and comes back as the geographic 4326.
std::string OutputReference(int wkid) {
    return Property("OutputSpatialReference", "<WKID>" + std::to_string(wkid) + "</WKID>",
                    "ns6:ProjectedCoordinateSystem");
}

// With no properties the element is still sent, holding an empty PropertyArray. Tests use this for
// "asked nothing", which is not the same request as leaving the element out.
std::string Set(const std::string& name, const std::string& properties) {
    return "<" + name + "><PropertyArray>" + properties + "</PropertyArray></" + name + ">";
}

// Start has to run before any helper, since Call needs the running server's port. Ok and Fault
// both go through Call and differ in what they demand of the reply; a test that expects another
// status, or a differently named response element, uses Call itself.
class ArcGisSoapTest : public ArcGisServerTest {
  protected:
    HttpReply Call(const std::string& operation, const std::string& children, const std::string& path = kGeocodePath) {
        HttpReply r = client.Post(path, Envelope("<ns6:" + operation + ">" + children + "</ns6:" + operation + ">"));
        // A server that closes the connection after a reply would make the next request of the
        // same test fail, so the client reconnects at once. The returned reply keeps its closed
        // flag.
        if (r.closed) client.Connect(server.port);
        return r;
    }
    // The reply body of a call that must succeed.
    std::string Ok(const std::string& operation, const std::string& children, const std::string& path = kGeocodePath) {
        HttpReply r = Call(operation, children, path);
        EXPECT_EQ(r.status, 200) << operation << ": " << r.body;
        // The element is sought as the operation's name plus "Response" with the closing bracket
        // straight after it. GetServiceDescriptionsEx answers in the element of
        // GetServiceDescriptions, so it cannot go through Ok.
        EXPECT_NE(r.body.find("<ns6:" + operation + "Response>"), std::string::npos) << r.body;
        return r.body;
    }
    // The fault string of a call that must fail with a Client fault.
    std::string Fault(const std::string& operation, const std::string& children, const std::string& path = kGeocodePath) {
        HttpReply r = Call(operation, children, path);
        EXPECT_EQ(r.status, 500) << r.body;
        EXPECT_NE(r.body.find("<faultcode>SOAP-ENV:Client</faultcode>"), std::string::npos) << r.body;
        size_t begin = r.body.find("<faultstring>"), end = r.body.find("</faultstring>");
        // Without a fault string the whole body is returned, so the caller's comparison fails and
        // prints what the server did send.
        if (begin == std::string::npos || end == std::string::npos) return r.body;
        // 13 is the length of "<faultstring>". With the tag at 100 and the text "Search timed out"
        // of 16 characters, the end tag is at 129 and substr(113, 16) cuts out the text, still in
        // its XML escapes.
        return r.body.substr(begin + 13, end - begin - 13);
    }
    static bool Has(const std::string& body, const std::string& part) { return body.find(part) != std::string::npos; }
    // Parts are given with their closing bracket, so "<Field>" does not also count "<Fields>" or
    // "<FieldArray>", nor "<Record>" the enclosing "<Records>".
    static int Count(const std::string& body, const std::string& part) {
        int n = 0;
        for (size_t at = body.find(part); at != std::string::npos; at = body.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(ArcGisSoapTest, WsdlDocuments) {
    Start("Selvane/ExposedSecureUrl=\n");
    std::string host = "http://127.0.0.1:" + std::to_string(server.port);
    // The expected location repeats the path as it was asked, in its own letter case and with its
    // trailing slash, but without the query and with "&" escaped: "/ARCGIS/services/?WSDL" gives
    // "/ARCGIS/services/". Path and query are both matched without regard to case.
    struct Case {
        std::string path, location, service;
    } cases[] = {
        {"/arcgis/services/Locators/NZ/GeocodeServer?wsdl", "/arcgis/services/Locators/NZ/GeocodeServer",
         "<service name=\"ArcGISGeocode\">"},
        {"/arcgis/services/locators/A&B/geocodeserver/?wsdl", "/arcgis/services/locators/A&amp;B/geocodeserver/",
         "<service name=\"ArcGISGeocode\">"},
        {"/arcgis/services?wsdl", "/arcgis/services", "<service name=\"ArcGISCatalog\">"},
        {"/ARCGIS/services/?WSDL", "/ARCGIS/services/", "<service name=\"ArcGISCatalog\">"},
    };
    for (const Case& c : cases) {
        HttpReply r = client.Get(c.path);
        // Get does not pass through Call, so the reconnect is repeated here for the next case of
        // the loop.
        if (r.closed) client.Connect(server.port);
        EXPECT_EQ(r.status, 200) << c.path;
        // Eight characters cover "text/xml" alone and leave any charset parameter after it open.
        EXPECT_EQ(r.Header("content-type").substr(0, 8), "text/xml") << c.path;
        EXPECT_TRUE(Has(r.body, c.service)) << c.path;
        std::string tail = "<SOAP:address location=\"" + host + c.location + "\"/>\n </port>\n</service>\n</definitions>\n";
        // This must stop the test: with a body shorter than the tail, the unsigned subtraction
        // below would wrap to a huge offset and substr would throw.
        ASSERT_GE(r.body.size(), tail.size());
        EXPECT_EQ(r.body.substr(r.body.size() - tail.size()), tail) << c.path;
    }
    // The locator is found under its folder only; the same service name without "Locators" in the
    // path is not.
    EXPECT_EQ(client.Get("/arcgis/services/NZ/GeocodeServer?wsdl").status, 404);
}

TEST_F(ArcGisSoapTest, WsdlLocationUsesTheExposedSecureAddress) {
    Start("Selvane/ExposedSecureUrl=https://geo.example:9443/some/path\n");
    HttpReply r = client.Get("/arcgis/services/Locators/NZ/GeocodeServer?wsdl");
    // The configured address gives scheme, host and port. Its own "/some/path" is dropped and the
    // request path put in its place.
    EXPECT_TRUE(Has(r.body, "location=\"https://geo.example:9443/arcgis/services/Locators/NZ/GeocodeServer\"/>"))
        << r.body.substr(r.body.size() - 200);
}

TEST_F(ArcGisSoapTest, Catalog) {
    Start();
    const std::string catalog = "/arcgis/services";
    EXPECT_TRUE(Has(Ok("GetFolders", "", catalog), "<FolderNames><String>Locators</String></FolderNames>"));
    EXPECT_TRUE(Has(Ok("GetMessageFormats", "", catalog), "<MessageFormat>esriServiceCatalogMessageFormatSoap</MessageFormat>"));
    EXPECT_TRUE(Has(Ok("GetMessageVersion", "", catalog), "<MessageVersion>esriArcGISVersion90</MessageVersion>"));
    EXPECT_TRUE(Has(Ok("RequiresTokens", "", catalog), "<Result>false</Result>"));
    EXPECT_TRUE(Has(Ok("GetTokenServiceURL", "", catalog), "<TokenServiceURL/>"));
    std::string host = "127.0.0.1:" + std::to_string(server.port);
    std::string list = Ok("GetServiceDescriptions", "", catalog);
    // The listed Url is absolute and ends in a slash, which the paths posted to in these tests do
    // not have.
    EXPECT_TRUE(Has(list, "<ServiceDescription><Name>NZ</Name><Type>GeocodeServer</Type><Url>http://" + host +
                              "/arcgis/services/Locators/NZ/GeocodeServer/</Url><ParentType/>"
                              "<Capabilities>Geocode,ReverseGeocode,Suggest</Capabilities><Description>Ostrel ArcGIS "
                              "Geocoding server NZ</Description></ServiceDescription>"))
        << list;
    EXPECT_EQ(Count(list, "<ServiceDescription>"), 2);
    // The Ex form lists the one folder only, in any case; it answers in the same element.
    HttpReply ex = Call("GetServiceDescriptionsEx", "<FolderName>locators</FolderName>", catalog);
    EXPECT_TRUE(Has(ex.body, "<ns6:GetServiceDescriptionsResponse>")) << ex.body;
    EXPECT_EQ(Count(ex.body, "<ServiceDescription>"), 2);
    // An unknown folder and, on the next line, a missing FolderName both give an empty list.
    EXPECT_EQ(Count(Call("GetServiceDescriptionsEx", "<FolderName>Other</FolderName>", catalog).body, "<ServiceDescription>"), 0);
    EXPECT_EQ(Count(Call("GetServiceDescriptionsEx", "", catalog).body, "<ServiceDescription>"), 0);
    // The service's other interface keeps its own namespaces on the same connection.
    HttpReply other = client.Post("/soap", selvanetest::SoapRequest("ns1", "GetProperties",
                                                                    selvanetest::Field("ns1", "Database", "") +
                                                                        selvanetest::Field("ns1", "Name", "Stan:LoadedGrammars")));
    EXPECT_EQ(other.status, 200) << other.body;
    // The connection has just served ArcGIS replies and must stay open after this one. The two
    // checks below then show that the namespace table was switched for this request: the other
    // interface's ns1 is declared and the ArcGIS ns6 is not.
    EXPECT_FALSE(other.closed);
    EXPECT_TRUE(Has(other.body, "xmlns:ns1=\"http://corvane.example/soap/\""));
    EXPECT_FALSE(Has(other.body, "xmlns:ns6="));
    // The dispatcher is chosen by path, so an ArcGIS operation posted to "/soap" reaches the other
    // interface, which answers with a failure.
    EXPECT_EQ(Call("GetFolders", "", "/soap").status, 500);
}

TEST_F(ArcGisSoapTest, TokensWhenAuthenticationIsRequired) {
    Start("Selvane/RequireUserId=True\n");
    const std::string catalog = "/arcgis/services";
    EXPECT_TRUE(Has(Ok("RequiresTokens", "", catalog), "<Result>true</Result>"));
    EXPECT_TRUE(Has(Ok("GetTokenServiceURL", "", catalog),
                    "<TokenServiceURL>http://127.0.0.1:" + std::to_string(server.port) + "/arcgis/tokens</TokenServiceURL>"));
    // On the catalog both refusals are plain HTTP statuses: 499 when no token is sent, 498 when
    // the sent one is not accepted. The two calls above must work without a token, as a client
    // learns from them that it needs one and where to get it.
    EXPECT_EQ(Call("GetServiceDescriptions", "", catalog).status, 499);
    EXPECT_EQ(Call("GetServiceDescriptions", "", catalog + "?token=garbage").status, 498);
    // The folder name decides before a missing token can refuse the call: a folder other than the
    // locators' is answered with 200.
    EXPECT_EQ(Call("GetServiceDescriptionsEx", "<FolderName>Other</FolderName>", catalog).status, 200);
    std::string address = Set("Address", Property("SingleLineInput", "1 Molesworth St")) + Set("PropMods", "");
    EXPECT_EQ(Call("FindAddressCandidates", address).status, 499);
    // The geocode service reports a bad token differently from the catalog: as a Client fault with
    // status 500 whose text begins with the code. A missing token, checked just above, is still
    // the bare 499. Only the ten characters of "Error 498:" are compared, leaving the wording
    // after them open.
    EXPECT_EQ(Fault("FindAddressCandidates", address, std::string(kGeocodePath) + "?token=garbage").substr(0, 10),
              "Error 498:");
    // The descriptions ask for no token.
    EXPECT_EQ(Call("GetAddressFields", "").status, 200);
}

TEST_F(ArcGisSoapTest, Descriptions) {
    Start();
    std::string props = Ok("GetLocatorProperties", "");
    EXPECT_EQ(Count(props, "<PropertySetProperty>"), 11);
    EXPECT_TRUE(Has(props, "<Key>IntersectionConnectors</Key><Value xsi:type=\"xsd:string\">&amp; @ | and</Value>")) << props;
    // GeocodeAddresses holds to this advertised limit: its test sends 1000 records with success
    // and 1001 for a fault. Change the two together.
    EXPECT_TRUE(Has(props, "<Key>MaxBatchSize</Key><Value xsi:type=\"xsd:int\">1000</Value>"));
    // The flag is text, "TRUE" typed as xsd:string, not an xsd:boolean.
    EXPECT_TRUE(Has(props, "<Key>WriteXYCoordFields</Key><Value xsi:type=\"xsd:string\">TRUE</Value>"));
    std::string address = Ok("GetAddressFields", "");
    EXPECT_EQ(Count(address, "<Field>"), 6);
    EXPECT_TRUE(Has(address, "<Field><Name>address</Name><Type>esriFieldTypeString</Type><IsNullable>true</IsNullable>"
                             "<Length>50</Length><Precision>0</Precision><Scale>0</Scale></Field>"))
        << address;
    EXPECT_TRUE(Has(Ok("GetSingleLineAddressField", ""), "<Name>SingleLineInput</Name>"));
    // The Shape field carries the asked output reference; a refused one gives 4326, never a fault.
    struct Case {
        std::string propMods, reference;
    } cases[] = {
        {OutputReference(2193), "<SpatialReference xsi:type=\"ns6:ProjectedCoordinateSystem\"><WKID>2193</WKID>"},
        {OutputReference(9999), "<SpatialReference xsi:type=\"ns6:GeographicCoordinateSystem\"><WKID>4326</WKID>"},
        {Property("OutputSpatialReference", "<WKT>GEOGCS</WKT>", "ns6:SpatialReference"),
         "<SpatialReference xsi:type=\"ns6:GeographicCoordinateSystem\"><WKID>4326</WKID>"},
        {"", "<SpatialReference xsi:type=\"ns6:GeographicCoordinateSystem\"><WKID>4326</WKID>"},
    };
    for (const Case& c : cases) {
        std::string fields = Ok("GetCandidateFields", Set("PropMods", c.propMods));
        EXPECT_TRUE(Has(fields, c.reference)) << fields;
        // The field count must not depend on the reference: an accepted, a refused and an absent
        // one all give the same 22 fields.
        EXPECT_EQ(Count(fields, "<Field>"), 22);
    }
    std::string result = Ok("GetResultFields", Set("PropMods", ""));
    EXPECT_TRUE(Has(result, "<Field><Name>Nbrhd</Name><Type>esriFieldTypeString</Type><IsNullable>true</IsNullable>"
                            "<Length>80</Length><Precision>0</Precision><Scale>0</Scale><AliasName>Neighborhood</AliasName></Field>"))
        << result;
    EXPECT_EQ(Count(Ok("GetIntersectionCandidateFields", Set("PropMods", "")), "<Field>"), 28);
}

TEST_F(ArcGisSoapTest, FindAddressCandidates) {
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += "Hint+=" + NzHouse(i) + "\n";
    // Twelve hints are scripted so that the limit of ten records in the reply shows. The one
    // Search record serves the single-line request further down, which takes another route through
    // the server.
    Start("", twelve + "Search+=" + NzHouse(5, "") + "\n");
    std::string parts = Set("Address", Property("address", "40 Molesworth St") + Property("locality", "Thorndon") +
                                           Property("postcode", "6011", "xsd:int")) +
                        Set("PropMods", "");
    std::string body = Ok("FindAddressCandidates", parts);
    EXPECT_EQ(Count(body, "<Record>"), 10);
    EXPECT_EQ(Count(body, "<Field>"), 13);
    // The locality text comes before the street here, while ValidateFullAddress gets the street
    // first. The two blanks between "Thorndon" and "6011" belong to the expected text. The
    // postcode was sent as xsd:int and still arrives as its digits.
    EXPECT_TRUE(Has(Calls(), "GetAddressHint|Thorndon  6011|40 Molesworth St\n")) << Calls();
    EXPECT_TRUE(Has(body, "<Record><Values><Value xsi:type=\"xsd:int\">1</Value><Value xsi:type=\"xsd:string\">NZ."));
    // X is the longitude, so 174.7767 stands before -41.2784.
    EXPECT_TRUE(Has(body, "<Value xsi:type=\"xsd:int\">95</Value><Value xsi:type=\"xsd:double\">174.7767</Value>"
                          "<Value xsi:type=\"xsd:double\">-41.2784</Value>"))
        << body;
    EXPECT_TRUE(Has(body, "<Value xsi:type=\"xsd:string\">1 MOLESWORTH ST, THORNDON  WELLINGTON  6011</Value>"));
    // A single line wins over the parts; an empty ErrorFlag scores 60; NZTM2000 output.
    std::string single = Ok("FindAddressCandidates",
                            Set("Address", Property("SingleLineInput", "5 Molesworth") + Property("address", "x")) +
                                Set("PropMods", OutputReference(2193)));
    // A single line is searched through BeginAddressSearch, where separate parts go to
    // GetAddressHint. The address part "x" sent along with it is ignored.
    EXPECT_TRUE(Has(Calls(), "BeginAddressSearch|5 Molesworth\n")) << Calls();
    EXPECT_EQ(Count(single, "<Record>"), 1);
    EXPECT_TRUE(Has(single, "<Value xsi:type=\"xsd:int\">60</Value>")) << single;
    EXPECT_TRUE(Has(single, "<SpatialReference xsi:type=\"ns6:ProjectedCoordinateSystem\"><WKID>2193</WKID>"));
    // Only the leading digits of the easting are compared, so the test does not hang on the last
    // decimals of the projection.
    EXPECT_TRUE(Has(single, "<Value xsi:type=\"xsd:double\">1748"));
    // Nothing asked: an empty reply.
    EXPECT_EQ(Count(Ok("FindAddressCandidates", Set("Address", "") + Set("PropMods", "")), "<Field>"), 0);
    // A path naming no locator, or going on after the service, is not found.
    for (const char* path : {"/arcgis/services/Locators/Nope/GeocodeServer", "/arcgis/services/Locators/NZ/GeocodeServer/x",
                             "/arcgis/services/Locators/NZ", "/arcgis/services"})
        EXPECT_EQ(Call("FindAddressCandidates", parts, path).status, 404) << path;
    // The output reference is checked before the empty address is answered: the same empty address
    // gave an empty reply above and gives a fault here. GeocodeAddresses differs, as a table
    // without records is answered without a fault even with 9999.
    EXPECT_EQ(Fault("FindAddressCandidates", Set("Address", "") + Set("PropMods", OutputReference(9999))),
              "Unknown output spatial reference");
    EXPECT_EQ(Fault("FindAddressCandidates",
                    Set("Address", "") + Set("PropMods", Property("OutputSpatialReference", "<WKT>PROJCS</WKT>",
                                                                  "ns6:SpatialReference"))),
              "Unknown output spatial reference. Please use WKID instead of WKT.");
    // A hint is scripted as well, so the fault shows that the timeout status wins over a result
    // already found.
    Script("Hint+=" + NzHouse(40) + "\nFindStatus=2\n");
    EXPECT_EQ(Fault("FindAddressCandidates", parts), "Search timed out");
    Script("HintCode=1234\n");
    EXPECT_EQ(Fault("FindAddressCandidates", parts), "Error 1234: Scripted error 1234");
    EXPECT_TRUE(Has(Log(), "FindAddressCandidates")) << Log();
}

TEST_F(ArcGisSoapTest, GeocodeAddress) {
    // Pairs of column number and text. Columns 8, 9 and 10 ("12", "A", "14") come back joined as
    // AddNum "12A-14", while AddNumFrom is column 8 alone. Column 42 is the latitude and 43 the
    // longitude, and the reply gives them as Y and X.
    std::string record = ScriptRecord({{0, "WELLINGTON"}, {1, "6011"}, {2, "THORNDON"}, {3, "MOLESWORTH"}, {4, "ST"},
                                       {8, "12"}, {9, "A"}, {10, "14"}, {16, "TOWERS"}, {33, "S1"},
                                       {39, "12A-14 MOLESWORTH ST"}, {42, "-41.2784"}, {43, "174.7767"}, {44, "2"}});
    Start("", "Validate=" + record + "\n");
    std::string body = Ok("GeocodeAddress", Set("Address", Property("address", "12A-14 Molesworth St") +
                                                             Property("locality", "Thorndon") +
                                                             Property("state", "Wellington")) +
                                                Set("PropMods", ""));
    // One TAB parts the street from the rest, and locality and state are joined by a single blank
    // after it.
    EXPECT_TRUE(Has(Calls(), "ValidateFullAddress|12A-14 Molesworth St\tThorndon Wellington|1")) << Calls();
    EXPECT_EQ(Count(body, "<PropertySetProperty>"), 23);
    // For NZ, column 0 (WELLINGTON) becomes City, column 2 (THORNDON) becomes Nbrhd and Region
    // stays empty. For the AU locator below, the same columns go elsewhere: column 0 (QLD) is
    // Region and column 2 (BRISBANE) is City.
    for (const char* part : {"<Key>AddNum</Key><Value xsi:type=\"xsd:string\">12A-14</Value>",
                             "<Key>AddNumFrom</Key><Value xsi:type=\"xsd:string\">12</Value>",
                             "<Key>StAddr</Key><Value xsi:type=\"xsd:string\">12A-14 MOLESWORTH ST</Value>",
                             "<Key>Nbrhd</Key><Value xsi:type=\"xsd:string\">THORNDON</Value>",
                             "<Key>City</Key><Value xsi:type=\"xsd:string\">WELLINGTON</Value>",
                             "<Key>Region</Key><Value xsi:type=\"xsd:string\"/>",
                             "<Key>Country</Key><Value xsi:type=\"xsd:string\">NZ</Value>",
                             "<Key>X</Key><Value xsi:type=\"xsd:double\">174.7767</Value>",
                             "<Key>Shape</Key><Value xsi:type=\"ns6:PointN\"><X>174.7767</X><Y>-41.2784</Y>"})
        EXPECT_TRUE(Has(body, part)) << part << "\n" << body;
    // Another country keeps the locality as the city; without a latitude 18 properties.
    Script("Validate=" + ScriptRecord({{0, "QLD"}, {2, "BRISBANE"}, {39, "1 X ST"}}) + "\n");
    std::string au = Ok("GeocodeAddress", Set("Address", "") + Set("PropMods", ""), "/arcgis/services/Locators/AU/GeocodeServer");
    // An address with no parts still reaches the validator, and the TAB is sent even with nothing
    // on either side of it.
    EXPECT_TRUE(Has(Calls(), "ValidateFullAddress|\t|1")) << Calls();
    EXPECT_EQ(Count(au, "<PropertySetProperty>"), 18);
    EXPECT_TRUE(Has(au, "<Key>City</Key><Value xsi:type=\"xsd:string\">BRISBANE</Value>"));
    EXPECT_TRUE(Has(au, "<Key>Region</Key><Value xsi:type=\"xsd:string\">QLD</Value>"));
    Script("ValidateCode=555\nValidateDetail=bad street\n");
    // The detail is added after the error text with ". " between them; the FindAddressCandidates
    // fault, scripted without a detail, ends at the text.
    EXPECT_EQ(Fault("GeocodeAddress", Set("Address", "") + Set("PropMods", "")), "Error 555: Scripted error 555. bad street");
}

TEST_F(ArcGisSoapTest, GeocodeAddresses) {
    Start("", "Validate=" + NzHouse(1, "0") + "\n");
    // Records with the ids prefix + 501, 502 ... in the objectid column.
    auto table = [](int records, const std::string& prefix) {
        std::string t = "<AddressTable><Fields><FieldArray>"
                        "<Field><Name>objectid</Name><Type>esriFieldTypeOID</Type></Field>"
                        "<Field><Name>Street</Name><Type>esriFieldTypeString</Type></Field>"
                        "<Field><Name>Suburb</Name><Type>esriFieldTypeString</Type></Field>"
                        "</FieldArray></Fields><Records>";
        for (int i = 0; i < records; ++i)
            t += "<Record><Values><Value xsi:type=\"xsd:string\">" + prefix + std::to_string(501 + i) +
                 "</Value><Value xsi:type=\"xsd:string\">1 Molesworth St</Value>"
                 "<Value xsi:type=\"xsd:string\">Thorndon</Value></Values></Record>";
        return t + "</Records></AddressTable>";
    };
    // The key is the service's address part and the value the table's column. Both differ in case
    // from the names they must match: "Address" for address, "STREET" for the column Street.
    std::string mapping = Set("AddressFieldMapping", Property("Address", "STREET") + Property("locality", "suburb"));
    std::string body = Ok("GeocodeAddresses", table(3, "") + mapping + Set("PropMods", OutputReference(3857)));
    EXPECT_EQ(Count(body, "<Record>"), 3);
    EXPECT_EQ(Count(body, "<Field>"), 25);
    EXPECT_TRUE(Has(Calls(), "ValidateFullAddress|1 Molesworth St\tThorndon|1")) << Calls();
    // The third record: 501 + 2 gives the object id 503, followed by its position counted from 0.
    EXPECT_TRUE(Has(body, "<Record><Values><Value xsi:type=\"xsd:int\">503</Value><Value xsi:type=\"xsd:int\">2</Value>"))
        << body;
    EXPECT_TRUE(Has(body, "<SpatialReference xsi:type=\"ns6:ProjectedCoordinateSystem\"><WKID>3857</WKID>"));
    // Ids that do not convert keep their positions.
    std::string named = Ok("GeocodeAddresses", table(1, "id") + mapping + Set("PropMods", ""));
    // "id501" does not begin with a number, so the object id falls back to the position counted
    // from 1, while the result id beside it counts from 0: the first record gives 1 and 0.
    EXPECT_TRUE(Has(named, "<Record><Values><Value xsi:type=\"xsd:int\">1</Value><Value xsi:type=\"xsd:int\">0</Value>"))
        << named;
    EXPECT_EQ(Fault("GeocodeAddresses", table(1001, "") + mapping + Set("PropMods", "")), "Too many records");
    EXPECT_EQ(Fault("GeocodeAddresses", table(1, "") + mapping + Set("PropMods", OutputReference(9999))),
              "Unknown output spatial reference");
    // With no records the reply is empty and the refused reference goes unreported, although the
    // line above gets a fault for it with one record.
    EXPECT_EQ(Count(Ok("GeocodeAddresses", table(0, "") + mapping + Set("PropMods", OutputReference(9999))), "<Field>"), 0);
    std::string thousand = Ok("GeocodeAddresses", table(1000, "") + mapping + Set("PropMods", ""));
    EXPECT_EQ(Count(thousand, "<Record>"), 1000);
}

TEST(ArcGisSoapTable, ReadsInputsAndIdsOfTheRecords) {
    // The files are those of the fuzz target's folder, so changing one there changes what this
    // test reads. The reader is called directly, with no server running.
    std::string dir = std::string(CORVANE_SOURCE_DIR) + "/service/arcgis/testdata/fuzz/ArcGisSoapRequest_fuzz/";
    std::vector<ArcGisSoapAddressInput> inputs;
    int wkid = 4326;
    std::string message;
    ASSERT_TRUE(ReadArcGisSoapAddressTable(TestScratch::ReadAll(dir + "table.xml"), inputs, wkid, message));
    // The default 4326 set above is replaced by the reference the request names.
    EXPECT_EQ(wkid, 2193);
    ASSERT_EQ(inputs.size(), 2u);
    // The mapping names columns without case; a double is written by %g; a
    // record short of values gives empty parts; "12x" converts to 12.
    EXPECT_EQ(inputs[0].text, "1 Molesworth St\t6011");
    EXPECT_EQ(inputs[0].objectId, 7);
    EXPECT_EQ(inputs[0].resultId, 0);
    // Empty parts still give the TAB, which keeps the rule of exactly one TAB per text that the
    // fuzz target aborts on.
    EXPECT_EQ(inputs[1].text, "\t");
    EXPECT_EQ(inputs[1].objectId, 12);
    EXPECT_EQ(inputs[1].resultId, 1);
    // The first call left 2193 here, and the reader takes this variable as its default, so it is
    // set back before the next request.
    wkid = 4326;
    ASSERT_TRUE(ReadArcGisSoapAddressTable(TestScratch::ReadAll(dir + "wkt.xml"), inputs, wkid, message));
    // The vector still held the two records of the first request, so this also shows that a
    // refused request clears what the caller passes in.
    EXPECT_TRUE(inputs.empty());
    EXPECT_EQ(message, "Unknown output spatial reference. Please use WKID instead of WKT.");
    EXPECT_FALSE(ReadArcGisSoapAddressTable("<x/>", inputs, wkid, message));
    // A TAB inside a value is a blank: the one TAB parts address and locality.
    ASSERT_TRUE(ReadArcGisSoapAddressTable(TestScratch::ReadAll(dir + "tab_in_value.xml"), inputs, wkid, message));
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].text, "1 Molesworth St\tThorndon 6011");
}

TEST_F(ArcGisSoapTest, ReverseGeocode) {
    Start("", "Address+=" + NzHouse(7, "12m") + "\n");
    auto point = [](const std::string& xy, const std::string& reference = "") {
        return "<Location xsi:type=\"ns6:PointN\">" + xy + reference + "</Location><ReturnIntersection>false</ReturnIntersection>";
    };
    const std::string wellington = point("<X>174.7762</X><Y>-41.2865</Y>");
    // Distance and units go out as text in properties of their own; the third argument adds
    // further properties, such as an output reference, to the same set.
    auto mods = [](const std::string& distance, const std::string& units, const std::string& more = "") {
        return Set("PropMods", Property("ReverseDistance", distance) + Property("ReverseDistanceUnits", units) + more);
    };
    std::string body = Ok("ReverseGeocode", wellington + mods("1", "Miles"));
    // The distance is turned into whole metres: 1 mile is 1609.344 m and is searched as 1609.
    EXPECT_TRUE(Has(Calls(), "SetProperty|LatLongSearchRange|1609\n")) << Calls();
    // The position is passed as an address record: 42 TABs leave columns 0 to 41 empty, so the
    // latitude lands in column 42 and the longitude in 43, the same columns the validator's
    // records use.
    EXPECT_TRUE(Has(Calls(), "GetAddress|" + std::string(42, '\t') + "-41.2865\t174.7762\n")) << Calls();
    EXPECT_EQ(Count(body, "<PropertySetProperty>"), 7);
    EXPECT_TRUE(Has(body, "<Key>address</Key><Value xsi:type=\"xsd:string\">7 MOLESWORTH ST</Value>")) << body;
    EXPECT_TRUE(Has(body, "<Key>Shape</Key><Value xsi:type=\"ns6:PointN\"><X>174.7767"));
    // Unit names are taken without regard to case. 10 feet are 3.048 m and give 3; an empty
    // distance is no error and gives 0, provided the unit is known.
    struct Range {
        std::string distance, units, range;
    } ranges[] = {{"2", "kilometres", "2000"}, {"10", "Feet", "3"}, {"100", "Meters", "100"}, {"", "Yards", "0"}};
    for (const Range& r : ranges) {
        Script("Address+=" + NzHouse(7, "12m") + "\n");
        Ok("ReverseGeocode", wellington + mods(r.distance, r.units));
        EXPECT_TRUE(Has(Calls(), "SetProperty|LatLongSearchRange|" + r.range + "\n")) << r.units << Calls();
    }
    // A Web Mercator point is searched at its degrees; NZTM2000 output of the found address.
    Script("Address+=" + NzHouse(7, "12m") + "\n");
    std::string nztm = Ok("ReverseGeocode", point("<X>19455864</X><Y>-5053582</Y>",
                                                  "<SpatialReference xsi:type=\"ns6:ProjectedCoordinateSystem\"><WKID>3857</WKID></SpatialReference>") +
                                                mods("100", "Meters", OutputReference(2193)));
    // The sent metres come to about 174.775 and -41.279 degrees. Only the start of the latitude is
    // compared, with the TAB before it to mark the beginning of its column.
    EXPECT_TRUE(Has(Calls(), "\t-41.279")) << Calls();
    EXPECT_TRUE(Has(nztm, "<SpatialReference xsi:type=\"ns6:ProjectedCoordinateSystem\"><WKID>2193</WKID>")) << nztm;
    // Each request breaks one thing. A missing unit is refused like an unknown one, an X of 0
    // counts as not provided, and an unknown reference on the input point has another message than
    // one asked for the output.
    struct Refused {
        std::string children, fault;
    } refused[] = {
        {wellington + Set("PropMods", Property("ReverseDistance", "100")), "Unknown ReverseDistanceUnits"},
        {wellington + mods("1", "Leagues"), "Unknown ReverseDistanceUnits"},
        {"<ReturnIntersection>false</ReturnIntersection>" + mods("1", "Meters"), "Unknown Location parameter"},
        {point("<X>0</X><Y>-41.2865</Y>") + mods("1", "Meters"), "Latitude/Longitude not provided"},
        {point("<X>174</X><Y>-41</Y>", "<SpatialReference xsi:type=\"ns6:ProjectedCoordinateSystem\"><WKID>27200</WKID></SpatialReference>") +
             mods("1", "Meters"),
         "Unknown spatial reference"},
        {wellington + mods("1", "Meters", OutputReference(9999)), "Unknown output spatial reference"},
    };
    for (const Refused& r : refused) EXPECT_EQ(Fault("ReverseGeocode", r.children), r.fault);
    Script("");
    // Finding no address is not a fault: the call succeeds with an empty property set.
    EXPECT_EQ(Count(Ok("ReverseGeocode", wellington + mods("1", "Meters")), "<PropertySetProperty>"), 0);
    // A reference file without latitude and longitude is no locator.
    EXPECT_EQ(Call("ReverseGeocode", wellington + mods("1", "Meters"), "/arcgis/services/Locators/Plain/GeocodeServer").status,
              404);
}

}  // namespace
