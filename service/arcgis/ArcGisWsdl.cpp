// The WSDL documents of the ArcGIS SOAP services: each text ends inside the
// port's address element, after its location attribute opens; the server adds
// the request URL and the closing text when it serves the document.

#include "service/arcgis/ArcGisSoap.h"

const char kArcGisGeocodeServerWsdl[] = R"WSDL(<?xml version="1.0" encoding="UTF-8"?>
<definitions name="ArcGIS"
  targetNamespace="http://www.esri.com/schemas/ArcGIS/9.0"
  xmlns:tns="http://www.esri.com/schemas/ArcGIS/9.0"
  xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
  xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/"
  xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
  xmlns:xsd="http://www.w3.org/2001/XMLSchema"
  xmlns:xop="http://www.w3.org/2004/08/xop/include"
  xmlns:ns6="http://www.esri.com/schemas/ArcGIS/9.0"
  xmlns:SOAP="http://schemas.xmlsoap.org/wsdl/soap/"
  xmlns:WSDL="http://schemas.xmlsoap.org/wsdl/"
  xmlns="http://schemas.xmlsoap.org/wsdl/">

<types>

  <schema targetNamespace="http://www.esri.com/schemas/ArcGIS/9.0"
    xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
    xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xmlns:xsd="http://www.w3.org/2001/XMLSchema"
    xmlns:xop="http://www.w3.org/2004/08/xop/include"
    xmlns:ns6="http://www.esri.com/schemas/ArcGIS/9.0"
    xmlns="http://www.w3.org/2001/XMLSchema"
    elementFormDefault="unqualified"
    attributeFormDefault="unqualified">
    <import namespace="http://www.w3.org/2004/08/xop/include"/>
    <import namespace="http://schemas.xmlsoap.org/soap/encoding/"/>
    <simpleType name="esriMergePolicyType">
      <restriction base="xsd:string">
        <enumeration value="esriMPTSumValues"/>
        <enumeration value="esriMPTAreaWeighted"/>
        <enumeration value="esriMPTDefaultValue"/>
      </restriction>
    </simpleType>
    <simpleType name="esriSplitPolicyType">
      <restriction base="xsd:string">
        <enumeration value="esriSPTGeometryRatio"/>
        <enumeration value="esriSPTDuplicate"/>
        <enumeration value="esriSPTDefaultValue"/>
      </restriction>
    </simpleType>
    <simpleType name="esriGeometryType">
      <restriction base="xsd:string">
        <enumeration value="esriGeometryPoint"/>
        <enumeration value="esriGeometryMultipoint"/>
        <enumeration value="esriGeometryPolyline"/>
        <enumeration value="esriGeometryPolygon"/>
        <enumeration value="esriGeometryMultiPatch"/>
      </restriction>
    </simpleType>
    <simpleType name="esriFieldType">
      <restriction base="xsd:string">
        <enumeration value="esriFieldTypeInteger"/>
        <enumeration value="esriFieldTypeSmallInteger"/>
        <enumeration value="esriFieldTypeDouble"/>
        <enumeration value="esriFieldTypeSingle"/>
        <enumeration value="esriFieldTypeString"/>
        <enumeration value="esriFieldTypeDate"/>
        <enumeration value="esriFieldTypeGeometry"/>
        <enumeration value="esriFieldTypeOID"/>
        <enumeration value="esriFieldTypeBlob"/>
        <enumeration value="esriFieldTypeGlobalID"/>
        <enumeration value="esriFieldTypeRaster"/>
        <enumeration value="esriFieldTypeGUID"/>
        <enumeration value="esriFieldTypeXML"/>
      </restriction>
    </simpleType>
    <complexType name="SpatialReference">
      <sequence>
        <element name="WKT" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="XOrigin" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="YOrigin" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="XYScale" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="ZOrigin" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="ZScale" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="MOrigin" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="MScale" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="XYTolerance" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="ZTolerance" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="MTolerance" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="HighPrecision" type="xsd:boolean" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="LeftLongitude" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="WKID" type="xsd:int" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="VCSWKID" type="xsd:int" minOccurs="0" maxOccurs="1" nillable="true"/>
      </sequence>
    </complexType>
    <complexType name="GeographicCoordinateSystem">
      <complexContent>
        <extension base="ns6:SpatialReference">
        </extension>
      </complexContent>
    </complexType>
    <complexType name="ProjectedCoordinateSystem">
      <complexContent>
        <extension base="ns6:SpatialReference">
        </extension>
      </complexContent>
    </complexType>
    <complexType name="UnknownCoordinateSystem">
      <complexContent>
        <extension base="ns6:SpatialReference">
        </extension>
      </complexContent>
    </complexType>
    <complexType name="RasterDef">
      <sequence>
        <element name="Description" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="IsByRef" type="xsd:boolean" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="SpatialReference" type="ns6:SpatialReference" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="IsByFunction" type="xsd:boolean" minOccurs="0" maxOccurs="1" nillable="true"/>
      </sequence>
    </complexType>
    <complexType name="Domain">
      <sequence>
        <element name="DomainName" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="FieldType" type="ns6:esriFieldType" minOccurs="1" maxOccurs="1"/>
        <element name="MergePolicy" type="ns6:esriMergePolicyType" minOccurs="1" maxOccurs="1"/>
        <element name="SplitPolicy" type="ns6:esriSplitPolicyType" minOccurs="1" maxOccurs="1"/>
        <element name="Description" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="Owner" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
      </sequence>
    </complexType>
    <complexType name="GeometryDef">
      <sequence>
        <element name="AvgNumPoints" type="xsd:int" minOccurs="1" maxOccurs="1"/>
        <element name="GeometryType" type="ns6:esriGeometryType" minOccurs="1" maxOccurs="1"/>
        <element name="HasM" type="xsd:boolean" minOccurs="1" maxOccurs="1"/>
        <element name="HasZ" type="xsd:boolean" minOccurs="1" maxOccurs="1"/>
        <element name="SpatialReference" type="ns6:SpatialReference" minOccurs="1" maxOccurs="1" nillable="true"/>
        <element name="GridSize0" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="GridSize1" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="GridSize2" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
      </sequence>
    </complexType>
    <complexType name="Field">
      <sequence>
        <element name="Name" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="Type" type="ns6:esriFieldType" minOccurs="1" maxOccurs="1"/>
        <element name="IsNullable" type="xsd:boolean" minOccurs="1" maxOccurs="1"/>
        <element name="Length" type="xsd:int" minOccurs="1" maxOccurs="1"/>
        <element name="Precision" type="xsd:int" minOccurs="1" maxOccurs="1"/>
        <element name="Scale" type="xsd:int" minOccurs="1" maxOccurs="1"/>
        <element name="Required" type="xsd:boolean" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="Editable" type="xsd:boolean" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="DomainFixed" type="xsd:boolean" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="GeometryDef" type="ns6:GeometryDef" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="AliasName" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="ModelName" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="DefaultValue" type="xsd:anyType" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="Domain" type="ns6:Domain" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="RasterDef" type="ns6:RasterDef" minOccurs="0" maxOccurs="1" nillable="true"/>
      </sequence>
    </complexType>
    <complexType name="PropertySetProperty">
      <sequence>
        <element name="Key" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="Value" type="xsd:anyType" minOccurs="0" maxOccurs="1" nillable="true"/>
      </sequence>
    </complexType>
    <complexType name="ArrayOfPropertySetProperty">
      <sequence>
        <element name="PropertySetProperty" type="ns6:PropertySetProperty" minOccurs="0" maxOccurs="unbounded"/>
      </sequence>
    </complexType>
    <complexType name="PropertySet">
      <sequence>
        <element name="PropertyArray" type="ns6:ArrayOfPropertySetProperty" minOccurs="1" maxOccurs="1"/>
      </sequence>
    </complexType>
    <complexType name="ArrayOfField">
      <sequence>
        <element name="Field" type="ns6:Field" minOccurs="0" maxOccurs="unbounded"/>
      </sequence>
    </complexType>
    <complexType name="Fields">
      <sequence>
        <element name="FieldArray" type="ns6:ArrayOfField" minOccurs="1" maxOccurs="1"/>
      </sequence>
    </complexType>
    <complexType name="ArrayOfValue">
      <sequence>
        <element name="Value" type="xsd:anyType" minOccurs="0" maxOccurs="unbounded" nillable="true"/>
      </sequence>
    </complexType>
    <complexType name="Record">
      <sequence>
        <element name="Values" type="ns6:ArrayOfValue" minOccurs="1" maxOccurs="1"/>
      </sequence>
    </complexType>
    <complexType name="ArrayOfRecord">
      <sequence>
        <element name="Record" type="ns6:Record" minOccurs="0" maxOccurs="unbounded"/>
      </sequence>
    </complexType>
    <complexType name="RecordSet">
      <sequence>
        <element name="Fields" type="ns6:Fields" minOccurs="1" maxOccurs="1"/>
        <element name="Records" type="ns6:ArrayOfRecord" minOccurs="1" maxOccurs="1"/>
      </sequence>
    </complexType>
    <complexType name="Geometry" abstract="true">
      <sequence>
      </sequence>
    </complexType>
    <complexType name="Point">
      <complexContent>
        <extension base="ns6:Geometry">
        </extension>
      </complexContent>
    </complexType>
    <complexType name="PointN">
      <complexContent>
        <extension base="ns6:Point">
          <sequence>
            <element name="X" type="xsd:double" minOccurs="1" maxOccurs="1"/>
            <element name="Y" type="xsd:double" minOccurs="1" maxOccurs="1"/>
            <element name="M" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
            <element name="Z" type="xsd:double" minOccurs="0" maxOccurs="1" nillable="true"/>
            <element name="ID" type="xsd:int" minOccurs="0" maxOccurs="1" nillable="true"/>
            <element name="SpatialReference" type="ns6:SpatialReference" minOccurs="0" maxOccurs="1" nillable="true"/>
          </sequence>
        </extension>
      </complexContent>
    </complexType>
    <element name="GetAddressFields">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="GetAddressFieldsResponse">
      <complexType>
        <sequence>
            <element name="FieldsInfo" type="ns6:Fields" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetDefaultInputFieldMapping">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="GetDefaultInputFieldMappingResponse">
      <complexType>
        <sequence>
            <element name="DefaultMapping" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetSingleLineAddressField">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="GetSingleLineAddressFieldResponse">
      <complexType>
        <sequence>
            <element name="SingleLineAddressField" type="ns6:Field" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetLocatorProperties">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="GetLocatorPropertiesResponse">
      <complexType>
        <sequence>
            <element name="Props" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="FindAddressCandidates">
      <complexType>
        <sequence>
            <element name="Address" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
            <element name="PropMods" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="FindAddressCandidatesResponse">
      <complexType>
        <sequence>
            <element name="Results" type="ns6:RecordSet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GeocodeAddress">
      <complexType>
        <sequence>
            <element name="Address" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
            <element name="PropMods" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GeocodeAddressResponse">
      <complexType>
        <sequence>
            <element name="Result" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GeocodeAddresses">
      <complexType>
        <sequence>
            <element name="AddressTable" type="ns6:RecordSet" minOccurs="1" maxOccurs="1"/>
            <element name="AddressFieldMapping" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
            <element name="PropMods" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GeocodeAddressesResponse">
      <complexType>
        <sequence>
            <element name="ResultTable" type="ns6:RecordSet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="ReverseGeocode">
      <complexType>
        <sequence>
            <element name="Location" type="ns6:Point" minOccurs="0" maxOccurs="1"/>
            <element name="ReturnIntersection" type="xsd:boolean" minOccurs="1" maxOccurs="1"/>
            <element name="PropMods" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="ReverseGeocodeResponse">
      <complexType>
        <sequence>
            <element name="ReverseResult" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetCandidateFields">
      <complexType>
        <sequence>
            <element name="PropMods" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetCandidateFieldsResponse">
      <complexType>
        <sequence>
            <element name="CandidateFieldsInfo" type="ns6:Fields" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetIntersectionCandidateFields">
      <complexType>
        <sequence>
            <element name="PropMods" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetIntersectionCandidateFieldsResponse">
      <complexType>
        <sequence>
            <element name="CandidateIntersectionFieldsInfo" type="ns6:Fields" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetResultFields">
      <complexType>
        <sequence>
            <element name="PropMods" type="ns6:PropertySet" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetResultFieldsResponse">
      <complexType>
        <sequence>
            <element name="ResultFieldsInfo" type="ns6:Fields" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
  </schema>

</types>

<message name="GetAddressFields">
  <part name="parameters" element="ns6:GetAddressFields"/>
</message>

<message name="GetAddressFieldsResponse">
  <part name="parameters" element="ns6:GetAddressFieldsResponse"/>
</message>

<message name="GetDefaultInputFieldMapping">
  <part name="parameters" element="ns6:GetDefaultInputFieldMapping"/>
</message>

<message name="GetDefaultInputFieldMappingResponse">
  <part name="parameters" element="ns6:GetDefaultInputFieldMappingResponse"/>
</message>

<message name="GetSingleLineAddressField">
  <part name="parameters" element="ns6:GetSingleLineAddressField"/>
</message>

<message name="GetSingleLineAddressFieldResponse">
  <part name="parameters" element="ns6:GetSingleLineAddressFieldResponse"/>
</message>

<message name="GetLocatorProperties">
  <part name="parameters" element="ns6:GetLocatorProperties"/>
</message>

<message name="GetLocatorPropertiesResponse">
  <part name="parameters" element="ns6:GetLocatorPropertiesResponse"/>
</message>

<message name="FindAddressCandidates">
  <part name="parameters" element="ns6:FindAddressCandidates"/>
</message>

<message name="FindAddressCandidatesResponse">
  <part name="parameters" element="ns6:FindAddressCandidatesResponse"/>
</message>

<message name="GeocodeAddress">
  <part name="parameters" element="ns6:GeocodeAddress"/>
</message>

<message name="GeocodeAddressResponse">
  <part name="parameters" element="ns6:GeocodeAddressResponse"/>
</message>

<message name="GeocodeAddresses">
  <part name="parameters" element="ns6:GeocodeAddresses"/>
</message>

<message name="GeocodeAddressesResponse">
  <part name="parameters" element="ns6:GeocodeAddressesResponse"/>
</message>

<message name="ReverseGeocode">
  <part name="parameters" element="ns6:ReverseGeocode"/>
</message>

<message name="ReverseGeocodeResponse">
  <part name="parameters" element="ns6:ReverseGeocodeResponse"/>
</message>

<message name="GetCandidateFields">
  <part name="parameters" element="ns6:GetCandidateFields"/>
</message>

<message name="GetCandidateFieldsResponse">
  <part name="parameters" element="ns6:GetCandidateFieldsResponse"/>
</message>

<message name="GetIntersectionCandidateFields">
  <part name="parameters" element="ns6:GetIntersectionCandidateFields"/>
</message>

<message name="GetIntersectionCandidateFieldsResponse">
  <part name="parameters" element="ns6:GetIntersectionCandidateFieldsResponse"/>
</message>

<message name="GetResultFields">
  <part name="parameters" element="ns6:GetResultFields"/>
</message>

<message name="GetResultFieldsResponse">
  <part name="parameters" element="ns6:GetResultFieldsResponse"/>
</message>

<portType name="ArcGISGeocodePort">
  <operation name="GetAddressFields">
    <documentation>Fields used to define address information submitted to a geocode service.</documentation>
    <input message="tns:GetAddressFields"/>
    <output message="tns:GetAddressFieldsResponse"/>
  </operation>
  <operation name="GetDefaultInputFieldMapping">
    <documentation>Acceptable field name mappings (inputs) to address fields in a geocode service. Only valid for the address table parameter in the GeocodeAddresses method.</documentation>
    <input message="tns:GetDefaultInputFieldMapping"/>
    <output message="tns:GetDefaultInputFieldMappingResponse"/>
  </operation>
  <operation name="GetSingleLineAddressField">
    <documentation>Field used to define the single line address information to be submitted to a geocode service.</documentation>
    <input message="tns:GetSingleLineAddressField"/>
    <output message="tns:GetSingleLineAddressFieldResponse"/>
  </operation>
  <operation name="GetLocatorProperties">
    <documentation>Gets the default properties of a geocode service (locator).</documentation>
    <input message="tns:GetLocatorProperties"/>
    <output message="tns:GetLocatorPropertiesResponse"/>
  </operation>
  <operation name="FindAddressCandidates">
    <documentation>Geocodes a single address and returns multiple results (candidates).</documentation>
    <input message="tns:FindAddressCandidates"/>
    <output message="tns:FindAddressCandidatesResponse"/>
  </operation>
  <operation name="GeocodeAddress">
    <documentation>Geocodes a single address and returns a single result.</documentation>
    <input message="tns:GeocodeAddress"/>
    <output message="tns:GeocodeAddressResponse"/>
  </operation>
  <operation name="GeocodeAddresses">
    <documentation>Geocodes multiple addresses and returns a single match result for each address.</documentation>
    <input message="tns:GeocodeAddresses"/>
    <output message="tns:GeocodeAddressesResponse"/>
  </operation>
  <operation name="ReverseGeocode">
    <documentation>Returns the address closest to the given point, and within a specified search distance.</documentation>
    <input message="tns:ReverseGeocode"/>
    <output message="tns:ReverseGeocodeResponse"/>
  </operation>
  <operation name="GetCandidateFields">
    <documentation>Gets fields contained in a list of candidates returned from geocoding an address using the FindAddressCandidates method.</documentation>
    <input message="tns:GetCandidateFields"/>
    <output message="tns:GetCandidateFieldsResponse"/>
  </operation>
  <operation name="GetIntersectionCandidateFields">
    <documentation>Fields contained in a list of candidates returned from geocoding an intersection with the FindAddressCandidates method.</documentation>
    <input message="tns:GetIntersectionCandidateFields"/>
    <output message="tns:GetIntersectionCandidateFieldsResponse"/>
  </operation>
  <operation name="GetResultFields">
    <documentation>Fields contained in the results of a geocode operation using the GeocodeAddress and GeocodeAddresses methods.</documentation>
    <input message="tns:GetResultFields"/>
    <output message="tns:GetResultFieldsResponse"/>
  </operation>
</portType>

<binding name="ArcGISGeocodeBinding" type="tns:ArcGISGeocodePort">
  <SOAP:binding style="document" transport="http://schemas.xmlsoap.org/soap/http"/>
  <operation name="GetAddressFields">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetDefaultInputFieldMapping">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetSingleLineAddressField">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetLocatorProperties">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="FindAddressCandidates">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GeocodeAddress">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GeocodeAddresses">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="ReverseGeocode">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetCandidateFields">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetIntersectionCandidateFields">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetResultFields">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
</binding>

<service name="ArcGISGeocode">
  <documentation>ArcGIS SOAP server - Geocode Services</documentation>
  <port name="ArcGISGeocodePort" binding="tns:ArcGISGeocodeBinding">
    <SOAP:address location=")WSDL";

const char kArcGisCatalogWsdl[] = R"WSDL(<?xml version="1.0" encoding="UTF-8"?>
<definitions name="ArcGIS"
  targetNamespace="http://www.esri.com/schemas/ArcGIS/9.0"
  xmlns:tns="http://www.esri.com/schemas/ArcGIS/9.0"
  xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
  xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/"
  xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
  xmlns:xsd="http://www.w3.org/2001/XMLSchema"
  xmlns:xop="http://www.w3.org/2004/08/xop/include"
  xmlns:ns6="http://www.esri.com/schemas/ArcGIS/9.0"
  xmlns:SOAP="http://schemas.xmlsoap.org/wsdl/soap/"
  xmlns:WSDL="http://schemas.xmlsoap.org/wsdl/"
  xmlns="http://schemas.xmlsoap.org/wsdl/">

<types>

  <schema targetNamespace="http://www.esri.com/schemas/ArcGIS/9.0"
    xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
    xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xmlns:xsd="http://www.w3.org/2001/XMLSchema"
    xmlns:xop="http://www.w3.org/2004/08/xop/include"
    xmlns:ns6="http://www.esri.com/schemas/ArcGIS/9.0"
    xmlns="http://www.w3.org/2001/XMLSchema"
    elementFormDefault="unqualified"
    attributeFormDefault="unqualified">
    <import namespace="http://www.w3.org/2004/08/xop/include"/>
    <import namespace="http://schemas.xmlsoap.org/soap/encoding/"/>
    <simpleType name="esriServiceCatalogMessageFormat">
      <restriction base="xsd:string">
        <enumeration value="esriServiceCatalogMessageFormatSoap"/>
        <enumeration value="esriServiceCatalogMessageFormatBin"/>
        <enumeration value="esriServiceCatalogMessageFormatSoapOrBin"/>
      </restriction>
    </simpleType>
    <simpleType name="esriArcGISVersion">
      <restriction base="xsd:string">
        <enumeration value="esriArcGISVersion83"/>
        <enumeration value="esriArcGISVersion90"/>
        <enumeration value="esriArcGISVersion92"/>
        <enumeration value="esriArcGISVersion93"/>
        <enumeration value="esriArcGISVersion10"/>
        <enumeration value="esriArcGISVersion101"/>
        <enumeration value="esriArcGISVersion103"/>
      </restriction>
    </simpleType>
    <complexType name="ArrayOfString">
      <sequence>
        <element name="String" type="xsd:string" minOccurs="0" maxOccurs="unbounded" nillable="true"/>
      </sequence>
    </complexType>
    <complexType name="ServiceDescription">
      <sequence>
        <element name="Name" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="Type" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="Url" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="ParentType" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="Capabilities" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        <element name="Description" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
      </sequence>
    </complexType>
    <complexType name="ArrayOfServiceDescription">
      <sequence>
        <element name="ServiceDescription" type="ns6:ServiceDescription" minOccurs="0" maxOccurs="unbounded"/>
      </sequence>
    </complexType>
    <complexType name="GetServiceDescriptionsExResponse">
      <sequence>
        <element name="ServiceDescriptions" type="ns6:ArrayOfServiceDescription" minOccurs="1" maxOccurs="1"/>
      </sequence>
    </complexType>
    <element name="GetFolders">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="GetFoldersResponse">
      <complexType>
        <sequence>
            <element name="FolderNames" type="ns6:ArrayOfString" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetMessageFormats">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="GetMessageFormatsResponse">
      <complexType>
        <sequence>
            <element name="MessageFormat" type="ns6:esriServiceCatalogMessageFormat" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetMessageVersion">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="GetMessageVersionResponse">
      <complexType>
        <sequence>
            <element name="MessageVersion" type="ns6:esriArcGISVersion" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetServiceDescriptions">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="GetServiceDescriptionsResponse">
      <complexType>
        <sequence>
            <element name="ServiceDescriptions" type="ns6:ArrayOfServiceDescription" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetServiceDescriptionsEx">
      <complexType>
        <sequence>
            <element name="FolderName" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        </sequence>
      </complexType>
    </element>
    <element name="GetTokenServiceURL">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="GetTokenServiceURLResponse">
      <complexType>
        <sequence>
            <element name="TokenServiceURL" type="xsd:string" minOccurs="0" maxOccurs="1" nillable="true"/>
        </sequence>
      </complexType>
    </element>
    <element name="RequiresTokens">
      <complexType>
        <sequence>
        </sequence>
      </complexType>
    </element>
    <element name="RequiresTokensResponse">
      <complexType>
        <sequence>
            <element name="Result" type="xsd:boolean" minOccurs="1" maxOccurs="1"/>
        </sequence>
      </complexType>
    </element>
  </schema>

</types>

<message name="GetFolders">
  <part name="parameters" element="ns6:GetFolders"/>
</message>

<message name="GetFoldersResponse">
  <part name="parameters" element="ns6:GetFoldersResponse"/>
</message>

<message name="GetMessageFormats">
  <part name="parameters" element="ns6:GetMessageFormats"/>
</message>

<message name="GetMessageFormatsResponse">
  <part name="parameters" element="ns6:GetMessageFormatsResponse"/>
</message>

<message name="GetMessageVersion">
  <part name="parameters" element="ns6:GetMessageVersion"/>
</message>

<message name="GetMessageVersionResponse">
  <part name="parameters" element="ns6:GetMessageVersionResponse"/>
</message>

<message name="GetServiceDescriptions">
  <part name="parameters" element="ns6:GetServiceDescriptions"/>
</message>

<message name="GetServiceDescriptionsResponse">
  <part name="parameters" element="ns6:GetServiceDescriptionsResponse"/>
</message>

<message name="GetServiceDescriptionsEx">
  <part name="parameters" element="ns6:GetServiceDescriptionsEx"/>
</message>

<message name="GetTokenServiceURL">
  <part name="parameters" element="ns6:GetTokenServiceURL"/>
</message>

<message name="GetTokenServiceURLResponse">
  <part name="parameters" element="ns6:GetTokenServiceURLResponse"/>
</message>

<message name="RequiresTokens">
  <part name="parameters" element="ns6:RequiresTokens"/>
</message>

<message name="RequiresTokensResponse">
  <part name="parameters" element="ns6:RequiresTokensResponse"/>
</message>

<portType name="ArcGISCatalogPort">
  <operation name="GetFolders">
    <documentation>Gets a list of accessible folder names</documentation>
    <input message="tns:GetFolders"/>
    <output message="tns:GetFoldersResponse"/>
  </operation>
  <operation name="GetMessageFormats">
    <documentation>Gets the message types supported by ArcGIS Server SOAP services</documentation>
    <input message="tns:GetMessageFormats"/>
    <output message="tns:GetMessageFormatsResponse"/>
  </operation>
  <operation name="GetMessageVersion">
    <documentation>Gets the ArcGIS Server version supported</documentation>
    <input message="tns:GetMessageVersion"/>
    <output message="tns:GetMessageVersionResponse"/>
  </operation>
  <operation name="GetServiceDescriptions">
    <documentation>Gets an array of  ArcGIS Server web services available</documentation>
    <input message="tns:GetServiceDescriptions"/>
    <output message="tns:GetServiceDescriptionsResponse"/>
  </operation>
  <operation name="GetServiceDescriptionsEx">
    <documentation>Gets an array of  ArcGIS Server web services available</documentation>
    <input message="tns:GetServiceDescriptionsEx"/>
    <output message="tns:GetServiceDescriptionsResponse"/>
  </operation>
  <operation name="GetTokenServiceURL">
    <documentation>Gets the URL to an ArcGIS Server token service</documentation>
    <input message="tns:GetTokenServiceURL"/>
    <output message="tns:GetTokenServiceURLResponse"/>
  </operation>
  <operation name="RequiresTokens">
    <documentation>Indicates if a token service has been enabled</documentation>
    <input message="tns:RequiresTokens"/>
    <output message="tns:RequiresTokensResponse"/>
  </operation>
</portType>

<binding name="ArcGISCatalogBinding" type="tns:ArcGISCatalogPort">
  <SOAP:binding style="document" transport="http://schemas.xmlsoap.org/soap/http"/>
  <operation name="GetFolders">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetMessageFormats">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetMessageVersion">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetServiceDescriptions">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetServiceDescriptionsEx">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="GetTokenServiceURL">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
  <operation name="RequiresTokens">
    <SOAP:operation soapAction=""/>
    <input>
      <SOAP:body parts="parameters" use="literal"/>
    </input>
    <output>
      <SOAP:body parts="parameters" use="literal"/>
    </output>
  </operation>
</binding>

<service name="ArcGISCatalog">
  <documentation>ArcGIS SOAP server Catalog service</documentation>
  <port name="ArcGISCatalogPort" binding="tns:ArcGISCatalogBinding">
    <SOAP:address location=")WSDL";
