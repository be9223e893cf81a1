/*
 * Turns a list of standardised values into one text record, as char or wchar_t, and reports when
 * it does not fit the caller's buffer. ExportResults is the dispatcher: the delimited and XML
 * forms are built as strings first and then delivered, while the fixed forms are written straight
 * into the buffer when it is big enough and otherwise through a heap work buffer. Values pair with
 * the grammar's output fields by index, and the fields supply widths and XML tag names; the
 * delimited form needs no grammar. No state is kept between calls: an overlong result goes back
 * through the lastOutput argument.
 */
#include "standardiser/engine/StanOutput.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "common/text/CharSets.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// A field's width; a negative width counts as none.
size_t Width(const OutputField& field) { return field.iSize > 0 ? static_cast<size_t>(field.iSize) : 0; }

// The external name as text of the output's width.
void ExternalName(std::string& out, const OutputField& field) { out = field.sExternalName; }
void ExternalName(std::wstring& out, const OutputField& field) { AnsiToString(out, field.sExternalName); }

template <class C>
void AppendLiteral(std::basic_string<C>& out, const char* text) {
  // The byte goes through unsigned char so that a value above 0x7F is not sign-extended when C is
  // wchar_t.
  for (; *text; ++text) out += static_cast<C>(static_cast<unsigned char>(*text));
}

// Cheap test that lets ExportResultXml append a plain value in one piece. It has to be true for
// each character that the escaping loop there replaces; one added only to that loop would go out
// unescaped.
template <class C>
bool NeedsEscaping(const std::basic_string<C>& value) {
  for (size_t i = 0; i < value.size(); ++i) {
    C c = value[i];
    if (c == C('<') || c == C('>') || c == C('\'') || c == C('&') || c == C('"')) return true;
    if (c == C(' ') && i > 0 && value[i - 1] == C(' ')) return true;
  }
  return false;
}

}  // namespace

void strcpy_or_wcscpy(char* destination, const char* source) { std::strcpy(destination, source); }
void strcpy_or_wcscpy(wchar_t* destination, const wchar_t* source) { std::wcscpy(destination, source); }

size_t GetFixedOutputSize(const CGrammar& grammar, int type) {
  if (grammar.vOutputFields.empty()) return 0;
  size_t total = 0;
  for (const OutputField& f : grammar.vOutputFields) total += Width(f);
  // Widths 3 and 5 give 8 characters for type 0 and 10 for type 3.
  if (type == 3) total += grammar.vOutputFields.size();
  return total;
}

template <class C>
std::basic_string<C> ExportResultDelimited(const std::vector<std::basic_string<C>>& values, char delimiter,
                                           char qualifier) {
  C delim, qual;
  AnsiToChar(delim, delimiter);
  AnsiToChar(qual, qualifier);
  // Without a qualifier a delimiter inside a value would split it, so it is replaced: with a comma
  // as delimiter "a,b" becomes "a b". A space cannot stand in for itself, hence the underscore.
  C replacement = delimiter == ' ' ? C('_') : C(' ');
  // Sized once for the longest text the values can make (a qualifier doubled
  // inside a value at most doubles it), written through a pointer, cut to size.
  size_t most = values.empty() ? 0 : values.size() - 1;
  for (const std::basic_string<C>& v : values) most += qualifier ? 2 * v.size() + 2 : v.size();
  std::basic_string<C> out(most, C(0));
  C* o = out.data();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) *o++ = delim;
    const std::basic_string<C>& v = values[i];
    if (qualifier) {
      // An empty value gets its delimiter but no qualifiers: a, an empty value and b, with comma
      // and double quote, give "a",,"b".
      if (v.empty()) continue;
      *o++ = qual;
      for (C c : v) {
        *o++ = c;
        if (c == qual) *o++ = c;
      }
      *o++ = qual;
    } else {
      for (C c : v) *o++ = (c == delim) ? replacement : c;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

// Cuts or space-pads each value to its field: at width 4 "abcdef" gives "abcd", and "ab" gets two
// spaces. With fewer values than fields the record ends after the last value's field, and the NUL
// goes there.
template <class C>
void ExportResultFixed(C* buffer, const CGrammar& grammar, const std::vector<std::basic_string<C>>& values) {
  size_t pos = 0;
  for (size_t i = 0; i < grammar.vOutputFields.size() && i < values.size(); ++i) {
    size_t width = Width(grammar.vOutputFields[i]);
    const std::basic_string<C>& v = values[i];
    size_t n = v.size() < width ? v.size() : width;
    for (size_t k = 0; k < n; ++k) buffer[pos + k] = v[k];
    for (size_t k = n; k < width; ++k) buffer[pos + k] = C(' ');
    pos += width;
  }
  buffer[pos] = 0;
}

template <class C>
void ExportResultNullDelimFixed(C* buffer, const CGrammar& grammar,
                                const std::vector<std::basic_string<C>>& values) {
  size_t start = 0;  // start of field i plus i
  // Runs over all the fields, even those without a value, which become NULs, so each field keeps
  // its offset and the record its length.
  for (size_t i = 0; i < grammar.vOutputFields.size(); ++i) {
    size_t width = Width(grammar.vOutputFields[i]);
    size_t n = 0;
    if (i < values.size()) {
      const std::basic_string<C>& v = values[i];
      n = v.size() < width ? v.size() : width;
      for (size_t k = 0; k < n; ++k) buffer[start + k] = v[k];
    }
    for (size_t k = n; k < width; ++k) buffer[start + k] = 0;
    buffer[start + width] = 0;
    start += width + 1;
  }
}

template <class C>
std::basic_string<C> ExportResultXml(const CGrammar& grammar, const std::vector<std::basic_string<C>>& values) {
  std::basic_string<C> out;
  AppendLiteral(out, "<STANRT_OUTPUT>\n");
  std::basic_string<C> name;
  for (size_t i = 0; i < grammar.vOutputFields.size() && i < values.size(); ++i) {
    const std::basic_string<C>& v = values[i];
    if (v.empty()) continue;
    ExternalName(name, grammar.vOutputFields[i]);
    out += C('<');
    out += name;
    out += C('>');
    if (!NeedsEscaping(v)) {
      out += v;
    } else {
      for (size_t k = 0; k < v.size(); ++k) {
        C c = v[k];
        // The test looks at the input, not at what was written, so in a run of three spaces the
        // first stays a space and the other two become references.
        if (c == C(' ') && k > 0 && v[k - 1] == C(' '))
          AppendLiteral(out, "&#160;");
        else if (c == C('"'))
          AppendLiteral(out, "&quot;");
        else if (c == C('&'))
          AppendLiteral(out, "&amp;");
        else if (c == C('\''))
          AppendLiteral(out, "&apos;");
        else if (c == C('<'))
          AppendLiteral(out, "&lt;");
        else if (c == C('>'))
          AppendLiteral(out, "&gt;");
        else
          out += c;
      }
    }
    AppendLiteral(out, "</");
    out += name;
    AppendLiteral(out, ">\n");
  }
  AppendLiteral(out, "</STANRT_OUTPUT>");
  return out;
}

// A given whole takes precedence over buffer, and then size plays no part.
template <class C>
int ExportResults(C* buffer, size_t size, std::basic_string<C>* whole,
                  const std::vector<std::basic_string<C>>& values, const OutputFormat& format,
                  const CGrammar& grammar, std::basic_string<C>& lastOutput) {
  if (format.iType == 1 || format.iType == 2) {
    std::basic_string<C> text = format.iType == 1
                                    ? ExportResultDelimited(values, format.cDelimiter, format.cQualifier)
                                    : ExportResultXml(grammar, values);
    if (whole) {
      *whole = std::move(text);
      return 0;
    }
    // The extra character is the NUL. A null or short buffer is left untouched.
    if (buffer && text.size() + 1 <= size) {
      strcpy_or_wcscpy(buffer, text.c_str());
      return 0;
    }
    lastOutput = std::move(text);
    return ERR_STAN_OUTPUT_TOO_LONG;
  }

  size_t b = GetFixedOutputSize(grammar, format.iType);
  // Type 3 has its NULs counted in b already; type 0 needs one more for the terminator.
  size_t needed = format.iType == 3 ? b : b + 1;
  if (!whole && buffer && needed <= size) {
    if (format.iType == 0) {
      ExportResultFixed(buffer, grammar, values);
      return 0;
    }
    if (format.iType == 3) {
      // An empty record still ends with a NUL when the buffer has room for it.
      if (b == 0 && size > 0) buffer[0] = 0;
      ExportResultNullDelimFixed(buffer, grammar, values);
      return 0;
    }
    return ERR_SYS_SWITCH;
  }
  if (format.iType != 0 && format.iType != 3) return ERR_SYS_SWITCH;
  // The extra character holds the NUL that ExportResultFixed writes behind the record. The nothrow
  // form turns a failed allocation into a return code instead of an exception.
  C* work = new (std::nothrow) C[b + 1];
  if (!work) return ERR_GRAMMAR_STRING_POOL;
  work[b] = 0;
  if (format.iType == 0)
    ExportResultFixed(work, grammar, values);
  else
    ExportResultNullDelimFixed(work, grammar, values);
  std::basic_string<C> text(work);
  delete[] work;
  if (whole) {
    *whole = std::move(text);
    return 0;
  }
  lastOutput = std::move(text);
  return ERR_STAN_OUTPUT_TOO_LONG;
}

// The templates are defined here and only declared in the header, so other source files can link
// only the instantiations listed below.
template std::string ExportResultDelimited(const std::vector<std::string>&, char, char);
template std::wstring ExportResultDelimited(const std::vector<std::wstring>&, char, char);
template void ExportResultFixed(char*, const CGrammar&, const std::vector<std::string>&);
template void ExportResultFixed(wchar_t*, const CGrammar&, const std::vector<std::wstring>&);
template void ExportResultNullDelimFixed(char*, const CGrammar&, const std::vector<std::string>&);
template void ExportResultNullDelimFixed(wchar_t*, const CGrammar&, const std::vector<std::wstring>&);
template std::string ExportResultXml(const CGrammar&, const std::vector<std::string>&);
template std::wstring ExportResultXml(const CGrammar&, const std::vector<std::wstring>&);
template int ExportResults(char*, size_t, std::string*, const std::vector<std::string>&, const OutputFormat&,
                           const CGrammar&, std::string&);
template int ExportResults(wchar_t*, size_t, std::wstring*, const std::vector<std::wstring>&,
                           const OutputFormat&, const CGrammar&, std::wstring&);
