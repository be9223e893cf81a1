/*
 * Makes random upper-case text of the kind people type around an address: delivery notes, names,
 * companies, departments, phone numbers, e-mail and web addresses, stray marks and separators.
 * Public methods draw a form with a switch, then fill it from the word lists and from smaller
 * methods such as Digits() and Invented(). One random stream, oRandom, is shared by them all, so a
 * result depends on the seed and on which calls came before it. UseWords() may be called first to
 * mix in words from a given text; these reach only what is built through Word(), which is the
 * notes and one form of company name. The country chosen at construction decides phone formats,
 * domain endings, company forms and country names.
 */
#include "builder/gen/TypedLineNoise.h"

#include <cctype>
#include <iterator>

namespace {

using Words = std::vector<std::string>;

// Common English words by the part they play in a note.
const Words kVerbs = {
    "RING",   "KNOCK", "LEAVE",  "CALL",  "PUT",   "DELIVER", "BRING",  "USE",    "SEND",  "TEXT",   "WAIT",
    "ASK",    "CHECK", "SIGN",   "OPEN",  "LOCK",  "FOLLOW",  "TURN",   "GO",     "COME",  "HAND",   "DROP",
    "BEND",   "FOLD",  "THROW",  "PRESS", "BUZZ",  "SHOUT",   "WAVE",   "HIDE",   "PLACE", "STACK",  "CARRY",
    "PHONE",  "EMAIL", "RETURN", "KEEP",  "SHOW",  "PASS",    "LIFT",   "PARK",   "WALK",  "CLIMB",  "BEWARE",
    "MIND",   "WATCH", "TRY",    "FIND",  "LOOK",  "STOP",    "ENTER",  "EXIT",   "SLIDE", "TAPE",   "WRAP"};
// Pick() takes a random number modulo the size of a list, so adding, removing or moving an entry
// in any of these lists changes the text a given seed produces. No list may become empty, since
// Pick() would then index past its end.
const Words kNouns = {
    "BELL",    "DOOR",    "GATE",     "SHED",    "BOX",      "PORCH",   "GARAGE",  "DOG",     "NEIGHBOUR", "DESK",
    "FENCE",   "STAIRS",  "TRUCK",    "PARCEL",  "TREE",     "MAILBOX", "STEPS",   "WINDOW",  "CARPORT",   "TAP",
    "BIN",     "POT",     "PLANT",    "BENCH",   "CAT",      "KEY",     "CODE",    "BUZZER",  "INTERCOM",  "YARD",
    "LAWN",    "DRIVEWAY", "VERANDAH", "DECK",   "POOL",     "TANK",    "HOSE",    "MAT",     "SIGN",      "LETTERBOX",
    "FRIDGE",  "KITCHEN", "WORKSHOP", "BARN",    "PADDOCK",  "CAFE",    "COUNTER", "LOBBY",   "GUARD",     "SECURITY",
    "SCHOOL",  "CHURCH",  "HOSPITAL", "MARKET",  "FARM",     "HOUSE",   "HOME",    "WORK",    "SHOP",      "STORE",
    "BOOKS",   "FLOWERS", "PAPERS",   "GOODS",   "PACKAGE",  "LETTER",  "NOTE",    "PHOTOS",  "GLASS",     "TOOLS"};
// An entry of several words counts as one choice, so IN FRONT OF fills a single place in a note.
const Words kPlaces = {"BEHIND", "BESIDE", "UNDER", "NEAR", "NEXT TO", "INSIDE", "OUTSIDE", "OVER", "ABOVE",
                       "BELOW",  "AT",     "IN",    "ON",   "BY",      "PAST",   "AROUND",  "OPPOSITE", "BETWEEN",
                       "AGAINST", "ACROSS FROM", "IN FRONT OF", "ON TOP OF", "AT THE END OF", "ALONG"};
const Words kDescriptions = {
    "TWICE",  "LOUDLY", "BLUE",    "RED",     "GREEN",   "OLD",     "BIG",      "SMALL",  "FRONT",   "BACK",
    "SIDE",   "LEFT",   "RIGHT",   "UPSTAIRS", "DOWNSTAIRS", "CAREFULLY", "FRAGILE", "URGENT", "QUIETLY", "WHITE",
    "BROWN",  "YELLOW", "BLACK",   "WOODEN",  "METAL",   "BROKEN",  "NEW",      "LARGE",  "HEAVY",   "GENTLY",
    "EARLY",  "LATE",   "TODAY",   "TOMORROW", "SOON",   "ALWAYS",  "NEVER",    "AGAIN",  "FIRST",   "LAST",
    "SECOND", "THIRD",  "MAIN",    "SPARE",   "PRIVATE", "SHARED",  "CLOSED",   "OPEN",   "WET",     "DRY"};
const Words kOpenings = {"PLEASE", "KINDLY", "IF NOT HOME", "IF NO ANSWER", "WHEN CLOSED", "AFTER HOURS",
                         "DO NOT", "NO NEED TO", "DONT", "ALWAYS", "NEVER", "ONLY", "JUST", "THEN", "OR",
                         "FOR", "WITH", "FROM", "BEFORE", "AFTER", "UNTIL", "WHEN", "ONCE", "ALSO"};
const Words kArticles = {"THE", "A", "MY", "OUR", "THAT", "THIS", "ANY", "EACH", "ONE", "NO", "HER", "HIS"};
// Number() sets these straight after the digits (5PM) or after a space (5 MINS), without matching
// the unit to the amount.
const Words kUnits = {"AM", "PM", "MINS", "TIMES", "DAYS", "KG", "BOXES", "ITEMS", "PCS", "HRS"};

// Names of people, as common in the three countries.
const Words kFirstNames = {
    "JOHN",   "MARY",    "PETER",   "SARAH",   "DAVID",  "LINDA",  "MICHAEL", "KAREN",  "JAMES",   "SUSAN",
    "ROBERT", "EMMA",    "WILLIAM", "OLIVIA",  "THOMAS", "CHLOE",  "DANIEL",  "GRACE",  "MATTHEW", "JESSICA",
    "ANDREW", "SOPHIE",  "WEI",     "MEI",     "HUONG",  "MINH",   "PRIYA",   "RAJESH", "ANIKA",   "TANE",
    "AROHA",  "WIREMU",  "GIORGOS", "MARIA",   "LUCA",   "GIULIA", "AHMED",   "FATIMA", "OMAR",    "LEILA",
    "JOSE",   "CARMEN",  "DIEGO",   "ELENA",   "IVAN",   "OLGA",   "KENJI",   "YUKI",   "SEAN",    "NIAMH",
    "BRUCE",  "SHEILA",  "KEVIN",   "DEBBIE",  "TREVOR", "JANINE", "CRAIG",   "TRACEY", "DARREN",  "KYLIE"};
// Some entries contain spaces. Code that needs a single token must replace them, as Email() and
// Web() do.
const Words kLastNames = {
    "SMITH",     "JONES",    "WILLIAMS", "BROWN",    "WILSON",   "TAYLOR",    "JOHNSON",  "WHITE",   "MARTIN",
    "ANDERSON",  "THOMPSON", "NGUYEN",   "TRAN",     "LE",       "PHAM",      "CHEN",     "WANG",    "LI",
    "ZHANG",     "LIU",      "SINGH",    "PATEL",    "KUMAR",    "SHARMA",    "PAPADOPOULOS", "NIKOLAOU",
    "ROSSI",     "RUSSO",    "BIANCHI",  "MURPHY",   "KELLY",    "OBRIEN",    "RYAN",     "WALSH",   "NGATA",
    "TAMIHANA",  "PARATA",   "GARCIA",   "MARTINEZ", "LOPEZ",    "KOWALSKI",  "NOWAK",    "IVANOV",  "SATO",
    "SUZUKI",    "KIM",      "PARK",     "LEE",      "CHOI",     "HASSAN",    "ALI",      "KHAN",    "HOLLOWAY",
    "FITZGERALD", "MACDONALD", "OCONNOR", "VAN DER BERG", "DE SILVA", "MC KENZIE", "ST CLAIR", "HILL", "WOOD",
    "KING",      "YOUNG",    "HALL",     "GREEN",    "BAKER",    "CARTER",    "BELL",     "COOK",    "WARD"};
const Words kDepartments = {
    "ACCOUNTS",  "ACCOUNTS PAYABLE", "SHIPPING", "RECEIVING",   "HUMAN RESOURCES", "PAYROLL",  "SALES",
    "MARKETING", "MAINTENANCE",      "RECEPTION", "DESPATCH",   "WAREHOUSE",       "IT",       "LEGAL",
    "PURCHASING", "CUSTOMER SERVICE", "FINANCE", "ADMIN",       "STORES",          "MAIL ROOM", "LABORATORY",
    "RESEARCH",  "ENGINEERING",      "FACILITIES", "RECORDS",   "EXPORTS",         "IMPORTS",  "RETURNS"};
// Entries may hold spaces or an ampersand. Company() uses them as they are, while Web() turns both
// characters into hyphens.
const Words kTrades = {"BROS",   "AND SONS", "& CO",     "TRADING", "HOLDINGS", "SUPPLIES", "PLUMBING",
                       "ELECTRICAL", "BUILDERS", "MOTORS", "BAKERY",   "DENTAL",   "LOGISTICS", "FOODS",
                       "TRANSPORT", "IMPORTS", "DESIGN",   "CONSULTING", "FARMS",  "PARTNERS", "GROUP"};
// Each entry has two or three letters, so a name invented from two of them is four to six letters
// long.
const Words kSyllables = {"KA", "RO", "MI", "TE", "VAN", "DOR", "LU", "BE", "ZA", "NIK", "OL", "PER", "SU",
                         "GAR", "TI", "WEN", "HAL", "BRO", "QUI", "XEN", "YA", "FEL", "MOR", "DA", "RIS", "ENG"};
const Words kDomains = {"MAIL", "POST", "INBOX", "NET", "WEB", "ONLINE", "HOME", "OFFICE", "BIZ", "CLOUD"};

// Most marks carry their own leading space and others attach directly to the text before them, so
// a caller should append them without adding a space.
const char* const kMarks[] = {" -", "!", " .", "..", " !!", " ?", ";", " //", " *", " ~", " #", " --"};

}  // namespace

// Seeds the one stream behind all the methods; an added or dropped draw anywhere shifts everything
// generated after it.
TypedLineNoise::TypedLineNoise(NoiseCountry country, uint64_t seed) : eCountry(country), oRandom(seed) {}

// Splits the text into runs of ASCII letters, upper-cased, and keeps those of 2 to 12 letters.
// "Leave at no. 5" gives LEAVE, AT and NO; "don't" gives only DON, because the single T is too
// short. Repeated words stay repeated, so frequent words are picked more often. It takes nothing
// from the random stream.
size_t TypedLineNoise::UseWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // Runs one step past the end, where a space stands in for the next character, so that a word
    // ending the text is stored too.
    for (size_t i = 0; i <= text.size(); ++i) {
        // The unsigned type matters: std::isalpha is undefined for negative values, which bytes
        // above 127 would have where char is signed.
        const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        // The limit of 128 keeps the result independent of the locale; a byte of an accented
        // letter ends the word.
        if (std::isalpha(c) && c < 128) {
            word += static_cast<char>(std::toupper(c));
            continue;
        }
        if (word.size() >= 2 && word.size() <= 12) words.push_back(word);
        word.clear();
    }
    // New words replace the earlier ones rather than adding to them. If the text has no usable
    // word, the earlier ones stay and the count returned is theirs.
    if (!words.empty()) oOutside = std::move(words);
    return oOutside.size();
}

// With outside words loaded, about 70 in 100 picks come from them whatever part of speech the
// caller asked for; the rest come from the list passed in. Without them the test stops at empty()
// and draws no chance, so loading words changes the sequence of draws as well as the words.
std::string TypedLineNoise::Word(const Words& own) {
    if (!oOutside.empty() && oRandom.Chance(700)) return oRandom.Pick(oOutside);
    return oRandom.Pick(own);
}

// Builds a string, not a number, so leading zeros survive and the length is exactly count: three
// draws of 0, 4 and 7 give "047". A count of zero gives an empty string.
std::string TypedLineNoise::Digits(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>('0' + oRandom.Below(10));
    return out;
}

// A number as notes have them: small, a time, an amount, an ordinal.
std::string TypedLineNoise::Number() {
    switch (oRandom.Below(6)) {
    case 0: return std::to_string(oRandom.Between(1, 9));
    case 1: return std::to_string(oRandom.Between(10, 99));
    case 2: return std::to_string(oRandom.Between(1, 12)) + oRandom.Pick(kUnits);
    case 3: return std::to_string(oRandom.Between(1, 9)) + " " + oRandom.Pick(kUnits);
    // The range ends at 9, so the suffix can follow the number itself; 11 to 13, which take TH
    // despite their last digit, cannot occur here.
    case 4: {
        const long n = oRandom.Between(1, 9);
        return std::to_string(n) + (n == 1 ? "ST" : n == 2 ? "ND" : n == 3 ? "RD" : "TH");
    }
    // Three to five digits, like a door or gate code; the first may be 0.
    default: return Digits(static_cast<int>(oRandom.Between(3, 5)));
    }
}

// Joins syllables with nothing between them, so KA and RO give KARO. The same syllable may come up
// twice.
std::string TypedLineNoise::Invented(int syllables) {
    std::string out;
    for (int i = 0; i < syllables; ++i) out += oRandom.Pick(kSyllables);
    return out;
}

// Four in five come from the list; the rest are invented, so that names found in no dictionary
// appear too.
std::string TypedLineNoise::FirstName() {
    return oRandom.Chance(800) ? oRandom.Pick(kFirstNames) : Invented(static_cast<int>(oRandom.Between(2, 3)));
}

std::string TypedLineNoise::LastName() {
    return oRandom.Chance(750) ? oRandom.Pick(kLastNames) : Invented(static_cast<int>(oRandom.Between(2, 4)));
}

// Picks one of twelve sentence patterns with equal chance. The examples beside the cases show the
// pattern with the built-in words; outside words can fill any slot that goes through Word().
std::string TypedLineNoise::Note() {
    // Puts one space between the parts and skips empty ones, so a dropped optional part leaves no
    // double space: BEHIND, two empty parts and SHED give "BEHIND SHED". The parts stand in a
    // braced list, which C++ evaluates from left to right, so their draws happen in the order
    // written.
    auto join = [](std::initializer_list<std::string> parts) {
        std::string out;
        for (const std::string& p : parts)
            if (!p.empty()) out += (out.empty() ? "" : " ") + p;
        return out;
    };
    // The text is an argument, so its words are drawn before the chance is, even when the part is
    // then dropped. Making it lazy would change the output for a seed.
    auto maybe = [&](int perThousand, const std::string& text) { return oRandom.Chance(perThousand) ? text : ""; };
    switch (oRandom.Below(12)) {
    case 0:  // RING BELL TWICE
        return join({Word(kVerbs), maybe(400, Word(kArticles)), Word(kNouns), maybe(600, Word(kDescriptions))});
    case 1:  // BEHIND THE SHED
        return join({Word(kPlaces), maybe(700, Word(kArticles)), maybe(300, Word(kDescriptions)), Word(kNouns)});
    case 2:  // DO NOT BEND
        return join({Word(kOpenings), Word(kVerbs), maybe(500, Word(kNouns))});
    case 3:  // IF NOT HOME LEAVE BEHIND THE BLUE BIN
        return join({Word(kOpenings), Word(kVerbs), Word(kPlaces), maybe(600, Word(kArticles)),
                     maybe(400, Word(kDescriptions)), Word(kNouns)});
    case 4:  // GATE CODE 4821, CALL AFTER 5PM
        return join({Word(kNouns), maybe(500, Word(kNouns)), Number()});
    // Gives lines such as CALL AFTER 5PM, with the opening word placed after the verb.
    case 5:
        return join({Word(kVerbs), Word(kOpenings), Number(), maybe(500, Word(kNouns))});
    case 6:  // 2ND DOOR ON LEFT
        return join({Number(), Word(kNouns), Word(kPlaces), Word(kDescriptions)});
    case 7: {  // words in no order at all
        std::string out;
        // At least one word, so the note is never empty.
        const long count = oRandom.Between(1, 6);
        const Words* classes[] = {&kVerbs, &kNouns, &kPlaces, &kDescriptions, &kOpenings, &kArticles};
        // Each place is a number 15 times in 100, otherwise a word from a list chosen afresh. The
        // bound in Below(6) must match the number of entries in classes.
        for (long i = 0; i < count; ++i)
            out += (out.empty() ? "" : " ") + (oRandom.Chance(150) ? Number() : Word(*classes[oRandom.Below(6)]));
        return out;
    }
    case 8: {  // the country
        static const Words au = {"AU", "AUS", "AUSTRALIA", "AUST"}, nz = {"NZ", "NEW ZEALAND", "NZL", "AOTEAROA"},
                           us = {"US", "USA", "UNITED STATES", "U.S.A.", "UNITED STATES OF AMERICA"};
        // Anything other than Au or Nz takes the United States list. Outside words are not used
        // here.
        return oRandom.Pick(eCountry == NoiseCountry::Au ? au : eCountry == NoiseCountry::Nz ? nz : us);
    }
    case 9:  // KINDLY LEAVE WITH NEIGHBOUR AT NO 14
        return join({Word(kOpenings), Word(kVerbs), "WITH", Word(kNouns), Word(kPlaces), "NO", Number()});
    case 10:  // a long note
        return join({Word(kOpenings), Word(kVerbs), Word(kArticles), Word(kNouns), Word(kPlaces), Word(kArticles),
                     Word(kDescriptions), Word(kNouns), maybe(500, Number()), maybe(500, Word(kDescriptions))});
    default:  // a person to see
        // The place and its noun form one optional part, so they are kept or dropped together.
        return join({Word(kVerbs), FirstName(), maybe(500, Word(kPlaces) + " " + Word(kNouns))});
    }
}

// Five equally likely forms: J SMITH, J A SMITH, JOHN A SMITH, DR JOHN SMITH and JOHN SMITH. The
// last name may itself be several words, so the word count does not tell the form.
std::string TypedLineNoise::Person() {
    switch (oRandom.Below(5)) {
    case 0: return std::string(1, static_cast<char>('A' + oRandom.Below(26))) + " " + LastName();
    case 1:
        return std::string(1, static_cast<char>('A' + oRandom.Below(26))) + " " +
               std::string(1, static_cast<char>('A' + oRandom.Below(26))) + " " + LastName();
    case 2: return FirstName() + " " + std::string(1, static_cast<char>('A' + oRandom.Below(26))) + " " + LastName();
    case 3: {
        static const Words titles = {"MR", "MRS", "MS", "DR", "MISS", "PROF"};
        return oRandom.Pick(titles) + " " + FirstName() + " " + LastName();
    }
    default: return FirstName() + " " + LastName();
    }
}

std::string TypedLineNoise::Company() {
    static const Words au = {"PTY LTD", "PTY. LTD.", "P/L", "LTD", "PTY LIMITED"}, nz = {"LTD", "LIMITED", "CO LTD"},
                       us = {"INC", "LLC", "CORP", "INC.", "CO", "LTD"};
    // The conditional yields one of the static lists itself, not a copy, so the reference stays
    // valid after this statement.
    const std::string& form = oRandom.Pick(eCountry == NoiseCountry::Au ? au : eCountry == NoiseCountry::Nz ? nz : us);
    // Both initials are drawn for every company though only the first form uses them. Moving them
    // into that case would shift the stream for the other forms.
    const std::string initial1(1, static_cast<char>('A' + oRandom.Below(26)));
    const std::string initial2(1, static_cast<char>('A' + oRandom.Below(26)));
    switch (oRandom.Below(4)) {
    case 0: return initial1 + " & " + initial2 + " " + oRandom.Pick(kTrades) + " " + form;
    case 1: return LastName() + " & " + LastName() + " " + form;
    // The only form that may lack a legal suffix, giving SMITH PLUMBING as well as SMITH PLUMBING
    // LTD.
    case 2: return LastName() + " " + oRandom.Pick(kTrades) + (oRandom.Chance(500) ? " " + form : "");
    // The only form that goes through Word(), and so the only one that can contain outside words.
    default: return Word(kDescriptions) + " " + Word(kNouns) + " " + oRandom.Pick(kTrades) + " " + form;
    }
}

std::string TypedLineNoise::Department() {
    static const Words forms = {"DEPT", "DEPARTMENT", "DEPT.", "DIVISION", "OFFICE", "TEAM", "SECTION"};
    return oRandom.Pick(kDepartments) + (oRandom.Chance(600) ? " " + oRandom.Pick(forms) : "");
}

// A marker followed by a department, a person in any form, or a plain first and last name. The
// department after a person is generated only when its chance of 30 in 100 succeeds, unlike the
// optional parts in Note().
std::string TypedLineNoise::AttentionLine() {
    static const Words words = {"ATTN", "ATTN:", "ATTENTION", "ATTENTION:", "C/O", "C/-", "CARE OF", "ATT", "FAO",
                                "FOR"};
    const std::string& word = oRandom.Pick(words);
    switch (oRandom.Below(3)) {
    case 0: return word + " " + Department();
    case 1: return word + " " + Person() + (oRandom.Chance(300) ? " " + Department() : "");
    default: return word + " " + FirstName() + " " + LastName();
    }
}

// One of six forms with equal chance. The combined ones are joined on a single line by a space.
std::string TypedLineNoise::Addressee() {
    switch (oRandom.Below(6)) {
    case 0: return Person();
    case 1: return Company();
    case 2: return Department() + " " + Company();
    case 3: return Person() + " " + Company();
    case 4: return Department();
    default: return AttentionLine();
    }
}

// Builds a number in a layout usual for the country, then puts a label before it half the time.
// Only the prefix and grouping follow the country; the remaining digits are random, so a number
// need not be one that could be assigned.
std::string TypedLineNoise::Phone() {
    std::string number;
    switch (eCountry) {
    case NoiseCountry::Au:
        switch (oRandom.Below(7)) {
        // A mobile number of ten digits: 12, 345 and 678 give 0412 345 678. The +61 form below
        // drops the leading 0 and the last form has no spaces.
        case 0: number = "04" + Digits(2) + " " + Digits(3) + " " + Digits(3); break;
        // The temporary vector lives until the end of the whole statement, so the reference Pick()
        // returns can still be read by to_string.
        case 1: number = "(0" + std::to_string(oRandom.Pick(std::vector<int>{2, 3, 7, 8})) + ") " + Digits(4) + " " + Digits(4); break;
        case 2: number = "0" + std::to_string(oRandom.Pick(std::vector<int>{2, 3, 7, 8})) + " " + Digits(4) + " " + Digits(4); break;
        case 3: number = "+61 4" + Digits(2) + " " + Digits(3) + " " + Digits(3); break;
        case 4: number = "+61 " + std::to_string(oRandom.Pick(std::vector<int>{2, 3, 7, 8})) + " " + Digits(4) + " " + Digits(4); break;
        case 5: number = "1300 " + Digits(3) + " " + Digits(3); break;
        default: number = "04" + Digits(8); break;
        }
        break;
    case NoiseCountry::Nz:
        switch (oRandom.Below(6)) {
        case 0: number = "02" + std::to_string(oRandom.Pick(std::vector<int>{1, 2, 7})) + " " + Digits(3) + " " + Digits(4); break;
        case 1: number = "(0" + std::to_string(oRandom.Pick(std::vector<int>{3, 4, 6, 7, 9})) + ") " + Digits(3) + " " + Digits(4); break;
        case 2: number = "0" + std::to_string(oRandom.Pick(std::vector<int>{3, 4, 6, 7, 9})) + " " + Digits(3) + " " + Digits(4); break;
        case 3: number = "+64 2" + std::to_string(oRandom.Pick(std::vector<int>{1, 2, 7})) + " " + Digits(3) + " " + Digits(4); break;
        case 4: number = "0800 " + Digits(3) + " " + Digits(3); break;
        default: number = "02" + std::to_string(oRandom.Pick(std::vector<int>{1, 2, 7})) + Digits(7); break;
        }
        break;
    case NoiseCountry::Us: {
        // Drawn before the layout is chosen, so the 1-800 form spends this draw too without
        // showing the area code.
        const std::string area = std::to_string(oRandom.Between(201, 989));
        switch (oRandom.Below(5)) {
        case 0: number = "(" + area + ") " + Digits(3) + "-" + Digits(4); break;
        case 1: number = area + "-" + Digits(3) + "-" + Digits(4); break;
        case 2: number = area + "." + Digits(3) + "." + Digits(4); break;
        case 3: number = "+1 " + area + " " + Digits(3) + " " + Digits(4); break;
        default: number = "1-800-" + Digits(3) + "-" + Digits(4); break;
        }
        break;
    }
    }
    static const Words labels = {"PH", "PH:", "PH.", "TEL", "TEL:", "MOB", "MOB:", "M:", "T:", "PHONE", "MOBILE:",
                                 "CELL", "CONTACT"};
    return oRandom.Chance(500) ? oRandom.Pick(labels) + " " + number : number;
}

std::string TypedLineNoise::Email() {
    std::string tld;
    switch (eCountry) {
    // The ending is copied into tld before the temporary list is destroyed; keeping a reference
    // instead would leave it dangling.
    case NoiseCountry::Au: tld = oRandom.Pick(Words{".COM.AU", ".NET.AU", ".COM", ".ORG.AU", ".EDU.AU"}); break;
    case NoiseCountry::Nz: tld = oRandom.Pick(Words{".CO.NZ", ".NET.NZ", ".COM", ".ORG.NZ", ".AC.NZ"}); break;
    case NoiseCountry::Us: tld = oRandom.Pick(Words{".COM", ".NET", ".ORG", ".US", ".EDU"}); break;
    }
    std::string first = FirstName(), last = LastName();
    // Goes through pointers so that the two strings themselves change: DE SILVA becomes DE_SILVA,
    // and the address stays free of spaces.
    for (std::string* s : {&first, &last})
        for (char& c : *s)
            if (c == ' ') c = '_';
    // Half are first.last, a quarter an initial with the last name and two digits (JSMITH42), and
    // a quarter the first name with one to four digits. Both names have been drawn by now,
    // whichever is used.
    const std::string user = oRandom.Chance(500) ? first + "." + last
                             : oRandom.Chance(500) ? first.substr(0, 1) + last + Digits(2)
                                                   : first + Digits(static_cast<int>(oRandom.Between(1, 4)));
    const std::string domain = oRandom.Chance(500) ? oRandom.Pick(kDomains) : Invented(2) + oRandom.Pick(kDomains);
    const std::string text = user + "@" + domain + tld;
    static const Words labels = {"EMAIL", "EMAIL:", "E:", "E-MAIL"};
    return oRandom.Chance(300) ? oRandom.Pick(labels) + " " + text : text;
}

std::string TypedLineNoise::Web() {
    std::string tld;
    switch (eCountry) {
    case NoiseCountry::Au: tld = oRandom.Pick(Words{".COM.AU", ".NET.AU", ".COM", ".ORG.AU"}); break;
    case NoiseCountry::Nz: tld = oRandom.Pick(Words{".CO.NZ", ".NZ", ".COM", ".ORG.NZ"}); break;
    case NoiseCountry::Us: tld = oRandom.Pick(Words{".COM", ".NET", ".ORG", ".US"}); break;
    }
    // The trade follows the name without a space, so SMITH and BAKERY give SMITHBAKERY.
    std::string name = LastName() + (oRandom.Chance(500) ? oRandom.Pick(kTrades) : "");
    // Each space or ampersand becomes its own hyphen: SMITH with "& CO" gives SMITH--CO.
    for (char& c : name)
        if (c == ' ' || c == '&') c = '-';
    static const Words starts = {"WWW.", "HTTP://WWW.", "HTTPS://", "", "HTTPS://WWW."};
    return oRandom.Pick(starts) + name + tld + (oRandom.Chance(200) ? "/CONTACT" : "");
}

// Two of the four cases share the phone, so half the results are phone numbers and a quarter each
// are e-mail and web addresses.
std::string TypedLineNoise::Contact() {
    switch (oRandom.Below(4)) {
    case 0:
    case 1: return Phone();
    case 2: return Email();
    default: return Web();
    }
}

std::string TypedLineNoise::TrailingMark() {
    // The bound comes from the array, so a mark added to kMarks is picked up without a change
    // here.
    return kMarks[oRandom.Below(static_cast<long>(std::size(kMarks)))];
}

// Returns a separator to put between two pieces of text. Some contain a line feed, so text joined
// with it may span several lines; the others are tabs, runs of two to five spaces, or a comma with
// uneven spacing.
std::string TypedLineNoise::Break() {
    switch (oRandom.Below(7)) {
    case 0: return "\n";
    case 1: return "\r\n";
    case 2: return "\t";
    case 3: return std::string(static_cast<size_t>(oRandom.Between(2, 5)), ' ');
    case 4: return " \t ";
    case 5: return ",\n";
    default: return " ,  ";
    }
}
