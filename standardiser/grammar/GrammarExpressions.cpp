// The expression compiler: operands, operators, parentheses and calls of
// built-in, library and sub-grammar functions are read onto a work stack and
// reduced by precedence into commands that write temporaries.

#include <climits>
#include <cstdio>
#include <string>

#include "standardiser/grammar/Expression.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

constexpr int S = kValueString;
constexpr int I = kValueInteger;
constexpr int T = kValueTable;
constexpr int A = kValueStringArray;
constexpr int R = kValueTolerance;
constexpr int V = kValueVector;
constexpr int C = kValueComparator;
constexpr int N = kValueNone;

// The stand-ins for left-out parameters: a number, a literal text, a
// tolerance rule, or the reader's default title-case mode.
struct DefaultArgument {
    CommandType iCommand;
    int iPosition;
    char cKind;  // 'N' number, 'L' literal, 'T' tolerance rule, 'C' title-case mode
    int iValue;
    const wchar_t* sText;
};

const DefaultArgument kDefaults[] = {
    {SOUNDEX, 2, 'N', 4, nullptr},
    {REVERSE_SOUNDEX, 2, 'N', 4, nullptr},
    {NYSIIS, 2, 'N', 8, nullptr},
    {MID, 3, 'N', INT_MAX, nullptr},
    {STRING_TO_INT, 2, 'N', 0, nullptr},
    {STRING_TO_INT, 3, 'N', 10, nullptr},
    {LOOKUP, 3, 'T', 0, nullptr},
    {LOOKUP_ALL, 3, 'T', 0, nullptr},
    {RTRIM, 2, 'L', 0, L" "},
    {LTRIM, 2, 'L', 0, L" "},
    {STRIP, 2, 'L', 0, L" "},
    {REPLACE, 3, 'L', 0, L" "},
    {SUB_INPUT, 2, 'N', 20, nullptr},
    {POS_IN_STRING, 3, 'N', 1, nullptr},
    {REV_POS_IN_STRING, 3, 'N', -1, nullptr},
    {TITLECASE, 2, 'C', 0, nullptr},
    {SUB_INPUT_FOUND, 2, 'N', 20, nullptr},
    {STRING_REMOVE, 3, 'N', INT_MAX, nullptr},
    {TABLE_REMOVE, 3, 'N', INT_MAX, nullptr},
    {TRIM, 2, 'L', 0, L" "},
    {INNERTRIM, 2, 'L', 0, L" "},
    {METAPHONE, 2, 'N', 4, nullptr},
    {LAT_LONG_DIST, 3, 'N', 3, nullptr},
    {WORD_INSTR, 3, 'L', 0, L""},
    {WORD_TABLE_REMOVE, 3, 'L', 0, L""},
    {SUB_GRAMMAR_CALL, 2, 'N', 0, nullptr},
};

const DefaultArgument* FindDefault(int command, int position) {
    for (const DefaultArgument& d : kDefaults)
        if (d.iCommand == command && d.iPosition == position) return &d;
    return nullptr;
}

CommandStackItem OperandItem(const Operand& operand) {
    CommandStackItem item;
    item.iKind = CommandStackItem::kOperand;
    item.oOperand = operand;
    return item;
}

bool IsInfix(const CommandStackItem& item, CommandType op) {
    return item.iKind == CommandStackItem::kInfix && item.iOperator == op;
}

}  // namespace

const FunctionDef FunctionDefs[kFunctionCount] = {
    {"SOUNDEX", SOUNDEX, S, {S, I, N}, 1},
    {"RSOUNDEX", REVERSE_SOUNDEX, S, {S, I, N}, 1},
    {"NYSIIS", NYSIIS, S, {S, I, N}, 1},
    {"MID", MID, S, {S, I, I}, 1},
    {"LEFT", LEFT, S, {S, I, N}, 0},
    {"RIGHT", RIGHT, S, {S, I, N}, 0},
    {"UCASE", UPPERCASE, S, {S, N, N}, 0},
    {"VAL", STRING_TO_INT, I, {S, I, I}, 2},
    {"STR", INT_TO_STRING, S, {I, N, N}, 0},
    {"LEN", STRING_LENGTH, I, {S, N, N}, 0},
    {"LOOKUP", LOOKUP, S, {S, T, R}, 1},
    {"LOOKUP_IN", LOOKUP_IN, S, {S, T, N}, 0},
    {"LOOKUP_ALL", LOOKUP_ALL, V, {S, T, R}, 1},
    {"RTRIM", RTRIM, S, {S, S, N}, 1},
    {"LTRIM", LTRIM, S, {S, S, N}, 1},
    {"STRIP", STRIP, S, {S, S, N}, 1},
    {"REPLACE", REPLACE, S, {S, S, S}, 1},
    {"SUB_INPUT", SUB_INPUT, S, {I, I, N}, 1},
    {"INSTR", POS_IN_STRING, I, {S, S, I}, 1},
    {"INSTRREV", REV_POS_IN_STRING, I, {S, S, I}, 1},
    {"LCASE", LOWERCASE, S, {S, N, N}, 0},
    {"TCASE", TITLECASE, S, {S, I, N}, 1},
    {"TCASE2", TITLECASE2, S, {S, N, N}, 0},
    {"JOIN", MAKE_DELIMITED, S, {A, I, S}, 0},
    {"SPLIT", READ_DELIMITED, A, {S, I, S}, 0},
    {"SUB_INPUT_FOUND", SUB_INPUT_FOUND, S, {I, I, N}, 1},
    {"ORDER_FOUND", ORDER_FOUND, I, {I, N, N}, 0},
    {"TOKEN_POSITION", TOKEN_POSITION, I, {I, N, N}, 0},
    {"TOKEN_LENGTH", TOKEN_LENGTH, I, {I, N, N}, 0},
    {"REMOVE", STRING_REMOVE, S, {S, S, I}, 1},
    {"TABLE_REMOVE", TABLE_REMOVE, S, {S, T, I}, 1},
    {"TRIM", TRIM, S, {S, S, N}, 1},
    {"INNERTRIM", INNERTRIM, S, {S, S, N}, 1},
    {"METAPHONE", METAPHONE, S, {S, I, N}, 1},
    {"LAT_LONG_DIST", LAT_LONG_DIST, S, {S, S, I}, 1},
    {"PAD_TCASE", PAD_TCASE, S, {S, N, N}, 0},
    {"STRING_DELETE", STRING_DELETE, S, {S, I, I}, 0},
    {"STRING_INSERT", STRING_INSERT, S, {S, I, S}, 0},
    {"STRING_REPLACE", STRING_REPLACE, S, {S, S, S}, 0},
    {"SIZEOF", SIZEOF, I, {S, N, N}, 0},
    {"ARRAY_LENGTH", VECTOR_LENGTH, I, {V, N, N}, 0},
    {"ARRAY_JOIN", VECTOR_JOIN, S, {V, S, N}, 0},
    {"ARRAY_SPLIT", VECTOR_SPLIT, V, {S, S, N}, 0},
    {"STRING_COMPARE", STRING_COMPARE, I, {S, S, C}, 0},
    {"REMOVE_ACCENTS", REMOVE_ACCENTS, S, {S, N, N}, 0},
    {"SLEEP", SLEEP, N, {I, N, N}, 0},
    {"ASC", ASC, I, {S, N, N}, 0},
    {"CHR", CHR, S, {I, N, N}, 0},
    {"WORD_INSTR", WORD_INSTR, I, {S, S, S}, 1},
    {"WORD_TABLE_REMOVE", WORD_TABLE_REMOVE, S, {S, T, S}, 1},
    {"", CALL, S, {S, N, N}, 0},
    {"", SUB_GRAMMAR_CALL, A, {S, I, N}, 1},
    {"", SUB_GRAMMAR_CALL_VECTOR, V, {S, N, N}, 0},
};

const CommandStackItem CommandStack::emptyItem;

int FunctionDef::ParameterCount() const {
    int count = 0;
    for (int kind : aParams)
        if (kind != kValueNone) ++count;
    return count;
}

int FindFunctionByName(const char* word, size_t length) {
    if (length == 0) return -1;
    for (int i = 0; i < kFunctionCount && FunctionDefs[i].sName[0]; ++i)
        if (strn1cmp(word, FunctionDefs[i].sName, length) == 0) return i;
    return -1;
}

int FindFunctionByCommand(int commandType) {
    for (int i = 0; i < kFunctionCount; ++i)
        if (FunctionDefs[i].iCommand == commandType) return i;
    return -1;
}

CommandType GrammarReader::ReadOperator(const char*& pos, size_t wordLength) {
    CommandType single = CMD_NONE;
    switch (*pos) {
        case '+':
            single = ADD;
            break;
        case '-':
            single = SUBTRACT;
            break;
        case '*':
            single = MULTIPLY;
            break;
        case '/':
            single = DIV;
            break;
        case '%':
            single = MOD;
            break;
        case '&':
            single = CONCAT_WITH_SPACE;
            break;
        default:
            break;
    }
    if (single != CMD_NONE) {
        ++pos;
        return single;
    }
    if (wordLength == 0) return CMD_NONE;
    const char* end = pos + wordLength;
    if (IsKeyword(pos, end, "NOT")) {
        pos = end;
        return NOT;
    }
    CommandType plain = IsKeyword(pos, end, "AND")   ? AND
                        : IsKeyword(pos, end, "OR")  ? OR
                        : IsKeyword(pos, end, "XOR") ? XOR
                                                     : CMD_NONE;
    if (plain != CMD_NONE) {
        const char* n = SkipWhiteSpace(end);
        const char* ne = GotoWordEnd(n);
        if (IsKeyword(n, ne, "NOT")) {
            pos = ne;
            return plain == AND ? AND_NOT : plain == OR ? OR_NOT : XOR_NOT;
        }
        pos = end;
        return plain;
    }
    if (IsKeyword(pos, end, "SHIFTLEFT")) {
        pos = end;
        return SHIFTLEFT;
    }
    if (IsKeyword(pos, end, "SHIFTRIGHT")) {
        pos = end;
        return SHIFTRIGHT;
    }
    return CMD_NONE;
}

int GrammarReader::NewTempVariable(Operand& operand, unsigned tempNumber, int valueKind) {
    std::vector<VariableDef>* list;
    Operand::Type type;
    std::string name = "@temp";
    switch (valueKind) {
        case kValueString:
            list = &pGrammar.vVariables;
            type = Operand::VARIABLE;
            break;
        case kValueStringArray:
            list = &pGrammar.vVariables;
            type = Operand::VARIABLE_ARRAY;
            break;
        case kValueInteger:
            list = &pGrammar.vNumericVariables;
            type = Operand::NUMERICVAR;
            name += 'N';
            break;
        case kValueVector:
            list = &pGrammar.vVectorVariables;
            type = Operand::VECTOR;
            name += 'V';
            break;
        case kValueBoolean:
            list = &pGrammar.vBooleanVariables;
            type = Operand::BOOLEAN_VAR;
            name += 'B';
            break;
        case kValueNone:
            operand = Operand(Operand::NO_RETURN, -1);
            return 0;
        default:
            return ERR_SYS_SWITCH;
    }
    name += std::to_string(tempNumber);
    int index = FindInVector(*list, name.c_str(), name.size());
    if (index < 0) {
        VariableDef variable{};
        StrCopyN(variable.sName, name.c_str(), kGrammarNameSize - 1);
        list->push_back(variable);
        index = static_cast<int>(list->size()) - 1;
    }
    operand = Operand(type, index);
    return 0;
}

bool GrammarReader::IsTempVariable(const Operand& operand, Command*& command) {
    command = nullptr;
    const std::vector<VariableDef>* list = nullptr;
    switch (operand.iType) {
        case Operand::VARIABLE:
        case Operand::VARIABLE_ARRAY:
            list = &pGrammar.vVariables;
            break;
        case Operand::NUMERICVAR:
            list = &pGrammar.vNumericVariables;
            break;
        case Operand::VECTOR:
            list = &pGrammar.vVectorVariables;
            break;
        case Operand::BOOLEAN_VAR:
            list = &pGrammar.vBooleanVariables;
            break;
        default:
            return false;
    }
    if (operand.iValue < 0 || static_cast<size_t>(operand.iValue) >= list->size()) return false;
    if ((*list)[static_cast<size_t>(operand.iValue)].sName[0] != '@' || pGrammar.vCommands.empty())
        return false;
    command = &pGrammar.vCommands.back();
    return true;
}

int GrammarReader::OutputCommand(CommandType type, unsigned tempNumber, Operand& destination,
                                 const Operand& operand1, const Operand& operand2, const Operand& operand3) {
    int kind;
    if (type >= ADD && type <= SHIFTRIGHT)
        kind = kValueInteger;
    else if ((type >= CONCAT && type <= CONCAT_WITH_SPACE3) || type == GET_VECTOR_ELEM)
        kind = kValueString;
    else if (type == BOOL_ASSIGN_NOT)
        kind = kValueBoolean;
    else
        return ERR_SYS_SWITCH;
    int rc = NewTempVariable(destination, tempNumber, kind);
    if (rc) return rc;
    pGrammar.vCommands.emplace_back(type, static_cast<int>(iLine), destination, operand1, operand2, operand3);
    return 0;
}

int GrammarReader::ValidateFunctionParameters(Command& command, int function, int argumentCount) {
    const FunctionDef& def = FunctionDefs[function];
    char text[64];
    for (int position = 1; position <= 3; ++position) {
        int kind = def.aParams[position - 1];
        Operand& operand = command.aOperands[position];
        if (kind != kValueNone && position > argumentCount) {
            if (argumentCount < position - def.iOptional) return ERR_GRAMMAR_TOOFEW_PARAMETERS;
            const DefaultArgument* d = FindDefault(def.iCommand, position);
            if (!d) {
                std::snprintf(text, sizeof text, "command type %d", static_cast<int>(def.iCommand));
                SetExtraInfo(text);
                return ERR_SYS_SWITCH;
            }
            switch (d->cKind) {
                case 'N':
                    operand = Operand(Operand::NUMBER, d->iValue);
                    break;
                case 'T':
                    operand = Operand(Operand::TOLERANCE, d->iValue);
                    break;
                case 'C':
                    operand = Operand(Operand::NUMBER, iDefaultTitleCase);
                    break;
                default: {
                    int literal = 0;
                    int rc = AddLiteral(d->sText, literal);
                    if (rc) return rc;
                    operand = Operand(Operand::LITERAL, literal);
                    break;
                }
            }
        }
        switch (kind) {
            case kValueNone:
                if (position <= argumentCount) return ERR_GRAMMAR_TOOMANY_PARAMETERS;
                break;
            case kValueString:
                if (!IsStringOp(operand)) return ERR_GRAMMAR_DONTKNOW_STR_OPERAND;
                break;
            case kValueInteger:
                if (!IsIntegerOp(operand)) return ERR_GRAMMAR_DONTKNOW_NUM_OPERAND;
                break;
            case kValueTable:
                if (operand.iType != Operand::TABLE && operand.iType != Operand::TABLE_PARAM)
                    return ERR_GRAMMAR_DONT_KNOW_TABLE;
                break;
            case kValueStringArray:
                if (operand.iType == Operand::OUTPUTFIELD) {
                    operand.iType = Operand::OUTPUTFIELD_ARRAY;
                } else if (operand.iType == Operand::VARIABLE) {
                    if (pGrammar.vVariables[static_cast<size_t>(operand.iValue)].sName[0] == '@') {
                        SetExtraInfo("Function cannot take calculated value as parameter");
                        return ERR_GRAMMAR_INVALID_COMMAND_LINE;
                    }
                    operand.iType = Operand::VARIABLE_ARRAY;
                } else if (operand.iType != Operand::ARRAY_PARAM) {
                    return ERR_GRAMMAR_DONTKNOW_ARRAY_OPERAND;
                }
                break;
            case kValueTolerance:
                if (operand.iType != Operand::TOLERANCE) return ERR_GRAMMAR_EXPECTING_TOLERATE;
                break;
            case kValueVector:
                if (operand.iType != Operand::VECTOR) return ERR_GRAMMAR_DONTKNOW_VECTOROPERAND;
                break;
            case kValueComparator:
                if (operand.iType != Operand::STRING_COMPARATOR) return ERR_GRAMMAR_EXPECTING_COMPARATOR;
                break;
            default:
                std::snprintf(text, sizeof text, "expected parameter type %d", kind);
                SetExtraInfo(text);
                return ERR_SYS_SWITCH;
        }
    }

    if (def.iCommand == MAKE_DELIMITED && command.aOperands[2].iType == Operand::NUMBER) {
        const Operand& array = command.aOperands[1];
        long long size =
            array.iType == Operand::OUTPUTFIELD_ARRAY ? static_cast<long long>(pGrammar.vOutputFields.size())
            : array.iType == Operand::VARIABLE_ARRAY  ? static_cast<long long>(pGrammar.vVariables.size())
                                                      : -1;
        long long count = command.aOperands[2].iValue;
        if (size >= 0 && (count < 0 || array.iValue + count > size)) return ERR_GRAMMAR_ARRAY_OVERBOUND;
    }

    switch (def.iCommand) {
        case SUB_INPUT:
        case SUB_INPUT_FOUND:
        case ORDER_FOUND:
        case TOKEN_POSITION:
        case TOKEN_LENGTH:
            if (iSection != kSectionGrammarAction) return ERR_GRAMMAR_INVALID_SUBINPUT_USE;
            break;
        default:
            break;
    }
    return 0;
}

int GrammarReader::ConvertCommandStackOperation(CommandStack& stack) {
    if (stack.empty() || !stack.TopC().IsOperand()) return ERR_GRAMMAR_SYSTEM;

    // The segment: the operands and operators above the last item of another kind.
    std::vector<CommandStackItem>& items = stack.vItems;
    long i = static_cast<long>(items.size()) - 2;
    while (i >= 0) {
        int kind = items[static_cast<size_t>(i)].iKind;
        if (kind == CommandStackItem::kInfix) {
            if (i < 1 || !items[static_cast<size_t>(i) - 1].IsOperand()) return ERR_GRAMMAR_SYSTEM;
            i -= 2;
        } else if (kind == CommandStackItem::kUnary) {
            i -= 1;
        } else {
            break;
        }
    }
    size_t start = static_cast<size_t>(i + 1);
    std::vector<CommandStackItem> seg(items.begin() + static_cast<long>(start), items.end());
    items.resize(start);

    auto replace = [&seg](size_t first, size_t count, const Operand& result) {
        seg.erase(seg.begin() + static_cast<long>(first) + 1, seg.begin() + static_cast<long>(first + count));
        seg[first] = OperandItem(result);
    };

    // Level 1: string concatenation.
    for (size_t k = 1; k < seg.size(); ++k) {
        const CommandStackItem& op = seg[k];
        if (!IsInfix(op, ADD) && !IsInfix(op, CONCAT_WITH_SPACE)) continue;
        CommandStackItem& left = seg[k - 1];
        const CommandStackItem& rightC = k + 1 < seg.size() ? seg[k + 1] : CommandStack::emptyItem;
        bool plus = op.iOperator == ADD;
        if (plus && !(left.IsOperand() && left.oOperand.IsString()) &&
            !(rightC.IsOperand() && rightC.oOperand.IsString()))
            continue;
        if (!left.IsOperand() || !rightC.IsOperand()) return ERR_GRAMMAR_SYSTEM;
        Operand a = left.oOperand;
        Operand b = seg[k + 1].oOperand;
        if (!IsStringOp(a) || !IsStringOp(b)) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
        CommandType type = plus ? CONCAT : CONCAT_WITH_SPACE;
        Operand c;
        size_t consumed = 3;
        if (k + 3 < seg.size() && IsInfix(seg[k + 2], op.iOperator) && seg[k + 3].IsOperand()) {
            Operand third = seg[k + 3].oOperand;
            if (IsStringOp(third)) {
                c = third;
                type = plus ? CONCAT3 : CONCAT_WITH_SPACE3;
                consumed = 5;
            }
        }
        Operand result;
        int rc = OutputCommand(type, stack.NewTempNumber(), result, a, b, c);
        if (rc) return rc;
        replace(k - 1, consumed, result);
        --k;
    }

    // Level 2: unary operators, from the right.
    for (size_t k = seg.size(); k-- > 0;) {
        if (seg[k].iKind != CommandStackItem::kUnary) continue;
        if (k + 1 >= seg.size() || !seg[k + 1].IsOperand()) {
            SetExtraInfo("Expecting operand after unary operator");
            return ERR_GRAMMAR_INVALID_COMMAND_LINE;
        }
        Operand operand = seg[k + 1].oOperand;
        Operand result;
        if (seg[k].iOperator == NOT) {
            int rc;
            if (operand.IsBoolean()) {
                rc = OutputCommand(BOOL_ASSIGN_NOT, stack.NewTempNumber(), result, operand, Operand(),
                                   Operand());
            } else if (IsIntegerOp(operand)) {
                rc = OutputCommand(NOT, stack.NewTempNumber(), result, operand, Operand(), Operand());
            } else {
                SetExtraInfo("Expecting numeric or boolean operand after NOT");
                return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
            }
            if (rc) return rc;
        } else {
            if (!IsIntegerOp(operand)) {
                SetExtraInfo("Expecting numeric operand after unary operator");
                return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
            }
            if (operand.iType == Operand::NUMBER) {
                result =
                    Operand(Operand::NUMBER, static_cast<int>(0u - static_cast<unsigned>(operand.iValue)));
            } else {
                int rc = OutputCommand(SUBTRACT, stack.NewTempNumber(), result, Operand(Operand::NUMBER, 0),
                                       operand, Operand());
                if (rc) return rc;
            }
        }
        replace(k, 2, result);
    }

    // Levels 3 to 8: the integer operators, each level from the left.
    static const CommandType kLevels[6][3] = {
        {MULTIPLY, DIV, MOD},     {ADD, SUBTRACT, CMD_NONE}, {SHIFTLEFT, SHIFTRIGHT, CMD_NONE},
        {AND, AND_NOT, CMD_NONE}, {XOR, XOR_NOT, CMD_NONE},  {OR, OR_NOT, CMD_NONE},
    };
    for (const auto& level : kLevels) {
        for (size_t k = 0; k < seg.size(); ++k) {
            const CommandStackItem& op = seg[k];
            if (op.iKind != CommandStackItem::kInfix) continue;
            if (op.iOperator != level[0] && op.iOperator != level[1] && op.iOperator != level[2]) continue;
            if (k < 1 || k + 1 >= seg.size() || !seg[k - 1].IsOperand() || !seg[k + 1].IsOperand())
                return ERR_GRAMMAR_SYSTEM;
            Operand a = seg[k - 1].oOperand;
            Operand b = seg[k + 1].oOperand;
            if (!IsIntegerOp(a) || !IsIntegerOp(b)) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
            Operand result;
            int rc = OutputCommand(op.iOperator, stack.NewTempNumber(), result, a, b, Operand());
            if (rc) return rc;
            replace(k - 1, 3, result);
            --k;
        }
    }

    if (seg.size() != 1 || !seg[0].IsOperand()) {
        SetExtraInfo("Unexpected error");
        return ERR_GRAMMAR_INVALID_COMMAND_LINE;
    }
    items.push_back(seg[0]);
    return 0;
}

int GrammarReader::ConvertCommandStackFunction(CommandStack& stack) {
    std::vector<CommandStackItem>& items = stack.vItems;
    long f = static_cast<long>(items.size()) - 1;
    for (; f >= 0; --f) {
        int kind = items[static_cast<size_t>(f)].iKind;
        if (kind == CommandStackItem::kFunction) break;
        if (kind != CommandStackItem::kOperand && kind != CommandStackItem::kComma) {
            SetExtraInfo("Unexpected item before close parenthesis");
            return ERR_GRAMMAR_INVALID_COMMAND_LINE;
        }
    }
    if (f < 0) {
        SetExtraInfo("Invalid closing parenthesis");
        return ERR_GRAMMAR_INVALID_COMMAND_LINE;
    }

    std::vector<Operand> arguments;
    bool wantOperand = true;
    for (size_t k = static_cast<size_t>(f) + 1; k < items.size(); ++k) {
        if (wantOperand) {
            if (!items[k].IsOperand()) {
                SetExtraInfo("Expecting operand as function parameter");
                return ERR_GRAMMAR_INVALID_COMMAND_LINE;
            }
            arguments.push_back(items[k].oOperand);
            wantOperand = false;
        } else {
            if (items[k].IsOperand()) {
                SetExtraInfo("Expecting comma to divide function parameters");
                return ERR_GRAMMAR_EXPECTING_COMMA;
            }
            wantOperand = true;
        }
    }
    if (arguments.size() > 3) return ERR_GRAMMAR_TOOMANY_PARAMETERS;

    CommandStackItem& item = items[static_cast<size_t>(f)];
    const FunctionDef& def = FunctionDefs[item.iFunction];
    Command command(def.iCommand, static_cast<int>(iLine));
    for (size_t k = 0; k < arguments.size(); ++k) command.aOperands[k + 1] = arguments[k];
    int rc = ValidateFunctionParameters(command, item.iFunction, static_cast<int>(arguments.size()));
    if (rc) return rc;
    rc = NewTempVariable(command.aOperands[0], stack.NewTempNumber(), def.iResult);
    if (rc) return rc;
    if (item.iFunction == kLibraryCallFunction)
        command.aOperands[2] = Operand(Operand::FUNCTION, item.iTarget);
    if (item.iFunction == kSubGrammarCallFunction)
        command.aOperands[3] = Operand(Operand::FUNCTION, item.iTarget);
    pGrammar.vCommands.push_back(command);

    Operand result = command.aOperands[0];
    items.resize(static_cast<size_t>(f) + 1);
    items.back() = OperandItem(result);
    return 0;
}

int GrammarReader::ReadExpression(const char*& pos, Subroutine* subroutine, Operand& result) {
    CommandStack stack;
    const char* p = pos;
    int rc;
    for (;;) {
        p = SkipWhiteSpace(p);
        const char* e = GotoWordEnd(p);
        size_t length = static_cast<size_t>(e - p);

        // A call of a built-in function, a library function or a sub-grammar.
        int row = FindFunctionByName(p, length);
        int target = 0;
        if (row < 0 && length > 0) {
            if ((target = FindDllFunction(p, length)) >= 0)
                row = kLibraryCallFunction;
            else if ((target = FindSubGrammar(p, length)) >= 0)
                row = kSubGrammarCallFunction;
        }
        if (row >= 0) {
            std::string name(p, length);
            if (FunctionDefs[row].iResult == kValueStringArray && !stack.empty()) {
                SetExtraInfo(("Function '" + name + "' can only be used just after equals sign").c_str());
                return ERR_GRAMMAR_INVALID_COMMAND_LINE;
            }
            if (stack.TopC().IsOperand()) {
                SetExtraInfo(("Function '" + name + "' after operand").c_str());
                return ERR_GRAMMAR_INVALID_COMMAND_LINE;
            }
            CommandStackItem item;
            item.iKind = CommandStackItem::kFunction;
            item.iFunction = row;
            item.iTarget = target < 0 ? 0 : target;
            stack.push_back(item);
            const char* q = SkipWhiteSpace(e);
            if (*q != '(') return ERR_GRAMMAR_EXPECTING_PARENTHESES;
            p = q + 1;
            continue;
        }

        char c = *p;
        if (c == 0 || c == '}' || c == '#') break;

        if (c == ')') {
            ++p;
            if (!stack.TopC().IsOperand()) {
                SetExtraInfo(stack.TopC().iKind == CommandStackItem::kFunction
                                 ? "Function with no parameters"
                                 : "Invalid closing parenthesis");
                return ERR_GRAMMAR_INVALID_COMMAND_LINE;
            }
            rc = ConvertCommandStackOperation(stack);
            if (rc) return rc;
            if (!stack.TopC().IsOperand()) return ERR_GRAMMAR_SYSTEM;
            int below = stack.TopC(1).iKind;
            if (below == CommandStackItem::kParenthesis) {
                Operand inner = stack.Top().oOperand;
                stack.pop(2);
                stack.push_back(OperandItem(inner));
            } else if (below == CommandStackItem::kVectorRead) {
                Operand index = stack.Top().oOperand;
                if (!IsIntegerOp(index)) {
                    SetExtraInfo("Array requires numeric index");
                    return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
                }
                Operand vector = stack.Top(1).oOperand;
                Operand element;
                rc = OutputCommand(GET_VECTOR_ELEM, stack.NewTempNumber(), element, vector, index, Operand());
                if (rc) return rc;
                stack.pop(2);
                stack.push_back(OperandItem(element));
            } else {
                rc = ConvertCommandStackFunction(stack);
                if (rc) return rc;
            }
            continue;
        }

        if (c == '(') {
            ++p;
            if (stack.TopC().IsOperand()) {
                if (stack.TopC().oOperand.iType != Operand::VECTOR) {
                    SetExtraInfo("Open parenthesis cannot follow an operand");
                    return ERR_GRAMMAR_INVALID_COMMAND_LINE;
                }
                stack.Top().iKind = CommandStackItem::kVectorRead;
            } else {
                CommandStackItem item;
                item.iKind = CommandStackItem::kParenthesis;
                stack.push_back(item);
            }
            continue;
        }

        if (c == ',') {
            ++p;
            if (!stack.TopC().IsOperand()) {
                SetExtraInfo("Comma must follow an operand");
                return ERR_GRAMMAR_INVALID_COMMAND_LINE;
            }
            rc = ConvertCommandStackOperation(stack);
            if (rc) return rc;
            CommandStackItem item;
            item.iKind = CommandStackItem::kComma;
            stack.push_back(item);
            continue;
        }

        const char* start = p;
        CommandType op = ReadOperator(p, length);
        if (op != CMD_NONE) {
            std::string text(start, p);
            bool afterOperand = stack.TopC().IsOperand();
            CommandStackItem item;
            item.iOperator = op;
            if (op == NOT) {
                if (afterOperand) {
                    SetExtraInfo(("Unary operator cannot follow an operand. " + text).c_str());
                    return ERR_GRAMMAR_INVALID_COMMAND_LINE;
                }
                item.iKind = CommandStackItem::kUnary;
            } else if (op == SUBTRACT && !afterOperand) {
                item.iKind = CommandStackItem::kUnary;
            } else {
                if (!afterOperand) {
                    SetExtraInfo(("Operator must follow an operand. " + text).c_str());
                    return ERR_GRAMMAR_INVALID_COMMAND_LINE;
                }
                item.iKind = CommandStackItem::kInfix;
            }
            stack.push_back(item);
            continue;
        }

        if (c == '<' || c == '>' || c == '=') {
            SetExtraInfo((std::string("Comparator in expression not yet supported: '") + c + "'").c_str());
            return ERR_GRAMMAR_INVALID_COMMAND_LINE;
        }

        Operand operand;
        rc = ReadOperand(p, operand, subroutine);
        if (rc) return rc;
        if (stack.TopC().IsOperand()) {
            SetExtraInfo(("Consecutive operands. " + std::string(start, p)).c_str());
            return ERR_GRAMMAR_INVALID_COMMAND_LINE;
        }
        stack.push_back(OperandItem(operand));
    }

    if (!stack.empty() && stack.TopC().IsOperand()) {
        rc = ConvertCommandStackOperation(stack);
        if (rc) return rc;
    }
    if (stack.empty()) {
        SetExtraInfo((std::string("Expecting expression. ") + p).c_str());
        return ERR_GRAMMAR_INVALID_COMMAND_LINE;
    }
    if (stack.size() > 1) {
        SetExtraInfo("Invalid expression");
        return ERR_GRAMMAR_INVALID_COMMAND_LINE;
    }
    if (!stack.TopC().IsOperand()) {
        SetExtraInfo("Incomplete expression");
        return ERR_GRAMMAR_INVALID_COMMAND_LINE;
    }
    result = stack.TopC().oOperand;
    pos = p;
    return 0;
}
