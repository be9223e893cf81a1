#include "standardiser/grammar/GrammarChecksum.h"

#include <cstring>
#include <cwchar>

#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/text/CharSets.h"

CRC64::CRC64(int order, unsigned long long polynomial, bool direct, unsigned long long init,
             unsigned long long xorout, int refin, int refout)
    : iOrder(order),
      iPolynomial(polynomial),
      bDirect(direct),
      iInit(init),
      iXorOut(xorout),
      iRefIn(refin),
      iRefOut(refout),
      iValue(0) {
  // Built in two steps so that a width of 64 never shifts by the full width.
  iMask = (((1ull << (order - 1)) - 1ull) << 1) | 1ull;
  iHighBit = 1ull << (order - 1);
  generate_crc_table();

  unsigned long long v = iInit;
  if (bDirect) {
    iInitDirect = v;
    for (int i = 0; i < iOrder; ++i) v = (v & 1ull) ? ((v ^ iPolynomial) >> 1) | iHighBit : v >> 1;
    iInitNonDirect = v;
  } else {
    iInitNonDirect = v;
    for (int i = 0; i < iOrder; ++i) {
      unsigned long long bit = v & iHighBit;
      v <<= 1;
      if (bit) v ^= iPolynomial;
    }
    iInitDirect = v & iMask;
  }
}

unsigned long long CRC64::reflect(unsigned long long value, int bits) {
  unsigned long long out = 0;
  for (int i = 0; i < bits; ++i)
    if (value & (1ull << i)) out |= 1ull << (bits - 1 - i);
  return out;
}

void CRC64::generate_crc_table() {
  for (unsigned int i = 0; i < 256; ++i) {
    unsigned long long v = iRefIn ? reflect(i, 8) : i;
    v <<= iOrder - 8;
    for (int j = 0; j < 8; ++j) {
      unsigned long long bit = v & iHighBit;
      v <<= 1;
      if (bit) v ^= iPolynomial;
    }
    if (iRefIn) v = reflect(v, iOrder);
    aTable[i] = v & iMask;
  }
}

void CRC64::Begin() { iValue = iRefIn ? reflect(iInitDirect, iOrder) : iInitDirect; }

void CRC64::Add(const void* data, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  if (iRefIn) {
    for (size_t i = 0; i < length; ++i) iValue = (iValue >> 8) ^ aTable[(iValue ^ p[i]) & 0xFFu];
  } else {
    for (size_t i = 0; i < length; ++i)
      iValue = ((iValue << 8) ^ aTable[((iValue >> (iOrder - 8)) & 0xFFu) ^ p[i]]) & iMask;
  }
}

unsigned long long CRC64::End() {
  if ((iRefOut != 0) != (iRefIn != 0)) iValue = reflect(iValue, iOrder);
  iValue = (iValue ^ iXorOut) & iMask;
  return iValue;
}

CRC64 GrammarCrc() {
  return CRC64(64, 0x42F0E1EBA9EA3693ull, true, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0, 0);
}

void AddToCrc(CRC64& crc, int value) {
  unsigned char b[4];
  WriteBigEndian32(b, value);
  crc.Add(b, 4);
}

void AddToCrc(CRC64& crc, unsigned int value) {
  unsigned char b[4];
  WriteBigEndian32(b, value);
  crc.Add(b, 4);
}

void AddToCrc(CRC64& crc, unsigned long long value) {
  unsigned char b[8];
  WriteBigEndian64(b, value);
  crc.Add(b, 8);
}

void AddToCrc(CRC64& crc, bool value) {
  unsigned char b = value ? 0xAA : 0x00;
  crc.Add(&b, 1);
}

void AddToCrc(CRC64& crc, char value) { crc.Add(&value, 1); }

void AddToCrc(CRC64& crc, wchar_t value) {
  unsigned int v = static_cast<unsigned int>(value);
  unsigned char b[2] = {static_cast<unsigned char>((v >> 8) & 0xFF), static_cast<unsigned char>(v & 0xFF)};
  crc.Add(b, 2);
}

void AddToCrc(CRC64& crc, const char* text) {
  if (text) crc.Add(text, std::strlen(text) + 1);
}

void AddToCrc(CRC64& crc, const wchar_t* text) {
  if (!text) return;
  std::string utf8 = WideToUtf8(text);
  crc.Add(utf8.c_str(), utf8.size() + 1);
}

void AddToCrc(CRC64& crc, const SubToken& value) {
  AddToCrc(crc, value.iFirst);
  AddToCrc(crc, value.iLast);
  AddToCrc(crc, value.bOptional);
  for (const Operand& d : value.aDestinations) {
    AddToCrc(crc, static_cast<int>(d.iType));
    AddToCrc(crc, d.iValue);
  }
  AddToCrc(crc, value.cOrder);
}

void AddToCrc(CRC64& crc, const WordAbbr& value) {
  AddToCrc(crc, value.pWord);
  AddToCrc(crc, value.Abbr());
}

void AddToCrc(CRC64& crc, const SubroutineParameter& value) { AddToCrc(crc, value.iType); }

void AddToCrc(CRC64& crc, const TokenDef& value) {
  AddToCrc(crc, value.iKind);
  AddToCrc(crc, value.bRepeat);
  AddToCrc(crc, value.iMin);
  AddToCrc(crc, value.iMax);
  AddToCrc(crc, value.cChar);
  AddToCrc(crc, value.iTable);
  AddToCrc(crc, value.sInnerDelimiters);
  AddToCrc(crc, value.sDelimiters);
  AddToCrc(crc, value.sText);
  AddToCrc(crc, value.sText2);
  AddToCrc(crc, value.bDelimBefore);
  AddToCrc(crc, value.bDelimAfter);
  AddToCrc(crc, value.bJunkAllowed);
  AddToCrc(crc, value.bNothingBefore);
  AddToCrc(crc, value.bNothingAfter);
  AddToCrc(crc, value.bAnyOrder);
  AddToCrc(crc, value.bScanFromEnd);
  AddToCrc(crc, value.iAction);
  AddToCrc(crc, value.iTolerance);
  AddToCrc(crc, value.iCase);
  AddToCrcV(crc, value.vSubTokens);
}

void AddToCrc(CRC64& crc, const OutputField& value) {
  AddToCrc(crc, value.sName);
  AddToCrc(crc, value.sExternalName);
  AddToCrc(crc, value.iSize);
}

void AddToCrc(CRC64& crc, const Table& value) {
  AddToCrc(crc, value.iFlags);
  AddToCrc(crc, value.iDuplicates);
  AddToCrc(crc, value.iMaxWords);
  AddToCrcV(crc, value.vEntries);
}

void AddToCrc(CRC64& crc, const Command& value) {
  AddToCrc(crc, static_cast<int>(value.iType));
  for (const Operand& o : value.aOperands) {
    AddToCrc(crc, static_cast<int>(o.iType));
    AddToCrc(crc, o.iValue);
  }
}

void AddToCrc(CRC64& crc, const VariableDef& value) {
  AddToCrc(crc, value.sName);
  AddToCrc(crc, value.iSize);
}

void AddToCrc(CRC64& crc, const ParameterDef& value) {
  AddToCrc(crc, value.sName);
  AddToCrc(crc, value.iVariable);
}

void AddToCrc(CRC64& crc, const DllErrorAction& value) {
  AddToCrc(crc, value.iMode);
  if (value.iMode == DllErrorAction::kTo || value.iMode == DllErrorAction::kToAndReturn)
    AddToCrc(crc, value.iNumericVariable);
  if (value.iMode == DllErrorAction::kReturn || value.iMode == DllErrorAction::kToAndReturn)
    AddToCrc(crc, value.iLiteral);
}

void AddToCrc(CRC64& crc, const DllDef& value) {
  AddToCrc(crc, value.sLibraryName);
  AddToCrc(crc, value.bFailOnLoadError);
  AddToCrc(crc, value.iCharset);
  AddToCrc(crc, value.pInitFunction);
  AddToCrc(crc, static_cast<int>(value.iInitErrorType));
  AddToCrc(crc, value.bInitRequired);
  AddToCrc(crc, value.bFailOnInitError);
  AddToCrc(crc, value.pFinalFunction);
  AddToCrc(crc, value.bFinalRequired);
}

void AddToCrc(CRC64& crc, const DllFunction& value) {
  AddToCrc(crc, value.pExportName);
  AddToCrc(crc, value.iLibrary);
  AddToCrc(crc, value.onLoadError);
  AddToCrc(crc, value.onInitError);
  AddToCrc(crc, static_cast<int>(value.iErrorType));
  AddToCrc(crc, value.onError);
}

void AddToCrc(CRC64& crc, const ToleranceRule& value) {
  AddToCrc(crc, value.iKind);
  AddToCrc(crc, value.iSearchSpan);
  AddToCrc(crc, value.iJaro);
  AddToCrc(crc, value.iDiffs);
  AddToCrc(crc, value.iPhonetic);
  AddToCrc(crc, value.bSameFirst);
  AddToCrc(crc, value.bNoSwap);
  AddToCrc(crc, value.bNoSpace);
  AddToCrc(crc, value.bNoNumbers);
  AddToCrc(crc, value.bOnlySpace);
  for (int d : value.aDiffsByLength) AddToCrc(crc, d);
}

void AddToCrc(CRC64& crc, const Subroutine& value) {
  AddToCrc(crc, static_cast<unsigned int>(value.iStart));
  AddToCrcV(crc, value.vParameters);
}

void AddGrammarToCrc(CRC64& crc, const CGrammar& g) {
  AddToCrc(crc, g.oOutputFormat.iType);
  AddToCrc(crc, g.oOutputFormat.cDelimiter);
  AddToCrc(crc, g.oOutputFormat.cQualifier);
  AddToCrc(crc, g.iInitialiseStart);
  AddToCrc(crc, g.iFinaliseStart);
  AddToCrcV(crc, g.vPreParse);
  AddToCrcV(crc, g.vPostParse);
  AddToCrcV(crc, g.vTokenDefs);
  AddToCrcV(crc, g.vOutputFields);
  AddToCrcV(crc, g.vTables);
  AddToCrcV(crc, g.vCommands);
  AddToCrcV(crc, g.vGlobalVariables);
  AddToCrcV(crc, g.vLibrarySections);
  AddToCrcV(crc, g.vLibraryFunctions);
  AddToCrcV(crc, g.vToleranceRules);
  AddToCrcV(crc, g.vVariables);
  AddToCrcV(crc, g.vNumericVariables);
  AddToCrcV(crc, g.vBooleanVariables);
  AddToCrcV(crc, g.vVectorVariables);
  AddToCrcV(crc, g.vLiterals);
  AddToCrcV(crc, g.vSubroutines);
  AddToCrcV(crc, g.vProperties);
  AddToCrcV(crc, g.vParameters);
}

unsigned long long GrammarChecksum(const CGrammar& grammar,
                                   const std::function<bool(size_t, unsigned long long&)>& subGrammarChecksum,
                                   const std::function<std::string(size_t)>& libraryVersion) {
  if (grammar.iReadFlag != CGrammar::kFullRead) return 0;
  CRC64 crc = GrammarCrc();
  crc.Begin();
  AddGrammarToCrc(crc, grammar);
  for (size_t i = 0; i < grammar.vSubGrammars.size(); ++i) {
    unsigned long long checksum = 0;
    if (subGrammarChecksum && subGrammarChecksum(i, checksum)) AddToCrc(crc, checksum);
    AddToCrc(crc, kCrcPartEnd);
  }
  for (size_t i = 0; i < grammar.vLibrarySections.size(); ++i) {
    if (libraryVersion) {
      std::string version = libraryVersion(i);
      if (!version.empty()) AddToCrc(crc, version.c_str());
    }
    AddToCrc(crc, kCrcPartEnd);
  }
  return crc.End();
}

std::string LibraryVersionText(void* module) {
  int major = 0, minor = 0, release = 0, build = 0;
  GetVersionOfThisFile(major, minor, release, build, module);
  if (major == 0 && minor == 0) return std::string();
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) + "." +
         std::to_string(build);
}
