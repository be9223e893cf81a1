#pragma once

// Result codes of the AU/NZ record library (a share of the AU/NZ plug-in's range).
enum AnzRecordError {
    ERR_PAF_INVALID_DELIMITED_REC = 530,  // too few fields in a delimited record
    ERR_PAF_OUT_OF_MEMORY = 539,
    ERR_PAF_CODE_CORRUPT = 540,           // Code.cpr ends inside a count or a string
    ERR_PAF_CODE_OPEN = 541,              // Code.cpr cannot be opened
    ERR_PAF_CODE_READ = 542,              // short read of Code.cpr
    ERR_PAF_CODE_BUFFER_TOO_SMALL = 543,  // the code lists do not fit their block
    ERR_PAF_XML_TOO_LONG = 630,           // the XML does not fit the caller's buffer
};
