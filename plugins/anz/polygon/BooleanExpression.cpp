// Filter conditions: reading (a recursive descent bounded in depth and length;
// a failure leaves the reading position where it stopped) and evaluation.

#include "plugins/anz/polygon/BooleanExpression.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Turns a filter text into a tree of binary nodes and evaluates that tree over one record.
// ReadExpression resets the root and runs ReadExpression_, which reads operand, operator, operand;
// ReadOperand calls back into it for a parenthesis, all of them moving one shared position. A
// failure returns a code and leaves that position where reading stopped, which is the number
// ReadExpression reports. Field names become 1-based positions while reading, so a record must
// hold its fields in the order of the names list. CalculateExpression_ then walks the tree without
// changing it.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsNameChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// Takes a length because a name inside the condition text does not end in a zero byte.
bool EqualNoCase(const char* a, size_t n, const std::string& b) {
    if (b.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// Case-blind, in byte order of the lowered bytes.
int CompareTexts(const char* a, size_t an, const char* b, size_t bn) {
    // The common prefix decides first; if it is equal, the shorter text sorts first, so "ab" comes
    // before "abc".
    const size_t n = an < bn ? an : bn;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes above 127 sort after ASCII whether or not plain char is signed.
        const unsigned char x = static_cast<unsigned char>(Lower(a[i]));
        const unsigned char y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

void SkipBlanks(const char*& at) {
    while (*at == ' ')
        ++at;
}

// The word (any case) and one space.
bool TakeWord(const char*& at, const char* word) {
    size_t n = std::strlen(word);
    // The terminating zero differs from every letter, so a text shorter than the word ends the
    // loop before anything behind it is read.
    for (size_t i = 0; i < n; ++i)
        if (Lower(at[i]) != Lower(word[i]))
            return false;
    // The space is part of the word: "AND(" and "ANDY" are both refused, and the position has not
    // moved, so the next word can be tried.
    if (at[n] != ' ')
        return false;
    at += n + 1;
    return true;
}

// The leading integer of a text as C atoi reads it, without overflow.
long long LeadingInteger(const char* text, size_t n) {
    // A field inside a delimited record is followed by the delimiter, not by a zero byte, so the
    // number is read from a copy. "10abc" gives 10; a text without a leading number gives 0.
    std::string copy(text, n);
    errno = 0;
    long long v = std::strtoll(copy.c_str(), nullptr, 10);
    // strtoll stops at the limits of long long; these bounds narrow that to 32 bits, so
    // "3000000000" counts as 2147483647.
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return v;
}

// Works on a terminated copy like LeadingInteger but keeps the fraction: "2.4999" stays below 2.5,
// and a text without a number gives 0.
double LeadingReal(const char* text, size_t n) {
    std::string copy(text, n);
    return std::strtod(copy.c_str(), nullptr);
}

// strtod reads the field text "nan" as a NaN, for which all three tests fail. The result 1 then
// makes <>, > and >= hold and =, < and <= fail.
template <class T>
int CompareNumbers(T a, T b) {
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    return 1;  // unordered reals compare as greater
}

// The text of field n (1-based) of a record.
struct FieldText {
    // Borrowed from the record or the field list and bounded by length, not by a zero byte. The
    // default is an empty text, so a field that is absent compares equal to ''.
    const char* text = "";
    size_t length = 0;
};

FieldText FieldOf(const RecordWithDelimiter& record, int n) {
    FieldText out;
    if (n < 1 || !record.text)
        return out;
    const char* at = record.text;
    // Steps over n - 1 delimiters. In "a||c" field 2 starts at the second bar and has length 0; in
    // "a|b" field 3 finds no second delimiter and stays empty.
    for (int i = 1; i < n; ++i) {
        const char* next = std::strchr(at, record.delimiter);
        // With delimiter 0, strchr finds the terminating zero instead of returning null; the
        // second test keeps the walk from stepping past the end of the text.
        if (!next || record.delimiter == 0)
            return out;
        at = next + 1;
    }
    // Delimiter 0 makes the whole text field 1.
    const char* end = record.delimiter ? std::strchr(at, record.delimiter) : nullptr;
    out.text = at;
    out.length = end ? static_cast<size_t>(end - at) : std::strlen(at);
    return out;
}

// Positions past the end of the list give the same empty text as in a delimited record, so a
// condition has one result for both forms.
FieldText FieldOf(const std::vector<std::string>& fields, int n) {
    FieldText out;
    if (n < 1 || static_cast<size_t>(n) > fields.size())
        return out;
    out.text = fields[static_cast<size_t>(n) - 1].c_str();
    out.length = fields[static_cast<size_t>(n) - 1].size();
    return out;
}

bool IsTextLike(int kind) {
    return kind == BooleanExpression::Operand::TextLiteral || kind == BooleanExpression::Operand::Field;
}

}  // namespace

// For "Brisbane" and "br%ne", "br" matches directly, then "%" is noted at "i". Each mismatch
// lengthens its run by one character until "ne" fits at the end.
bool LikeMatch(const char* text, const char* pattern) {
    // Greedy with one backtrack point for the last "%": linear in practice,
    // never exponential.
    const char* star = nullptr;
    // Where the run taken by the last "%" ends at present.
    const char* resume = nullptr;
    while (*text) {
        // Tested before the literal comparison, so that a "%" in the text cannot use up the
        // wildcard as an ordinary character.
        if (*pattern == '%') {
            star = pattern++;
            resume = text;
        } else if (*pattern && (*pattern == '_' || Lower(*pattern) == Lower(*text))) {
            ++pattern;
            ++text;
        } else if (star) {
            // Only the last "%" is retried: whatever an earlier one could still take, the later
            // one can take as well.
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, and only "%" can match nothing: "br%" matches "br", while "_" does not
    // match an empty text.
    while (*pattern == '%')
        ++pattern;
    return *pattern == 0;
}

// ---------------------------------------------------------------------------
// Operands

BooleanExpression::Operand::Operand(const Operand& other) {
    *this = other;
}

// Each operand owns its sub-expression. Copying the child runs this operator again for the child's
// operands, so the whole tree below is duplicated.
BooleanExpression::Operand& BooleanExpression::Operand::operator=(const Operand& other) {
    if (this == &other)
        return *this;
    // The copy is made before this operand changes, so an allocation that throws here leaves the
    // old value in place.
    BooleanExpression* copy = nullptr;
    if (other.pSub)
        copy = new BooleanExpression(*other.pSub);
    delete pSub;
    pSub = copy;
    iKind = other.iKind;
    sText = other.sText;
    iValue = other.iValue;
    dValue = other.dValue;
    iField = other.iField;
    return *this;
}

BooleanExpression::Operand::~Operand() {
    delete pSub;
}

// Restores the default state and frees the whole tree below, which lets one operand be read into
// repeatedly.
void BooleanExpression::Operand::Clear() {
    iKind = None;
    sText.clear();
    iValue = 0;
    dValue = 0;
    iField = 0;
    delete pSub;
    pSub = nullptr;
}

int BooleanExpression::Operand::Assign(const BooleanExpression& expression) {
    BooleanExpression* copy = new (std::nothrow) BooleanExpression;
    if (!copy)
        return ERR_EXPRESSION_OUT_OF_MEMORY;
    *copy = expression;
    // Comes after the copy, because expression may itself lie inside the tree that is freed here.
    Clear();
    pSub = copy;
    iKind = SubExpression;
    return 0;
}

// On success the position is behind the operand and its trailing blanks. On failure the operand
// may hold a partly read tree, which it still owns and frees.
int BooleanExpression::Operand::ReadOperand(const char*& at, const std::vector<std::string>& names, int depth) {
    Clear();
    SkipBlanks(at);
    const char c = *at;
    if (c == '"' || c == '\'') {
        // There is no escape character: the text ends at the next quote of the same kind, so a
        // text holding one kind is written in the other.
        const char* close = std::strchr(at + 1, c);
        if (!close)
            return ERR_EXPRESSION_UNKNOWN_OPERAND;
        sText.assign(at + 1, close);
        iKind = TextLiteral;
        at = close + 1;
    } else if (c == '(') {
        // The outermost parenthesis is read at depth 0, so 64 may be open at once. The 65th is
        // refused before the position moves past it.
        if (depth >= kMaxDepth)
            return ERR_EXPRESSION_SYNTAX_ERROR;
        pSub = new (std::nothrow) BooleanExpression;
        if (!pSub)
            return ERR_EXPRESSION_OUT_OF_MEMORY;
        iKind = SubExpression;
        ++at;
        if (int rc = pSub->ReadExpression_(at, names, depth + 1))
            return rc;
        if (*at != ')')
            return ERR_EXPRESSION_MISSING_CLOSING_PARENTHESIS;
        ++at;
    } else if (IsLetter(c) || c == '_') {
        const char* end = at;
        while (IsNameChar(*end))
            ++end;
        // A dot belongs to the name only when a name character follows, and just one dot is taken:
        // "Q.B" is looked up as a whole.
        if (*end == '.' && IsNameChar(end[1])) {
            ++end;
            while (IsNameChar(*end))
                ++end;
        }
        const size_t n = static_cast<size_t>(end - at);
        int taken = 0;
        // An exact entry ends the search at once, even after a match behind a dot: "F" against
        // "G1.F", "F" gives field 2. Against "G1.F", "G2.F" it is ambiguous.
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& entry = names[i];
            if (EqualNoCase(at, n, entry)) {
                taken = static_cast<int>(i + 1);
                break;
            }
            const size_t dot = entry.find('.');
            if (dot != std::string::npos && EqualNoCase(at, n, entry.substr(dot + 1))) {
                if (taken)
                    return ERR_EXPRESSION_AMBIGUOUS_FIELD_NAME;
                taken = static_cast<int>(i + 1);
            }
        }
        // The position is still at the start of the name, which is what the reported number points
        // to.
        if (!taken)
            return ERR_EXPRESSION_UNKNOWN_FIELD_NAME;
        iField = taken;
        iKind = Field;
        at = end;
    } else {
        char* integerEnd = nullptr;
        char* realEnd = nullptr;
        const long long integer = std::strtoll(at, &integerEnd, 10);
        const double real = std::strtod(at, &realEnd);
        // Both readers start at the same place and the longer reading wins. For "12.5" strtoll
        // stops after "12" and strtod after "12.5", so it is a real; for "12" they stop together
        // and it is an integer.
        if (realEnd > integerEnd) {
            iKind = RealLiteral;
            dValue = real;
            sText.assign(at, static_cast<size_t>(realEnd - at));
            at = realEnd;
        } else if (integerEnd > at) {
            iKind = IntegerLiteral;
            iValue = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(integer)));
            sText.assign(at, static_cast<size_t>(integerEnd - at));
            at = integerEnd;
        } else {
            return ERR_EXPRESSION_UNKNOWN_OPERAND;
        }
    }
    SkipBlanks(at);
    return 0;
}

// ---------------------------------------------------------------------------
// Reading

int BooleanExpression::ReadOperator(const char*& at) {
    // The words are tried first and need a space behind them; the symbols do not, so "A==1" reads
    // without blanks.
    SkipBlanks(at);
    if (TakeWord(at, "AND"))
        iOperator = And;
    else if (TakeWord(at, "OR"))
        iOperator = Or;
    else if (TakeWord(at, "LIKE"))
        iOperator = Like;
    else if (at[0] == '=') {
        iOperator = Equal;
        at += at[1] == '=' ? 2 : 1;
    } else if ((at[0] == '!' && at[1] == '=') || (at[0] == '<' && at[1] == '>')) {
        iOperator = NotEqual;
        at += 2;
    } else if (at[0] == '<') {
        // The second character is looked at first, otherwise "<=" would be taken as "<" and leave
        // "=" for the operand.
        iOperator = at[1] == '=' ? LessOrEqual : Less;
        at += at[1] == '=' ? 2 : 1;
    } else if (at[0] == '>') {
        iOperator = at[1] == '=' ? GreaterOrEqual : Greater;
        at += at[1] == '=' ? 2 : 1;
    } else {
        return ERR_EXPRESSION_UNKNOWN_OPERATOR;
    }
    return 0;
}

// Reads one comparison or join and at most one chained AND or OR. A second chained operator is
// left unread: the caller then reports a syntax error, or a missing parenthesis when inside one.
int BooleanExpression::ReadExpression_(const char*& at, const std::vector<std::string>& names, int depth) {
    if (int rc = left.ReadOperand(at, names, depth))
        return rc;
    SkipBlanks(at);
    const char* operatorAt = at;
    if (int rc = ReadOperator(at))
        return rc;
    if (int rc = right.ReadOperand(at, names, depth))
        return rc;
    const bool joins = iOperator == And || iOperator == Or;
    const bool subs = left.iKind == Operand::SubExpression && right.iKind == Operand::SubExpression;
    const bool noSubs = left.iKind != Operand::SubExpression && right.iKind != Operand::SubExpression;
    // AND and OR need a sub-expression on both sides, the value operators on neither. This is
    // known only after the right operand is read, so the position goes back to the operator: "A
    // AND B" reports 3.
    if (joins ? !subs : !noSubs) {
        at = operatorAt;
        return ERR_EXPRESSION_INCOMPATIBLE_OPERAND;
    }
    SkipBlanks(at);
    const char* chainAt = at;
    int chained = -1;
    if (TakeWord(at, "AND"))
        chained = And;
    else if (TakeWord(at, "OR"))
        chained = Or;
    if (chained < 0)
        return 0;
    // What is read so far becomes the left operand of the chained operator.
    BooleanExpression* first = new (std::nothrow) BooleanExpression;
    if (!first) {
        at = chainAt;
        return ERR_EXPRESSION_OUT_OF_MEMORY;
    }
    first->iOperator = iOperator;
    // The new node starts empty, so the swaps hand it the operands and leave this node's own ones
    // empty for reuse.
    std::swap(first->left, left);
    std::swap(first->right, right);
    left.Clear();
    right.Clear();
    // For "A = 1 AND (B = 2)" this node turns into the AND, with "A = 1" as its left child and the
    // parenthesis still to be read as its right.
    left.iKind = Operand::SubExpression;
    left.pSub = first;
    iOperator = chained;
    // The chained operand is taken as it is: one that is no parenthesised
    // expression is read, and counts as false when evaluated.
    return right.ReadOperand(at, names, depth);
}

// The tree is meant for evaluation only after a return of 0; after a failure it may be partly
// filled.
int BooleanExpression::ReadExpression(const char* text, const std::vector<std::string>& names, char* error,
                                      unsigned long size) {
    left.Clear();
    right.Clear();
    iOperator = -1;
    if (!text)
        text = "";
    const char* at = text;
    int rc = 0;
    const size_t length = std::strlen(text);
    // Refused before any reading, with the position set just behind the longest permitted text, so
    // 4097 is reported.
    if (length > kMaxLength) {
        at = text + kMaxLength;
        rc = ERR_EXPRESSION_SYNTAX_ERROR;
    } else {
        rc = ReadExpression_(at, names, 0);
        // ReadExpression_ stops at the first thing it cannot use; anything left over, such as the
        // ")" in "A = 1)", is an error only at the outermost level.
        if (rc == 0 && *at)
            rc = ERR_EXPRESSION_SYNTAX_ERROR;
    }
    if (rc && error && size > 32)
        std::snprintf(error, size, "at position %d", static_cast<int>(at - text) + 1);
    return rc;
}

// ---------------------------------------------------------------------------
// Evaluation

template <class Record>
bool BooleanExpression::CalculateExpression_(const Record& record) const {
    // The right side is evaluated only when the left side holds. A side that is no sub-expression
    // counts as false, which is what a chained plain operand relies on.
    if (iOperator == And) {
        if (left.iKind != Operand::SubExpression || !left.pSub->CalculateExpression_(record))
            return false;
        return right.iKind == Operand::SubExpression && right.pSub->CalculateExpression_(record);
    }
    if (iOperator == Or) {
        if (left.iKind == Operand::SubExpression && left.pSub->CalculateExpression_(record))
            return true;
        return right.iKind == Operand::SubExpression && right.pSub->CalculateExpression_(record);
    }
    auto textOf = [&](const Operand& o) {
        if (o.iKind == Operand::Field)
            return FieldOf(record, o.iField);
        // Number literals keep their written text, so LIKE can use them too: 12 LIKE '1%' holds.
        FieldText t;
        t.text = o.sText.c_str();
        t.length = o.sText.size();
        return t;
    };
    const Operand& a = left;
    const Operand& b = right;
    if (iOperator == Like) {
        if (a.iKind == Operand::None || b.iKind == Operand::None || a.iKind == Operand::SubExpression ||
            b.iKind == Operand::SubExpression)
            return false;
        const FieldText x = textOf(a), y = textOf(b);
        // LikeMatch needs terminated texts, and a field slice is not one. The pattern may come
        // from a field as well as from a literal.
        return LikeMatch(std::string(x.text, x.length).c_str(), std::string(y.text, y.length).c_str());
    }
    int cmp = 0;
    // The kinds of the operands choose the comparison. Two fields compare as texts even when both
    // hold digits, so "10" is less than "9"; a number literal on one side turns the other into a
    // number.
    if (IsTextLike(a.iKind)) {
        const FieldText x = textOf(a);
        if (IsTextLike(b.iKind)) {
            const FieldText y = textOf(b);
            cmp = CompareTexts(x.text, x.length, y.text, y.length);
        } else if (b.iKind == Operand::IntegerLiteral) {
            // An integer literal sees only the integer part of the text: "2.9" equals 2 but is
            // greater than 2.0.
            cmp = CompareNumbers<long long>(LeadingInteger(x.text, x.length), b.iValue);
        } else if (b.iKind == Operand::RealLiteral) {
            cmp = CompareNumbers<double>(LeadingReal(x.text, x.length), b.dValue);
        } else {
            return false;
        }
    } else if (a.iKind == Operand::IntegerLiteral) {
        // The same conversions with the sides exchanged; cmp keeps the order left against right,
        // so "2 < A" needs no special case.
        if (IsTextLike(b.iKind)) {
            const FieldText y = textOf(b);
            cmp = CompareNumbers<long long>(a.iValue, LeadingInteger(y.text, y.length));
        } else if (b.iKind == Operand::IntegerLiteral) {
            cmp = CompareNumbers<long long>(a.iValue, b.iValue);
        } else if (b.iKind == Operand::RealLiteral) {
            cmp = CompareNumbers<double>(static_cast<double>(a.iValue), b.dValue);
        } else {
            return false;
        }
    } else if (a.iKind == Operand::RealLiteral) {
        if (IsTextLike(b.iKind)) {
            const FieldText y = textOf(b);
            cmp = CompareNumbers<double>(a.dValue, LeadingReal(y.text, y.length));
        } else if (b.iKind == Operand::IntegerLiteral) {
            cmp = CompareNumbers<double>(a.dValue, static_cast<double>(b.iValue));
        } else if (b.iKind == Operand::RealLiteral) {
            cmp = CompareNumbers<double>(a.dValue, b.dValue);
        } else {
            return false;
        }
    } else {
        return false;
    }
    switch (iOperator) {
    case Equal:
        return cmp == 0;
    case NotEqual:
        return cmp != 0;
    case Less:
        return cmp < 0;
    case Greater:
        return cmp > 0;
    case LessOrEqual:
        return cmp <= 0;
    case GreaterOrEqual:
        return cmp >= 0;
    default:
        return false;
    }
}

// The template's body is in this source file, so other sources can link only against these two
// forms. A further record type needs its own FieldOf and a line here.
template bool BooleanExpression::CalculateExpression_(const RecordWithDelimiter&) const;
template bool BooleanExpression::CalculateExpression_(const std::vector<std::string>&) const;

bool BooleanExpression::CalculateExpression(const char* record, char delimiter) const {
    // A null record counts as an empty text, in which every field is empty.
    return CalculateExpression_(RecordWithDelimiter(record ? record : "", delimiter));
}

bool BooleanExpression::CalculateExpression(const std::vector<std::string>& fields) const {
    return CalculateExpression_(fields);
}
