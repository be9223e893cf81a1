// The statement compiler: conditions and loops with their jumps, calls of
// subroutines and library functions, parameter setting, debug output and
// assignments.

#include <cstdio>
#include <cstring>
#include <string>

#include "standardiser/grammar/Expression.h"
#include "standardiser/grammar/GrammarDeps.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

// The word at the position (after white space) is the keyword: the
// position moves past it.
bool SkipKeyword(const char*& pos, const char* keyword) {
    // The word is measured on a local copy first, so a mismatch leaves the caller's position where
    // it was and another keyword can be tried at once, as ReadIfCommand does with AND and OR. An
    // empty word (e == w) is refused before IsKeyword sees it.
    const char* w = GrammarReader::SkipWhiteSpace(pos);
    const char* e = GrammarReader::GotoWordEnd(w);
    if (e == w || !IsKeyword(w, e, keyword)) return false;
    pos = e;
    return true;
}

// The character at the position (after white space) is c: the position
// moves past it.
bool SkipChar(const char*& pos, char c) {
    // White space in front of c is passed only together with c itself: on a mismatch the position
    // stays before the white space. The calls below look for visible characters, so the end of the
    // line simply counts as a mismatch.
    const char* q = GrammarReader::SkipWhiteSpace(pos);
    if (*q != c) return false;
    pos = q + 1;
    return true;
}

// Jumps are relative to the command after the jumping one, so 0 means just going on. A jump from
// command 3 back to command 0 is 0 - 3 - 1 = -4, and one from 0 to 3 is 2. A command inserted
// later between the two indexes would make a finished jump land in the wrong place.
Operand Jump(int from, int to) {
    return Operand(Operand::JUMP, to - from - 1);
}

// Turns a test into its opposite for the leading clauses of an OR chain. A condition command goes
// on to the next command when its test holds and jumps when it fails, so the inverted one jumps
// when the clause as written holds. A type outside these pairs comes back unchanged, so a new
// condition command needs its pair here to work inside an OR.
CommandType InverseComparison(CommandType type) {
    switch (type) {
        case IF_EQUAL:
            return IF_NOT_EQUAL;
        case IF_NOT_EQUAL:
            return IF_EQUAL;
        case IF_LESS:
            return IF_NOT_LESS;
        case IF_NOT_LESS:
            return IF_LESS;
        case IF_SAME:
            return IF_NOT_SAME;
        case IF_NOT_SAME:
            return IF_SAME;
        case IF_BEFORE:
            return IF_NOT_BEFORE;
        case IF_NOT_BEFORE:
            return IF_BEFORE;
        case IF_BOOL_EQUAL:
            return IF_BOOL_NOT_EQUAL;
        case IF_BOOL_NOT_EQUAL:
            return IF_BOOL_EQUAL;
        case IF_TRUE:
            return IF_FALSE;
        case IF_FALSE:
            return IF_TRUE;
        default:
            return type;
    }
}

}  // namespace

namespace {

// Appends a command with the reader's current line; its index.
int Append(GrammarReader& reader, CommandType type, const Operand& o0 = Operand(),
           const Operand& o1 = Operand(), const Operand& o2 = Operand(), const Operand& o3 = Operand()) {
    // The index stays good while the list grows, but a reference or pointer to a command may not
    // survive this call, since emplace_back can move the whole vector. That is why open jumps are
    // remembered by index.
    reader.pGrammar.vCommands.emplace_back(type, static_cast<int>(reader.iLine), o0, o1, o2, o3);
    return static_cast<int>(reader.pGrammar.vCommands.size()) - 1;
}

// Points the open jump of a block (its last clause and the AND clauses
// before it) at the command index.
void PatchJump(GrammarReader& reader, const GrammarReader::LoopInfo& block, int target) {
    std::vector<Command>& commands = reader.pGrammar.vCommands;
    for (int i = 0; i <= block.iAndCount; ++i) {
        // The clauses of an AND chain lie directly one after another and end at iJump, so stepping
        // back reaches each of them. With clauses at 0 and 1 and the target 3, command 1 gets jump
        // 1 and command 0 gets jump 2. For an OR chain iAndCount is 0: its leading clauses already
        // have their final jumps and must not be touched.
        int at = block.iJump - i;
        commands[static_cast<size_t>(at)].aOperands[0] = Jump(at, target);
    }
}

// Closes the loop's BREAK commands on the command index.
void PatchBreaks(GrammarReader& reader, const GrammarReader::LoopInfo& block, int target) {
    // A BREAK is written before the end of its loop is known, so only its index is kept in the
    // loop's block. Each one lies at a different distance from the target and gets its own jump.
    for (int at : block.vBreaks)
        reader.pGrammar.vCommands[static_cast<size_t>(at)].aOperands[0] = Jump(at, target);
}

// Decides whether a global variable may be written: ReadForEach and ReadAssignment refuse a global
// target in any other section.
bool IsInitFinalBlock(const GrammarReader& reader) {
    return reader.iSection == GrammarReader::kSectionInitFinalBlock;
}

}  // namespace

// Reads one condition into the command without appending it, because ReadIfCommand must first know
// how the clauses are joined. Operand 0 is the jump, 0 until it is set later, and the tested
// operands go into 1 and 2. The position moves only on success.
int GrammarReader::ReadIfClause(const char*& pos, Subroutine* subroutine, Command& command) {
    command = Command(CMD_NONE, static_cast<int>(iLine), Operand(Operand::JUMP, 0));
    const char* p = pos;
    int rc;
    if (SkipKeyword(p, "NOT")) {
        Operand operand;
        rc = ReadOperand(p, operand, subroutine);
        if (rc) return rc;
        // NOT takes a single boolean and no comparison: in "NOT f = g" the clause ends after f and
        // the rest stays unread.
        if (!operand.IsBoolean()) return ERR_GRAMMAR_MISSING_OPERATOR;
        command.iType = IF_FALSE;
        command.aOperands[1] = operand;
        pos = p;
        return 0;
    }

    Operand a;
    rc = ReadOperand(p, a, subroutine);
    if (rc) return rc;
    // The whole run of sign characters is taken before it is judged. So "=>" or "<>=" is refused
    // as one unknown sign and appears complete in the error text, instead of being read as a
    // shorter sign with a leftover.
    const char* s = SkipWhiteSpace(p);
    const char* se = s;
    while (*se == '<' || *se == '>' || *se == '=') ++se;
    // Without a sign the operand must be a condition by itself, which only a boolean can be.
    if (se == s) {
        if (!a.IsBoolean()) return ERR_GRAMMAR_MISSING_OPERATOR;
        command.iType = IF_TRUE;
        command.aOperands[1] = a;
        pos = p;
        return 0;
    }
    std::string sign(s, se);
    // The order commands are only "less" and "not less", so two signs exchange the operands: a > b
    // becomes b < a, and a <= b becomes "b is not less than a". For a <= 2 the result is
    // IF_NOT_LESS with 2 first and a second.
    bool swap = sign == ">" || sign == "<=";
    int which;  // 0 equal, 1 not equal, 2 less, 3 not less
    if (sign == "=")
        which = 0;
    else if (sign == "<>")
        which = 1;
    else if (sign == "<" || sign == ">")
        which = 2;
    else if (sign == ">=" || sign == "<=")
        which = 3;
    else {
        SetExtraInfo(sign.c_str());
        return ERR_GRAMMAR_INVALID_OPERATOR;
    }
    p = se;
    Operand b;
    rc = ReadOperand(p, b, subroutine);
    if (rc) return rc;

    static const CommandType kInteger[] = {IF_EQUAL, IF_NOT_EQUAL, IF_LESS, IF_NOT_LESS};
    static const CommandType kString[] = {IF_SAME, IF_NOT_SAME, IF_BEFORE, IF_NOT_BEFORE};
    // The integer test runs on copies, which are taken over only when both sides pass. If one
    // fails, the string test sees the operands just as they were read.
    Operand ia = a, ib = b;
    if (IsIntegerOp(ia) && IsIntegerOp(ib)) {
        a = ia;
        b = ib;
        command.iType = kInteger[which];
    } else if (IsStringOp(a) && IsStringOp(b)) {
        command.iType = kString[which];
    } else if (a.IsBoolean() && b.IsBoolean()) {
        // Booleans can be equal or not but have no order, so the two order tests are refused.
        if (which > 1) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
        command.iType = which == 0 ? IF_BOOL_EQUAL : IF_BOOL_NOT_EQUAL;
    } else {
        return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
    }
    command.aOperands[1] = swap ? b : a;
    command.aOperands[2] = swap ? a : b;
    pos = p;
    return 0;
}

// Compiles the condition of an IF, ELSEIF or WHILE and opens the block that it guards. The last
// clause is left with an open jump, which a later ELSE, ELSEIF, END IF or WEND sets through the
// block's entry in aBlocks. For an ELSEIF the caller has already lowered the level and passes
// first as false, so the same entry is used again.
int GrammarReader::ReadIfCommand(const char*& pos, Subroutine* subroutine, LoopType type, bool first) {
    std::vector<Command>& commands = pGrammar.vCommands;
    // The clauses are collected and then appended together, since the form of the leading ones
    // depends on the joining word. The index k + n - 1 used below is right only as long as reading
    // the clauses appends no command of its own.
    int k = static_cast<int>(commands.size());
    const char* p = pos;
    std::vector<Command> clauses(1);
    int rc = ReadIfClause(p, subroutine, clauses[0]);
    if (rc) return rc;

    // Clauses joined all by AND or all by OR; another joining word is left
    // unread (the line check refuses it).
    int chain = 0;  // 1 AND, 2 OR
    for (;;) {
        // The joining word is tried on a copy, so in "a AND b OR c" the position stays before the
        // OR that does not fit.
        const char* q = p;
        int joint = SkipKeyword(q, "AND") ? 1 : SkipKeyword(q, "OR") ? 2 : 0;
        if (joint == 0 || (chain != 0 && joint != chain)) break;
        chain = joint;
        p = q;
        clauses.emplace_back();
        rc = ReadIfClause(p, subroutine, clauses.back());
        if (rc) return rc;
    }

    int n = static_cast<int>(clauses.size());
    for (int i = 0; i + 1 < n; ++i) {
        Command c = clauses[static_cast<size_t>(i)];
        // In an OR chain a leading clause that holds must enter the block at once, so it is
        // inverted and jumps over the remaining clauses. With three clauses the first jumps 3 - 1
        // = 2 and the second 1, both landing right behind the third. In an AND chain the jump
        // stays 0 until PatchJump sets it.
        if (chain == 2) {
            c.iType = InverseComparison(c.iType);
            c.aOperands[0] = Operand(Operand::JUMP, n - (i + 1));
        }
        commands.push_back(c);
    }
    // THEN may be left out, so the result is ignored. After a WHILE condition the word stays
    // unread.
    if (type == kLoopIf) SkipKeyword(p, "THEN");

    if (iOpenBlocks >= kMaxBlocks) return ERR_GRAMMAR_TOOMUCH_NESTING;
    LoopInfo& block = aBlocks[iOpenBlocks];
    block.iType = type;
    block.iJump = k + n - 1;
    block.iAndCount = chain == 1 ? n - 1 : 0;
    // Entries are used again by later blocks of the same level, so the breaks of an earlier loop
    // must go, or they would be patched a second time.
    block.vBreaks.clear();
    // An ELSEIF keeps the start of its IF, because END IF searches from there for the SKIPELSE of
    // every branch.
    if (first) block.iStart = k;
    ++iOpenBlocks;
    commands.push_back(clauses.back());
    pos = p;
    return 0;
}

// Compiles the loop head into three commands: the index set to 0, FOR_EACH as the test of the
// loop, and the fetch of the element. The block is a kLoopFor with its exit jump in operand 3, as
// for FOR, so NEXT, BREAK and CONTINUE need no case of their own for it.
int GrammarReader::ReadForEach(const char*& pos, Subroutine* subroutine) {
    const char* p = pos;
    Operand element;
    int rc = ReadOperand(p, element, subroutine);
    if (rc) return rc;
    if (!IsStringOp(element)) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
    if (!Operand::IsLValue(element.iType)) return ERR_GRAMMAR_NOT_LVALUE;
    // The loop writes the element on each pass without an assignment statement, so the rule for
    // assigning globals has to be applied here too.
    if (Operand::IsGlobal(element.iType) && !IsInitFinalBlock(*this)) return ERR_GRAMMAR_ASSIGN_GLOBAL;
    if (!SkipKeyword(p, "IN")) return ERR_GRAMMAR_EXPECTING_IN;
    Operand vector;
    rc = ReadOperand(p, vector, subroutine);
    if (rc) return rc;
    if (vector.iType != Operand::VECTOR) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;

    // The loop's index lives in a numeric variable of its nesting level.
    std::string name = "@index" + std::to_string(iOpenBlocks + 1);
    // The level counts every open block, IFs included: an outermost loop uses "@index1", one
    // inside an IF or another loop "@index2". Loops that follow one another on a level share the
    // variable, while nested loops have different ones and cannot disturb each other's index.
    int index = FindNumericVariable(name.c_str(), name.size());
    if (index < 0) {
        VariableDef variable{};
        StrCopyN(variable.sName, name.c_str(), kGrammarNameSize - 1);
        pGrammar.vNumericVariables.push_back(variable);
        index = static_cast<int>(pGrammar.vNumericVariables.size()) - 1;
    }
    Operand indexVariable(Operand::NUMERICVAR, index);
    // This stays outside the loop: END_LOOP and CONTINUE return to the command after it, so the
    // index is not set back to 0 on each pass.
    Append(*this, ASSIGN, indexVariable, Operand(Operand::NUMBER, 0));
    if (iOpenBlocks >= kMaxBlocks) return ERR_GRAMMAR_TOOMUCH_NESTING;
    LoopInfo& block = aBlocks[iOpenBlocks];
    block.iType = kLoopFor;
    block.iJump = static_cast<int>(pGrammar.vCommands.size());
    block.iStart = block.iJump;
    block.iAndCount = 0;
    block.vBreaks.clear();
    ++iOpenBlocks;
    // It must be the first command appended after iJump was taken, because NEXT writes the exit
    // jump into the command at that index.
    Append(*this, FOR_EACH, indexVariable, vector);
    Append(*this, GET_VECTOR_ELEM, element, vector, indexVariable);
    pos = p;
    return 0;
}

// Reads the arguments of a call, checks each against the kind of the parameter in its place, and
// appends the call only when all are accepted. Each argument is one operand, not an expression.
int GrammarReader::ReadSubroutineParameters(const char*& pos, int subroutineIndex, Subroutine* subroutine) {
    const Subroutine& called = pGrammar.vSubroutines[static_cast<size_t>(subroutineIndex)];
    std::vector<SubroutineParameter> parameters = called.vParameters;
    const char* p = pos;
    if (!SkipChar(p, '(')) return ERR_GRAMMAR_EXPECTING_PARENTHESES;

    std::vector<Operand> arguments;
    if (*SkipWhiteSpace(p) != ')') {
        for (;;) {
            Operand argument;
            int rc = ReadOperand(p, argument, subroutine);
            if (rc) return rc;
            // The count is checked before it serves as an index, so the switch cannot look past
            // the last parameter. A subroutine without parameters refuses its first argument here.
            if (arguments.size() >= parameters.size()) return ERR_GRAMMAR_TOOMANY_PARAMETERS;
            switch (parameters[arguments.size()].iType) {
                case SubroutineParameter::kConstString:
                    if (!IsStringOp(argument)) return ERR_GRAMMAR_DONTKNOW_STR_OPERAND;
                    break;
                case SubroutineParameter::kString:
                    // A parameter has this kind when the subroutine's body assigns it (see
                    // ReadAssignment), so the argument must be a place that can be written to; a
                    // literal fails.
                    if (!Operand::IsLValue(argument.iType)) return ERR_GRAMMAR_NOT_LVALUE;
                    if (!IsStringOp(argument)) return ERR_GRAMMAR_DONTKNOW_STR_OPERAND;
                    break;
                case SubroutineParameter::kConstNumeric:
                    if (!IsIntegerOp(argument)) return ERR_GRAMMAR_DONTKNOW_NUM_OPERAND;
                    break;
                case SubroutineParameter::kNumeric:
                    if (!Operand::IsLValue(argument.iType)) return ERR_GRAMMAR_NOT_LVALUE;
                    if (!IsIntegerOp(argument)) return ERR_GRAMMAR_DONTKNOW_NUM_OPERAND;
                    break;
                case SubroutineParameter::kTable:
                    if (argument.iType != Operand::TABLE && argument.iType != Operand::TABLE_PARAM)
                        return ERR_GRAMMAR_DONT_KNOW_TABLE;
                    break;
                case SubroutineParameter::kArray:
                    // A field or variable passed as an array stands for the run
                    // that starts with it, as it does for the array functions.
                    if (argument.iType == Operand::OUTPUTFIELD)
                        argument.iType = Operand::OUTPUTFIELD_ARRAY;
                    else if (argument.iType == Operand::VARIABLE)
                        argument.iType = Operand::VARIABLE_ARRAY;
                    else if (argument.iType != Operand::ARRAY_PARAM)
                        return ERR_GRAMMAR_DONTKNOW_ARRAY_OPERAND;
                    break;
                default:
                    return ERR_SYS_SWITCH;
            }
            arguments.push_back(argument);
            const char* q = SkipWhiteSpace(p);
            if (*q == ',') {
                p = q + 1;
                continue;
            }
            // The end of the line also ends the list, and the counts are compared before the
            // parenthesis is looked for. With two parameters, "Sub2(s" is reported as having too
            // few arguments and "Sub2(s, 1" as lacking the parenthesis.
            if (*q == ')' || *q == 0) break;
            return ERR_GRAMMAR_EXPECTING_COMMA;
        }
    }
    if (arguments.size() < parameters.size()) return ERR_GRAMMAR_TOOFEW_PARAMETERS;
    if (!SkipChar(p, ')')) return ERR_GRAMMAR_MISSING_PARENTHESIS;

    // The first two arguments go with the call, the others in groups of four.
    size_t count = arguments.size();
    auto argument = [&](size_t i) { return i < count ? arguments[i] : Operand(); };
    // Operand 0 is empty, as the call gives no value. Five arguments make one MORE_PARAMETERS with
    // arguments 2 to 4, counted from 0, and an empty operand; seven make two, starting at 2 and 6.
    Append(*this, SUBROUTINE_CALL, Operand(), Operand(Operand::FUNCTION, subroutineIndex), argument(0),
           argument(1));
    for (size_t i = 2; i < count; i += 4)
        Append(*this, MORE_PARAMETERS, argument(i), argument(i + 1), argument(i + 2), argument(i + 3));
    pos = p;
    return 0;
}

// Accepts a name and a value for the grammar itself, or a sub-grammar in front of them; the type
// of the first operand decides. In the short form operand 0 stays empty. The command is only
// filled in, and the caller appends it.
int GrammarReader::ReadSetParameterCommand(const char*& pos, Subroutine* subroutine, Command& command) {
    const char* p = pos;
    if (!SkipChar(p, '(')) return ERR_GRAMMAR_EXPECTING_PARENTHESES;
    command = Command(SET_PARAMETER, static_cast<int>(iLine));

    Operand first;
    int rc = ReadOperand(p, first, subroutine);
    if (rc) return rc;
    Operand name;
    bool grammarItself;
    if (first.iType == Operand::SUB_GRAMMAR) {
        grammarItself = false;
        command.aOperands[0] = first;
        if (!SkipChar(p, ',')) return ERR_GRAMMAR_EXPECTING_COMMA;
        rc = ReadOperand(p, name, subroutine);
        if (rc) return rc;
        if (!IsStringOp(name)) return ERR_GRAMMAR_DONTKNOW_STR_OPERAND;
    } else if (IsStringOp(first)) {
        grammarItself = true;
        name = first;
    } else {
        return ERR_GRAMMAR_EXPECTING_SUBGRAMMAR;
    }
    if (!SkipChar(p, ',')) return ERR_GRAMMAR_EXPECTING_COMMA;
    Operand value;
    rc = ReadOperand(p, value, subroutine);
    if (rc) return rc;
    if (!IsStringOp(value)) return ERR_GRAMMAR_DONTKNOW_STR_OPERAND;
    // A third argument in the short form suggests that the first should have been a sub-grammar,
    // so the error says that instead of asking for the parenthesis.
    const char* q = SkipWhiteSpace(p);
    if (*q != ')')
        return grammarItself && *q == ',' ? ERR_GRAMMAR_EXPECTING_SUBGRAMMAR
                                          : ERR_GRAMMAR_MISSING_PARENTHESIS;
    command.aOperands[1] = name;
    command.aOperands[2] = value;
    pos = q + 1;
    return 0;
}

// Compiles one statement, chosen by its first word. Keywords come first, then library functions,
// subroutines and functions without a result; the rest is taken as an assignment, so an earlier
// kind hides a later one of the same name. On success the position stands behind what was read,
// and leftover text is for the caller to judge. On an error the position does not move, though
// commands may already have been appended.
int GrammarReader::ReadCommand(const char*& pos, Subroutine* subroutine) {
    const char* p = SkipWhiteSpace(pos);
    if (*p == 0 || *p == '}' || *p == '#') {
        pos = p;
        return 0;
    }
    std::vector<Command>& commands = pGrammar.vCommands;
    const char* w = p;
    const char* e = GotoWordEnd(w);
    size_t length = static_cast<size_t>(e - w);
    auto is = [&](const char* keyword) { return length > 0 && IsKeyword(w, e, keyword); };
    int rc = 0;

    if (is("IF") || is("WHILE")) {
        p = e;
        rc = ReadIfCommand(p, subroutine, is("IF") ? kLoopIf : kLoopWhile, true);
    } else if (is("ELSEIF") || is("ELSE")) {
        bool elseIf = is("ELSEIF");
        p = e;
        // Only the innermost open block counts: inside an open WHILE an ELSE is refused even if an
        // IF surrounds the loop.
        if (iOpenBlocks == 0 || aBlocks[iOpenBlocks - 1].iType != kLoopIf) return ERR_GRAMMAR_ELSE_WITHOUT_IF;
        LoopInfo& block = aBlocks[iOpenBlocks - 1];
        // The value -1 marks a block whose ELSE has been read. No condition is open any more, so
        // neither ELSE nor ELSEIF may follow.
        if (block.iJump == -1) return ERR_GRAMMAR_ELSE_AFTER_ELSE;
        --iOpenBlocks;
        // SKIPELSE ends the branch before it by jumping to the end of the whole IF, which is not
        // known yet; until then its last operand holds the block's level as a mark. The failed
        // condition must land behind it, at skip + 1. That has to be set before ReadIfCommand
        // replaces the block's jump with the next condition's.
        int skip =
            Append(*this, SKIPELSE, Operand(), Operand(), Operand(), Operand(Operand::NONE, iOpenBlocks));
        PatchJump(*this, block, skip + 1);
        if (elseIf) {
            rc = ReadIfCommand(p, subroutine, kLoopIf, false);
        } else {
            block.iJump = -1;
            ++iOpenBlocks;
        }
    } else if (is("END")) {
        p = e;
        if (!SkipKeyword(p, "IF")) return ERR_GRAMMAR_END_WITHOUT_IF;
        if (iOpenBlocks == 0 || aBlocks[iOpenBlocks - 1].iType != kLoopIf)
            return ERR_GRAMMAR_ENDIF_WITHOUT_IF;
        --iOpenBlocks;
        const LoopInfo& block = aBlocks[iOpenBlocks];
        int next = static_cast<int>(commands.size());
        // Without an ELSE the last condition is still open and now leads to the next command to be
        // appended.
        if (block.iJump != -1) PatchJump(*this, block, next);
        // Each SKIPELSE of this IF is known by the level in operand 3. Those of inner IFs were
        // given -1 when they were closed and are passed over. One at index 2, with the next
        // command at 4, gets jump 1.
        for (int i = block.iStart; i < next; ++i) {
            Command& c = commands[static_cast<size_t>(i)];
            if (c.iType == SKIPELSE && c.aOperands[3].iValue == iOpenBlocks) {
                c.aOperands[0] = Jump(i, next);
                c.aOperands[3].iValue = -1;
            }
        }
    } else if (is("WEND")) {
        p = e;
        if (iOpenBlocks == 0 || aBlocks[iOpenBlocks - 1].iType != kLoopWhile)
            return ERR_GRAMMAR_ENDWHILE_WITHOUT_WHILE;
        --iOpenBlocks;
        const LoopInfo& block = aBlocks[iOpenBlocks];
        // This is the index that END_LOOP is about to get, so a failed condition and each BREAK go
        // one further. With clauses at 0 and 1 and END_LOOP at 3, the clauses jump 3 and 2, and
        // END_LOOP jumps -4, back to the first clause.
        int end = static_cast<int>(commands.size());
        PatchJump(*this, block, end + 1);
        PatchBreaks(*this, block, end + 1);
        Append(*this, END_LOOP, Jump(end, block.iStart));
    } else if (is("FOR")) {
        p = e;
        // SUBTRACT sets the variable to start minus step, because FOR adds the step on each pass,
        // the first included: "1 TO 10" begins at 0. It is appended empty to hold its place in
        // front of FOR and filled in once the operands are known.
        int head = Append(*this, SUBTRACT);
        if (iOpenBlocks >= kMaxBlocks) return ERR_GRAMMAR_TOOMUCH_NESTING;
        LoopInfo& block = aBlocks[iOpenBlocks];
        block.iType = kLoopFor;
        block.iJump = head + 1;
        block.iStart = head + 1;
        block.iAndCount = 0;
        block.vBreaks.clear();
        ++iOpenBlocks;
        Operand variable, start, limit, step(Operand::NUMBER, 1);
        rc = ReadOperand(p, variable, subroutine);
        if (rc) return rc;
        if (variable.iType != Operand::NUMERICVAR) return ERR_GRAMMAR_NOT_LVALUE;
        if (!SkipChar(p, '=')) return ERR_GRAMMAR_EXPECTING_EQUAL_SIGN;
        rc = ReadOperand(p, start, subroutine);
        if (rc) return rc;
        if (!IsIntegerOp(start)) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
        if (!SkipKeyword(p, "TO")) return ERR_GRAMMAR_EXPECTING_TO;
        rc = ReadOperand(p, limit, subroutine);
        if (rc) return rc;
        if (!IsIntegerOp(limit)) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
        if (SkipKeyword(p, "STEP")) {
            rc = ReadOperand(p, step, subroutine);
            if (rc) return rc;
            if (!IsIntegerOp(step)) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
        }
        // Looked up only after the operands are read, and not used after the next Append, which
        // could move it.
        Command& subtract = commands[static_cast<size_t>(head)];
        subtract.aOperands[0] = variable;
        subtract.aOperands[1] = start;
        subtract.aOperands[2] = step;
        // FOR carries the limit and the step as operands, not as values fixed at the start, so
        // either would change with the loop variable if it were the same one.
        if (limit == variable || step == variable) return ERR_GRAMMAR_INVALID_FOR;
        Append(*this, FOR, variable, limit, step);
    } else if (is("FOR_EACH")) {
        p = e;
        rc = ReadForEach(p, subroutine);
    } else if (is("NEXT")) {
        p = e;
        if (iOpenBlocks == 0 || aBlocks[iOpenBlocks - 1].iType != kLoopFor)
            return ERR_GRAMMAR_NEXT_WITHOUT_FOR;
        --iOpenBlocks;
        const LoopInfo& block = aBlocks[iOpenBlocks];
        int end = static_cast<int>(commands.size());
        // FOR and FOR_EACH both keep their exit jump in operand 3. With SUBTRACT at 0, FOR at 1
        // and END_LOOP at 3, FOR gets jump 2 and END_LOOP -3, which repeats FOR but not SUBTRACT.
        commands[static_cast<size_t>(block.iJump)].aOperands[3] = Jump(block.iJump, end + 1);
        PatchBreaks(*this, block, end + 1);
        Append(*this, END_LOOP, Jump(end, block.iJump));
    } else if (is("BREAK") || is("CONTINUE")) {
        bool isBreak = is("BREAK");
        p = e;
        // Open IF blocks are passed over, so the statement acts on the loop around them.
        int loop = iOpenBlocks - 1;
        while (loop >= 0 && aBlocks[loop].iType == kLoopIf) --loop;
        if (loop < 0) return isBreak ? ERR_GRAMMAR_BREAK_WITHOUT_LOOP : ERR_GRAMMAR_CONTINUE_WITHOUT_LOOP;
        LoopInfo& block = aBlocks[loop];
        if (isBreak) {
            block.vBreaks.push_back(Append(*this, BREAK));
        } else {
            int at = static_cast<int>(commands.size());
            // A WHILE is resumed at its first clause, since iJump marks the last one and the
            // clauses before it would go untested. The target lies behind this command, so the
            // jump is final at once, unlike that of a BREAK.
            Append(*this, CONTINUE, Jump(at, block.iType == kLoopWhile ? block.iStart : block.iJump));
        }
    } else if (is("DEBUGOUT")) {
        p = e;
        Operand operand;
        rc = ReadOperand(p, operand, subroutine);
        if (rc) return rc;
        CommandType type;
        if (IsStringOp(operand))
            type = DEBUGOUT;
        else if (IsIntegerOp(operand))
            type = DEBUGOUT_NUMERIC;
        else
            return ERR_GRAMMAR_DONTKNOW_STR_OPERAND;
        // The directories are cut off for both kinds of path separator and for a drive letter, so
        // the output names the grammar file alone.
        const char* file = sFileName;
        for (const char* c = sFileName; *c; ++c)
            if (*c == '\\' || *c == '/' || *c == ':') file = c + 1;
        std::wstring name;
        AnsiToString(name, file);
        int literal = 0;
        rc = AddLiteral(name, literal);
        if (rc) return rc;
        Append(*this, type, Operand(), operand, Operand(Operand::LITERAL, literal),
               Operand(Operand::NUMBER, static_cast<int>(iLine)));
    } else if (is("EXIT_SUB")) {
        p = e;
        if (iSection != kSectionSubroutineBlock) return ERR_GRAMMAR_EXIT_SUB_NOT_IN_SUB;
        Append(*this, END);
    } else if (is("SET_PARAMETER")) {
        p = e;
        Command command;
        rc = ReadSetParameterCommand(p, subroutine, command);
        if (rc) return rc;
        commands.push_back(command);
    } else if (int library = length ? FindDllFunction(w, length) : -1; library >= 0) {
        p = e;
        if (!SkipChar(p, '(')) return ERR_GRAMMAR_EXPECTING_PARENTHESES;
        Operand operand;
        rc = ReadOperand(p, operand, subroutine);
        if (rc) return rc;
        if (!IsStringOp(operand)) return ERR_GRAMMAR_DONTKNOW_STR_OPERAND;
        if (!SkipChar(p, ')')) return ERR_GRAMMAR_MISSING_PARENTHESIS;
        // Operand 0 is empty: as a statement of its own, the call drops the function's result.
        Append(*this, CALL, Operand(), operand, Operand(Operand::FUNCTION, library));
    } else if (int called = length ? FindSubroutine(w, length) : -1; called >= 0) {
        p = e;
        rc = ReadSubroutineParameters(p, called, subroutine);
    } else if (int row = FindFunctionByName(w, length); row >= 0 && FunctionDefs[row].iResult == kValueNone) {
        Operand result;
        // The position still stands before the function's name, because ReadExpression reads the
        // call as a whole.
        rc = ReadExpression(p, subroutine, result);
        if (rc) return rc;
        if (result.iType != Operand::NO_RETURN) return ERR_GRAMMAR_SYSTEM;
    } else {
        rc = ReadAssignment(p, subroutine);
    }
    if (rc) return rc;
    pos = p;
    return 0;
}

// Checks that the command which now writes into the target gives a value of the target's type. The
// type comes from the function table if the command belongs to a function, otherwise from the
// command type itself. For an array result it also changes operand 0 from a single place into the
// run that starts there.
int GrammarReader::CheckAssignmentTarget(Command& command, const Operand& target) {
    CommandType type = command.iType;
    int row = FindFunctionByCommand(type);
    char text[64];
    if (row >= 0) {
        int kind = FunctionDefs[row].iResult;
        switch (kind) {
            case kValueString:
                if (!target.IsString()) {
                    SetExtraInfo("Expecting string destination variable");
                    return ERR_GRAMMAR_DONTKNOW_STR_OPERAND;
                }
                return 0;
            case kValueInteger:
                if (!target.IsInteger()) {
                    SetExtraInfo("Expecting numeric destination variable");
                    return ERR_GRAMMAR_DONTKNOW_NUM_OPERAND;
                }
                return 0;
            case kValueStringArray: {
                Operand& array = command.aOperands[0];
                size_t size;
                if (array.iType == Operand::OUTPUTFIELD) {
                    array.iType = Operand::OUTPUTFIELD_ARRAY;
                    size = pGrammar.vOutputFields.size();
                } else if (array.iType == Operand::VARIABLE) {
                    array.iType = Operand::VARIABLE_ARRAY;
                    size = pGrammar.vVariables.size();
                } else if (array.iType == Operand::ARRAY_PARAM) {
                    return 0;
                } else {
                    SetExtraInfo("Expecting string (array) destination variable");
                    return ERR_GRAMMAR_DONTKNOW_ARRAY_OPERAND;
                }
                const Operand& count = command.aOperands[2];
                // A count written as a number is checked against the places left: with three
                // output fields, F2 (index 1) and a count of 3 give 4 and are refused, while F1
                // gives 3 and passes. A count held in a variable is not known yet. The sum is made
                // in long long because a large count could overflow an int.
                if (count.iType == Operand::NUMBER &&
                    (count.iValue < 0 ||
                     static_cast<long long>(array.iValue) + count.iValue > static_cast<long long>(size)))
                    return ERR_GRAMMAR_ARRAY_OVERBOUND;
                return 0;
            }
            case kValueVector:
                return target.iType == Operand::VECTOR ? 0 : ERR_GRAMMAR_DONTKNOW_VECTOROPERAND;
            default:
                std::snprintf(text, sizeof text, "expected parameter type %d", kind);
                SetExtraInfo(text);
                return ERR_SYS_SWITCH;
        }
    }
    // This and the next range test rely on the order of CommandType: a command placed between
    // these limits is taken to give a number, or a string in the CONCAT range.
    if (type >= ADD && type <= SHIFTRIGHT) {
        if (target.IsInteger()) return 0;
        SetExtraInfo("Expecting numeric destination variable");
        return ERR_GRAMMAR_DONTKNOW_NUM_OPERAND;
    }
    if ((type >= CONCAT && type <= CONCAT_WITH_SPACE3) || type == GET_VECTOR_ELEM) {
        if (target.IsString()) return 0;
        SetExtraInfo("Expecting string destination variable");
        return ERR_GRAMMAR_DONTKNOW_STR_OPERAND;
    }
    if (type == BOOL_ASSIGN_NOT) {
        if (target.IsBoolean()) return 0;
        SetExtraInfo("Expecting boolean destination variable");
        return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
    }
    std::snprintf(text, sizeof text, "command type %d", static_cast<int>(type));
    SetExtraInfo(text);
    return ERR_SYS_SWITCH;
}

int GrammarReader::ReadAssignment(const char*& pos, Subroutine* subroutine) {
    std::vector<Command>& commands = pGrammar.vCommands;
    const char* p = pos;
    Operand target;
    int rc = ReadOperand(p, target, subroutine);
    if (rc == ERR_GRAMMAR_DONTKNOW_OPERAND) {
        // An unknown first word may as well be a mistyped command, so the line as a whole is
        // refused and the word is wiped from the extra text.
        sExtraInfo[0] = 0;
        return ERR_GRAMMAR_INVALID_COMMAND_LINE;
    }
    if (rc) return rc;

    if (SkipChar(p, '(')) {
        // An element of a vector: v(index) = value.
        Operand index, value;
        rc = ReadOperand(p, index, subroutine);
        if (rc) return rc;
        if (!SkipChar(p, ')')) return ERR_GRAMMAR_MISSING_BRACKET;
        if (!SkipChar(p, '=')) return ERR_GRAMMAR_EXPECTING_EQUAL_SIGN;
        rc = ReadOperand(p, value, subroutine);
        if (rc) return rc;
        // The types are tested after the whole form has been read, so a missing bracket or equals
        // sign is reported first.
        if (target.iType != Operand::VECTOR || !IsIntegerOp(index) || !IsStringOp(value))
            return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
        Append(*this, SET_VECTOR_ELEM, target, index, value);
        pos = p;
        return 0;
    }

    if (!SkipChar(p, '=')) return ERR_GRAMMAR_EXPECTING_EQUAL_SIGN;
    if (Operand::IsReference(target.iType)) {
        // Assigning a parameter makes it writable for callers: calls compiled from now on must
        // pass a place for it. The target operand changes with it, before the test for a writable
        // target. Commands that read the parameter earlier in the body keep the const kind.
        if (subroutine && target.iValue >= 0 &&
            static_cast<size_t>(target.iValue) < subroutine->vParameters.size())
            subroutine->vParameters[static_cast<size_t>(target.iValue)].MakeNonConst();
        target.MakeRefNonConst();
    }
    if (!Operand::IsLValue(target.iType)) return ERR_GRAMMAR_NOT_LVALUE;
    if (Operand::IsGlobal(target.iType) && !IsInitFinalBlock(*this)) return ERR_GRAMMAR_ASSIGN_GLOBAL;

    // Marks where the expression's commands begin, for the search done when the target is INPUT.
    size_t first = commands.size();
    Operand result;
    rc = ReadExpression(p, subroutine, result);
    if (rc) return rc;

    Command* last = nullptr;
    // For "a = b + c" this makes ADD write to a directly, without a copy from a temporary. The
    // pointer refers into the command list, so nothing may be appended while it is in use.
    if (IsTempVariable(result, last)) {
        // The command that computed the value writes straight into the target.
        last->aOperands[0] = target;
        // The vector form must be chosen before the check, which treats the plain call as one that
        // fills an array and would refuse a vector.
        if (last->iType == SUB_GRAMMAR_CALL && target.iType == Operand::VECTOR)
            last->iType = SUB_GRAMMAR_CALL_VECTOR;
        rc = CheckAssignmentTarget(*last, target);
        if (rc) return rc;
        // All the expression's commands are searched, not just the last: in "INPUT =
        // SUB_INPUT_FOUND(1) & x" the joining command comes after the function.
        if (target.iType == Operand::INPUT)
            for (size_t i = first; i < commands.size(); ++i)
                if (commands[i].iType == SUB_INPUT || commands[i].iType == SUB_INPUT_FOUND)
                    return ERR_GRAMMAR_SUBINPUT_TO_INPUT;
        pos = p;
        return 0;
    }

    CommandType type;
    // The expression was a single operand, so there is no command to redirect and a copy of the
    // target's type is appended. A vector target has no such copy and ends in the error below.
    if (target.IsString()) {
        if (!IsStringOp(result)) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
        type = COPY;
    } else if (target.IsInteger()) {
        if (!IsIntegerOp(result)) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
        type = ASSIGN;
    } else if (target.IsBoolean()) {
        if (!result.IsBoolean()) return ERR_GRAMMAR_INVALID_OPERAND_TYPE;
        type = BOOL_ASSIGN;
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "operand type %d", static_cast<int>(target.iType));
        SetExtraInfo(text);
        return ERR_SYS_SWITCH;
    }
    Append(*this, type, target, result);
    pos = p;
    return 0;
}
