/*
 * Lets a user pick a QZDB3 database at the console and then page through its records or write them
 * all out as tab-separated text. OpenDb3Interactive does the choosing and opening for both tools.
 * Each then reads by record number, counted from 1, into a Db3RecordHolder whose fields are also
 * numbered from 1. The menu loop runs the writer or the browser and prints the code it gets back
 * when that is not 0.
 */
#include "builder/columndb/Db3Browser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "builder/columndb/Db3Writer.h"
#include "builder/frame/Console.h"
#include "builder/frame/ProgressDisplay.h"
#include "common/Portability.h"
#include "datafiles/Db3File.h"

const char* Db3TypeName(int type) {
    static const char* const kNames[] = {"Int", "SignedInt", "FixedFloat", "SignedFixedFloat", "Char", "VarChar"};
    // Type codes start at 1 and the table at 0, so code 6 gives kNames[5], "VarChar", while 0 and
    // 7 give the empty string.
    return type >= 1 && type <= 6 ? kNames[type - 1] : "";
}

int OpenDb3Interactive(Db3File& db, bool details, const char* name, std::string* chosen) {
    std::string path = name ? name : "";
    if (path.empty()) {
        std::vector<std::string> files;
        // The list ends at a null pointer. Its names are copied into files before FreeArray_
        // releases it.
        if (char** names = Dir_("./*.qzdb")) {
            for (char** p = names; *p; ++p) {
                std::string file = *p;
                size_t dot = file.rfind('.');
                files.push_back(dot == std::string::npos ? file : file.substr(0, dot));
            }
            FreeArray_(names);
        }
        for (size_t i = 0; i < files.size(); ++i) fprintf(stderr, "\t%d. %s\n", static_cast<int>(i) + 1, files[i].c_str());
        fprintf(stderr, "Enter the number or name of the Database File:");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer) || !answer[0]) return -1;
        int n = atoi(answer);
        // Only a number inside the list picks from it: with three files shown, 2 opens the second,
        // while 7 is taken as the name of a database.
        path = n >= 1 && n <= static_cast<int>(files.size()) ? files[static_cast<size_t>(n) - 1] : answer;
    }
    char error[256] = "";
    if (int rc = db.Open(path.c_str(), OpenPafType_Disk, error, sizeof error)) {
        fprintf(stderr, "Error %d: %s\n", rc, error);
        return rc;
    }
    // Set only after a successful open, so the caller's string keeps its old value on failure.
    if (chosen) *chosen = path;
    if (details) {
        printf("Database File details:\n===================================== \n");
        printf("Database name    : %s\n", db.DatabaseName());
        printf("Database level   : %d\n", static_cast<int>(db.DatabaseLevel()));
        printf("Number of records: %d\n", static_cast<int>(db.RecordCount()));
        printf("Number of fields : %d\n", static_cast<int>(db.FieldCount()));
        if (!db.MetaData().empty()) {
            printf("Meta Data:\n--------- \n");
            for (const std::string& m : db.MetaData()) printf("\t%s\n", m.c_str());
        }
        printf("Field details:\n------------- \n");
        for (unsigned n = 1; n <= db.FieldCount(); ++n)
            printf("\t%s %s(%d)\n", db.FieldName(static_cast<int>(n)),
                   Db3TypeName(static_cast<int>(db.FieldType(static_cast<int>(n)))),
                   static_cast<int>(db.FieldSize(static_cast<int>(n))));
    }
    return 0;
}

int Db3Browser() {
    Db3File db;
    if (int rc = OpenDb3Interactive(db, true, nullptr)) return rc;
    int record = 0;
    Db3RecordHolder holder;
    for (;;) {
        fprintf(stderr, "\nEnter a record number (N=next, P=prev): ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer) || !answer[0]) {
            db.Close();
            return 0;
        }
        // N and P step from the last record asked for, and record starts at 0, so a first N shows
        // record 1. Any answer that begins with one of these letters counts as a step.
        if (answer[0] == 'N' || answer[0] == 'n') {
            printf("Recno %d:\n", ++record);
        } else if (answer[0] == 'P' || answer[0] == 'p') {
            printf("Recno %d:\n", --record);
        } else {
            // Text that is not a number becomes 0. The range is left to ReadRecord, whose error
            // code ends the browser.
            record = atoi(answer);
        }
        if (int rc = db.ReadRecord(record, holder)) return rc;
        for (unsigned n = 1; n <= holder.FieldCount(); ++n)
            printf("%s: %s\n", db.FieldName(static_cast<int>(n)), holder[static_cast<int>(n)]);
    }
}

int ExportDb3ToText(const char* path) {
    Db3File db;
    if (int rc = OpenDb3Interactive(db, false, nullptr)) return rc;
    // Opened only once the database is open, so giving up at the prompt does not empty an existing
    // file at path.
    FILE* out = fopen(path, "w");
    if (!out) {
        perror(path);
        return ERR_DB3W_CREATE;
    }
    for (unsigned n = 1; n <= db.FieldCount(); ++n) fprintf(out, "%s%s", n > 1 ? "\t" : "", db.FieldName(static_cast<int>(n)));
    fputc('\n', out);
    Db3RecordHolder holder;
    int count = static_cast<int>(db.RecordCount());
    {
        ProgressDisplay progress("Exporting ...", ProgressDisplay::Percent, 1);
        for (int r = 1; r <= count; ++r) {
            if (int rc = db.ReadRecord(r, holder)) {
                fclose(out);
                return rc;
            }
            for (unsigned n = 1; n <= db.FieldCount(); ++n)
                fprintf(out, "%s%s", n > 1 ? "\t" : "", holder[static_cast<int>(n)]);
            fputc('\n', out);
            // Dividing by a hundredth of the count gives a percentage: at record 1000 of 2500 it
            // is 1000 / 25 = 40.
            if (r % 1000 == 0) progress.Show(count >= 100 ? r / (count / 100) : 100);
        }
        progress.Final(100);
    }
    db.Close();
    // The error flag must be read before fclose ends the stream, and fclose can itself fail while
    // writing the last buffered bytes.
    bool failed = ferror(out) != 0;
    if (fclose(out) != 0 || failed) {
        perror(path);
        return ERR_DB3W_WRITE;
    }
    return 0;
}

int Db3FormatMenu() {
    int result = 0;
    for (;;) {
        fprintf(stderr,
                "\nQZ DB3 Format Menu:\n\t1-Create Database File\n\t2-Test Reading Database File\n\t0-Return to Main Menu\n"
                "Choice: ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return 0;
        // Choice 0 returns the code of the last tool run, or 0 if none was, whereas the end of
        // input returns 0 whatever happened before.
        if (answer[0] == '0') return result;
        switch (atoi(answer)) {
            case 1: result = CreateDb3FromSpec(nullptr); break;
            case 2: result = Db3Browser(); break;
            default: continue;
        }
        if (result) printf("Error %d\n", result);
    }
}
