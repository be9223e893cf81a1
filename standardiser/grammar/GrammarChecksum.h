#pragma once

// The grammar checksum: a 64-bit CRC over every setting, record and list of
// a fully read grammar, in a fixed order and byte form, so that two loads of
// the same grammar compare equal and any change of meaning changes it.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "standardiser/grammar/Grammar.h"

// Table-driven CRC of width up to 64 with its model given as parameters.
class CRC64 {
 public:
  // direct: init is the register's initial value (else its augmented form).
  CRC64(int order, unsigned long long polynomial, bool direct, unsigned long long init, unsigned long long xorout,
        int refin, int refout);

  void Begin();
  void Add(const void* data, size_t length);
  unsigned long long End();

  // The low bits of the value in reverse order.
  static unsigned long long reflect(unsigned long long value, int bits);

 private:
  void generate_crc_table();

  int iOrder;
  unsigned long long iPolynomial;
  bool bDirect;
  unsigned long long iInit;
  unsigned long long iXorOut;
  int iRefIn;
  int iRefOut;
  unsigned long long iMask;
  unsigned long long iHighBit;
  unsigned long long iInitDirect;
  unsigned long long iInitNonDirect;
  unsigned long long aTable[256];
  unsigned long long iValue;
};

// The CRC of the grammar checksum: CRC-64/WE.
CRC64 GrammarCrc();

// The byte forms fed to the checksum: integers big-endian, bools as 0xAA or
// 0, a wide character as two bytes, texts with their terminator (UTF-8 for
// wide texts; a missing text adds nothing), lists element by element and
// then the end mark 0xFACEFACE.
void AddToCrc(CRC64& crc, int value);
void AddToCrc(CRC64& crc, unsigned int value);
void AddToCrc(CRC64& crc, unsigned long long value);
void AddToCrc(CRC64& crc, bool value);
void AddToCrc(CRC64& crc, char value);
void AddToCrc(CRC64& crc, wchar_t value);
void AddToCrc(CRC64& crc, const char* text);
void AddToCrc(CRC64& crc, const wchar_t* text);
void AddToCrc(CRC64& crc, const SubToken& value);
void AddToCrc(CRC64& crc, const WordAbbr& value);
void AddToCrc(CRC64& crc, const SubroutineParameter& value);
void AddToCrc(CRC64& crc, const TokenDef& value);
void AddToCrc(CRC64& crc, const OutputField& value);
void AddToCrc(CRC64& crc, const Table& value);
void AddToCrc(CRC64& crc, const Command& value);
void AddToCrc(CRC64& crc, const VariableDef& value);
void AddToCrc(CRC64& crc, const ParameterDef& value);
void AddToCrc(CRC64& crc, const DllErrorAction& value);
void AddToCrc(CRC64& crc, const DllDef& value);
void AddToCrc(CRC64& crc, const DllFunction& value);
void AddToCrc(CRC64& crc, const ToleranceRule& value);
void AddToCrc(CRC64& crc, const Subroutine& value);

constexpr unsigned int kCrcListEnd = 0xFACEFACEu;
constexpr unsigned int kCrcPartEnd = 0xFACEBEEFu;

template <typename T>
void AddToCrcV(CRC64& crc, const std::vector<T>& list) {
  for (const T& element : list) AddToCrc(crc, element);
  AddToCrc(crc, kCrcListEnd);
}

// Feeds the grammar's own settings and lists (without its sub-grammars and
// libraries).
void AddGrammarToCrc(CRC64& crc, const CGrammar& grammar);

// The checksum of a grammar: 0 unless it was read fully. subGrammarChecksum
// gives the checksum of a loaded sub-grammar (false when it is not loaded);
// libraryVersion the version text of a library section (empty for none).
// Either may be empty: no sub-grammar loaded, no library version.
unsigned long long GrammarChecksum(const CGrammar& grammar,
                                   const std::function<bool(size_t, unsigned long long&)>& subGrammarChecksum = {},
                                   const std::function<std::string(size_t)>& libraryVersion = {});

// The version of a loaded library as the checksum takes it: the four numbers
// joined by "." when the platform reports one whose first or second number
// is not 0; else empty.
std::string LibraryVersionText(void* module);
