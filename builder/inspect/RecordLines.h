#pragma once

// The record lines and details with which the find and test menus show the
// records of the ARF in the current directory on standard output. Numbers
// are signed: n > 0 is Locality (Group) record n, n < 0 Synonym (Altern)
// record -n. Each reader returns 0 or the code of the first failed read, and
// nothing is printed for a record that could not be read.

#include "builder/frame/ArfRecords.h"
#include "datafiles/VBase.h"

// The record widths of the ARF in the current directory.
struct ArfWidths {
    int locality = 2;     // bytes of a locality number (2 or 3)
    bool nzLayout = false;  // New Zealand locality records
    bool nzFile = false;    // a New Zealand database (formatted lines)
    int group = 3;        // bytes of a point number in group records (3 or 4)

    // The locality width and flags from the version file.
    void Read();
};

int ReadLocalityAndSynonym(VBase& localities, VBase& synonyms, int width, bool nzLayout, long n,
                           LocalityRec& locality, SynonymRec& synonym);
// Opens and closes the two databases itself.
int ReadLocalityOrSynonym(long n, LocalityRec& locality, SynonymRec& synonym);
void PrintLocalityLine(const LocalityRec& locality, const SynonymRec& synonym, long n, int position);
int ShowLocality(long n, int position);

// Opens the Group and Altern databases for reading, with the point-number
// width of the groups (3 when there are none): 0 or the first code.
int OpenStreetDatabases(VBase& groups, VBase& alterns, int& groupWidth);
int ReadGroupAndAltern(VBase& groups, VBase& alterns, long n, GroupRec& group, AlternStreetRec& altern,
                       int groupWidth);
int ReadGroupOrAltern(long n, GroupRec& group, AlternStreetRec& altern);
void PrintGroupLine(const GroupRec& group, const AlternStreetRec& altern, long n, int position);
int ShowGroup(long n, int position);

// The alternate street with its street and the street's locality.
int PrintAlternStreetLine(const AlternStreetRec& altern, int width, VBase& groups, int groupWidth, bool nzLayout,
                          VBase& localities, long recno, int position);

// The non-empty fields of the record, one a line; mode 'L' adds the
// locality's record numbers, 'G' the group's.
void PrintPafRecDetails(const PafRec& record, char mode);
void ShowPointDetails(const LocalityRec& locality, const GroupRec& group, const PointRec& point);
