#pragma once

// What people type around an address, made at random for the typed-line
// benchmarks and tests of AU, NZ and US validation: delivery notes of
// common English words and numbers, names of people and companies,
// departments and attention lines, phone numbers in the country's digit
// groups, e-mail and web addresses, and the marks and line breaks that
// separate the parts. The words are the generator's own (or those of an
// outside text given to UseWords), combined at random, so that no reading
// can know the words that surround an address, only the address itself.
// The same seed gives the same texts on every platform.

#include "builder/gen/SeededRandom.h"

#include <cstdint>
#include <string>
#include <vector>

enum class NoiseCountry { Au, Nz, Us };

class TypedLineNoise {
  public:
    TypedLineNoise(NoiseCountry country, uint64_t seed);

    // Note words taken from an outside text instead of the generator's own:
    // its words of two to twelve letters, upper-cased. Returns how many it
    // kept (none: the own words stay).
    size_t UseWords(const std::string& text);

    // A delivery note: an instruction of common words and numbers ("RING
    // BELL TWICE", "IF NOT HOME LEAVE WITH NO 12"), or the country's code
    // or name.
    std::string Note();
    // A person: first and last name, an initial and a last name, or two.
    std::string Person();
    // A company ("K & M BROS PTY LTD", "HOLLOWAY AND SONS LTD").
    std::string Company();
    // A department of a company ("SHIPPING DEPT", "ACCOUNTS PAYABLE").
    std::string Department();
    // Who the line is for, written before the address: a person, a company,
    // a department, an attention or care-of line.
    std::string Addressee();
    // An attention or care-of line ("ATTN J SMITH", "C/O MARY JONES"); when
    // lower, with the word written as people type it in lower case.
    std::string AttentionLine();
    // A phone number in the country's digit groups, with or without a
    // label (PH, TEL, MOB), brackets or the +country form.
    std::string Phone();
    std::string Email();
    std::string Web();
    // One of the three.
    std::string Contact();
    // A mark typed after the address (" -", "!", " .", ...).
    std::string TrailingMark();
    // What separates two parts of an address typed on several lines or
    // fields: a line break (LF or CR LF), a tab, blanks, a comma.
    std::string Break();

    Rng& Random() { return oRandom; }

  private:
    std::string Word(const std::vector<std::string>& own);
    std::string Number();
    std::string Digits(int count);
    std::string Invented(int syllables);
    std::string LastName();
    std::string FirstName();

    NoiseCountry eCountry;
    Rng oRandom;
    std::vector<std::string> oOutside;
};
