// The shortcuts of the commonest statements do exactly what the general
// evaluation does: random statement lists over operands of every common kind,
// in range and out of it, parameters with and without arguments, declared
// sizes, jumps in and out of the list and subroutine calls, run with and
// without the shortcuts, leave the same results, variables and errors.

#include <random>

#include "common/text/CharSets.h"
#include "standardiser/engine/EngineTestSupport.h"

namespace {

struct RandomProgram {
  TestGrammar t;
  std::mt19937& random;
  std::vector<Operand> texts, numbers, textTargets, numberTargets;
  int table = 0;

  explicit RandomProgram(std::mt19937& r) : random(r) {
    for (int i = 0; i < 4; ++i) {
      std::string name = "s" + std::to_string(i);
      textTargets.push_back(Op(Operand::VARIABLE, t.Var(name.c_str(), i == 1 ? 4 : 0)));
    }
    textTargets.push_back(Op(Operand::OUTPUTFIELD, t.Field("F", 6)));
    textTargets.push_back(Op(Operand::OUTPUTFIELD, t.Field("G", 0)));
    for (int i = 0; i < 3; ++i)
      numberTargets.push_back(Op(Operand::NUMERICVAR, t.NumVar(("n" + std::to_string(i)).c_str())));
    t.VecVar("v0");
    t.VecVar("v1");
    table = t.AddTable("types", {L"STREET=ST", L"ROAD=RD", L"ST", L"AVENUE=AVE", L"MOUNT EDEN=MT EDEN"});
    ToleranceRule diffs;
    diffs.iKind = ToleranceRule::kDiffs;
    diffs.iDiffs = 1;
    t.Rule(diffs);
    for (const wchar_t* text : {L"", L"ST", L"street", L"ROAD", L"A", L" ", L"MOUNT EDEN", L"STRET", L"12"})
      texts.push_back(t.Lit(text));
    texts.insert(texts.end(), textTargets.begin(), textTargets.end());
    texts.push_back(Op(Operand::INPUT, -1));
    numbers = numberTargets;
    for (int n : {0, 1, 2, 3, -1, 5, 99, INT_MAX, INT_MIN}) numbers.push_back(Num(n));
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  // An operand of the list, now and then one out of range, a parameter
  // (with or without an argument) or an operand of another kind.
  // A parameter stands for the argument given by the caller's list at
  // position argument, now and then for another.
  Operand From(const std::vector<Operand>& list, bool inSubroutine, Operand::Type parameter, int argument) {
    if (inSubroutine && Pick(4) == 0) return Operand(parameter, Pick(12) ? argument : Pick(5));
    switch (Pick(400)) {
      case 0: {
        Operand o = list[Pick(static_cast<int>(list.size()))];
        if (o.iType != Operand::NUMBER && o.iType != Operand::INPUT) o.iValue = Pick(2) ? 40 : -1;
        return o;
      }
      case 1: return Op(Operand::BOOLEAN_CONST, 1);
      case 2: return NoOp();
      case 3: return Op(Operand::GLOBALVAR, 0);
      case 4: return Operand(parameter, 0);  // without an argument in a block
      default: return list[Pick(static_cast<int>(list.size()))];
    }
  }

  // A statement at position p of a block whose END is at end or after it.
  void Statement(int p, int end, bool inSubroutine, int subroutines) {
    auto text = [&] { return From(texts, inSubroutine, Operand::CONST_STRING_PARAM, Pick(2) ? 0 : 2); };
    auto number = [&] { return From(numbers, inSubroutine, Operand::CONST_INT_PARAM, Pick(2) ? 1 : 3); };
    auto textTarget = [&] { return From(textTargets, inSubroutine, Operand::STRING_PARAM, 0); };
    auto numberTarget = [&] { return From(numberTargets, inSubroutine, Operand::INT_PARAM, 1); };
    // Mostly a jump within the block, now and then one out of the list.
    auto jump = [&] { return Jump(Pick(60) ? Pick(std::max(1, end - p)) : 1000); };
    auto vector = [&] { return Op(Operand::VECTOR, Pick(30) ? Pick(2) : 7); };
    static const CommandType kCompare[] = {IF_EQUAL, IF_LESS, IF_NOT_EQUAL, IF_NOT_LESS};
    static const CommandType kTextCompare[] = {IF_SAME, IF_NOT_SAME, IF_BEFORE, IF_NOT_BEFORE};
    static const CommandType kJumps[] = {SKIPELSE, END_LOOP, BREAK, CONTINUE};
    auto now = [&](Operand o) { return Pick(10) ? NoOp() : o; };  // mostly none
    switch (Pick(21)) {
      case 0: t.Cmd(kCompare[Pick(4)], jump(), number(), number(), now(number())); break;
      case 1: t.Cmd(kTextCompare[Pick(4)], jump(), text(), text(), now(text())); break;
      case 2: t.Cmd(kJumps[Pick(4)], jump(), now(number())); break;
      case 3: t.Cmd(ASSIGN, numberTarget(), number(), now(number())); break;
      case 4: t.Cmd(Pick(2) ? ADD : SUBTRACT, numberTarget(), number(), number(), now(number())); break;
      case 5: t.Cmd(STRING_LENGTH, numberTarget(), text(), now(text())); break;
      case 6: t.Cmd(POS_IN_STRING, numberTarget(), text(), text(), number()); break;
      case 7: t.Cmd(COPY, textTarget(), text(), now(text())); break;
      case 8: t.Cmd(CONCAT, textTarget(), text(), text(), now(text())); break;
      case 9: t.Cmd(CONCAT3, textTarget(), text(), text(), text()); break;
      case 10: t.Cmd(LEFT, textTarget(), text(), number(), now(number())); break;
      case 11: t.Cmd(GET_VECTOR_ELEM, textTarget(), vector(), number(), now(number())); break;
      case 12: t.Cmd(SET_VECTOR_ELEM, vector(), number(), text()); break;
      case 13:
        t.Cmd(LOOKUP, textTarget(), text(), Op(Operand::TABLE, Pick(6) ? table : 9),
              Pick(3) ? Op(Operand::TOLERANCE, Pick(3)) : NoOp());
        break;
      case 14: t.Cmd(MID, textTarget(), text(), number(), number()); break;
      case 15: t.Cmd(VECTOR_SPLIT, vector(), text(), t.Lit(L" ")); break;
      case 18: t.Cmd(REPLACE, textTarget(), text(), text(), now(text())); break;
      case 19: t.Cmd(STRIP, textTarget(), text(), text(), now(text())); break;
      case 16:
      case 17:
        if (subroutines > 0) {
          // A text and a number that the callee may write, then arguments of
          // every kind, a few of them on a MORE_PARAMETERS line.
          Operand args[6] = {textTarget(), numberTarget()};
          for (int i = 2; i < 6; ++i) args[i] = i % 2 ? number() : text();
          int callee = Pick(20) ? Pick(subroutines) : 5;  // now and then one that does not exist
          t.Cmd(SUBROUTINE_CALL, Pick(50) ? NoOp() : text(), Op(Operand::FUNCTION, callee), args[0], args[1]);
          if (Pick(8)) t.Cmd(MORE_PARAMETERS, args[2], args[3], args[4], args[5]);
          break;
        }
        [[fallthrough]];
      default: t.Cmd(ADD, numberTarget(), number(), Num(1));
    }
  }

  // A block of length statements (a call may take two lines) and its END.
  int Block(int length, bool inSubroutine, int subroutines) {
    int start = static_cast<int>(t.g.vCommands.size());
    for (int p = 0; p < length; ++p)
      Statement(static_cast<int>(t.g.vCommands.size()) - start, length, inSubroutine, subroutines);
    t.End();
    return start;
  }
};

std::string State(const CStan& stan, int rc) {
  std::string out = "rc " + std::to_string(rc) + " error " + stan.sErrorText + "\n";
  for (const std::wstring& v : stan.vVariables) out += "[" + WideToUtf8(v) + "]";
  for (const std::wstring& v : stan.vOutputValues) out += "<" + WideToUtf8(v) + ">";
  for (int n : stan.vNumericVariables) out += " " + std::to_string(n);
  for (const std::vector<std::wstring>& vector : stan.vVectorVariables) {
    out += " {";
    for (const std::wstring& e : vector) out += WideToUtf8(e) + ",";
    out += "}";
  }
  return out + " input " + WideToUtf8(stan.sInput);
}

TEST(StanShortcuts, RandomStatementsLeaveWhatTheGeneralEvaluationLeaves) {
  std::mt19937 random(7);
  int failures = 0, calls = 0;
  for (int round = 0; round < 400; ++round) {
    RandomProgram program(random);
    // Subroutines call only those made before them, but the last may call
    // itself (and end at the nesting limit).
    std::vector<int> starts;
    const int subroutines = 3;
    for (int k = 0; k < subroutines; ++k) {
      Subroutine sub;
      std::snprintf(sub.sName, sizeof sub.sName, "S%d", k);
      sub.iStart = program.Block(6 + program.Pick(10), true, k + (k == subroutines - 1 && round % 5 == 0));
      program.t.g.vSubroutines.push_back(sub);
    }
    int main = program.Block(10 + program.Pick(30), false, subroutines);
    auto fast = program.t.Stan();
    auto plain = program.t.Stan();
    plain->bPlainStatements = true;
    for (CStan* stan : {fast.get(), plain.get()}) {
      stan->sInput = L"12 HIGH STREET";
      stan->vVariables[0] = L"ROAD";
      stan->vNumericVariables[0] = 2;
      stan->vVectorVariables[0] = {L"MOUNT EDEN", L"", L"AVENUE"};
    }
    int a = fast->Execute(main, nullptr, nullptr);
    int b = plain->Execute(main, nullptr, nullptr);
    ASSERT_EQ(State(*fast, a), State(*plain, b)) << "round " << round;
    if (a) ++failures;
    for (const Command& c : program.t.g.vCommands) calls += c.iType == SUBROUTINE_CALL;
  }
  // The lists reach errors as well as their ends, and call subroutines.
  EXPECT_GT(failures, 40) << failures;
  EXPECT_LT(failures, 360) << failures;
  EXPECT_GT(calls, 400);
}

}  // namespace
