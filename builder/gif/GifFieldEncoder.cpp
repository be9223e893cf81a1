// The stored forms of single values of a geocode-file build: fixed-width
// fields in a record, PhoneNumList values in their heap, and the checks that
// compare a stored value with its input.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/gif/GifBuilder.h"
#include "datafiles/Huffman.h"
#include "datafiles/geocode/GifCodecs.h"
#include "datafiles/geocode/GifFile.h"

namespace {

std::string FieldName(const GifSpec& spec, int field) {
    return field < static_cast<int>(spec.FieldNames.size()) ? spec.FieldNames[static_cast<size_t>(field)] : "";
}

int SizeOf(const GifSpec& spec, int field) {
    return field < static_cast<int>(spec.FieldSizes.size()) ? spec.FieldSizes[static_cast<size_t>(field)] : 0;
}

int DecimalDigits(uint64_t value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

int LengthCheck(const GifSpec& spec, int field, const char* text, size_t length, bool report) {
    const int size = SizeOf(spec, field);
    if (static_cast<long>(length) <= size) return 0;
    if (report) {
        GifErrorLog(StringPrintf("Value in field '%s' is longer than %d: '%s'", FieldName(spec, field).c_str(), size,
                                 text));
        fprintf(stderr, "Remove FieldSizes, or adjust it accordingly.\n");
    }
    return -92;
}

// strtoll(text, nullptr, 10), quicker for plain digits (at most 18: no overflow);
// overflow is set for a number beyond 64 bits.
int64_t ParseInteger(const char* text, bool* overflow) {
    int64_t value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9' && p - text < 18; ++p) value = value * 10 + (*p - '0');
    if (*p == 0 && p != text) return value;
    errno = 0;
    value = strtoll(text, nullptr, 10);
    if (errno == ERANGE) *overflow = true;
    return value;
}

thread_local std::vector<std::string>* tDeferredLog = nullptr;

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

}  // namespace

struct GifValueMemo::Field {
    bool Full = false;
    std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> Values;
};

GifValueMemo::GifValueMemo(const GifSpec& spec) : vFields(spec.Fields.size()) {
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        const int type = spec.Fields[i].Type;
        if (type == GifFieldType_Char || type == GifFieldType_AlphaNum || type == GifFieldType_NumAlpha)
            vFields[i] = std::make_unique<Field>();
    }
}

GifValueMemo::~GifValueMemo() = default;

const GifValueMemo::Entry* GifValueMemo::Find(size_t field, const char* text) const {
    if (field >= vFields.size() || !vFields[field] || vFields[field]->Full) return nullptr;
    const auto& values = vFields[field]->Values;
    auto found = values.find(std::string_view(text));
    return found == values.end() ? nullptr : &found->second;
}

void GifValueMemo::Add(size_t field, const char* text, const unsigned char* stored, size_t width, const char* decoded) {
    if (field >= vFields.size() || !vFields[field] || vFields[field]->Full) return;
    Field& f = *vFields[field];
    if (f.Values.size() >= kMaxValues) {
        f.Full = true;
        f.Values = {};
        return;
    }
    f.Values.emplace(text, Entry{std::string(reinterpret_cast<const char*>(stored), width), decoded});
}

std::vector<std::string>* DeferGifErrorLog(std::vector<std::string>* lines) {
    std::vector<std::string>* previous = tDeferredLog;
    tDeferredLog = lines;
    return previous;
}

void GifErrorLog(const std::string& message) {
    if (tDeferredLog)
        tDeferredLog->push_back(message);
    else
        WriteErrorLog(message);
}

int64_t ScaleDecimalText(const char* text, int decimals, bool* overflow) {
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int64_t value = 0;
    int taken = 0;
    bool point = false, roundUp = false, dropped = false, over = false;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (!point || taken < decimals) {
                over = over || __builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, *p - '0', &value);
                if (point) ++taken;
            } else if (!dropped) {
                dropped = true;
                roundUp = *p >= '5';
            }
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (roundUp) over = over || __builtin_add_overflow(value, 1, &value);
    for (; taken < decimals; ++taken) over = over || __builtin_mul_overflow(value, 10, &value);
    if (overflow) *overflow = over;
    if (over) return 0;
    return negative ? -value : value;
}

int VarTextAlphabet(int type) {
    return type == GifFieldType_VarNumAlpha ? 1 : type == GifFieldType_VarNumAlpha2 ? 2 : 0;
}

size_t EncodePhoneNumList(unsigned char* out, const char* text, size_t capacity, char delimiter) {
    return EncodeNumberList(out, capacity, text, delimiter);
}

bool CheckPhoneNumList(const unsigned char* encoded, size_t length, const char* input, char delimiter, bool report) {
    const size_t room = length * 4 + std::strlen(input) + 16;
    char small[512];
    std::vector<char> large;
    char* decoded = small;
    if (room > sizeof small) {
        large.resize(room);
        decoded = large.data();
    }
    DecodeNumberList(decoded, encoded, static_cast<int>(room - 1), length, delimiter, true);
    if (std::strcmp(decoded, input) == 0) return true;
    if (!report) return false;
    if (FILE* file = fopen("tmp/CompressionDiscrepancies.txt", "a")) {
        fprintf(file, "%s\t%s\n", input, decoded);
        fclose(file);
    }
    return false;
}

bool IsIntegerText(const char* text) {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    strtol(text, &end, 10);
    if (end == text) return false;
    if (*end == 0) return true;
    if (*end != '.') return false;
    for (++end; *end; ++end)
        if (*end != '0') return false;
    return true;
}

bool SameNumberAtPrecision(const char* decoded, const char* input, int decimals) {
    if (!*input) return false;
    char* end = nullptr;
    const double x = strtod(input, &end);
    if (*end) return false;
    const double y = strtod(decoded, nullptr);
    if (x == y) return true;
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    return std::round(y * scale) == std::round(x * scale);
}

bool StoredNumberIsText(const GifFieldDef& def, const unsigned char* stored, size_t width, const char* text) {
    const bool isSigned = def.Type == GifFieldType_SignedInt || def.Type == GifFieldType_SignedFixedFloat;
    const bool fixed = def.Type == GifFieldType_FixedFloat || def.Type == GifFieldType_SignedFixedFloat;
    if (!isSigned && !fixed && def.Type != GifFieldType_Int) return false;
    if (width != def.Width || width < 1 || width > 8) return false;
    const int precision = fixed ? def.Precision : 0;
    if (precision < 0 || precision > 17) return false;
    // The text in the one form a decoded value takes: "-"?, an integer part
    // without leading zeros ("0" before a point), exactly precision decimals.
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    uint64_t magnitude = 0;
    int digits = 0;
    const char* integer = p;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
    const long integerDigits = p - integer;
    if (integerDigits == 0 || (integer[0] == '0' && (integerDigits > 1 || precision == 0))) return false;
    if (precision > 0) {
        if (*p++ != '.') return false;
        for (int i = 0; i < precision; ++i, ++p, ++digits) {
            if (*p < '0' || *p > '9') return false;
            magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        }
    }
    if (*p != 0 || digits > 18 || magnitude == 0) return false;
    // The stored number as the decoder reads it.
    uint64_t raw = 0;
    for (size_t i = 0; i < width; ++i) raw = raw << 8 | stored[i];
    if (raw == 0) return false;
    if (!isSigned) return !negative && !(def.NullValue != 0 && raw == static_cast<uint64_t>(def.NullValue)) &&
                          raw == magnitude;
    const int shift = static_cast<int>(64 - 8 * width);
    const int64_t value = static_cast<int64_t>(raw << shift) >> shift;
    if (def.NullValue != 0 && value == def.NullValue) return false;
    const uint64_t storedMagnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return (value < 0) == negative && storedMagnitude == magnitude;
}

std::string GifBuilder::TempGifName(const GifSpec& spec, int field) {
    return std::string(kGifTempDir) + "/" + spec.BaseName() + ".qzg.tmp" + std::to_string(field + 1);
}

int GifBuilder::CompressField(GifSpec& spec, int field, const char* text, unsigned char* out, size_t capacity,
                              bool report) {
    const GifSpecField& f = spec.Fields[static_cast<size_t>(field)];
    const size_t width = static_cast<size_t>(f.Width);
    if (capacity < width) {
        fprintf(stderr, "System error: CompressField buffer size too small (%zd < %d)\n", capacity, f.Width);
        return -66;
    }
    // The field's name is only needed for a message.
    struct LazyName {
        const GifSpec& spec;
        int field;
        std::string text;
        const char* c_str() {
            if (text.empty()) text = FieldName(spec, field);
            return text.c_str();
        }
    } name{spec, field, {}};
    switch (f.Type) {
        case GifFieldType_Int:
        case GifFieldType_SignedInt:
        case GifFieldType_FixedFloat:
        case GifFieldType_SignedFixedFloat: {
            std::memset(out, 0, width);
            if (!*text) return 0;
            const bool fixed = f.Type == GifFieldType_FixedFloat || f.Type == GifFieldType_SignedFixedFloat;
            const bool isSigned = f.Type == GifFieldType_SignedInt || f.Type == GifFieldType_SignedFixedFloat;
            bool overflow = false;
            int64_t value = fixed ? ScaleDecimalText(text, f.Precision, &overflow) : ParseInteger(text, &overflow);
            if (overflow) {
                // Beyond any stored width: refused as a number too big.
                GifErrorLog(StringPrintf("Number too big in '%s' Field: %s", name.c_str(), text));
                return 0;
            }
            uint64_t bits = static_cast<uint64_t>(value);
            if (spec.DistinguishNullFromZero) {
                if (value == f.NullValue && value != 0) {
                    GifErrorLog(StringPrintf("Number just too big in '%s' Field: %s", name.c_str(), text));
                    return 0;
                }
                if (value == 0) bits = static_cast<uint64_t>(f.NullValue);
            }
            for (size_t i = 0; i < width; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * (width - 1 - i)));
            const int bitsStored = static_cast<int>(8 * width);
            const uint64_t above = bitsStored >= 64 ? 0 : (bits >> bitsStored);
            const uint64_t allOnes = bitsStored >= 64 ? 0 : (~0ull >> bitsStored);
            const bool topBit = width > 0 && (out[0] & 0x80) != 0;
            bool fits;
            if (bitsStored >= 64)
                fits = isSigned || value >= 0 || (spec.DistinguishNullFromZero && value == 0);
            else if (above == 0)
                fits = !isSigned || !topBit;
            else
                fits = isSigned && above == allOnes && topBit;
            if (value == 0) fits = true;
            if (!fits) {
                const char* reason = !isSigned && above == allOnes ? "Negative number in '"
                                     : isSigned && above == allOnes ? "Number too Big in '"
                                                                    : "Number too big in '";
                GifErrorLog(StringPrintf("%s%s' Field: %s", reason, name.c_str(), text));
                std::memset(out, 0, width);
                return 0;
            }
            if (value <= 0) return 0;
            int digits = DecimalDigits(static_cast<uint64_t>(value));
            if (fixed) {
                if (digits <= f.Precision) digits = f.Precision + 1;
                ++digits;
            }
            const int size = SizeOf(spec, field);
            if (digits > size) {
                if (report) {
                    GifErrorLog(StringPrintf("Value in field '%s' is longer than %d: '%s'", name.c_str(), size, text));
                    fprintf(stderr, "Remove FieldSizes, or adjust it accordingly.\n");
                }
                return -92;
            }
            return 0;
        }
        case GifFieldType_AlphaNum:
        case GifFieldType_NumAlpha: {
            std::memset(out, 0, width);
            const size_t n = std::strlen(text);
            unsigned char small[512];
            std::vector<unsigned char> large;
            unsigned char* coded = small;
            if (n * 2 + 4 > sizeof small) {
                large.resize(n * 2 + 4);
                coded = large.data();
            }
            bool all = true;
            const size_t length = static_cast<size_t>(
                HuffmanCompress(coded, text, all, f.Type == GifFieldType_NumAlpha ? 1 : 0) - coded);
            if (length > width) {
                if (report)
                    fprintf(stderr,
                            "Value in field '%s' cannot be compressed into %d bytes: '%s'\nPlease set WidthParam to at "
                            "least %zd for this field.\n",
                            name.c_str(), f.Width, text, length);
                return -66;
            }
            std::memcpy(out, coded, length);
            return LengthCheck(spec, field, text, n, report);
        }
        case GifFieldType_Char: {
            std::memset(out, 0, width);
            if (!*text) return 0;
            const size_t n = std::strlen(text);
            if (f.Coder.Populated()) {
                unsigned char small[512];
                std::vector<unsigned char> large;
                unsigned char* coded = small;
                size_t room = sizeof small;
                if (n * 2 + 4 > room) {
                    large.resize(n * 2 + 4);
                    coded = large.data();
                    room = large.size();
                }
                const size_t length = f.Coder.Compress(coded, text, room, false);
                if (length == 0 || length > width) {
                    if (report)
                        fprintf(stderr, "Value in field '%s' cannot be compressed into %d bytes: '%s'\n", name.c_str(),
                                f.Width, text);
                    return -66;
                }
                std::memcpy(out, coded, length);
            } else {
                if (n > width) {
                    if (report)
                        fprintf(stderr, "Value in field '%s' cannot be stored in %d bytes: '%s'\n", name.c_str(),
                                f.Width, text);
                    return -66;
                }
                std::memcpy(out, text, n);
            }
            return LengthCheck(spec, field, text, n, report);
        }
        default:
            fprintf(stderr, "\nField type (%d) not yet supported\n", f.Type);
            return -64;
    }
}
