#pragma once

// A small condition over the fields of one record, the filter of the polygon
// search and its statistics: read once from text against a list of field
// names, kept as a tree of binary nodes, evaluated over a delimited record or
// a list of field texts.
//
// Grammar: operand operator operand, where an operand is a quoted text, a
// number, a field name (gif.field, or field alone when one entry ends so) or
// a parenthesised expression. AND and OR join parenthesised expressions;
// =, ==, !=, <>, <, >, <=, >= and LIKE compare values. One more AND or OR
// may follow at each level; longer chains nest in parentheses. LIKE takes
// "%" for any run of characters and "_" for one, case ignored.

#include <cstdint>
#include <string>
#include <vector>

enum BooleanExpressionError {
    ERR_EXPRESSION_OUT_OF_MEMORY = 4900,
    ERR_EXPRESSION_MISSING_CLOSING_PARENTHESIS = 4901,
    ERR_EXPRESSION_UNKNOWN_OPERATOR = 4902,
    ERR_EXPRESSION_UNKNOWN_OPERAND = 4903,
    ERR_EXPRESSION_INCOMPATIBLE_OPERAND = 4904,
    ERR_EXPRESSION_UNKNOWN_FIELD_NAME = 4905,
    ERR_EXPRESSION_AMBIGUOUS_FIELD_NAME = 4906,
    ERR_EXPRESSION_SYNTAX_ERROR = 4907,
};

// A record text whose fields are separated by a delimiter (borrowed).
struct RecordWithDelimiter {
    const char* text;
    char delimiter;
    RecordWithDelimiter(const char* t, char d) : text(t), delimiter(d) {}
};

class BooleanExpression {
public:
    enum OperatorKind { And, Or, Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual, Like };
    // Reading stops at nesting deeper than this and at texts longer than kMaxLength.
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxLength = 4096;

    class Operand {
    public:
        enum Kind { None, TextLiteral, IntegerLiteral, RealLiteral, Field, SubExpression };
        int iKind = None;
        std::string sText;  // a text literal; a number literal's text as written
        int32_t iValue = 0;
        double dValue = 0;
        int iField = 0;  // 1-based position in the field-name list
        BooleanExpression* pSub = nullptr;

        Operand() = default;
        Operand(const Operand& other);
        Operand& operator=(const Operand& other);
        ~Operand();

        void Clear();
        // Makes this a sub-expression holding a deep copy of expression.
        int Assign(const BooleanExpression& expression);
        int ReadOperand(const char*& at, const std::vector<std::string>& names, int depth = 0);
    };

    int iOperator = -1;  // unset until read
    Operand left, right;

    BooleanExpression() = default;
    BooleanExpression(const BooleanExpression& other) = default;
    BooleanExpression& operator=(const BooleanExpression& other) = default;
    ~BooleanExpression() = default;

    // Reads a whole condition: 0, or a code with "at position %d" (1-based) in
    // the error area when it is larger than 32 bytes.
    int ReadExpression(const char* text, const std::vector<std::string>& names, char* error, unsigned long size);
    int ReadExpression_(const char*& at, const std::vector<std::string>& names, int depth = 0);
    int ReadOperator(const char*& at);

    bool CalculateExpression(const char* record, char delimiter) const;
    bool CalculateExpression(const std::vector<std::string>& fields) const;
    template <class Record>
    bool CalculateExpression_(const Record& record) const;
};

// Whether text matches a LIKE pattern ("%" any run, "_" one character, ASCII case ignored).
bool LikeMatch(const char* text, const char* pattern);
