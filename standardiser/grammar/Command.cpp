/*
 * Gives operand and command types their printable names and answers which operand types may stand
 * where a string, an integer, a boolean or an assignment target is needed. The name lookups index
 * constant arrays by the type's number, so the order of those arrays has to follow the type
 * numbering. The type checks are plain switches and comparisons on the type, without looking at
 * the operand's value. The conversions to non-const change a type in place, which then changes
 * what the assignment check answers.
 */
#include "standardiser/grammar/Command.h"

namespace {

// A type's number is its position here, so 10 gives LITERAL. A name left out or put in the wrong
// place shifts every later one without a compile error.
const char* const kOperandNames[] = {
    "NONE",
    "OUTPUTFIELD",
    "VARIABLE",
    "NUMBER",
    "NUMERICVAR",
    "BOOLEAN_VAR",
    "BOOLEAN_CONST",
    "INPUT",
    "JUMP",
    "TABLE",
    "LITERAL",
    "POSITION",
    "FUNCTION",
    "VARIABLE_ARRAY",
    "OUTPUTFIELD_ARRAY",
    "GLOBALVAR",
    "TOLERANCE",
    "CONST_STRING_PARAM",
    "STRING_PARAM",
    "CONST_INT_PARAM",
    "INT_PARAM",
    "TABLE_PARAM",
    "ARRAY_PARAM",
    "SPECIAL_STRING",
    "VECTOR",
    "STRING_COMPARATOR",
    "SUB_GRAMMAR",
    "LITERAL_OR_NUMBER",
    "NO_RETURN",
};

// Position is the command's number, so 9 gives COPY. Number 0 has an empty name, the same answer
// as a number outside the table.
const char* const kCommandNames[] = {
    "",
    "ASSIGN",
    "SOUNDEX",
    "REVERSE_SOUNDEX",
    "NYSIIS",
    "MID",
    "LEFT",
    "RIGHT",
    "END",
    "COPY",
    "UPPERCASE",
    "STRING_TO_INT",
    "INT_TO_STRING",
    "CONCAT",
    "CONCAT3",
    "CONCAT_WITH_SPACE",
    "CONCAT_WITH_SPACE3",
    "IF_EQUAL",
    "IF_LESS",
    "IF_NOT_EQUAL",
    "IF_NOT_LESS",
    "IF_SAME",
    "IF_BEFORE",
    "IF_NOT_SAME",
    "IF_NOT_BEFORE",
    "SKIPELSE",
    "STRING_LENGTH",
    "LOOKUP",
    "LOOKUP_IN",
    "LOOKUP_ALL",
    "RTRIM",
    "LTRIM",
    "STRIP",
    "REPLACE",
    "SUB_INPUT",
    "POS_IN_STRING",
    "REV_POS_IN_STRING",
    "WHILE_NOT_ZERO",
    "ADD",
    "SUBTRACT",
    "MULTIPLY",
    "DIV",
    "MOD",
    "AND",
    "OR",
    "XOR",
    "NOT",
    "AND_NOT",
    "OR_NOT",
    "XOR_NOT",
    "SHIFTLEFT",
    "SHIFTRIGHT",
    "LOWERCASE",
    "TITLECASE",
    "TITLECASE2",
    "CALL",
    "MAKE_DELIMITED",
    "READ_DELIMITED",
    "SUB_INPUT_FOUND",
    "ORDER_FOUND",
    "TOKEN_POSITION",
    "TOKEN_LENGTH",
    "SUB_GRAMMAR_CALL",
    "STRING_REMOVE",
    "TABLE_REMOVE",
    "TRIM",
    "INNERTRIM",
    "END_LOOP",
    "FOR",
    "DEBUGOUT",
    "METAPHONE",
    "LAT_LONG_DIST",
    "PAD_TCASE",
    "SUBROUTINE_CALL",
    "MORE_PARAMETERS",
    "DEBUGOUT_NUMERIC",
    "STRING_DELETE",
    "STRING_INSERT",
    "STRING_REPLACE",
    "SIZEOF",
    "BOOL_ASSIGN",
    "BOOL_ASSIGN_NOT",
    "IF_BOOL_EQUAL",
    "IF_BOOL_NOT_EQUAL",
    "IF_TRUE",
    "IF_FALSE",
    "SET_VECTOR_ELEM",
    "GET_VECTOR_ELEM",
    "VECTOR_LENGTH",
    "VECTOR_JOIN",
    "VECTOR_SPLIT",
    "FOR_EACH",
    "STRING_COMPARE",
    "SUB_GRAMMAR_CALL_VECTOR",
    "BREAK",
    "CONTINUE",
    "SET_PARAMETER",
    "REMOVE_ACCENTS",
    "SLEEP",
    "ASC",
    "CHR",
    "WORD_INSTR",
    "WORD_TABLE_REMOVE",
};

}  // namespace

// The last value picks one meaning within the operand type, so DATE and TIME share a type and
// differ by 0 and 1. The size is written out: a ninth entry will not compile until it is raised.
const ReservedWord ReservedWords[8] = {
    {"TRUE", Operand::BOOLEAN_CONST, 1},
    {"FALSE", Operand::BOOLEAN_CONST, 0},
    {"DATE", Operand::SPECIAL_STRING, 0},
    {"TIME", Operand::SPECIAL_STRING, 1},
    {"JARO", Operand::STRING_COMPARATOR, 0},
    {"JARO_WINKLER", Operand::STRING_COMPARATOR, 1},
    {"LEVENSHTEIN", Operand::STRING_COMPARATOR, 2},
    {"LEVENSHTEIN_100", Operand::STRING_COMPARATOR, 3},
};

// Single string values only: arrays and vectors fall to the default, as does any type that is not
// listed.
bool Operand::IsString() const {
    switch (iType) {
        case OUTPUTFIELD:
        case VARIABLE:
        case INPUT:
        case LITERAL:
        case GLOBALVAR:
        case CONST_STRING_PARAM:
        case STRING_PARAM:
        case SPECIAL_STRING:
            return true;
        default:
            return false;
    }
}

// LITERAL_OR_NUMBER counts as an integer here and is not accepted by IsString.
bool Operand::IsInteger() const {
    switch (iType) {
        case NUMBER:
        case NUMERICVAR:
        case CONST_INT_PARAM:
        case INT_PARAM:
        case LITERAL_OR_NUMBER:
            return true;
        default:
            return false;
    }
}

bool Operand::IsBoolean() const {
    return iType == BOOLEAN_VAR || iType == BOOLEAN_CONST;
}

// Constants and const parameters are refused, while their non-const counterparts are accepted.
// INPUT is assignable too, so commands may change the input text.
bool Operand::IsLValue(const Type& type) {
    switch (type) {
        case OUTPUTFIELD:
        case VARIABLE:
        case NUMERICVAR:
        case BOOLEAN_VAR:
        case INPUT:
        case VARIABLE_ARRAY:
        case OUTPUTFIELD_ARRAY:
        case GLOBALVAR:
        case STRING_PARAM:
        case INT_PARAM:
        case VECTOR:
            return true;
        default:
            return false;
    }
}

bool Operand::IsGlobal(const Type& type) {
    return type == GLOBALVAR;
}

// Turns a const parameter, which IsLValue refuses, into one it accepts. Other types stay as they
// are, so a second call changes nothing.
void Operand::MakeRefNonConst() {
    if (iType == CONST_STRING_PARAM)
        iType = STRING_PARAM;
    else if (iType == CONST_INT_PARAM)
        iType = INT_PARAM;
}

// Both ends are checked because the number is used directly as an index. The result is a constant
// string that the caller must not free, and it is never null.
const char* OperandTypeName(int type) {
    if (type < 0 || type >= static_cast<int>(sizeof(kOperandNames) / sizeof(kOperandNames[0]))) return "";
    return kOperandNames[type];
}

const char* CommandTypeName(int type) {
    if (type < 0 || type >= static_cast<int>(sizeof(kCommandNames) / sizeof(kCommandNames[0]))) return "";
    return kCommandNames[type];
}

void Command::Clear() {
    iType = CMD_NONE;
    // Fresh operands replace the old ones, so a command that is reused carries nothing over from
    // its earlier use.
    for (Operand& o : aOperands) o = Operand();
    iLine = 0;
}

// Does for a declared parameter what MakeRefNonConst does for an operand; the two use separate
// type numberings, so each needs its own mapping.
void SubroutineParameter::MakeNonConst() {
    if (iType == kConstString)
        iType = kString;
    else if (iType == kConstNumeric)
        iType = kNumeric;
}
