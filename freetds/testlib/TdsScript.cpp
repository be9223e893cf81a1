/*
 * Turns the text of a script into the logins, databases and replies that a TdsScript holds. Parse
 * walks the text line by line, and the first word of a line decides what the rest means. A
 * statement or procedure line selects a reply, and the lines below it add to that reply until
 * another one is selected, so their order matters. Column items go through ParseType, which splits
 * a written type into name, length and scale. The first bad line ends the reading with its number
 * and the reason.
 */
#include "freetds/testlib/TdsScript.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

const char* const kTypes[] = {"INT",   "SMALLINT", "TINYINT", "BIGINT", "BIT",     "FLOAT",    "REAL", "MONEY",
                              "DATETIME", "DECIMAL", "CHAR",   "VARCHAR", "NVARCHAR", "TEXT", "NTEXT"};

std::string Upper(std::string s) {
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

// Keeps empty fields, and even an empty text gives one field: "a", tab, tab, "b" yields "a", ""
// and "b".
std::vector<std::string> SplitTabs(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        out.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

}  // namespace

// "decimal(10,2)" gives DECIMAL, length 10, scale 2: atoi stops at the comma, then reads again
// behind it. The column is overwritten even when the result is false.
bool TdsScript::ParseType(const std::string& text, TdsColumn& column) {
    std::string t = Upper(text);
    size_t open = t.find('(');
    column.type = t.substr(0, open);
    column.length = 0;
    column.scale = 0;
    if (open != std::string::npos) {
        column.length = std::atoi(t.c_str() + open + 1);
        size_t comma = t.find(',', open);
        if (comma != std::string::npos) column.scale = std::atoi(t.c_str() + comma + 1);
    }
    if (std::find(std::begin(kTypes), std::end(kTypes), column.type) == std::end(kTypes)) return false;
    if ((column.type == "CHAR" || column.type == "VARCHAR" || column.type == "NVARCHAR") && column.length < 1)
        column.length = 1;
    // A precision missing or outside 1 to 38 becomes 18, so plain "DECIMAL" is DECIMAL(18,0).
    if (column.type == "DECIMAL" && (column.length < 1 || column.length > 38)) column.length = 18;
    return true;
}

// Adds to the script without clearing it; after a failure, the entries read so far remain.
bool TdsScript::Parse(const std::string& text, TdsScript& script, std::string& error) {
    std::istringstream in(text);
    std::string line;
    // Points into one of the script's maps. Inserting into a std::map moves no existing element,
    // so the pointer stays valid as entries are added.
    TdsReply* current = nullptr;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#') continue;
        // Only leading blanks go; trailing ones stay and become part of a statement's key.
        line.erase(0, b);
        size_t space = line.find(' ');
        std::string word = line.substr(0, space);
        std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (word == "login") {
            size_t s = rest.find(' ');
            script.logins[rest.substr(0, s)] = s == std::string::npos ? std::string() : rest.substr(s + 1);
        } else if (word == "database") {
            script.databases.push_back(rest);
        } else if (word == "statement") {
            // Creates the reply, or reopens it when the same text was named before, so later lines
            // extend it.
            current = &script.statements[rest];
        } else if (word == "procedure") {
            std::string name = rest;
            for (char& c : name) c = (char)std::tolower((unsigned char)c);
            current = &script.procedures[name];
        } else if (!current) {
            return fail("'" + word + "' outside a statement or procedure");
        } else if (word == "columns") {
            TdsResultSet set;
            for (const std::string& item : SplitTabs(rest)) {
                // Splitting at the last space lets a column name contain spaces, but a type may
                // not: "DECIMAL(10, 2)" fails.
                size_t s = item.rfind(' ');
                TdsColumn column;
                if (s == std::string::npos || !ParseType(item.substr(s + 1), column))
                    return fail("unknown column '" + item + "'");
                column.name = item.substr(0, s);
                set.columns.push_back(column);
            }
            current->sets.push_back(set);
        } else if (word == "row" || word == "generate") {
            if (current->sets.empty()) return fail("rows before columns");
            TdsResultSet& set = current->sets.back();
            if (word == "generate") {
                // Counts add up: "generate 5" and "generate 3" make 8 rows.
                set.generated += std::atol(rest.c_str());
                continue;
            }
            std::vector<std::optional<std::string>> row;
            for (const std::string& value : SplitTabs(rest))
                row.push_back(value == "\\N" ? std::nullopt : std::optional<std::string>(value));
            // Fits the row to the columns: missing values become NULL, surplus ones are dropped.
            row.resize(set.columns.size());
            set.rows.push_back(row);
        } else if (word == "error") {
            current->errorNumber = std::atoi(rest.c_str());
            size_t s = rest.find(' ');
            current->errorText = s == std::string::npos ? std::string() : rest.substr(s + 1);
        } else if (word == "fault") {
            if (rest == "drop-mid-row")
                current->fault = TdsFault::DropMidRow;
            else if (rest == "wrong-token")
                current->fault = TdsFault::WrongToken;
            else if (rest == "silent")
                current->fault = TdsFault::Silent;
            else
                return fail("unknown fault '" + rest + "'");
        } else if (word == "output") {
            current->outputs.push_back(rest);
        } else if (word == "status") {
            current->status = std::atoi(rest.c_str());
        } else {
            return fail("unknown word '" + word + "'");
        }
    }
    return true;
}
