#pragma once

// The compiled form of statements: one flat list of commands, each with a
// command type and four operands, and the subroutine records.

#include <string>
#include <vector>

#include "standardiser/grammar/Declarations.h"

struct Operand {
    enum Type : int {
        NONE = 0,
        OUTPUTFIELD = 1,
        VARIABLE = 2,
        NUMBER = 3,
        NUMERICVAR = 4,
        BOOLEAN_VAR = 5,
        BOOLEAN_CONST = 6,
        INPUT = 7,
        JUMP = 8,
        TABLE = 9,
        LITERAL = 10,
        POSITION = 11,
        FUNCTION = 12,
        VARIABLE_ARRAY = 13,
        OUTPUTFIELD_ARRAY = 14,
        GLOBALVAR = 15,
        TOLERANCE = 16,
        CONST_STRING_PARAM = 17,
        STRING_PARAM = 18,
        CONST_INT_PARAM = 19,
        INT_PARAM = 20,
        TABLE_PARAM = 21,
        ARRAY_PARAM = 22,
        SPECIAL_STRING = 23,
        VECTOR = 24,
        STRING_COMPARATOR = 25,
        SUB_GRAMMAR = 26,
        LITERAL_OR_NUMBER = 27,
        NO_RETURN = 28,
    };

    Type iType = NONE;
    int iValue = -1;

    Operand() = default;
    Operand(Type type, int value) : iType(type), iValue(value) {}

    bool IsString() const;
    bool IsInteger() const;
    bool IsBoolean() const;
    static bool IsLValue(const Type& type);
    static bool IsReference(const Type& type) { return type >= CONST_STRING_PARAM && type <= ARRAY_PARAM; }
    static bool IsGlobal(const Type& type);
    // CONST_STRING_PARAM becomes STRING_PARAM and CONST_INT_PARAM INT_PARAM.
    void MakeRefNonConst();

    bool operator==(const Operand& other) const { return iType == other.iType && iValue == other.iValue; }
};

// The name that listings print for an operand type ("" when out of range).
const char* OperandTypeName(int type);

enum CommandType : int {
    CMD_NONE = 0,
    ASSIGN = 1,
    SOUNDEX = 2,
    REVERSE_SOUNDEX = 3,
    NYSIIS = 4,
    MID = 5,
    LEFT = 6,
    RIGHT = 7,
    END = 8,
    COPY = 9,
    UPPERCASE = 10,
    STRING_TO_INT = 11,
    INT_TO_STRING = 12,
    CONCAT = 13,
    CONCAT3 = 14,
    CONCAT_WITH_SPACE = 15,
    CONCAT_WITH_SPACE3 = 16,
    IF_EQUAL = 17,
    IF_LESS = 18,
    IF_NOT_EQUAL = 19,
    IF_NOT_LESS = 20,
    IF_SAME = 21,
    IF_BEFORE = 22,
    IF_NOT_SAME = 23,
    IF_NOT_BEFORE = 24,
    SKIPELSE = 25,
    STRING_LENGTH = 26,
    LOOKUP = 27,
    LOOKUP_IN = 28,
    LOOKUP_ALL = 29,
    RTRIM = 30,
    LTRIM = 31,
    STRIP = 32,
    REPLACE = 33,
    SUB_INPUT = 34,
    POS_IN_STRING = 35,
    REV_POS_IN_STRING = 36,
    WHILE_NOT_ZERO = 37,
    ADD = 38,
    SUBTRACT = 39,
    MULTIPLY = 40,
    DIV = 41,
    MOD = 42,
    AND = 43,
    OR = 44,
    XOR = 45,
    NOT = 46,
    AND_NOT = 47,
    OR_NOT = 48,
    XOR_NOT = 49,
    SHIFTLEFT = 50,
    SHIFTRIGHT = 51,
    LOWERCASE = 52,
    TITLECASE = 53,
    TITLECASE2 = 54,
    CALL = 55,
    MAKE_DELIMITED = 56,
    READ_DELIMITED = 57,
    SUB_INPUT_FOUND = 58,
    ORDER_FOUND = 59,
    TOKEN_POSITION = 60,
    TOKEN_LENGTH = 61,
    SUB_GRAMMAR_CALL = 62,
    STRING_REMOVE = 63,
    TABLE_REMOVE = 64,
    TRIM = 65,
    INNERTRIM = 66,
    END_LOOP = 67,
    FOR = 68,
    DEBUGOUT = 69,
    METAPHONE = 70,
    LAT_LONG_DIST = 71,
    PAD_TCASE = 72,
    SUBROUTINE_CALL = 73,
    MORE_PARAMETERS = 74,
    DEBUGOUT_NUMERIC = 75,
    STRING_DELETE = 76,
    STRING_INSERT = 77,
    STRING_REPLACE = 78,
    SIZEOF = 79,
    BOOL_ASSIGN = 80,
    BOOL_ASSIGN_NOT = 81,
    IF_BOOL_EQUAL = 82,
    IF_BOOL_NOT_EQUAL = 83,
    IF_TRUE = 84,
    IF_FALSE = 85,
    SET_VECTOR_ELEM = 86,
    GET_VECTOR_ELEM = 87,
    VECTOR_LENGTH = 88,
    VECTOR_JOIN = 89,
    VECTOR_SPLIT = 90,
    FOR_EACH = 91,
    STRING_COMPARE = 92,
    SUB_GRAMMAR_CALL_VECTOR = 93,
    BREAK = 94,
    CONTINUE = 95,
    SET_PARAMETER = 96,
    REMOVE_ACCENTS = 97,
    SLEEP = 98,
    ASC = 99,
    CHR = 100,
    WORD_INSTR = 101,
    WORD_TABLE_REMOVE = 102,
};

// The name that listings print for a command type ("" for 0 and out of range).
const char* CommandTypeName(int type);

struct Command {
    CommandType iType = CMD_NONE;
    Operand aOperands[4];
    int iLine = 0;  // line of the grammar file; 0 for the END that closes a block

    Command() = default;
    Command(CommandType type, int line, const Operand& o0 = Operand(), const Operand& o1 = Operand(),
            const Operand& o2 = Operand(), const Operand& o3 = Operand())
        : iType(type), aOperands{o0, o1, o2, o3}, iLine(line) {}

    void Clear();
};

struct SubroutineParameter {
    enum Kind : int {
        kConstString = 0,   // string, read only
        kString = 1,        // string, assigned in the body
        kConstNumeric = 2,  // "NUMERIC", read only
        kNumeric = 3,       // numeric, assigned in the body
        kTable = 4,         // "TABLE"
        kArray = 5,         // "ARRAY"
    };

    char sName[kGrammarNameSize] = {};
    int iType = 0;

    // 0 becomes 1 and 2 becomes 3; the others stay.
    void MakeNonConst();
};

struct Subroutine {
    char sName[kGrammarNameSize] = {};
    int iStart = 0;  // first command of the body
    std::vector<SubroutineParameter> vParameters;
};

// The trace line of one command as the interpreter prints it: the command
// as a source-like statement with its operands' names, and their values.
// names and values are indexed like the operands (0 the destination); empty
// texts stand for operands without a name or value. before is set when the
// line is written before a call is made. The text is empty for commands that
// print nothing.
std::string DebugCommandText(const Command& command, const std::string (&names)[4],
                             const std::wstring (&values)[4], bool before);
// Prints that text on standard output.
void DebugOutputCommand(const Command& command, const std::string (&names)[4],
                        const std::wstring (&values)[4], bool before);

// The reserved operand words ("TRUE", "FALSE", "DATE", "TIME", "JARO",
// "JARO_WINKLER", "LEVENSHTEIN", "LEVENSHTEIN_100").
struct ReservedWord {
    std::string sWord;
    Operand::Type iType;
    int iValue;
};
extern const ReservedWord ReservedWords[8];
