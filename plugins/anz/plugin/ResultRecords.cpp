// Result records of the AU/NZ engines: the delimited record with its geocode
// fields, the address lines of the format grammar, the XML form and the
// final-address flag.

#include "plugins/anz/plugin/ResultRecords.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/PluginFrame.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/strings/StringTemplates.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

int FieldCount(const GeocodeBuffer& b) {
    // A negative count is taken as 0, because callers turn the result into a size_t, where -1
    // would ask for an enormous run of delimiters or entries.
    return std::max(b.def.iFieldCount, 0);
}

bool IsReliabilityField(const GeocodeBuffer& b) {
    // The whole name must match, in either case. Reliability is the last of the three single
    // fields, so the writers find its digit as the last character of the value.
    return strcasecmp(b.def.sField.c_str(), "Latitude+Longitude+Reliability") == 0;
}

// The value made ready for the delimiter: a delimiter inside it becomes a
// blank, then the TABs between its single fields become delimiters. Changes
// the buffer's value.
void PrepareValue(GeocodeBuffer& b, char delimiter) {
    // With TAB as the delimiter the value already has its final form.
    if (!b.pValue || delimiter == '\t')
        return;
    // This pass has to come first: after the TAB pass it would blank the delimiters just set. With
    // ',' the two-field value "A,B\tC" becomes "A B\tC" and then "A B,C". A second call on the
    // same value would blank that comma as well.
    for (char* c = b.pValue; *c; ++c)
        if (*c == delimiter)
            *c = ' ';
    // In a single-field value a TAB is plain text and stays, since turning it into a delimiter
    // would add a field.
    if (FieldCount(b) > 1)
        for (char* c = b.pValue; *c; ++c)
            if (*c == '\t')
                *c = delimiter;
}

// A buffer with no value gives empty fields whatever its text holds.
bool HasValue(const GeocodeBuffer& b) {
    return b.pValue && !b.bIsNull;
}

// Appends text with control characters other than TAB dropped and the XML
// markup characters escaped.
void AppendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        // Compared as unsigned so that bytes from 0x80 up are kept; as negative chars they would
        // fall below 0x20 and be dropped.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (u >= 0x20 || c == '\t')
            out += c;
    }
}

// An element name: letters, digits, "_", "-" and "." kept, anything else "_".
std::string ElementName(const std::string& name) {
    // An element cannot go without a name.
    if (name.empty())
        return "_";
    std::string out = name;
    for (char& c : out)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            c = '_';
    return out;
}

// "<Address>" and one element per non-empty value; empty when none is.
std::string BuildXml(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    std::string xml = "<Address>";
    bool any = false;
    // Names and values pair up by position, and what is left over on the longer side is ignored.
    const size_t n = std::min(names.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
        if (values[i].empty())
            continue;
        const std::string name = ElementName(names[i]);
        xml += "<" + name + ">";
        AppendEscaped(xml, values[i]);
        xml += "</" + name + ">";
        any = true;
    }
    if (!any)
        return std::string();
    return xml + "</Address>";
}

std::vector<std::string> FieldNames() {
    return SplitNoTrim(std::string(sAddressFieldNames), ';');
}

}  // namespace

// ---------------------------------------------------------------------------
// Geocode writers

void AdjustReliabilityDigit(char* digit, char gifFlag, int houseNumberGap) {
    // '0' and anything that is no digit stay as they are, so a missing or odd reliability is never
    // turned into a valid looking one.
    if (!digit || *digit < '1' || *digit > '9')
        return;
    int least = 0;
    switch (gifFlag) {
    case '3':
        least = 3;
        break;
    case '4':
        // The one flag that looks at the gap: up to 4 house numbers away asks for at least 3, a
        // gap of 6 for at least 4.
        least = houseNumberGap <= 4 ? 3 : 4;
        break;
    case '5':
    case '9':
    case 'd':
        least = 4;
        break;
    case '6':
    case '7':
    case 'e':
        least = 5;
        break;
    case '8':
        least = 6;
        break;
    default:
        return;
    }
    // The digit is only ever raised: under flag '5' a '2' becomes '4', while a '7' stays.
    if (*digit - '0' < least)
        *digit = static_cast<char>('0' + least);
}

int AppendGeocodes(std::vector<GeocodeBuffer>& buffers, char delimiter, std::string& out, bool adjust) {
    // The flags go out without a delimiter, so they lengthen the last field already in out: "REC"
    // with flags '5' and '0' becomes "REC50".
    for (const GeocodeBuffer& b : buffers)
        out += b.cLevelCode;
    for (GeocodeBuffer& b : buffers) {
        if (!HasValue(b)) {
            // Each delimiter opens one empty field, so later fields keep their positions when a
            // geocode is not found.
            out.append(static_cast<size_t>(FieldCount(b)), delimiter);
            continue;
        }
        PrepareValue(b, delimiter);
        out += delimiter;
        out += b.pValue;
        // An empty value is passed over, as the last character of out would then be the delimiter
        // and not a digit.
        if (adjust && IsReliabilityField(b) && b.pValue[0])
            AdjustReliabilityDigit(&out.back(), b.cLevelCode, b.iNumber);
    }
    return 0;
}

int WriteGeocodes(std::vector<GeocodeBuffer>& buffers, char delimiter, char* buffer, int size, bool adjust) {
    if (!buffer || size <= 0)
        return ERR_PAF_BUFFER_TOO_SMALL;
    char* at = buffer;
    int left = size;
    at[0] = 0;
    for (GeocodeBuffer& b : buffers) {
        if (!HasValue(b)) {
            const int n = FieldCount(b);
            // Equality fails too, because the terminating NUL needs one byte beyond the n
            // delimiters.
            if (n >= left)
                return ERR_PAF_BUFFER_TOO_SMALL;
            std::memset(at, delimiter, static_cast<size_t>(n));
            at[n] = 0;
            at += n;
            left -= n;
            continue;
        }
        // Counts the delimiter and the text but not the NUL, hence the test by >=. It may come
        // before PrepareValue, which swaps characters without changing the length. On failure the
        // fields already written stay in the buffer, terminated.
        const int needed = static_cast<int>(std::strlen(b.pValue)) + 1;
        if (needed >= left)
            return ERR_PAF_BUFFER_TOO_SMALL;
        PrepareValue(b, delimiter);
        at[0] = delimiter;
        std::memcpy(at + 1, b.pValue, static_cast<size_t>(needed));  // the value and its NUL
        // needed is 1 for an empty value, which has no digit. Otherwise the value's last character
        // stands at needed - 1 and the NUL at needed, where the next field's delimiter will
        // overwrite it.
        if (adjust && IsReliabilityField(b) && needed > 1)
            AdjustReliabilityDigit(at + needed - 1, b.cLevelCode, b.iNumber);
        at += needed;
        left -= needed;
    }
    return 0;
}

std::vector<std::string> GeocodesToVector(const std::vector<GeocodeBuffer>& buffers, bool adjust) {
    std::vector<std::string> values;
    for (const GeocodeBuffer& b : buffers) {
        const size_t n = static_cast<size_t>(FieldCount(b));
        // Remembers where this buffer's entries begin, for the reliability test below.
        const size_t first = values.size();
        if (!HasValue(b)) {
            values.resize(first + n);
        } else if (n < 2) {
            // A single field is taken whole, with any TABs in it.
            values.emplace_back(b.pValue);
        } else {
            std::vector<std::string> pieces = SplitNoTrim(std::string(b.pValue), '\t');
            // Pads with empty entries or cuts, so the buffer yields exactly n: "only" with a count
            // of 2 gives "only" and "".
            pieces.resize(n);
            values.insert(values.end(), pieces.begin(), pieces.end());
        }
        // Without the comparison with first, a buffer that added nothing would have the previous
        // buffer's last entry changed, or back() called on an empty vector.
        if (adjust && IsReliabilityField(b) && values.size() > first && !values.back().empty())
            AdjustReliabilityDigit(&values.back().back(), b.cLevelCode, b.iNumber);
    }
    return values;
}

bool LatLongToBuffer(char* buffer, int size, const char* latitude, const char* longitude, const char* reliability) {
    if (!buffer || size <= 0)
        return false;
    std::string lat(latitude), lon(longitude);
    const std::string rel(reliability);
    std::string text = lat + '\t' + lon + '\t' + rel;
    if (text.size() < static_cast<size_t>(size)) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }
    // The position of the point is also the length of the whole part with its sign, which is never
    // cut.
    const size_t a = lat.find('.'), b = lon.find('.');
    if (a == std::string::npos || b == std::string::npos)
        return false;
    // The 5 covers two points, two TABs and the NUL; what remains is shared equally between the
    // coordinates. For "-36.123456789", "174.123456789" and "3" in 26 bytes: 26 - 3 - 3 - 1 - 5 =
    // 14, so 7 decimals each. With 20 bytes the result is 4, which is refused below.
    const long digits = (static_cast<long>(size) - static_cast<long>(a) - static_cast<long>(b) -
                         static_cast<long>(rel.size()) - 5) / 2;
    if (digits <= 4)
        return false;
    const size_t keep = static_cast<size_t>(digits);
    // Decimals are cut off, not rounded, and a coordinate with fewer is not padded.
    if (lat.size() > a + 1 + keep)
        lat.resize(a + 1 + keep);
    if (lon.size() > b + 1 + keep)
        lon.resize(b + 1 + keep);
    text = lat + '\t' + lon + '\t' + rel;
    if (text.size() >= static_cast<size_t>(size))
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// ---------------------------------------------------------------------------
// Address lines of the format grammar

bool FormatReplaceAll(char* buffer, const char* from, const char* to, int size) {
    const size_t fromLength = std::strlen(from), toLength = std::strlen(to);
    // An empty search text would match at every position.
    if (!fromLength)
        return true;
    char* at = buffer;
    while ((at = std::strstr(at, from)) != nullptr) {
        const size_t length = std::strlen(buffer);
        // Only a longer replacement can outgrow the buffer. The length is measured anew in each
        // round, as earlier replacements have changed it, and must stay below size to leave room
        // for the NUL.
        if (toLength > fromLength && length + toLength - fromLength >= static_cast<size_t>(size))
            return false;
        const size_t tail = std::strlen(at + fromLength);
        // The tail moves first, with its NUL, so that the replacement does not overwrite text
        // still needed; source and target may overlap.
        std::memmove(at + toLength, at + fromLength, tail + 1);
        std::memcpy(at, to, toLength);
        // Steps over the inserted text, so a replacement that contains the search text, such as CR
        // LF for LF, is not replaced again.
        at += toLength;
    }
    return true;
}

int CustomFormatAddress(PafRec record, PafDb& db, StanRtWrapper& client, unsigned flags, char* out, int size,
                        std::string* errorText) {
    if (!out || size <= 1)
        return ERR_PAF_BUFFER_TOO_SMALL;
    out[0] = 0;
    // The record came by value, so this and the changes below do not reach the caller's record.
    record.ApplyFormattingOptions(db.Codes(), flags);
    PointRec& p = record.Point;
    // For an NZ record with a postal type the building names go only when the first one repeats
    // the State field; flag 0x100 is then not consulted.
    if (db.IsNz() && record.Group.PostalType[0]) {
        if (strcasecmp(p.BuildingName1, record.Locality.State) == 0)
            p.BuildingName1[0] = p.BuildingName2[0] = 0;
    } else if (flags & 0x100) {
        p.BuildingName1[0] = p.BuildingName2[0] = 0;
    }
    // Has to follow the comparison with Locality.State above, which this would empty.
    if (flags & 0x2) {
        record.Locality.Clear();
        record.Synonym.Clear();
        record.BorderLocality.Clear();
    }
    if ((flags & 0x200) && p.FlatNumber[0] && !p.FlatType[0])
        CopyField(p.FlatType, db.Codes().DefaultUnitType());
    if ((flags & 0x400) && p.StreetNumber1)
        p.LotNumber[0] = 0;

    // The country goes in front as a field of its own. The format options are passed as 0 because
    // they were applied to the copy above.
    std::string line = db.IsNz() ? "NZ\t" : "AU\t";
    record.WriteDelimited(line, '\t', true, db.Codes(), 0, false);

    char error[256] = "";
    // Each step runs only when the one before succeeded, and the first failure code is returned.
    // error starts empty, so a step that writes no text gives the caller an empty one.
    int rc = client.Load(error);
    if (rc == 0)
        rc = client.OpenGrammar("_FormatAddress.grm", error);
    if (rc == 0)
        rc = client.Stan(line.c_str(), out, size - 1, error);
    // Done before rc is looked at, so out is terminated whatever Stan left in it.
    out[size - 1] = 0;
    char delimiter = 0;
    if (rc == 0)
        rc = client.GetOutputDelimiter(&delimiter);
    if (rc) {
        out[0] = 0;
        if (errorText)
            *errorText = error;
        return rc;
    }
    // Without a delimiter there are no lines to tell apart, and the text stays as the grammar gave
    // it.
    if (!delimiter)
        return 0;

    // No delimiters at either end.
    size_t length = std::strlen(out), start = 0;
    while (start < length && out[start] == delimiter)
        ++start;
    while (length > start && out[length - 1] == delimiter)
        --length;
    std::memmove(out, out + start, length - start);
    out[length - start] = 0;

    const char from[2] = {delimiter, 0};
    // 0x1 wins when 0x4000 is set as well. Both ", " and CR LF are longer than the one delimiter
    // they replace, so the text can outgrow size here.
    const char* to = (flags & 0x1) ? ", " : (flags & 0x4000) ? "\r\n" : "\n";
    return FormatReplaceAll(out, from, to, size) ? 0 : ERR_PAF_BUFFER_TOO_SMALL;
}

int CustomFormatAddress2(PafRec record, PafDb& db, StanRtWrapper& client, unsigned flags, std::string& line1,
                         std::string& line2) {
    line1.clear();
    line2.clear();
    // 0x2 leaves the locality out of the lines. 0x4000 is taken away so that the lines end in a
    // bare LF, at which the text is split below.
    flags = (flags | 0x2) & ~(0x8u | 0x4000u);
    char text[256];
    const int rc = CustomFormatAddress(record, db, client, flags, text, 255);
    if (rc)
        return rc;
    const std::vector<std::string> p = SplitWithTrimNoEmpties(std::string(text), '\n');
    if (p.size() >= 4) {
        line1 = p[0] + ", " + p[1];
        line2 = p[2] + ", " + p[3];
    } else if (p.size() == 3) {
        // The middle piece joins the shorter end, to even out the lines: "U 1", "LEVEL 2", "100
        // SMITH STREET" gives "U 1, LEVEL 2" and "100 SMITH STREET". At equal lengths it joins the
        // last.
        if (p[0].size() < p[2].size()) {
            line1 = p[0] + ", " + p[1];
            line2 = p[2];
        } else {
            line1 = p[0];
            line2 = p[1] + ", " + p[2];
        }
    } else if (p.size() == 2) {
        line1 = p[0];
        line2 = p[1];
    } else if (p.size() == 1) {
        line1 = p[0];
    }
    return 0;
}

int CustomReformatAddress(const PafRec& record, PafDb& db, StanRtWrapper& client, const FindPafOptions& options,
                          std::string& text) {
    const char d = options.cDelimiter;
    std::vector<std::string> fields = SplitNoTrim(text, d);
    const size_t line1 = 39, line2 = 40;  // AddressLine1 and AddressLine2
    // A short record is extended with empty fields so that both indexes exist.
    if (fields.size() <= line2)
        fields.resize(line2 + 1);
    std::string first, second;
    const int rc = CustomFormatAddress2(record, db, client, options.iFormatOptions, first, second);
    if (rc)
        return rc;
    // A delimiter inside a line would shift all later fields. With ',' the joint ", " thus becomes
    // two blanks.
    std::replace(first.begin(), first.end(), d, ' ');
    std::replace(second.begin(), second.end(), d, ' ');
    fields[line1] = first;
    fields[line2] = second;
    text = Join(fields, d);
    return 0;
}

// ---------------------------------------------------------------------------
// XML

int ConvertDelimitedToXml(char delimiter, char* buffer, int size) {
    if (!buffer || size <= 0)
        return ERR_PAF_BUFFER_TOO_SMALL;
    try {
        std::vector<std::string> values = SplitNoTrim(std::string(buffer), delimiter);
        // This form trims its values; the string form below takes them as they are.
        for (std::string& v : values)
            v = Trim(v);
        const std::string xml = BuildXml(FieldNames(), values);
        // Tested before the copy, so the caller's record is still whole on failure. A record with
        // no values passes and leaves an empty string.
        if (xml.size() >= static_cast<size_t>(size))
            return ERR_PAF_XML_TOO_LONG;
        std::memcpy(buffer, xml.c_str(), xml.size() + 1);
        return 0;
    } catch (const std::bad_alloc&) {
        return ERR_PAF_OUT_OF_MEMORY;
    }
}

int ConvertDelimitedToXml(char delimiter, const std::string& geocodeNames, std::string& result) {
    std::vector<std::string> names = FieldNames();
    // The extra names follow the address names just as the geocode fields follow the record, since
    // BuildXml matches by position.
    if (!geocodeNames.empty()) {
        const std::vector<std::string> more = SplitNoTrim(geocodeNames, ',');
        names.insert(names.end(), more.begin(), more.end());
    }
    result = BuildXml(names, SplitNoTrim(result, delimiter));
    return 0;
}

// ---------------------------------------------------------------------------
// Records

bool HasRecordNumbers(const PafRec& r) {
    return r.Point.PointRecno || r.Group.PoiRecno || r.Group.GroupRecno || r.Locality.LocalityRecno;
}

int FlagIfFinalAddress(PafRec& record, PafDb& db, const FindPafOptions& options) {
    const PointRec& p = record.Point;
    const uint32_t next = p.PointRecno + 1;
    // EndPointRecno lies one past the group's last point, so next reaching it means that nothing
    // follows. A point without the primary flag is final without a look at its neighbour.
    if (!p.PrimaryPointFlag || next >= record.Group.EndPointRecno) {
        record.Point.FinalAddressFlag = true;
        return 0;
    }
    PafRec following;
    // On a read failure the flag keeps its earlier value.
    const int rc = db.ReadPointRec(static_cast<long>(next), following);
    if (rc)
        return rc;
    const PointRec& q = following.Point;
    bool final = q.StreetNumber1 != p.StreetNumber1 || q.StreetNumber2 != p.StreetNumber2;
    // Unless suffixes are listed separately, 12 and 12A count as the same house and the first of
    // them is not final.
    if (!final && options.bListSuffixesSeparate)
        final = std::strcmp(q.StreetNumberSuffix1, p.StreetNumberSuffix1) != 0 ||
                std::strcmp(q.StreetNumberSuffix2, p.StreetNumberSuffix2) != 0 ||
                std::strcmp(q.StreetNumberPrefix1, p.StreetNumberPrefix1) != 0;
    record.Point.FinalAddressFlag = final;
    return 0;
}

int ReturnResult(const PafRec& record, PafDb& db, StanRtWrapper& client, std::vector<GeocodeBuffer>& buffers,
                 const FindPafOptions& options, std::string& out, const std::vector<std::string>* ready,
                 std::string* beforeXml) {
    const char d = options.cDelimiter;
    out.clear();
    record.WriteDelimited(out, d, true, db.Codes(), options.iFormatOptions, gbNz != 0);
    int rc = 0;
    // Both option bits are needed. The address lines are replaced before any geocode is appended,
    // while the text holds just the record.
    if ((options.iFormatOptions & FormatOptions::ReturnFormattedAddress) && (options.iFormatOptions & 0x800) &&
        (rc = CustomReformatAddress(record, db, client, options, out)) != 0)
        return rc;
    // Ready values take precedence: the buffers are then neither looked up nor written.
    if (ready && !ready->empty()) {
        for (const std::string& value : *ready) {
            out += d;
            const size_t at = out.size();
            out += value;
            // Only the part from at on is changed, as the delimiters before it separate real
            // fields. With TAB the value goes in unchanged.
            if (d != '\t')
                std::replace(out.begin() + static_cast<long>(at), out.end(), d, ' ');
        }
    } else if (!buffers.empty() && HasRecordNumbers(record)) {
        // Reached only for a record with some record number; without one, neither flags nor empty
        // geocode fields are appended.
        if ((rc = LookupGeocodes(buffers, options, record, db)) != 0)
            return rc;
        AppendGeocodes(buffers, d, out, true);
    }
    if (beforeXml)
        *beforeXml = out;
    if (options.bXmlOutput)
        ConvertDelimitedToXml(d, options.GetGeographicalCodes2(), out);
    return 0;
}
