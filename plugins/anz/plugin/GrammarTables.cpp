/*
 * Compares the release named in a grammar folder's Localities.txt with that of the open set and
 * warns on standard error when they differ. The folder comes from the grammar's name or else the
 * configuration, and the set's release is written as "cycle.release" so that both compare as plain
 * text. A file or heading that is not there gives an empty version, which ends the check silently.
 */
#include "plugins/anz/plugin/GrammarTables.h"

#include "common/config/CorvaneConfig.h"
#include "common/threads/QZMutex.h"
#include "plugins/anz/plugin/PafDb.h"

#include <cstdio>
#include <fstream>
#include <set>

std::string GrammarTablesPafVersion(const std::string& directory) {
    std::ifstream file(directory + "/Localities.txt");
    std::string line;
    if (!std::getline(file, line))
        return "";
    const std::string head = "# PAF Version ";
    if (line.compare(0, head.size(), head) != 0)
        return "";
    std::string version = line.substr(head.size());
    // getline keeps the "\r" of a CRLF file, and "2024.3\r" would not equal "2024.3".
    while (!version.empty() && (version.back() == '\r' || version.back() == ' '))
        version.pop_back();
    return version;
}

std::string GrammarDirectoryOf(const char* grammar) {
    const std::string name = grammar ? grammar : "";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        return name.substr(0, slash);
    CorvaneConfig config;
    std::string value;
    if (!config.OpenKey("StanRt", 0) || !config.ReadValue("GrammarPath", value))
        return ".";
    // A path of "/" alone is kept.
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    return value;
}

std::string CheckGrammarTablesRelease(const PafDb& db, const char* grammar) {
    const PafVersionFile& set = db.GetPafVersion();
    const std::string directory = GrammarDirectoryOf(grammar);
    const std::string tables = GrammarTablesPafVersion(directory);
    const std::string own = std::to_string(set.cycle) + "." + std::to_string(set.release);
    if (tables.empty() || set.cycle <= 0 || tables == own)
        return "";
    // Once per set and grammar folder in the process.
    static QZMutex mutex;
    static std::set<std::string> told;
    const std::string text = std::string("Grammar tables of PAF Version ") + tables + " in " + directory +
                             " used with the set " + db.Database() + " of PAF Version " + own +
                             ": install the set's own Grammars folder there";
    {
        QZScopedLock lock(mutex, true);
        // The whole text is the key, so a repeat is still returned but not printed.
        if (!told.insert(text).second)
            return text;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    return text;
}
