#include "standardiser/grammar/Grammar.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>

#include "standardiser/grammar/GrammarErrors.h"

CGrammar::~CGrammar() { FreeBuffers(); }

void CGrammar::FreeBuffers() {
  for (char* b : vNarrowBuffers) delete[] b;
  for (wchar_t* b : vWideBuffers) delete[] b;
  vNarrowBuffers.clear();
  vWideBuffers.clear();
  mNarrowIndex.clear();
  mWideIndex.clear();
}

CGrammar& CGrammar::Clear() {
  oOutputFormat.Clear();
  cSuggestedDivider = 0;
  iInitialiseStart = -1;
  iFinaliseStart = -1;
  iReadFlag = kNotRead;
  sDescription[0] = 0;
  sGrammarFile[0] = 0;
  vPreParse.clear();
  vPostParse.clear();
  vTokenDefs.clear();
  vOutputFields.clear();
  vTables.clear();
  vCommands.clear();
  vGlobalVariables.clear();
  vLibrarySections.clear();
  vLibraryFunctions.clear();
  vToleranceRules.clear();
  vVariables.clear();
  vNumericVariables.clear();
  vBooleanVariables.clear();
  vVectorVariables.clear();
  vLiterals.clear();
  vSubGrammars.clear();
  vSubroutines.clear();
  vProperties.clear();
  vParameters.clear();
  vNarrowPool.clear();
  vWidePool.clear();
  bHasEncryptedSection = false;
  FreeBuffers();
  return *this;
}

int CGrammar::GetProperty(const char* name, char* buffer, int size) const {
  size_t n = std::strlen(name);
  for (const char* p : vProperties) {
    if (std::strncmp(p, name, n) != 0 || p[n] != '=') continue;
    const char* value = p + n + 1;
    int length = static_cast<int>(std::strlen(value));
    if (!buffer) return length;
    if (size <= 0) return length;
    if (length < size) {
      std::memcpy(buffer, value, static_cast<size_t>(length) + 1);
      return 0;
    }
    std::memcpy(buffer, value, static_cast<size_t>(size) - 1);
    buffer[size - 1] = 0;
    return length;
  }
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}

int CGrammar::AddToProperties(const char* text) {
  const char* eq = std::strchr(text, '=');
  if (!eq) return ERR_GRAMMAR_EXPECTING_EQUAL_SIGN;
  size_t n = static_cast<size_t>(eq - text) + 1;  // the name and its "="
  char* copy = NewNarrow(text, std::strlen(text));
  if (!copy) return ERR_GRAMMAR_STRING_POOL;
  for (const char*& p : vProperties) {
    if (std::strncmp(p, text, n) == 0) {
      p = copy;
      return 0;
    }
  }
  vProperties.push_back(copy);
  return 0;
}

char* CGrammar::NewNarrow(const char* text, size_t length) {
  char* b = new (std::nothrow) char[length + 1];
  if (!b) return nullptr;
  std::memcpy(b, text, length);
  b[length] = 0;
  vNarrowBuffers.push_back(b);
  return b;
}

wchar_t* CGrammar::NewWide(const wchar_t* text, size_t length) {
  wchar_t* b = new (std::nothrow) wchar_t[length + 1];
  if (!b) return nullptr;
  std::wmemcpy(b, text, length);
  b[length] = 0;
  vWideBuffers.push_back(b);
  return b;
}

const char* CGrammar::AddToStringList(const char* text) { return AddToStringList(text, std::strlen(text)); }

const char* CGrammar::AddToStringList(const char* text, size_t length) {
  // The text ends at a NUL within the length, as a C string would.
  const void* nul = std::memchr(text, 0, length);
  if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - text);
  auto it = mNarrowIndex.find(std::string_view(text, length));
  if (it != mNarrowIndex.end()) return it->second;
  char* b = NewNarrow(text, length);
  if (!b) return nullptr;
  vNarrowPool.push_back(b);
  mNarrowIndex.emplace(std::string_view(b, length), b);
  return b;
}

const wchar_t* CGrammar::AddToStringListU(const wchar_t* text) { return AddToStringListU(text, std::wcslen(text)); }

const wchar_t* CGrammar::AddToStringListU(const wchar_t* text, size_t length) {
  const wchar_t* nul = std::wmemchr(text, 0, length);
  if (nul) length = static_cast<size_t>(nul - text);
  auto it = mWideIndex.find(std::wstring_view(text, length));
  if (it != mWideIndex.end()) return it->second;
  wchar_t* b = NewWide(text, length);
  if (!b) return nullptr;
  vWidePool.push_back(b);
  mWideIndex.emplace(std::wstring_view(b, length), b);
  return b;
}

const wchar_t* CGrammar::AddToStringList_NoDupeCheck(const wchar_t* text) {
  return NewWide(text, std::wcslen(text));
}

const wchar_t* CGrammar::AddToStringList_NoDupeCheck(const wchar_t* text, size_t length) {
  return NewWide(text, length);
}

void CGrammar::DisplayString(FILE* file, const wchar_t* text) {
  if (!text) return;
  for (; *text; ++text) {
    wchar_t c = *text;
    if (c >= 32 && c <= 255 && std::iswprint(static_cast<wint_t>(c)))
      std::fputc(static_cast<int>(c), file);
    else
      std::fprintf(file, "<%d>", static_cast<int>(c));
  }
}

int WriteGrammar(const CGrammar&, const char*) { return 0; }
